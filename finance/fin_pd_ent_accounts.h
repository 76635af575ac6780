#pragma once
// Orders for works and the accounts documents that bill them: the work line
// takes its list price from the department's price list at its date and its
// discount from the client's and the quantity discounts, and rounds its sums
// by the national currency; an order adds up its lines, computes its
// discount and writes its order file; a cash accounts document carries its
// payments, a non-cash one is settled through the client's debts.
#include "fin_pd_ent_contract.h"
#include "fin_pd_ent_price.h"
#include "fin_pd_order.h"
#include "fin_pd_money_control.h"
#include "flow_pd_type.h"

class TpdFinEntAccountsDoc;
class TpdFinEntAccountsLineList;

class TpdFinEntAccountsLine : public TpdFlowLineDatNum
{
    Q_OBJECT
    Q_PROPERTY(qint64 FinEntRabotyId READ FinEntRabotyId WRITE SetFinEntRabotyId)
    Q_PROPERTY(TpdFinEntRaboty *FinEntRaboty READ FinEntRaboty)
    V_STR(RegNum)
    V_DATE(RegDat)
    V_LINK_AS(TpdEmployes, Employes, EmployesId)
    V_LINK_AS(TpdEmployes, Employes2, Employes2Id)
    V_STR(Info)
    Q_PROPERTY(double Cost READ Cost WRITE SetCost)
    Q_PROPERTY(double Kol READ Kol WRITE SetKol)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(double PercentNds READ PercentNds WRITE SetPercentNds)
    Q_PROPERTY(double PsumNds READ PsumNds WRITE SetPsumNds)
    Q_PROPERTY(double PsumSNds READ PsumSNds)
    V_DATE(PayDat)
    V_ID(ProizvLineId)
    V_ID(FinOrderId)
    V_FLOAT(CostPrice)
    Q_PROPERTY(double Discount READ Discount WRITE SetDiscount)
    V_INT(CostModified)
public:
    Q_INVOKABLE explicit TpdFinEntAccountsLine(TFWObject *AOwner = nullptr) : TpdFlowLineDatNum(AOwner) {}

    qint64 FinEntRabotyId() const { return m_raboty.Get() ? m_raboty.Get()->GetID() : m_rabotyId; }
    // A new work is priced from the price list.
    void SetFinEntRabotyId(qint64 Value);
    TpdFinEntRaboty *FinEntRaboty() { return GetLinkedObject(m_raboty.Ptr(), m_rabotyId); }
    double Cost() const { return m_cost; }
    void SetCost(double Value);
    double Kol() const { return m_kol; }
    // The discounts are looked up again for the new quantity, then the sums.
    void SetKol(double Value);
    double Psum() const { return m_psum; }
    void SetPsum(double Value);
    double PercentNds() const { return m_percentNds; }
    void SetPercentNds(double Value);
    double PsumNds() const { return m_psumNds; }
    void SetPsumNds(double Value);
    double PsumSNds() const { return m_psum + m_psumNds; }
    double Discount() const { return m_discount; }
    void SetDiscount(double Value);

    // The accounts document of the line; an empty one when it has none.
    TpdFinEntAccountsDoc *AccountsDoc();
    // The order's discount, 0 for a line without an order.
    double OrderDiscount();
    // The line's own discount when it has one, else the order's.
    double EffectiveDiscount();
    // The greater of the client's and the quantity discount.
    void ApplyDiscounts();
    // The sums, then (unless the price was typed) the price after discount.
    void RecalcFromCostPrice();
    void RecalcSum();

    const QMetaObject *GetDocClass() const override;
    QString GetRevision() const override { return TpdFlowLineDatNum::GetRevision() + QStringLiteral(".$Revision:1.2$"); }
    // An order's line on an accounts document only leaves the document.
    void Delete() override;
    // The order's total follows its lines' sums as stored.
    void Save() override;

private:
    void priceFromList();
    TpdFinOrder *order();
    TpdCurrency *roundCurrency();
    void updateOrderTotal();

    qint64 m_rabotyId = 0;
    TLinkCache<TpdFinEntRaboty> m_raboty;
    TLinkCache<TpdFinOrder> m_order;
    double m_cost = 0, m_kol = 0, m_psum = 0, m_percentNds = 0, m_psumNds = 0, m_discount = 0;
    bool m_psumChanged = false;
};

class TpdFinEntAccountsLineList : public TPDListT<TpdFinEntAccountsLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntAccountsLineList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdFinEntOrder : public TpdFinOrder
{
    Q_OBJECT
    Q_PROPERTY(qint64 AccountsID READ AccountsID WRITE SetAccountsID)
    Q_PROPERTY(int Extra READ Extra WRITE SetExtra)
public:
    Q_INVOKABLE explicit TpdFinEntOrder(TFWObject *AOwner = nullptr) : TpdFinOrder(AOwner) {}

    qint64 AccountsID() const { return m_accountsID; }
    // The order's lines join the accounts document; the order is then in status 6.
    void SetAccountsID(qint64 Value);
    int Extra() const { return m_extra; }
    // An urgent order takes the markup's percent as its discount.
    void SetExtra(int Value);

    // The order's work lines, read on first use.
    TpdFinEntAccountsLineList *GetAccountsLines();
    void DropAccountsLines();
    void RecalcPSumPrice();
    // The order as a text file, named by Folder, in the orders folder of the
    // settings; nothing without a name.
    void WriteOrderFile();
    // The order's text file: its lines in the system's code page, each ended by CR LF.
    QByteArray OrderFileBytes();

    void SetDiscount(double Value) override;
    // Work lines not yet registered are registered on this date by the responsible employee.
    void SetDatFakt(TDateTime Value) override;
    void RecalcDiscount() override;
    // The copy has the source's works, priced anew at its own date, without quantities.
    void AssignAsNew(TPDObject *Source) override;
    const QMetaObject *GetLineClass() const override;
    // The work lines are the order's by its identifier, not the document's
    // line list: they stay when the order goes.
    bool DeleteLinesWithDoc() override { return false; }

private:
    qint64 m_accountsID = 0;
    int m_extra = 0;
    TpdFinEntAccountsLineList *m_accountsLines = nullptr;
};

// The document to leave out and the blank series and number looked for
// (empty: any that is not empty).
class TFinEntAccountsDocParam
{
public:
    TObjectID ID = 0;
    QString BlankSerie, BlankNum;
};

class IDMFinEntAccountsDoc
{
public:
    virtual ~IDMFinEntAccountsDoc() = default;
    virtual void OpenLatestWithBlank(const TFinEntAccountsDocParam &Param) = 0;
    // The documents of the working period whose process belongs to the task
    // tree node TreeId and that satisfy Filter (a condition of the program's own).
    virtual void OpenByTree(TObjectID TreeId, const QString &Filter) = 0;
};

class TpdFinEntAccountsDoc : public TpdFlowDocDatNum
{
    Q_OBJECT
    Q_PROPERTY(TpdFlowLineDatNumList *LinesOplata READ LinesOplata)
    V_STR(BlankSerie)
    V_STR(BlankNum)
    Q_PROPERTY(qint64 OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(qint64 ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(TpdContract *Contract READ Contract)
    V_FLOAT(Discount)
    V_STR(Info)
    V_FLOAT(Psum)
    V_FLOAT(PsumNds)
    V_FLOAT(PsumSNds)
    V_LINK_AS(TpdMoneyControl, MoneyControl, MoneyControlId)
    V_FLOAT(PsumNal)
    V_INT(X)
    V_DATE(DatReg)
    V_DATE(PayDat)
    Q_PROPERTY(double Dolg READ Dolg)
    V_LINK_AS(TpdPdr, Pdr, PdrId)
    V_STR(WarrantyDoc)
    V_STR(WarrantyFio)
    V_LINK_AS(TpdFormBaseNsi, BaseNsiPurpose, BaseNsiPurposeId)
public:
    Q_INVOKABLE explicit TpdFinEntAccountsDoc(TFWObject *AOwner = nullptr) : TpdFlowDocDatNum(AOwner) {}
    ~TpdFinEntAccountsDoc() override;

    qint64 OrgId() const { return m_org.Get() ? m_org.Get()->GetID() : m_orgId; }
    // A new client: no contract, and the client's discount rows add up.
    void SetOrgId(qint64 Value);
    TpdOrg *Org() { return GetLinkedObject(m_org.Ptr(), m_orgId); }
    qint64 ContractId() const { return m_contract.Get() ? m_contract.Get()->GetID() : m_contractId; }
    void SetContractId(qint64 Value);
    TpdContract *Contract() { return GetLinkedObject(m_contract.Ptr(), m_contractId); }
    // The payment lines, read on first use.
    TpdFlowLineDatNumList *LinesOplata();
    TpdFinEntAccountsLine *Line(int Index) { return static_cast<TpdFinEntAccountsLine *>(Lines()->Items(Index)); }

    virtual double Dolg() { return 0; }
    virtual void ClearDebtCache() {}
    // The national currency, by which every line sum is rounded.
    virtual TpdCurrency *RoundCurrency();
    virtual void RecalcSums() {}

    // A document loaded from the latest one with a blank; identifier 0 when none.
    static TpdFinEntAccountsDoc *CreateLatestWithBlank(TFWObject *AOwner, const TFinEntAccountsDocParam &Param);

    QString GetRevision() const override { return TpdFlowDocDatNum::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    const QMetaObject *GetLineClass() const override;
    bool IsManualNum() override { return true; }
    // Every line is saved, then the document closes.
    bool Close() override;
    // The payment lines go first.
    void Delete() override;
    // In work, a new number, no debt record.
    void AssignAsNew(TPDObject *Source) override;

private:
    qint64 m_orgId = 0, m_contractId = 0;
    TLinkCache<TpdOrg> m_org;
    TLinkCache<TpdContract> m_contract;
    TLinkCache<TpdCurrency> m_roundCurrency;
    TpdFlowLineDatNumList *m_linesOplata = nullptr;
};

class TpdFinEntAccountsDocList : public TPDListT<TpdFinEntAccountsDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntAccountsDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdFinEntAccountsDocList *CreateByTree(TFWObject *AOwner, TObjectID TreeId, const QString &Filter,
                                                  const QMetaObject *DocClass = nullptr);
};

class TpdFinEntAccountsDocBn : public TpdFinEntAccountsDoc
{
    Q_OBJECT
    Q_PROPERTY(TpdOrg *CurrentOrg READ CurrentOrg)
    Q_PROPERTY(TpdFinEntContract *FinEntContract READ FinEntContract)
    Q_PROPERTY(TpdFinEntPriceDoc *FinEntPriceDoc READ FinEntPriceDoc)
public:
    Q_INVOKABLE explicit TpdFinEntAccountsDocBn(TFWObject *AOwner = nullptr) : TpdFinEntAccountsDoc(AOwner) {}

    TpdOrg *CurrentOrg();
    // The service contract of the document's finance contract, found once.
    TpdFinEntContract *FinEntContract();
    // The department's price list valid at the document's date, found once; null when none.
    TpdFinEntPriceDoc *FinEntPriceDoc();

    // The client's open debts in the national currency, of any document.
    double Dolg() override;
    void ClearDebtCache() override;
    void RecalcSums() override;
    QString GetRevision() const override { return TpdFinEntAccountsDoc::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    bool KeepOwner() const override { return true; }
    // Refused while the document has lines; its debt record is detached and
    // its amount taken off the contract's invoiced total.
    void Delete() override;

private:
    TLinkCache<TpdOrg> m_currentOrg;
    TLinkCache<TpdFinEntContract> m_finEntContract;
    TLinkCache<TpdFinEntPriceDoc> m_priceDoc;
    bool m_priceDocFound = false;
    TLinkCache<TpdMoneyControlList> m_debts;
};

class TpdFinEntAccountsDocBnList : public TpdFinEntAccountsDocList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntAccountsDocBnList(TFWObject *AOwner = nullptr) : TpdFinEntAccountsDocList(AOwner) {}
};

// One payment of a cash accounts document.
class TpdFinEntAccountsDocOpl : public TpdFlowLineDatNum
{
    Q_OBJECT
    Q_PROPERTY(qint64 CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(double PsumOplCurr READ PsumOplCurr WRITE SetPsumOplCurr)
    V_FLOAT(PsumOplNde)
    Q_PROPERTY(double Course READ Course WRITE SetCourse)
public:
    Q_INVOKABLE explicit TpdFinEntAccountsDocOpl(TFWObject *AOwner = nullptr) : TpdFlowLineDatNum(AOwner) {}

    qint64 CurrencyId() const { return m_currency.Get() ? m_currency.Get()->GetID() : m_currencyId; }
    // The rate in the base currency on the document's date comes with it.
    void SetCurrencyId(qint64 Value);
    TpdCurrency *Currency() { return GetLinkedObject(m_currency.Ptr(), m_currencyId); }
    double PsumOplCurr() const { return m_psumOplCurr; }
    void SetPsumOplCurr(double Value);
    double Course() const { return m_course; }
    void SetCourse(double Value);
    // The amount in the base currency, rounded to its decimals.
    void RecalcNde();

    const QMetaObject *GetDocClass() const override { return &TpdFinEntAccountsDoc::staticMetaObject; }
    QString GetRevision() const override { return TpdFlowLineDatNum::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    TpdCurrency *baseCurrency();

    qint64 m_currencyId = 0;
    TLinkCache<TpdCurrency> m_currency;
    TLinkCache<TpdCurrency> m_base;
    double m_psumOplCurr = 0, m_course = 0;
};

class TpdFinEntAccountsDocOplList : public TPDListT<TpdFinEntAccountsDocOpl>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntAccountsDocOplList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
