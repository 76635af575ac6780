#pragma once
// The money document of the older model: one movement of money (a bank
// statement entry, a cash order, a salary payment, an advance report) with
// its number, dates, counterparty, bank accounts, departments and persons,
// a currency at a rate and a gross amount that includes VAT. Its lines split
// the amount by contract and finance article in the contract's currency;
// the kinds that pay debts link their lines to debt records. Closing adds
// the lines' amounts to their contracts' paid totals, reopening takes them
// off again.
#include "fin_pd_article.h"
#include "fin_pd_contract.h"
#include "fin_pd_money_control.h"
#include "fin_pd_money_oborot.h"
#include "flow_pd_doc.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_pdr.h"

class TpdFinMoneyDoc;
class TpdFinMoneyDocContractList;

class IdmFinMoneyDoc
{
public:
    virtual ~IdmFinMoneyDoc() = default;
    // The documents of the processes of one task-tree node posted in the
    // user's work period; Filter is a condition of the program on the
    // document's columns ("0=0" for none), never typed text.
    virtual void OpenByFilterTree(const QString &Filter, int TreeNum) = 0;
    // The balance of a bank account, or of a person's cash in a currency,
    // before a date (last snapshot and the rows since) and on the date
    // from the documents before DocId.
    virtual double BankAccRestBefore(TDateTime Date, TObjectID BankAccId) = 0;
    virtual double MolRestBefore(TDateTime Date, TObjectID MolId, TObjectID CurrencyId) = 0;
    virtual double MolRestSameDay(TDateTime Date, TObjectID MolId, TObjectID CurrencyId, TObjectID DocId) = 0;
    virtual double BankAccRestSameDay(TDateTime Date, TObjectID BankAccId, TObjectID DocId) = 0;
    virtual bool HasBalanceFrom(TDateTime Date) = 0;
    // The largest number of the documents of the process with code Kod, plus 1.
    virtual int NextNumByProcess(const QString &Kod) = 0;
    virtual bool IsNumUnique(double Num, TObjectID DocId) = 0;
    virtual void OpenByNum(double Num) = 0;
    // The documents closed with exports (status 3 or 4) posted between the dates.
    virtual void OpenExportedInPeriod(TDateTime DateFrom, TDateTime DateTo) = 0;
    virtual void OpenByDocRem(TObjectID DocId) = 0;
    // The organisation's documents with lines that no reconciliation act holds yet.
    virtual void OpenForActSverki(TObjectID OrgId, TObjectID ContractId) = 0;
};

class IdmFinMoneyDocContract
{
public:
    virtual ~IdmFinMoneyDocContract() = default;
    virtual void OpenByMoneyDoc(TObjectID DocId) = 0;
    virtual void OpenByMoneyOborot(TObjectID OborotId) = 0;
    // The lines of documents out of work that a reconciliation act may still
    // take; an enclosure's lines count for its contract.
    virtual void OpenForActSverki(TObjectID OrgId, TObjectID ContractId, TDateTime DateFrom, TDateTime DateTo) = 0;
    // The lines whose document is dated in the user's work period.
    virtual void OpenInWorkPeriod() = 0;
};

class TpdFinMoneyDocContract : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(TpdFinMoneyDoc *MoneyDoc READ MoneyDoc)
    Q_PROPERTY(qint64 MoneyDocId READ MoneyDocId WRITE SetMoneyDocId)
    V_LINK_AS(TpdFinMoneyOborot, MoneyOborot, MoneyOborotID)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(qint64 OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(qint64 CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(TpdContract *Contract READ Contract)
    Q_PROPERTY(qint64 ContractId READ ContractId WRITE SetContractId)
    V_LINK_AS(TpdArticle, FinArticle, FinArticleId)
    Q_PROPERTY(double PSumNDS READ PSumNDS WRITE SetPSumNDS)
    Q_PROPERTY(double RateNDS READ RateNDS WRITE SetRateNDS)
    Q_PROPERTY(double PSumCurReport READ PSumCurReport)
    Q_PROPERTY(double PSumCur READ PSumCur WRITE SetPSumCur)
    Q_CLASSINFO("Type.Dat", "TDateTime")
    Q_PROPERTY(double Dat READ Dat WRITE SetDat)
    Q_PROPERTY(double Course READ Course WRITE SetCourse)
    Q_PROPERTY(QString OrgName READ OrgName WRITE SetOrgName)
    Q_PROPERTY(double PSumInCurRep READ PSumInCurRep)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod WRITE SetCurrencyKod)
    Q_PROPERTY(double PsumIn READ PsumIn WRITE SetPsumIn)
    Q_PROPERTY(double PsumOut READ PsumOut WRITE SetPsumOut)
    Q_PROPERTY(QString ContractName READ ContractName WRITE SetContractName)
    Q_PROPERTY(QString FinArticleShortName READ FinArticleShortName WRITE SetFinArticleShortName)
    Q_PROPERTY(qint64 DocOrgID READ DocOrgID)
    V_FLOAT(PsumMoneyControlIn)
    Q_PROPERTY(QString MoneyDocInfo READ MoneyDocInfo)
    Q_PROPERTY(double PSumInOut READ PSumInOut)
    // The debt record the line pays; the kinds that pay debts set it.
    V_ID(MoneyControlId)
public:
    Q_INVOKABLE explicit TpdFinMoneyDocContract(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    ~TpdFinMoneyDocContract() override;

    // The line's document: the one whose line list holds the line, else one
    // of the kind's document class loaded by MoneyDocId.
    virtual TpdFinMoneyDoc *MoneyDoc();
    // The class of the line's document; the kinds give theirs.
    virtual const QMetaObject *MoneyDocClass() const;
    qint64 MoneyDocId();
    void SetMoneyDocId(qint64 Value);
    TpdOrg *Org() { return GetLinkedObject(m_org.Ptr(), m_orgId); }
    qint64 OrgID() const { return m_org.Get() ? m_org.Get()->GetID() : m_orgId; }
    // A new counterparty clears the contract.
    void SetOrgID(qint64 Value);
    TpdCurrency *Currency() { return GetLinkedObject(m_currency.Ptr(), m_currencyId); }
    qint64 CurrencyID() const { return m_currency.Get() ? m_currency.Get()->GetID() : m_currencyId; }
    // A new currency takes its rate in the document's currency.
    void SetCurrencyID(qint64 Value);
    TpdContract *Contract() { return GetLinkedObject(m_contract.Ptr(), m_contractId); }
    qint64 ContractId() const { return m_contract.Get() ? m_contract.Get()->GetID() : m_contractId; }
    // A contract brings its article and its currency (the debt record's
    // currency when the line pays one).
    void SetContractId(qint64 Value);

    double PSumNDS() const { return m_psumNds; }
    void SetPSumNDS(double Value);
    double RateNDS() const { return m_rateNds; }
    void SetRateNDS(double Value);
    double PSumCur() const { return m_psumCur; }
    void SetPSumCur(double Value);
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime Value);
    // A rate of 0 is first set to the line currency's national rate on Dat.
    double Course();
    void SetCourse(double Value);
    double PsumIn() const { return m_psumIn; }
    void SetPsumIn(double Value);
    double PsumOut() const { return m_psumOut; }
    void SetPsumOut(double Value);
    // VAT included in PSumCur at RateNDS, while idle (0 otherwise).
    double CalcPSumNDS();

    double PSumCurReport();
    double PSumInCurRep();
    QString OrgName() { return Org()->Name(); }
    void SetOrgName(const QString &Value);
    QString CurrencyKod() { return Currency()->Kod(); }
    void SetCurrencyKod(const QString &Value);
    // "Прил. № 2 от 01.02.2024 Дог. № 15 от 10.01.2024", "Дог. № 15 от ...".
    QString ContractName();
    // An empty text clears the contract while idle; any other text is ignored.
    void SetContractName(const QString &Value);
    QString FinArticleShortName() { return FinArticle()->ShortName(); }
    void SetFinArticleShortName(const QString &Value);
    qint64 DocOrgID();
    QString MoneyDocInfo();
    double PSumInOut() const { return m_psumIn + m_psumOut; }

    // ---- the debt link of the kinds that pay debts
    virtual TObjectID GetMoneyControlIDValue();
    virtual TpdMoneyControl *GetMoneyControlValue();
    virtual void FillMoneyControlID(TObjectID ID);
    virtual bool HasMoneyControl() const { return false; }
    // The line may change: no debt link, or a debt that is neither a
    // prepayment contract's nor a continuation.
    bool CanChange();
    bool CanEdit() const override { return const_cast<TpdFinMoneyDocContract *>(this)->CanChange(); }
    bool CanDelete() const override { return const_cast<TpdFinMoneyDocContract *>(this)->CanChange(); }

    // The counterparty and the date follow the document; a line that pays a
    // debt record, new or changed, takes its payment there first (users
    // paying one debt at once take turns; a payment against a balance that
    // changed meanwhile is refused).
    void Save() override;
    // A line that paid a debt holds the record first.
    void Delete() override;
    // The values read from the row (the mapper keeps them), to tell a
    // changed payment from an unchanged one.
    void RememberStored();

    static TpdFinMoneyDocContract *CreateByMoneyOborot(const QMetaObject *LineClass, TFWObject *AOwner,
                                                       TObjectID OborotID);
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.1$"); }

private:
    double crossCourseOn(TDateTime Date);
    double paidAmount() const { return m_psumIn - m_psumOut; }

    qint64 m_docId = 0, m_orgId = 0, m_currencyId = 0, m_contractId = 0;
    TLinkCache<TpdFinMoneyDoc> m_doc;
    TLinkCache<TpdOrg> m_org;
    TLinkCache<TpdCurrency> m_currency;
    TLinkCache<TpdContract> m_contract;
    double m_psumNds = 0, m_rateNds = 0, m_psumCur = 0, m_course = 0, m_psumIn = 0, m_psumOut = 0;
    TDateTime m_dat = 0;
    QString m_contractName;
    bool m_contractNameMade = false;
    // As stored: the record paid and the amount paid.
    TObjectID m_storedRecord = 0;
    double m_storedPaid = 0;
};

class TpdFinMoneyDocContractList : public TPDListT<TpdFinMoneyDocContract>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinMoneyDocContractList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdFinMoneyDocContractList *CreateByMoneyDoc(const QMetaObject *ListClass, TFWObject *AOwner,
                                                        const QMetaObject *LineClass, TObjectID DocID);
    static TpdFinMoneyDocContractList *CreateInWorkPeriod(const QMetaObject *ListClass, TFWObject *AOwner,
                                                          const QMetaObject *LineClass);
    static TpdFinMoneyDocContractList *CreateForActSverki(const QMetaObject *ListClass, TFWObject *AOwner,
                                                          const QMetaObject *LineClass, TObjectID OrgId,
                                                          TObjectID ContractId, TDateTime DateFrom, TDateTime DateTo);
};

class TpdFinMoneyDoc : public TpdFlowDoc
{
    Q_OBJECT
    Q_PROPERTY(TpdFinMoneyOborotList *MoneyOborotList READ MoneyOborotList)
    Q_PROPERTY(TpdFinMoneyDocContractList *MoneyDocContractList READ MoneyDocContractList)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(qint64 OrgId READ OrgId WRITE SetOrgId)
    V_LINK_AS(TpdOrg, OrgAfter, OrgAfterId)
    Q_PROPERTY(TpdOrgBankAcc *BankAccOrgP READ BankAccOrgP)
    Q_PROPERTY(qint64 BankAccOrgId READ BankAccOrgId WRITE SetBankAccOrgId)
    Q_PROPERTY(TpdOrgBankAcc *BankAcc READ BankAcc)
    Q_PROPERTY(qint64 BankAccId READ BankAccId WRITE SetBankAccId)
    V_LINK_AS(TpdPdr, PdrSrc, PdrSrcId)
    V_LINK_AS(TpdEmployes, MolSrc, MolSrcId)
    V_LINK_AS(TpdPdr, PdrTgt, PdrTgtId)
    V_LINK_AS(TpdEmployes, MolTgt, MolTgtId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(qint64 CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdArticle *FinArticle READ FinArticle)
    V_STR(FioPass)
    Q_PROPERTY(qint64 FinArticleID READ FinArticleID WRITE SetFinArticleID)
    Q_PROPERTY(QString FinArticleShortName READ FinArticleShortName WRITE SetFinArticleShortName)
    Q_PROPERTY(QString MolSrcName READ MolSrcName WRITE SetMolSrcName)
    Q_PROPERTY(QString MolTgtName READ MolTgtName WRITE SetMolTgtName)
    V_STR(Passport)
    Q_PROPERTY(QString SrcTgt READ SrcTgt)
    V_FLOAT(Num)
    Q_CLASSINFO("Type.Dat", "TDateTime")
    Q_PROPERTY(double Dat READ Dat WRITE SetDat)
    Q_CLASSINFO("Type.DatWire", "TDateTime")
    Q_PROPERTY(double DatWire READ DatWire WRITE SetDatWire)
    Q_PROPERTY(QString BankAccDB READ BankAccDB WRITE SetBankAccDB)
    Q_PROPERTY(QString BankKod READ BankKod)
    Q_PROPERTY(QString BankName READ BankName)
    Q_PROPERTY(QString AccCurrency READ AccCurrency)
    Q_PROPERTY(QString AccName READ AccName)
    Q_PROPERTY(double LeaveDB READ LeaveDB)
    V_FLOAT(BankKodOrg)
    Q_PROPERTY(QString BankAccOrg READ BankAccOrg WRITE SetBankAccOrg)
    Q_PROPERTY(QString BankNameOrg READ BankNameOrg)
    Q_PROPERTY(QString AccNameOrg READ AccNameOrg)
    V_FLOAT(MolSrcStatus)
    V_FLOAT(MolTgtStatus)
    Q_PROPERTY(double Course READ Course WRITE SetCourse)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(double RateNds READ RateNds WRITE SetRateNds)
    V_FLOAT(PsumNds)
    Q_PROPERTY(double PSumNDSNDE READ PSumNDSNDE)
    V_STR(Rem)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod WRITE SetCurrencyKod)
    Q_PROPERTY(QString OrgName READ OrgName WRITE SetOrgName)
    Q_PROPERTY(QString OrgAfterName READ OrgAfterName)
    Q_PROPERTY(QString MoneyDocTypeShortName READ MoneyDocTypeShortName)
    Q_PROPERTY(double PSumNDE READ PSumNDE)
    Q_PROPERTY(double PSumBase READ PSumBase)
    Q_PROPERTY(double KursBase READ KursBase)
    Q_PROPERTY(QString PdrSrcName READ PdrSrcName WRITE SetPdrSrcName)
    Q_PROPERTY(QString PdrTgtName READ PdrTgtName WRITE SetPdrTgtName)
    Q_PROPERTY(QString CountryName READ CountryName)
    Q_PROPERTY(int TreeNum READ TreeNum)
    Q_PROPERTY(qint64 CurrentOrgID READ CurrentOrgID)
    Q_PROPERTY(QString StatusMolTgtText READ StatusMolTgtText WRITE SetStatusMolTgtText)
    Q_PROPERTY(double PSumDocMinusPSumLinesIn READ PSumDocMinusPSumLinesIn)
    Q_PROPERTY(double PSumDocMinusPSumLinesOut READ PSumDocMinusPSumLinesOut)
    V_ID(DocRemID)
public:
    Q_INVOKABLE explicit TpdFinMoneyDoc(TFWObject *AOwner = nullptr) : TpdFlowDoc(AOwner) {}

    // "", "под отчёт", by MolTgtStatus.
    static const QStringList &StatusMolNames();

    TpdFinMoneyOborotList *MoneyOborotList();
    TpdFinMoneyDocContractList *MoneyDocContractList();
    // The lines when they have been read, else null.
    TpdFinMoneyDocContractList *LoadedLines() const { return m_lines; }

    TpdOrg *Org() { return GetLinkedObject(m_org.Ptr(), m_orgId); }
    qint64 OrgId() const { return m_org.Get() ? m_org.Get()->GetID() : m_orgId; }
    // A new counterparty clears the lines' contracts and its own bank account.
    void SetOrgId(qint64 Value);
    TpdOrgBankAcc *BankAccOrgP() { return GetLinkedObject(m_bankAccOrg.Ptr(), m_bankAccOrgId); }
    qint64 BankAccOrgId() const { return m_bankAccOrg.Get() ? m_bankAccOrg.Get()->GetID() : m_bankAccOrgId; }
    // The account's number and bank code follow.
    void SetBankAccOrgId(qint64 Value);
    TpdOrgBankAcc *BankAcc() { return GetLinkedObject(m_bankAcc.Ptr(), m_bankAccId); }
    qint64 BankAccId() const { return m_bankAcc.Get() ? m_bankAcc.Get()->GetID() : m_bankAccId; }
    // The own account's currency becomes the document's.
    void SetBankAccId(qint64 Value);
    TpdCurrency *Currency() { return GetLinkedObject(m_currency.Ptr(), m_currencyId); }
    qint64 CurrencyId() const { return m_currency.Get() ? m_currency.Get()->GetID() : m_currencyId; }
    // The new currency's rate on DatWire becomes the document's.
    virtual void SetCurrencyId(qint64 Value);
    TpdArticle *FinArticle();
    qint64 FinArticleID();
    void SetFinArticleID(qint64 Value);
    QString FinArticleShortName() { return FinArticle()->ShortName(); }
    void SetFinArticleShortName(const QString &Value);
    QString MolSrcName() { return MolSrc()->Name(); }
    void SetMolSrcName(const QString &Value);
    QString MolTgtName() { return MolTgt()->Name(); }
    void SetMolTgtName(const QString &Value);
    virtual QString SrcTgt() { return QString(); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime Value);
    TDateTime DatWire() const { return m_datWire; }
    // The rate of the new posting date becomes the document's.
    void SetDatWire(TDateTime Value);
    QString BankAccDB() { return BankAcc()->BankAcc(); }
    void SetBankAccDB(const QString &Value);
    QString BankKod() { return BankAcc()->Bank()->Kod(); }
    QString BankName() { return BankAcc()->Bank()->Name(); }
    QString AccCurrency() { return BankAcc()->Currency()->Kod(); }
    QString AccName() { return BankAcc()->Name(); }
    virtual double LeaveDB() { return 0; }
    QString BankAccOrg() const { return m_bankAccOrgText; }
    void SetBankAccOrg(const QString &Value);
    QString BankNameOrg() { return BankAccOrgP()->Bank()->Name(); }
    QString AccNameOrg() { return BankAccOrgP()->Name(); }
    // Set on the first read of a new document: its currency's rate on DatWire.
    double Course();
    void SetCourse(double Value);
    double Psum() const { return m_psum; }
    void SetPsum(double Value);
    double RateNds() const { return m_rateNds; }
    void SetRateNds(double Value);
    // VAT included in Psum at RateNds, while idle (0 otherwise).
    double CalcPsumNds();
    double PSumNDSNDE() { return Course() * m_PsumNds; }
    QString CurrencyKod() { return Currency()->Kod(); }
    void SetCurrencyKod(const QString &Value);
    QString OrgName() { return Org()->Name(); }
    void SetOrgName(const QString &Value);
    QString OrgAfterName() { return OrgAfter()->Name(); }
    QString MoneyDocTypeShortName() { return FlowProcessIn()->FlowTypeName(); }
    double PSumNDE() { return Course() * m_psum; }
    double PSumBase() { return KursBase() * m_psum; }
    double KursBase() { return Currency()->GetKursBase(2, m_datWire); }
    QString PdrSrcName() { return PdrSrc()->Name(); }
    void SetPdrSrcName(const QString &Value);
    QString PdrTgtName() { return PdrTgt()->Name(); }
    void SetPdrTgtName(const QString &Value);
    QString CountryName() { return Org()->CountryName(); }
    int TreeNum() { return FlowProcessIn()->TreeNum(); }
    qint64 CurrentOrgID();
    QString StatusMolTgtText() const { return StatusMolNames().value(int(m_MolTgtStatus)); }
    void SetStatusMolTgtText(const QString &Value);
    double PSumDocMinusPSumLinesIn();
    double PSumDocMinusPSumLinesOut();

    // ---- what the kinds replace
    // A line was added to the line list (Code 1): it takes the document.
    virtual void LineAdded(TPDObject *Line, int Code);
    virtual void DatChanged() {}
    virtual void LinesLoaded() {}
    virtual void DeleteEmptyLines();
    virtual const QMetaObject *LineClass() const;
    virtual bool IsNumUnique();
    virtual void MakeMoneyOborot() {}

    // ---- balances of where the money is held
    // The own bank account's balance just before this document.
    double BankAccRest(TDateTime Date, TObjectID BankAccId);
    // The person's cash in the currency just before this document.
    double MolRest(TDateTime Date, TObjectID MolId, TObjectID CurrencyId);
    bool AllLinesDeletable();
    // Drops the line list read so far; the next use reads it afresh.
    void FreeLines();

    // ---- life cycle
    // The lines' amounts go to their contracts' paid totals, then the flow
    // document closes; as one step: a refused close leaves the totals.
    bool Close() override;
    void Open() override;
    void Save() override;
    void Delete() override;
    void Reset() override;
    void AssignAsNew(TPDObject *Source) override;
    QString GetExportDescription() override;
    double GetNumValue() const override { return m_Num; }
    QString GetRevision() const override { return TpdFlowDoc::GetRevision() + QStringLiteral(".$Revision:1.1$"); }

private:
    IdmFinMoneyDoc *Mapper();
    // Adds (Sign 1) or takes off (-1) the lines' amounts on their contracts.
    void payContracts(int Sign);
    void setCourseFromRate();
    void clearLinesForOrg();

    qint64 m_orgId = 0, m_bankAccOrgId = 0, m_bankAccId = 0, m_currencyId = 0;
    TLinkCache<TpdOrg> m_org;
    TLinkCache<TpdOrgBankAcc> m_bankAccOrg;
    TLinkCache<TpdOrgBankAcc> m_bankAcc;
    TLinkCache<TpdCurrency> m_currency;
    TLinkCache<TpdArticle> m_finArticle;
    TDateTime m_dat = 0, m_datWire = 0;
    QString m_bankAccOrgText;
    double m_course = 0, m_psum = 0, m_rateNds = 0;
    bool m_courseKnown = false;
    TpdFinMoneyDocContractList *m_lines = nullptr;
    TpdFinMoneyOborotList *m_oborots = nullptr;
};

class TpdFinMoneyDocList : public TPDListT<TpdFinMoneyDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinMoneyDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdFinMoneyDocList *CreateByFilterTree(const QMetaObject *ListClass, TFWObject *AOwner,
                                                  const QString &Filter, int TreeNum);
    static TpdFinMoneyDocList *CreateExportedInPeriod(const QMetaObject *ListClass, TFWObject *AOwner,
                                                      const QMetaObject *DocClass, TDateTime DateFrom, TDateTime DateTo);
    static TpdFinMoneyDocList *CreateByDocRem(const QMetaObject *ListClass, TFWObject *AOwner, TObjectID DocID);
};

// The plain sums of a field over the lines, in list order, unrounded.
double SumPSumCur(TpdFinMoneyDocContractList *Lines);
double SumPsumIn(TpdFinMoneyDocContractList *Lines);
double SumPSumNDS(TpdFinMoneyDocContractList *Lines);
double SumPsumOut(TpdFinMoneyDocContractList *Lines);
// False when the date lies outside the user's work period (a bound that is
// not set lets every date through).
bool IsInWorkPeriod(TFWObject *SessionObject, TDateTime Date);

// A code typed into a reference: an empty text clears it, a code that finds
// nothing changes nothing, another code re-points it. With IdleOnly nothing
// happens while the holder is read.
template <class T, class Load, class SetID>
void repointByCode(TPDObject *Holder, const QString &Value, const QString &Shown, Load &&LoadByCode, SetID &&Set,
                   bool IdleOnly = true)
{
    if (IdleOnly && !Holder->IsIdle())
        return;
    if (Value.isEmpty()) {
        Set(0);
        return;
    }
    if (Value == Shown)
        return;
    T found(Holder);
    if (LoadByCode(found, Value))
        Set(found.GetID());
}
