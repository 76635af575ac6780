#pragma once
// The rows of two finance reports, never stored: the balance sheet per
// organisation (opening balance, debit and credit turnover, closing balance
// of a period in one currency, from the debt records and the money lines
// that pay them) and the cash balance on a date per own organisation,
// responsible person, currency and payment form. Every column of the sheet
// is taken under the same conditions, so that a period's closing balance is
// the next period's opening one.
#include "fw_pd_list.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_org.h"

// The settings of the balance sheet, edited in its window; never stored.
class TpdFinRepMCOSVWork : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdCurrency, Currency, CurrencyID)
    V_DATETIME(DatBeg)
    V_DATETIME(DatEnd)
    V_INT(Debitor)
    // The organisations of the window's filter; empty for all.
    Q_PROPERTY(QList<qint64> OrgFilter READ OrgFilter WRITE SetOrgFilter)
    // A node of the organisation tree whose organisations are shown; 0 for all.
    V_ID(OrgTreeId)
    // Records written by this user only; empty for all.
    Q_PROPERTY(QString Owner READ OwnerFilter WRITE SetOwnerFilter)
    V_INT(OrgShow)
    V_INT(TypeContract)
    V_INT(TypeX)
    V_ID(TaskID)
public:
    Q_INVOKABLE explicit TpdFinRepMCOSVWork(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QList<qint64> OrgFilter() const { return m_orgFilter; }
    void SetOrgFilter(const QList<qint64> &Value) { m_orgFilter = Value; }
    QString OwnerFilter() const { return m_owner; }
    void SetOwnerFilter(const QString &Value) { SetStrField(m_owner, Value); }
    void Save() override {}
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    QList<qint64> m_orgFilter;
    QString m_owner;
};

namespace mcosv {
// What the sheet's queries are given: the settings and the pass (0 the
// opening balance, 1 the debit turnover, 2 the credit one).
struct TSaldoParam
{
    TDateTime DatBeg = 0, DatEnd = 0;
    TObjectID CurrencyID = 0;
    int Pass = 0;
    QList<TObjectID> OrgFilter;
    TObjectID OrgTreeId = 0;
    QString Owner;
    int OrgShow = 0, TypeContract = 0, TypeX = 0;
    TObjectID TaskID = 0;
};
// The payment amount of a pass in the SQL of the session kind.
QString PaymentExpression(int Pass, bool Firebird);
} // namespace mcosv

// A cash balance group of the documents as the database sums them.
struct TMoneyRestGroup
{
    TObjectID OrgSobstvID = 0, MolTgtID = 0, CurrencyID = 0;
    int TypeOpl = 0;
    double PSum = 0;
};

// The three columns of one organisation from the debts or from the payments.
struct TSheetSums
{
    bool Payments = false;
    TObjectID OrgID = 0;
    double Pass[3] = {0, 0, 0};
    int Count[3] = {0, 0, 0}; // the records each pass took
};

class IdmFinRepMcosvSaldo
{
public:
    virtual ~IdmFinRepMcosvSaldo() = default;
    virtual void OpenDebts(const mcosv::TSaldoParam &P) = 0;
    virtual void OpenPayments(const mcosv::TSaldoParam &P) = 0;
    // The money documents posted up to Dat, neither in work nor offsets,
    // summed per own organisation, responsible person, currency and form.
    virtual QList<TMoneyRestGroup> MoneyRests(TDateTime Dat) = 0;
    // Every pass of the debt and of the payment query in one statement.
    virtual QList<TSheetSums> SheetSums(const mcosv::TSaldoParam &P) = 0;
};

class TpdFinRepMCOSVSaldo : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdOrg, Org, OrgId)
    V_FLOAT(Psum)
public:
    Q_INVOKABLE explicit TpdFinRepMCOSVSaldo(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    void Save() override {}
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdFinRepMCOSVSaldoList : public TPDListT<TpdFinRepMCOSVSaldo>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinRepMCOSVSaldoList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdFinRepMCOSVSaldoList *CreateDebts(TFWObject *AOwner, const mcosv::TSaldoParam &P);
    static TpdFinRepMCOSVSaldoList *CreatePayments(TFWObject *AOwner, const mcosv::TSaldoParam &P);
};

class TpdFinRepMCOSV : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdOrg, Org, OrgID)
    V_FLOAT(PSumBeg)
    V_FLOAT(PSumDebet)
    V_FLOAT(PSumCredit)
    Q_PROPERTY(double PSumEnd READ PSumEnd)
public:
    Q_INVOKABLE explicit TpdFinRepMCOSV(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    double PSumEnd() const { return PSumBeg() + PSumDebet() - PSumCredit(); }
    void Save() override {}
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdFinRepMCOSVList : public TPDListT<TpdFinRepMCOSV>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinRepMCOSVList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The sheet of the settings, sorted by the organisations' names.
    static TpdFinRepMCOSVList *CreateReport(TFWObject *AOwner, TpdFinRepMCOSVWork *Settings);
    // Adds the sums of Pass into the rows of their organisations.
    void AddSums(TpdFinRepMCOSVSaldoList *Sums, int Pass, TpdCurrency *Currency);
};

class TpdFinRepMoneyRest : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdCurrency, Currency, CurrencyID)
    V_STR(Org)
    Q_PROPERTY(double PSum READ PSum WRITE SetPSum)
    V_STR(TypeOpl)
public:
    Q_INVOKABLE explicit TpdFinRepMoneyRest(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    double PSum() const { return m_psum; }
    // Rounded by the row's currency on an idle row.
    void SetPSum(double Value);
    void Save() override {}
    QString GetRevision() const override { return QStringLiteral("$Revision:1.0$"); }

private:
    double m_psum = 0;
};

class TpdFinRepMoneyRestList : public TPDListT<TpdFinRepMoneyRest>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinRepMoneyRestList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The groups of the date and a total row " ИТОГО" per currency, sorted by "Org;CurrencyID".
    static TpdFinRepMoneyRestList *CreateOnDate(TFWObject *AOwner, TDateTime Dat);
};
