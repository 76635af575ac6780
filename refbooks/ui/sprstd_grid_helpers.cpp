/*
 * Builds the columns of the book windows and derives their dataset fields from them. A window adds
 * its columns first and then calls declareColumnFields, which collects the field names and lets
 * declareRowFields find a type for each in the row class. ShowPostRefusals stands apart: it
 * replaces the save command's handler with one that reports refused posts.
 */
#include "sprstd_grid_helpers.h"
#include "form_base_cxgrid.h"
#include "fw_pd_list_dataset.h"
#include "fw_pd_object.h"
#include "grid_view.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>

void ShowPostRefusals(TFormBaseCxGrid *Window)
{
    // Cutting the window's earlier handlers makes a save post the row once, even if this function
    // is called again.
    QObject::disconnect(Window->aSave, &QAction::triggered, Window, nullptr);
    QObject::connect(Window->aSave, &QAction::triggered, Window, [Window] {
        try {
            Window->PostRow();
        } catch (const EAbort &) {
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
        }
    });
}

GridColumn BookColumn(const char *Field, const char *Caption, int Width, bool ReadOnly, bool Visible)
{
    GridColumn col;
    // Name and field start out equal, so a column can be looked up by its field; a caller may
    // rename it afterwards.
    col.name = col.fieldName = QString::fromLatin1(Field);
    col.caption = QString::fromUtf8(Caption);
    col.width = Width;
    col.readOnly = ReadOnly;
    col.visible = Visible;
    return col;
}

GridColumn CheckColumn(const char *Field, const char *Caption, int Width, bool ReadOnly)
{
    GridColumn col = BookColumn(Field, Caption, Width, ReadOnly);
    col.editorKind = GridEditorKind::Check;
    col.checkedValue = 1;
    col.uncheckedValue = 0;
    return col;
}

// Call it after the columns are in place, since only those present now are declared. A second call
// adds just the missing ones.
void declareColumnFields(TFormBaseCxGrid *Window)
{
    // A derived window declares its own columns after its base's.
    if (!Window->FDataset->FindField(QStringLiteral("ID")))
        Window->FDataset->AddField(QStringLiteral("ID"), FieldType::LargeInt);
    GridColumnSet *cols = Window->Grid->columns();
    QStringList fields;
    for (int i = 0; i < cols->count(); ++i)
        fields << cols->at(i).fieldName;
    declareRowFields(Window, Window->FormClass()->GetPDClass(), fields);
}

void declareRowFields(TFormBaseCxGrid *Window, const QMetaObject *RowClass, const QStringList &Fields)
{
    for (const QString &field : Fields) {
        // Columns without a field, and fields declared earlier, are passed over, so an earlier
        // declaration keeps its type.
        if (field.isEmpty() || Window->FDataset->FindField(field))
            continue;
        FieldType type = FieldType::String;
        // A path into a referenced record takes the type of the property it ends in.
        QMetaProperty prop;
        // A name that leads to no property is no error here: the field is declared as a string.
        try {
            prop = GetPropPathInfo(RowClass, field);
        } catch (const EVeltraError &) {
        }
        if (prop.isValid()) {
            // The two date types are told apart by the property's declared type name; other types
            // are mapped from the meta type.
            const QString kind = PropTypeName(prop.enclosingMetaObject(), prop);
            if (kind == QLatin1String("TDateTime"))
                type = FieldType::DateTime;
            else if (kind == QLatin1String("TDate"))
                type = FieldType::Date;
            else
                type = fieldTypeOf(prop.metaType());
        }
        Window->FDataset->AddField(field, type);
    }
}
