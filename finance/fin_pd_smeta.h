#pragma once
// Expense estimates: the planned amount of one finance article in one
// currency for one year, by quarter.
#include "fin_pd_article.h"
#include "sprstd_pd_currency.h"

class IdmFinSmeta
{
public:
    virtual ~IdmFinSmeta() = default;
    virtual void OpenByYear(int Year) = 0;
    virtual void OpenByYearAndArticle(int Year, TObjectID ArticleID) = 0;
    // Another estimate (not OwnID) of the year, article and currency.
    virtual bool ExistsOther(int Year, TObjectID ArticleID, TObjectID CurrencyID, TObjectID OwnID) = 0;
    // The estimates of the year under the articles (all for an empty list),
    // with Tail, a condition or order of the program's own, appended as it is.
    virtual void OpenByYearArticles(int Year, const QList<TObjectID> &ArticleIDs, const QString &Tail) = 0;
    // The latest year of all estimates; 0 without any.
    virtual int MaxYear() = 0;
};

class TpdFinSmeta : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdArticle, FinArticle, FinArticleId)
    Q_PROPERTY(QString FinArticleKod READ FinArticleKod WRITE SetFinArticleKod)
    Q_PROPERTY(QString FinArticleName READ FinArticleName)
    V_LINK_AS(TpdCurrency, Currency, CurrencyId)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod WRITE SetCurrencyKod)
    Q_PROPERTY(int Year READ Year WRITE SetYear)
    Q_PROPERTY(double PSum1 READ PSum1 WRITE SetPSum1)
    Q_PROPERTY(double PSum2 READ PSum2 WRITE SetPSum2)
    Q_PROPERTY(double PSum3 READ PSum3 WRITE SetPSum3)
    Q_PROPERTY(double PSum4 READ PSum4 WRITE SetPSum4)
    Q_PROPERTY(double PSumYear READ PSumYear)
    Q_PROPERTY(double SumForReport READ SumForReport WRITE SetSumForReport)
public:
    Q_INVOKABLE explicit TpdFinSmeta(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    QString FinArticleKod() { return FinArticle()->Kod(); }
    // The article of that code; a code no article has ends the user's action
    // silently, an empty one clears the article.
    void SetFinArticleKod(const QString &Value);
    QString FinArticleName() { return FinArticle()->Name(); }
    QString CurrencyKod() { return Currency()->Kod(); }
    void SetCurrencyKod(const QString &Value);
    int Year() const { return m_year; }
    // A year that makes no date is shown "Некорректный год!" and not taken.
    void SetYear(int Value);
    double PSum1() const { return m_psum[0]; }
    void SetPSum1(double Value) { setSum(0, Value); }
    double PSum2() const { return m_psum[1]; }
    void SetPSum2(double Value) { setSum(1, Value); }
    double PSum3() const { return m_psum[2]; }
    void SetPSum3(double Value) { setSum(2, Value); }
    double PSum4() const { return m_psum[3]; }
    void SetPSum4(double Value) { setSum(3, Value); }
    double PSumYear() const { return m_psum[0] + m_psum[1] + m_psum[2] + m_psum[3]; }
    double SumForReport() const { return m_sumForReport; }
    void SetSumForReport(double Value) { m_sumForReport = Value; }

    // Another estimate has the same year, article and currency.
    Q_INVOKABLE bool Check();
    // The latest year of all estimates, 0 without any.
    Q_INVOKABLE int LastYear();
    // The quarters for 0..3, the year for 4, else 0.
    Q_INVOKABLE double Sum(int Index) const;
    // The estimates of the latest year copied into the year after it, each saved at once.
    static void CopyToNextYear(TDMSession *Session);

    // The estimate's own row: the article and the currency it points at are
    // books of their own, never written through it.
    void Save() override;
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    void setSum(int Index, double Value);
    int m_year = 0;
    double m_psum[4] = {0, 0, 0, 0};
    double m_sumForReport = 0;
};

class TpdFinSmetaList : public TPDListT<TpdFinSmeta>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinSmetaList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdFinSmetaList *CreateByYear(TFWObject *AOwner, int Year);
};
