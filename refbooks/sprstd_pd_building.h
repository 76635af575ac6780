#pragma once
// Buildings: the premises that are let.
#include "sprstd_pd_country.h"
#include "sprstd_pd_form_base_nsi.h"

class IDMBuilding
{
public:
    virtual ~IDMBuilding() = default;
    virtual void SelectByContract(TObjectID OrgID, TObjectID ContractID) = 0;
};

class TpdBuilding : public TpdBaseNsi
{
    Q_OBJECT
    V_STR(Adress)
    V_STR(Floor)
    V_STR(Info)
    V_STR(Name)
    V_STR(InfoUrl)
    V_STR(Info1)
    V_STR(Info2)
    V_STR(Info3)
    V_STR(Info4)
    V_STR(Info5)
    V_LINK(TpdCity, City)
    // A working value of the edit window (the city's country); not stored.
    V_LINK(TpdCountry, Country)
    V_LINK(TpdFormBaseNsi, BaseNsiHotelType)
public:
    Q_INVOKABLE explicit TpdBuilding(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    void GetDisplayName(QString &Name) const override { Name = m_Name; }
};

class TpdBuildingList : public TPDListT<TpdBuilding>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBuildingList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The buildings named in the contract documents of an organisation and contract.
    static TpdBuildingList *CreateByContract(TFWObject *AOwner, TObjectID OrgID, TObjectID ContractID);
};
