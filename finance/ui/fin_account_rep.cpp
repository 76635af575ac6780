/*
 * Prints one invoice through a report template. The constructor declares the head fields with
 * their types, FillPrintList loads the invoice named by DocIds and hands its lines to m_lines, and
 * FormShow connects the template to both data sources before the base class shows the report.
 * Names the template can't take from the fields go through Resolve, which answers from the current
 * invoice. Until FillPrintList has loaded an invoice, current() is null and Resolve leaves each
 * name to the inherited resolver.
 */
#include "fin_account_rep.h"
#include "report_print_ids.h"
#include "fin_print_rows.h"
#include "fw_dm_object.h"
#include "frx_report.h"
#include "fw_bin.h"
#include "fw_pd_list_dataset.h"
#include "refbooks_constants.h"
#include "sprstd_pd_org.h"
#include <QBuffer>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

const char *const kMasterFields[] = {
    "ID", "Num", "NumReg", "Dat", "DatWire", "Rem", "Currency.Kod", "Currency.Name", "OrgFrom.Name",
    "OrgFrom.WholeName", "OrgFrom.UNN", "OrgFrom.MailAddress", "OrgFrom.PhoneFax", "OrgTo.Name", "OrgTo.WholeName",
    "OrgTo.UNN", "OrgTo.MailAddress", "OrgTo.PhoneFax", "OrgCurrent.Name", "OrgCurrent.UNN", "Psum", "PsumNds",
    "PsumWithNds", "PSumPropis", "PSumNdsPropis", "PSumWithNdsPropis", "PSumPropisUSD", "PSumNdsPropisUSD", "PSumWithNdsPropisUSD", "Contract.NumContract", "Contract.Dat",
    "Contract.EnclosureOnlyInfo", "Contract.DayPay", "Contract.PayDat", "BlankSeries", "BlankNum"};
const char *const kFloatFields[] = {"Num", "Psum", "PsumNds", "PsumWithNds", "Contract.DayPay"};
const char *const kDateFields[] = {"Dat", "DatWire", "Contract.Dat", "Contract.PayDat"};
const char *const kLineFields[] = {"JobName", "FinUslugi.Name", "FinRaboty.EDIZ.NameShort", "Kol", "PriceInCur",
                                   "Psum", "RateNds", "PsumNds", "SumWithNDSInCur"};
} // namespace

TFormAccountReport::TFormAccountReport(QWidget *AOwner, const QString &Section)
    : TFormBaseReport(AOwner, Section)
{
    QStringList lineFields;
    for (const char *f : kLineFields)
        lineFields << QString::fromLatin1(f);
    m_lines = std::make_shared<TFinPrintRows>(S("frDBDataSetLines"), lineFields);
    setWindowTitle(S("Счета"));
    // The type comes from the two name lists above: "Contract.DayPay" is found in kFloatFields and
    // becomes Float, "ID" becomes LargeInt, and a name in neither list, such as "Rem", stays
    // String. A new numeric or date field must therefore be entered in two lists.
    for (const char *f : kMasterFields) {
        FieldType type = FieldType::String;
        for (const char *n : kFloatFields)
            if (qstrcmp(n, f) == 0)
                type = FieldType::Float;
        for (const char *n : kDateFields)
            if (qstrcmp(n, f) == 0)
                type = FieldType::DateTime;
        if (qstrcmp(f, "ID") == 0)
            type = FieldType::LargeInt;
        FDataset->AddField(QString::fromLatin1(f), type);
    }
}

void TFormAccountReport::FillPrintList()
{
    // Print mode: the one invoice the call names.
    const QVariant ids = DocIds;
    // DocIds may be a single id or a list; of a list (7, 8, 9) just 7 is printed, and an empty
    // list gives 0, which loads nothing.
    const QVariant first = ids.typeId() == QMetaType::QVariantList ? ids.toList().value(0) : ids;
    std::unique_ptr<TPDList> list(TPDList::CreateFor(GetPDListClass(), GetSession(), GetPDClass(), nullptr));
    if (first.toLongLong() != 0)
        TPDObject::CreateById(GetPDClass(), list.get(), first.toLongLong());
    ReportList.reset(list.release());
    QList<TPDObject *> rows;
    if (TpdFinAccount *doc = current())
        for (int i = 0; i < doc->AccountLineList()->Count(); ++i)
            rows << doc->AccountLineList()->Items(i);
    m_lines->Fill(rows);
}

TpdFinAccount *TFormAccountReport::current() const
{
    TPDList *list = ReportList.get();
    if (!list || list->Count() == 0)
        return nullptr;
    // The dataset's row can lie before the first or after the last record, so it is clamped: with
    // one invoice in the list, -1 and 1 both give row 0.
    const int row = qBound(0, frDBDataSet->current(), list->Count() - 1);
    return qobject_cast<TpdFinAccount *>(list->Items(row));
}

double TFormAccountReport::AverageRateNds(TpdFinAccount *Invoice)
{
    TPDList *lines = Invoice ? Invoice->AccountLineList() : nullptr;
    if (!lines || lines->Count() == 0)
        return 0;
    // A plain mean, not weighted by the sums: lines at 20 and 10 give 15 however large either line
    // is.
    double sum = 0;
    for (int i = 0; i < lines->Count(); ++i)
        sum += static_cast<TpdFinAccountLine *>(lines->Items(i))->RateNds();
    return sum / lines->Count();
}

bool TFormAccountReport::Resolve(const QString &Name, QVariant &Value)
{
    TpdFinAccount *doc = current();
    if (!doc)
        return false;
    const QString prefix = Name.left(6).toUpper();
    if (prefix == QLatin1String("ORGSRC") || prefix == QLatin1String("ORGTGT")) {
        TpdOrg *org = prefix == QLatin1String("ORGSRC") ? doc->OrgTo() : doc->OrgFrom();
        // mid(7) skips the six letters of the prefix and one separator, so "ORGSRC_UNN" asks for
        // "UNN". Without a counterparty the value is an empty string and the name still counts as
        // resolved.
        Value = org && org->GetID() != 0 ? org->ParamValue(Name.mid(7)) : QString();
        return true;
    }
    if (Name.compare(QLatin1String("BossName"), Qt::CaseInsensitive) == 0) {
        TPDObject *boss = GetBoss(GetSession());
        Value = boss ? boss->property("Name").toString() : QString();
        return true;
    }
    if (Name.compare(QLatin1String("NDSRate"), Qt::CaseInsensitive) == 0) {
        Value = AverageRateNds(doc);
        return true;
    }
    if (Name.compare(QLatin1String("NameJob"), Qt::CaseInsensitive) == 0) {
        QString text;
        TPDList *lines = doc->AccountLineList();
        // Each description is followed by ". ", the last one too: "A" and "B" give "A. B. ".
        for (int i = 0; i < lines->Count(); ++i)
            text += static_cast<TpdFinAccountLine *>(lines->Items(i))->JobName() + S(". ");
        Value = text;
        return true;
    }
    return false;
}

void TFormAccountReport::prepareTemplate()
{
    TfrxReport *r = frReport.get();
    LoadShippedPrintTemplate(this, r);
    // The lines' source shows whether the sources were added already, so that showing the form
    // again doesn't add them twice.
    if (!r->dataSource(m_lines->name())) {
        if (!r->dataSource(frDBDataSet->name()))
            r->addDataSource(frDBDataSet);
        r->addDataSource(m_lines);
    }
    // The resolver set before is kept and asked second, so the names known to Resolve win over it.
    const TfrxReport::ValueResolver inherited = r->valueResolver();
    r->setValueResolver([this, inherited](const QString &Name, QVariant &Value) {
        if (Resolve(Name, Value))
            return true;
        return inherited ? inherited(Name, Value) : false;
    });
}

void TFormAccountReport::FormShow()
{
    if (!TemplateLoaded)
        LoadDefaultTemplate();
    prepareTemplate();
    TFormBaseReport::FormShow();
}
