#pragma once
// The finance contract with a counterparty and its enclosures: one table, a
// tree of two levels, an enclosure pointing to its contract. Money documents,
// debt records and invoices keep the contract's running sums.
#include "fin_pd_article.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_org.h"

class IDMContract
{
public:
    virtual ~IDMContract() = default;
    virtual void SelectByOrg(TObjectID OrgID) = 0;
    // The largest number under a parent (0: among the contracts), 0 when none.
    virtual double MaxNum(TObjectID ParentID) = 0;
    // Records without enclosures whose number on paper is Text, letter case aside.
    virtual void SelectByNumContract(const QString &Text) = 0;
    // Holds the numbering of contracts for the rest of the transaction, so that
    // no other user numbers a contract meanwhile.
    virtual void LockNumbering() = 0;
};

class TpdContract : public TpdObjectParent
{
    Q_OBJECT
    Q_PROPERTY(QString EnclosureOnlyInfo READ EnclosureOnlyInfo)
    V_LINK(TpdArticle, FinArticle)
    V_LINK(TpdCurrency, Currency)
    V_LINK(TpdOrg, OrgKontr)
    V_LINK(TpdOrg, Org)
    Q_PROPERTY(QString ContractInfo READ ContractInfo)
    Q_CLASSINFO("Type.DatBeg", "TDateTime")
    Q_PROPERTY(double DatBeg READ DatBeg WRITE SetDatBeg)
    V_DATETIME(DeliveDat)
    V_INT(DelivePeriod)
    V_INT(DeliveDayAfterPay)
    V_FLOAT(DeliveShtraf)
    V_DATETIME(PayDat)
    V_INT(PayPeriod)
    V_INT(PayDayAfterDelive)
    V_FLOAT(PayShtraf)
    V_STR(FormulaOrg)
    Q_PROPERTY(QString FormulaOrgList READ FormulaOrgList)
    Q_PROPERTY(QString DelivePeriodText READ DelivePeriodText WRITE SetDelivePeriodText)
    Q_PROPERTY(QString PayPeriodText READ PayPeriodText WRITE SetPayPeriodText)
    Q_PROPERTY(QString PeriodTextList READ PeriodTextList)
    Q_PROPERTY(QString FinArticleShortName READ FinArticleShortName WRITE SetFinArticleShortName)
    Q_PROPERTY(QString Kod READ Kod)
    Q_PROPERTY(QString ContractEnclosureName READ ContractEnclosureName)
    V_STR(Rem)
    V_STR(Name)
    Q_PROPERTY(double PSum READ PSum WRITE SetPSum)
    Q_CLASSINFO("Type.DatClose", "TDateTime")
    Q_PROPERTY(double DatClose READ DatClose WRITE SetDatClose)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod WRITE SetCurrencyKod)
    V_STR(Text)
    V_FLOAT(DayPay)
    Q_CLASSINFO("Type.DatEnd", "TDateTime")
    Q_PROPERTY(double DatEnd READ DatEnd WRITE SetDatEnd)
    V_FLOAT(Num)
    V_STR(NumContract)
    V_DATETIME(Dat)
    Q_PROPERTY(QString OrgKontrName READ OrgKontrName WRITE SetOrgKontrName)
    Q_PROPERTY(QString OrgName READ OrgName WRITE SetOrgName)
    V_FLOAT(ConditionPay)
    Q_PROPERTY(QString ConditionPayName READ ConditionPayName WRITE SetConditionPayName)
    V_FLOAT(PSumOpl)
    Q_PROPERTY(double PSumNds READ PSumNds WRITE SetPSumNds)
    Q_PROPERTY(double PercentNds READ PercentNds WRITE SetPercentNds)
    V_FLOAT(PSumAccount)
    V_FLOAT(PSumAccountPodtv)
    Q_PROPERTY(double PSumOst READ PSumOst)
    Q_PROPERTY(QString ContractName READ ContractName)
    Q_PROPERTY(QString Content READ Text WRITE SetText)
    Q_PROPERTY(int TypeOpl READ TypeOpl WRITE SetTypeOpl)
    Q_PROPERTY(TPickObject *TypeOplDataSet READ TypeOplDataSet)
public:
    Q_INVOKABLE explicit TpdContract(TFWObject *AOwner = nullptr) : TpdObjectParent(AOwner) {}

    // "", "Предоплата", "По факту", "Ежемесячно", by ConditionPay.
    static const QStringList &ConditionNames();
    // " ", "ежедневно" ... "ежегодно", by DelivePeriod and PayPeriod.
    static const QStringList &PeriodNames();
    // " ", "Поставщик", "Покупатель".
    static const QStringList &FormulaOrgNames();

    TpdContract *Parent() override { return static_cast<TpdContract *>(TpdObjectParent::Parent()); }
    // A stored enclosure moves only under a contract of its own counterparty;
    // the record is numbered anew in its new place.
    void SetParentId(qint64 Value) override;

    double DatBeg() const { return m_datBeg; }
    void SetDatBeg(double Value);
    double DatEnd() const { return m_datEnd; }
    void SetDatEnd(double Value);
    double DatClose() const { return m_datClose; }
    void SetDatClose(double Value);
    double PSum() const { return m_psum; }
    void SetPSum(double Value);
    double PSumNds() const { return m_psumNds; }
    void SetPSumNds(double Value);
    double PercentNds() const { return m_percentNds; }
    void SetPercentNds(double Value);
    double PSumOst() const { return m_PSumOpl - m_PSumAccount; }
    int TypeOpl() const { return m_typeOpl; }
    void SetTypeOpl(int Value);
    TPickObject *TypeOplDataSet();

    QString Kod();
    QString ContractInfo() const;
    QString EnclosureOnlyInfo() const;
    QString ContractName();
    QString ContractEnclosureName();
    QString FormulaOrgList() const;
    QString PeriodTextList() const;
    QString DelivePeriodText() const { return PeriodNames().value(m_DelivePeriod); }
    void SetDelivePeriodText(const QString &Value) { SetDelivePeriod(periodIndex(Value)); }
    QString PayPeriodText() const { return PeriodNames().value(m_PayPeriod); }
    void SetPayPeriodText(const QString &Value) { SetPayPeriod(periodIndex(Value)); }
    QString ConditionPayName() const;
    void SetConditionPayName(const QString &Value);

    // Assigning a name (a code to look up) re-points the reference.
    QString OrgKontrName() { return OrgKontr()->Name(); }
    void SetOrgKontrName(const QString &Value);
    QString OrgName() { return Org()->Name(); }
    void SetOrgName(const QString &Value);
    QString CurrencyKod() { return Currency()->Kod(); }
    void SetCurrencyKod(const QString &Value);
    QString FinArticleShortName() { return FinArticle()->ShortName(); }
    void SetFinArticleShortName(const QString &Value);

    QString GetParentContractInfo();
    QString GetParentContractReportInfo();
    QString GetEnclosureReportInfo() const;
    QString GetNumberChain();
    double NextRootNum();
    double NextNumInParent(TObjectID ParentID);

    void GetKodValue(QVariant &Value) const override { Value = m_Num; }
    bool LoadByKodValue(const QVariant &Value) override;
    QString GetRevision() const override { return TpdObjectParent::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    void InitNew(const QVariant &Param) override;
    // A new record, or one moved to another parent, takes its number when it
    // is stored, under the numbering lock.
    void Save() override;

private:
    IDMContract *ContractMapper();
    static int periodIndex(const QString &Text);
    QString dateText(double Date) const;

    double m_datBeg = 0, m_datEnd = 0, m_datClose = 0;
    double m_psum = 0, m_psumNds = 0, m_percentNds = 0;
    int m_typeOpl = 0;
    bool m_renumber = false;
    TPickObject *m_typeOplDataSet = nullptr;
};

class TpdContractList : public TPDListT<TpdContract>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdContractList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The contracts and enclosures of an organisation, own or counterparty.
    static TpdContractList *CreateByOrg(TFWObject *AOwner, TObjectID OrgID);
};
