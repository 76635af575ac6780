/*
 * Sets up the grid windows of six reference books and registers them together with three of their
 * edit dialogs. A constructor lays out the grid columns and then calls declareColumnFields on the
 * finished set. CreateListForMode turns the window's ListMode and mode value into List, by a named
 * script, a field filter or a factory of the list class. The small helpers at the top carry that
 * work: modeValue reads the value, upperText and element shape it, and scriptList, listByFields
 * and emptyList build the result. The building window also edits single cells through choosers
 * that write to the dataset's current row.
 */
#include "sprstd_std_books.h"
#include "form_base_cx_operations_dlg.h"
#include "form_registry.h"
#include "form_services.h"
#include "form_services_ui.h"
#include "fw_dm_object.h"
#include "fw_pd_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_script_lists.h"
#include "sprstd_std_book_dlgs.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The Cyrillic captions are UTF-8 bytes, so they have to pass through here; QLatin1String, used
// below for plain ASCII names, would garble them.
QString S(const char *Text) { return QString::fromUtf8(Text); }

// The list of a named script of the window's book; every value is bound.
TPDList *scriptList(const TFormBaseCxGrid *Window, const QString &Name, const QStringList &Params,
                    const QVariantList &Values)
{
    // The classes come from the window's own form class, so one helper serves every book. Params
    // and Values run in parallel: the building search passes aName and aCityID with the name and
    // the city in the same order.
    const TFormClass *c = Window->FormClass();
    return CreateListByBoundScript(c->GetPDListClass(), Window->GetSession(), c->GetPDClass(), Name, Params, Values);
}

// A mode the book does not know lists nothing.
TPDList *emptyList(const TFormBaseCxGrid *Window)
{
    // The caller still gets a list object of the book's class, so List is assigned for an unknown
    // mode too.
    const TFormClass *c = Window->FormClass();
    return TPDList::CreateFor(c->GetPDListClass(), Window->GetSession(), c->GetPDClass(), nullptr);
}

// A narrowing condition as field values: the map's keys are properties, its
// values are bound; an empty map lists every record. Anything else (a text
// meant as a condition) lists nothing.
TPDList *listByFields(const TFormBaseCxGrid *Window, const QVariant &Fields)
{
    const TFormClass *c = Window->FormClass();
    // An invalid value, which modeValue gives for a window without params, passes this test,
    // becomes an empty map and lists every record. A text has to be stopped here: toMap() would
    // make an empty map of it as well, and the whole book would be listed.
    if (Fields.isValid() && Fields.typeId() != QMetaType::QVariantMap)
        return emptyList(Window);
    const QVariantMap m = Fields.toMap();
    if (m.isEmpty())
        return TPDList::CreateAll(c->GetPDListClass(), Window->GetSession(), c->GetPDClass());
    // QMap returns keys() and values() in the same key order, so names and values stay paired. For
    // {Name: "X", CountryID: 5} the names are "CountryID;Name" and the values [5, "X"].
    return TPDList::CreateByFilterValues(c->GetPDListClass(), Window->GetSession(), c->GetPDClass(),
                                         QStringList(m.keys()).join(QLatin1Char(';')), QVariant(m.values()));
}

QVariant modeValue(const TFormBaseCxGrid *Window)
{
    // Without params the result is an invalid QVariant, which callers read as 0, an empty text or
    // an empty list depending on the conversion they use.
    return Window->GetParams() ? Window->GetParams()->ModeValue : QVariant();
}

// Tolerates short input: a value that is no list, or has no element N, gives an invalid QVariant,
// and toLongLong() makes 0 of it.
QVariant element(const QVariant &Value, int N) { return Value.toList().value(N); }

QVariant upperText(const QVariant &Value) { return Value.toString().toUpper(); }

// The current row of a list window as the choosers' record: a chosen value
// puts the row into edit state and is written into its field.
class TCurrentRowSource : public IFormDataSource
{
public:
    explicit TCurrentRowSource(TFormBaseCxGrid *Window) : m_window(Window) {}
    bool HasRecord() const override { return m_window->CurrentObject() != nullptr; }
    bool HasField(const QString &Field) const override { return m_window->FDataset->FindField(Field); }
    QVariant FieldValue(const QString &Field) const override
    {
        // An unknown field reads as an invalid QVariant, so a caller need not ask HasField first.
        TField *f = m_window->FDataset->FindField(Field);
        return f ? f->Value() : QVariant();
    }
    void SetFieldValue(const QString &Field, const QVariant &Value) override
    {
        // The row may be in edit state already, because the building window sets AutoEdit; Edit is
        // called only when it is not.
        if (!m_window->FDataset->Editing())
            m_window->FDataset->Edit();
        // The value is stored as a 64-bit integer, so this source suits identifier fields such as
        // CityID only. A text that is not a number would be written as 0.
        m_window->FDataset->FieldByName(Field)->SetValue(QVariant::fromValue<qint64>(Value.toLongLong()));
    }
    bool IsEditing() const override { return m_window->FDataset->Editing(); }
    // Nothing is read again after a choice; chooseInColumn repaints the grid itself.
    void Reopen() override {}

private:
    // Not owned. The source is a local of chooseInColumn, so the window outlives it.
    TFormBaseCxGrid *m_window;
};

// The long description, edited in a window of its own.
bool editTextInPopup(QWidget *Parent, const QString &Caption, QString &Text)
{
    // The dialog lives on the stack and is the parent of the layout, memo and buttons, so they go
    // with it on every return path.
    QDialog dlg(Parent);
    dlg.setObjectName(QStringLiteral("TextPopup"));
    dlg.setWindowTitle(Caption);
    auto *lay = new QVBoxLayout(&dlg);
    auto *memo = new QPlainTextEdit(Text, &dlg);
    lay->addWidget(memo);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    lay->addWidget(buttons);
    dlg.resize(500, 400);
    memo->setFocus();
    // Cancelling or closing the window leaves Text as the caller passed it; only Ok overwrites it.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    Text = memo->toPlainText();
    return true;
}

} // namespace

// ---- banks

TFormBanks::TFormBanks(QWidget *AOwner, const QString &Section)
    : TFormBaseNSI(AOwner, Section), Dialogs(this, GetDialogClass(), true, false)
{
    setWindowTitle(S("Банки"));
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(BookColumn("ShortName", "Краткое наименование", 120, false, false));
    cols->addColumn(BookColumn("Name", "Название ", 200));
    cols->addColumn(BookColumn("Country.Name", "Страна", 110, true));
    cols->addColumn(BookColumn("City.Name", "Город", 110, true));
    cols->addColumn(BookColumn("Swift", "SWIFT", 90));
    cols->addColumn(BookColumn("Adress", "Адрес", 160));
    cols->addColumn(CheckColumn("IsKorrBank", "Корр.", 45));
    cols->addColumn(BookColumn("Bik", "БИК", 80));
    // Band 0 must exist before editBand(0) can give it a caption. The columns added so far name no
    // band of their own.
    if (cols->bandCount() == 0)
        cols->addBand(GridBand());
    cols->editBand(0).caption = S("Русские реквизиты ");
    GridBand latinBand;
    latinBand.caption = S("Реквизиты на латинице");
    // The index returned here is what ties the Latin columns to their band, through bandIndex in
    // the loop below.
    const int latin = cols->addBand(latinBand);
    const std::tuple<const char *, const char *, int, bool> latinColumns[] = {
        {"NameEng", "Name", 160, false}, {"Country.NameLat", "Country", 100, true},
        {"City.NameLat", "City", 100, true}, {"AdressEng", "Adress", 160, false}};
    // Captions repeat those of everyday columns such as Name and Country, so the band heading is
    // what tells the Latin values apart. The dotted country and city columns are read-only, the
    // bank's own two can be edited.
    for (auto [field, caption, width, readOnly] : latinColumns) {
        GridColumn c = BookColumn(field, caption, width, readOnly);
        c.bandIndex = latin;
        cols->addColumn(c);
    }
    cols->setShowBands(true);
    declareColumnFields(this);
    resize(900, 420);
}

// Static, so the constructor can already call it in its initialiser list to set up Dialogs.
const TFormClass *TFormBanks::GetDialogClass() { return TFormClassOf<TFormBankDlg>(); }

void TFormBanks::CreateListForMode()
{
    const QVariant v = modeValue(this);
    switch (ListMode) {
    case 1:
        // The single value is wrapped in a list, the same shape listByFields passes: one value for
        // each name in the field text.
        List = TPDList::CreateByFilterValues(&TpdBanksList::staticMetaObject, GetSession(), &TpdBanks::staticMetaObject,
                                             S("IsKorrBank"), QVariant(QVariantList{1}));
        return;
    // The scripts of modes 2 to 4 all call their parameter aName, although it carries a code in
    // mode 2 and a SWIFT in mode 4. The script's name alone decides which field is searched.
    case 2: List = scriptList(this, S("CreateLikeKod"), {S("aName")}, {upperText(v)}); return;
    case 3: List = scriptList(this, S("CreateLikeName"), {S("aName")}, {upperText(v)}); return;
    case 4: List = scriptList(this, S("CreateLikeSwift"), {S("aName")}, {upperText(v)}); return;
    default: List = emptyList(this);
    }
}

// ---- buildings

TFormBaseBuilding::TFormBaseBuilding(QWidget *AOwner, const QString &Section)
    : TFormBaseCxGridNSI(AOwner, Section), Dialogs(this, TFormClassOf<TFormBuildingDlg>(), false, true)
{
    setWindowTitle(S("Здания/Отели"));
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(BookColumn("Name", "Название", 180));
    // The city and the category are chosen with the cell's button, the
    // description is edited in a window of its own, the link opens.
    const std::tuple<const char *, const char *, int, GridEditorKind> columns[] = {
        {"City.Name", "Город", 120, GridEditorKind::Button},
        {"Adress", "Адрес", 180, GridEditorKind::Text},
        {"Floor", "Этажей", 60, GridEditorKind::Text},
        {"BaseNsiHotelType.Name", "Категория", 100, GridEditorKind::Button},
        {"Info", "Описание", 160, GridEditorKind::Button},
        {"InfoUrl", "Ссылка", 140, GridEditorKind::Hyperlink}};
    for (auto [field, caption, width, kind] : columns) {
        // Read-only even where the cell has a button: the handler writes to the dataset itself and
        // not through the cell's editor.
        GridColumn c = BookColumn(field, caption, width, true);
        c.editorKind = kind;
        cols->addColumn(c);
    }
    const std::pair<const char *, const char *> places[] = {
        {"Info1", "INF"}, {"Info2", "CHD"}, {"Info3", "CHD2"}, {"Info4", "CHD3"}, {"Info5", "CHD4"}};
    for (auto [field, caption] : places)
        cols->addColumn(BookColumn(field, caption, 50, true));
    // Name was added without the read-only flag and is locked here. It is looked up by field, so
    // its position among the columns may change.
    cols->edit(cols->indexOfField(S("Name"))).readOnly = true;
    // The rest is edited in the dialog: in the grid only the cells' buttons
    // change a building, so the row is taken into edit on entering the grid.
    AutoEdit = true;
    Grid->setEditable(true);
    // Only the column is taken from the signal, and it is turned into a field name at once, so the
    // handler does not depend on column order. The row acted on is the current object.
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        chooseInColumn(Grid->columns()->at(Column).fieldName);
    });
    // The current building's description is the grid's hint.
    auto hint = [this] {
        // With no current object the hint is set to an empty string, so the text of the last
        // building does not linger.
        TPDObject *o = CurrentObject();
        Grid->setToolTip(o ? o->property("Info").toString() : QString());
    };
    // Three signals are needed: a reset or an edit can change the description shown while the row
    // position stays the same.
    connect(FDataset, &TDataSet::currentRowChanged, this, hint);
    connect(FDataset, &TDataSet::recordsReset, this, hint);
    connect(FDataset, &TDataSet::recordsChanged, this, hint);
    // A building added in the list of a city belongs to that city.
    Dialogs.Ops()->OnNewObject = [this](TPDObject *Obj) {
        // The mode and its value are read when a building is added, not when this handler is set
        // up. In mode 4 with the value 77 the new building gets CityID 77; with 0 the field is
        // left alone.
        if (ListMode == 4 && modeValue(this).toLongLong() != 0)
            Obj->setProperty("CityID", QVariant::fromValue<qint64>(modeValue(this).toLongLong()));
    };
    declareColumnFields(this);
    // These two identifiers have no column, yet the choosers write to them through FieldByName, so
    // the dataset needs the fields added explicitly.
    for (const char *key : {"CityID", "BaseNsiHotelTypeID"})
        FDataset->AddField(QLatin1String(key), FieldType::LargeInt);
    resize(900, 420);
}

void TFormBaseBuilding::chooseInColumn(const QString &Field)
{
    // A click on a cell's button does nothing in a read-only window or when no row is current; the
    // code below relies on CurrentObject() being set.
    if (ReadOnly() || !CurrentObject())
        return;
    try {
        TCurrentRowSource row(this);
        if (Field == QLatin1String("City.Name")) {
            // 6028 is the tree number of TFormCity. The clicked column shows the city's name, but
            // the choice is written to CityID; the category below works the same way with
            // BaseNsiHotelTypeID.
            ChooseRefBookToField(&row, 6028, S("CityID"), QString(), 0, QString(), QString(), false);
        } else if (Field == QLatin1String("BaseNsiHotelType.Name")) {
            ChooseRefBookToFieldEx(&row, 1000, S("BaseNsiHotelTypeID"), QString(), 0, S("HOTEL_TYPE"), QString(),
                                   false);
        } else if (Field == QLatin1String("Info")) {
            QString text = CurrentObject()->property("Info").toString();
            if (editTextInPopup(this, S("Описание"), text)) {
                // The text is written directly and not through row, whose SetFieldValue would
                // convert it to an integer and store 0.
                if (!FDataset->Editing())
                    FDataset->Edit();
                FDataset->FieldByName(S("Info"))->SetValue(text);
            }
        }
        // Reached after a cancelled choice too, where it merely repaints.
        Grid->viewport()->update();
    } catch (const EAbort &) {
    } catch (const EVeltraError &e) {
        // An EAbort ends the action without a word, while other errors of this type are shown.
        // They are handled here because the method runs from a Qt signal, and Qt does not support
        // exceptions passing through its event loop.
        Ui().message(e.message(), UiMessageKind::Error);
    }
}

void TFormBaseBuilding::FormShow()
{
    TFormBaseCxGridNSI::FormShow();
    Dialogs.Ops()->Tree = Tree;
    // Set anew on each show and made invalid outside mode 4, so a city from an earlier use of the
    // window cannot carry over to new buildings.
    Dialogs.InsertValue = ListMode == 4 ? modeValue(this) : QVariant();
}

void TFormBaseBuilding::CreateListForMode()
{
    const QVariant v = modeValue(this);
    switch (ListMode) {
    case 2:
        // The mode value is a pair: [12, 34] means organisation 12 and contract 34. A missing
        // element counts as 0.
        List = TpdBuildingList::CreateByContract(GetSession(), element(v, 0).toLongLong(), element(v, 1).toLongLong());
        return;
    // Takes the same path as a typed search, so both give the same rows for the same text.
    case 3: List = CreateListByValue(3, v); return;
    case 4: List = scriptList(this, S("CreateByCityId"), {S("aCityID")}, {qint64(v.toLongLong())}); return;
    default: TFormBaseCxGridNSI::CreateListForMode();
    }
}

TPDList *TFormBaseBuilding::CreateListByValue(int ListMode, const QVariant &Value)
{
    Q_UNUSED(ListMode);
    // A typed name alone, or [name, city]: the city narrows when given.
    const bool pair = Value.typeId() == QMetaType::QVariantList;
    // The text "abc" binds the name "ABC" and city 0; the list ["abc", 5] binds "ABC" and 5. Both
    // script parameters are bound in either case.
    const QVariant name = pair ? element(Value, 0) : Value;
    const qint64 city = pair ? element(Value, 1).toLongLong() : 0;
    return scriptList(this, S("CreateLikeName"), {S("aName"), S("aCityID")}, {upperText(name), city});
}

// ---- cities

TFormCity::TFormCity(QWidget *AOwner, const QString &Section)
    : TFormBaseCxGridNSI(AOwner, Section), Dialogs(this, TFormClassOf<TFormCityDlg>(), false, true)
{
    setWindowTitle(S("Города"));
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(BookColumn("CodeSim", "Код симв.", 60));
    cols->addColumn(BookColumn("Name", "Название", 160));
    cols->addColumn(BookColumn("NameLat", "Международное название", 160));
    cols->addColumn(BookColumn("CountryName", "Страна", 140, true));
    declareColumnFields(this);
    resize(700, 420);
}

void TFormCity::FormShow()
{
    TFormBaseCxGridNSI::FormShow();
    Dialogs.Ops()->Tree = Tree;
    // The cities of a country add cities of that country.
    Dialogs.InsertValue = ListMode == 3 ? modeValue(this) : QVariant();
}

void TFormCity::CreateListForMode()
{
    const QVariant v = modeValue(this);
    switch (ListMode) {
    // A window opened without a mode value passes 0 here, which by the list's rule means every
    // city.
    case 1: List = TpdCityList::CreateByValue(GetSession(), QVariant::fromValue<qint64>(v.toLongLong())); return;
    case 2: List = CreateListByValue(2, v); return;
    // The map holds its one key whatever the value, so a country of 0 filters on CountryID = 0 and
    // does not fall into listByFields' rule that an empty map lists everything.
    case 3: List = listByFields(this, QVariantMap{{S("CountryID"), qint64(v.toLongLong())}}); return;
    default: TFormBaseCxGridNSI::CreateListForMode();
    }
}

TPDList *TFormCity::CreateListByValue(int ListMode, const QVariant &Value)
{
    // The parameter hides the window's member of the same name. One script serves whichever mode
    // is passed.
    Q_UNUSED(ListMode);
    return scriptList(this, S("CreateLikeName"), {S("aName")}, {upperText(Value)});
}

// ---- countries

TFormCountry::TFormCountry(QWidget *AOwner, const QString &Section) : TFormBaseCxGridNSI(AOwner, Section)
{
    setWindowTitle(S("Страны"));
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(BookColumn("Kod", "Код Alpha2*", 60));
    cols->addColumn(BookColumn("KodAlpha3", "Код Alpha3", 60));
    cols->addColumn(BookColumn("KodDigital", "Код ISO", 60));
    cols->addColumn(BookColumn("Name", "Наименование", 160));
    cols->addColumn(BookColumn("NameFull", "Полное наименование", 200));
    cols->addColumn(BookColumn("NameLat", "NameLat", 140));
    // This column and the next hold identifiers of rows in another book; FormCreate gives them the
    // drop-downs that show names.
    cols->addColumn(BookColumn("BaseNsiPartOfWorldID", "Часть света", 110));
    cols->addColumn(BookColumn("BaseNsiLocationID", "Расположение", 110));
    ShowPostRefusals(this);
    declareColumnFields(this);
    resize(900, 420);
}

void TFormCountry::FormCreate()
{
    TFormBaseCxGridNSI::FormCreate();
    const std::pair<const char *, const char *> books[] = {{"BaseNsiPartOfWorldID", "SPRSTD_PART_OF_WORLD"},
                                                           {"BaseNsiLocationID", "SPRSTD_LOCATION"}};
    // Both drop-downs read the same class and differ only in the condition: for BaseNsiLocationID
    // it becomes table_name = 'SPRSTD_LOCATION'. The book name is put into the text because it is
    // a constant of this function, whereas mode values are bound. The three semicolon lists run in
    // parallel, so a.kod is KOD under the heading "Код".
    for (auto [column, book] : books)
        SetupLookupColumn(this, QLatin1String(column), S("TpdFormBaseNsi"), S("a.kod;a.name"), S("KOD;NAME"),
                          S("Код;Наименование"), QString(), S("table_name = '%1'").arg(QLatin1String(book)));
}

void TFormCountry::CreateListForMode()
{
    const QVariant v = modeValue(this);
    switch (ListMode) {
    case 1: List = TpdCountryList::CreateByTaeCalcDoc(GetSession(), v.toLongLong()); return;
    case 2: List = CreateListByValue(2, v); return;
    // A map such as {Kod: "DE"} narrows the list to that code, while a text gives an empty list.
    case 10: List = listByFields(this, v); return;
    default: TFormBaseCxGridNSI::CreateListForMode();
    }
}

TPDList *TFormCountry::CreateListByValue(int ListMode, const QVariant &Value)
{
    Q_UNUSED(ListMode);
    return scriptList(this, S("CreateLikeName"), {S("aName")}, {upperText(Value)});
}

// ---- currencies

TFormCurrency::TFormCurrency(QWidget *AOwner, const QString &Section)
    : TFormBaseCxGridNSI(AOwner, Section), Dialogs(this, TFormClassOf<TFormCurrencyDlg>(), false, false)
{
    setWindowTitle(S("Валюты"));
    Grid->columns()->addColumn(BookColumn("Kod", "Код", 60));
    Grid->columns()->addColumn(BookColumn("Name", "Наименование", 200));
    declareColumnFields(this);
    resize(600, 420);
}

void TFormCurrency::CreateListForMode()
{
    switch (ListMode) {
    // The braces give ids a scope of its own; without them the jump to the next case would cross
    // its initialisation and not compile.
    case 1: {
        // The identifiers are checked one by one before they reach the SQL.
        QString ids = modeValue(this).toString().trimmed();
        // "1,2" becomes "(1,2)", and a text that already starts with a bracket is kept. An empty
        // text stays empty and does not become "()".
        if (!ids.isEmpty() && !ids.startsWith(QLatin1Char('(')))
            ids = QLatin1Char('(') + ids + QLatin1Char(')');
        List = TpdCurrencyList::CreateNotInIds(GetSession(), ids);
        return;
    }
    case 2: List = TPDList::CreateAll(&TpdCurrencyList::staticMetaObject, GetSession(), &TpdCurrency::staticMetaObject); return;
    default: List = emptyList(this);
    }
}

// ---- posts

TFormPost::TFormPost(QWidget *AOwner, const QString &Section) : TFormBaseEQGrid(AOwner, Section)
{
    setWindowTitle(S("Должности"));
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(BookColumn("Name", "Сокращение", 120));
    cols->addColumn(BookColumn("NameFull", "Название", 200));
    cols->addColumn(BookColumn("Rem", "Примечание", 160));
    cols->addColumn(BookColumn("Owner", "Владелец", 90, true));
    cols->addColumn(BookColumn("ChangeTime", "Время изменения", 120, true));
    ShowPostRefusals(this);
    // A deleted post is committed at once and the list read again.
    disconnect(aDelete, &QAction::triggered, this, nullptr);
    // The disconnect above drops every link from this signal to the window, so a click runs
    // DeleteExecute from here alone. The order matters: the commit comes before the list is read
    // again, and an exception from DeleteExecute skips both.
    connect(aDelete, &QAction::triggered, this, [this] {
        DeleteExecute();
        GetSession()->Commit();
        RefreshExecute(true);
    });
    declareColumnFields(this);
    resize(700, 420);
}

void TFormPost::CreateListForMode()
{
    const QVariant v = modeValue(this);
    switch (ListMode) {
    // Without a mode value this lists every post, since listByFields treats an invalid value as an
    // empty map.
    case 2: List = listByFields(this, v); return;
    case 3: List = CreateListByValue(3, v); return;
    default: List = emptyList(this);
    }
}

TPDList *TFormPost::CreateListByValue(int ListMode, const QVariant &Value)
{
    Q_UNUSED(ListMode);
    return scriptList(this, S("CreateLikeName"), {S("aName")}, {upperText(Value)});
}

void registerStdBookForms()
{
    RegisterFormClass(TFormClassOf<TFormBanks>(), S("Банки"));
    RegisterFormClass(TFormClassOf<TFormBaseBuilding>(), QString());
    RegisterFormClass(TFormClassOf<TFormCity>(), S("Города"));
    RegisterFormClass(TFormClassOf<TFormCountry>(), S("Страны"));
    RegisterFormClass(TFormClassOf<TFormCurrency>(), S("Валюты"));
    RegisterFormClass(TFormClassOf<TFormPost>(), S("Должности"));
    // These are the classes that the building, city and currency windows hand to their Dialogs
    // members.
    RegisterBaseDialogForm(TFormClassOf<TFormBuildingDlg>(), S("Отели"));
    RegisterBaseDialogForm(TFormClassOf<TFormCityDlg>(), S("Город"));
    RegisterBaseDialogForm(TFormClassOf<TFormCurrencyDlg>(), S("Валюта"));
}
