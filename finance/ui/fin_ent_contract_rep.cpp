/*
 * Prints one contract through a report template. The constructor declares the dataset fields,
 * FillPrintList loads the contract, and FormShow loads the template and connects data source and
 * name resolver before the base form is shown. While the report runs, Resolve answers the
 * organisation variables that are not dataset fields, using the contract at the report's current
 * record.
 */
#include "fin_ent_contract_rep.h"
#include "fin_pd_contract.h"
#include "frx_report.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "refbooks_constants.h"
#include "report_print_ids.h"
#include "sprstd_pd_org.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

struct Field
{
    const char *Name;
    FieldType Type;
};
// Fields offered to the template. A dotted name goes through a linked object, as
// Contract.Currency.Kod does through the finance contract to its currency.
const Field kFields[] = {
    {"ID", FieldType::LargeInt},
    {"Num", FieldType::Float},
    {"NumFull", FieldType::String},
    {"DatReg", FieldType::DateTime},
    {"DatBeg", FieldType::DateTime},
    {"DatEnd", FieldType::DateTime},
    {"Name", FieldType::String},
    {"Address", FieldType::String},
    {"Director", FieldType::String},
    {"ReasonContractStr", FieldType::String},
    {"DocOsnNum", FieldType::String},
    {"DocOsnDat", FieldType::DateTime},
    {"InfoContact", FieldType::String},
    {"MailAddressFact", FieldType::String},
    {"PersonalInfo", FieldType::String},
    {"BankAccInfo", FieldType::String},
    {"Rem", FieldType::String},
    {"Org.Name", FieldType::String},
    {"Org.UNN", FieldType::String},
    {"Org.OKPO", FieldType::String},
    {"Org.MailAddress", FieldType::String},
    {"Org.WholeName", FieldType::String},
    {"Contract.Text", FieldType::String},
    {"Contract.Currency.Kod", FieldType::String},
    {"Contract.PSum", FieldType::Float},
    {"Contract.PSumNds", FieldType::Float},
    {"Contract.PercentNds", FieldType::Float},
    {"Contract.Rem", FieldType::String},
    {"Contract.Name", FieldType::String},
    {"Contract.Num", FieldType::Float},
    {"Contract.NumContract", FieldType::String},
    {"Contract.Dat", FieldType::DateTime},
};
} // namespace

TFormFinEntContractReport::TFormFinEntContractReport(QWidget *AOwner, const QString &Section)
    : TFormBaseReport(AOwner, Section)
{
    setWindowTitle(S("Договор "));
    for (const Field &f : kFields)
        FDataset->AddField(QString::fromLatin1(f.Name), f.Type);
}

// Cuts the identifiers to the first: 41 and 57 give 41, and an empty list stays empty.
void TFormFinEntContractReport::FillPrintList()
{
    // Print mode: the one contract being printed.
    const QVariantList first = PrintCallIds(RunMode, DocIds).mid(0, 1);
    ReportList.reset(CreatePrintList(GetSession(), GetPDListClass(), GetPDClass(), 99, first));
}

// The record position is clamped to the list, so a position before the first or past the last row
// still gives a contract. The empty list is handled earlier because its upper bound would be -1.
TpdFinEntContract *TFormFinEntContractReport::current() const
{
    TPDList *list = ReportList.get();
    if (!list || list->Count() == 0)
        return nullptr;
    return qobject_cast<TpdFinEntContract *>(list->Items(qBound(0, frDBDataSet->current(), list->Count() - 1)));
}

// The prefix is matched in any letter case. ORGSRC_CODE gives the prefix ORGSRC and, from position
// 7, the parameter CODE.
bool TFormFinEntContractReport::Resolve(const QString &Name, QVariant &Value)
{
    const QString prefix = Name.left(6).toUpper();
    if (prefix != QLatin1String("ORGSRC") && prefix != QLatin1String("ORGTGT"))
        return false;
    TpdOrg *org = nullptr;
    if (prefix == QLatin1String("ORGSRC")) {
        if (TpdFinEntContract *c = current())
            org = c->Org();
    } else {
        org = qobject_cast<TpdOrg *>(GetCurrentOrg(GetSession()));
    }
    // An organisation that is missing or has identifier 0 gives an empty text, and the name still
    // counts as resolved.
    Value = org && org->GetID() != 0 ? org->ParamValue(Name.mid(7)) : QString();
    return true;
}

void TFormFinEntContractReport::FormShow()
{
    if (!TemplateLoaded)
        LoadDefaultTemplate();
    LoadShippedPrintTemplate(this, frReport.get());
    // Done once per form, since a second showing would chain another resolver.
    if (!m_bound) {
        m_bound = true;
        if (!frReport->dataSource(frDBDataSet->name()))
            frReport->addDataSource(frDBDataSet);
        ChainPrintResolver(frReport.get(), [this](const QString &Name, QVariant &Value) { return Resolve(Name, Value); });
    }
    TFormBaseReport::FormShow();
}

void registerFinEntContractReport()
{
    RegisterReportForm(TFormClassOf<TFormFinEntContractReport>(), S("Печатная форма договора"));
}
