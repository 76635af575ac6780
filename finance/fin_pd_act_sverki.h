#pragma once
// Reconciliation acts: for one counterparty (or a node of the organisation
// tree) and optionally one contract, what was invoiced and paid in a period
// and each currency's balance at its start and end. Acts of a counterparty
// form a chain: the next starts the day after the previous one ended, takes
// the next number and carries each currency's closing balance over.
//
// One sign rule for every line: a line's balance effect is debit minus
// credit, where a payment in (PsumOplCurrDog > 0) is debit and an invoiced
// debt of the counterparty is credit. A debt line therefore carries the
// record's amount negated (a debit record of -100 is +100, credit), so that a
// debt and the payment that settles it net to nothing, and an opening balance
// computed from the records is their PsumAccount plus the payments.
#include "fin_pd_contract.h"
#include "fin_pd_money_control.h"
#include "fin_pd_money_doc2.h"
#include "flow_pd_doc_cur.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_org.h"

class TpdActSverkiDoc;

class IdmActSverkiDoc
{
public:
    virtual ~IdmActSverkiDoc() = default;
    // The act of the counterparty (or tree node) and contract (0: any) that
    // ended last before Dat.
    virtual void OpenPrevious(TObjectID TreeID, TObjectID OrgID, TObjectID ContractID, TDateTime Dat) = 0;
    // Another act (not ActID) of the process and counterparty with the
    // number Num, dated in the year of Dat; an act without a contract is
    // compared with the acts without one.
    virtual bool NumExistsInYear(double Num, TDateTime Dat, TObjectID ContractID, TObjectID TreeID, TObjectID OrgID,
                                 TObjectID ProcessID, TObjectID ActID) = 0;
    // Kind 1: the debit turnover of the act's lines in Currency; 2: the credit one.
    virtual double SumTurnover(int Kind, TObjectID CurrencyID, TObjectID ActID) = 0;
};

class IdmActSverkiLine
{
public:
    virtual ~IdmActSverkiLine() = default;
    // The act's lines of one kind: 1 payments, 2 manual lines, 3 postings.
    virtual void OpenByKind(TObjectID ActID, int Kind) = 0;
};

class TpdActSverkiLine : public TpdFlowLineCur
{
    Q_OBJECT
    V_STR(Info)
    V_LINK_AS(TpdFinMoneyDoc2, MoneyDoc, MoneyDocId)
    Q_PROPERTY(qint64 MoneyControlId READ MoneyControlId WRITE SetMoneyControlId)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ MoneyControl)
    Q_PROPERTY(qint64 MoneyDocContractId READ MoneyDocContractId WRITE SetMoneyDocContractId)
    Q_PROPERTY(TpdFinMoneyLine2Org *MoneyDocContract READ MoneyDocContract)
    V_ID(WireID)
    Q_PROPERTY(double PsumAccount READ PsumAccount WRITE SetPsumAccount)
    V_FLOAT(PsumOplCurrDog)
    Q_PROPERTY(double PsumOplCurr READ PsumOplCurr WRITE SetPsumOplCurr)
    V_LINK_AS(TpdCurrency, CurrencyOpl, CurrencyOplId)
    V_LINK_AS(TpdCurrency, CurrencyDog, CurrencyDogId)
    V_DATETIME(DatLine)
    V_FLOAT(PsumAccountNds)
    Q_PROPERTY(double PercentAccountNds READ PercentAccountNds WRITE SetPercentAccountNds)
    V_STR(NumDoc)
    V_FLOAT(CourseOplDog)
    Q_PROPERTY(double OplDt READ OplDt)
    Q_PROPERTY(double OplKt READ OplKt)
    Q_PROPERTY(double AccountDt READ AccountDt)
    Q_PROPERTY(double AccountKt READ AccountKt)
    V_LINK_AS(TpdOrg, Org, OrgId)
public:
    Q_INVOKABLE explicit TpdActSverkiLine(TFWObject *AOwner = nullptr) : TpdFlowLineCur(AOwner) {}

    qint64 MoneyControlId() const { return m_moneyControl.Get() ? m_moneyControl.Get()->GetID() : m_moneyControlId; }
    // On an idle line: number, process name, date and amount (negated) of the record.
    void SetMoneyControlId(qint64 Value);
    TpdMoneyControl *MoneyControl() { return GetLinkedObject(m_moneyControl.Ptr(), m_moneyControlId); }
    qint64 MoneyDocContractId() const
    {
        return m_moneyDocContract.Get() ? m_moneyDocContract.Get()->GetID() : m_moneyDocContractId;
    }
    // On an idle line: document, date, currencies and amounts of the allocation line.
    void SetMoneyDocContractId(qint64 Value);
    TpdFinMoneyLine2Org *MoneyDocContract()
    {
        return GetLinkedObject(m_moneyDocContract.Ptr(), m_moneyDocContractId);
    }
    double PsumAccount() const { return m_psumAccount; }
    void SetPsumAccount(double Value);
    double PercentAccountNds() const { return m_percentNds; }
    void SetPercentAccountNds(double Value);
    double PsumOplCurr() const { return m_psumOplCurr; }
    // Rounded to the payment currency on an idle line.
    void SetPsumOplCurr(double Value);
    double OplDt() const { return PsumOplCurrDog() > 0 ? PsumOplCurrDog() : 0; }
    double OplKt() const { return PsumOplCurrDog() < 0 ? -PsumOplCurrDog() : 0; }
    double AccountDt() const { return m_psumAccount < 0 ? -m_psumAccount : 0; }
    double AccountKt() const { return m_psumAccount > 0 ? m_psumAccount : 0; }

    // A debt line of the record R, a payment line of the allocation line L.
    void FillFromDebt(TpdMoneyControl *R);
    void FillFromPayment(TpdFinMoneyLine2Org *L);

    const QMetaObject *GetDocClass() const override;
    QString GetRevision() const override { return TpdFlowLineCur::GetRevision() + QStringLiteral(".$Revision:1.1$"); }

private:
    void recalcNds();
    qint64 m_moneyControlId = 0, m_moneyDocContractId = 0;
    TLinkCache<TpdMoneyControl> m_moneyControl;
    TLinkCache<TpdFinMoneyLine2Org> m_moneyDocContract;
    double m_psumAccount = 0, m_percentNds = 0, m_psumOplCurr = 0;
};

class TpdActSverkiLineList : public TPDListT<TpdActSverkiLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdActSverkiLineList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdActSverkiLineList *CreatePayments(TFWObject *AOwner, TObjectID ActID);
    static TpdActSverkiLineList *CreateManual(TFWObject *AOwner, TObjectID ActID);
    static TpdActSverkiLineList *CreateWire(TFWObject *AOwner, TObjectID ActID);
    // One line per currency and money document: sorted, later lines summed
    // into the first and taken out of the list (not out of the database).
    void MergeByMoneyDoc();
};

class TpdFinActSverkiDocOborot : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 ActSverkiDocId READ ActSverkiDocId WRITE SetActSverkiDocId)
    Q_PROPERTY(TpdActSverkiDoc *ActSverkiDoc READ ActSverkiDoc)
    V_LINK_AS(TpdCurrency, Currency, CurrencyId)
    V_LINK_AS(TpdOrg, Org, OrgId)
    V_FLOAT(BalanceIn)
    V_FLOAT(OborotDt)
    V_FLOAT(OborotKt)
    V_FLOAT(BalanceOut)
public:
    Q_INVOKABLE explicit TpdFinActSverkiDocOborot(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    ~TpdFinActSverkiDocOborot() override;
    qint64 ActSverkiDocId() const;
    void SetActSverkiDocId(qint64 Value);
    TpdActSverkiDoc *ActSverkiDoc();
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.1$"); }

private:
    qint64 m_actId = 0;
    TpdActSverkiDoc *m_act = nullptr;
};

class TpdFinActSverkiDocOborotList : public TPDListT<TpdFinActSverkiDocOborot>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinActSverkiDocOborotList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdFinActSverkiDocOborotList *CreateByAct(TFWObject *AOwner, TObjectID ActID);
};

class TpdActSverkiDoc : public TpdFlowDocDatNum
{
    Q_OBJECT
    Q_PROPERTY(TpdActSverkiLineList *LinesVyp READ LinesVyp)
    Q_PROPERTY(TpdFinActSverkiDocOborotList *LinesOborot READ LinesOborot)
    Q_PROPERTY(TpdActSverkiLineList *LinesManual READ LinesManual)
    Q_PROPERTY(TpdActSverkiLineList *LinesWire READ LinesWire)
    V_DATETIME(DatBeg)
    V_DATETIME(DatEnd)
    Q_PROPERTY(qint64 OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(qint64 OrgTreeId READ OrgTreeId WRITE SetOrgTreeId)
    Q_PROPERTY(TpdOrgTree *OrgTree READ OrgTree)
    Q_PROPERTY(qint64 ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(TpdContract *Contract READ Contract)
    V_DATETIME(DatDolgEnd)
    V_STR(Info)
    V_LINK(TpdEmployes, Employes)
public:
    Q_INVOKABLE explicit TpdActSverkiDoc(TFWObject *AOwner = nullptr) : TpdFlowDocDatNum(AOwner) {}

    TpdActSverkiLineList *LinesVyp();
    TpdFinActSverkiDocOborotList *LinesOborot();
    TpdActSverkiLineList *LinesManual();
    TpdActSverkiLineList *LinesWire();
    TpdActSverkiLine *Line(int Index) { return static_cast<TpdActSverkiLine *>(Lines()->Items(Index)); }
    qint64 OrgId() const { return m_org.Get() ? m_org.Get()->GetID() : m_orgId; }
    // On an idle act: the period from the chain, and the act's lines go.
    void SetOrgId(qint64 Value);
    TpdOrg *Org() { return GetLinkedObject(m_org.Ptr(), m_orgId); }
    qint64 OrgTreeId() const { return m_orgTree.Get() ? m_orgTree.Get()->GetID() : m_orgTreeId; }
    void SetOrgTreeId(qint64 Value);
    TpdOrgTree *OrgTree() { return GetLinkedObject(m_orgTree.Ptr(), m_orgTreeId); }
    qint64 ContractId() const { return m_contract.Get() ? m_contract.Get()->GetID() : m_contractId; }
    // On an idle act: the period from the chain, not before the contract's
    // start, and the lines and turnover rows go.
    void SetContractId(qint64 Value);
    TpdContract *Contract() { return GetLinkedObject(m_contract.Ptr(), m_contractId); }
    void SetDat(TDateTime Value) override;

    // The act that ended last before Dat; an empty act (identifier 0) without one.
    static TpdActSverkiDoc *CreatePrevious(TFWObject *AOwner, TObjectID TreeID, TObjectID OrgID,
                                           TObjectID ContractID, TDateTime Dat);
    // Unless the user set a start of his own: the period starts the day
    // after the previous act with the next number, or at the contract's (else
    // the cash book's) start with number 1.
    void SetPeriodFromPrevious();
    // "Документ не заполнен.", "Контрагент не задан."; a period that does
    // not follow the previous act needs the user's Yes (else a silent abort).
    void CheckHeader();
    bool NumExistsInYear();
    // Fills the debt, payment and posting lines of the period from the
    // scripts and recomputes the turnover rows.
    void LoadLines(bool RecalcOpening);
    // The turnover row of each currency of the act and of the previous act's
    // open balances; RecalcOpening takes every opening balance afresh.
    void RecalcTurnovers(bool RecalcOpening);
    // The opening balance of Currency: the previous act's closing one, or,
    // with FIN_ACT_NOT_USE_APPLYED, what the records before the period give.
    double OpeningBalance(TObjectID CurrencyID, TpdActSverkiDoc *Previous);

    const QMetaObject *GetLineClass() const override;
    void Delete() override;
    QString GetRevision() const override { return TpdFlowDocDatNum::GetRevision() + QStringLiteral(".$Revision:1.6$"); }

private:
    IdmActSverkiDoc *Mapper();
    // The parameters of the act's scripts.
    void scriptParams(bool SaldoIn, TObjectID CurrencyID, QStringList &Names, QVariantList &Values);
    void deleteRows(TPDList *List);
    TpdActSverkiLineList *kindList(TpdActSverkiLineList *&List, int Kind);

    qint64 m_orgId = 0, m_orgTreeId = 0, m_contractId = 0;
    TLinkCache<TpdOrg> m_org;
    TLinkCache<TpdOrgTree> m_orgTree;
    TLinkCache<TpdContract> m_contract;
    TpdActSverkiLineList *m_vyp = nullptr, *m_manual = nullptr, *m_wire = nullptr;
    TpdFinActSverkiDocOborotList *m_oborot = nullptr;
};

class TpdActSverkiDocList : public TPDListT<TpdActSverkiDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdActSverkiDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
