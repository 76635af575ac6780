/*
 * Prints finance documents from report templates and also reports cash balances on a date. Each
 * document form names its header and line fields as property paths in its constructor through
 * Declare; FillPrintList then loads the document and flattens its lines into rows, and FormShow
 * binds the template to both. Names the template asks for that are not fields go through Resolve,
 * and function calls go through EvalReportFunction, where a form handles its own names and passes
 * the rest to its base. Declare has to come before the form is filled or shown, because the later
 * steps test what it left behind. The cash form stands apart: it has no document and builds its
 * list from the chosen date. The function at the end makes the forms known to the program.
 */
#include "fin_print_forms.h"
#include "conventions.h"
#include "fw_dm_object.h"
#include "frx_dataset.h"
#include "frx_report.h"
#include "fw_bin.h"
#include "fw_functions.h"
#include "fw_pd_list_dataset.h"
#include "fw_prop_path_type.h"
#include "grid_editors.h"
#include "refbooks_constants.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_org.h"
#include <QBuffer>
#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <cmath>

// The lines of every printed document, tied to the header by its ID.
class TFinLinesSource : public TfrxDataSource
{
public:
    // Fields are the property paths of a line, in the order in which the template sees them.
    explicit TFinLinesSource(const QStringList &Fields) : TfrxDataSource(QStringLiteral("frDBDataSetLines")), m_fields(Fields)
    {
        // The document's ID takes position 0, which value() relies on, and every path moves up by
        // one. With the fields JobName and Kol, field 1 is JobName and field 2 is Kol.
        m_fields.prepend(QStringLiteral("DocId"));
    }
    // Rebuilds the rows, document by document, in the order Lines returns them. Document 7 with
    // two lines and document 9 with one give the IDs 7, 7, 9. A document without lines adds no
    // row, and a null Docs leaves the source empty. Only pointers are stored, so values are read
    // from the lines when the report asks for them.
    void Fill(TPDList *Docs, const std::function<QList<QObject *>(TPDObject *)> &Lines)
    {
        m_rows.clear();
        for (int i = 0; Docs && i < Docs->Count(); ++i)
            for (QObject *line : Lines(Docs->Items(i)))
                m_rows.append({Docs->Items(i)->GetID(), line});
    }
    int fieldCount() const override { return m_fields.size(); }
    QString fieldName(int Field) const override { return m_fields.at(Field); }
    int rowCount() override { return m_rows.size(); }
    QVariant value(int Row, int Field) override
    {
        const Row_ &r = m_rows.at(Row);
        if (Field == 0)
            return QVariant::fromValue<qint64>(r.docId);
        // A line object deleted since Fill reads as an empty value.
        return r.line ? PropPathValue(r.line, m_fields.at(Field)) : QVariant();
    }

private:
    // The ID is held as a value and the line as a guarded pointer, which turns null when its
    // object is destroyed. This matters while FillPrintList has already replaced ReportList but
    // has not yet refilled the rows.
    struct Row_
    {
        TObjectID docId;
        QPointer<QObject> line;
    };
    QStringList m_fields;
    QList<Row_> m_rows;
};

namespace {
// The default line provider for Declare. The list is new, but the objects in it still belong to
// the document, so a caller may reorder the list and must not delete the items. A document of
// another class gives an empty list.
QList<QObject *> linesOf(TPDObject *Doc)
{
    QList<QObject *> out;
    auto *doc = qobject_cast<TpdFlowDocDatNum *>(Doc);
    for (int i = 0; doc && i < doc->Lines()->Count(); ++i)
        out << doc->Lines()->Items(i);
    return out;
}

// Reads the property by name, so one helper serves different document classes. A missing property,
// an empty one or an object that is not a TpdOrg all give null. Doc itself must not be null.
TpdOrg *orgOf(TPDObject *Doc, const char *Property)
{
    return qobject_cast<TpdOrg *>(Doc->property(Property).value<QObject *>());
}

// A date argument of a template function as days.
TDateTime daysOf(const QVariant &V)
{
    // The argument's type is known only at run time, since templates pass variants. Numbers count
    // as days already, so 2.5 stays 2.5. An empty value and text that can't be read as a date both
    // give 0.
    switch (V.typeId()) {
    case QMetaType::QDate: return dt::fromDate(V.toDate());
    case QMetaType::QDateTime: return dt::fromDateTime(V.toDateTime());
    case QMetaType::QString: {
        TDateTime d = 0;
        return TryStrToDate(V.toString(), d) ? d : 0;
    }
    default: return V.toDouble();
    }
}
} // namespace

// ORGSRC stands for the organisation of the document, ORGTGT for the current organisation of the
// session. The 8 is the position, counted from 1, where the parameter code begins: six letters of
// prefix, one separating character, then the code. ORGSRC_UNN therefore asks for UNN.
QList<TFinOrgPrefix> FinOrgSrcTgtPrefixes()
{
    return {{QStringLiteral("ORGSRC"), 8, [](TPDObject *Doc) { return orgOf(Doc, "Org"); }},
            {QStringLiteral("ORGTGT"), 8,
             [](TPDObject *Doc) { return qobject_cast<TpdOrg *>(GetCurrentOrg(Doc->Session())); }}};
}

// ---- TFormFinDocPrint

TFormFinDocPrint::TFormFinDocPrint(QWidget *AOwner, const QString &Section) : TFormBaseReport(AOwner, Section) {}

TFormFinDocPrint::~TFormFinDocPrint() = default;

// Call it once, from the constructor: a second call would add the header fields again. Lines
// decides whether there is a detail part. When it is empty, LineFields is ignored and no lines
// source is made, and FillPrintList and prepareTemplate then skip their work on it.
void TFormFinDocPrint::Declare(const QMetaObject *Class, const QStringList &HeaderFields, const QStringList &LineFields,
                               std::function<QList<QObject *>(TPDObject *)> Lines)
{
    m_class = Class;
    // ID is added before the form's own fields, because prepareTemplate links the lines to the
    // header through it. The type of each field is worked out from its property path in Class.
    for (const QString &f : QStringList{QStringLiteral("ID")} + HeaderFields)
        FDataset->AddField(f, PropPathFieldType(Class, f, FieldType::String));
    if (Lines) {
        m_lines = std::move(Lines);
        m_source = std::make_shared<TFinLinesSource>(LineFields);
    }
}

// Loads one document, even when DocIds holds a list: only its first entry is used. An empty list
// or an ID of 0 leaves ReportList empty, and CurrentDoc then returns null.
void TFormFinDocPrint::FillPrintList()
{
    const TFormClass *cls = FormClass();
    const QVariant id = DocIds.typeId() == QMetaType::QVariantList ? DocIds.toList().value(0) : DocIds;
    std::unique_ptr<TPDList> list(TPDList::CreateFor(cls->GetPDListClass(), GetSession(), cls->GetPDClass(), nullptr));
    // The returned pointer is not kept, since the list is passed along to hold the object. The
    // class given to Declare goes before the form's own.
    if (id.toLongLong() != 0)
        TPDObject::CreateById(m_class ? m_class : cls->GetPDClass(), list.get(), id.toLongLong());
    // The new list has to be in place before the lines are filled, because Fill walks ReportList.
    ReportList.reset(list.release());
    if (m_source)
        m_source->Fill(ReportList.get(), m_lines);
}

// Gives the document that names and functions of the template refer to.
TPDObject *TFormFinDocPrint::CurrentDoc() const
{
    TPDList *list = ReportList.get();
    if (!list || list->Count() == 0)
        return nullptr;
    // The report's position can lie outside the list, so it is pulled to the nearest document:
    // with one document, both -1 and 1 give index 0. The empty list has to be caught above,
    // because qBound needs a lower bound that is not greater than the upper one.
    return list->Items(qBound(0, frDBDataSet->current(), list->Count() - 1));
}

// Asks the same provider that fills the lines source, so a form that sorts its lines gets them
// here in the printed order. Without a document or a provider the list is empty.
QList<QObject *> TFormFinDocPrint::PrintedLines()
{
    TPDObject *doc = CurrentDoc();
    return doc && m_lines ? m_lines(doc) : QList<QObject *>();
}

// The template must be loaded and bound before the base shows the form, so these steps come first.
void TFormFinDocPrint::FormShow()
{
    if (!TemplateLoaded)
        LoadDefaultTemplate();
    prepareTemplate();
    TFormBaseReport::FormShow();
}

// Makes the template ready in three steps: find one, attach the data, and add the names this form
// can resolve.
void TFormFinDocPrint::prepareTemplate()
{
    TfrxReport *r = frReport.get();
    if (r->pages().isEmpty()) {
        // The template the program ships, when the reports folder has none.
        const QString name = QLatin1String(metaObject()->className()) + QStringLiteral(".frf");
        // The file name comes from the class of the form, so a form named TFormRepFinDover looks
        // for TFormRepFinDover.frf. Renaming a class means renaming its template too. If nothing
        // is stored under that name, the report stays without pages.
        QByteArray data = VeltraStore().GetBytes(QStringLiteral("DocReports\\") + name);
        if (!data.isEmpty()) {
            QBuffer in(&data);
            in.open(QIODevice::ReadOnly);
            r->load(in);
        }
    }
    BindReport(r);
    // Looking the source up by name keeps a second showing from adding both data sources again.
    // Forms declared without lines skip this block.
    if (m_source && !r->dataSource(m_source->name())) {
        r->addDataSource(frDBDataSet);
        r->addDataSource(m_source);
        // Ties each header record to the rows with its ID in DocId. Without the link, lines of
        // different documents could not be told apart.
        m_source->setMaster(frDBDataSet.get(), QStringLiteral("ID"), QStringLiteral("DocId"));
    }
    // Read before the resolver is replaced and captured by value, so the earlier one stays
    // callable. It is asked first, and Resolve gets only the names it didn't answer. The lambda
    // uses this, so the report must not call it once the form is gone.
    const TfrxReport::ValueResolver inherited = r->valueResolver();
    r->setValueResolver([this, inherited](const QString &Name, QVariant &Value) {
        if (inherited && inherited(Name, Value))
            return true;
        return Resolve(Name, Value);
    });
}

// Answers names made of a prefix and a parameter code. False means the name is not ours, or that
// there is no document to ask.
bool TFormFinDocPrint::Resolve(const QString &Name, QVariant &Value)
{
    TPDObject *doc = CurrentDoc();
    if (!doc)
        return false;
    for (const TFinOrgPrefix &p : Prefixes) {
        // Only the name is turned to upper case, so entries in Prefixes have to be written in
        // capitals. The first match wins.
        if (Name.left(p.Prefix.size()).toUpper() != p.Prefix)
            continue;
        TpdOrg *org = p.Org(doc);
        // CodeFrom counts from 1 and mid() from 0, hence the subtraction. For ORGPOTR_UNN with
        // CodeFrom 9, mid(8) gives UNN. A missing organisation gives an empty text and still
        // counts as answered, so the template prints a blank.
        Value = org && org->HasID() ? org->ParamValue(Name.mid(p.CodeFrom - 1)) : QString();
        return true;
    }
    return false;
}

// ---- the document forms

TFormFinEntAccountsPrint::TFormFinEntAccountsPrint(QWidget *AOwner, const QString &Section)
    : TFormFinDocPrint(AOwner, Section)
{
    // Forms derived from this one inherit the two prefixes and need not set them again.
    Prefixes = FinOrgSrcTgtPrefixes();
}

TFormFinEntAccountsDocRepAct::TFormFinEntAccountsDocRepAct(QWidget *AOwner, const QString &Section)
    : TFormFinEntAccountsPrint(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Акт выполненных работ"));
    const QStringList orgs = {QStringLiteral("UNN"), QStringLiteral("WholeName"), QStringLiteral("MailAddress")};
    QStringList head = {QStringLiteral("BlankSerie"), QStringLiteral("BlankNum"), QStringLiteral("Dat"),
                        QStringLiteral("Num"),        QStringLiteral("Info"),     QStringLiteral("Psum"),
                        QStringLiteral("PsumNds"),    QStringLiteral("PsumSNds")};
    // Each field is added twice, once for our side and once for the other, so UNN becomes
    // CurrentOrg.UNN and Org.UNN.
    for (const QString &f : orgs)
        head << QStringLiteral("CurrentOrg.") + f << QStringLiteral("Org.") + f;
    for (const char *f : {"DatBeg", "CurrentBankAccInfo", "BankAcc.Name", "BankAccInfo", "PersonalInfo", "NumFull",
                          "NumContract", "Num", "DatReg", "Director"})
        head << QStringLiteral("FinEntContract.") + QLatin1String(f);
    for (const char *f : {"Dat", "Num", "DatBeg"})
        head << QStringLiteral("FinEntPriceDoc.") + QLatin1String(f);
    for (const char *f : {"DatBeg", "Rem", "Name", "DatClose", "DatEnd", "Num", "Dat"})
        head << QStringLiteral("Contract.") + QLatin1String(f);
    Declare(&TpdFinEntAccountsDocBn::staticMetaObject, head,
            {QStringLiteral("FinEntRaboty.Name"), QStringLiteral("FinEntRaboty.Ediz.NameShort"), QStringLiteral("Cost"),
             QStringLiteral("Kol"), QStringLiteral("Psum"), QStringLiteral("PercentNds"), QStringLiteral("PsumNds"),
             QStringLiteral("PsumSNds"), QStringLiteral("RegDat"), QStringLiteral("Info")},
            [](TPDObject *Doc) {
                // linesOf returns a new list, so sorting it leaves the order inside the document
                // alone.
                QList<QObject *> lines = linesOf(Doc);
                // By work name, then price, then VAT rate.
                std::stable_sort(lines.begin(), lines.end(), [](QObject *a, QObject *b) {
                    const QString na = PropPathValue(a, QStringLiteral("FinEntRaboty.Name")).toString();
                    const QString nb = PropPathValue(b, QStringLiteral("FinEntRaboty.Name")).toString();
                    // Names that differ only in case count as one work, and the price decides
                    // next. Of "Repair" at 10 with 20 percent and "repair" at 10 with 0 percent,
                    // the second comes first. Lines equal in all three keep their document order,
                    // thanks to the stable sort.
                    if (const int c = QString::compare(na, nb, Qt::CaseInsensitive); c != 0)
                        return c < 0;
                    const double ca = a->property("Cost").toDouble(), cb = b->property("Cost").toDouble();
                    // The prices are compared exactly on purpose of order: treating close prices
                    // as equal would not be transitive, and std::stable_sort requires a consistent
                    // ordering.
                    if (ca != cb)
                        return ca < cb;
                    return a->property("PercentNds").toDouble() < b->property("PercentNds").toDouble();
                });
                return lines;
            });
}

void TFormFinEntAccountsPrint::EvalReportFunction(const QString &Name, const QVariant &P1, const QVariant &P2,
                                                  const QVariant &P3, QVariant &Value)
{
    // ToText with one argument: the document's own currency.
    if (Name.compare(QLatin1String("ToText"), Qt::CaseInsensitive) == 0 && P2.toDouble() == 0) {
        // Emptied first, so a document of another class or without a currency prints nothing. An
        // omitted second argument reads as 0, and so does an explicit 0; any other number goes on
        // to the base version.
        Value = QString();
        auto *doc = qobject_cast<TpdFinEntAccountsDoc *>(CurrentDoc());
        TpdCurrency *cur = doc ? doc->RoundCurrency() : nullptr;
        if (cur && cur->HasID())
            Value = cur->SumPropis(false, P1.toDouble()).trimmed();
        return;
    }
    TFormFinDocPrint::EvalReportFunction(Name, P1, P2, P3, Value);
}

TFormFinEntAccountsDocRepNds::TFormFinEntAccountsDocRepNds(QWidget *AOwner, const QString &Section)
    : TFormFinEntAccountsPrint(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Счет фактура по НДС"));
    QStringList head = {QStringLiteral("BlankSerie"), QStringLiteral("BlankNum"), QStringLiteral("Dat"),
                        QStringLiteral("Num"),        QStringLiteral("Psum"),     QStringLiteral("PsumNds"),
                        QStringLiteral("PsumSNds")};
    for (const char *f : {"UNN", "WholeName", "MailAddress"})
        head << QStringLiteral("CurrentOrg.") + QLatin1String(f) << QStringLiteral("Org.") + QLatin1String(f);
    for (const char *f : {"Num", "NumFull", "DatBeg", "Director"})
        head << QStringLiteral("FinEntContract.") + QLatin1String(f);
    // Uses the same document class as the act of work done, but passes linesOf directly, so the
    // lines print in document order and not sorted by name.
    Declare(&TpdFinEntAccountsDocBn::staticMetaObject, head,
            {QStringLiteral("FinEntRaboty.Name"), QStringLiteral("Psum"), QStringLiteral("PercentNds"),
             QStringLiteral("PsumNds"), QStringLiteral("PsumSNds")},
            linesOf);
}

TFormRepFinAccount::TFormRepFinAccount(QWidget *AOwner, const QString &Section) : TFormFinDocPrint(AOwner, Section)
{
    // This form sets no prefixes: all three organisations are reached as ordinary header fields.
    // The amounts in words are header fields as well, so no template function is added for them.
    setWindowTitle(QStringLiteral("Печать исполнительного счета"));
    QStringList head = {QStringLiteral("Num"),           QStringLiteral("NumReg"),   QStringLiteral("Dat"),
                        QStringLiteral("DatWire"),       QStringLiteral("FlowProcessName"),
                        QStringLiteral("FlowProcessIn.Form"), QStringLiteral("FinAccountTypeName"),
                        QStringLiteral("Psum"),          QStringLiteral("PsumNds"),  QStringLiteral("PSumNdsPropis"),
                        QStringLiteral("PSumWithNdsPropis")};
    for (const char *f : {"WholeName", "MailAddress", "UNN"})
        head << QStringLiteral("OrgFrom.") + QLatin1String(f) << QStringLiteral("OrgTo.") + QLatin1String(f);
    // The current organisation carries two more fields than the other two, the postal code and the
    // city.
    for (const char *f : {"WholeName", "MailAddress", "UNN", "ZipCode", "CityName"})
        head << QStringLiteral("OrgCurrent.") + QLatin1String(f);
    Declare(&TpdFinAccount::staticMetaObject, head,
            {QStringLiteral("JobName"), QStringLiteral("Kol"), QStringLiteral("PriceInCur"), QStringLiteral("PSum"),
             QStringLiteral("RateNDS"), QStringLiteral("PSumNDS"), QStringLiteral("SumWithNDSInCur"),
             QStringLiteral("FinArticleName")},
            linesOf);
}

TFormRepFinDover::TFormRepFinDover(QWidget *AOwner, const QString &Section) : TFormFinDocPrint(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Печать доверенности"));
    // These prefixes have seven letters, so with one separating character the code begins at
    // position 9.
    Prefixes = {{QStringLiteral("ORGPOTR"), 9, [](TPDObject *Doc) { return orgOf(Doc, "OrgPotreb"); }},
                {QStringLiteral("ORGPLAT"), 9, [](TPDObject *Doc) { return orgOf(Doc, "OrgPlat"); }},
                {QStringLiteral("ORGKONT"), 9, [](TPDObject *Doc) { return orgOf(Doc, "OrgKontr"); }}};
    QStringList head = {QStringLiteral("Dat"),           QStringLiteral("Num"),          QStringLiteral("DatEnd"),
                        QStringLiteral("NameDoc"),       QStringLiteral("Mol.Name"),     QStringLiteral("Mol.PostName"),
                        QStringLiteral("Mol.People.NameTo"), QStringLiteral("PasportSerie"),
                        QStringLiteral("PasportNum"),    QStringLiteral("PasportDatVyd"), QStringLiteral("PasportVydan"),
                        QStringLiteral("BankAcc.BankAcc")};
    for (const char *f : {"Name", "ShortName", "Adress", "Kod", "City.Name"})
        head << QStringLiteral("BankAcc.Bank.") + QLatin1String(f);
    Declare(&TpdFinDoverDoc::staticMetaObject, head, {QStringLiteral("NameTmc"), QStringLiteral("Kol"), QStringLiteral("Ediz.NameShort")}, linesOf);
    // Announces the function to the template. EvalReportFunction below compares the same name, so
    // a change has to be made in both places.
    AddReportFunction(QStringLiteral("function SUMPROPIS(P1: Variant): String"),
                      QStringLiteral("Целая часть суммы прописью"));
}

void TFormRepFinDover::EvalReportFunction(const QString &Name, const QVariant &P1, const QVariant &P2,
                                          const QVariant &P3, QVariant &Value)
{
    if (Name.compare(QLatin1String("SUMPROPIS"), Qt::CaseInsensitive) == 0) {
        // The fraction is cut off, not rounded: 125.90 is written out as 125. An argument that is
        // not a number counts as 0.
        Value = NumToWords(false, qint64(std::trunc(P1.toDouble())));
        return;
    }
    TFormFinDocPrint::EvalReportFunction(Name, P1, P2, P3, Value);
}

TFormRepFinKomandirovka::TFormRepFinKomandirovka(QWidget *AOwner, const QString &Section)
    : TFormFinDocPrint(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Печать доверенности"));
    // A document without lines: the empty provider means that no lines source is created, and the
    // template has only the header to work with.
    Declare(&TpdFinKomandirovkaDoc::staticMetaObject,
            {QStringLiteral("Dat"), QStringLiteral("Num"), QStringLiteral("Pdr.Name"), QStringLiteral("Post.Name"),
             QStringLiteral("Mol.People.Name"), QStringLiteral("Org.WholeName"), QStringLiteral("City.Name"),
             QStringLiteral("City.Country.Name"), QStringLiteral("DatBeg"), QStringLiteral("DatEnd"),
             QStringLiteral("PrikazNum"), QStringLiteral("PrikazDat"), QStringLiteral("InfoDoc"),
             QStringLiteral("InfoKom")},
            {}, nullptr);
    // Both arguments are variants, so the template may pass dates, text or day numbers; daysOf
    // brings them to one scale.
    AddReportFunction(QStringLiteral("function GETSROK(P1: Variant; P2: Variant): Integer"),
                      QStringLiteral("Число целых дней между датами"));
}

void TFormRepFinKomandirovka::EvalReportFunction(const QString &Name, const QVariant &P1, const QVariant &P2,
                                                 const QVariant &P3, QVariant &Value)
{
    if (Name.compare(QLatin1String("GETSROK"), Qt::CaseInsensitive) == 0) {
        // Counts from P1 to P2 without including the first day: the 10th to the 15th of a month
        // gives 5. A part of a day is cut towards zero, so 1.75 becomes 1, and dates in reverse
        // order give a negative number.
        Value = int(std::trunc(daysOf(P2) - daysOf(P1)));
        return;
    }
    TFormFinDocPrint::EvalReportFunction(Name, P1, P2, P3, Value);
}

TFormRepFinMoneyDoc::TFormRepFinMoneyDoc(QWidget *AOwner, const QString &Section) : TFormFinDocPrint(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Печать доверенности"));
    QStringList head = {QStringLiteral("Dat"),      QStringLiteral("Num"),     QStringLiteral("DatWire"),
                        QStringLiteral("Course"),   QStringLiteral("Currency.Kod"), QStringLiteral("Psum"),
                        QStringLiteral("PsumDoc"),  QStringLiteral("Rem"),     QStringLiteral("CurrentOrg.WholeName"),
                        QStringLiteral("Org.WholeName"), QStringLiteral("Mol.Name"), QStringLiteral("Mol.People.Passport")};
    // The same three paths are added for the source and the target person in turn, for example
    // MolSrc.Name and then MolTgt.Name.
    for (const char *f : {"Name", "People.Name", "People.Passport"})
        head << QStringLiteral("MolSrc.") + QLatin1String(f) << QStringLiteral("MolTgt.") + QLatin1String(f);
    // The money document prints from its header alone, so it has no lines source.
    Declare(&TpdFinMoneyDoc2::staticMetaObject, head, {}, nullptr);
}

TFormRepProforma::TFormRepProforma(QWidget *AOwner, const QString &Section) : TFormFinDocPrint(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Печать проформы"));
    // The same two prefixes as the account forms, so a template can ask for parameters that are
    // not in the field list below.
    Prefixes = FinOrgSrcTgtPrefixes();
    QStringList head = {QStringLiteral("Num"),           QStringLiteral("Dat"),          QStringLiteral("Info"),
                        QStringLiteral("FlowProcessName"), QStringLiteral("ProcessStatusName"),
                        QStringLiteral("Currency.Kod"),  QStringLiteral("PSum"),         QStringLiteral("PSumNds"),
                        QStringLiteral("PSumWithNds"),   QStringLiteral("PSumNde"),      QStringLiteral("PSumNdsNde"),
                        QStringLiteral("PSumWithNdsNde"), QStringLiteral("PSumNdsPropis"),
                        QStringLiteral("PSumWithNdsPropis"), QStringLiteral("MoneyControl.PsumOpl"),
                        QStringLiteral("Contract.ContractEnclosureName"), QStringLiteral("BankAccIn.BankAcc"),
                        QStringLiteral("BankAccIn.BankName"), QStringLiteral("BankAccOut.BankAcc"),
                        QStringLiteral("BankAccOut.Name"), QStringLiteral("BankAccOut.BankName"),
                        QStringLiteral("BankAccOut.BankKod"), QStringLiteral("BankAccOut.City.Name")};
    for (const char *f : {"Name", "WholeName", "MailAddress", "PhoneFax", "UNN", "OKPO", "Com", "Kod", "ZipCode",
                          "CityName", "Email", "KodAgentStr", "InfoContakt1", "InfoContakt2", "InfoContakt3",
                          "InfoContakt4", "Licence"})
        head << QStringLiteral("Org.") + QLatin1String(f);
    QStringList lines = {QStringLiteral("Uslugi.Name"), QStringLiteral("UslugaInfo"), QStringLiteral("EdIz.NameShort"),
                         QStringLiteral("Sum.Kol"), QStringLiteral("Sum.Nds")};
    // Each amount is added as it is and with Nde at the end, such as Sum.PCost and Sum.PCostNde.
    // With the five fields above that makes 13 for each line.
    for (const char *f : {"PCost", "PSum", "PSumNds", "PSumWithNds"})
        lines << QStringLiteral("Sum.") + QLatin1String(f) << QStringLiteral("Sum.") + QLatin1String(f) + QStringLiteral("Nde");
    Declare(&TpdFinProforma::staticMetaObject, head, lines, linesOf);
}

// ---- TFormFinRepMoneyRest

TFormFinRepMoneyRest::TFormFinRepMoneyRest(QWidget *AOwner, const QString &Section) : TFormBaseReport(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Остатки в кассе"));
    // A widget can have only one layout. If the settings page already has one, form stays null and
    // the date editor is put into the existing layout, without a caption of its own.
    auto *form = TabSheetSetting->layout() ? nullptr : new QFormLayout(TabSheetSetting);
    EdDate = new GridDateEdit(GridEditorKind::Date, false, TabSheetSetting);
    EdDate->setObjectName(QStringLiteral("EdDate"));
    if (form)
        form->addRow(QStringLiteral("Дата"), EdDate);
    else
        TabSheetSetting->layout()->addWidget(EdDate);
    // Every change of the text marks the report as out of date; RefreshData clears the mark again.
    connect(EdDate->lineEdit(), &QLineEdit::textChanged, this, [this] { MarkChanged(); });
    // There is no document class to take types from here, so they are given by hand. PSum is a
    // number, the rest is text.
    for (const auto &[f, t] : {std::pair{"Org", FieldType::String}, std::pair{"Currency.Kod", FieldType::String},
                               std::pair{"TypeOpl", FieldType::String}, std::pair{"PSum", FieldType::Float}})
        FDataset->AddField(QLatin1String(f), t);
}

// Returns 0 when the editor is empty or its text is not a valid date. RefreshData passes that 0 on
// as it is.
TDateTime TFormFinRepMoneyRest::Date() const
{
    bool ok = false;
    const QVariant v = EdDate->value(&ok);
    return ok && v.isValid() && !v.isNull() ? dt::fromDate(v.toDate()) : 0;
}

void TFormFinRepMoneyRest::FormShow()
{
    // The working date is filled in before the base shows the form, so the report starts with a
    // date chosen.
    EdDate->setValue(dt::toDate(GetDateWork()));
    TFormBaseReport::FormShow();
}

// The order matters. The dataset is closed and let go of the old list before reset() destroys it,
// otherwise it would hold a pointer to a deleted object. Only then is the new list attached and
// opened.
void TFormFinRepMoneyRest::RefreshData()
{
    if (FDataset->Active())
        FDataset->Close();
    FDataset->SetPDList(nullptr);
    ReportList.reset(TpdFinRepMoneyRestList::CreateOnDate(GetSession(), Date()));
    FDataset->SetPDList(ReportList.get());
    FDataset->Open();
    // Cleared last, so if building the list throws, the report still counts as changed.
    Changed = false;
}

// Has to run before these forms are looked up by class. The power of attorney and the proforma are
// entered in both registries, the others in one. Several entries share a title, so the class is
// what tells them apart. TFormFinEntAccountsPrint is not entered, as it only serves as a base for
// two of the forms.
void registerFinancePrintForms()
{
    RegisterReportForm(TFormClassOf<TFormFinEntAccountsDocRepAct>(), QStringLiteral("Печатная форма акта выполненных работ"));
    RegisterReportForm(TFormClassOf<TFormFinEntAccountsDocRepNds>(), QStringLiteral("Печатная форма счет-фактуры по НДС"));
    RegisterFormClass(TFormClassOf<TFormRepFinAccount>(), QStringLiteral("Печать исполнительного счета"));
    RegisterFormClass(TFormClassOf<TFormRepFinDover>(), QStringLiteral("Печать доверенности"));
    RegisterReportForm(TFormClassOf<TFormRepFinDover>(), QStringLiteral("Печать доверенности"));
    RegisterReportForm(TFormClassOf<TFormRepFinKomandirovka>(), QStringLiteral("Печать доверенности"));
    RegisterFormClass(TFormClassOf<TFormRepFinMoneyDoc>(), QStringLiteral("Печать доверенности"));
    RegisterFormClass(TFormClassOf<TFormRepProforma>(), QStringLiteral("Печать проформы"));
    RegisterReportForm(TFormClassOf<TFormRepProforma>(), QStringLiteral("Печать проформы"));
    RegisterFormClass(TFormClassOf<TFormFinRepMoneyRest>(), QStringLiteral("Остатки в кассе"));
}
