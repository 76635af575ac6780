/*
 * Builds the windows for rent invoices and their generator: a list and a dialog for each.
 * Constructors lay out fields and columns bound by property name, so the editors and grids work on
 * the business objects through the binder and the dataset. InitDialog fills in the defaults of a
 * new document, and the checks and totals run just before saving. In the generator dialog the grid
 * borrows the invoice list owned by the generator, so it must be detached before the generator
 * replaces that list and attached again afterwards.
 */
#include "jkk_account_rent_windows.h"
#include "dataset_model.h"
#include "form_group_tree.h"
#include "fw_dm_object.h"
#include "form_services.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "jkk_ui_columns.h"
#include "refbooks_constants.h"
#include "ui_service.h"
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>

using jkkui::Col;

TJkkModePicker::TJkkModePicker(QWidget *Parent) : TqdlDBButtonEdit(Parent)
{
    // Replaces the button's action with one that asks ModeValue at the moment of the click. The
    // choice is thus narrowed by what the document holds then, not by what it held when the window
    // was built. Without a ModeValue an invalid variant is passed.
    m_proc = [this](IFormDataSource *D, int Book, const QString &Field, const QString &Refresh, int Mode,
                    const QString &, const QString &Caption, bool ReadOnly) {
        ChooseRefBookToFieldEx(D, Book, Field, Refresh, Mode, ModeValue ? ModeValue() : QVariant(), Caption,
                               ReadOnly);
        // Returned whether or not the user picked something, as the outcome of the choice is not
        // examined here.
        return true;
    };
}

namespace {
// Keeps the variant's type at a 64-bit integer, the form in which ids are passed to the reference
// books.
QVariant id(qint64 Value) { return QVariant::fromValue<qint64>(Value); }

// The "Пеня" group of the rental documents' heads: "%", "%ограничения" and the date.
QFormLayout *fineGroup(QFormLayout *Head)
{
    // The box is added to the head as one full-width row; the layout returned is the one inside
    // it, so the caller's penalty fields land in the group.
    auto *box = new QGroupBox(QStringLiteral("Пеня"), Head->parentWidget());
    box->setObjectName(QStringLiteral("gbFine"));
    auto *lay = new QFormLayout(box);
    Head->addRow(box);
    return lay;
}

// The list's refresh whenever the window comes to the front while the item is checked.
void refreshOnActivation(TFormBaseCxGrid *Form, QAction *Item, QEvent *Event)
{
    // Qt sends ActivationChange both when the window gains and when it loses activation;
    // isActiveWindow() leaves only the gain. Ready holds the refresh back until the form is set
    // up, and RunGuarded keeps an exception from leaving the event handler.
    if (Event->type() == QEvent::ActivationChange && Form->isActiveWindow() && Item->isChecked() && Form->Ready)
        RunGuarded([Form] { Form->RefreshExecute(true); });
}
} // namespace

// ---- the rent invoice list

TFormAccountRentDoc::TFormAccountRentDoc(QWidget *AOwner, const QString &Section) : TFormFlowDocNumDat(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Счета за аренду (арендаторам)"));
    // The base's own "Дата" gives way to the invoice's caption.
    const int dat = Grid->columns()->indexOf(QStringLiteral("Dat"));
    // indexOf gives -1 when the base has no such column, and the caption is then left alone.
    if (dat >= 0)
        Grid->columns()->edit(dat).caption = QStringLiteral("Дата счёта");
    jkkui::addColumns(this, {{"MonthDate", "Месяц", 80, FieldType::String},
                             {"Year", "Год", 45, FieldType::Integer},
                             {"JkkBuilding.Adress", "Адрес", 160, FieldType::String},
                             {"Currency.Kod", "Вал.", 40, FieldType::String},
                             {"Org.Name", "Организация", 160, FieldType::String},
                             {"PsumSNdsCurr", "Сумма", 90, FieldType::Float, false, false, ",0.00"},
                             {"Contract.NumContract", "Договор", 90, FieldType::String}});
    jkkui::declareMissingFields(this);
    btRefresh = AddRefreshOnActivation(this, QStringLiteral("Обновлять по активации"));
}

void TFormAccountRentDoc::CreateListForMode()
{
    // Mode 2 is the list narrowed to one organisation, whose id arrives as the mode value. The
    // other modes are left to the base.
    if (ListMode != 2) {
        TFormFlowDocNumDat::CreateListForMode();
        return;
    }
    // Without parameters the variant is invalid and toLongLong() makes it 0, so the list is asked
    // for organisation 0.
    const QVariant value = GetParams() ? GetParams()->ModeValue : QVariant();
    List = TpdJkkAccountRentDocList::CreateNotInWorkByOrg(GetSession(), value.toLongLong());
}

void TFormAccountRentDoc::FormShow()
{
    TFormFlowDocNumDat::FormShow();
    // Switched on at every FormShow, so turning it off lasts only until the next one.
    btRefresh->setChecked(true);
}

void TFormAccountRentDoc::changeEvent(QEvent *Event)
{
    TFormFlowDocNumDat::changeEvent(Event);
    refreshOnActivation(this, btRefresh, Event);
}

// ---- the rent invoice dialog

TFormJkkAccountRentDocDlg::TFormJkkAccountRentDocDlg(QWidget *AOwner, const QString &Section)
    : TFormFlowDocNumDatDlg(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Счета за аренду"));
    // Relies on the base dialog having given the head panel a QFormLayout. The cast is unchecked,
    // so another layout type there would break the fields below.
    auto *head = static_cast<QFormLayout *>(Dlg->PanelHead->layout());
    edMonth = jkkui::headField<TqdlDBPickEdit>(this, head, "edMonth", QStringLiteral("Месяц"), QStringLiteral("Month.Name"));
    edYear = jkkui::headField<TqdlDBEdit>(this, head, "edYear", QStringLiteral("Год"), QStringLiteral("Year"));
    edpCurrency = jkkui::headPicker(this, head, "edpCurrency", QStringLiteral("Вал."), QStringLiteral("Currency.Kod"),
                                    QStringLiteral("CurrencyId"), 6009);
    edpJkkBuildingAdress = jkkui::headField<TJkkModePicker>(this, head, "edpJkkBuildingAdress", QStringLiteral("Адрес"),
                                                            QStringLiteral("JkkBuilding.Adress"));
    // The address is only what the user sees; the choice itself is written to JkkBuildingId.
    edpJkkBuildingAdress->SelectFieldID = QStringLiteral("JkkBuildingId");
    edpJkkBuildingAdress->SelectTreeNum = 8001;
    edpJkkBuildingAdress->SelectPDListNum = 2;
    // The order is part of the contract with the reference book: organisation first, then finance
    // contract. Both are read at the click, so choosing another tenant first changes the
    // buildings' mode value.
    edpJkkBuildingAdress->ModeValue = [this] {
        TpdJkkAccountRentDoc *d = Invoice();
        return d ? QVariant(QVariantList{id(d->OrgId()), id(d->ContractId())}) : QVariant();
    };
    // The lines follow the building: read them again once it is chosen.
    edpJkkBuildingAdress->OnExit = [this] {
        FDataset->Close();
        FDataset->Open();
    };
    edpOrg = jkkui::headPicker(this, head, "edpOrg", QStringLiteral("Организация"), QStringLiteral("Org.Name"),
                               QStringLiteral("OrgId"), 6001);
    edpContract = jkkui::headField<TJkkModePicker>(this, head, "edpContract", QStringLiteral("Договор"),
                                                   QStringLiteral("Contract.NumContract"));
    edpContract->SelectFieldID = QStringLiteral("ContractId");
    edpContract->SelectTreeNum = 12003;
    edpContract->SelectPDListNum = 2;
    // The field shown is refreshed after the choice, since ContractId is what gets written.
    edpContract->SelectFieldRefresh = QStringLiteral("Contract.NumContract");
    // The contracts are asked for with the invoice's current organisation as the mode value.
    edpContract->ModeValue = [this] { return Invoice() ? id(Invoice()->OrgId()) : QVariant(); };
    QFormLayout *fine = fineGroup(head);
    edFine = jkkui::headField<TqdlDBEdit>(this, fine, "edFine", QStringLiteral("%"), QStringLiteral("Fine"));
    edFineMax = jkkui::headField<TqdlDBEdit>(this, fine, "edFineMax", QStringLiteral("%ограничения"), QStringLiteral("FineMax"));
    edFineDat = jkkui::headField<TqdlDBDateEdit>(this, fine, "edFineDat", QStringLiteral("Дата начисления"), QStringLiteral("FineDat"));

    // JkkRoomId has no caption and zero width: it is there as a field, because the room button
    // reads and writes the id through the dataset while the user sees the number and floor.
    jkkui::addColumns(this, {{"JkkRoom.Num", "Комната №", 80, FieldType::String, true, true},
                             {"JkkRoom.Floor", "Этаж", 50, FieldType::String, true},
                             {"KolDay", "Кол-во дней", 70, FieldType::Float},
                             {"RentSpace", "Арендуемая S (м2)", 100, FieldType::Float},
                             {"Cost1m2", "Ставка за м2", 80, FieldType::Float},
                             {"PsumSNdsCurr", "Сумма с НДС", 90, FieldType::Float, false, false, ",0.00"},
                             {"PercentNds", "НДС %", 50, FieldType::Float},
                             {"PsumNdsCurr", "НДС Сумма", 90, FieldType::Float, false, false, ",0.00"},
                             {"JkkRoomId", nullptr, 0, FieldType::LargeInt}});
    // The column is recognised by its field name, so moving or adding columns does not send the
    // click to the wrong place.
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Grid->columns()->at(Column).fieldName == QLatin1String("JkkRoom.Num"))
            RunGuarded([this] { JkkRoomNumButtonClick(); });
    });
    resize(760, 520);
}

void TFormJkkAccountRentDocDlg::FormShow()
{
    // Done before the base shows the form, so that the month names are in the editor by then.
    jkkui::fillMonths(edMonth);
    TFormFlowDocNumDatDlg::FormShow();
}

void TFormJkkAccountRentDocDlg::InitDialog()
{
    TFormFlowDocNumDatDlg::InitDialog();
    TpdJkkAccountRentDoc *d = Invoice();
    // Defaults are for a new invoice only; an opened one keeps its stored currency and date.
    if (!d || GetEditMode() != emInsert)
        return;
    d->SetCurrencyId(GetBaseCurrencyID());
    // The invoice is dated by the end of the working month: a working date of 10 March gives 31
    // March.
    d->SetAccDat(jkk::lastOfMonth(GetDateWork()));
    // The setters above change the object, not the editors; the refresh brings the new values to
    // the screen.
    Binder->Refresh();
}

bool TFormJkkAccountRentDocDlg::CheckBeforeSave()
{
    // The base's checks go first, and the contract is looked at only once they have passed.
    if (!TFormFlowDocNumDatDlg::CheckBeforeSave())
        return false;
    TpdJkkAccountRentDoc *d = Invoice();
    if (d && d->ContractId() == 0) {
        // Refused with a word of why: the user would not know otherwise.
        Ui().message(QStringLiteral("Не указан договор"), UiMessageKind::Warning, QString());
        return false;
    }
    return true;
}

bool TFormJkkAccountRentDocDlg::Save()
{
    // The total is recalculated from the lines as the last step before storing, so that edits made
    // in the grid are counted in it.
    if (TpdJkkAccountRentDoc *d = Invoice())
        d->RecalcTotal();
    return TFormFlowDocNumDatDlg::Save();
}

void TFormJkkAccountRentDocDlg::JkkRoomNumButtonClick()
{
    TpdJkkAccountRentDoc *d = Invoice();
    // Needs an invoice, an editable dialog and a current row, because the chosen room is written
    // into that row.
    if (!d || ReadOnly() || !FDataset->CurrentObject())
        return;
    // Goes in as the line's present room and comes back as the chosen one; a cancelled choice
    // returns before the line is touched.
    QVariant room = FDataset->FieldByName(QStringLiteral("JkkRoomId"))->Value();
    if (!ChooseFromRefBook(QStringLiteral("ID"), room, 8002, 3,
                           QVariantList{id(d->OrgId()), id(d->ContractId()), id(d->JkkBuildingId())}))
        return;
    // The row may already be in editing from the user's typing; Edit is called only when it is
    // not, and the Post below finishes either case.
    if (!FDataset->Editing())
        FDataset->Edit();
    FDataset->FieldByName(QStringLiteral("JkkRoomId"))->SetValue(id(room.toLongLong()));
    FDataset->Post();
}

// ---- the generator list

TFormJkkGeneratorAccDoc::TFormJkkGeneratorAccDoc(QWidget *AOwner, const QString &Section) : TFormFlowDoc2(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Генерация счетов за аренду"));
    // MonthDate and Year are worked out from the generator's Dat, so both columns follow one
    // stored date.
    jkkui::addColumns(this, {{"MonthDate", "Месяц", 80, FieldType::String},
                             {"Year", "Год", 45, FieldType::Integer},
                             {"JkkBuilding.Adress", "Адрес", 200, FieldType::String},
                             {"ChangeTime", "Изменен", 110, FieldType::DateTime},
                             {"Owner", "Владелец", 80, FieldType::String}});
    jkkui::declareMissingFields(this);
}

// ---- the generator dialog

TFormJkkGeneratorAccRentDocDlg::TFormJkkGeneratorAccRentDocDlg(QWidget *AOwner, const QString &Section)
    : TFormBaseDBGridDlg(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Генерация счетов за аренду"));
    // The head panel gets its layout here, unlike the invoice dialog, which takes the one already
    // on the panel. A widget can hold only one layout.
    auto *head = new QFormLayout(Dlg->PanelHead);
    edNum = jkkui::headField<TqdlDBEdit>(this, head, "edNum", QStringLiteral("Документ №"), QStringLiteral("Num"));
    edMonth = jkkui::headField<TqdlDBPickEdit>(this, head, "edMonth", QStringLiteral("Месяц"), QStringLiteral("Month.Name"));
    edYear = jkkui::headField<TqdlDBEdit>(this, head, "edYear", QStringLiteral("Год"), QStringLiteral("Year"));
    edpJkkBuildingAdress = jkkui::headPicker(this, head, "edpJkkBuildingAdress", QStringLiteral("Адрес"),
                                             QStringLiteral("JkkBuilding.Adress"), QStringLiteral("JkkBuildingId"), 8001);
    edPercentNds = jkkui::headField<TqdlDBEdit>(this, head, "edPercentNds", QStringLiteral("НДС, %"), QStringLiteral("PercentNds"));
    edDatProv = jkkui::headField<TqdlDBDateEdit>(this, head, "edDatProv", QStringLiteral("Дата проведения"), QStringLiteral("DatProv"));
    QFormLayout *fine = fineGroup(head);
    edFine = jkkui::headField<TqdlDBEdit>(this, fine, "edFine", QStringLiteral("%"), QStringLiteral("Fine"));
    edFineMax = jkkui::headField<TqdlDBEdit>(this, fine, "edFineMax", QStringLiteral("%ограничения"), QStringLiteral("FineMax"));
    edFineDat = jkkui::headField<TqdlDBDateEdit>(this, fine, "edFineDat", QStringLiteral("Дата начисления"), QStringLiteral("FineDat"));

    jkkui::addColumns(this, {{"Dat", "Дата счета", 90, FieldType::DateTime, true},
                             {"Org.Name", "Организация", 200, FieldType::String, true},
                             {"Contract.ContractInfo", "Договор", 200, FieldType::String, true}});
    // The grid only shows the result: the invoices are made and replaced by Generate.
    SetListReadOnly(true);

    btGenerate = new QPushButton(QStringLiteral("Сформировать"), ButtonPanel);
    btGenerate->setObjectName(QStringLiteral("btGenerate"));
    // In a dialog a push button is an auto-default one and could be pressed by Enter; this keeps
    // Enter in a field from starting a run.
    btGenerate->setAutoDefault(false);
    // Position 0 puts the button ahead of those already on the panel. The cast expects a
    // QHBoxLayout there.
    static_cast<QHBoxLayout *>(ButtonPanel->layout())->insertWidget(0, btGenerate);
    connect(btGenerate, &QPushButton::clicked, this, [this] { RunGuarded([this] { btGenerateClick(); }); });
    resize(700, 520);
}

// The invoices belong to the generator: the grid lets them go before it does.
TFormJkkGeneratorAccRentDocDlg::~TFormJkkGeneratorAccRentDocDlg()
{
    if (FDataset->Active())
        FDataset->Close();
    FDataset->SetPDList(nullptr);
}

void TFormJkkGeneratorAccRentDocDlg::FormShow()
{
    jkkui::fillMonths(edMonth);
    TFormBaseDBGridDlg::FormShow();
}

void TFormJkkGeneratorAccRentDocDlg::InitDialog()
{
    TFormBaseDBGridDlg::InitDialog();
    TpdJkkGeneratorAccRentDoc *g = Generator();
    // A new generator starts in the working month with the next free number. SetDat also moves
    // Month if it has been created already.
    if (g && GetEditMode() == emInsert) {
        g->SetDat(GetDateWork());
        g->SetNum(g->GetNextNum());
        Binder->Refresh();
    }
    // Hidden when only viewing; btGenerateClick tests the mode again, so the button's visibility
    // is not the only guard.
    btGenerate->setVisible(GetEditMode() != emView);
    // After the defaults, so the grid opens on the finished object. A generator not yet stored has
    // no id and gives an empty list.
    RefreshExecute();
}

bool TFormJkkGeneratorAccRentDocDlg::Save()
{
    // The result is not examined, so a duplicate number can stop the save only by an exception.
    if (TpdJkkGeneratorAccRentDoc *g = Generator())
        g->CheckUniqueNum(g->Num());
    return TFormBaseDBGridDlg::Save();
}

void TFormJkkGeneratorAccRentDocDlg::RefreshExecute()
{
    TpdJkkGeneratorAccRentDoc *g = Generator();
    if (!g)
        return;
    // The dataset is closed before its list is changed. Lines() is asked each time instead of
    // keeping the pointer, since Generate deletes the old list and builds another.
    FDataset->Close();
    FDataset->SetPDList(g->Lines());
    FDataset->Open();
    // The model is attached once; later refreshes only reopen the dataset behind it.
    if (Grid->model() != DatasetModel)
        Grid->setModel(DatasetModel);
}

void TFormJkkGeneratorAccRentDocDlg::btGenerateClick()
{
    TpdJkkGeneratorAccRentDoc *g = Generator();
    if (!g || GetEditMode() == emView)
        return;
    // Values still being typed are taken over first, otherwise the run would use the old month,
    // building or rates.
    PostPendingEdits();
    // The invoices name their generator: it is stored first, in the dialog's transaction.
    g->SaveKeepModified();
    // Generate deletes the list the grid is showing, so the dataset lets go of it first; otherwise
    // it would keep a pointer to freed memory.
    FDataset->Close();
    FDataset->SetPDList(nullptr);
    try {
        // Refuses a generator without an id, which is why the save above cannot be moved below it.
        g->Generate();
    } catch (...) {
        // A refused run leaves the invoices it found: the grid shows them again.
        RefreshExecute();
        // Passed on after the grid is restored, so that RunGuarded around the click still receives
        // the error.
        throw;
    }
    // Picks up the list the run has just filled, which is a different object from the one detached
    // above.
    RefreshExecute();
}
