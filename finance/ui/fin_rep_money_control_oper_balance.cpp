/*
 * Prints debt-control records with the payments of each one as a master and detail pair.
 * RefreshData loads the records into ReportList and the payments of all of them into Payments, and
 * opens one dataset on each list. FormShow wraps the payments in a print source tied to the
 * records by ID and MoneyControlId, and ResolveVariable supplies the heading. CurrentPayments is a
 * separate path that loads the payments of just the current record.
 */
#include "fin_rep_money_control_oper_balance.h"
#include "conventions.h"
#include "data_field.h"
#include "dataset_model.h"
#include "fin_frame_contract.h"
#include "fin_rep_controls.h"
#include "form_group_tree.h"
#include "form_services.h"
#include "frx_dataset.h"
#include "frx_report.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_editors.h"
#include "report_print_ids.h"
#include "sprstd_pd_org.h"
#include "ui_service.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// The fields of the records and of their payments the printed form reads.
const std::pair<const char *, FieldType> kRecordFields[] = {
    {"ID", FieldType::LargeInt}, {"Org.Name", FieldType::String}, {"Contract.ContractInfo", FieldType::String},
    {"NumDoc", FieldType::String}, {"DatInvoice", FieldType::DateTime}, {"DatOpl", FieldType::DateTime},
    {"Currency.Kod", FieldType::String}, {"PsumAccount", FieldType::Float}, {"PsumOpl", FieldType::Float},
    {"PsumOst", FieldType::Float}, {"SaldoDCur", FieldType::Float}, {"SaldoKCur", FieldType::Float}};
// MoneyControlId is the detail key: it is matched with the ID of a record, and both are declared
// LargeInt.
const std::pair<const char *, FieldType> kPaymentFields[] = {
    {"MoneyControlId", FieldType::LargeInt}, {"MoneyDoc.Num", FieldType::Float}, {"Dat", FieldType::DateTime},
    {"PsumIn", FieldType::Float}, {"PsumOut", FieldType::Float}, {"PSumCur", FieldType::Float}};
} // namespace

TFormRepFinMoneyControlOperBalance::TFormRepFinMoneyControlOperBalance(QWidget *AOwner, const QString &Section)
    : TFormBaseReport(AOwner, Section)
{
    setWindowTitle(S("Балансовый отчет"));
    auto *lay = new QFormLayout(TabSheetSetting);
    lay->addRow(S("Период     С"), finrep::periodRow(TabSheetSetting, edDatBeg, edDatEnd, S("по")));
    edOrg = finrep::picker(TabSheetSetting, "edOrg");
    edOrg->setMinimumWidth(320);
    lay->addRow(S("Организация"), edOrg);
    cbOnlyPaid = new QCheckBox(S("Только по оплаченным"), TabSheetSetting);
    cbOnlyPaid->setObjectName(S("cbOnlyPaid"));
    lay->addRow(QString(), cbOnlyPaid);
    ContractFilter = new TFinFrameContract(TabSheetSetting);
    ContractFilter->setObjectName(S("ContractFilter"));
    lay->addRow(ContractFilter);

    connect(edOrg, &GridButtonEdit::buttonClicked, this, [this](int) { RunGuarded([this] { ChooseOrg(); }); });
    // Gives the organisation edit a way back to no organisation through ClearOrg, as the picker
    // only sets one.
    finrep::clearOnDelete(edOrg, [this] { ClearOrg(); });
    for (GridDateEdit *e : {edDatBeg, edDatEnd})
        connect(e->lineEdit(), &QLineEdit::textChanged, this, [this] { MarkChanged(); });
    connect(cbOnlyPaid, &QCheckBox::toggled, this, [this] { MarkChanged(); });
    // Neither action is disconnected from the frame, which goes on changing its own list; the
    // window only marks the report as changed.
    for (QAction *a : {ContractFilter->pmInsert, ContractFilter->pmDel})
        connect(a, &QAction::triggered, this, [this] { MarkChanged(); });

    for (const auto &[f, t] : kRecordFields)
        FDataset->AddField(S(f), t);
    // As a child of the window this dataset is deleted by the QObject base, after the members,
    // Payments among them, are already gone. The destructor has to allow for that.
    PaymentsDataset = new TPDListDataset(this);
    for (const auto &[f, t] : kPaymentFields)
        PaymentsDataset->AddField(S(f), t);
    // The print source reads rows through this model, not from the dataset itself.
    m_paymentsModel = new TDataSetModel(PaymentsDataset, this);
    resize(700, 520);
}

TFormRepFinMoneyControlOperBalance::~TFormRepFinMoneyControlOperBalance()
{
    // Payments is destroyed right after this body, while the dataset lives on until the QObject
    // base deletes its children. Closing and detaching it here keeps it from holding a pointer to
    // a freed list.
    if (PaymentsDataset->Active())
        PaymentsDataset->Close();
    PaymentsDataset->SetPDList(nullptr);
}

TDateTime TFormRepFinMoneyControlOperBalance::GetDateFrom() const { return finrep::dateOf(edDatBeg); }
TDateTime TFormRepFinMoneyControlOperBalance::GetDateTo() const { return finrep::dateOf(edDatEnd); }

void TFormRepFinMoneyControlOperBalance::FormShow()
{
    // The sources are built and bound once; later shows reuse them, and RefreshData only ties the
    // detail again.
    if (!m_bound) {
        m_bound = true;
        if (!TemplateLoaded)
            LoadDefaultTemplate();
        // The name is the one the printed form uses for its detail band, so it has to match the
        // template.
        m_paymentsSource = std::make_shared<TfrxModelDataSource>(S("frDBDataSetDetail"), m_paymentsModel);
        m_paymentsSource->setMaster(frDBDataSet.get(), S("ID"), S("MoneyControlId"));
        finrep::bindPrintSources(this, frReport.get(), frDBDataSet, m_paymentsSource,
                                 [this](const QString &Name, QVariant &Value) { return ResolveVariable(Name, Value); });
    }
    TFormBaseReport::FormShow();
}

bool TFormRepFinMoneyControlOperBalance::CheckSettings()
{
    const TDateTime from = GetDateFrom(), to = GetDateTo();
    // The order is checked only when both dates are filled in, so a period open at either end
    // passes. Equal dates pass too and give a period of one day.
    if (from > 0 && to > 0 && to < from) {
        // The page change asks from a slot: the refusal is shown here.
        Ui().message(S("Некоректный период."), UiMessageKind::Error, S("Ошибка"));
        return false;
    }
    return true;
}

void TFormRepFinMoneyControlOperBalance::RefreshData()
{
    if (RunMode != 0) {
        TFormBaseReport::RefreshData();
        return;
    }
    // Both datasets release their lists before the holders below free them.
    for (TPDListDataset *d : {FDataset, PaymentsDataset}) {
        if (d->Active())
            d->Close();
        d->SetPDList(nullptr);
    }
    ReportList.reset();
    Payments.reset();
    // Frees the list last returned by CurrentPayments, so a pointer to it must not be kept across
    // a refresh.
    m_current.reset();
    QList<TObjectID> contracts;
    // Without chosen contracts the identifier list stays empty.
    TPDList *chosen = ContractFilter->GetSelectedList();
    for (int i = 0; chosen && i < chosen->Count(); ++i)
        contracts << chosen->Items(i)->GetID();
    ReportList.reset(TpdMoneyControlList::CreateForTurnover(GetSession(), contracts, GetDateFrom(), GetDateTo(), OrgID,
                                                            cbOnlyPaid->isChecked()));
    // Starts empty and gathers the payments record by record. Each record costs one
    // CreateByMoneyControl call, so a list of 200 records makes 200 of them. The unique_ptr frees
    // the temporary list at the end of each pass.
    Payments.reset(new TpdBankSrcContractList(GetSession()));
    for (int i = 0; i < ReportList->Count(); ++i) {
        std::unique_ptr<TpdBankSrcContractList> paid(
            TpdBankSrcContractList::CreateByMoneyControl(nullptr, GetSession(), ReportList->Items(i)->GetID(), 0));
        Payments->Append(paid.get(), false);
    }
    FDataset->SetPDList(ReportList.get());
    FDataset->Open();
    PaymentsDataset->SetPDList(Payments.get());
    PaymentsDataset->Open();
    // The source indexes the payments by record once per tie: tied again, it reads the new ones.
    if (m_paymentsSource)
        m_paymentsSource->setMaster(frDBDataSet.get(), S("ID"), S("MoneyControlId"));
}

TpdBankSrcContractList *TFormRepFinMoneyControlOperBalance::CurrentPayments()
{
    TPDObject *record = FDataset->Active() ? FDataset->CurrentObject() : nullptr;
    // m_current owns the result, so the caller must not delete it, and the next call replaces it.
    // The cast below holds because this method puts no other list type into m_current.
    m_current.reset(record ? TpdBankSrcContractList::CreateByMoneyControl(nullptr, GetSession(), record->GetID(), 0)
                           : new TpdBankSrcContractList(GetSession()));
    return static_cast<TpdBankSrcContractList *>(m_current.get());
}

bool TFormRepFinMoneyControlOperBalance::ResolveVariable(const QString &Name, QVariant &Value) const
{
    // False tells the caller that the name is not handled here, and Value is left untouched.
    if (Name.compare(S("Caption"), Qt::CaseInsensitive) != 0)
        return false;
    // Each part is added only if it is set. With no start date, an end date and a chosen
    // organisation, the text is the title, then " по " with the date, then " по организации " with
    // the name.
    QString caption = S("Балансовый отчет");
    if (GetDateFrom() > 0)
        caption += S(" с ") + DateToStr(GetDateFrom());
    if (GetDateTo() > 0)
        caption += S(" по ") + DateToStr(GetDateTo());
    if (OrgID != 0)
        caption += S(" по организации ") + edOrg->lineEdit()->text();
    Value = caption;
    return true;
}

void TFormRepFinMoneyControlOperBalance::ChooseOrg()
{
    // A cancelled choice returns before the contract filter is touched.
    if (!finrep::choosePair(S("id;name"), 6001, OrgID, edOrg))
        return;
    // Built from the chosen record's identifier: no typed text in it.
    ContractFilter->ExtraFilter = S(" org_kontr_id = ") + QString::number(OrgID);
    MarkChanged();
}

void TFormRepFinMoneyControlOperBalance::ClearOrg()
{
    // Zero also takes the organisation out of the printed heading, which tests OrgID and not the
    // text of the edit.
    OrgID = 0;
    edOrg->lineEdit()->clear();
    MarkChanged();
}
