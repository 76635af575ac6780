/*
 * Builds the grids for buildings, rooms, building services and purposes of use, plus the dialog
 * that edits one room. The grid constructors share one sequence: columns, bands over them, typed
 * dataset fields, then handlers. A click in a button column goes through the map given to onButton
 * to ChooseIntoRow, which opens another reference book and writes the picked id into the current
 * row. Rooms take another path: their insert, edit and view actions meet in runDialog, which
 * passes the dataset and session on to the room dialog. The building and room lists also depend on
 * the list mode, whose value arrives as an array of ids.
 */
#include "jkk_building_forms.h"
#include "form_group_tree.h"
#include "form_operations_params.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "sprstd_grid_helpers.h"
#include "veltra_error.h"
#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// Meant for ASCII identifiers such as field names. fromLatin1 turns each byte into one character,
// so a Cyrillic literal in UTF-8 would come out garbled; such text goes through QStringLiteral
// instead.
inline QString S(const char *Text) { return QString::fromLatin1(Text); }

// Such a column shows a field of a linked record, for example EDIZ.NameShort, while the chooser
// behind its button writes the id field, here EDIZID. The button does something once the same
// field name is also a key in the map given to onButton.
GridColumn buttonColumn(const char *Field, const char *Caption, int Width)
{
    GridColumn c = BookColumn(Field, Caption, Width, true);
    c.editorKind = GridEditorKind::Button;
    c.buttonCount = 1;
    return c;
}

// The column set's bands, each over the fields named; the rest stay in the first.
void addBands(GridColumnSet *Cols, const QList<QPair<QString, QStringList>> &Bands)
{
    // Paired with endUpdate at the bottom; a return added between the two would leave the column
    // set in its updating state.
    Cols->beginUpdate();
    bool first = true;
    for (const auto &[caption, fields] : Bands) {
        // For the buildings, "Здание" renames the existing band 0 and "Прочее" gets the index
        // returned by addBand. Kod and ConditionName are named in neither list, so they stay where
        // they were, under "Здание".
        int band = 0;
        // The first group takes the band of the row number.
        if (first) {
            Cols->editBand(0).caption = caption;
            first = false;
        } else {
            GridBand b;
            b.caption = caption;
            band = Cols->addBand(b);
        }
        // A name without a column gives a negative index and is skipped silently, so a misspelt
        // field shows up as a column left in the first band.
        for (const QString &f : fields)
            if (int i = Cols->indexOfField(f); i >= 0)
                Cols->edit(i).bandIndex = band;
    }
    Cols->setShowBands(true);
    Cols->changed(false);
    Cols->endUpdate();
}

// The button columns run their chooser by the column's field.
void onButton(TFormBaseCxGrid *W, const QHash<QString, std::function<void()>> &Handlers)
{
    // The lambda holds its own copy of the map, because the one passed in is a temporary of the
    // constructor. Handlers are found by field name rather than column number, so adding columns
    // needs no change here, and a click on a column without an entry is ignored. W as the context
    // object ends the connection when the window is destroyed.
    QObject::connect(W->Grid, &GridView::editButtonClicked, W, [W, Handlers](int, int Column, int) {
        const auto h = Handlers.constFind(W->Grid->columns()->at(Column).fieldName);
        if (h != Handlers.constEnd())
            RunGuarded(*h);
    });
}

// The constructors call this and declareIds before declareColumnFields, so that these types are
// stated ahead of the fields taken from the columns. Keep that order when adding a field.
void declareFloats(TFormBaseCxGrid *W, std::initializer_list<const char *> Fields)
{
    for (const char *f : Fields)
        W->FDataset->AddField(S(f), FieldType::Float);
}

// Foreign keys have no grid column of their own and so are declared by name. In the grids with
// button columns, ChooseIntoRow looks them up through FieldByName.
void declareIds(TFormBaseCxGrid *W, std::initializer_list<const char *> Fields)
{
    for (const char *f : Fields)
        W->FDataset->AddField(S(f), FieldType::LargeInt);
}
} // namespace

void ChooseIntoRow(TFormBaseCxGrid *Window, const QString &IdField, int Book, int ListMode, const QVariant &ModeValue)
{
    // Without a current row there is nothing to write into, and a read-only window must not change
    // its row, so in both cases the book is not even opened.
    TPDListDataset *ds = Window->FDataset;
    if (!ds->CurrentObject() || Window->ReadOnly())
        return;
    // Works both ways: it goes in holding the row's present id and comes back holding the choice.
    // If the chooser returns false the row has not been touched.
    QVariant id = ds->FieldByName(IdField)->Value();
    if (!ChooseFromRefBook(S("ID"), id, Book, ListMode, ModeValue))
        return;
    // The choice may come back as a list, of which the first entry is used: [15, 18] stores 15. An
    // empty list gives an invalid value, which is stored as 0.
    if (id.typeId() == QMetaType::QVariantList)
        id = id.toList().value(0);
    // The row enters edit mode after the choice is confirmed, so a cancelled chooser does not mark
    // it changed. A row already being inserted or edited keeps its state.
    if (!ds->Editing())
        ds->Edit();
    // The value is converted to the 64-bit type declared for id fields; one that cannot be read as
    // a number becomes 0.
    ds->FieldByName(IdField)->SetValue(QVariant::fromValue<qint64>(id.toLongLong()));
}

// ---- buildings

TFormJkkBuilding::TFormJkkBuilding(QWidget *AOwner, const QString &Section) : TFormBaseCxGridNSI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Здания"));
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(BookColumn("Kod", "Код", 70));
    cols->addColumn(BookColumn("ConditionName", "Состояние", 90, true));
    cols->addColumn(BookColumn("Adress", "Адрес", 220));
    cols->addColumn(BookColumn("Floor", "Этажей", 60));
    cols->addColumn(BookColumn("Space", "Общая S", 80));
    cols->addColumn(BookColumn("KoefBuilding", "Коэф. здания", 90));
    cols->addColumn(BookColumn("Info", "Примечание", 160));
    cols->addColumn(buttonColumn("EDIZ.NameShort", "Ед. изм.", 70));
    addBands(cols, {{QStringLiteral("Здание"), {S("Adress"), S("Floor"), S("Space"), S("KoefBuilding"), S("EDIZ.NameShort")}},
                    {QStringLiteral("Прочее"), {S("Info")}}});
    declareIds(this, {"EDIZID"});
    declareFloats(this, {"Space", "KoefBuilding"});
    declareColumnFields(this);
    onButton(this, {{S("EDIZ.NameShort"), [this] { EdizButtonClick(); }}});
    resize(860, 420);
}

void TFormJkkBuilding::EdizButtonClick() { ChooseIntoRow(this, S("EDIZID"), 7011); }

void TFormJkkBuilding::CreateListForMode()
{
    // Mode 2 is the one added by this window; the other modes are left to the base class.
    if (ListMode != 2) {
        TFormBaseCxGridNSI::CreateListForMode();
        return;
    }
    // Expects [tenant, finance contract] in that order. With no parameters, or a shorter array,
    // value() yields an invalid variant and the missing id is passed as 0.
    const QVariantList v = GetParams() ? GetParams()->ModeValue.toList() : QVariantList();
    List = TpdJkkBuildingList::CreateByOrgContract(GetSession(), v.value(0).toLongLong(), v.value(1).toLongLong());
}

// ---- rooms

TFormJKKRoom::TFormJKKRoom(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Комнаты"));
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(BookColumn("JkkBuilding.Adress", "Адрес", 200, true));
    cols->addColumn(BookColumn("JkkBuilding.Floor", "Этажей", 60, true, false));
    cols->addColumn(BookColumn("JkkBuilding.Space", "Общая S (м2)", 80, true, false));
    cols->addColumn(BookColumn("JkkBuilding.Info", "Примечание", 120, true, false));
    cols->addColumn(BookColumn("JkkBuilding.KoefBuilding", "К-т", 50, true));
    cols->addColumn(BookColumn("ChangeTime", "Изменен", 110, true));
    cols->addColumn(BookColumn("Owner", "Владалец", 80, true));
    cols->addColumn(BookColumn("Num", "№", 50, true));
    cols->addColumn(BookColumn("RentSpace", "Арендуемая", 80, true));
    cols->addColumn(BookColumn("NormSpace", "Нормируемая", 80, true));
    cols->addColumn(BookColumn("Floor", "Этаж", 50, true));
    cols->addColumn(BookColumn("RentTo", "Арендовано до", 90, true));
    cols->addColumn(BookColumn("Info", "Примечание", 160, true));
    cols->addColumn(BookColumn("DopKoef", "К-т перевода", 80, true));
    // The room and its building both have Floor and Info, so the JkkBuilding. prefix decides which
    // band a column lands in. Dropping it would move the room's column instead.
    addBands(cols, {{QStringLiteral("Здание"),
                     {S("JkkBuilding.Adress"), S("JkkBuilding.Floor"), S("JkkBuilding.Space"), S("JkkBuilding.Info"),
                      S("JkkBuilding.KoefBuilding")}},
                    {QStringLiteral("Изменения"), {S("ChangeTime"), S("Owner")}},
                    {QStringLiteral("Комната"),
                     {S("Num"), S("RentSpace"), S("NormSpace"), S("Floor"), S("RentTo"), S("Info"), S("DopKoef")}}});
    declareIds(this, {"JkkBuildingId"});
    declareFloats(this, {"JkkBuilding.Space", "JkkBuilding.KoefBuilding"});
    declareColumnFields(this);
    // Removes the connections these actions already have to this window, so that one click does
    // not run both an earlier handler and the room dialog. It must come before the connects below,
    // or it would remove those as well.
    for (QAction *a : {aInsert, aEdit, aForm})
        disconnect(a, &QAction::triggered, this, nullptr);
    aCopy->setVisible(false);
    connect(aInsert, &QAction::triggered, this, [this] { RunGuarded([this] { InsertExecute(); }); });
    connect(aEdit, &QAction::triggered, this, [this] { RunGuarded([this] { EditExecute(); }); });
    connect(aForm, &QAction::triggered, this, [this] { RunGuarded([this] { aFormExecute(); }); });
    // The window's OnForm hook leads to the same view dialog as the aForm action; change both
    // together.
    OnForm = [this] { RunGuarded([this] { aFormExecute(); }); };
    resize(900, 420);
}

void TFormJKKRoom::CreateListForMode()
{
    // The mode value has to be an array even for mode 2, which needs one id. A bare number
    // converts to an empty list, and the building id would then be 0.
    const QVariantList v = GetParams() ? GetParams()->ModeValue.toList() : QVariantList();
    switch (ListMode) {
    case 2: List = TpdJkkRoomList::CreateByBuilding(GetSession(), v.value(0).toLongLong()); return;
    case 3:
        List = TpdJkkRoomList::CreateByOrgContractBuilding(GetSession(), v.value(0).toLongLong(), v.value(1).toLongLong(),
                                                           v.value(2).toLongLong());
        return;
    default: TFormBaseDBGrid::CreateListForMode();
    }
}

// Common path of the three actions: the mode decides whether a current row is needed and is passed
// on to the dialog.
void TFormJKKRoom::runDialog(int Mode)
{
    if (!FDataset->Active())
        return;
    // Inserting works in an empty list; editing and viewing need a row to show.
    if (Mode != emInsert && !FDataset->CurrentObject())
        return;
    TProcOperationsParams op;
    op.Session = GetSession();
    op.EditMode = Mode;
    op.Dataset = FDataset;
    op.Tree = Tree;
    op.PDClass = &TpdJkkRoom::staticMetaObject;
    op.DialogClass = TFormClassOf<TFormJKKRoomDlg>();
    // False just when the window was opened with parameters and its own AutoCommit is off. A
    // window opened without parameters commits its changes itself.
    op.AutoCommit = AutoCommit() || !GetParams();
    op.RefreshAction = aRefresh;
    op.Execute();
}

// In a read-only window the insert action shows the current room instead. As that is view mode, an
// empty list then opens nothing.
void TFormJKKRoom::InsertExecute() { runDialog(ReadOnly() ? emView : emInsert); }

void TFormJKKRoom::EditExecute() { runDialog(ReadOnly() ? emView : emEdit); }

void TFormJKKRoom::aFormExecute() { runDialog(emView); }

// ---- the room dialog

TFormJKKRoomDlg::TFormJKKRoomDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Комнаты"));
    auto *lay = new QVBoxLayout(ClientArea);
    // Makes one captioned editor, names the widget and binds it to a field of the room or, through
    // the JkkBuilding. prefix, of its building.
    const auto edit = [this](QFormLayout *Form, const char *Name, const QString &Caption, const QString &Field,
                             bool ReadOnly) {
        auto *e = new TqdlDBEdit(ClientArea);
        e->setObjectName(QLatin1String(Name));
        Form->addRow(Caption, e);
        Bind(e, Field);
        if (ReadOnly)
            e->SetReadOnly(true);
        return e;
    };
    gbBuilding = new QGroupBox(QStringLiteral("Здание"), ClientArea);
    gbBuilding->setObjectName(S("gbBuilding"));
    auto *b = new QFormLayout(gbBuilding);
    edAdress = new TqdlDBButtonEdit(ClientArea);
    edAdress->setObjectName(S("edAdress"));
    // The editor displays the address, but a choice from book 8001 goes into JkkBuildingId. The
    // bound text therefore follows the link and is not itself what gets stored.
    edAdress->SelectFieldID = S("JkkBuildingId");
    edAdress->SelectTreeNum = 8001;
    // The building's own values are shown again with the record.
    edAdress->SelectFieldRefresh = S("1");
    b->addRow(QStringLiteral("Адрес"), edAdress);
    Bind(edAdress, S("JkkBuilding.Adress"));
    edBuildingFloor = edit(b, "edBuildingFloor", QStringLiteral("Этажей"), S("JkkBuilding.Floor"), true);
    edSpace = edit(b, "edSpace", QStringLiteral("Общая S (м2)"), S("JkkBuilding.Space"), true);
    edKoefBuilding = edit(b, "edKoefBuilding", QStringLiteral("Коэф. здания"), S("JkkBuilding.KoefBuilding"), true);
    edBuildingInfo = edit(b, "edBuildingInfo", QStringLiteral("Примечание"), S("JkkBuilding.Info"), true);
    lay->addWidget(gbBuilding);

    gbRoom = new QGroupBox(QStringLiteral("Комната"), ClientArea);
    gbRoom->setObjectName(S("gbRoom"));
    auto *r = new QFormLayout(gbRoom);
    edNum = edit(r, "edNum", QStringLiteral("№"), S("Num"), false);
    edFloor = edit(r, "edFloor", QStringLiteral("Этаж"), S("Floor"), false);
    edNormSpace = edit(r, "edNormSpace", QStringLiteral("Нормируемая S (м2)"), S("NormSpace"), false);
    edDopKoef = edit(r, "edDopKoef", QStringLiteral("Коэф. перевода"), S("DopKoef"), false);
    edRentSpace = edit(r, "edRentSpace", QStringLiteral("Арендуемая S (м2)"), S("RentSpace"), true);
    edInfo = edit(r, "edInfo", QStringLiteral("Описание"), S("Info"), false);
    edRentTo = new TqdlDBDateEdit(ClientArea);
    edRentTo->setObjectName(S("edRentTo"));
    r->addRow(QStringLiteral("Арендовано до"), edRentTo);
    Bind(edRentTo, S("RentTo"));
    lay->addWidget(gbRoom);
    lay->addStretch(1);
    resize(440, 480);
}

void TFormJKKRoomDlg::InitDialog()
{
    // The read-only flags from the constructor are set again after the base initialisation, so
    // these five editors end up locked whatever it does to them.
    TFormBaseDB::InitDialog();
    // The building's values and the rented area are computed, never typed.
    for (TqdlDBEdit *e : {edBuildingFloor, edSpace, edKoefBuilding, edBuildingInfo, edRentSpace})
        e->SetReadOnly(true);
}

// Refusal is by exception, not by returning false. The focus is moved first because the throw
// leaves the method.
bool TFormJKKRoomDlg::CheckBeforeSave()
{
    auto *room = qobject_cast<TpdJkkRoom *>(EditObject);
    if (!room)
        return true;
    // Zero is accepted: -0.5 is refused, 0 passes. The area is tested before the coefficient, so
    // if both are negative the user sees the message about the area first.
    if (room->NormSpace() < 0) {
        edNormSpace->setFocus();
        throw EVeltraError(QStringLiteral("Площадь не может быть отрицательной."));
    }
    if (room->DopKoef() < 0) {
        edDopKoef->setFocus();
        throw EVeltraError(QStringLiteral("Коэффициент не может быть отрицательным."));
    }
    return true;
}

bool TFormJKKRoomDlg::Save()
{
    TFormBaseDB::Save();
    // In view mode, or when no object was handed over, nothing further is written after the base
    // call.
    if (GetEditMode() != emView && EditParams() && EditParams()->Object)
        EditParams()->Object->Save();
    return true;
}

// ---- the extra services of a building

TFormJkkServiceRabot::TFormJkkServiceRabot(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Сервис доп. услуг"));
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(buttonColumn("FinRaboty.Kod", "Код", 80));
    cols->addColumn(BookColumn("FinRaboty.Name", "Наименование", 200, true));
    cols->addColumn(buttonColumn("JkkBuilding.Adress", "Адрес", 200));
    cols->addColumn(BookColumn("JkkBuilding.Floor", "Этажей", 60, true));
    cols->addColumn(BookColumn("JkkBuilding.Space", "Общая S (м2)", 80, true));
    cols->addColumn(BookColumn("JkkBuilding.KoefBuilding", "Коэф. здания", 80, true));
    cols->addColumn(BookColumn("Info", "Примечание", 160));
    cols->addColumn(BookColumn("ChangeTime", "Изменен", 110, true));
    cols->addColumn(BookColumn("Owner", "Владелец", 80, true));
    addBands(cols, {{QStringLiteral("Услуга"), {S("FinRaboty.Kod"), S("FinRaboty.Name")}},
                    {QStringLiteral("Здание"),
                     {S("JkkBuilding.Adress"), S("JkkBuilding.Floor"), S("JkkBuilding.Space"),
                      S("JkkBuilding.KoefBuilding")}},
                    {QStringLiteral("Прочее"), {S("Info"), S("ChangeTime"), S("Owner")}}});
    declareIds(this, {"FinRabotyId", "JkkBuildingId"});
    declareFloats(this, {"JkkBuilding.Space", "JkkBuilding.KoefBuilding"});
    declareColumnFields(this);
    // The keys must match the column field names exactly: a click on FinRaboty.Kod finds its entry
    // by that string and ends up changing FinRabotyId.
    onButton(this, {{S("FinRaboty.Kod"), [this] { FinRabotyButtonClick(); }},
                    {S("JkkBuilding.Adress"), [this] { JkkBuildingButtonClick(); }}});
    resize(900, 420);
}

void TFormJkkServiceRabot::FinRabotyButtonClick() { ChooseIntoRow(this, S("FinRabotyId"), 12063); }

void TFormJkkServiceRabot::JkkBuildingButtonClick() { ChooseIntoRow(this, S("JkkBuildingId"), 8001); }

// ---- purposes of use

TFormJkkObjectRent::TFormJkkObjectRent(QWidget *AOwner, const QString &Section) : TFormBaseNSI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Целевое назначение"));
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(BookColumn("Kod", "Код", 70));
    GridColumn name = BookColumn("Name", "Наименование", 200);
    cols->addColumn(name);
    cols->addColumn(buttonColumn("Currency.Kod", "Вал.", 50));
    cols->addColumn(BookColumn("Cost1m2", "Ставка за 1 м2", 100));
    GridColumn info = BookColumn("Info", "Примечание", 200);
    // Set on a local copy, so it has to precede addColumn.
    info.maxLength = 250;
    cols->addColumn(info);
    addBands(cols, {{QStringLiteral("Назначение"), {S("Kod"), S("Name")}},
                    {QStringLiteral("Ставка"), {S("Currency.Kod"), S("Cost1m2")}},
                    {QStringLiteral("Прочее"), {S("Info")}}});
    declareIds(this, {"CurrencyId"});
    declareFloats(this, {"Cost1m2"});
    declareColumnFields(this);
    onButton(this, {{S("Currency.Kod"), [this] { CurrencyButtonClick(); }}});
    // A new purpose is priced in the base currency, not the national one.
    auto inherited = FDataset->OnNewRecord;
    // The handler already installed is captured by value and run first, so the currency set
    // afterwards wins over one it may have set. Calling FDataset->OnNewRecord here instead of the
    // saved copy would make the lambda call itself without end.
    FDataset->OnNewRecord = [this, inherited](TDataSet *D) {
        if (inherited)
            inherited(D);
        // If the current object is not a purpose of use, the cast gives null and the currency is
        // left alone.
        if (auto *p = qobject_cast<TpdJkkObjectRent *>(FDataset->CurrentObject()))
            p->SetCurrencyId(GetBaseCurrencyID());
    };
    resize(700, 420);
}

void TFormJkkObjectRent::CurrencyButtonClick() { ChooseIntoRow(this, S("CurrencyId"), 6009); }
