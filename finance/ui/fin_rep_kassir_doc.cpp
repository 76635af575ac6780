/*
 * Prints the cash book and the cash order, each window answering its template's variables through
 * its own ResolveVariable. For the cash book the user chooses one cashier report; SetReport copies
 * its values into fields, which the check, the script and the template then read. The cash order
 * works on the list of documents in ReportList and derives sums in words, month and party names
 * from the document its dataset is on. Both windows chain their resolver once, under m_bound.
 */
#include "fin_rep_kassir_doc.h"
#include "conventions.h"
#include "form_group_tree.h"
#include "form_services.h"
#include "frx_report.h"
#include "fs_script.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_editors.h"
#include "report_print_ids.h"
#include "sprstd_pd_people.h"
#include "ui_service.h"
#include <QFormLayout>
#include <QLineEdit>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

// ---- the cash book

TFormFinRepKassirDoc::TFormFinRepKassirDoc(QWidget *AOwner, const QString &Section) : TFormBaseReportFast(AOwner, Section)
{
    setWindowTitle(S("Кассовая книга"));
    auto *lay = new QFormLayout(TabSheetSetting);
    edReport = new GridButtonEdit(1, TabSheetSetting);
    edReport->setObjectName(S("edReport"));
    edReport->lineEdit()->setReadOnly(true);
    edReport->setMinimumWidth(420);
    lay->addRow(S("Отчет кассира"), edReport);
    connect(edReport, &GridButtonEdit::buttonClicked, this, [this](int) { RunGuarded([this] { ChooseReport(); }); });
}

void TFormFinRepKassirDoc::FormShow()
{
    TFormBaseReportFast::FormShow();
    if (!m_bound) {
        m_bound = true;
        ChainPrintResolver(frReport.get(), [this](const QString &Name, QVariant &Value) { return ResolveVariable(Name, Value); });
    }
}

void TFormFinRepKassirDoc::ChooseReport()
{
    // Passes the current report in and takes the answer out; cancelling keeps the report chosen
    // before.
    QVariant value = QVariant::fromValue<qint64>(ReportID);
    if (!ChooseFromRefBook(S("id"), value, 12055))
        return;
    SetReport(value.toLongLong());
}

void TFormFinRepKassirDoc::SetReport(TObjectID ID)
{
    // This object lives just for the call, so everything needed later is copied into fields. An ID
    // that loads nothing returns before the first assignment and leaves the earlier choice whole.
    TpdFinKassirDoc report(GetSession());
    report.Load(ID);
    if (!report.HasID())
        return;
    ReportID = report.GetID();
    PsumCurrIn = report.PsumCurrIn();
    PsumCurrOut = report.PsumCurrOut();
    Dat = report.Dat();
    MolName = report.Mol()->Name().trimmed();
    CurrencyKod = report.Currency()->Kod();
    // The dash belongs to the text: a start on the 1st and an end on the 5th show as both dates
    // joined by it, while a report without a start shows its end date alone. The template gets the
    // same text as "DatBeg".
    DatBegText = report.DatBeg() > 0 ? DateToStr(report.DatBeg()) + S("-") : QString();
    edReport->lineEdit()->setText(S("Отчет ") + MolName + S(" № ") + FloatToStr(report.Num()) + S(" за ") + DatBegText +
                                  DateToStr(Dat));
    MarkChanged();
}

bool TFormFinRepKassirDoc::CheckSettings()
{
    if (ReportID == 0) {
        Ui().message(S("Не выбран отчет!"), UiMessageKind::Warning);
        return false;
    }
    return true;
}

void TFormFinRepKassirDoc::AddScriptVariables(TfsScript &Script)
{
    // The script gets the sum as text, while ResolveVariable gives the template the number.
    Script.addVariable(S("ReportID"), S("String"), QString::number(ReportID));
    Script.addVariable(S("PSumCurrIn"), S("String"), FloatToStr(PsumCurrIn));
}

bool TFormFinRepKassirDoc::ResolveVariable(const QString &Name, QVariant &Value) const
{
    // "DatEnd" is a date value but "DatBeg" is ready text with its dash, so a template can put the
    // two side by side without handling a missing start.
    if (Name == QLatin1String("Currency"))
        Value = CurrencyKod;
    else if (Name == QLatin1String("PSumCurrIn"))
        Value = PsumCurrIn;
    else if (Name == QLatin1String("DatEnd"))
        Value = Dat;
    else if (Name == QLatin1String("DatBeg"))
        Value = DatBegText;
    else if (Name == QLatin1String("MolName"))
        Value = MolName;
    else
        return false;
    return true;
}

// ---- the cash order

namespace {
// Names with dots are property paths starting at the money document. The constructor picks the
// types by name, so a new number or date added here must be named there too, or it becomes a
// String.
const char *const kOrderFields[] = {
    "ID", "Num", "Dat", "FlowProcessIn.Name", "Course", "Psum", "Rem", "OrgSobstv.Name", "OrgSobstv.WholeName",
    "OrgSobstv.UNN", "FinArticle.Name", "MolSrcName", "MolTgtName", "MolSrc.People.Passport",
    "MolTgt.People.Passport", "Currency.Kod", "Currency.Name", "RateNds", "PsumNds", "OrgName",
    "Employes", "Org.InfoContakt1", "BankAcc.BankAcc", "BankAcc.Bank.Name"};
} // namespace

TFormFinRepMoneyDoc2CashMolDlg::TFormFinRepMoneyDoc2CashMolDlg(QWidget *AOwner, const QString &Section)
    : TFormBaseReport(AOwner, Section)
{
    setWindowTitle(S("Кассовый ордер"));
    // The field of a path takes the type of its property; dates are marked as such.
    for (const char *f : kOrderFields) {
        const QString name = S(f);
        // String is the fallback: "Psum" becomes Float through the list below, while
        // "OrgSobstv.UNN" matches nothing and stays String.
        FieldType type = FieldType::String;
        if (name == QLatin1String("ID"))
            type = FieldType::LargeInt;
        else if (name == QLatin1String("Dat"))
            type = FieldType::DateTime;
        else if (QStringList{S("Num"), S("Course"), S("Psum"), S("RateNds"), S("PsumNds")}.contains(name))
            type = FieldType::Float;
        FDataset->AddField(name, type);
    }
}

void TFormFinRepMoneyDoc2CashMolDlg::FillPrintList()
{
    // The whole DocIds goes in, so one call can print several documents. The former list is
    // replaced, so don't keep a pointer from CurrentDoc across this call.
    ReportList.reset(CreatePrintList(GetSession(), GetPDListClass(), GetPDClass(), RunMode, DocIds));
}

void TFormFinRepMoneyDoc2CashMolDlg::FormShow()
{
    if (!TemplateLoaded)
        LoadDefaultTemplate();
    // Template, dataset and resolver are put in place before the base FormShow at the end, so they
    // are ready for whatever it does with the report.
    LoadShippedPrintTemplate(this, frReport.get());
    if (!m_bound) {
        m_bound = true;
        // The template may already bring a source of this name; the test avoids adding a second
        // one.
        if (!frReport->dataSource(frDBDataSet->name()))
            frReport->addDataSource(frDBDataSet);
        ChainPrintResolver(frReport.get(), [this](const QString &Name, QVariant &Value) { return ResolveVariable(Name, Value); });
    }
    TFormBaseReport::FormShow();
}

TpdFinMoneyDoc2 *TFormFinRepMoneyDoc2CashMolDlg::CurrentDoc() const
{
    TPDList *list = ReportList.get();
    if (!list || list->Count() == 0)
        return nullptr;
    // Clamps the dataset's position to a real row: with 3 documents, -1 gives 0 and 3 gives 2. The
    // test for an empty list must come first, since the upper bound would otherwise be -1. The
    // cast gives null for an object of another class.
    const int row = qBound(0, frDBDataSet->current(), list->Count() - 1);
    return qobject_cast<TpdFinMoneyDoc2 *>(list->Items(row));
}

bool TFormFinRepMoneyDoc2CashMolDlg::ResolveVariable(const QString &Name, QVariant &Value)
{
    TpdFinMoneyDoc2 *doc = CurrentDoc();
    if (!doc)
        return false;
    // The document's own currency puts the sum into words.
    const auto inWords = [doc](double Sum) {
        return doc->Currency()->PSumToText(Sum, false, false, S(" ")).trimmed();
    };
    // The prefix is compared in upper case, so its spelling in the template may vary. For
    // "OrgSrc.Name", mid(7) drops the six letters and the separator and asks Org for "Name"; the
    // "OrgTgt" prefix asks OrgSobstv. An organisation without an identifier answers with an empty
    // text, and the name still counts as resolved.
    const QString prefix = Name.left(6).toUpper();
    if (prefix == QLatin1String("ORGSRC") || prefix == QLatin1String("ORGTGT")) {
        TpdOrg *org = prefix == QLatin1String("ORGSRC") ? doc->Org() : doc->OrgSobstv();
        Value = org && org->GetID() != 0 ? org->ParamValue(Name.mid(7)) : QString();
        return true;
    }
    if (Name == QLatin1String("BossPostName")) {
        ResolveReportVariable(S("BossPost"), Value);
        return true;
    }
    if (Name == QLatin1String("PSumSpelledOut"))
        Value = inWords(doc->Psum());
    else if (Name == QLatin1String("PSumNDSSpelledOut"))
        Value = inWords(doc->PsumNds());
    else if (Name == QLatin1String("Mounth")) {
        // Months count from 1 and the name list from 0, so month 3 takes entry 2. An invalid date
        // has month 0 and gives an empty text.
        const int month = dt::toDate(doc->Dat()).month();
        Value = month >= 1 && month <= 12 ? FormatSettings().LongMonthNames.value(month - 1) : QString();
    } else if (Name == QLatin1String("KontragentFull")) {
        // A person, when set, takes precedence over the organisation and is shown with the
        // passport.
        if (doc->MolSrcId() != 0)
            Value = doc->MolSrc()->Name().trimmed() + S(" ") + doc->MolSrc()->People()->Passport();
        else
            Value = doc->Org()->Name();
    } else
        return false;
    return true;
}
