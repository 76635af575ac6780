#pragma once
// The print forms of single finance documents (the act of completed works
// and the VAT invoice of a services invoice, the supplier invoice, the power
// of attorney, the business trip, the money document, the proforma) and the
// cash-desk balances report. A document form prints the documents it was
// run for through the template named after its class: the documents in
// "frDBDataSet", their lines (where they have any) in "frDBDataSetLines".
#include "fin_pd_account.h"
#include "fin_pd_dover_doc.h"
#include "fin_pd_ent_accounts.h"
#include "fin_pd_money_doc2.h"
#include "fin_pd_proforma.h"
#include "fin_pd_rep_mcosv.h"
#include "flow_base_report.h"

class GridDateEdit;
class TFinLinesSource;

// Organisation parameters as template variables: a name whose first
// Length characters are Prefix (any case) gives the parameter whose code
// starts at character CodeFrom (1-based) of the organisation Org picks.
struct TFinOrgPrefix
{
    QString Prefix;
    int CodeFrom;
    std::function<TpdOrg *(TPDObject *Doc)> Org;
};

class TFormFinDocPrint : public TFormBaseReport
{
    Q_OBJECT
    VELTRA_FORM(TFormFinDocPrint)
public:
    TFormFinDocPrint(QWidget *AOwner, const QString &Section);
    ~TFormFinDocPrint() override;
    int GetReportPages() override { return 4; }
    // The one document of DocIds loaded into a new list of the window's classes.
    void FillPrintList() override;

    // The document of the header row printed now.
    TPDObject *CurrentDoc() const;
    // The window's template variables; false for names it leaves to the base.
    bool Resolve(const QString &Name, QVariant &Value);
    // The lines printed for the current document, in print order.
    QList<QObject *> PrintedLines();

protected:
    // The header fields, the detail fields and the lines of a document
    // (none: the form has no detail).
    // Class is the class the documents are loaded as (the window's class
    // functions are not yet its own while it is being made).
    void Declare(const QMetaObject *Class, const QStringList &HeaderFields, const QStringList &LineFields,
                 std::function<QList<QObject *>(TPDObject *)> Lines);
    QList<TFinOrgPrefix> Prefixes;
    void FormShow() override;

private:
    void prepareTemplate();
    const QMetaObject *m_class = nullptr;
    std::function<QList<QObject *>(TPDObject *)> m_lines;
    std::shared_ptr<TFinLinesSource> m_source;
};

// The prefixes of a services invoice or proforma: ORGSRC its organisation,
// ORGTGT the own organisation.
QList<TFinOrgPrefix> FinOrgSrcTgtPrefixes();

// What the act and the VAT invoice share: a services invoice loaded as
// the non-cash kind, ORGSRC/ORGTGT, and ToText(amount) in the invoice's currency.
class TFormFinEntAccountsPrint : public TFormFinDocPrint
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntAccountsPrint)
public:
    TFormFinEntAccountsPrint(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinEntAccountsDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinEntAccountsDocList::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void EvalReportFunction(const QString &Name, const QVariant &P1, const QVariant &P2, const QVariant &P3,
                            QVariant &Value) override;
};

class TFormFinEntAccountsDocRepAct : public TFormFinEntAccountsPrint
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntAccountsDocRepAct)
public:
    TFormFinEntAccountsDocRepAct(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 18011; }
};

class TFormFinEntAccountsDocRepNds : public TFormFinEntAccountsPrint
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntAccountsDocRepNds)
public:
    TFormFinEntAccountsDocRepNds(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 18012; }
};

class TFormRepFinAccount : public TFormFinDocPrint
{
    Q_OBJECT
    VELTRA_FORM(TFormRepFinAccount)
public:
    TFormRepFinAccount(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinAccount::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinAccountList::staticMetaObject; }
    static int GetTreeNum() { return 12064; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

class TFormRepFinDover : public TFormFinDocPrint
{
    Q_OBJECT
    VELTRA_FORM(TFormRepFinDover)
public:
    TFormRepFinDover(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinDoverDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinDoverDocList::staticMetaObject; }
    static int GetTreeNum() { return 12067; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // SUMPROPIS(amount): the whole part of the amount in words.
    void EvalReportFunction(const QString &Name, const QVariant &P1, const QVariant &P2, const QVariant &P3,
                            QVariant &Value) override;
};

class TFormRepFinKomandirovka : public TFormFinDocPrint
{
    Q_OBJECT
    VELTRA_FORM(TFormRepFinKomandirovka)
public:
    TFormRepFinKomandirovka(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinKomandirovkaDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinKomandirovkaDocList::staticMetaObject; }
    static int GetTreeNum() { return 12072; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // GETSROK(from, to): the whole days between the two dates.
    void EvalReportFunction(const QString &Name, const QVariant &P1, const QVariant &P2, const QVariant &P3,
                            QVariant &Value) override;
};

class TFormRepFinMoneyDoc : public TFormFinDocPrint
{
    Q_OBJECT
    VELTRA_FORM(TFormRepFinMoneyDoc)
public:
    TFormRepFinMoneyDoc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyDoc2::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinMoneyDoc2List::staticMetaObject; }
    static int GetTreeNum() { return 12075; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

class TFormRepProforma : public TFormFinDocPrint
{
    Q_OBJECT
    VELTRA_FORM(TFormRepProforma)
public:
    TFormRepProforma(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinProforma::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinProformaList::staticMetaObject; }
    // 12079 is the number of a finance report as well.
    static int GetTreeNum() { return 12179; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

// "Остатки в кассе": the cash-desk balances on the date of its settings page.
class TFormFinRepMoneyRest : public TFormBaseReport
{
    Q_OBJECT
    VELTRA_FORM(TFormFinRepMoneyRest)
public:
    TFormFinRepMoneyRest(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinRepMoneyRest::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinRepMoneyRestList::staticMetaObject; }
    static int GetTreeNum() { return 51085; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }
    int GetReportPages() override { return 2; }
    bool CheckSettings() override { return Date() != 0; }
    void RefreshData() override;
    TDateTime Date() const;

    GridDateEdit *EdDate;

protected:
    void FormShow() override;
};

void registerFinancePrintForms();
