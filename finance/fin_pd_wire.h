#pragma once
// The analytics of postings: one tree book (wire_nsi) whose root nodes are
// the analytic dimensions and whose children are their values, and the
// posting account, the chart account seen with the dimensions of its five
// analytic positions (an1_id ... an5_id of fin_balance_article).
#include "fin_pd_balance_article.h"

class TpdWireNsi : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdWireNsi, Parent, ParentId)
    V_STR(Kod)
    V_STR(Name)
    V_STR(Info)
    V_STR(TableName)
    V_ID(IdIn)
    V_ID(LinkID)
    Q_PROPERTY(int IsLinked READ IsLinked)
    V_INT(NotActive)
public:
    Q_INVOKABLE explicit TpdWireNsi(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    int IsLinked() const { return m_LinkID != 0 ? 1 : 0; }
};

class TpdWireNsiList : public TPDListT<TpdWireNsi>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdWireNsiList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdWireBalanceArticle : public TpdBalanceArticle
{
    Q_OBJECT
    V_LINK(TpdWireNsi, An1)
    V_LINK(TpdWireNsi, An2)
    V_LINK(TpdWireNsi, An3)
    V_LINK(TpdWireNsi, An4)
    V_LINK(TpdWireNsi, An5)
public:
    Q_INVOKABLE explicit TpdWireBalanceArticle(TFWObject *AOwner = nullptr) : TpdBalanceArticle(AOwner) {}
};
