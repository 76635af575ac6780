#pragma once
// The allocation document: one movement of money (a cash receipt or payout,
// a bank receipt or payment, an offset) for one counterparty, spread over
// lines. A line either pays a debt record, or, in a document that allocates
// by debts ("T"), makes a prepayment record of its own; VAT and bank
// commission lines stay outside debt control. The lines live in the table of
// the older money documents' contract lines, so a debt's paid sum counts
// both kinds of payment.
#include "fin_pd_money_control.h"
#include "flow_pd_doc_cur.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_form_base_nsi.h"
#include "sprstd_pd_pdr.h"
#include "fin_pd_analitica.h"
#include "fin_pd_balance_article.h"

class TpdFinMoneyDoc2;
class TpdFinMoneyLine2Org;

// The allocation mapper's own queries; each leaves its rows on the mapper.
class IdmFinMoneyDoc2
{
public:
    virtual ~IdmFinMoneyDoc2() = default;
    virtual void OpenByDatWireTo(TDateTime DatTo) = 0;
    virtual void OpenByKassirDoc(TObjectID KassirDocID) = 0;
    virtual void OpenByKassirLine(TObjectID KassirLineID) = 0;
    // Documents no cashier report counted yet: of the kind and account (0:
    // any), the currency, dated up to DatTo; in work, imported and marked
    // (X 1) ones never count.
    virtual void OpenNotInKassir(int TypeOpl, TObjectID KassaID, TObjectID CurrencyID, TDateTime DatTo) = 0;
    virtual void OpenByPaidDoc(bool ByDocIDPay, TObjectID DocID, TObjectID FlowProcessInID) = 0;
    // What a salary accrual counts: the documents posted DatBeg..DatEnd under
    // the articles (any article for an empty list) that the own organisation
    // OrgID received, neither counted by an accrual of the employee nor paid
    // out by the employee himself.
    virtual void OpenForSalary(TDateTime DatBeg, TDateTime DatEnd, const QList<TObjectID> &Articles, TObjectID OrgID,
                               TObjectID EmployesID) = 0;
};

class TpdFinMoneyLine2Org : public TpdFlowLineCur
{
    Q_OBJECT
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(QString AddInfo READ AddInfo WRITE SetAddInfo)
    V_STR(FullInfo)
    Q_PROPERTY(double PsumIn READ PsumIn WRITE SetPsumIn)
    Q_PROPERTY(double PsumOut READ PsumOut WRITE SetPsumOut)
    V_FLOAT(PsumNde)
    Q_PROPERTY(qint64 CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(double Course READ Course WRITE SetCourse)
    Q_PROPERTY(double PsumCur READ PsumCur WRITE SetPsumCur)
    Q_PROPERTY(qint64 OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(qint64 ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(TpdContract *Contract READ Contract)
    Q_PROPERTY(QString ContractName READ ContractName WRITE SetContractName)
    Q_PROPERTY(QString EnclosureName READ EnclosureName WRITE SetEnclosureName)
    Q_CLASSINFO("Type.Dat", "TDateTime")
    Q_PROPERTY(double Dat READ Dat WRITE SetDat)
    Q_PROPERTY(qint64 MoneyControlId READ MoneyControlId WRITE SetMoneyControlId)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ MoneyControl)
    // The column itself: a line outside debt control keeps its stored link.
    Q_PROPERTY(qint64 StoredMoneyControlId READ StoredMoneyControlId WRITE SetStoredMoneyControlId)
    V_DATETIME(MoneyControlDat)
    Q_PROPERTY(QString MoneyControlInfo READ MoneyControlInfo)
    Q_PROPERTY(double MoneyControlSum READ MoneyControlSum)
    V_FLOAT(PsumMoneyControlIn)
    Q_PROPERTY(QString LineType READ LineType)
    V_LINK(TpdArticle, FinArticle)
    Q_PROPERTY(QString FinArticleShortName READ FinArticleShortName WRITE SetFinArticleShortName)
    Q_PROPERTY(TPickObject *TypeOpl READ TypeOpl)
    Q_PROPERTY(int TypeOplIndex READ TypeOplIndex WRITE SetTypeOplIndex)
    Q_PROPERTY(double PSumInOut READ PSumInOut)
    V_LINK(TpdBalanceArticle, FinBalance)
    Q_PROPERTY(double PsumBankPercent READ PsumBankPercent WRITE SetPsumBankPercent)
    Q_PROPERTY(double PsumNds READ PsumNds WRITE SetPsumNds)
    Q_PROPERTY(double PSumOst READ PSumOst WRITE SetPSumOst)
    V_ID(ParentID)
    Q_PROPERTY(int HasParentID READ HasParentID)
    V_BOOL(IsPrePay)
    V_FLOAT(KursForNde)
    // The terminal a card payment came through.
    V_LINK_AS(TpdFormBaseNsi, BaseNsiInfo, BaseNsiInfoId)
public:
    Q_INVOKABLE explicit TpdFinMoneyLine2Org(TFWObject *AOwner = nullptr) : TpdFlowLineCur(AOwner) {}
    ~TpdFinMoneyLine2Org() override;

    TpdFinMoneyDoc2 *MoneyDoc();
    QString Info() const { return m_info; }
    void SetInfo(const QString &Value);
    QString AddInfo() const { return m_addInfo; }
    void SetAddInfo(const QString &Value);
    double PsumIn() const { return m_psumIn; }
    void SetPsumIn(double Value);
    double PsumOut() const { return m_psumOut; }
    void SetPsumOut(double Value);
    qint64 CurrencyId() const { return m_currency.Get() ? m_currency.Get()->GetID() : m_currencyId; }
    // A line that pays a debt paid by other lines too keeps its currency.
    void SetCurrencyId(qint64 Value);
    TpdCurrency *Currency() { return GetLinkedObject(m_currency.Ptr(), m_currencyId); }
    double Course() const { return m_course; }
    void SetCourse(double Value);
    double PsumCur() const { return m_psumCur; }
    // The place where prepayment records are made and let go.
    void SetPsumCur(double Value);
    // Follows the document's counterparty while the line hangs under it.
    qint64 OrgId();
    void SetOrgId(qint64 Value);
    TpdOrg *Org() { return GetLinkedObject(m_org.Ptr(), OrgId()); }
    qint64 ContractId() const { return m_contract.Get() ? m_contract.Get()->GetID() : m_contractId; }
    void SetContractId(qint64 Value);
    TpdContract *Contract() { return GetLinkedObject(m_contract.Ptr(), m_contractId); }
    QString ContractName();
    void SetContractName(const QString &Value);
    QString EnclosureName();
    void SetEnclosureName(const QString &Value);
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime Value);
    // 0 for a line outside debt control, whatever is stored.
    qint64 MoneyControlId();
    // The line takes the debt: its currency, contract, date, rate,
    // description and as much of it as the document has free.
    void SetMoneyControlId(qint64 Value);
    TpdMoneyControl *MoneyControl() { return GetLinkedObject(m_moneyControl.Ptr(), m_moneyControlId); }
    // The stored debt link, whether the line takes part in debt control or not.
    qint64 StoredMoneyControlId() const
    {
        return m_moneyControl.Get() && m_moneyControl.Get()->HasID() ? m_moneyControl.Get()->GetID() : m_moneyControlId;
    }
    void SetStoredMoneyControlId(qint64 Value) { SetLinkedID(m_moneyControlId, m_moneyControl.Ptr(), Value); }
    QString MoneyControlInfo();
    double MoneyControlSum();
    QString LineType();
    QString FinArticleShortName() { return FinArticle()->ShortName(); }
    void SetFinArticleShortName(const QString &Value);
    TPickObject *TypeOpl();
    int TypeOplIndex() const { return m_typeOpl; }
    void SetTypeOplIndex(int Value);
    double PSumInOut() const { return m_psumIn != 0 ? m_psumIn : m_psumOut; }
    double PsumBankPercent() const { return m_psumBankPercent; }
    void SetPsumBankPercent(double Value);
    double PsumNds() const { return m_psumNds; }
    void SetPsumNds(double Value);
    double PSumOst() const { return m_psumOst; }
    void SetPSumOst(double Value);
    int HasParentID() const { return m_ParentID != 0 ? 1 : 0; }

    bool UsesMoneyControl();
    void FillSumFromDebt();
    double CurFactor();
    void RecalcPsumCur();
    void RecalcNde(bool AtDocDate);
    double CalcNetSum();
    void FillArticleDefaults();
    virtual double GetDefaultCourse();

    double GetCourse() override { return m_course; }
    TpdCurrency *GetCurrency() override { return Currency(); }
    bool SetSumIn(double &Field, TpdCurrency *Currency, double Value) override;
    const QMetaObject *GetDocClass() const override;
    void InitNew(const QVariant &Param) override;
    // A line that pays a debt takes its payment there first (users paying
    // one debt take turns; a payment past a balance that changed meanwhile
    // is refused).
    void Save() override;
    // Lets its own prepayment record go; a record that cannot go keeps the
    // line (the refusal is reported).
    void Delete() override;
    // The values read from the row, to tell a changed payment.
    void RememberStored();
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.2$"); }

private:
    int side();
    double &sideAmount();
    void setSideAmount(double Value);
    void releaseDebt();
    void makePrepayment();
    TpdCurrency *docCurrency();

    QString m_info, m_addInfo;
    double m_psumIn = 0, m_psumOut = 0, m_course = 0, m_psumCur = 0, m_psumBankPercent = 0, m_psumNds = 0,
           m_psumOst = 0;
    qint64 m_currencyId = 0, m_orgId = 0, m_contractId = 0, m_moneyControlId = 0;
    TLinkCache<TpdCurrency> m_currency;
    TLinkCache<TpdOrg> m_org;
    TLinkCache<TpdContract> m_contract;
    TLinkCache<TpdMoneyControl> m_moneyControl;
    TDateTime m_dat = 0;
    int m_typeOpl = 0;
    TPickObject *m_typeOplPick = nullptr;
    TObjectID m_storedRecord = 0;
    double m_storedPaid = 0;
};

class TpdFinMoneyLine2OrgList : public TPDListT<TpdFinMoneyLine2Org>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinMoneyLine2OrgList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // PsumCur of every line but the first.
    double GetPsumCurAfterFirst();
    // PsumIn + PsumOut of every line.
    double SumInOut();
};

class TpdFinMoneyDoc2 : public TpdFlowDocCur
{
    Q_OBJECT
    V_BOOL(NotCreateNum)
    Q_PROPERTY(QString LinesInfo READ LinesInfo)
    Q_PROPERTY(QString Distrib READ Distrib WRITE SetDistrib)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(double PsumDoc READ PsumDoc WRITE SetPsumDoc)
    V_DATETIME(DatWire)
    Q_PROPERTY(qint64 OrgSobstvID READ OrgSobstvID WRITE SetOrgSobstvID)
    Q_PROPERTY(TpdOrg *OrgSobstv READ OrgSobstv)
    V_LINK(TpdArticle, FinArticle)
    Q_PROPERTY(qint64 FinAnalyticsID READ FinAnalyticsID WRITE SetFinAnalyticsID)
    Q_PROPERTY(TpdFinAnalytics *FinAnalytics READ FinAnalytics)
    Q_PROPERTY(TPickObject *TypeOpl READ TypeOpl)
    Q_PROPERTY(int TypeOplIndex READ TypeOplIndex WRITE SetTypeOplIndex)
    V_FLOAT(PSumCurr)
    V_LINK(TpdBalanceArticle, FinBalance)
    V_LINK(TpdBalanceArticle, FinBalanceMol)
    Q_PROPERTY(TpdOrg *CurrentOrg READ CurrentOrg)
    Q_PROPERTY(qint64 OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    V_FLOAT(PSumOst)
    V_STR(Rem)
    V_STR(Foundation)
    Q_PROPERTY(qint64 MolSrcId READ MolSrcId WRITE SetMolSrcId)
    Q_PROPERTY(TpdEmployes *MolSrc READ MolSrc)
    Q_PROPERTY(qint64 PdrSrcId READ PdrSrcId WRITE SetPdrSrcId)
    Q_PROPERTY(TpdPdr *PdrSrc READ PdrSrc)
    Q_PROPERTY(qint64 MolTgtId READ MolTgtId WRITE SetMolTgtId)
    Q_PROPERTY(TpdEmployes *MolTgt READ MolTgt)
    Q_PROPERTY(qint64 PdrTgtId READ PdrTgtId WRITE SetPdrTgtId)
    Q_PROPERTY(TpdPdr *PdrTgt READ PdrTgt)
    V_ID(ParentDocId)
    V_ID(FinKassirLineId)
    Q_PROPERTY(QString ContrAgentName READ ContrAgentName)
    Q_PROPERTY(double SumInKassa READ SumInKassa WRITE SetSumInKassa)
    Q_PROPERTY(double RateNds READ RateNds WRITE SetRateNds)
    Q_PROPERTY(double PsumNds READ PsumNds WRITE SetPsumNds)
    V_STR(Employes)
    V_ID(DocIDPay)
    V_INT(X)
    Q_PROPERTY(double WireKurs READ WireKurs)
    Q_PROPERTY(QString OrgNumDat READ OrgNumDat)
public:
    Q_INVOKABLE explicit TpdFinMoneyDoc2(TFWObject *AOwner = nullptr) : TpdFlowDocCur(AOwner) {}
    ~TpdFinMoneyDoc2() override;

    // "касса", "банк", "зачет".
    enum { toCash = 0, toBank = 1, toOffset = 2 };
    // Lines mode: 0 normal; 1 card checks (a line takes the whole balance);
    // 2 the debt described by its month; 3 the lines stay outside debt control.
    int LineMode = 0;

    TpdFinMoneyLine2OrgList *MoneyLines();
    QString LinesInfo();
    QString Distrib() const { return m_distrib; }
    void SetDistrib(const QString &Value) { SetStrField(m_distrib, Value); }
    bool ByDebts() const { return m_distrib == QLatin1String("T"); }
    double Psum() const { return m_psum; }
    virtual void SetPsum(double Value);
    double PsumDoc() const { return m_psumDoc; }
    void SetPsumDoc(double Value) { SetCurSum(m_psumDoc, Value); }
    qint64 OrgSobstvID() const { return m_orgSobstv.Get() ? m_orgSobstv.Get()->GetID() : m_orgSobstvId; }
    virtual void SetOrgSobstvID(qint64 Value);
    TpdOrg *OrgSobstv() { return GetLinkedObject(m_orgSobstv.Ptr(), m_orgSobstvId); }
    qint64 FinAnalyticsID() const { return m_finAnalyticsId; }
    void SetFinAnalyticsID(qint64 Value);
    TpdFinAnalytics *FinAnalytics();
    TPickObject *TypeOpl();
    int TypeOplIndex() const { return m_typeOpl; }
    void SetTypeOplIndex(int Value);
    TpdOrg *CurrentOrg();
    qint64 OrgId() const { return m_org.Get() ? m_org.Get()->GetID() : m_orgId; }
    virtual void SetOrgId(qint64 Value) { SetLinkedID(m_orgId, m_org.Ptr(), Value); }
    TpdOrg *Org() { return GetLinkedObject(m_org.Ptr(), m_orgId); }
    qint64 MolSrcId() const { return m_molSrc.Get() ? m_molSrc.Get()->GetID() : m_molSrcId; }
    void SetMolSrcId(qint64 Value);
    TpdEmployes *MolSrc() { return GetLinkedObject(m_molSrc.Ptr(), m_molSrcId); }
    qint64 PdrSrcId() const { return m_pdrSrc.Get() ? m_pdrSrc.Get()->GetID() : m_pdrSrcId; }
    void SetPdrSrcId(qint64 Value);
    TpdPdr *PdrSrc() { return GetLinkedObject(m_pdrSrc.Ptr(), m_pdrSrcId); }
    qint64 MolTgtId() const { return m_molTgt.Get() ? m_molTgt.Get()->GetID() : m_molTgtId; }
    void SetMolTgtId(qint64 Value);
    TpdEmployes *MolTgt() { return GetLinkedObject(m_molTgt.Ptr(), m_molTgtId); }
    qint64 PdrTgtId() const { return m_pdrTgt.Get() ? m_pdrTgt.Get()->GetID() : m_pdrTgtId; }
    void SetPdrTgtId(qint64 Value);
    TpdPdr *PdrTgt() { return GetLinkedObject(m_pdrTgt.Ptr(), m_pdrTgtId); }
    QString ContrAgentName();
    double RateNds() const { return m_rateNds; }
    void SetRateNds(double Value);
    double PsumNds() const { return m_psumNds; }
    virtual void SetPsumNds(double Value) { SetCurSum(m_psumNds, Value); }
    double WireKurs() const { return m_psum == 0 ? 0 : m_PSumCurr / m_psum; }
    // Worked out on the first read after a change that asks for it (see
    // SumInKassaDue); a value written here stands as it is.
    double SumInKassa();
    void SetSumInKassa(double Value);
    QString OrgNumDat();

    // ---- what the kinds change
    virtual bool IsClearMolTgtOnBank() { return true; }
    virtual bool IsOrgFromPdr() { return true; }
    virtual bool IsKursByDocDat() { return true; }
    virtual void UpdatePsumDoc() { SetPsumDoc(m_psum); }
    virtual double GetPsumFree();
    virtual int GetDirection() { return 1; }
    virtual double CalcSumInKassa();
    virtual TObjectID GetKassaId() { return MolTgtId(); }
    virtual void AddNdsLine(bool Incoming);

    // ---- operations
    double NdeFactor();
    double CalcPsumNds();
    TObjectID GetCashDeskBalanceArticleId();
    void FillBalanceFromCashDesk();
    void RecalcNdeSums(bool ReadCourse);
    // Offers to bring the main line in line with the amount ("Пересчитать сумму?").
    void RecalcLineSums();
    void SyncContractsFromDebts();
    // A line has one of the VAT or commission articles of the settings.
    bool IsSpecialArticle(TObjectID ArticleID);
    TpdFinMoneyLine2Org *NewLine();

    void SetCourse(double Value) override;
    void SetCurrencyId(qint64 Value) override;
    void SetDat(TDateTime Value) override;
    void SetFlowProcessInID(qint64 Value) override;
    bool SetCurSum(double &Field, double Value) override;
    void CalcSums() override { UpdatePsumDoc(); }
    const QMetaObject *GetLineClass() const override;
    void InitNew(const QVariant &Param) override;
    // A template import: the incoming process of the settings, status 5.
    virtual void AfterExcelImport();
    // The template import calls it with a parameter before it saves a row's
    // document; the windows call it without one.
    void BeforeSave(const QVariant &Param) override;
    // The counterparty of the monitor line drives the document.
    void SetMonitorLineID(qint64 Value) override;
    // Refused while a closed cashier report counts the document.
    void Open() override;
    void AssignAsNew(TPDObject *Source) override;
    // An import copy is counted by no cashier report.
    void DoCopyFrom(TPDObject *Source, const QMetaObject *TypeInfo, bool Import, bool SkipLists, bool AsNew) override;
    void Reset() override;
    QString GetRevision() const override { return TpdFlowDocCur::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

protected:
    // Setter side effects only for a changed value on an idle document.
    bool idleChange(bool Changed) const { return Changed && IsIdle(); }
    void setWorkCourse();
    // The plain stores, without the side effects of the setters.
    bool storeOrgSobstvID(qint64 Value) { return SetLinkedID(m_orgSobstvId, m_orgSobstv.Ptr(), Value); }
    bool storeOrgId(qint64 Value) { return SetLinkedID(m_orgId, m_org.Ptr(), Value); }
    // The currency and, on an idle document, its rate (1 where there is none).
    bool storeCurrencyId(qint64 Value);
    // The cash balance is to be worked out again when next read: it reads the
    // period's documents, too much for every document a statement's routes make.
    void SumInKassaDue() { m_sumInKassaDue = true; }
    double m_psum = 0, m_psumNds = 0;

private:
    QString m_distrib;
    double m_psumDoc = 0, m_rateNds = 0, m_sumInKassa = 0;
    bool m_sumInKassaDue = false;
    qint64 m_orgSobstvId = 0, m_finAnalyticsId = 0, m_orgId = 0, m_molSrcId = 0, m_pdrSrcId = 0, m_molTgtId = 0,
           m_pdrTgtId = 0;
    TLinkCache<TpdOrg> m_orgSobstv, m_org;
    TLinkCache<TpdEmployes> m_molSrc, m_molTgt;
    TLinkCache<TpdPdr> m_pdrSrc, m_pdrTgt;
    TPDObject *m_finAnalytics = nullptr;
    int m_typeOpl = 0;
    TPickObject *m_typeOplPick = nullptr;
};

class TpdFinMoneyDoc2Tov : public TpdFinMoneyDoc2
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinMoneyDoc2Tov(TFWObject *AOwner = nullptr) : TpdFinMoneyDoc2(AOwner) {}
    bool IsClearMolTgtOnBank() override { return false; }
    bool IsOrgFromPdr() override { return false; }
};

class TpdFinMoneyDoc2List : public TPDListT<TpdFinMoneyDoc2>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinMoneyDoc2List(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdFinMoneyDoc2List *CreateByDatWireTo(TFWObject *AOwner, TDateTime DatTo);
    static TpdFinMoneyDoc2List *CreateByKassirDoc(TFWObject *AOwner, TObjectID KassirDocID);
    static TpdFinMoneyDoc2List *CreateByKassirLine(TFWObject *AOwner, TObjectID KassirLineID);
    static TpdFinMoneyDoc2List *CreateNotInKassir(TFWObject *AOwner, int TypeOpl, TObjectID KassaID,
                                                  TObjectID CurrencyID, TDateTime DatTo);
    static TpdFinMoneyDoc2List *CreateByPaidDoc(TFWObject *AOwner, const QMetaObject *PDClass, TObjectID DocID,
                                                TObjectID FlowProcessInID, bool ByDocIDPay);
    static TpdFinMoneyDoc2List *CreateForSalary(TFWObject *AOwner, TDateTime DatBeg, TDateTime DatEnd,
                                                const QList<TObjectID> &Articles, TObjectID OrgID,
                                                TObjectID EmployesID);
};
