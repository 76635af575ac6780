#pragma once
// Powers of attorney: an employee may receive the goods of the lines from a
// supplier for the organisation until a date. Choosing the employee copies
// his identity document into the power of attorney.
#include "flow_pd_doc_numdat.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_country.h"
#include "sprstd_pd_ediz.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_org.h"

class TpdFinDoverLine : public TpdFlowLineDatNum
{
    Q_OBJECT
    V_STR(NameTmc)
    V_FLOAT(Kol)
    V_LINK_AS(TpdEDIZ, Ediz, EdizId)
public:
    Q_INVOKABLE explicit TpdFinDoverLine(TFWObject *AOwner = nullptr) : TpdFlowLineDatNum(AOwner) {}
    const QMetaObject *GetDocClass() const override;
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdFinDoverLineList : public TPDListT<TpdFinDoverLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinDoverLineList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdFinDoverDoc : public TpdFlowDocDatNum
{
    Q_OBJECT
    V_DATE(DatEnd)
    V_LINK_AS(TpdOrg, OrgPotreb, OrgPotrebId)
    V_LINK_AS(TpdOrg, OrgPlat, OrgPlatId)
    V_LINK_AS(TpdOrgBankAcc, BankAcc, BankAccId)
    Q_PROPERTY(qint64 MolId READ MolId WRITE SetMolId)
    Q_PROPERTY(TpdEmployes *Mol READ Mol)
    V_STR(PasportSerie)
    V_STR(PasportNum)
    V_DATE(PasportDatVyd)
    V_STR(PasportVydan)
    V_LINK_AS(TpdOrg, OrgKontr, OrgKontrId)
    V_STR(NameDoc)
public:
    Q_INVOKABLE explicit TpdFinDoverDoc(TFWObject *AOwner = nullptr) : TpdFlowDocDatNum(AOwner) {}

    qint64 MolId() const { return m_mol.Get() ? m_mol.Get()->GetID() : m_molId; }
    // A new employee on an idle document brings his identity document.
    void SetMolId(qint64 Value);
    TpdEmployes *Mol() { return GetLinkedObject(m_mol.Ptr(), m_molId); }

    const QMetaObject *GetLineClass() const override;
    QString GetRevision() const override { return TpdFlowDocDatNum::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    qint64 m_molId = 0;
    TLinkCache<TpdEmployes> m_mol;
};

class TpdFinDoverDocList : public TPDListT<TpdFinDoverDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinDoverDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// Business trips: an employee of a department in a post goes to an
// organisation in a city and country for a period under an order. A trip has
// no lines.
class TpdFinKomandirovkaDoc : public TpdFlowDocDatNum
{
    Q_OBJECT
    V_LINK_AS(TpdPdr, Pdr, PdrId)
    V_LINK_AS(TpdPost, Post, PostId)
    Q_PROPERTY(qint64 MolId READ MolId WRITE SetMolId)
    Q_PROPERTY(TpdEmployes *Mol READ Mol)
    V_LINK_AS(TpdOrg, Org, OrgId)
    V_LINK_AS(TpdCity, City, CityId)
    V_DATE(DatBeg)
    V_DATE(DatEnd)
    V_STR(InfoKom)
    V_STR(PrikazNum)
    V_DATE(PrikazDat)
    V_STR(InfoDoc)
    V_LINK_AS(TpdCountry, Country, CountryId)
public:
    Q_INVOKABLE explicit TpdFinKomandirovkaDoc(TFWObject *AOwner = nullptr) : TpdFlowDocDatNum(AOwner) {}

    qint64 MolId() const { return m_mol.Get() ? m_mol.Get()->GetID() : m_molId; }
    // A new employee on an idle trip brings his identity document as text and his department.
    void SetMolId(qint64 Value);
    TpdEmployes *Mol() { return GetLinkedObject(m_mol.Ptr(), m_molId); }

    bool DeleteLinesWithDoc() override { return false; }
    const QMetaObject *GetLineClass() const override { return &TpdFlowLineDatNum::staticMetaObject; }
    QString GetRevision() const override { return TpdFlowDocDatNum::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    qint64 m_molId = 0;
    TLinkCache<TpdEmployes> m_mol;
};

class TpdFinKomandirovkaDocList : public TPDListT<TpdFinKomandirovkaDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinKomandirovkaDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
