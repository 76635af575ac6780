#pragma once
// Finance articles: the tree of income and expense items under which money
// movements are classified, with codes such as 01:03. A report over articles
// may fill the report fields of a row; they are never stored.
#include "sprstd_pd_object_parent.h"

class IDMArticle
{
public:
    virtual ~IDMArticle() = default;
    // Articles (never folders) whose code equals Kod, letter case aside.
    virtual void SelectByKod(const QString &Kod) = 0;
    virtual void SelectNotInBudgetService() = 0;
    virtual void SelectIncomeByParent(TObjectID ParentID) = 0;
};

class TpdArticle : public TpdObjectParented
{
    Q_OBJECT
    Q_CLASSINFO("Type.Dat", "TDate")
    Q_CLASSINFO("Type.DocDat", "TDate")
    V_FLOAT(SumBank)
    V_FLOAT(SumKassa)
    Q_PROPERTY(double Total READ Total)
    Q_PROPERTY(double Dat READ Dat WRITE SetDat)
    Q_PROPERTY(QString FlowProcessName READ FlowProcessName)
    V_STR(Rem)
    V_ID(MolID)
    V_ID(BankRaccID)
    V_FLOAT(DocNum)
    Q_PROPERTY(double DocDat READ DocDat WRITE SetDocDat)
    V_STR(DocProcessName)
    Q_PROPERTY(QString SignStr READ SignStr WRITE SetSignStr)
    V_INT(Sign)
    V_STR(Kod)
    V_STR(ShortName)
    V_INT(IsSelectToFilter)
    Q_PROPERTY(QString FullName READ FullName)
    // The account the chart's lists join articles with.
    V_ID(BalanceArticleId)
public:
    Q_INVOKABLE explicit TpdArticle(TFWObject *AOwner = nullptr) : TpdObjectParented(AOwner) {}

    double Total() const { return m_SumBank + m_SumKassa; }
    // Report fields: plain values, never a change of the article.
    double Dat() const { return m_dat; }
    void SetDat(double Value) { m_dat = Value; }
    double DocDat() const { return m_docDat; }
    void SetDocDat(double Value) { m_docDat = Value; }
    QString FlowProcessName() const;

    // "доход" for the sign 1, "расход" for -1, empty otherwise; assigning one
    // of the two sets the sign, anything else leaves it.
    QString SignStr() const;
    void SetSignStr(const QString &Value);
    QString FullName() const { return m_Kod + QLatin1Char(' ') + Name(); }

    bool LoadByKod(const QString &Kod);
    QString NextChildKod();

    void GetKodValue(QVariant &Value) const override { Value = m_Kod; }
    void SetKodValue(const QVariant &Value) override { SetKod(Value.toString()); }
    bool LoadByKodValue(const QVariant &Value) override { return LoadByKod(Value.toString()); }
    QString GetRevision() const override { return TpdObjectParented::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    void GetDisplayName(QString &Name) const override { Name = FullName(); }
    int GetTreeNum() const override { return 12015; }
    QString KodFieldName() const override { return QStringLiteral("Kod"); }

private:
    double m_dat = 0, m_docDat = 0;
};

class TpdArticleList : public TPDListT<TpdArticle>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdArticleList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The articles no budget-service row names.
    static TpdArticleList *CreateNotInBudgetService(TFWObject *AOwner);
    // The income articles directly under a folder, by code.
    static TpdArticleList *CreateIncomeByParent(TFWObject *AOwner, TObjectID ParentID);
};
