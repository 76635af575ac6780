#pragma once
// An address to which export routes deliver (a folder), with a contact person.
// Its key is the address text itself: a process definition copied into another
// database finds its route addresses by their text.
#include "sprstd_pd_base_nsi.h"

class IDMFlowAddress
{
public:
    virtual ~IDMFlowAddress() = default;
    // Opens the rows whose address equals Adres, letter case aside; the caller fetches.
    virtual void OpenByAdres(const QString &Adres) = 0;
};

class TpdFlowAddress : public TpdBaseNsi
{
    Q_OBJECT
    V_STR(Adres)
    V_STR(Fio)
    V_STR(Info)
public:
    Q_INVOKABLE explicit TpdFlowAddress(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}

    void GetKodValue(QVariant &Value) const override { Value = m_Adres; }
    bool LoadByKodValue(const QVariant &Value) override;
    void GetDisplayName(QString &Name) const override { Name = m_Adres; }
};

class TpdFlowAddressList : public TPDListT<TpdFlowAddress>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowAddressList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
