#pragma once
// Two small books of analytic items: those primary documents, balance records
// and reports refer to (TpdFinAnalitica), and those bound to a finance article
// that allocation documents and invoices refer to (TpdFinAnalytics).
#include "fin_pd_article.h"
#include "sprstd_pd_base_nsi.h"

class IDMFinAnalitica
{
public:
    virtual ~IDMFinAnalitica() = default;
    // Items whose name equals Name, letter case aside.
    virtual void SelectByName(const QString &Name) = 0;
};

class TpdFinAnalitica : public TpdBaseNsi
{
    Q_OBJECT
    V_STR(Name)
    V_STR(Ftype)
public:
    Q_INVOKABLE explicit TpdFinAnalitica(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    // A new item loaded by code, letter case aside; ID 0 when there is none.
    static TpdFinAnalitica *CreateByKod(TFWObject *AOwner, const QString &Kod);
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdFinAnaliticaList : public TPDListT<TpdFinAnalitica>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinAnaliticaList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdFinAnalytics : public TpdBaseNsi
{
    Q_OBJECT
    V_STR(Name)
    V_STR(Ftype)
    V_LINK(TpdArticle, FinArticle)
public:
    Q_INVOKABLE explicit TpdFinAnalytics(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    void GetDisplayName(QString &Name) const override { Name = m_Name; }
    int GetTreeNum() const override { return 12039; }
};

class TpdFinAnalyticsList : public TPDListT<TpdFinAnalytics>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinAnalyticsList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
