#pragma once
// A rate type: a kind of currency rate named by a numeric code, for one
// currency or (currency 0) for any.
#include "fw_pd_list.h"
#include "fw_props.h"
#include "sprstd_pd_currency.h"

class IDMKursType
{
public:
    virtual ~IDMKursType() = default;
    // The types whose name equals Text, letter case aside.
    virtual void SelectByName(const QString &Text) = 0;
};

class TpdKursType : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
    V_LINK(TpdCurrency, Currency)
    V_INT(Kod)
    V_STR(Task)
    Q_PROPERTY(TPickObject *TypeOper READ TypeOper)
    Q_PROPERTY(TPickObject *TypeOperFin READ TypeOperFin)
    V_STR(Info)
public:
    Q_INVOKABLE explicit TpdKursType(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    // The currency's identifier under the name the rate rows use.
    qint64 CurrencyId() const { return CurrencyID(); }
    void SetCurrencyId(qint64 v) { SetCurrencyID(v); }
    TPickObject *TypeOper();
    TPickObject *TypeOperFin();

    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    void GetKodValue(QVariant &Value) const override { Value = m_Name; }
    void SetKodValue(const QVariant &Value) override { SetName(Value.toString()); }
    bool LoadByKodValue(const QVariant &Value) override;
    void GetDisplayName(QString &Name) const override { Name = m_Name; }

private:
    TPickObject *m_typeOper = nullptr, *m_typeOperFin = nullptr;
};

class TpdKursTypeList : public TPDListT<TpdKursType>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdKursTypeList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
