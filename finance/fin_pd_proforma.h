#pragma once
// Pro-forma invoices: a priced offer of services to a client before the work
// and before the real invoice, with the bank accounts of both sides and
// lines priced from the service prices of the pro-forma's price type. A
// pro-forma put on the balance carries the debt record made for it.
#include "fin_pd_contract.h"
#include "fin_pd_money_control.h"
#include "fin_pd_services.h"
#include "fin_pd_type_cost.h"
#include "flow_pd_doc_sum.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_people.h"

class TpdFinProforma;

class IdmFinProforma
{
public:
    virtual ~IdmFinProforma() = default;
    virtual void OpenAllProformas() = 0;
    virtual void OpenByMoneyControl(TObjectID MoneyControlID) = 0;
    // Those put on the balance for the organisation whose debt records come
    // from no closed document.
    virtual void OpenOnBalanceByOrg(TObjectID OrgID) = 0;
};

class TpdFinProformaLine : public TpdFlowLineSumNDE
{
    Q_OBJECT
    V_STR(UslugaInfo)
    Q_PROPERTY(qint64 UslugiId READ UslugiId WRITE SetUslugiId)
    Q_PROPERTY(TpdFinUslugi *Uslugi READ Uslugi)
    Q_PROPERTY(qint64 EdIzId READ EdIzId WRITE SetEdIzId)
    Q_PROPERTY(TpdEDIZ *EdIz READ EdIz)
public:
    Q_INVOKABLE explicit TpdFinProformaLine(TFWObject *AOwner = nullptr) : TpdFlowLineSumNDE(AOwner) {}

    qint64 UslugiId() const { return m_uslugi.Get() ? m_uslugi.Get()->GetID() : m_uslugiId; }
    // A line without a unit takes the service's unit (and with it the price).
    void SetUslugiId(qint64 Value);
    TpdFinUslugi *Uslugi() { return GetLinkedObject(m_uslugi.Ptr(), m_uslugiId); }
    qint64 EdIzId() const { return m_edIz.Get() ? m_edIz.Get()->GetID() : m_edIzId; }
    // A line with a service takes the service's price of the pro-forma's
    // price type and currency, converted to the line's unit.
    void SetEdIzId(qint64 Value);
    TpdEDIZ *EdIz() { return GetLinkedObject(m_edIz.Ptr(), m_edIzId); }
    TpdFinProforma *Proforma();

    const QMetaObject *GetDocClass() const override;
    QString GetRevision() const override { return TpdFlowLineSumNDE::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    void priceFromService();
    qint64 m_uslugiId = 0, m_edIzId = 0;
    TLinkCache<TpdFinUslugi> m_uslugi;
    TLinkCache<TpdEDIZ> m_edIz;
};

class TpdFinProformaLineList : public TPDListT<TpdFinProformaLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinProformaLineList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdFinProforma : public TpdFlowDocSumNde
{
    Q_OBJECT
    Q_CLASSINFO("Type.DatEnd", "TDateTime")
    Q_PROPERTY(double DatEnd READ DatEnd WRITE SetDatEnd)
    V_LINK_AS(TpdContract, Contract, ContractId)
    Q_PROPERTY(QString ContractContractEnclosureName READ ContractContractEnclosureName WRITE
                   SetContractContractEnclosureName)
    V_STR(Info)
    Q_PROPERTY(qint64 OrgPlatId READ OrgPlatId WRITE SetOrgPlatId)
    Q_PROPERTY(TpdOrg *OrgPlat READ OrgPlat)
    Q_PROPERTY(qint64 OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    V_LINK_AS(TpdMoneyControl, MoneyControl, MoneyControlID)
    V_LINK_AS(TpdOrgBankAcc, BankAccIn, BankAccInId)
    V_LINK_AS(TpdOrgBankAcc, BankAccOut, BankAccOutId)
    V_LINK_AS(TpdFinTypeCost, TypeCost, TypeCostId)
    Q_PROPERTY(QString BankAccOutBankAcc READ BankAccOutBankAcc WRITE SetBankAccOutBankAcc)
    Q_PROPERTY(QString PSumWithNdsPropis READ PSumWithNdsPropis)
    Q_PROPERTY(QString PSumNdsPropis READ PSumNdsPropis)
    Q_PROPERTY(QString DatNum READ DatNum)
    Q_PROPERTY(qint64 PeopleClientId READ PeopleClientId WRITE SetPeopleClientId)
    Q_PROPERTY(TpdPeople *PeopleClient READ PeopleClient)
    V_LINK_AS(TpdEmployes, Employee, EmployeeId)
public:
    Q_INVOKABLE explicit TpdFinProforma(TFWObject *AOwner = nullptr) : TpdFlowDocSumNde(AOwner) {}

    TDateTime DatEnd() const { return m_datEnd; }
    // Never before the pro-forma's date: an earlier day stores Dat.
    void SetDatEnd(TDateTime Value);
    QString ContractContractEnclosureName() { return Contract()->ContractEnclosureName(); }
    // Only an empty text counts: it clears the contract.
    void SetContractContractEnclosureName(const QString &Value);
    qint64 OrgPlatId() const { return m_orgPlat.Get() ? m_orgPlat.Get()->GetID() : m_orgPlatId; }
    // The payer's first account in the pro-forma's currency becomes the payer account.
    void SetOrgPlatId(qint64 Value);
    TpdOrg *OrgPlat() { return GetLinkedObject(m_orgPlat.Ptr(), m_orgPlatId); }
    qint64 OrgId() const { return m_org.Get() ? m_org.Get()->GetID() : m_orgId; }
    // A pro-forma without payer takes the client as payer.
    void SetOrgId(qint64 Value);
    TpdOrg *Org() { return GetLinkedObject(m_org.Ptr(), m_orgId); }
    QString BankAccOutBankAcc() { return BankAccOut()->BankAcc(); }
    // A number of no account of the payer ends in a silent abort, the
    // account as it was; empty clears the account.
    void SetBankAccOutBankAcc(const QString &Value);
    QString PSumWithNdsPropis();
    QString PSumNdsPropis();
    QString DatNum() const;
    qint64 PeopleClientId() const { return m_people.Get() ? m_people.Get()->GetID() : m_peopleId; }
    // The person's organisation becomes the client.
    void SetPeopleClientId(qint64 Value);
    TpdPeople *PeopleClient() { return GetLinkedObject(m_people.Ptr(), m_peopleId); }
    // The own account follows the currency, the payer's account is cleared.
    void SetCurrencyId(qint64 Value) override;

    // A copy in work with the next number, without debt record, with copies
    // of the lines and their sums.
    void AssignAsNew(TPDObject *Source) override;
    const QMetaObject *GetLineClass() const override;
    QString GetRevision() const override { return TpdFlowDocSumNde::GetRevision() + QStringLiteral(".$Revision:1.1$"); }

private:
    TDateTime m_datEnd = 0;
    qint64 m_orgPlatId = 0, m_orgId = 0, m_peopleId = 0;
    TLinkCache<TpdOrg> m_orgPlat, m_org;
    TLinkCache<TpdPeople> m_people;
};

class TpdFinProformaList : public TPDListT<TpdFinProforma>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinProformaList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdFinProformaList *CreateAllProformas(TFWObject *AOwner);
    static TpdFinProformaList *CreateByMoneyControl(TFWObject *AOwner, TObjectID MoneyControlID);
    static TpdFinProformaList *CreateOnBalanceByOrg(TFWObject *AOwner, TObjectID OrgID);
};
