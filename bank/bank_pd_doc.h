#pragma once
// The payment order in national currency: the organisation's instruction to
// its bank to pay a sum from one of its own accounts to a counterparty. It is
// a flow document without lines; its number and date are its own fields.
// The sum includes VAT; the VAT follows the sum and the rate while the order
// is idle, rounded by the order's currency. An order that was turned into a
// money document can only be reopened while that document was not processed
// further.
#include "fin_pd_balance_article.h"
#include "fin_pd_contract.h"
#include "flow_pd_doc.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_org.h"

class IdmBankPdDoc
{
public:
    virtual ~IdmBankPdDoc() = default;
    // Another order (any identifier but ExceptID) has UPPER(num) equal to Num.
    virtual bool NumExists(const QString &Num, TObjectID ExceptID) = 0;
    virtual void OpenByReestr(TObjectID ReestrID) = 0;
};

class TpdBankPdDoc : public TpdFlowDoc
{
    Q_OBJECT
    V_STR(Num)
    V_DATE(Dat)
    V_LINK_AS(TpdCurrency, Currency, CurrencyId)
    Q_PROPERTY(qint64 OrgCurrentId READ OrgCurrentId WRITE SetOrgCurrentId)
    Q_PROPERTY(TpdOrg *OrgCurrent READ OrgCurrent)
    V_LINK_AS(TpdOrgBankAcc, BankSrc, BankSrcId)
    V_LINK_AS(TpdOrg, Org, OrgId)
    V_LINK_AS(TpdOrgBankAcc, BankTgt, BankTgtId)
    V_LINK_AS(TpdOrgBankAcc, AccTransfer, AccTransferId)
    V_LINK_AS(TpdBalanceArticle, BalanceArticle, BalanceArticleId)
    Q_PROPERTY(double Summa READ Summa WRITE SetSumma)
    Q_PROPERTY(double PercentNds READ PercentNds WRITE SetPercentNds)
    Q_PROPERTY(double Nds READ Nds WRITE SetNds)
    V_STR(Express)
    V_STR(PrNeotl)
    V_STR(NumPlat)
    V_STR(KodPlat)
    V_DATE(TermPlat)
    V_STR(NaznPlat)
    V_STR(VidOp)
    V_STR(DatWork)
    V_STR(Description)
    V_STR(DescriptionAdd)
    Q_PROPERTY(QString DescriptionFull READ DescriptionFull)
    V_STR(Dogovor)
    V_STR(DatNumDoc)
    V_STR(DatNumRas)
    V_STR(KodPlatech)
    V_STR(KodTovara)
    V_STR(KodGo)
    V_STR(GoName)
    V_STR(KodGp)
    V_STR(GpName)
    V_DATE(DatOtgr)
    V_DATE(DatVruch)
    V_STR(SpOtpr)
    V_INT(TypeAkcept)
    V_ID(BankReestrID)
    V_FLOAT(PerevodZaShet)
    Q_PROPERTY(QString PerevodZaShetName READ PerevodZaShetName WRITE SetPerevodZaShetName)
    V_LINK_AS(TpdEmployes, Mol, MolId)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    V_STR(Info1)
    V_STR(Info2)
    V_STR(Info3)
    V_STR(Info4)
    V_STR(Info5)
    V_STR(Info6)
    V_STR(Info7)
    V_STR(Info8)
    V_ID(DocID)
    V_STR(Foundation)
    Q_PROPERTY(qint64 ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(TpdContract *Contract READ Contract)
    Q_PROPERTY(QString Contracts READ Contracts)
    V_STR(UnnThird)
    V_STR(ResField)
    V_FLOAT(VidPlat)
public:
    Q_INVOKABLE explicit TpdBankPdDoc(TFWObject *AOwner = nullptr) : TpdFlowDoc(AOwner) {}

    // "", "За счёт плательщика", ... by PerevodZaShet.
    static const QStringList &PerevodZaShetList();
    static void PerevodZaShetNames(QStringList &Strings);

    // The payer: the session's own organisation (constant ORG) while none is set.
    qint64 OrgCurrentId() const { return m_orgCurrent.Get() ? m_orgCurrent.Get()->GetID() : m_orgCurrentId; }
    void SetOrgCurrentId(qint64 Value) { SetLinkedID(m_orgCurrentId, m_orgCurrent.Ptr(), Value); }
    TpdOrg *OrgCurrent();

    double Summa() const { return m_summa; }
    // Rounded by the currency on an idle order; the VAT follows.
    void SetSumma(double Value);
    double PercentNds() const { return m_percentNds; }
    // Stored to 2 decimals, half up; the VAT follows.
    void SetPercentNds(double Value);
    double Nds() const { return m_nds; }
    void SetNds(double Value);
    QString DescriptionFull() const { return m_Description + QStringLiteral("\r\n") + m_DescriptionAdd; }
    QString PerevodZaShetName() const;
    // The first name equal without regard to case selects its index; an
    // unknown text changes nothing.
    void SetPerevodZaShetName(const QString &Value);
    QString Info() const { return m_info; }
    virtual void SetInfo(const QString &Value) { SetStrField(m_info, Value); }
    qint64 ContractId() const { return m_contract.Get() ? m_contract.Get()->GetID() : m_contractId; }
    // A new contract on an idle order writes its name into Info7.
    void SetContractId(qint64 Value);
    TpdContract *Contract() { return GetLinkedObject(m_contract.Ptr(), m_contractId); }
    // "от <date> №<number>" of each contract link, joined by ";"; made on the
    // first read that finds links and kept in the object afterwards.
    QString Contracts();

    // Another order carries the same number, compared in upper case on both sides.
    virtual bool IsNumTaken();

    // The money document made from the order must still be unprocessed
    // (status 5): it is deleted and the order reopened.
    void Open() override;
    void AssignAsNew(TPDObject *Source) override;
    double GetNumValue() const override;
    QString GetRevision() const override { return TpdFlowDoc::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

protected:
    // The refusal check of a reopening, before anything is changed.
    virtual void checkCanReopen() {}

private:
    IdmBankPdDoc *Mapper();
    double ndsOf(double Sum) { return Currency()->Round(Sum * m_percentNds / (m_percentNds + 100)); }

    qint64 m_orgCurrentId = 0, m_contractId = 0;
    TLinkCache<TpdOrg> m_orgCurrent;
    TLinkCache<TpdContract> m_contract;
    double m_summa = 0, m_percentNds = 0, m_nds = 0;
    QString m_info, m_contracts;
};

class TpdBankPdDocList : public TpdFlowDocList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBankPdDocList(TFWObject *AOwner = nullptr) : TpdFlowDocList(AOwner)
    {
        SetPDClass(&TpdBankPdDoc::staticMetaObject);
    }
    const QMetaObject *DefaultPDClass() const override { return &TpdBankPdDoc::staticMetaObject; }
    TpdBankPdDoc *Items(int Index) override { return static_cast<TpdBankPdDoc *>(TpdFlowDocList::Items(Index)); }
    // The orders held by the register ReestrID.
    static TpdBankPdDocList *CreateByReestr(TFWObject *AOwner, TObjectID ReestrID);
};
