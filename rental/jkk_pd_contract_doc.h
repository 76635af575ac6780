#pragma once
// The rent contract: rooms of one building let to one tenant for a period,
// each line with its purpose and monthly rent, and the extra services the
// tenant takes. Every rent contract keeps one finance contract in step, the
// one invoices and payments are booked against.
#include "fin_pd_contract.h"
#include "flow_pd_doc_numdat.h"
#include "jkk_pd_building.h"
#include <functional>

class TpdOrg;

class TpdJkkContractDoc;

class IdmJkkContractDoc
{
public:
    virtual ~IdmJkkContractDoc() = default;
    // The contracts of a building that may run in the month of Dat: begun
    // at most 31 days after its first day and not ended before it.
    virtual void OpenActiveInBuilding(TDateTime Dat, TObjectID BuildingID) = 0;
    // The same of one tenant under one finance contract (0: none).
    virtual void OpenActiveForTenant(TObjectID ContractID, TObjectID OrgID, TDateTime Dat, TObjectID BuildingID) = 0;
    // The statement that reads the finance contracts of the contracts
    // OpenActiveInBuilding gives, each once.
    virtual QString FinanceOfActiveInBuildingSQL(TDateTime Dat, TObjectID BuildingID) = 0;
};

class IdmJkkContractLine
{
public:
    virtual ~IdmJkkContractLine() = default;
    virtual void OpenByContractBuildingRoom(TObjectID ContractID, TObjectID BuildingID, TObjectID RoomID) = 0;
    // The lines of the contracts OpenActiveInBuilding gives, each contract's
    // in the order its own lines are read.
    virtual void OpenOfActiveInBuilding(TDateTime Dat, TObjectID BuildingID) = 0;
};

class TpdJkkServiceContract : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdRaboty, FinRaboty, FinRabotyId)
    V_ID(JkkContractDocId)
    V_FLOAT(Quantity)
public:
    Q_INVOKABLE explicit TpdJkkServiceContract(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdJkkServiceContractList : public TPDListT<TpdJkkServiceContract>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdJkkServiceContractList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdJkkContractLine : public TpdFlowLineDatNum
{
    Q_OBJECT
    V_STR(Num)
    V_FLOAT(NormSpace)
    V_FLOAT(RentSpace)
    V_STR(Info)
    V_STR(Floor)
    Q_PROPERTY(double DopKoef READ DopKoef WRITE SetDopKoef)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    V_FLOAT(Cost1m2)
    Q_PROPERTY(qint64 JkkObjectRentId READ JkkObjectRentId WRITE SetJkkObjectRentId)
    Q_PROPERTY(TpdJkkObjectRent *JkkObjectRent READ JkkObjectRent)
    Q_PROPERTY(qint64 JkkRoomId READ JkkRoomId WRITE SetJkkRoomId)
    Q_PROPERTY(TpdJkkRoom *JkkRoom READ JkkRoom)
public:
    Q_INVOKABLE explicit TpdJkkContractLine(TFWObject *AOwner = nullptr) : TpdFlowLineDatNum(AOwner) {}
    const QMetaObject *GetDocClass() const override;
    // The rent contract of the line.
    TpdJkkContractDoc *RentContract();

    double DopKoef() const { return m_dopKoef; }
    void SetDopKoef(double Value);
    double Psum() const { return m_psum; }
    // Rounded to the contract's currency on an idle line.
    void SetPsum(double Value);
    qint64 JkkObjectRentId() const { return m_objectRent.Get() ? m_objectRent.Get()->GetID() : m_objectRentId; }
    void SetJkkObjectRentId(qint64 Value);
    TpdJkkObjectRent *JkkObjectRent() { return GetLinkedObject(m_objectRent.Ptr(), m_objectRentId); }
    qint64 JkkRoomId() const { return m_room.Get() ? m_room.Get()->GetID() : m_roomId; }
    // A new room on an idle line resets the coefficient to 1.
    void SetJkkRoomId(qint64 Value);
    TpdJkkRoom *JkkRoom() { return GetLinkedObject(m_room.Ptr(), m_roomId); }

    // Price of a square metre × let area × the line's and the building's coefficients.
    void RecalcPsum();
    QString GetRevision() const override { return TpdFlowLineDatNum::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    double m_dopKoef = 0, m_psum = 0;
    qint64 m_objectRentId = 0, m_roomId = 0;
    TLinkCache<TpdJkkObjectRent> m_objectRent;
    TLinkCache<TpdJkkRoom> m_room;
};

class TpdJkkContractLineList : public TPDListT<TpdJkkContractLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdJkkContractLineList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdJkkContractLineList *CreateByContractBuildingRoom(TFWObject *AOwner, TObjectID ContractID,
                                                                TObjectID BuildingID, TObjectID RoomID);
    static TpdJkkContractLineList *CreateOfActiveInBuilding(TFWObject *AOwner, TDateTime Dat, TObjectID BuildingID);
};

class TpdJkkContractDoc : public TpdFlowDocDatNum
{
    Q_OBJECT
    V_LINK_AS(TpdOrg, Org, OrgId)
    V_DATETIME(DatBeg)
    V_DATETIME(DatEnd)
    V_DATETIME(DatClose)
    V_LINK_AS(TpdCurrency, Currency, CurrencyId)
    V_FLOAT(PsumCurr)
    V_STR(Info)
    V_LINK_AS(TpdJkkBuilding, JkkBuilding, JkkBuildingId)
    V_LINK_AS(TpdContract, Contract, ContractId)
    V_FLOAT(NormSpace)
    V_FLOAT(RentSpace)
    Q_PROPERTY(TpdJkkServiceContractList *LinesRaboty READ LinesRaboty)
public:
    Q_INVOKABLE explicit TpdJkkContractDoc(TFWObject *AOwner = nullptr) : TpdFlowDocDatNum(AOwner) {}
    const QMetaObject *GetLineClass() const override;
    TpdJkkContractLine *Line(int Index) { return static_cast<TpdJkkContractLine *>(Lines()->Items(Index)); }

    // The contract's services, read on first use.
    TpdJkkServiceContractList *LinesRaboty();

    // Monthly rent and areas as the sums over the lines (the rooms' areas as they are now).
    void RecalcTotals();
    // Makes the finance contract on the first call, then writes this
    // contract's terms into it; saves both.
    void SyncFinContract();
    // The days of Dat's month the contract covers.
    double RentDays(TDateTime Dat) const;
    // Runs in Dat's month: begins on or before its last day and ends on or
    // after its first, by calendar day.
    bool IsActiveOn(TDateTime Dat) const;

    // The services go first; refused with "Договор не может быть удалён."
    // while the finance contract has enclosures or cannot be deleted, and
    // then nothing is changed.
    void Delete() override;
    void Save() override;
    QString GetRevision() const override { return TpdFlowDocDatNum::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    void FreeRaboty();
    TpdJkkServiceContractList *m_raboty = nullptr;
};

class TpdJkkContractDocList : public TPDListT<TpdJkkContractDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdJkkContractDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // Tenant, then finance contract order. Callers test each with IsActiveOn.
    static TpdJkkContractDocList *CreateActiveInBuilding(TFWObject *AOwner, TDateTime Dat, TObjectID BuildingID);
    static TpdJkkContractDocList *CreateActiveForTenant(TFWObject *AOwner, TObjectID ContractID, TObjectID OrgID,
                                                        TDateTime Dat, TObjectID BuildingID);
    // The finance contracts of those CreateActiveInBuilding gives, in one read.
    static TpdContractList *CreateFinanceOfActiveInBuilding(TFWObject *AOwner, TDateTime Dat, TObjectID BuildingID);
};

// Calendar and other helpers of the rental documents.
namespace jkk {
QDate dateOf(TDateTime Value);
TDateTime firstOfMonth(TDateTime Value);
TDateTime lastOfMonth(TDateTime Value);
int daysInMonth(TDateTime Value);
// "Январь" … "Декабрь".
const QStringList &MonthNames();
// "03 Март".
QString MonthDate(TDateTime Value);
// The last day of Month (1-12) of Year.
TDateTime lastDayOf(int Year, int Month);
// A month picker of Obj starting at Dat's month; a month chosen while Obj is
// idle goes to OnPick as its index (0-11).
TPickObject *monthPick(TPDObject *Obj, TDateTime Dat, std::function<void(int)> OnPick);
// The user's current organisation as an object of its own in Session (the
// constants' one is shared by every document and freed by the constants).
TpdOrg *currentOrgCopy(TDMSession *Session);
} // namespace jkk
