#pragma once
// The book of works and services an organisation bills: a tree of folders and
// services with codes such as 01:03, a short name, a sign and a unit.
#include "sprstd_pd_ediz.h"
#include "sprstd_pd_object_parent.h"

class IDMRaboty
{
public:
    virtual ~IDMRaboty() = default;
    // Services (never folders) whose code equals Kod, letter case aside.
    virtual void SelectByKod(const QString &Kod) = 0;
};

class TpdRaboty : public TpdObjectParented
{
    Q_OBJECT
    V_LINK(TpdEDIZ, EDIZ)
    V_INT(Sign)
    V_STR(Kod)
    V_STR(ShortName)
public:
    Q_INVOKABLE explicit TpdRaboty(TFWObject *AOwner = nullptr) : TpdObjectParented(AOwner) {}

    bool LoadByKod(const QString &Kod);
    QString NextChildKod();

    void GetKodValue(QVariant &Value) const override { Value = m_Kod; }
    bool LoadByKodValue(const QVariant &Value) override { return LoadByKod(Value.toString()); }
    QString GetRevision() const override { return TpdObjectParented::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    QString KodFieldName() const override { return QStringLiteral("Kod"); }
};

class TpdRabotyList : public TPDListT<TpdRaboty>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdRabotyList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
