/*
 * Feeds the invoice print forms: loads the documents chosen for a run, offers them as a master
 * source with their lines as a detail source, and answers template variables that are not plain
 * fields. TJkkRepSupport does the shared work, and each form gives it the field paths of its
 * master and lines. FillPrintList fills the form's ReportList and takes the line rows from it.
 * PrepareTemplate attaches the sources and the variable resolver before the base class's FormShow
 * runs. Resolve reads the invoice the master source currently stands on.
 */
#include "jkk_rep_account_docs.h"
#include "conventions.h"
#include "fw_dm_object.h"
#include "frx_report.h"
#include "fw_bin.h"
#include "fw_pd_list_dataset.h"
#include "jkk_ui_columns.h"
#include "sprstd_pd_banks.h"
#include <QBuffer>
#include <QMetaProperty>

// The lines of every printed invoice, tied to the master by the invoice's ID.
class TJkkLinesSource : public TfrxDataSource
{
public:
    TJkkLinesSource(const QStringList &Fields) : TfrxDataSource(QStringLiteral("frDBDataSetLines")), m_fields(Fields)
    {
        // Added here because setMaster matches DocId with the master's ID; callers do not list it.
        m_fields.prepend(QStringLiteral("DocId"));
    }
    // Collects the lines of all invoices at once, in invoice order; the master link later picks
    // out those of one. Two invoices with 3 and 2 lines give rows 0 to 2 and 3 to 4.
    void Fill(TPDList *Invoices)
    {
        m_rows.clear();
        for (int i = 0; Invoices && i < Invoices->Count(); ++i)
            if (auto *doc = qobject_cast<TpdFlowDocDatNum *>(Invoices->Items(i)))
                for (int j = 0; j < doc->Lines()->Count(); ++j)
                    m_rows << doc->Lines()->Items(j);
    }
    int fieldCount() const override { return m_fields.size(); }
    QString fieldName(int Field) const override { return m_fields.at(Field); }
    int rowCount() override { return m_rows.size(); }
    // Follows a dotted path through the line's properties: "JkkRoom.Num" reads JkkRoom as an
    // object, then its Num. A row out of range, a destroyed line or an empty link on the way gives
    // an empty value.
    QVariant value(int Row, int Field) override
    {
        QObject *o = m_rows.value(Row);
        const QStringList path = m_fields.at(Field).split(QLatin1Char('.'));
        for (int i = 0; o && i < path.size(); ++i) {
            const QVariant v = o->property(path.at(i).toLatin1().constData());
            if (i == path.size() - 1)
                return v;
            o = v.value<QObject *>();
        }
        return QVariant();
    }

private:
    QStringList m_fields;
    // The rows are not owned; QPointer turns null when a line is destroyed, so rows left from a
    // replaced print list do not dangle.
    QList<QPointer<TPDObject>> m_rows;
};

namespace {
// Null when the organisation is missing, has ID 0 or has no accounts; callers then print an empty
// text.
TpdOrgBankAcc *firstAccount(TpdOrg *Org)
{
    if (!Org || Org->GetID() == 0)
        return nullptr;
    TpdOrgBankAccList *accs = Org->BankAccs();
    return accs && accs->Count() > 0 ? static_cast<TpdOrgBankAcc *>(accs->Items(0)) : nullptr;
}

TpdOrg *orgOf(QObject *Doc, const char *Property)
{
    return qobject_cast<TpdOrg *>(Doc->property(Property).value<QObject *>());
}
} // namespace

TJkkRepSupport::TJkkRepSupport(TFormBaseReport *Form, const QStringList &MasterFields, const QStringList &LineFields)
    : m_form(Form), m_lineFields(LineFields)
{
    for (const QString &f : MasterFields)
        Form->FDataset->AddField(f, jkkui::typeOfPath(Form->FormClass()->GetPDClass(), f, FieldType::String));
    m_lines = std::make_shared<TJkkLinesSource>(LineFields);
}

void TJkkRepSupport::FillPrintList(const QMetaObject *DocClass, const QMetaObject *ListClass)
{
    QVariantList ids;
    // In mode 1 a single identifier such as 17 becomes a list of one. Other modes leave ReportList
    // as it was.
    if (m_form->RunMode == 99)
        ids = m_form->DocIds.toList();
    else if (m_form->RunMode == 1)
        ids = m_form->DocIds.typeId() == QMetaType::QVariantList ? m_form->DocIds.toList() : QVariantList{m_form->DocIds};
    else
        return;
    // Held locally until every invoice is loaded, so an exception frees the partial list and keeps
    // the previous ReportList.
    std::unique_ptr<TPDList> list(TPDList::CreateFor(ListClass, m_form->GetSession(), DocClass, nullptr));
    for (const QVariant &id : ids)
        TPDObject::CreateById(DocClass, list.get(), id.toLongLong());
    m_form->ReportList.reset(list.release());
    // Must follow the reset, since the rows are read from the new list's invoices.
    m_lines->Fill(m_form->ReportList.get());
}

void TJkkRepSupport::PrepareTemplate()
{
    TfrxReport *r = m_form->frReport.get();
    // Only a report still without pages takes the shipped template, stored under the form's class
    // name, such as TFormJkkRepAccountRentDoc.frf.
    if (r->pages().isEmpty()) {
        const QString name = QLatin1String(m_form->metaObject()->className()) + QStringLiteral(".frf");
        const QByteArray shipped = VeltraStore().GetBytes(QStringLiteral("DocReports\\") + name);
        if (!shipped.isEmpty()) {
            QByteArray data = shipped;
            QBuffer in(&data);
            in.open(QIODevice::ReadOnly);
            r->load(in);
            m_form->BindReport(r);
        }
    }
    // The lookup by name keeps a second call from adding the sources again. With the link, the
    // master invoice with ID 12 brings only the lines whose DocId is 12.
    if (!r->dataSource(m_lines->name())) {
        r->addDataSource(m_form->frDBDataSet);
        r->addDataSource(m_lines);
        m_lines->setMaster(m_form->frDBDataSet.get(), QStringLiteral("ID"), QStringLiteral("DocId"));
    }
    // The earlier resolver is asked only when Resolve returns false, so names answered here win.
    // The lambda keeps this object's address, so the object must stay in place while the report
    // can resolve names.
    const TfrxReport::ValueResolver inherited = r->valueResolver();
    r->setValueResolver([this, inherited](const QString &Name, QVariant &Value) {
        if (Resolve(Name, Value))
            return true;
        return inherited ? inherited(Name, Value) : false;
    });
}

TpdFlowDocDatNum *TJkkRepSupport::current() const
{
    TPDList *list = m_form->ReportList.get();
    // Checked before the clamp, because a count of 0 would put the upper bound at -1, below the
    // lower one. With 3 invoices, position -1 gives row 0 and position 3 gives row 2.
    if (!list || list->Count() == 0)
        return nullptr;
    const int row = qBound(0, m_form->frDBDataSet->current(), list->Count() - 1);
    return qobject_cast<TpdFlowDocDatNum *>(list->Items(row));
}

bool TJkkRepSupport::Resolve(const QString &Name, QVariant &Value)
{
    TpdFlowDocDatNum *doc = current();
    if (!doc)
        return false;
    // The first six letters choose the organisation and the text from the eighth character on
    // names its parameter: "OrgSrc.Name" asks Org for "Name", "OrgTgt.Name" asks CurrentOrg.
    const QString prefix = Name.left(6).toUpper();
    if (prefix == QLatin1String("ORGSRC") || prefix == QLatin1String("ORGTGT")) {
        TpdOrg *org = orgOf(doc, prefix == QLatin1String("ORGSRC") ? "Org" : "CurrentOrg");
        Value = org ? org->ParamValue(Name.mid(7)) : QString();
        // The window's own variables may still answer the name.
        m_form->ResolveReportVariable(Name, Value);
        return true;
    }
    if (Name.compare(QLatin1String("BankAcc"), Qt::CaseInsensitive) == 0 ||
        Name.compare(QLatin1String("Bank"), Qt::CaseInsensitive) == 0) {
        TpdOrgBankAcc *acc = firstAccount(orgOf(doc, "CurrentOrg"));
        if (!acc)
            Value = QString();
        else
            Value = Name == QLatin1String("BankAcc") ? acc->BankAcc() : acc->Bank()->Name();
        return true;
    }
    // This one describes the account of Org, while Bank and BankAcc above describe that of
    // CurrentOrg.
    if (Name.compare(QLatin1String("MyBankAcc"), Qt::CaseInsensitive) == 0) {
        TpdOrgBankAcc *acc = firstAccount(orgOf(doc, "Org"));
        Value = acc ? acc->BankAcc() + QStringLiteral(" в ") + acc->Bank()->Name() : QString();
        return true;
    }
    if (Name.compare(QLatin1String("PsumNds"), Qt::CaseInsensitive) == 0 ||
        Name.compare(QLatin1String("PsumSNds"), Qt::CaseInsensitive) == 0) {
        const char *field = Name == QLatin1String("PsumNds") ? "PsumNdsCurr" : "PsumSNdsCurr";
        auto *currency = qobject_cast<TpdCurrency *>(doc->property("Currency").value<QObject *>());
        // The line amounts are added first and rounded once in the invoice's currency, so figure
        // and words show the same total. Without a currency the sum stays unrounded and no words
        // follow.
        double sum = 0;
        for (int i = 0; i < doc->Lines()->Count(); ++i)
            sum += doc->Lines()->Items(i)->property(field).toDouble();
        if (currency)
            sum = currency->Round(sum);
        Value = FloatToStr(sum) + QLatin1Char(' ') +
                (currency ? currency->PSumToText(sum, true, false, QStringLiteral(" ")) : QString());
        return true;
    }
    return false;
}

// ---- the forms

TFormJkkRepAccountRentDoc::TFormJkkRepAccountRentDoc(QWidget *AOwner, const QString &Section)
    : TFormBaseReport(AOwner, Section),
      Rep(this,
          {QStringLiteral("ID"), QStringLiteral("Contract.NumContract"), QStringLiteral("Org.WholeName"),
           QStringLiteral("Dat"), QStringLiteral("Num"), QStringLiteral("CurrentOrg.PhoneFax"),
           QStringLiteral("Org.PhoneFax"), QStringLiteral("CurrentOrg.UNN"), QStringLiteral("Org.Name"),
           QStringLiteral("Org.MailAddress"), QStringLiteral("JkkBuilding.Adress"), QStringLiteral("Org.OKPO"),
           QStringLiteral("Org.UNN"), QStringLiteral("Month.Name"), QStringLiteral("Year"), QStringLiteral("AccDat"),
           QStringLiteral("Contract.Dat"), QStringLiteral("Currency.Kod"), QStringLiteral("MoneyControl.SaldoDCur"),
           QStringLiteral("MoneyControl.SaldoKCur"), QStringLiteral("MoneyControl.Currency.Kod")},
          {QStringLiteral("ID"), QStringLiteral("KolDay"), QStringLiteral("PercentNds"), QStringLiteral("PsumNdsCurr"),
           QStringLiteral("PsumSNdsCurr"), QStringLiteral("JkkRoom.Num"), QStringLiteral("JkkRoom.Floor"),
           QStringLiteral("RentSpace"), QStringLiteral("Cost1m2")})
{
    setWindowTitle(QStringLiteral("Счёт за аренду"));
}

void TFormJkkRepAccountRentDoc::FormShow()
{
    // A template already loaded is kept; otherwise the default is tried, and PrepareTemplate falls
    // back to the shipped one.
    if (!TemplateLoaded)
        LoadDefaultTemplate();
    Rep.PrepareTemplate();
    TFormBaseReport::FormShow();
}

TFormJkkRepAccountCostDoc::TFormJkkRepAccountCostDoc(QWidget *AOwner, const QString &Section)
    : TFormBaseReport(AOwner, Section),
      Rep(this,
          {QStringLiteral("ID"), QStringLiteral("Dat"), QStringLiteral("Num"), QStringLiteral("CurrentOrg.PhoneFax"),
           QStringLiteral("CurrentOrg.UNN"), QStringLiteral("Month.Name"), QStringLiteral("AccDat"),
           QStringLiteral("Year"), QStringLiteral("MoneyControl.Currency.Kod"),
           QStringLiteral("MoneyControl.SaldoDCur"), QStringLiteral("MoneyControl.SaldoKCur"),
           QStringLiteral("Contract.Num"), QStringLiteral("Contract.NumContract"), QStringLiteral("CurrencyId"),
           QStringLiteral("Currency.Name"), QStringLiteral("Currency.Kod"), QStringLiteral("CurrentOrg.InfoContakt1"),
           QStringLiteral("Contract.Dat"), QStringLiteral("CurrentOrg.WholeName"), QStringLiteral("JkkBuildingId"),
           QStringLiteral("JkkBuilding.Adress")},
          {QStringLiteral("ID"), QStringLiteral("FinRaboty.Name"), QStringLiteral("KolDay"), QStringLiteral("Kol"),
           QStringLiteral("CostCurr"), QStringLiteral("PsumCurr"), QStringLiteral("PercentNds"),
           QStringLiteral("PsumNdsCurr"), QStringLiteral("PsumSNdsCurr"), QStringLiteral("EDIZName")})
{
    setWindowTitle(QStringLiteral("Исполнительный счёт"));
}

void TFormJkkRepAccountCostDoc::FormShow()
{
    if (!TemplateLoaded)
        LoadDefaultTemplate();
    // Comes before the base class's FormShow, which thus starts with the sources and variables in
    // place.
    Rep.PrepareTemplate();
    TFormBaseReport::FormShow();
}
