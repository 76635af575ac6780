#pragma once
// Received invoices (direct calculation: quantity and price give the sums;
// reverse calculation: the amount with VAT gives VAT, net sum and price) and
// issued invoices, with their lines. Closing an invoice opens its debt
// record, which adds the invoice to its contract's invoiced total; reopening
// withdraws it. An issued invoice may be filled from a pro-forma invoice.
#include "fin_export_flow_process.h"
#include "fin_pd_analitica.h"
#include "fin_pd_article.h"
#include "fin_pd_balance_article.h"
#include "fin_pd_contract.h"
#include "fin_pd_money_control.h"
#include "fin_pd_raboty.h"
#include "fin_pd_services.h"
#include "flow_pd_doc_cur.h"

class TpdFinAccount;
class TpdFinProforma;

class IdmFinAccount
{
public:
    virtual ~IdmFinAccount() = default;
    // The invoices posted between the two dates that are queued for export or exported.
    virtual void OpenForExport(TDateTime DatFrom, TDateTime DatTo) = 0;
};

class IdmFinAccountLine
{
public:
    virtual ~IdmFinAccountLine() = default;
    virtual void OpenByAccId(TObjectID AccId) = 0;
};

// A line with direct calculation.
class TpdFinAccountLine : public TpdFlowLineDatNum
{
    Q_OBJECT
    Q_PROPERTY(TpdFinAccount *Acc READ Acc)
    V_LINK_AS(TpdBalanceArticle, FinBalance, FinBalanceID)
    Q_PROPERTY(double Kol READ Kol WRITE SetKol)
    Q_PROPERTY(double PriceInCur READ PriceInCur WRITE SetPriceInCur)
    Q_PROPERTY(double PriceInNDE READ PriceInNDE WRITE SetPriceInNDE)
    Q_PROPERTY(double SumWithNDSInCur READ SumWithNDSInCur WRITE SetSumWithNDSInCur)
    Q_PROPERTY(double PSumUch READ PSumUch WRITE SetPSumUch)
    Q_PROPERTY(qint64 AccId READ DocId WRITE SetDocId)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(double PsumNdsNde READ PsumNdsNde WRITE SetPsumNdsNde)
    Q_PROPERTY(double PsumNds READ PsumNds WRITE SetPsumNds)
    Q_PROPERTY(double RateNds READ RateNds WRITE SetRateNds)
    Q_PROPERTY(double PsumNde READ PsumNde WRITE SetPsumNde)
    V_ID(PrimaryDocArticleId)
    V_STR(JobName)
    V_LINK_AS(TpdArticle, FinArticle, FinArticleId)
    Q_PROPERTY(QString FinArticleName READ FinArticleName WRITE SetFinArticleName)
    V_LINK_AS(TpdRaboty, FinRaboty, FinRabotyId)
    V_LINK_AS(TpdFinUslugi, FinUslugi, FinUslugiId)
public:
    Q_INVOKABLE explicit TpdFinAccountLine(TFWObject *AOwner = nullptr) : TpdFlowLineDatNum(AOwner) {}

    // What changed, as Recalc takes it.
    enum { rcKol = 1, rcPriceInCur, rcPriceInNDE, rcPsum, rcPSumUch, rcRateNds, rcPsumNds, rcPsumNdsNde,
           rcSumWithNDSInCur };

    TpdFinAccount *Acc();
    double Kol() const { return m_kol; }
    void SetKol(double Value) { set(m_kol, Value, rcKol); }
    double PriceInCur() const { return m_priceInCur; }
    void SetPriceInCur(double Value) { set(m_priceInCur, Value, rcPriceInCur); }
    double PriceInNDE() const { return m_priceInNDE; }
    void SetPriceInNDE(double Value) { set(m_priceInNDE, Value, rcPriceInNDE); }
    double SumWithNDSInCur() const { return m_sumWithNds; }
    void SetSumWithNDSInCur(double Value) { set(m_sumWithNds, Value, rcSumWithNDSInCur); }
    double PSumUch() const { return m_psumUch; }
    void SetPSumUch(double Value) { set(m_psumUch, Value, rcPSumUch); }
    double Psum() const { return m_psum; }
    void SetPsum(double Value) { set(m_psum, Value, rcPsum); }
    double PsumNdsNde() const { return m_psumNdsNde; }
    void SetPsumNdsNde(double Value) { set(m_psumNdsNde, Value, rcPsumNdsNde); }
    double PsumNds() const { return m_psumNds; }
    void SetPsumNds(double Value) { set(m_psumNds, Value, rcPsumNds); }
    double RateNds() const { return m_rateNds; }
    void SetRateNds(double Value) { set(m_rateNds, Value, rcRateNds); }
    double PsumNde() const { return m_psumNde; }
    void SetPsumNde(double Value) { set(m_psumNde, Value, 0); }
    QString FinArticleName() { return FinArticle()->ShortName(); }
    // Empty clears the article; another text finds the article of that code.
    void SetFinArticleName(const QString &Value);

    // The rule of the line's calculation for what changed (one of rc...),
    // then the amounts rounded to the invoice's currency. A line being read
    // derives its price and amount with VAT from its stored amounts instead.
    virtual void Recalc(int Changed);
    void RoundAmounts();
    const QMetaObject *GetDocClass() const override;
    QString GetRevision() const override { return TpdFlowLineDatNum::GetRevision() + QStringLiteral(".$Revision:1.1$"); }

protected:
    // Rounds to the invoice's currency (2 decimals without one).
    double roundCur(double Value);
    // The price of the net sum, when there is a quantity.
    void priceFromSum();
    // While one of its recalculations runs.
    bool m_recalc = false;
    double m_kol = 0, m_priceInCur = 0, m_priceInNDE = 0, m_sumWithNds = 0, m_psumUch = 0, m_psum = 0,
           m_psumNdsNde = 0, m_psumNds = 0, m_rateNds = 0, m_psumNde = 0;

private:
    void set(double &Field, double Value, int Changed)
    {
        if (SetFloatField(Field, Value))
            Recalc(Changed);
    }
};

// A line with reverse calculation.
class TpdFinAccountByLine : public TpdFinAccountLine
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinAccountByLine(TFWObject *AOwner = nullptr) : TpdFinAccountLine(AOwner) {}
    void Recalc(int Changed) override;
    QString GetRevision() const override { return TpdFinAccountLine::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    void vatFromGross();
    void netFromGross() { m_psum = m_sumWithNds - m_psumNds; }
};

class TpdFinAccountLineList : public TPDListT<TpdFinAccountLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinAccountLineList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The lines of the invoice AccId, of LineClass.
    static TpdFinAccountLineList *CreateByAccId(TFWObject *AOwner, const QMetaObject *LineClass, TObjectID AccId);
};

class TpdFinAccountByLineList : public TpdFinAccountLineList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinAccountByLineList(TFWObject *AOwner = nullptr) : TpdFinAccountLineList(AOwner)
    {
        SetPDClass(&TpdFinAccountByLine::staticMetaObject);
    }
    const QMetaObject *DefaultPDClass() const override { return &TpdFinAccountByLine::staticMetaObject; }
};

// The sums of the lines' net amounts and VAT.
double SumLinesPsum(TPDList *Lines);
double SumLinesPsumNds(TPDList *Lines);

// A received invoice with direct calculation.
class TpdFinAccount : public TpdFlowDocCur
{
    Q_OBJECT
    Q_PROPERTY(TpdOrg *OrgFrom READ OrgFrom)
    Q_PROPERTY(TpdOrg *OrgTo READ OrgTo)
    V_LINK_AS(TpdContract, Contract, ContractId)
    Q_PROPERTY(TpdArticle *FinArticle READ FinArticle)
    V_LINK_AS(TpdBalanceArticle, FinBalance, FinBalanceID)
    V_LINK_AS(TpdBalanceArticle, FinBalanceKt, FinBalanceKtID)
    Q_PROPERTY(TpdFlowLineDatNumList *AccountLineList READ AccountLineList)
    Q_PROPERTY(qint64 OrgFilter READ OrgFilter)
    Q_PROPERTY(QString FinAccountTypeName READ FinAccountTypeName)
    V_STR(NumReg)
    Q_CLASSINFO("Type.DatWire", "TDate")
    Q_PROPERTY(double DatWire READ DatWire WRITE SetDatWire)
    Q_PROPERTY(qint64 OrgFromId READ OrgFromId WRITE SetOrgFromId)
    Q_PROPERTY(qint64 OrgToId READ OrgToId WRITE SetOrgToId)
    Q_PROPERTY(QString OrgToName READ OrgToName WRITE SetOrgToName)
    Q_PROPERTY(QString OrgFromName READ OrgFromName WRITE SetOrgFromName)
    Q_PROPERTY(QString OrgFromKod READ OrgFromKod WRITE SetOrgFromKod)
    Q_PROPERTY(QString OrgToKod READ OrgToKod WRITE SetOrgToKod)
    Q_PROPERTY(QString OrgCommonName READ OrgCommonName)
    V_FLOAT(Psum)
    V_FLOAT(PsumNde)
    V_FLOAT(RateNds)
    Q_PROPERTY(double PsumNds READ PsumNds WRITE SetPsumNds)
    V_FLOAT(PsumNdsNde)
    Q_PROPERTY(double PsumWithNds READ PsumWithNds)
    V_STR(Rem)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod WRITE SetCurrencyKod)
    Q_PROPERTY(qint64 FinArticleID READ FinArticleID WRITE SetFinArticleID)
    Q_PROPERTY(QString FinArticleShortName READ FinArticleShortName WRITE SetFinArticleShortName)
    V_LINK_AS(TpdMoneyControl, MoneyControl, MoneyControlID)
    Q_PROPERTY(TpdOrg *OrgCurrent READ OrgCurrent)
    V_STR(BlankSeries)
    V_STR(BlankNum)
    V_LINK_AS(TpdFinAnalytics, FinAnalytics, FinAnalyticsID)
    Q_PROPERTY(QString PSumPropis READ PSumPropis)
    Q_PROPERTY(QString PSumNdsPropis READ PSumNdsPropis)
    Q_PROPERTY(QString PSumWithNdsPropis READ PSumWithNdsPropis)
    Q_PROPERTY(QString PSumPropisUSD READ PSumPropisUSD)
    Q_PROPERTY(QString PSumNdsPropisUSD READ PSumNdsPropisUSD)
    Q_PROPERTY(QString PSumWithNdsPropisUSD READ PSumWithNdsPropisUSD)
public:
    Q_INVOKABLE explicit TpdFinAccount(TFWObject *AOwner = nullptr) : TpdFlowDocCur(AOwner) {}

    TpdOrg *OrgFrom() { return GetLinkedObject(m_orgFrom.Ptr(), m_orgFromId); }
    TpdOrg *OrgTo() { return GetLinkedObject(m_orgTo.Ptr(), m_orgToId); }
    qint64 OrgFromId() const { return m_orgFrom.Get() ? m_orgFrom.Get()->GetID() : m_orgFromId; }
    // A new issuer drops the contract.
    void SetOrgFromId(qint64 Value);
    qint64 OrgToId() const { return m_orgTo.Get() ? m_orgTo.Get()->GetID() : m_orgToId; }
    // A new receiver drops the contract.
    void SetOrgToId(qint64 Value);
    QString OrgFromName() { return OrgFrom()->Name(); }
    QString OrgToName() { return OrgTo()->Name(); }
    // Empty clears the organisation; another text finds the organisation of that code.
    void SetOrgFromName(const QString &Value);
    void SetOrgToName(const QString &Value);
    QString OrgFromKod() { return OrgFrom()->Kod(); }
    QString OrgToKod() { return OrgTo()->Kod(); }
    // A code of no organisation is refused: "Организация с кодом '…' не найдена!".
    void SetOrgFromKod(const QString &Value);
    void SetOrgToKod(const QString &Value);
    QString OrgCommonName();
    virtual qint64 OrgFilter() { return OrgFromId(); }
    QString FinAccountTypeName() { return DocTypeName(); }
    TDateTime DatWire() const { return m_datWire; }
    // An invoice without lines takes its currency's rate on the posting date.
    void SetDatWire(TDateTime Value);
    double PsumNds() const { return m_psumNds; }
    // Stored rounded to the invoice's currency, also while the row is read.
    void SetPsumNds(double Value);
    double PsumWithNds() { return Currency()->Round(Psum() + PsumNds()); }
    QString CurrencyKod() { return Currency()->Kod(); }
    void SetCurrencyKod(const QString &Value);
    TpdArticle *FinArticle() { return GetLinkedObject(m_finArticle.Ptr(), m_finArticleID); }
    qint64 FinArticleID() const { return m_finArticle.Get() ? m_finArticle.Get()->GetID() : m_finArticleID; }
    // Lines already read take the new article and are saved at once.
    void SetFinArticleID(qint64 Value);
    QString FinArticleShortName() { return FinArticle()->ShortName(); }
    void SetFinArticleShortName(const QString &Value);
    TpdOrg *OrgCurrent();
    // The amounts in words, in the invoice's currency.
    QString PSumPropis();
    QString PSumNdsPropis();
    QString PSumWithNdsPropis();
    // The same amounts in English words, for invoices in foreign currency.
    QString PSumPropisUSD();
    QString PSumNdsPropisUSD();
    QString PSumWithNdsPropisUSD();

    virtual TpdFlowLineDatNumList *AccountLineList() { return Lines(); }
    TpdFinAccountLine *AccountLine(int Index) { return static_cast<TpdFinAccountLine *>(Lines()->Items(Index)); }

    // The handover to the documents that settle the invoice; the caller owns it.
    virtual TPutDoc *CreatePutDoc();
    // The invoice as counted on its debt record: the side, and the amount
    // with its sign (negative for what the counterparty owes).
    virtual TTypeDK DebtSide() const { return tdkCredit; }
    // The record the invoice's own debt record continues; 0 for none.
    virtual TObjectID ParentRecordID() { return 0; }

    const QMetaObject *GetLineClass() const override;
    void CalcSums() override;
    // Opens or rewrites the invoice's own debt record (added to the
    // contract's invoiced total; refused while the process has no task) and
    // names it in MoneyControlID; an issued invoice's continues its
    // pro-forma's record. The invoice is not saved.
    TObjectID PutOnBalance();
    // Withdraws the debt record and saves the invoice without it; refused
    // with "По счёту была оплата. Возобновить работу с документом
    // невозможно", the record kept, while something was paid against it.
    void TakeOffBalance();
    // Opens the debt record of the invoice (added to the contract's invoiced
    // total; refused while the process has no task), then closes as every
    // document. An issued invoice's record continues its pro-forma's.
    bool Close() override;
    // Refused with "По счёту была оплата. Возобновить работу с документом
    // невозможно" while something was paid against the debt record.
    void Open() override;
    // A copy in work with the next number, the work date, without debt
    // record, blank number and posting date, and with copies of the lines.
    void AssignAsNew(TPDObject *Source) override;
    void GetDisplayName(QString &Name) const override;
    QString GetExportDescription() override;
    void AfterLoadLines() override;
    QString GetRevision() const override { return TpdFlowDocCur::GetRevision() + QStringLiteral(".$Revision:1.1$"); }

    // Adds " and FLOW_PROCESS_IN_ID in (…tree_id = TreeId)" to Text.
    static void TreeFilter(TDMSession *Session, QString &Text, TObjectID TreeId);
    // False when Date lies outside the user's work period.
    static bool IsInWorkPeriod(TPDObject *Object, TDateTime Date);

protected:
    virtual QString displayOrgName() { return OrgFromName(); }
    void findOrgByKod(const QString &Kod, bool From);

private:
    void lineAdded(TPDObject *Line, int Code);

    qint64 m_orgFromId = 0, m_orgToId = 0, m_finArticleID = 0;
    TLinkCache<TpdOrg> m_orgFrom, m_orgTo, m_orgCurrent;
    TLinkCache<TpdArticle> m_finArticle;
    TDateTime m_datWire = 0;
    double m_psumNds = 0;
};

// A received invoice with reverse calculation.
class TpdFinAccountBy : public TpdFinAccount
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinAccountBy(TFWObject *AOwner = nullptr) : TpdFinAccount(AOwner) {}
    Q_INVOKABLE TpdFlowLineDatNumList *GetFinAccountLineList() { return Lines(); }
    TpdFlowLineDatNumList *AccountLineList() override { return GetFinAccountLineList(); }
    const QMetaObject *GetLineClass() const override;
};

// An issued invoice.
class TpdFinAccountSale : public TpdFinAccount
{
    Q_OBJECT
    Q_PROPERTY(qint64 ProformaId READ ProformaId WRITE SetProformaId)
    Q_PROPERTY(TpdFinProforma *Proforma READ Proforma)
    Q_PROPERTY(QString ProformaName READ ProformaName WRITE SetProformaName)
public:
    Q_INVOKABLE explicit TpdFinAccountSale(TFWObject *AOwner = nullptr);
    ~TpdFinAccountSale() override;

    qint64 ProformaId() const;
    // The invoice takes the pro-forma's debt record and contract.
    void SetProformaId(qint64 Value);
    TpdFinProforma *Proforma();
    QString ProformaName();
    // Empty clears the pro-forma.
    void SetProformaName(const QString &Value);

    // An invoice with a pro-forma and no lines gets a saved line for each of
    // the pro-forma's lines, as the invoice AccId.
    void FillFromProforma(TObjectID AccId);

    qint64 OrgFilter() override { return OrgToId(); }
    TTypeDK DebtSide() const override { return tdkDebet; }
    // The pro-forma's record: the invoice is put on the balance under it.
    TObjectID ParentRecordID() override;
    TPutDoc *CreatePutDoc() override;
    bool CanOpen() override { return true; }
    void GetDisplayName(QString &Name) const override;
    QString GetRevision() const override { return TpdFinAccount::GetRevision() + QStringLiteral(".$Revision:1.1$"); }

protected:
    QString displayOrgName() override { return OrgToName(); }

private:
    qint64 m_proformaId = 0;
    TpdFinProforma *m_proforma = nullptr;
};

class TpdFinAccountList : public TPDListT<TpdFinAccount>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinAccountList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The invoices of DocClass dated in the user's work period that satisfy
    // Filter (a condition of the program's own).
    static TpdFinAccountList *CreateInPeriod(TFWObject *AOwner, const QString &Filter,
                                             const QMetaObject *DocClass = &TpdFinAccount::staticMetaObject);
    // The invoices posted in DatFrom..DatTo in status 3 or 4.
    static TpdFinAccountList *CreateForExport(TFWObject *AOwner, TDateTime DatFrom, TDateTime DatTo,
                                              const QMetaObject *DocClass = &TpdFinAccount::staticMetaObject);
};
