/*
 * Fills a report with payment orders and answers the template's names for them. The constructor
 * declares the printable fields to the dataset, with types read from the meta-objects.
 * FillPrintList loads the chosen orders into ReportList, and CurrentOrder picks from it the order
 * under the dataset cursor, so the amounts, words and organisation parameters follow the record
 * being printed. FormShow needs the template first, then the data source and the resolver, and
 * only then the base's own show.
 */
#include "bank_rep_pp.h"
#include "conventions.h"
#include "form_registry.h"
#include "frx_report.h"
#include "fw_bin.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include <QBuffer>
#include <QMetaProperty>

namespace {
QString S(const char *Text) { return QString::fromUtf8(Text); }

// The dataset type of a property path of Class ("BankTgt.Bank.Name").
FieldType typeOfPath(const QMetaObject *Class, const QString &Path)
{
    // Each part but the last moves on to the class of the linked object. For "BankTgt.Bank.Name"
    // the first two parts change mo, and the type of Name decides. An unknown property, or a part
    // that leads to no class, falls back to String.
    const QStringList parts = Path.split(QLatin1Char('.'));
    const QMetaObject *mo = Class;
    for (int i = 0; mo && i < parts.size(); ++i) {
        const int idx = mo->indexOfProperty(parts.at(i).toLatin1().constData());
        if (idx < 0)
            return FieldType::String;
        const QMetaProperty p = mo->property(idx);
        if (i + 1 < parts.size()) {
            mo = p.metaType().metaObject();
            continue;
        }
        switch (p.metaType().id()) {
        case QMetaType::Double:
            // Dates are kept as doubles, so only the class info "Type.<property>" tells them from
            // numbers. Its presence is enough; its value is not read.
            return mo->indexOfClassInfo((QByteArray("Type.") + p.name()).constData()) >= 0 ? FieldType::DateTime
                                                                                           : FieldType::Float;
        case QMetaType::LongLong:
            return FieldType::LargeInt;
        case QMetaType::Int:
            return FieldType::Integer;
        default:
            return FieldType::String;
        }
    }
    return FieldType::String;
}

// Names or dotted property paths starting at the order. A misspelt path raises no error:
// typeOfPath declares it as String.
const char *const kFields[] = {
    "ID", "BankSrcId", "BankSrc.BankKod", "BankSrc.BankName", "BankSrc.City.Name", "SrcBankAccKor", "SrcOrgAccount",
    "BankSrc.Bank.Kod", "BankSrc.Bank.Name", "BankSrc.Bank.Swift", "BankSrc.Bank.City.Name",
    "BankSrc.Bank.Country.Name", "BankTgt.BankKod", "TgtBankName", "TgtBankCity", "TgtBankMfo", "TgtBankCor",
    "TgtOrgAccount", "BankTgt.Bank.Kod", "BankTgt.Bank.Name", "BankTgt.Bank.Swift", "BankTgt.Bank.City.Name",
    "BankTgt.Bank.Country.Name", "TgtBankAccKor", "BankTgt.BankAccKor", "BankTgt.BankKorr.Adress",
    "BankTgt.BankKorr.Kod", "BankTgt.BankKorr.Name", "BankTgt.BankKorr.City.Name", "BankTgt.BankKorr.Country.Name",
    "Org.Country.Kod", "OrgCurrent.Country.Kod", "CurrencyId", "Currency.KodDigital", "Dat", "Description",
    "DatNumDoc", "DatNumRas", "Express", "NumPlat", "KodPlat", "KodPlatech", "KodTovara", "NaznPlat", "Num", "Nds",
    "PerevodZaShet", "PercentNds", "ResField", "Summa", "TermPlat", "VidPlat", "VidOp", "OrgId", "Org.CountryID",
    "Info1", "Info2", "Info3", "Info4", "Info5", "Info6", "Info7", "Info8", "CurrencyKonvID",
    "CurrencyKonv.KodDigital", "CurrencyKonv.Kod", "KursKonv", "PSumKonv", "AccTransfer.BankAcc",
    "Org.Country.NameLat", "Org.Country.KodDigital", "Org.Country.Name",
    // what the shipped template prints besides
    "Org.Name", "Org.UNN", "OrgCurrent.Name", "OrgCurrent.UNN", "BankSrc.BankAcc", "BankTgt.BankAcc",
    "Currency.Kod"};
} // namespace

QString BankSummaCur(double Summa, int Decimals)
{
    // Traced for 1234567.89 with Decimals 2 and a comma as separator: tail ",89" and integer
    // "1234567", then "567 ,89" and "1234", then "234 567 ,89" and "1", which join as "1 234 567
    // ,89".
    const QChar sep = FormatSettings().DecimalSeparator;
    QString text = FormatFloat(S("0.####"), Summa);
    QString integer = text, tail;
    // Decimals only switches the decimals on; any positive value gives two figures. The format
    // drops trailing zeros, so they are put back: "5" becomes "5,00" and "5,5" becomes "5,50".
    if (Decimals > 0) {
        int p = text.indexOf(sep);
        if (p < 0) {
            text += sep + S("00");
            p = text.indexOf(sep);
        } else if (text.size() - p - 1 == 1) {
            text += QLatin1Char('0');
        }
        tail = text.mid(p, 3);
        integer = text.left(p);
    }
    while (integer.size() >= 3) {
        tail = integer.right(3) + QLatin1Char(' ') + tail;
        integer.chop(3);
    }
    return integer + QLatin1Char(' ') + tail;
}

TFormBankRepPP::TFormBankRepPP(QWidget *AOwner, const QString &Section) : TFormBaseReport(AOwner, Section)
{
    setWindowTitle(S("Платежное поручение"));
    for (const char *f : kFields)
        FDataset->AddField(S(f), typeOfPath(GetPDClass(), S(f)));
}

void TFormBankRepPP::FillPrintList()
{
    QVariantList ids;
    // DocIds may hold a list or one id; a single id is wrapped, and a null value leaves the report
    // without orders.
    if (RunMode == 99 || DocIds.typeId() == QMetaType::QVariantList)
        ids = DocIds.toList();
    else if (!DocIds.isNull())
        ids = {DocIds};
    std::unique_ptr<TPDList> list(TPDList::CreateFor(GetPDListClass(), GetSession(), GetPDClass(), nullptr));
    for (const QVariant &id : ids)
        TPDObject::CreateById(GetPDClass(), list.get(), id.toLongLong());
    // The new list replaces the former one only after every order has been loaded into it.
    ReportList.reset(list.release());
}

TpdBankPdDocCur *TFormBankRepPP::CurrentOrder() const
{
    TPDList *list = ReportList.get();
    if (!list || list->Count() == 0)
        return nullptr;
    // Outside the rows the nearest order is taken: -1 gives the first, a position past the end the
    // last. The empty list has to be excluded above, as the upper bound would be -1.
    const int row = qBound(0, frDBDataSet->current(), list->Count() - 1);
    return qobject_cast<TpdBankPdDocCur *>(list->Items(row));
}

void TFormBankRepPP::EvalReportFunction(const QString &Name, const QVariant &P1, const QVariant &P2,
                                        const QVariant &P3, QVariant &Value)
{
    TFormBaseReport::EvalReportFunction(Name, P1, P2, P3, Value);
    if (Name.compare(QLatin1String("ToText"), Qt::CaseInsensitive) != 0)
        return;
    // In the currency of the order being printed, whatever the template passes.
    TpdBankPdDocCur *order = CurrentOrder();
    // Replaces whatever the base has put into Value. Only P1, the amount, is used; without an
    // order the text is empty.
    Value = order ? order->Currency()->PSumToText(P1.toDouble(), false, false, S(" ")) : QString();
}

bool TFormBankRepPP::Resolve(const QString &Name, QVariant &Value)
{
    TpdBankPdDocCur *order = CurrentOrder();
    if (!order)
        return false;
    if (Name.compare(QLatin1String("SummaCur"), Qt::CaseInsensitive) == 0) {
        Value = BankSummaCur(order->Summa(), order->Currency()->RoundTo());
        return true;
    }
    const QString prefix = Name.left(6).toUpper();
    if (prefix == QLatin1String("ORGSRC") || prefix == QLatin1String("ORGTGT")) {
        TpdOrg *org = prefix == QLatin1String("ORGSRC") ? order->Org() : order->OrgCurrent();
        // Position 7 skips the six letters of the prefix and one separating character. A missing
        // organisation gives an empty text and still counts as resolved, so the name does not go
        // on to the inherited resolver.
        Value = org && org->GetID() != 0 ? org->ParamValue(Name.mid(7)) : QString();
        return true;
    }
    return false;
}

void TFormBankRepPP::prepareTemplate()
{
    TfrxReport *r = frReport.get();
    // The stored template serves only when the report still has no pages, so a template loaded
    // earlier is kept.
    if (r->pages().isEmpty()) {
        const QByteArray shipped = VeltraStore().GetBytes(S("DocReports\\TFormBankRepPP.frf"));
        if (!shipped.isEmpty()) {
            QByteArray data = shipped;
            QBuffer in(&data);
            in.open(QIODevice::ReadOnly);
            r->load(in);
            BindReport(r);
        }
    }
    if (!r->dataSource(frDBDataSet->name()))
        r->addDataSource(frDBDataSet);
    // Taken before the replacement and held by value in the lambda, so names that Resolve declines
    // still reach the earlier resolver.
    const TfrxReport::ValueResolver inherited = r->valueResolver();
    r->setValueResolver([this, inherited](const QString &Name, QVariant &Value) {
        if (Resolve(Name, Value))
            return true;
        return inherited ? inherited(Name, Value) : false;
    });
}

void TFormBankRepPP::FormShow()
{
    if (!TemplateLoaded)
        LoadDefaultTemplate();
    prepareTemplate();
    TFormBaseReport::FormShow();
}

void registerBankRepPP()
{
    RegisterFormClass(TFormClassOf<TFormBankRepPP>(), QString());
    RegisterReportForm(TFormClassOf<TFormBankRepPP>(), S("Платежное поручение"));
}
