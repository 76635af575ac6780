/*
 * Builds and runs the contract dialog and its grid of price rows. The form binds its edits to the
 * contract and to the finance contract linked to it; InitDialog saves the contract before the
 * price rows are loaded, since they are read and created by its identifier. The price frame knows
 * nothing of the dialog: it reports new and changed rows through two callbacks, which
 * addPricingPage fills in. Row changes come back as a modified mark and a fresh look at which
 * fields are locked. The derived dialogs differ from the base in the price frame they add.
 */
#include "fin_ent_contract_new_dlg.h"
#include "fin_money_dlg_controls.h"
#include "fin_stored_document.h"
#include "flow_dialog_forms.h"
#include "form_registry.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_dlg_fields.h"
#include "sprstd_frame_org_params.h"
#include "sprstd_pd_org.h"
#include "sprstd_script_lists.h"
#include "sys_functions.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using finui::S;

namespace {
// Kinds for addColumn. Float and date choose the dataset field type; text and button both give a
// string field, and button also puts a button editor in the cell.
enum { kText, kFloat, kDate, kButton };

// Field is the name shown in the edit and IDField the identifier behind it, as Org.Name and OrgId
// for book 6001.
TqdlDBButtonEdit *bookField(TFormBaseDB *Dlg, QFormLayout *F, const char *Name, const char *Caption, const char *Field,
                            const char *IDField, int Book)
{
    auto *e = AddBoundField<TqdlcxDBButtonEdit>(Dlg, F, Name, S(Caption), S(Field));
    e->SelectFieldID = S(IDField);
    e->SelectTreeNum = Book;
    return e;
}
} // namespace

// ---- the price rows

TFrameFinEntAgrementPricing::TFrameFinEntAgrementPricing(QWidget *AOwner) : TFrameBaseGrid(AOwner)
{
    // The identifier is a dataset field only; it gets no grid column.
    FDataset->AddField(S("ID"), FieldType::LargeInt);
    addColumn("Name", "Наименование", 180, false, kText);
    addColumn("Ediz.NameShort", "Ед.изм.", 50, false, kButton);
    addColumn("Quantity", "Кол-во", 60, false, kFloat);
    addColumn("Currency.Kod", "Вал.", 50, false, kButton);
    addColumn("Price", "Прайс", 80, false, kFloat);
    addColumn("TypeCost.Name", "Тип цены", 100, false, kButton);
    addColumn("DiscountType.Name", "Тип скидки", 100, false, kButton);
    addColumn("Discount", "Скидка", 60, false, kFloat);
    addColumn("FixedPrice", "Цена", 80, false, kFloat);
    addColumn("PSum", "Сумма", 90, true, kFloat);
    addColumn("DateFrom", "С", 80, false, kDate);
    addColumn("DateTo", "Действует по", 80, false, kDate);
    DBGrid->columns()->changed();
    connect(DBGrid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        // Maps a column's field name to its reference book and to the row property that takes the
        // chosen identifier. FinUslugi.Name is listed here although a derived frame adds that
        // column, because this one handler serves both frames.
        static const QHash<QString, QPair<int, QString>> books = {
            {S("Ediz.NameShort"), {7011, S("EdizId")}},         {S("Currency.Kod"), {6009, S("CurrencyId")}},
            {S("DiscountType.Name"), {19137, S("DiscountTypeId")}}, {S("TypeCost.Name"), {19100, S("TypeCostId")}},
            {S("FinUslugi.Name"), {12034, S("FinUslugiId")}}};
        // A column that is not in the table yields a default pair whose book is 0, and the check
        // below then leaves without opening anything.
        const auto b = books.value(DBGrid->columns()->at(Column).fieldName);
        TPDObject *row = CurrentObject();
        if (!row || b.first == 0 || ReadOnly())
            return;
        RunGuarded([&] {
            QVariant v;
            if (!ChooseFromRefBook(S("ID"), v, b.first))
                return;
            // The identifier is written by property name, for example CurrencyId for the
            // Currency.Kod column. The row is then reloaded in the dataset so that the cell
            // follows the new reference.
            row->setProperty(b.second.toLatin1().constData(), finui::firstChosen(v).toLongLong());
            FDataset->ReloadCurrent();
        });
    });
    // The handler already on the dataset is kept by value and called first. Replacing it without
    // the call would drop whatever the base frame had set up there; the post and delete handlers
    // below follow the same pattern.
    const auto created = FDataset->OnNewRecord;
    FDataset->OnNewRecord = [this, created](TDataSet *D) {
        if (created)
            created(D);
        // OnNewRow is looked up when the row appears, not when the frame is built, because the
        // dialog assigns it only after this constructor has finished.
        if (auto *row = qobject_cast<TpdFinEntAgreementPricing *>(FDataset->CurrentObject()); row && OnNewRow)
            OnNewRow(row);
    };
    const auto posted = FDataset->AfterPost;
    FDataset->AfterPost = [this, posted](TDataSet *D) {
        if (posted)
            posted(D);
        if (OnRowsChanged)
            OnRowsChanged();
    };
    // Deleting a row must be reported as well as posting one, since removing the last row is what
    // releases the counterparty's role in the dialog.
    const auto deleted = FDataset->AfterDelete;
    FDataset->AfterDelete = [this, deleted](TDataSet *D) {
        if (deleted)
            deleted(D);
        if (OnRowsChanged)
            OnRowsChanged();
    };
}

// Adds the grid column and the dataset field of the same name together, so that the two sets stay
// in step. Callers announce the finished set with columns()->changed() after their last column.
void TFrameFinEntAgrementPricing::addColumn(const char *Field, const char *Caption, int Width, bool ReadOnly, int Kind)
{
    GridColumn c;
    c.name = c.fieldName = S(Field);
    c.caption = S(Caption);
    c.width = Width;
    c.readOnly = ReadOnly;
    if (Kind == kButton)
        c.editorKind = GridEditorKind::Button;
    DBGrid->columns()->addColumn(c);
    FDataset->AddField(c.fieldName, Kind == kFloat  ? FieldType::Float
                                    : Kind == kDate ? FieldType::Date
                                                    : FieldType::String);
}

// Leaves the grid empty for a null contract or one with identifier 0, which has no rows in the
// database yet. Calling it again replaces the earlier list.
void TFrameFinEntAgrementPricing::Load(TpdFinEntContract *Contract)
{
    // The grid lets go of the list before m_rows destroys it; in the other order it would hold a
    // dangling pointer.
    SetList(nullptr);
    m_rows.reset();
    if (!Contract || Contract->GetID() == 0)
        return;
    // RowClass is virtual, so the derived frame gets its own row objects from this same query.
    // Load must therefore run after construction, as it does from InitDialog.
    m_rows.reset(TPDListCreate<TpdFinEntAgreementPricingList>::Where(
        Contract->Session(), S("fin_ent_contract_id = %1 order by fin_agreement_pricing_id").arg(Contract->GetID()),
        RowClass()));
    SetList(m_rows.get());
}

// Counts only rows that have an identifier, so a row just started does not count yet: identifiers
// 5, 6 and 0 give 2. Without a loaded list the result is 0.
int TFrameFinEntAgrementPricing::RowCount() const
{
    int n = 0;
    for (int i = 0; m_rows && i < m_rows->Count(); ++i)
        n += m_rows->Items(i)->GetID() != 0 ? 1 : 0;
    return n;
}

TFrameFinEntAgrementPricingUslugi::TFrameFinEntAgrementPricingUslugi(QWidget *AOwner)
    : TFrameFinEntAgrementPricing(AOwner)
{
    // The base constructor has already added the common columns, so this one goes last and the
    // change is announced again.
    addColumn("FinUslugi.Name", "Услуга", 160, false, kButton);
    DBGrid->columns()->changed();
}

// ---- the contract dialog

TFormFinEntContractNewDlg::TFormFinEntContractNewDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(S("Договор"));
    auto *lay = new QVBoxLayout(ClientArea);
    Pages = new QTabWidget(ClientArea);
    Pages->setObjectName(S("Pages"));
    lay->addWidget(Pages);
    QFormLayout *reg = AddFormPage(Pages, S("Регистрация"));
    edNum = AddBoundField<TqdlDBEdit>(this, reg, "edNum", S("Номер"), S("Num"));
    edDatReg = AddBoundField<TqdlDBDateEdit>(this, reg, "edDatReg", S("Дата регистрации"), S("DatReg"));
    edOrg = bookField(this, reg, "edOrg", "Контрагент", "Org.Name", "OrgId", 6001);
    edPdr = bookField(this, reg, "edPdr", "Подразделение", "Pdr.Name", "PdrId", 6002);
    edNumContract = AddBoundField<TqdlDBEdit>(this, reg, "edNumContract", S("№ договора"), S("Contract.NumContract"));
    edContractName = AddBoundField<TqdlDBEdit>(this, reg, "edContractName", S("Название"), S("Contract.Name"));
    edFormulaOrg = AddBoundField<TqdlDBPickEdit>(this, reg, "edFormulaOrg", S("Контрагент является"), S("Contract.FormulaOrg"));
    edFormulaOrg->addItems(TpdContract::FormulaOrgNames());
    edCurrency = bookField(this, reg, "edCurrency", "Валюта", "Contract.Currency.Kod", "Contract.CurrencyID", 6009);
    edPSum = AddBoundField<TqdlDBEdit>(this, reg, "edPSum", S("Сумма"), S("Contract.PSum"));
    edPercentNds = AddBoundField<TqdlDBEdit>(this, reg, "edPercentNds", S("% НДС"), S("Contract.PercentNds"));
    edDatBeg = AddBoundField<TqdlDBDateEdit>(this, reg, "edDatBeg", S("Начало"), S("DatBeg"));
    edDatEnd = AddBoundField<TqdlDBDateEdit>(this, reg, "edDatEnd", S("Окончание"), S("DatEnd"));
    edDayPay = AddBoundField<TqdlDBEdit>(this, reg, "edDayPay", S("Дней на оплату"), S("Contract.DayPay"));
    edDeliveDat = AddBoundField<TqdlDBDateEdit>(this, reg, "edDeliveDat", S("Дата поставки"), S("Contract.DeliveDat"));
    edPSumOpl = AddBoundField<TqdlDBEdit>(this, reg, "edPSumOpl", S("Авансовый платеж"), S("Contract.PSumOpl"));
    edContractType = bookField(this, reg, "edContractType", "Тип договора", "ContractType.Kod", "ContractTypeID", 1000);
    edContractType->SelectPDListValue = S("CONTRACT_TYPE");
    auto *file = new QWidget(ClientArea);
    auto *fileLay = new QHBoxLayout(file);
    fileLay->setContentsMargins(0, 0, 0, 0);
    edAttachment = new TqdlDBEdit(file);
    edAttachment->setObjectName(S("edAttachment"));
    Bind(edAttachment, S("Attachment"));
    btAttachment = new QPushButton(S("…"), file);
    btAttachment->setObjectName(S("btAttachment"));
    btOpenAttachment = new QPushButton(S("Открыть"), file);
    btOpenAttachment->setObjectName(S("btOpenAttachment"));
    // In a QDialog push buttons are auto-default, and Enter in an edit could press one of these.
    for (QPushButton *b : {btAttachment, btOpenAttachment})
        b->setAutoDefault(false);
    fileLay->addWidget(edAttachment, 1);
    fileLay->addWidget(btAttachment);
    fileLay->addWidget(btOpenAttachment);
    reg->addRow(S("Файл"), file);
    FrameOrgParams = new TFrameOrgParams(Pages);
    // The values are not edited in this grid; a double click opens the counterparty itself
    // instead.
    FrameOrgParams->SetReadOnly(true);
    Pages->addTab(FrameOrgParams, S("Реквизиты контрагента"));
    connect(FrameOrgParams->DBGrid, &GridView::cellDoubleClicked, this,
            [this](int, int) { RunGuarded([this] { OrgParamsDblClick(); }); });
    // The parameters are read each time the page is opened, so a counterparty changed on the first
    // page is picked up without the edits having to know about this list.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int Index) {
        if (Pages->widget(Index) == FrameOrgParams)
            RunGuarded([this] { RefreshOrgParams(); });
    });
    QFormLayout *info = AddFormPage(Pages, S("Справочная информация"));
    edInfoContact = AddBoundField<TqdlDBMemo>(this, info, "edInfoContact", S("Данные для контакта"), S("InfoContact"));
    AddBoundField<TqdlDBEdit>(this, info, "edMailAddressFact", S("Почтовый адрес"), S("MailAddressFact"));
    edRem = AddBoundField<TqdlDBMemo>(this, info, "edRem", S("Примечание"), S("Rem"));
    QFormLayout *print = AddFormPage(Pages, S("Для печати"));
    AddBoundField<TqdlDBEdit>(this, print, "edName", S("Наименование"), S("Name"));
    AddBoundField<TqdlDBEdit>(this, print, "edAddress", S("Адрес"), S("Address"));
    AddBoundField<TqdlDBEdit>(this, print, "edDirector", S("Руководитель"), S("Director"));
    auto *reason = AddBoundField<TqdlDBPickEdit>(this, print, "edReasonContract", S("Действует на основании"),
                                                 S("ReasonContract.Name"));
    reason->addItems(TpdFinEntContract::ReasonNames());
    AddBoundField<TqdlDBEdit>(this, print, "edDocOsnNum", S("Документ №"), S("DocOsnNum"));
    AddBoundField<TqdlDBDateEdit>(this, print, "edDocOsnDat", S("от"), S("DocOsnDat"));
    // The header gives this pointer no initial value. It stays null unless a derived constructor
    // calls addPricingPage.
    pgAgreedPrices = nullptr;

    // A typed name is resolved by the counterparty's name.
    edOrg->lineEdit()->setReadOnly(false);
    // Leaving the field starts a search only if the text differs from the stored name, so passing
    // through it changes nothing. The text is copied into the inner lambda.
    edOrg->OnExit = [this] {
        const QString text = edOrg->lineEdit()->text();
        if (Contract() && text != Contract()->Org()->Name())
            RunGuarded([this, text] { OrgNameSetText(text); });
    };
    connect(btAttachment, &QPushButton::clicked, this, [this] {
        RunGuarded([this] {
            if (!Contract() || GetEditMode() == emView)
                return;
            const QString f = Ui().chooseOpenFile(S("Файл договора"), QString(), S("Файлы rtf|*.rtf|Все файлы|*.*"));
            if (f.isEmpty())
                return;
            // The path is set on the object directly, past the bound edit, so the binder has to
            // refresh the edit afterwards.
            Contract()->SetAttachment(f);
            Binder->Refresh();
        });
    });
    connect(btOpenAttachment, &QPushButton::clicked, this, [this] { RunGuarded([this] { OpenAttachment(); }); });
    resize(640, 620);
}

// The frame is a child widget and outlives m_orgParams, which is destroyed as a member before the
// base destructor deletes the children. Detaching the list first keeps the grid from pointing at
// freed rows.
TFormFinEntContractNewDlg::~TFormFinEntContractNewDlg() { FrameOrgParams->SetList(nullptr); }

// Same order as in the price frame: detach, destroy, then build and attach the new list. With no
// contract the grid is left empty.
void TFormFinEntContractNewDlg::RefreshOrgParams()
{
    FrameOrgParams->SetList(nullptr);
    m_orgParams.reset();
    if (!Contract())
        return;
    m_orgParams.reset(CreateListByBoundScript(&TpdOrgParamsValuesList::staticMetaObject, GetSession(),
                                              &TpdOrgParamsValues::staticMetaObject, S("CreateByOrgID"), {S("OrgId")},
                                              {QVariant::fromValue<qint64>(Contract()->OrgId())}));
    FrameOrgParams->SetList(m_orgParams.get());
}

// In view mode only an administrator of the tree gets the edit dialog. The parameters are read
// again even if no dialog was opened.
void TFormFinEntContractNewDlg::OrgParamsDblClick()
{
    TpdFinEntContract *c = Contract();
    const TFormClass *dlg = FindFormClass(S("TFormOrgDlg"));
    if (c && c->OrgId() != 0 && dlg && (GetEditMode() != emView || IsTreeAdmin(Tree))) {
        // A separate object is loaded for editing, so the dialog does not work on the instance
        // that the contract holds.
        TpdOrg org(GetSession());
        org.Load(c->OrgId());
        ExecEditDialog(dlg, &org, emEdit, QVariant(), 0, Tree);
        MarkModified();
        c->SetModified(true);
    }
    RefreshOrgParams();
}

// Called from the derived constructors, once Pages exists. FramePricing and pgAgreedPrices are set
// to the same widget.
void TFormFinEntContractNewDlg::addPricingPage(TFrameFinEntAgrementPricing *Frame)
{
    FramePricing = Frame;
    pgAgreedPrices = Frame;
    Frame->setObjectName(S("FramePricing"));
    Pages->addTab(Frame, S("Спецификация"));
    Frame->OnNewRow = [this](TpdFinEntAgreementPricing *Row) {
        TpdFinEntContract *c = Contract();
        // Needs a contract that already has an identifier, which the save in InitDialog provides.
        Row->SetFinEntContractId(c->GetID());
        Row->SetDateFrom(c->Contract()->DatBeg());
        Row->SetDateTo(c->Contract()->DatEnd());
        Row->SetCurrencyId(c->Contract()->CurrencyID());
    };
    // Both the form and the contract object are marked, because a change in the rows touches no
    // bound field of the contract. The locks are worked out again since the first saved row closes
    // the role and the last deleted one opens it.
    Frame->OnRowsChanged = [this] {
        MarkModified();
        if (Contract())
            Contract()->SetModified(true);
        applyRowLocks();
    };
}

// Safe to repeat: both locks are computed afresh from the mode, the row count and the contract. A
// contract with a parent keeps its counterparty, whether or not it has price rows.
void TFormFinEntContractNewDlg::applyRowLocks()
{
    const bool viewing = GetEditMode() == emView;
    const bool rows = FramePricing && FramePricing->RowCount() > 0;
    // The agreed prices are the role's: while there are any, the role stays.
    edFormulaOrg->SetReadOnly(viewing || rows);
    edOrg->SetReadOnly(viewing || (Contract() && Contract()->ParentContractId() != 0));
}

// The order matters: defaults, save, refresh of the edits, loading of the rows, and the locks last
// because they depend on the row count.
void TFormFinEntContractNewDlg::InitDialog()
{
    TFormBaseDB::InitDialog();
    TpdFinEntContract *c = Contract();
    if (!c)
        return;
    if (GetEditMode() == emInsert) {
        // A registration date that is already set is kept, while the number is always replaced by
        // the next free one on insert.
        if (c->DatReg() == 0)
            c->SetDatReg(GetDateWork());
        c->SetNum(c->GetNextNum());
    }
    if (GetEditMode() != emView) {
        c->Contract()->SetTypeZap(1);
        // Saved at once: the price rows refer to it.
        c->Save();
        Binder->Refresh();
    }
    if (FramePricing) {
        const int page = Pages->indexOf(FramePricing);
        // While editing, the page appears only when a finance contract is linked, as new rows copy
        // their term and currency from it. Viewing shows the page regardless.
        Pages->setTabVisible(page, GetEditMode() == emView || c->ContractId() != 0);
        FramePricing->Load(c);
    }
    applyRowLocks();
}

// Both the found and the newly added organisation reach the contract through the same take
// function. If the user declines to add one, OrgId keeps its earlier value.
void TFormFinEntContractNewDlg::OrgNameSetText(const QString &Text)
{
    TpdFinEntContract *c = Contract();
    if (!c || GetEditMode() == emView)
        return;
    const auto take = [c](TObjectID ID) { c->SetOrgId(ID); };
    finui::resolveTypedNameOr(GetSession(), Text, &TpdOrgList::staticMetaObject, &TpdOrg::staticMetaObject, 6001, 9, take,
                              [&] {
                                  if (!AskYesNo(S("Организация ") + Text + S(" не найдена. Добавить?")))
                                      return;
                                  TpdOrg org(GetSession());
                                  org.SetName(Text);
                                  org.Save();
                                  // The new organisation is saved before its dialog opens, and the
                                  // dialog gets a second object loaded by identifier. The contract
                                  // takes the saved identifier whatever the dialog returns.
                                  TpdOrg shown(GetSession());
                                  shown.Load(org.GetID());
                                  if (const TFormClass *dlg = FindFormClass(S("TFormOrgDlg")))
                                      ExecEditDialog(dlg, &shown, emEdit, QVariant(), 0, Tree);
                                  take(org.GetID());
                              });
    // The finance contract's counterparty follows in every case.
    c->Contract()->SetOrgKontrID(c->OrgId());
    // Also puts the stored name back over the typed text when nothing was chosen.
    Binder->Refresh();
}

// Returning false stops here with a message, before the base check is reached.
bool TFormFinEntContractNewDlg::CheckBeforeSave()
{
    TpdFinEntContract *c = Contract();
    if (!c)
        return TFormBaseDB::CheckBeforeSave();
    // A copy is treated like a new contract: its close date becomes its own registration date.
    if (GetEditMode() == emInsert || GetEditMode() == emCopy)
        c->Contract()->SetDatClose(c->DatReg());
    // Negative payment days require an advance: -5 days with an advance of 0 is refused, while -5
    // with 100, or 0 days with no advance, goes on to the base check.
    if (GetEditMode() != emView && c->Contract()->DayPay() < 0 && c->Contract()->PSumOpl() == 0) {
        Ui().message(S("Не заполнен авансовый платеж"), UiMessageKind::Error);
        return false;
    }
    return TFormBaseDB::CheckBeforeSave();
}

// The contract is written first, and the result returned is that of the base save.
bool TFormFinEntContractNewDlg::Save()
{
    if (TpdFinEntContract *c = Contract())
        c->SaveKeepModified();
    return TFormBaseDB::Save();
}

// Works in view mode too, unlike the button that picks a file.
void TFormFinEntContractNewDlg::OpenAttachment()
{
    if (Contract())
        OpenStoredDocument(QString(), Contract()->Attachment());
}

TFormFinEntContractAgreementPricingDlg::TFormFinEntContractAgreementPricingDlg(QWidget *AOwner, const QString &Section)
    : TFormFinEntContractNewDlg(AOwner, Section)
{
    addPricingPage(new TFrameFinEntAgrementPricing(Pages));
}

TFormFinEntContractNewDlgUslugi::TFormFinEntContractNewDlgUslugi(QWidget *AOwner, const QString &Section)
    : TFormFinEntContractNewDlg(AOwner, Section)
{
    setWindowTitle(S("Спецификация"));
    addPricingPage(new TFrameFinEntAgrementPricingUslugi(Pages));
}

// All three dialogs carry the same caption, so the form class is what tells them apart.
void registerFinEntContractNewDialogs()
{
    RegisterDialogForm(TFormClassOf<TFormFinEntContractNewDlg>(), S("Договор"));
    RegisterDialogForm(TFormClassOf<TFormFinEntContractAgreementPricingDlg>(), S("Договор"));
    RegisterDialogForm(TFormClassOf<TFormFinEntContractNewDlgUslugi>(), S("Договор"));
}
