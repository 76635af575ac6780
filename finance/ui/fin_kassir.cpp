/*
 * Shows money reports of a cash desk or a bank account: a list with opening, incoming, outgoing
 * and closing sums, and a dialog for one report. In the dialog the desk and the currency together
 * give the period through setPeriod, btnLoadClick then fills the lines, and the frame at the
 * bottom shows the report's money documents. The frame only borrows that document list, so it is
 * detached before the report frees or rebuilds it. Handlers change the report object first and
 * bring the controls up to date with Binder->Refresh. Save checks the date, the currency and the
 * closing balance before the base class stores.
 */
#include "fin_kassir.h"
#include "fin_kassir_frames.h"
#include "fin_list_columns.h"
#include "fin_money_dlg_controls.h"
#include "fin_pd_money_doc2.h"
#include "flow_dialog_forms.h"
#include "form_registry.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_pd_pdr.h"
#include "ui_service.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <cmath>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

using namespace finui;

namespace {

// Indexes of the payment type. They must match the order in which FormShow fills edpTypeOpl, as
// the index of the chosen item goes straight into SetTypeOplIndex.
enum { kCash = 0, kBank = 1 };

} // namespace

// ---- the list

TFormFinKassirDoc::TFormFinKassirDoc(QWidget *AOwner, const QString &Section) : TFormFlowDocNumDat(AOwner, Section)
{
    setWindowTitle(S("Книга учета денежных операций"));
    GridColumnSet *cols = Grid->columns();
    cols->beginUpdate();
    cols->editBand(0).caption = S("Прочее");
    const int report = addGridBand(cols, S("Отчет"));
    const int totals = addGridBand(cols, S("Итоги"));
    // Num and Dat already stand in the base list and only move to the report band; a column the
    // base does not have gives a negative index and is skipped.
    for (const char *f : {"Num", "Dat"})
        if (const int i = cols->indexOfField(S(f)); i >= 0)
            cols->edit(i).bandIndex = report;
    if (const int num = cols->indexOfField(S("Num")); num >= 0)
        cols->edit(num).caption = S("Номер");
    if (const int dat = cols->indexOfField(S("Dat")); dat >= 0) {
        cols->edit(dat).sortOrder = GridSortOrder::Ascending;
        cols->edit(dat).sortIndex = 0;
    }
    addListColumns(this, {{"Mol.Name", "Сотрудник", 160}, {"TypeOpl.Name", "Тип оплаты", 70},
                          {"Currency.Kod", "Валюта", 50}, {"BankAccOrg.BankAcc", "Р/счет", 160}},
                   report);
    const char *money = ",0.00####";
    addListColumns(this, {{"PsumCurrIn", "Ост.нач", 100, money}, {"PsumCurrOborotIn", "Поступило", 100, money},
                          {"PsumCurrOborotOut", "Выбыло", 100, money}, {"PsumCurrOut", "Ост.кон", 100, money}},
                   totals);
    cols->setShowBands(true);
    cols->changed(false);
    cols->endUpdate();
    declareColumnFields(this);
    btRefresh = AddRefreshOnActivation(this, S("Обновлять по активизации"));
    btRefresh->setChecked(true);
    resize(1000, 460);
}

// The tree condition is added in place to what the base filter returned; without a tree the base
// filter stands alone.
QString TFormFinKassirDoc::GetFilterSQL()
{
    QString sql = TFormFlowDocNumDat::GetFilterSQL();
    if (Tree)
        TpdFinKassirDocList::ProcessTreeFilter(GetSession(), sql, int(Tree->GetID()));
    return sql;
}

void TFormFinKassirDoc::changeEvent(QEvent *Event)
{
    TFormFlowDocNumDat::changeEvent(Event);
    // ActivationChange arrives both when the window gains and when it loses activation;
    // isActiveWindow keeps the reload to the gain.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow() && btRefresh->isChecked() && Ready)
        RunGuarded([this] { RefreshExecute(true); });
}

// ---- the dialog

TFormFinKassirDocDlg::TFormFinKassirDocDlg(QWidget *AOwner, const QString &Section)
    : TFormFlowDocNumDatDlg(AOwner, Section)
{
    setWindowTitle(S("Отчет"));
    QWidget *head = Dlg->PanelHead;
    // The head panel must be laid out as a QFormLayout: this cast and the one in showDeskField do
    // not check it.
    auto *lay = static_cast<QFormLayout *>(head->layout());
    if (auto *l = qobject_cast<QLabel *>(lay->labelForField(Doc->edNum->parentWidget())))
        l->setText(S("Номер"));
    edDateBeg = new TqdlDBDateEdit(head);
    edDateBeg->setObjectName(S("edDateBeg"));
    // The period reads "Период <start> / <end>".
    int datRow = 0;
    QFormLayout::ItemRole role;
    // The start date takes over the row of edDat and pushes it one down, so the end date follows
    // right below it.
    lay->getWidgetPosition(Doc->edDat, &datRow, &role);
    lay->insertRow(datRow, S("Период"), edDateBeg);
    if (auto *l = qobject_cast<QLabel *>(lay->labelForField(Doc->edDat)))
        l->setText(S("/ "));
    edpTypeOpl = new TqdlDBPickEdit(head);
    edpTypeOpl->setObjectName(S("edpTypeOpl"));
    edMolName = chooser(head, "edMolName", "MolId", 6003);
    edBankAccBankAcc = chooser(head, "edBankAccBankAcc", "BankAccOrgId", 6046, 3);
    edpCurrency = chooser(head, "edpCurrency", "CurrencyId", 6009);
    // The own organisations are list mode 2 of the counterparties' book.
    edOrgSobstv = chooser(head, "edOrgSobstv", "OrgSobstvID", 6001, 2);
    lay->addRow(S("Тип"), edpTypeOpl);
    lay->addRow(S("Кассир"), edMolName);
    lay->addRow(S("р/сч"), edBankAccBankAcc);
    lay->addRow(S("Вал"), edpCurrency);
    lay->addRow(S(" "), edOrgSobstv);
    const std::pair<QWidget *, const char *> bound[] = {{edDateBeg, "DatBeg"},
                                                        {edpTypeOpl, "TypeOpl.Name"},
                                                        {edMolName, "Mol.Name"},
                                                        {edBankAccBankAcc, "BankAccOrg.BankAcc"},
                                                        {edpCurrency, "Currency.Kod"},
                                                        {edOrgSobstv, "OrgSobstv.Name"}};
    for (const auto &[w, field] : bound)
        Bind(w, S(field));

    auto *buttons = new QWidget(ClientArea);
    buttons->setObjectName(S("PanelTurnover"));
    auto *buttonsLay = new QHBoxLayout(buttons);
    buttonsLay->setContentsMargins(4, 0, 4, 0);
    btnLoad = new QPushButton(S("Загрузить обороты"), buttons);
    btnLoad->setObjectName(S("btnLoad"));
    btnUnload = new QPushButton(S("Удалить обороты"), buttons);
    btnUnload->setObjectName(S("btnUnload"));
    for (QPushButton *b : {btnLoad, btnUnload}) {
        // An auto-default button can be pressed by Enter, and these two replace or remove the
        // report's lines.
        b->setAutoDefault(false);
        buttonsLay->addWidget(b);
    }
    buttonsLay->addStretch(1);
    auto *client = static_cast<QVBoxLayout *>(ClientArea->layout());
    client->insertWidget(client->indexOf(head) + 1, buttons);
    Frame = new TFrameFinMoneyDoc2Mol(ClientArea);
    client->insertWidget(client->indexOf(Splitter) + 1, Frame, 1);

    connect(btnLoad, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnLoadClick(); }); });
    connect(btnUnload, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnUnloadClick(); }); });
    // activated comes from the user's choice only, so setting the index from code does not run the
    // handler.
    connect(edpTypeOpl, qOverload<int>(&QComboBox::activated), this,
            [this](int Index) { RunGuarded([this, Index] { edpTypeOplChange(Index); }); });
    onButton(edpCurrency, this, [this] { edpCurrencyButtonClick(); });
    // A currency code may be typed.
    edpCurrency->lineEdit()->setReadOnly(false);
    edpCurrency->OnExit = [this] { RunGuarded([this] { edpCurrencyExit(); }); };
    // The employee and the account field work alike: the first chosen ID goes to the report
    // through Set, then the period is tried. A cancelled choice leaves the report as it was. The
    // inner lambda copies Edit, Book, ListMode and Set because it runs after this constructor has
    // returned.
    const auto desk = [this](TqdlDBButtonEdit *Edit, int Book, int ListMode, void (TpdFinKassirDoc::*Set)(qint64)) {
        onButton(Edit, this, [this, Edit, Book, ListMode, Set] {
            TpdFinKassirDoc *r = Report();
            if (!r || GetEditMode() == emView || Edit->ReadOnly())
                return;
            QVariant id;
            if (!ChooseFromRefBook(S("ID"), id, Book, ListMode))
                return;
            (r->*Set)(firstChosen(id).toLongLong());
            MarkModified();
            Binder->Refresh();
            edBankAccBankAccExit();
        });
        Edit->OnExit = [this] { RunGuarded([this] { edBankAccBankAccExit(); }); };
    };
    desk(edMolName, 6003, -100, &TpdFinKassirDoc::SetMolId);
    desk(edBankAccBankAcc, 6046, 3, &TpdFinKassirDoc::SetBankAccOrgId);

    // The lines are the turnover's: none is added or deleted by hand.
    for (QAction *a : {aInsert, aCopy, aDelete}) {
        // Cuts every connection from the action to this form, so the base handlers stay out of
        // reach even if the action is enabled again later.
        disconnect(a, nullptr, this, nullptr);
        a->setVisible(false);
        a->setEnabled(false);
    }
    const char *money = ",0.00####";
    addBandedColumns(Grid, FDataset, {QString()},
                     {{"Currency.Kod", "Вал.", FieldType::String, nullptr, false, 0, 40},
                      {"PsumCurrIn", "Сальдо нач.", FieldType::Float, money, true, 0, 110},
                      {"PsumCurrOborotIn", "Приход", FieldType::Float, money, true, 0, 110},
                      {"PsumCurrOborotOut", "Расход", FieldType::Float, money, true, 0, 110},
                      {"PsumCurrOut", "Сальдо кон.", FieldType::Float, money, true, 0, 110},
                      {"Num", "№ отчета", FieldType::Float, nullptr, false, 0, 60}});
    resize(900, 640);
}

// The frame is a child widget and is deleted only in the base destructors, so it gives up the
// report's list here, before that teardown starts.
TFormFinKassirDocDlg::~TFormFinKassirDocDlg() { Frame->SetList(nullptr); }

// Exactly one of the two rows is visible: the account for a bank report, the employee in the other
// case and also when there is no report. The label is hidden with its field.
void TFormFinKassirDocDlg::showDeskField()
{
    TpdFinKassirDoc *r = Report();
    const bool bank = r && r->TypeOplIndex() == kBank;
    auto *lay = static_cast<QFormLayout *>(Dlg->PanelHead->layout());
    lay->setRowVisible(edBankAccBankAcc, bank);
    lay->setRowVisible(edMolName, !bank);
}

// The order matters: the frame drops its pointer, the report frees its list, and only then is the
// list asked for again and handed over. Without a report the frame stays empty.
void TFormFinKassirDocDlg::refreshDocs()
{
    TpdFinKassirDoc *r = Report();
    Frame->SetList(nullptr);
    if (!r)
        return;
    r->FreeMoneyDocList();
    Frame->SetList(r->MoneyDocList());
}

void TFormFinKassirDocDlg::InitDialog()
{
    TFormFlowDocNumDatDlg::InitDialog();
    TpdFinKassirDoc *r = Report();
    if (!r)
        return;
    if (GetEditMode() == emInsert) {
        r->SetDat(0);
        r->SetNum(r->GetNextNum());
        TObjectID own = 0;
        // The own organisation comes from the current TpdPdr and, if there is none or its OrgId is
        // 0, from GetCurrentOrg; if both fail it stays 0. The first object is owned and freed
        // here, the second is not.
        if (std::unique_ptr<TPDObject> pdr(GetCurrentPdr(GetSession())); pdr && pdr->GetID() != 0)
            own = static_cast<TpdPdr *>(pdr.get())->OrgId();
        if (own == 0)
            if (TPDObject *org = GetCurrentOrg(GetSession()))
                own = org->GetID();
        r->SetOrgSobstvID(own);
        // Stored undated, so that the report is not its own predecessor.
        r->SaveKeepModified();
        Binder->Refresh();
    }
    showDeskField();
    refreshDocs();
    // The documents are for viewing in every mode of the dialog, not just in emView.
    Frame->SetReadOnly(true);
    const bool viewing = GetEditMode() == emView;
    btnLoad->setEnabled(!viewing);
    btnUnload->setEnabled(!viewing);
}

void TFormFinKassirDocDlg::FormShow()
{
    {
        // Filling the combo box moves its current index. The signals are blocked so that this does
        // not pass for a choice, and the blocker ends with this block, before Refresh shows the
        // report's own type.
        const QSignalBlocker quiet(edpTypeOpl);
        edpTypeOpl->clear();
        edpTypeOpl->addItems({S("касса"), S("банк")});
    }
    if (TpdFinKassirDoc *r = Report(); r && GetEditMode() == emInsert)
        r->SetTypeOplIndex(kCash);
    Binder->Refresh();
    TFormFlowDocNumDatDlg::FormShow();
    showDeskField();
}

// Only the type and the visible desk row change here; the period is tried once the desk field is
// chosen or left.
void TFormFinKassirDocDlg::edpTypeOplChange(int Index)
{
    TpdFinKassirDoc *r = Report();
    if (!r || GetEditMode() == emView || Index < 0)
        return;
    r->SetTypeOplIndex(Index);
    MarkModified();
    Binder->Refresh();
    showDeskField();
}

void TFormFinKassirDocDlg::edpCurrencyButtonClick()
{
    TpdFinKassirDoc *r = Report();
    if (!r || GetEditMode() == emView || edpCurrency->ReadOnly())
        return;
    QVariant id = QVariant::fromValue<qint64>(r->CurrencyId());
    if (!ChooseFromRefBook(S("ID"), id, 6009))
        return;
    r->SetCurrencyId(firstChosen(id).toLongLong());
    MarkModified();
    Binder->Refresh();
    setPeriod();
}

// An unknown code comes back as an object with ID 0: Refresh then restores the old code, the focus
// returns to the field and the period is not tried. An unchanged code skips the lookup but still
// reaches setPeriod, since the desk may have been filled in meanwhile.
void TFormFinKassirDocDlg::edpCurrencyExit()
{
    TpdFinKassirDoc *r = Report();
    if (!r || GetEditMode() == emView || edpCurrency->ReadOnly())
        return;
    const QString kod = edpCurrency->lineEdit()->text().trimmed();
    if (kod != r->Currency()->Kod()) {
        std::unique_ptr<TpdCurrency> c(TpdCurrency::CreateByKod(GetSession(), kod));
        if (c->GetID() == 0) {
            // Nothing changes; the user corrects the code.
            Binder->Refresh();
            edpCurrency->lineEdit()->setFocus();
            return;
        }
        r->SetCurrencyId(c->GetID());
        MarkModified();
        Binder->Refresh();
    }
    setPeriod();
}

void TFormFinKassirDocDlg::edBankAccBankAccExit() { setPeriod(); }

// Called after each change of desk or currency, in whatever order the user fills them; it does
// nothing until both are known. A nonzero DatBeg means the period is already set, and it is then
// kept.
void TFormFinKassirDocDlg::setPeriod()
{
    TpdFinKassirDoc *r = Report();
    // Which reports come before depends on the desk and the currency both.
    if (!r || GetEditMode() == emView || r->KassaAccountId() == 0 || r->CurrencyId() == 0 || r->DatBeg() != 0)
        return;
    r->SetPeriodByDate(r->GetBeginDate());
    // The number given in InitDialog was drawn before desk, currency and period were known, so a
    // new report asks again. An existing report keeps its number.
    if (GetEditMode() == emInsert)
        r->SetNum(r->GetNextNum());
    MarkModified();
    Binder->Refresh();
}

// Needs a report, which both callers test beforehand. It throws, so loading stops before the lines
// are touched and saving before anything is stored. The negated comparison turns away zero,
// negative and NaN dates alike.
void TFormFinKassirDocDlg::CheckDateCurrency()
{
    TpdFinKassirDoc *r = Report();
    if (!(r->Dat() > 0))
        throw EVeltraError(S("Не указана дата!"));
    if (r->CurrencyId() == 0)
        throw EVeltraError(S("Не указана валюта!"));
}

void TFormFinKassirDocDlg::btnLoadClick()
{
    TpdFinKassirDoc *r = Report();
    if (!r || GetEditMode() == emView)
        return;
    // Values still being edited must reach the report first, or the check and the filling would
    // work with the old ones.
    PostPendingEdits();
    CheckDateCurrency();
    // The frame lets go of the documents before the report rebinds them.
    Frame->SetList(nullptr);
    // Clearing before filling makes a second load replace the lines instead of adding to them.
    r->ClearLines();
    r->FillLines();
    MarkModified();
    Doc->RefreshLines();
    refreshDocs();
    Binder->Refresh();
}

// The same sequence as loading without the filling, so neither date nor currency is required.
void TFormFinKassirDocDlg::btnUnloadClick()
{
    TpdFinKassirDoc *r = Report();
    if (!r || GetEditMode() == emView)
        return;
    Frame->SetList(nullptr);
    r->ClearLines();
    MarkModified();
    Doc->RefreshLines();
    refreshDocs();
    Binder->Refresh();
}

bool TFormFinKassirDocDlg::CheckBeforeSave()
{
    TpdFinKassirDoc *r = Report();
    if (r && GetEditMode() != emView) {
        TpdFinMoneyDoc2List *docs = r->MoneyDocList();
        // Whole days are compared, so the time of day does not count: with DatBeg 45000 a document
        // at 45000.6 passes, while one at 44999.9 becomes 44999 and raises the question. It is
        // asked once for all documents: yes ends the loop, no cancels the save.
        for (int i = 0; i < docs->Count(); ++i)
            if (std::floor(docs->Items(i)->Dat()) < std::floor(r->DatBeg())) {
                if (!AskYesNo(S("Есть документы за более раннюю дату, продолжить?")))
                    return false;
                break;
            }
    }
    return TFormFlowDocNumDatDlg::CheckBeforeSave();
}

bool TFormFinKassirDocDlg::Save()
{
    TpdFinKassirDoc *r = Report();
    if (r && GetEditMode() != emView) {
        CheckDateCurrency();
        // The balance goes through round5 before the sign test because sums in floating point can
        // leave a tiny negative remainder. A balance of exactly 0 is accepted.
        if (round5(r->PsumCurrOut()) < 0)
            throw EVeltraError(S("Остаток не может быть меньше 0 !"));
    }
    return TFormFlowDocNumDatDlg::Save();
}

void registerFinKassirWindows()
{
    RegisterFormClass(TFormClassOf<TFormFinKassirDoc>(), S("Книга учета денежных операций"));
    RegisterDialogForm(TFormClassOf<TFormFinKassirDocDlg>(), S("TFormFinKassirDocDlg"));
}
