#pragma once
// Balance records: one entry on the debit side of one account of the chart
// and on the credit side of another, for one line of a primary document;
// their account card and turnover queries; and the balance rules that say
// which balance settings apply to the documents of a business process.
//
// Sign convention, for every writer of fin_balance (SetAmounts keeps it): a
// side that lowers its account's natural balance is stored negative, every
// other side positive. So psum_sr is negative when the debit account is
// passive, psum_ob negative when the credit account is active; the account
// views below and the account analysis negate those sides back and take
// debit minus credit.
#include "fin_pd_primary_doc.h"
#include "fin_pd_type_calc.h"
#include "flow_pd_processes.h"

class IDMBalance
{
public:
    virtual ~IDMBalance() = default;
    virtual void OpenByPrimaryDoc(TObjectID PrimaryDocID) = 0;
    virtual void OpenByDetailIDs(const QList<TObjectID> &IDs) = 0;
    // AccountIDs empty: the accounts chosen in the connected filter of tree 12024.
    virtual void OpenForPeriodByAccounts(const QList<TObjectID> &AccountIDs, const QString &Filter, TDateTime DatFrom,
                                         TDateTime DatTo) = 0;
    virtual void OpenTurnover(const QString &Filter, const QList<TObjectID> &OrgIDs, const QList<TObjectID> &AccountIDs,
                              const QList<TObjectID> &ContractIDs, TObjectID CurrencyID) = 0;
    virtual void OpenTurnoverForPeriod(const QString &Filter, const QList<TObjectID> &OrgIDs, TDateTime DatFrom,
                                       TDateTime DatTo, const QList<TObjectID> &AccountIDs, TObjectID CurrencyID) = 0;
    // The debit (credit) sums of the account before Dat: in the currency when
    // one is given, else 0, and in the national currency.
    virtual void GetOpeningSr(double &SumCur, double &SumNde, TDateTime Dat, TObjectID AccountID, TObjectID CurrencyID,
                              const QString &Filter) = 0;
    virtual void GetOpeningOb(double &SumCur, double &SumNde, TDateTime Dat, TObjectID AccountID, TObjectID CurrencyID,
                              const QString &Filter) = 0;
    virtual void OpenForAccount(const QList<TObjectID> &OrgIDs, const QList<TObjectID> &ArticleIDs, TDateTime DatFrom,
                                TDateTime DatTo, TObjectID AccountID, TObjectID CurrencyID, const QString &Filter) = 0;
    virtual void OpenForPeriod(const QString &Filter, TDateTime DatFrom, TDateTime DatTo) = 0;
    virtual void OpenBySourceDoc(TObjectID DocID) = 0;
};

class TpdBalance : public TPDObject
{
    Q_OBJECT
    V_LINK(TpdOrg, Org)
    V_LINK(TpdCurrency, Currency)
    V_LINK(TpdBalanceArticle, BalanceArticleOb)
    V_LINK(TpdBalanceArticle, BalanceArticleSr)
    Q_PROPERTY(qint64 BalanceArticleCorID READ BalanceArticleCorID)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticleCor READ BalanceArticleCor)
    V_LINK(TpdBalanceSetting, BalanceSetting)
    V_LINK(TpdPrimaryDocDetail, PrimaryDocDetail)
    V_LINK(TpdPrimaryDocArticle, PrimaryDocArticle)
    V_LINK(TpdContract, Enclosure)
    V_LINK(TpdContract, Contract)
    V_LINK(TpdArticle, FinArticle)
    Q_PROPERTY(TpdBalanceArticle *CurrentArticle READ CurrentArticle)
    V_LINK_AS(TpdFinAnalitica, FinAnalitica, FinAnaliticaId)
    V_LINK(TpdMol, Mol)
    Q_PROPERTY(QString FinArticleShortName READ FinArticleShortName)
    Q_PROPERTY(QString ContractInfo READ ContractInfo)
    Q_PROPERTY(QString EnclosureInfo READ EnclosureInfo)
    Q_PROPERTY(QString ContractInfoReport READ ContractInfoReport)
    Q_PROPERTY(QString EnclosureInfoReport READ EnclosureInfoReport)
    Q_PROPERTY(QString PrimaryDocInfo READ PrimaryDocInfo)
    Q_PROPERTY(QString FlowProcessName READ FlowProcessName)
    Q_PROPERTY(QString TypeBalNameSr READ TypeBalNameSr)
    Q_PROPERTY(QString TypeBalNameOb READ TypeBalNameOb)
    V_FLOAT(PSumOb)
    V_FLOAT(PSumSr)
    V_FLOAT(PSumObNde)
    V_FLOAT(PSumSrNde)
    Q_PROPERTY(double CurrentPsumSr READ CurrentPsumSr)
    Q_PROPERTY(double CurrentPsumOb READ CurrentPsumOb)
    Q_PROPERTY(double CurrentPsumSrNde READ CurrentPsumSrNde)
    Q_PROPERTY(double CurrentPsumObNde READ CurrentPsumObNde)
    Q_PROPERTY(double CurrentPsum READ CurrentPsum)
    Q_PROPERTY(double CurrentPsumNDE READ CurrentPsumNDE)
    Q_PROPERTY(double Psum READ Psum)
    Q_PROPERTY(double PsumNDE READ PsumNDE)
    Q_PROPERTY(QString CurrentDK READ CurrentDK)
    V_DATE(Dat)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod)
    Q_PROPERTY(QString BalanceArticleObName READ BalanceArticleObName)
    Q_PROPERTY(QString BalanceArticleSrName READ BalanceArticleSrName)
    Q_PROPERTY(QString OrgName READ OrgName)
    Q_PROPERTY(QString BalanceSettingName READ BalanceSettingName)
    Q_PROPERTY(qint64 PrimaryDocDetaiFinArticleID READ PrimaryDocDetaiFinArticleID)
    V_FLOAT(Kurs)
    V_STR(DocInfo)
    V_STR(DocProcess)
public:
    Q_INVOKABLE explicit TpdBalance(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    // The account the entry is viewed through (0: none).
    TObjectID CurrentArticleID() const { return m_currentID; }
    void SetCurrentArticleID(TObjectID Value);
    TpdBalanceArticle *CurrentArticle() { return GetLinkedObject(m_current.Ptr(), m_currentID); }

    // The other account, seen from the current one.
    qint64 BalanceArticleCorID() const;
    TpdBalanceArticle *BalanceArticleCor();
    double CurrentPsumSr() { return currentSide(BalanceArticleSrID(), m_PSumSr, 2); }
    double CurrentPsumOb() { return currentSide(BalanceArticleObID(), m_PSumOb, 1); }
    double CurrentPsumSrNde() { return currentSide(BalanceArticleSrID(), m_PSumSrNde, 2); }
    double CurrentPsumObNde() { return currentSide(BalanceArticleObID(), m_PSumObNde, 1); }
    double CurrentPsum() const;
    double CurrentPsumNDE() const;
    double Psum() { return signedSum(m_PSumSr, m_PSumOb); }
    double PsumNDE() { return signedSum(m_PSumSrNde, m_PSumObNde); }
    QString CurrentDK() const { return QString(); }

    QString FinArticleShortName() { return FinArticle()->ShortName(); }
    QString ContractInfo() { return Contract()->EnclosureOnlyInfo(); }
    QString EnclosureInfo() { return Enclosure()->EnclosureOnlyInfo(); }
    QString ContractInfoReport() { return Contract()->GetEnclosureReportInfo(); }
    QString EnclosureInfoReport() { return Enclosure()->GetEnclosureReportInfo(); }
    QString PrimaryDocInfo();
    QString FlowProcessName() { return PrimaryDocDetail()->PrimaryDoc()->FlowProcessName(); }
    QString TypeBalNameSr() { return BalanceArticleSr()->TypeBalName(); }
    QString TypeBalNameOb() { return BalanceArticleOb()->TypeBalName(); }
    QString CurrencyKod() { return Currency()->Kod(); }
    QString BalanceArticleObName() { return BalanceArticleOb()->ShortName(); }
    QString BalanceArticleSrName() { return BalanceArticleSr()->ShortName(); }
    QString OrgName() { return Org()->Name(); }
    QString BalanceSettingName() { return BalanceSetting()->ShortName(); }
    qint64 PrimaryDocDetaiFinArticleID() { return PrimaryDocDetail()->FinArticleID(); }

    // The entry's amount in currency and national currency on both sides,
    // signed for the two accounts' types; the accounts are set first.
    void SetAmounts(double Sum, double SumNde);

    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    // Amount when Side is the current account, negated for an account of type NegatedType.
    double currentSide(TObjectID Side, double Amount, int NegatedType);
    double signedSum(double Sr, double Ob);
    TObjectID m_currentID = 0;
    TLinkCache<TpdBalanceArticle> m_current;
};

// A row of the account-turnover reports.
class TpdBalanceExt : public TpdBalance
{
    Q_OBJECT
    Q_CLASSINFO("Type.DatDoc", "TDate")
    Q_CLASSINFO("Type.DatRegDoc", "TDate")
    V_LINK(TpdBalanceArticle, BalanceArticle)
    Q_PROPERTY(qint64 ContractID READ ContractID WRITE SetContractID)
    Q_PROPERTY(qint64 FinArticleID READ FinArticleID WRITE SetFinArticleID)
    V_LINK(TpdProcessIn, FlowProcessIn)
    Q_PROPERTY(double DatDoc READ DatDoc)
    Q_PROPERTY(double DatRegDoc READ DatRegDoc)
    Q_PROPERTY(double NumDoc READ NumDoc)
    V_INT(Priznak)
    Q_PROPERTY(QString PrimaryDocInfoForReport2 READ PrimaryDocInfoForReport2)
    V_FLOAT(SumDebetBeg)
    V_FLOAT(SumKreditBeg)
    V_FLOAT(SumDebetOborot)
    V_FLOAT(SumKreditOborot)
    Q_PROPERTY(double SumDebetEnd READ SumDebetEnd WRITE SetSumDebetEnd)
    Q_PROPERTY(double SumKreditEnd READ SumKreditEnd WRITE SetSumKreditEnd)
    Q_PROPERTY(QString BalanceArticleName READ BalanceArticleName)
    Q_PROPERTY(QString ProcessInName READ ProcessInName)
public:
    Q_INVOKABLE explicit TpdBalanceExt(TFWObject *AOwner = nullptr) : TpdBalance(AOwner) {}
    // The report row's own contract and article, apart from the entry's.
    qint64 ContractID() const { return m_contractID; }
    void SetContractID(qint64 Value) { SetIDField(m_contractID, Value); }
    qint64 FinArticleID() const { return m_finArticleID; }
    void SetFinArticleID(qint64 Value) { SetIDField(m_finArticleID, Value); }
    double DatDoc() { return PrimaryDocDetail()->PrimaryDoc()->Dat(); }
    double DatRegDoc() { return PrimaryDocDetail()->PrimaryDoc()->DatReg(); }
    double NumDoc() { return PrimaryDocDetail()->PrimaryDoc()->Num(); }
    QString PrimaryDocInfoForReport2();
    // Report figures: they change without marking the row modified.
    double SumDebetEnd() const { return m_sumDebetEnd; }
    void SetSumDebetEnd(double Value) { m_sumDebetEnd = Value; }
    double SumKreditEnd() const { return m_sumKreditEnd; }
    void SetSumKreditEnd(double Value) { m_sumKreditEnd = Value; }
    QString BalanceArticleName() { return BalanceArticle()->ShortName(); }
    QString ProcessInName() { return FlowProcessIn()->Name(); }
    QString GetRevision() const override { return TpdBalance::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    qint64 m_contractID = 0, m_finArticleID = 0;
    double m_sumDebetEnd = 0, m_sumKreditEnd = 0;
};

class TpdBalanceList : public TPDListT<TpdBalance>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBalanceList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The records of the primary-document lines DetailIDs (none: nothing).
    static TpdBalanceList *CreateByDetailIDs(TFWObject *AOwner, const QList<TObjectID> &DetailIDs);
    static TpdBalanceList *CreateBySourceDoc(TFWObject *AOwner, TObjectID DocID);
    // The records of one account in a period, each viewed through it.
    static TpdBalanceList *CreateForAccount(TFWObject *AOwner, TDateTime DatFrom, TDateTime DatTo, TObjectID AccountID,
                                            TObjectID CurrencyID, const QList<TObjectID> &OrgIDs,
                                            const QList<TObjectID> &ArticleIDs, const QString &Filter);
    static TpdBalanceList *CreateTurnover(TFWObject *AOwner, const QString &Filter, const QList<TObjectID> &OrgIDs,
                                          const QList<TObjectID> &AccountIDs, const QList<TObjectID> &ContractIDs,
                                          TObjectID CurrencyID);
};

class IDMBalanceRule
{
public:
    virtual ~IDMBalanceRule() = default;
    virtual void OpenByProcess(TObjectID ProcessInID) = 0;
};

class TpdBalanceRule : public TPDObject
{
    Q_OBJECT
    V_LINK(TpdBalanceSetting, BalanceSetting)
    V_LINK(TpdProcessIn, ProcessIn)
    Q_PROPERTY(QString BalanceSettingShortName READ BalanceSettingShortName)
    Q_PROPERTY(QString ProcessInName READ ProcessInName)
public:
    Q_INVOKABLE explicit TpdBalanceRule(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString BalanceSettingShortName() { return BalanceSetting()->ShortName(); }
    QString ProcessInName() { return ProcessIn()->Name(); }
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdBalanceRuleList : public TPDListT<TpdBalanceRule>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBalanceRuleList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdBalanceRuleList *CreateByProcess(TFWObject *AOwner, TObjectID ProcessInID);
};

// One account of a stored selection of accounts (the rows of one tree number).
class TpdConnectedFilter : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdBalanceArticle, Article, ArticleId)
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(QString Kod READ Kod)
    Q_PROPERTY(QString TypeBalName READ TypeBalName)
    V_INT(NumTree)
public:
    Q_INVOKABLE explicit TpdConnectedFilter(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    void SetArticle(TpdBalanceArticle *Value) { SetArticleId(Value ? Value->GetID() : 0); }
    QString Name() { return Article()->Name(); }
    QString Kod() { return Article()->Kod(); }
    QString TypeBalName() { return Article()->TypeBalName(); }
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdConnectedFilterList : public TPDListT<TpdConnectedFilter>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdConnectedFilterList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
