/*
 * Fills lists and lookup editors from reference books, and finds, opens or edits single records of
 * those books. List queries pass their rows to a callback that copies them into string lists, a
 * MemTable or an item model, so no query outlives its call. Work on one record starts from a book
 * number, which bookClass turns into a tree node and a window class; the window is then made only
 * as a tool, or skipped in favour of a dialog. The lookup editors reach their functions through
 * hooks, so registerFormsUiModule has to run before those editors are used.
 */
#include "form_services_ui.h"
#include "form_base_constants.h"
#include "form_base_cxgrid.h"
#include "form_base_dbgrid.h"
#include "form_base_filter.h"
#include "form_base_report_info.h"
#include "form_base_report_settings.h"
#include "form_base_exp_dbf.h"
#include "form_browser.h"
#include "form_registry.h"
#include "form_user_groups.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "dataset_model.h"
#include "grid_column.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "sprstd_pd_currency.h"
#include "ui_service.h"
#include <QDesktopServices>
#include <QUrl>
#include "vertical_grid.h"
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTextBrowser>
#include <QUrl>
#include <memory>

// ---- lists filled from a reference book

void FillComboFromRefBook(TDMSession *Session, QComboBox *Combo, const QString &PDClassName, const QString &NameField,
                          const QString &Filter, QStringList &IDs)
{
    // The combo is cleared but IDs is only appended to, so a combo index is also an index into IDs
    // only when the caller passes an empty list.
    QStringList names;
    FillListFromRefBook(Session, PDClassName, NameField, Filter, IDs, names);
    Combo->clear();
    Combo->addItems(names);
    Combo->setCurrentIndex(-1);
}

void FillRowFromRefBook(TDMSession *Session, VerticalGridModel *Grid, const QString &RowName,
                        const QString &PDClassName, const QString &NameField, const QString &Filter,
                        QStringList &IDs)
{
    QStringList names;
    FillListFromRefBook(Session, PDClassName, NameField, Filter, IDs, names);
    // The row's earlier pick items stay, so a second call for the same row lists the names twice.
    Grid->updateRow(Grid->findRow(RowName), [&](VerticalGridRow &Row) { Row.pickItems.append(names); });
}

void FillNsiEditList(TDMSession *Session, TqdlDBNsiEdit *Edit, TFormBinder *DataSource)
{
    // Cleared before the settings are tested, so a picker that has lost its class or fields does
    // not keep old items.
    Edit->ClearItems();
    if (Edit->SelectPDClass.isEmpty() || Edit->SelectFieldName.isEmpty() || Edit->SelectFieldID.isEmpty())
        return;
    QStringList ids, names;
    const QString sql =
        NsiEditListSQL(Session, Edit->SelectPDClass, Edit->SelectFieldName, Edit->SelectFilter, Edit->SelectFilterOrder);
    ForEachRefBookRow(Session, Edit->SelectPDClass, sql, [&](const QSqlQuery &q) {
        // A record without a name is left out together with its identifier, which keeps ids and
        // names in step by position.
        if (q.value(1).isNull())
            return;
        ids.append(QString::number(q.value(0).toLongLong()));
        names.append(q.value(1).toString());
    });
    Edit->FillNsiItems(ids, names, DataSource);
}

void FillCxNsiEditList(TDMSession *Session, TqdlDBNsiEdit *Edit, TFormBinder *DataSource)
{
    FillNsiEditList(Session, Edit, DataSource);
}

namespace {

// The rows of LookupRowSQL in Dataset and the look-up settings over them.
GridLookupSettings fillLookup(TDMSession *Session, const QString &PDClassName, const QString &Expressions,
                              const QString &Aliases, const QString &Captions, const QString &Widths,
                              const QString &KeyFieldNames, const QString &Filter, QStandardItemModel *Dataset)
{
    const QString sql = LookupRowSQL(Session, PDClassName, Expressions, Aliases, Captions, Filter);
    // Clearing also drops the columns. The zero column count then makes the first row of the query
    // set the headers, and a query without rows leaves the model without columns.
    Dataset->clear();
    ForEachRefBookRow(Session, PDClassName, sql, [&](const QSqlQuery &q) {
        const QSqlRecord rec = q.record();
        if (Dataset->columnCount() == 0)
            for (int c = 0; c < rec.count(); ++c)
                Dataset->setHorizontalHeaderItem(c, new QStandardItem(rec.fieldName(c)));
        QList<QStandardItem *> row;
        for (int c = 0; c < rec.count(); ++c) {
            auto *item = new QStandardItem;
            // The value goes in as the query gave it, so a numeric key stays a number and is not
            // turned into text.
            item->setData(q.value(c), Qt::EditRole);
            row << item;
        }
        Dataset->appendRow(row);
    });
    GridLookupSettings lookup;
    lookup.model = Dataset;
    lookup.listFields = Aliases.split(QLatin1Char(';'));
    lookup.captions = Captions.split(QLatin1Char(';'));
    lookup.dropDownWidth = 200;
    const QStringList widths = Widths.isEmpty() ? QStringList() : Widths.split(QLatin1Char(';'));
    // Widths count only when there is one per alias. With aliases "NAME;KOD", "150;30" gives 150
    // and 50, because 50 is the least width, while "150" alone is ignored as a whole.
    if (widths.size() == lookup.listFields.size())
        for (const QString &w : widths) {
            bool ok = false;
            const int width = w.trimmed().toInt(&ok);
            lookup.widths << (ok ? qMax(width, 50) : 50);
        }
    // Without key names the default key of GridLookupSettings stays in force.
    if (!KeyFieldNames.isEmpty())
        lookup.keyFields = KeyFieldNames.split(QLatin1Char(';'));
    return lookup;
}

} // namespace

void SetupRowLookup(TDMSession *Session, VerticalGridRow &Row, const QString &PDClassName,
                    const QString &Expressions, const QString &Aliases, const QString &Captions,
                    const QString &Widths, const QString &KeyFieldNames, const QString &Filter,
                    QStandardItemModel *Dataset)
{
    Row.editorKind = GridEditorKind::Lookup;
    Row.lookup = fillLookup(Session, PDClassName, Expressions, Aliases, Captions, Widths, KeyFieldNames, Filter,
                            Dataset);
    if (!KeyFieldNames.isEmpty())
        Row.type = FieldType::Unknown;
}

QStandardItemModel *SetupLookupColumn(TFormBaseCxGrid *Window, const QString &Column, const QString &PDClassName,
                                      const QString &Expressions, const QString &Aliases, const QString &Captions,
                                      const QString &Widths, const QString &Filter)
{
    GridColumnSet *cols = Window->Grid->columns();
    // Looked up before the query runs, so an unknown column raises with the grid unchanged and no
    // dataset made.
    const int i = cols->indexOf(Column);
    if (i < 0)
        raiseError(QStringLiteral("Column %1 not found").arg(Column));
    // Held here while the list is filled, because fillLookup can raise on unequal field counts and
    // the dataset would then leak. Once the window is its parent, the release at the end leaves
    // the window as the only owner.
    auto dataset = std::make_unique<QStandardItemModel>();
    GridLookupSettings lookup = fillLookup(Window->GetSession(), PDClassName, Expressions, Aliases, Captions, Widths,
                                           QString(), Filter, dataset.get());
    // Owned by the window: the list lives as long as the column.
    dataset->setParent(Window);
    // A row's identifier 0 is no record: its cell stays empty.
    lookup.showUnknownKeys = false;
    GridColumn &c = cols->edit(i);
    c.editorKind = GridEditorKind::Lookup;
    c.lookup = lookup;
    cols->changed(false);
    return dataset.release();
}

// ---- the lookup editor's services

namespace {

// The edited object of the window the editor sits in is changed.
void markOwnerModified(QWidget *Edit)
{
    for (QWidget *w = Edit; w; w = w->parentWidget())
        if (auto *f = qobject_cast<TFormBaseDB *>(w)) {
            if (f->EditObject)
                f->EditObject->SetModified(true);
            // The nearest such window ends the search even when it has no edited object, so an
            // outer window is never marked in its place.
            return;
        }
}

} // namespace

void SetupLookupEditList(TqdlDBLookupEdit *Edit)
{
    // "Name,Kod" gives "Name"; an empty field list gives an empty string, and the column is then
    // called NAME.
    const QString first = Edit->SelectFieldList.split(QLatin1Char(',')).value(0).trimmed();
    MemTable &list = Edit->List();
    list.setFields({DataField{QStringLiteral("ID"), FieldType::Float},
                    DataField{first.isEmpty() ? QStringLiteral("NAME") : first, FieldType::String, 250}});
    // Widths "150,30" make 10 + 150 + 30 = 190. A part that is not a number adds 0.
    int width = 10;
    for (const QString &w : Edit->SelectWithList.split(QLatin1Char(','), Qt::SkipEmptyParts))
        width += w.trimmed().toInt();
    Edit->Combo()->view()->setMinimumWidth(width);
    // Until the list is opened it holds the bound record alone.
    if (TFormBinder *binder = Edit->DataSource(); binder && binder->HasRecord()) {
        const QVariant name = Edit->DataFieldName.isEmpty() ? QVariant() : binder->FieldValue(Edit->DataFieldName);
        // The values follow the order of setFields: identifier first, then name. A bound field
        // that is null gives identifier 0.
        list.appendRow({binder->FieldValue(Edit->DataField()).toLongLong(), name});
    }
}

void LoadLookupEditList(TqdlDBLookupEdit *Edit)
{
    TDMSession *s = MainSession();
    // Without a main session or a class the list stays as it was, with the bound record if it was
    // set up.
    if (!s || Edit->SelectPDClass.isEmpty())
        return;
    // The list needs its two fields before rows can be appended. Setup may also add the bound
    // record, so the rows are cleared after it and not before; otherwise that record would be
    // listed twice.
    if (Edit->List().fieldCount() == 0)
        SetupLookupEditList(Edit);
    const QString sql = LookupEditListSQL(s, Edit->SelectPDClass, Edit->SelectFieldList, Edit->SelectFilter);
    MemTable &list = Edit->List();
    list.clearRows();
    ForEachRefBookRow(s, Edit->SelectPDClass, sql, [&](const QSqlQuery &q) {
        list.appendRow({q.value(0).toLongLong(), q.value(1)});
    });
}

namespace {

// Puts a whole preset into the editor, empties its list, then sets the list up and loads the bound
// value again. The last two calls depend on the settings, so a new setting belongs before them.
void setupLookupPreset(TqdlDBLookupEdit *Edit, const char *PDClass, const char *Fields, const char *Names,
                       const char *Widths, const char *DlgForm, const QVariant &Value, bool HideButtons)
{
    Edit->SelectPDClass = QLatin1String(PDClass);
    Edit->SelectFieldList = QLatin1String(Fields);
    // The captions hold Cyrillic text and are decoded as UTF-8; the other strings are plain ASCII
    // names and numbers.
    Edit->SelectNameList = QString::fromUtf8(Names);
    Edit->SelectWithList = QLatin1String(Widths);
    Edit->SelectFieldRefresh = QStringLiteral("1");
    Edit->SelectDlgFormName = QLatin1String(DlgForm);
    // An invalid Value leaves the editor's present InsertValue in place.
    if (Value.isValid())
        Edit->InsertValue = Value;
    Edit->List().clearRows();
    // The numbers are the button indexes that LookupEditButtonClick receives: 1 edits, 2 adds.
    Edit->HiddenButtons = HideButtons ? QList<int>{1, 2} : QList<int>();
    Edit->SetReadOnly(Edit->ReadOnly());
    Edit->SetupLookup();
    Edit->LoadValue();
}

} // namespace

void SetupCountryLookup(TqdlDBLookupEdit *Edit)
{
    setupLookupPreset(Edit, "TpdCountry", "Name,Kod", "Название,Код", "150,30", "", QVariant(), true);
}

void SetupCityLookup(TqdlDBLookupEdit *Edit, const QVariant &CountryValue)
{
    setupLookupPreset(Edit, "TpdCity", "Name,Name_lat,Kod", "Название,Межд. название,Код симв.", "150,150,30",
                      "TFormCityDlg", CountryValue, false);
}

void LookupEditButtonClick(TqdlDBLookupEdit *Edit, int ButtonIndex)
{
    TFormBinder *binder = Edit->DataSource();
    TDMSession *session = MainSession();
    if (!binder || !session)
        return;
    // The class is resolved before a record is made, so an unknown name raises with nothing saved.
    const QMetaObject *cls = FindPDClass(Edit->SelectPDClass);
    if (!cls)
        raiseError(QStringLiteral("Класс %1 не найден").arg(Edit->SelectPDClass));
    const TFormClass *dialog = FindBaseDialogForm(Edit->SelectDlgFormName, false);
    const TObjectID bound = binder->FieldValue(Edit->DataField()).toLongLong();
    // An unbound editor has nothing to edit, so button 1 with identifier 0 takes the same path as
    // button 2.
    const bool add = ButtonIndex == 2 || bound == 0;
    std::unique_ptr<TPDObject> o;
    if (add) {
        // Saved at once, so that the dialog's lists can refer to it.
        o.reset(TPDObject::Create(cls, session));
        o->SetModified(true);
        o->Save();
    } else {
        o.reset(TPDObject::CreateById(cls, session, bound));
    }
    // InsertValue goes to the dialog only for a new record; for a city this is its country.
    const int result = ExecEditDialog(dialog, o.get(), add ? emInsert : emEdit,
                                      add ? Edit->InsertValue : QVariant());
    if (result == mrOk)
        o->Save();
    // After mrSavedCancel the record is kept as it is in the database, without another save here,
    // and the list is refreshed as after OK. Any other result deletes a record that was added
    // above and leaves an existing one alone.
    if (result == mrOk || result == mrSavedCancel) {
        // The bound field changes only for an added record and only while the binder is editing.
        // An edited record keeps its identifier, so there is nothing to write.
        if (add && binder->IsEditing())
            binder->SetFieldValue(Edit->DataField(), o->GetID());
        Edit->ReloadList();
        binder->Reopen();
    } else if (add) {
        o->Delete();
    }
    markOwnerModified(Edit);
}

// ---- one record of a book

namespace {

// The node of book RefBookNum (no filter name) and its window class.
const TFormClass *bookClass(int RefBookNum, TpdTree *&Node)
{
    // Returns only when both the node and its window class are found, so callers use the two
    // without testing them.
    Node = FindRefBookNode(RefBookNum);
    const TFormClass *cls = Node ? GetTreeNodeFormClass(Node) : nullptr;
    if (!cls)
        raiseError(QStringLiteral("Недоступен справочник №") + QString::number(RefBookNum));
    return cls;
}

template <class W> std::unique_ptr<W> makeWindow(const TFormClass *Cls, const QString &Section)
{
    // Still owned as a QObject while its type is checked: a window of the wrong class is destroyed
    // when the error is raised. Ownership passes to the typed pointer only after the check.
    std::unique_ptr<QObject> made(Cls->Create(nullptr, Section));
    if (!qobject_cast<W *>(made.get()))
        raiseError(QStringLiteral("Некорректная форма справочника ") + Cls->ClassName());
    return std::unique_ptr<W>(static_cast<W *>(made.release()));
}

} // namespace

TObjectID GetRefBookID(int RefBookNum, int ListMode, const QVariant &Value, TObjectID Default,
                       const QVariant &AddParam, const QString &Text, bool AddIfNotFound)
{
    // An array has no text of its own, since toString gives an empty string for it, so the
    // caller's Text stands in.
    const QString text = Value.typeId() == QMetaType::QVariantList ? Text : Value.toString();
    // Tested before the book number: empty text gives 0 even for book 0, where other text gives
    // Default.
    if (text.isEmpty())
        return 0;
    if (RefBookNum == 0)
        return Default;
    TpdTree *node = nullptr;
    const TFormClass *cls = bookClass(RefBookNum, node);
    TParamsDBGrid params;
    params.KeyField = QStringLiteral("ID");
    params.Tree = node;
    params.ListMode = ListMode;
    params.ModeValue = Value;
    params.AutoCommit = false;
    // Made to look the value up, never shown.
    std::unique_ptr<TFormBaseDB> window = makeWindow<TFormBaseDB>(cls, TFormBase::TempForCaption);
    window->Tree = node;
    window->SetParams(&params);
    // The list is freed on return, so only the identifier is taken out of it.
    std::unique_ptr<TPDList> list(window->CreateListByValue(ListMode, Value));
    if (list && list->Count() == 1)
        return list->Items(0)->GetID();
    if (list && list->Count() > 1) {
        QVariant chosen;
        if (!ChooseFromRefBookNode(QStringLiteral("ID"), chosen, node, ListMode, Value, false, false, QString(), true,
                                   nullptr, QString()))
            return Default;
        // The choice may arrive as a single value or as a list, of which the first item counts: 17
        // and [17, 18] both give 17. An empty list or a 0 ends as Default.
        const TObjectID id = (chosen.typeId() == QMetaType::QVariantList ? chosen.toList().value(0) : chosen).toLongLong();
        return id ? id : Default;
    }
    // Reached when the list is missing or empty. The record is added from text and not from Value,
    // so an array is represented here by Text.
    const TObjectID added = AddIfNotFound ? window->AddNotFound(QVariant(text), AddParam) : 0;
    return added ? added : Default;
}

void OpenRefBookRecord(TDMSession *Session, int RefBookNum, TObjectID ID)
{
    OpenRefBookRecordEx(Session, RefBookNum, QVariant(), ID);
}

void OpenRefBookRecordEx(TDMSession *Session, int RefBookNum, const QVariant &Value, TObjectID ID)
{
    Q_UNUSED(Value);
    if (ID == 0)
        return;
    TpdTree *node = nullptr;
    const TFormClass *cls = bookClass(RefBookNum, node);
    TDMSession *session = Session ? Session : MainSession();
    TParamsDBGrid params;
    params.Tree = node;
    std::unique_ptr<TFormBaseCxGrid> window = makeWindow<TFormBaseCxGrid>(cls, TFormBase::TempForCaption);
    window->SetParams(&params);
    window->Tree = node;
    // The window's list holds the one record; the window frees it.
    TPDList *list = TPDList::CreateFor(cls->GetPDListClass(), session, cls->GetPDClass(), nullptr);
    window->List = list;
    std::unique_ptr<TPDObject> o(TPDObject::CreateById(cls->GetPDClass(), list, ID));
    // The object was created into the list and belongs to it, so it is given up here; deleting it
    // as well would free it twice.
    o.release();
    // The order matters: the dataset gets its list before it is opened, and the only row, row 0,
    // is made current before the actions are updated. The edit command comes last, because a
    // disabled QAction ignores trigger.
    window->FDataset->SetPDList(list);
    window->FDataset->Open();
    window->Grid->setModel(window->DatasetModel);
    window->Grid->controller()->locateSourceRow(0);
    window->UpdateActions();
    window->aEdit->trigger();
}

int EditRefBookRecord(TDMSession *Session, int RefBookNum, const QString &DialogName, TObjectID ID)
{
    return EditRefBookRecordEx(Session, RefBookNum, DialogName, ID, QString());
}

int EditRefBookRecordEx(TDMSession *Session, int RefBookNum, const QString &DialogName, TObjectID ID,
                        const QVariant &Value)
{
    if (ID == 0)
        return mrCancel;
    TpdTree *node = nullptr;
    // Only the domain class is taken from the book's window class; the window itself is not made,
    // as the dialog is found by DialogName.
    const TFormClass *cls = bookClass(RefBookNum, node);
    // The object lives only as long as this call, so changes that the dialog did not save are gone
    // when it returns.
    std::unique_ptr<TPDObject> o(TPDObject::CreateById(cls->GetPDClass(), Session ? Session : MainSession(), ID));
    TParamsEdit params;
    params.Value = Value;
    params.Object = o.get();
    params.EditMode = emEdit;
    params.Session = Session;
    return ShowEditDialog(FindBaseDialogForm(DialogName, false), &params);
}

TObjectID AskChooseNotFound(TPDObject *Target, TPDObject *Source)
{
    // The registry is read under its own lock; holding it through the
    // question and the chooser, which read it again, would dead-lock.
    const QString className = QString::fromLatin1(Target->metaObject()->className());
    // An unregistered class has neither a caption for the question nor a book to choose from.
    if (!FindPDClass(className))
        return 0;
    QString name;
    Source->GetDisplayName(name);
    const QString question = GetPDClassCaption(className) + QLatin1Char(' ') + name
                             + QStringLiteral(" не найдена. Выбрать из справочника?\r\nДа - открыть справочник?\r\n"
                                              "Нет - завести новую запись автоматически");
    if (!AskYesNo(question))
        return 0;
    QVariant chosen;
    // Leaving the chooser without a choice gives the same 0 as answering No to the question.
    if (!ChooseFromRefBook(QStringLiteral("ID"), chosen, Target->GetTreeNum(), 0, QString(), false, false, QString(),
                           true, nullptr, QString(), QString()))
        return 0;
    return (chosen.typeId() == QMetaType::QVariantList ? chosen.toList().value(0) : chosen).toLongLong();
}

// ---- small window utilities

QString CurrencyDisplayFormat(const TpdCurrency *Currency)
{
    // RoundTo is taken without its sign: -2 gives ",0.00" and so does 2. No currency gives
    // ",0.000000".
    const int decimals = Currency ? qAbs(Currency->RoundTo()) : 6;
    return QStringLiteral(",0.") + QString(decimals, QLatin1Char('0'));
}

void SetCurrencyColumnFormat(GridColumnSet *Columns, int Column, const TpdCurrency *Currency)
{
    Columns->edit(Column).displayFormat = CurrencyDisplayFormat(Currency);
    Columns->changed();
}

void SetCxCurrencyColumnFormat(GridColumnSet *Columns, int Column, const TpdCurrency *Currency)
{
    // The editor kind must be set before this call, since a column that is not yet a currency
    // column is passed over.
    if (Columns->at(Column).editorKind == GridEditorKind::Currency)
        SetCurrencyColumnFormat(Columns, Column, Currency);
}

void ShowResourceInBrowser(const QString &ResourceName, QTextBrowser *Browser)
{
    // QFile wants the ":/" form of a resource and the browser the "qrc:/" form. "qrc:/a.html"
    // loses three characters and becomes ":/a.html"; the "qrc" is put back for setSource below.
    const QString path = ResourceName.startsWith(QLatin1String("qrc:")) ? ResourceName.mid(3) : ResourceName;
    QFile f(path);
    // The prefix is tested first, so a path outside the resources is never opened. A refused,
    // missing or empty page leaves the browser showing what it had.
    if (!path.startsWith(QLatin1Char(':')) || !f.open(QIODevice::ReadOnly) || f.size() == 0)
        return;
    Browser->setSource(QUrl(QStringLiteral("qrc") + path));
}

void registerFormsUiModule()
{
    static bool done = false;
    // Later calls do nothing, so the forms are registered once and hooks replaced after the first
    // call are not overwritten.
    if (done)
        return;
    done = true;
    // The hook functions return references, so assigning to the call result is what installs the
    // procedure.
    LookupSetupProc() = SetupLookupEditList;
    LookupButtonProc() = LookupEditButtonClick;
    LoadLookupEditListProc() = LoadLookupEditList;
    registerBrowserForms();
    registerReportInfoForms();
    registerReportSettingsForms();
    registerUserGroupsForm();
    registerFilterValuesForm();
    registerConstantsForms();
    registerExpDbfForm();
}

void OfferToOpenFile(const QString &File)
{
    UiQuestion q;
    q.text = QStringLiteral("Открыть файл ?");
    q.caption = QStringLiteral("Вопрос");
    q.withCancel = true;
    q.defaultButton = UiButton::Yes;
    // No and Cancel both leave the file closed. The path is converted with fromLocalFile because a
    // plain "C:/a.txt" would be read as a URL with the scheme "c".
    if (Ui().ask(q) == UiButton::Yes)
        QDesktopServices::openUrl(QUrl::fromLocalFile(File));
}
