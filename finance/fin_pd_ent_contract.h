#pragma once
// The service contract of the enterprise services: a flow document that owns
// a finance contract (name, dates, parties, sums live there, where the money
// documents find them) and adds the client's details for its print forms and
// its list of agreed prices.
#include "fin_pd_contract.h"
#include "fin_pd_discount_type.h"
#include "fin_pd_ent_works.h"
#include "fin_pd_services.h"
#include "flow_pd_doc.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_ediz.h"
#include "sprstd_pd_form_base_nsi.h"
#include "sprstd_pd_pdr.h"

class TpdFinEntContract;

// The contract to leave out when the latest other contract is looked for.
class TFinEntContractParam
{
public:
    TObjectID ID = 0;
};

class IDMFinEntContract
{
public:
    virtual ~IDMFinEntContract() = default;
    // The contracts other than Param.ID, the highest identifier first.
    virtual void OpenLatestOther(const TFinEntContractParam &Param) = 0;
    // The contracts overlapping the user's working period that satisfy
    // Filter (a condition of the program's own).
    virtual void OpenInWorkPeriod(const QString &Filter) = 0;
};

class TpdFinEntContract : public TpdFlowDoc
{
    Q_OBJECT
    V_FLOAT(Num)
    V_LINK_AS(TpdPdr, Pdr, PdrId)
    Q_PROPERTY(qint64 OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    V_STR(MailAddressFact)
    V_STR(InfoContact)
    V_STR(Address)
    V_STR(Name)
    V_STR(Rem)
    Q_CLASSINFO("Type.DatBeg", "TDate")
    Q_PROPERTY(double DatBeg READ DatBeg WRITE SetDatBeg)
    Q_CLASSINFO("Type.DatEnd", "TDate")
    Q_PROPERTY(double DatEnd READ DatEnd WRITE SetDatEnd)
    V_DATETIME(DatReg)
    Q_PROPERTY(TpdOrgBankAcc *CurrentBankAcc READ CurrentBankAcc)
    Q_PROPERTY(QString CurrentBankAccInfo READ CurrentBankAccInfo)
    V_LINK_AS(TpdOrgBankAcc, BankAcc, BankAccId)
    Q_PROPERTY(QString BankAccInfo READ BankAccInfo)
    V_STR(PersonalInfo)
    Q_PROPERTY(TPickObject *ReasonContract READ ReasonContract)
    // The stored index of ReasonContract.
    Q_PROPERTY(int ReasonContractIndex READ ReasonContractIndex WRITE SetReasonContractIndex)
    V_STR(DocOsnNum)
    V_DATE(DocOsnDat)
    V_DATE(DocOsnDatBeg)
    V_DATE(DocOsnDatEnd)
    V_LINK_AS(TpdContract, Contract, ContractId)
    Q_PROPERTY(qint64 ParentContractId READ ParentContractId WRITE SetParentContractId)
    Q_PROPERTY(TpdFinEntContract *ParentContract READ ParentContract)
    Q_PROPERTY(QString NumFull READ NumFull)
    Q_PROPERTY(QString NumContract READ NumContract)
    Q_PROPERTY(QString ReasonContractStr READ ReasonContractStr)
    V_STR(Director)
    Q_PROPERTY(QString DatNum READ DatNum)
    V_LINK_AS(TpdFormBaseNsi, ContractType, ContractTypeID)
    V_STR(Attachment)
public:
    Q_INVOKABLE explicit TpdFinEntContract(TFWObject *AOwner = nullptr) : TpdFlowDoc(AOwner) {}

    // "Устава", "Приказа", "Доверенности".
    static const QStringList &ReasonNames();

    qint64 OrgId() const { return m_org.Get() ? m_org.Get()->GetID() : m_orgId; }
    // A client with exactly one account in the national currency gives it.
    void SetOrgId(qint64 Value);
    TpdOrg *Org() { return GetLinkedObject(m_org.Ptr(), m_orgId); }
    double DatBeg() const { return m_datBeg; }
    // Without the time; an end in an earlier year (or none) moves to the
    // 31st of December of the start's year; the finance contract follows.
    void SetDatBeg(double Value);
    double DatEnd() const { return m_datEnd; }
    void SetDatEnd(double Value);
    qint64 ParentContractId() const { return m_parent.Get() ? m_parent.Get()->GetID() : m_parentId; }
    // The continued contract's client, parties and basis come over.
    void SetParentContractId(qint64 Value);
    TpdFinEntContract *ParentContract() { return GetLinkedObject(m_parent.Ptr(), m_parentId); }
    TPickObject *ReasonContract();
    int ReasonContractIndex() const { return m_reason; }
    void SetReasonContractIndex(int Value);

    TpdOrgBankAcc *CurrentBankAcc();
    QString CurrentBankAccInfo() { return FormatBankAccInfo(CurrentBankAcc()); }
    QString BankAccInfo() { return FormatBankAccInfo(BankAcc()); }
    QString NumFull();
    QString NumContract() const;
    QString ReasonContractStr() const;
    QString DatNum() const;

    // "р/с №<account>, в <bank>, в городе <city> код <code>, <address>".
    static QString FormatBankAccInfo(TpdOrgBankAcc *Acc);
    // A contract loaded from the latest other one; identifier 0 when none.
    static TpdFinEntContract *CreateLatestOther(TFWObject *AOwner, const TFinEntContractParam &Param);
    // The department of the latest other contract, when there is one.
    void TakePdrFromLatest();

    QString GetRevision() const override { return TpdFlowDoc::GetRevision() + QStringLiteral(".$Revision:1.2$"); }
    double GetNumValue() const override { return m_Num; }
    QString GetPrintKey() override { return ContractType()->Kod(); }
    // The finance contract is closed no more, then the document closes.
    bool Close() override;
    // The finance contract, the agreed prices, then the contract; a finance
    // contract that other records still use refuses the whole deletion.
    void Delete() override;
    // A new number in work, a new finance contract "Копия <name>" and copies
    // of the agreed prices.
    void AssignAsNew(TPDObject *Source) override;
    // The finance contract is stored with the contract.
    void Save() override;

private:
    qint64 m_orgId = 0, m_parentId = 0;
    TLinkCache<TpdOrg> m_org;
    TLinkCache<TpdFinEntContract> m_parent;
    TLinkCache<TpdOrgBankAcc> m_currentBankAcc;
    double m_datBeg = 0, m_datEnd = 0;
    int m_reason = 0;
    TPickObject *m_reasonPick = nullptr;
};

class TpdFinEntContractList : public TPDListT<TpdFinEntContract>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntContractList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdFinEntContractList *CreateInWorkPeriod(TFWObject *AOwner, const QString &Filter);
};

// One agreed price of a contract.
class TpdFinEntAgreementPricing : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(double Quantity READ Quantity WRITE SetQuantity)
    V_FLOAT(FixedPrice)
    V_DATE(DateFrom)
    V_DATE(DateTo)
    V_LINK_AS(TpdFinEntContract, FinEntContract, FinEntContractId)
    V_LINK_AS(TpdFinEntTypeCost, TypeCost, TypeCostId)
    V_LINK_AS(TpdEDIZ, Ediz, EdizId)
    V_LINK_AS(TpdCurrency, Currency, CurrencyId)
    V_LINK_AS(TpdFinDiscountType, DiscountType, DiscountTypeId)
    V_FLOAT(Discount)
    Q_PROPERTY(double Price READ Price WRITE SetPrice)
    V_FLOAT(PSum)
    V_INT(X)
    V_STR(Name)
public:
    Q_INVOKABLE explicit TpdFinEntAgreementPricing(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    double Quantity() const { return m_quantity; }
    // Quantity and price give the sum, as it is, unrounded.
    void SetQuantity(double Value);
    double Price() const { return m_price; }
    void SetPrice(double Value);

private:
    double m_quantity = 0, m_price = 0;
};

class TpdFinEntAgreementPricingUslugi : public TpdFinEntAgreementPricing
{
    Q_OBJECT
    Q_PROPERTY(qint64 FinUslugiId READ FinUslugiId WRITE SetFinUslugiId)
    Q_PROPERTY(TpdFinUslugi *FinUslugi READ FinUslugi)
public:
    Q_INVOKABLE explicit TpdFinEntAgreementPricingUslugi(TFWObject *AOwner = nullptr)
        : TpdFinEntAgreementPricing(AOwner) {}
    qint64 FinUslugiId() const { return m_uslugi.Get() ? m_uslugi.Get()->GetID() : m_uslugiId; }
    // The service's unit of measure comes with it.
    void SetFinUslugiId(qint64 Value);
    TpdFinUslugi *FinUslugi() { return GetLinkedObject(m_uslugi.Ptr(), m_uslugiId); }

private:
    qint64 m_uslugiId = 0;
    TLinkCache<TpdFinUslugi> m_uslugi;
};

class TpdFinEntAgreementPricingList : public TPDListT<TpdFinEntAgreementPricing>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntAgreementPricingList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The agreed prices of a contract (script "CreateByFinEntContractId");
    // a non-empty NameFilter keeps the rows whose name contains it.
    static TpdFinEntAgreementPricingList *CreateByFinEntContractId(TFWObject *AOwner, TObjectID ContractID,
                                                                   const QString &NameFilter = QString());
};
