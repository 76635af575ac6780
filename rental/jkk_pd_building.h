/*
 * Ties together the figures that rent is computed from. A room points to its building and takes a
 * coefficient from it, while the price comes from the purpose, so a contract line needs both a
 * room and a purpose. The mapper interfaces only open a result set; the static list functions open
 * one and return the list filled from it. Setters that recompute or round are written out as
 * methods, and the plain fields come from the V_ macros.
 */
#pragma once
// The rental reference books: buildings, their rooms, the purposes a room is
// let for (with the monthly price of a square metre) and the extra services
// offered in a building.
#include "fin_pd_raboty.h"
#include "sprstd_pd_base_nsi.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_ediz.h"

class IdmJkkBuilding
{
public:
    virtual ~IdmJkkBuilding() = default;
    // The buildings named in the rent contracts of a tenant under a finance contract.
    virtual void OpenByOrgContract(TObjectID OrgID, TObjectID ContractID) = 0;
};

// Serves two uses: the list functions build a list from the opened result, while LoadByKodValue
// fetches from it into a single room.
class IdmJkkRoom
{
public:
    virtual ~IdmJkkRoom() = default;
    virtual void OpenByBuilding(TObjectID BuildingID) = 0;
    // The three ids share one type, so a swapped order still compiles.
    virtual void OpenByOrgContractBuilding(TObjectID OrgID, TObjectID ContractID, TObjectID BuildingID) = 0;
    // Letter case aside; the text is bound.
    virtual void OpenByNum(const QString &Num) = 0;
};

class IdmJkkObjectRent
{
public:
    virtual ~IdmJkkObjectRent() = default;
    virtual void OpenByName(const QString &Name) = 0;
};

class TpdJkkBuilding : public TpdBaseNsi
{
    Q_OBJECT
    V_STR(Adress)
    V_STR(Floor)
    V_FLOAT(Space)
    V_FLOAT(KoefBuilding)
    V_STR(Info)
    V_LINK(TpdEDIZ, EDIZ)
public:
    Q_INVOKABLE explicit TpdJkkBuilding(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

// Holds NormSpace and a RentSpace derived from it: on an idle room, 20 with a DopKoef of 1.1 gives
// 22. Setting RentSpace directly leaves the other two alone, so the three need not agree.
class TpdJkkRoom : public TPDObject
{
    Q_OBJECT
    V_STR(Num)
    Q_PROPERTY(double NormSpace READ NormSpace WRITE SetNormSpace)
    Q_PROPERTY(double RentSpace READ RentSpace WRITE SetRentSpace)
    V_STR(Info)
    V_STR(Floor)
    V_DATETIME(RentTo)
    Q_PROPERTY(double DopKoef READ DopKoef WRITE SetDopKoef)
    Q_PROPERTY(qint64 JkkBuildingId READ JkkBuildingId WRITE SetJkkBuildingId)
    Q_PROPERTY(TpdJkkBuilding *JkkBuilding READ JkkBuilding)
public:
    Q_INVOKABLE explicit TpdJkkRoom(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    double NormSpace() const { return m_normSpace; }
    void SetNormSpace(double Value);
    double RentSpace() const { return m_rentSpace; }
    // Rounded to 2 decimals, a half to the even hundredth, on an idle room.
    void SetRentSpace(double Value);
    double DopKoef() const { return m_dopKoef; }
    void SetDopKoef(double Value);
    // A linked object, once there is one, decides the id; the stored number counts only without
    // it.
    qint64 JkkBuildingId() const { return m_building.Get() ? m_building.Get()->GetID() : m_buildingId; }
    // A new building on an idle room gives the room its coefficient.
    void SetJkkBuildingId(qint64 Value);
    TpdJkkBuilding *JkkBuilding() { return GetLinkedObject(m_building.Ptr(), m_buildingId); }

    bool LoadByKodValue(const QVariant &Value) override;
    // The counterpart of LoadByKodValue: both use Num as the room's code, so they have to change
    // together.
    void GetKodValue(QVariant &Value) const override { Value = m_Num; }
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    void recalcRentSpace();

    double m_normSpace = 0, m_rentSpace = 0, m_dopKoef = 0;
    qint64 m_buildingId = 0;
    TLinkCache<TpdJkkBuilding> m_building;
};

// The price belongs to the purpose, so rooms let for the same purpose share it; contract and
// invoice lines multiply it by area and coefficients.
class TpdJkkObjectRent : public TpdBaseNsi
{
    Q_OBJECT
    V_STR(Name)
    V_STR(Info)
    V_LINK_AS(TpdCurrency, Currency, CurrencyId)
    Q_PROPERTY(double Cost1m2 READ Cost1m2 WRITE SetCost1m2)
public:
    Q_INVOKABLE explicit TpdJkkObjectRent(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    double Cost1m2() const { return m_cost1m2; }
    // Rounded to the purpose's currency on an idle purpose.
    void SetCost1m2(double Value);
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    double m_cost1m2 = 0;
};

// Links one FinRaboty entry to one building and adds a text; no price is kept here.
class TpdJkkServiceRabot : public TPDObject
{
    Q_OBJECT
    V_STR(Info)
    V_LINK_AS(TpdRaboty, FinRaboty, FinRabotyId)
    V_LINK_AS(TpdJkkBuilding, JkkBuilding, JkkBuildingId)
public:
    Q_INVOKABLE explicit TpdJkkServiceRabot(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdJkkBuildingList : public TPDListT<TpdJkkBuilding>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdJkkBuildingList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdJkkBuildingList *CreateByOrgContract(TFWObject *AOwner, TObjectID OrgID, TObjectID ContractID);
};

class TpdJkkRoomList : public TPDListT<TpdJkkRoom>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdJkkRoomList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdJkkRoomList *CreateByBuilding(TFWObject *AOwner, TObjectID BuildingID);
    static TpdJkkRoomList *CreateByOrgContractBuilding(TFWObject *AOwner, TObjectID OrgID, TObjectID ContractID,
                                                       TObjectID BuildingID);
    // Matched without a building, so rooms of several buildings can come back together.
    static TpdJkkRoomList *CreateByNum(TFWObject *AOwner, const QString &Num);
};

class TpdJkkObjectRentList : public TPDListT<TpdJkkObjectRent>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdJkkObjectRentList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdJkkObjectRentList *CreateByName(TFWObject *AOwner, const QString &Name);
};

class TpdJkkServiceRabotList : public TPDListT<TpdJkkServiceRabot>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdJkkServiceRabotList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
