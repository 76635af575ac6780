/*
 * Builds the editing window of one import template and keeps three things in step: the head
 * editors bound to the template, the grid of its lines, and the template's source kind. InitDialog
 * opens the template's lines in the dataset and then picks which source column the grid shows;
 * leaving the DBF check box picks it again. The two choosers differ in where they write: the class
 * goes straight into the template and the bound editors are refreshed, while the property goes
 * through the dataset into the current line. Properties are looked up by the template's class, so
 * the class has to be chosen first.
 */
#include "sprstd_excel_import_dlg.h"
#include "dataset_model.h"
#include "form_group_tree.h"
#include "form_services.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "sprstd_grid_helpers.h"
#include <QFormLayout>

namespace {
const QString kNumColumn = QStringLiteral("NumColumn");
const QString kNameColumn = QStringLiteral("NameColumn");
const QString kPropName = QStringLiteral("PropName");
} // namespace

TFormExcelImportDlg::TFormExcelImportDlg(QWidget *AOwner, const QString &Section) : TFormBaseDBGridDlg(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Загрузка Excel файла"));
    auto *head = new QFormLayout(PanelHead);
    // Takes the member pointer by reference, so one call creates the editor, stores it in the
    // form's field, puts it on the head panel and binds it to the template's field.
    auto addEdit = [&](TqdlDBEdit *&Edit, const char *Name, const char *Caption, const char *Field) {
        Edit = new TqdlDBEdit(PanelHead);
        Edit->setObjectName(QLatin1String(Name));
        head->addRow(QString::fromUtf8(Caption), Edit);
        Bind(Edit, QLatin1String(Field));
    };
    addEdit(edName, "edName", "Название", "Name");
    edPdName = new TqdlDBButtonEdit(PanelHead);
    edPdName->setObjectName(QStringLiteral("edPdName"));
    head->addRow(QStringLiteral("ПД класс"), edPdName);
    Bind(edPdName, QStringLiteral("PdName"));
    // The class comes from the book of classes, not from the editor's own chooser.
    disconnect(edPdName, &GridButtonEdit::buttonClicked, edPdName, nullptr);
    connect(edPdName, &GridButtonEdit::buttonClicked, this, [this] { RunGuarded([this] { ChoosePdName(); }); });
    addEdit(edInfo, "edInfo", "Примечание", "Info");
    addEdit(edIgnoreFirst, "edIgnoreFirst", "Начинать загрузку со строки №", "IgnoreFirst");
    auto addCheck = [&](TqdlDBCheckEdit *&Check, const char *Name, const char *Caption, const char *Field) {
        Check = new TqdlDBCheckEdit(PanelHead);
        Check->setObjectName(QLatin1String(Name));
        Check->setText(QString::fromUtf8(Caption));
        head->addRow(QString(), Check);
        Bind(Check, QLatin1String(Field));
    };
    addCheck(cbIgnoreLast, "cbIgnoreLast", "Не учитывать посл. строку", "IgnoreLast");
    addCheck(cbIsDbf, "cbIsDbf", "Загрузка из ДБФ", "IsDbf");
    // Switching the source takes effect in the grid when the check box is left, not at the click
    // itself.
    cbIsDbf->OnExit = [this] { ShowSourceColumns(); };

    GridColumnSet *cols = Grid->columns();
    cols->addColumn(BookColumn("NumColumn", "№ колонки", 80));
    cols->addColumn(BookColumn("NameColumn", "Поле таблицы", 120));
    GridColumn prop = BookColumn("PropName", "Свойство", 180);
    // The button in the cell is what raises editButtonClicked; the handler below compares the
    // field name, so a button added to another column would not open the property chooser.
    prop.editorKind = GridEditorKind::Button;
    cols->addColumn(prop);
    cols->addColumn(CheckColumn("MainProp", "Ключ поиска", 90));
    cols->addColumn(BookColumn("ID", "ID", 60, true, false));
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Grid->columns()->at(Column).fieldName == kPropName)
            RunGuarded([this] { ChoosePropName(); });
    });
    // A new line belongs to the template.
    const auto inherited = FDataset->OnNewRecord;
    // The handler already set is kept and run first, so its own defaults for a new record are not
    // lost. The template is asked for at the time of the insert, because no object is being edited
    // yet while the constructor runs.
    FDataset->OnNewRecord = [this, inherited](TDataSet *Dataset) {
        if (inherited)
            inherited(Dataset);
        auto *line = qobject_cast<TpdExcelImportLine *>(FDataset->CurrentObject());
        if (line && Template())
            line->SetExcelImportId(Template()->GetID());
    };
    // Drops what the base connected to this form before adding the new handler. The order matters:
    // a disconnect made afterwards would remove the new connection too, as both have this form as
    // receiver.
    disconnect(aRefresh, &QAction::triggered, this, nullptr);
    connect(aRefresh, &QAction::triggered, this, [this] { refreshLines(); });
    resize(620, 460);
}

TFormExcelImportDlg::~TFormExcelImportDlg() = default;

TpdExcelImport *TFormExcelImportDlg::Template() const { return qobject_cast<TpdExcelImport *>(EditObject); }

// The base goes first. A new template then starts at row 1, and the binder is refreshed because
// the value was set on the object and not through its editor.
void TFormExcelImportDlg::InitDialog()
{
    TFormBaseDBGridDlg::InitDialog();
    TpdExcelImport *t = Template();
    if (t && GetEditMode() == emInsert) {
        t->SetIgnoreFirst(1);
        Binder->Refresh();
    }
    refreshLines();
    ShowSourceColumns();
}

// Reopens the dataset on the template's own list of lines; without a template the grid is left as
// it is. The dataset is closed before its list is replaced, and the model is attached only once,
// so a refresh does not set it again.
void TFormExcelImportDlg::refreshLines()
{
    TpdExcelImport *t = Template();
    if (!t)
        return;
    FDataset->Close();
    FDataset->SetPDList(t->Lines());
    FDataset->Open();
    if (Grid->model() != DatasetModel)
        Grid->setModel(DatasetModel);
}

bool TFormExcelImportDlg::Save()
{
    // The grid row still being edited is posted before anything is saved, so its last input goes
    // along with the rest.
    PostRow();
    TFormBaseDBGridDlg::Save();
    if (TParamsEdit *p = EditParams(); p && p->Object) {
        p->Object->SetModified(true);
        p->Object->Save();
    }
    return true;
}

// Exactly one of the two source columns is visible. With IsDbf equal to 1 NameColumn is shown and
// NumColumn hidden; with any other value, or with no template, it is the other way round. The grid
// learns of both changes through the single changed() call.
void TFormExcelImportDlg::ShowSourceColumns()
{
    TpdExcelImport *t = Template();
    const bool dbf = t && t->IsDbf() == 1;
    GridColumnSet *cols = Grid->columns();
    cols->edit(cols->indexOfField(kNumColumn)).visible = !dbf;
    cols->edit(cols->indexOfField(kNameColumn)).visible = dbf;
    cols->changed();
}

void TFormExcelImportDlg::ChoosePdName()
{
    TpdExcelImport *t = Template();
    // The button can be pressed in a read-only editor as well, so the state is checked here.
    if (!t || edPdName->ReadOnly())
        return;
    QVariant v = t->PdName();
    if (!ChooseFromRefBook(QStringLiteral("Name"), v, 6101))
        return;
    t->SetPdName(v.toString());
    Binder->Refresh();
}

void TFormExcelImportDlg::ChoosePropName()
{
    TpdExcelImport *t = Template();
    if (!t || !FDataset->Active() || !FDataset->CurrentObject() || GetEditMode() == emView)
        return;
    // The present value is handed to the chooser; if nothing is chosen, the line is not touched
    // and not even put into edit.
    QVariant v = FDataset->CurrentObject()->property("PropName");
    if (!ChooseFromRefBook(QStringLiteral("Name"), v, 6113, 1, QVariantList{t->PdName(), objectName()}))
        return;
    // A field takes a value only while its record is in edit or insert state. A line already in
    // that state is not switched again, so its other unposted input stays.
    if (!FDataset->Editing())
        FDataset->Edit();
    FDataset->FieldByName(kPropName)->SetValue(v.toString());
}
