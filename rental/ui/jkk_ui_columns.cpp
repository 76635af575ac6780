/*
 * Builds grid columns together with the dataset fields behind them, and sets up pickers and month
 * lists for document heads. addColumns declares a field for each column it adds where the dataset
 * has none; declareMissingFields does the same for columns that came from elsewhere, so it has to
 * run once those columns exist. Both take the field type from the property path of the form's
 * document class.
 */
#include "jkk_ui_columns.h"
#include "form_base_cxgrid.h"
#include "fw_pd_list_dataset.h"
#include "fw_prop_path_type.h"
#include "grid_view.h"
#include "jkk_pd_contract_doc.h"
#include "qdl_controls.h"
#include <QAction>
#include <QMenu>
#include <QMetaProperty>

namespace jkkui {

FieldType typeOfPath(const QMetaObject *Cls, const QString &Path, FieldType Fallback)
{
    return PropPathFieldType(Cls, Path, Fallback);
}

void addColumns(TFormBaseCxGrid *Form, std::initializer_list<Col> Columns)
{
    for (const Col &c : Columns) {
        // Only the column name changes for a repeat: a second "Month" column becomes "Month_2" but
        // still reads the field "Month".
        GridColumn col;
        col.name = col.fieldName = QString::fromLatin1(c.field);
        // Two columns may show one field (a hidden copy of the month): the name stays unique.
        if (Form->Grid->columns()->indexOf(col.name) >= 0)
            col.name += QStringLiteral("_2");
        col.caption = c.caption ? QString::fromUtf8(c.caption) : col.fieldName;
        col.visible = c.caption != nullptr;
        col.width = c.width;
        col.readOnly = c.readOnly;
        col.fieldType = c.type;
        if (c.format)
            col.displayFormat = QString::fromLatin1(c.format);
        if (c.button) {
            col.editorKind = GridEditorKind::Button;
            col.buttonCount = 1;
        }
        Form->Grid->columns()->addColumn(col);
        // The dataset type comes from the property itself; the type given for the column serves
        // only when the path cannot be followed.
        if (!Form->FDataset->FindField(col.fieldName))
            Form->FDataset->AddField(col.fieldName, typeOfPath(Form->FormClass()->GetPDClass(), col.fieldName, c.type));
    }
}

void declareMissingFields(TFormBaseCxGrid *Form, FieldType Type)
{
    const GridColumnSet *columns = Form->Grid->columns();
    for (int i = 0; i < columns->count(); ++i) {
        const QString f = columns->at(i).fieldName;
        // Fields already declared keep their type, and columns without a field are passed over.
        if (f.isEmpty() || Form->FDataset->FindField(f))
            continue;
        Form->FDataset->AddField(f, typeOfPath(Form->FormClass()->GetPDClass(), f, Type));
    }
}

TqdlDBButtonEdit *headPicker(TFormBaseDB *Form, QFormLayout *Lay, const char *Name, const QString &Caption,
                             const QString &Field, const QString &IdField, int Book)
{
    auto *e = headField<TqdlDBButtonEdit>(Form, Lay, Name, Caption, Field);
    e->SelectFieldID = IdField;
    e->SelectTreeNum = Book;
    return e;
}

void fillMonths(TqdlDBPickEdit *Edit)
{
    Edit->clear();
    Edit->addItems(jkk::MonthNames());
    Edit->LoadValue();
}


} // namespace jkkui
