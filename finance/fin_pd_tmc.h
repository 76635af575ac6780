#pragma once
// The goods book: a tree of goods groups (TypeZap 1) and goods (0) with a
// number, a unit, the chart account that holds them and the average-cost
// flag, which stays uniform inside a group: a group passes it down to its
// members and a good moved into a group takes the group's flag.
#include "fin_pd_balance_article.h"
#include "sprstd_pd_ediz.h"
#include "sprstd_pd_object_parent.h"

class IDMTmc
{
public:
    virtual ~IDMTmc() = default;
    // Opens the goods whose number is Num exactly, letter case included.
    virtual void SelectByNum(const QString &Num) = 0;
};

class TpdTmc : public TpdObjectParented
{
    Q_OBJECT
    V_LINK_AS(TpdEDIZ, Ediz, EdizId)
    V_STR(Num)
    V_STR(ShortName)
    Q_PROPERTY(QString EdizName READ EdizName)
    V_LINK(TpdBalanceArticle, BalanceArticle)
    Q_PROPERTY(QString AverageCost READ AverageCost WRITE SetAverageCost)
public:
    Q_INVOKABLE explicit TpdTmc(TFWObject *AOwner = nullptr) : TpdObjectParented(AOwner) {}

    QString EdizName() { return Ediz()->NameShort(); }
    // Takes the unit's identifier; none: 0.
    void SetEdiz(TpdEDIZ *Value) { SetEdizId(IDOf(Value, 0)); }
    QString AverageCost() const { return m_averageCost; }
    // "T" or "F"; a change on an idle group that may pass it on is given to
    // every member, which is saved at once.
    void SetAverageCost(const QString &Value);
    // A moved good takes the flag of its new group.
    void SetParentId(qint64 Value) override;
    // Goods never; an empty group always; a group with members only for a
    // member of ADMINISTRATORS.
    bool CanCascadeAverageCost();

    void GetKodValue(QVariant &Value) const override { Value = m_Num; }
    bool LoadByKodValue(const QVariant &Value) override;
    QString KodFieldName() const override { return QStringLiteral("Num"); }
    QString GetRevision() const override { return TpdObjectParented::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    QString m_averageCost;
};

class TpdTmcList : public TPDListT<TpdTmc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdTmcList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
