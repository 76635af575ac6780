/*
 * Gives the database side of the personnel objects as classes that Qt can create through their
 * meta-objects. TdmPeople and TSQLpdEmployes build on the reference-book base TdmBaseNsi, while
 * TdmEmployesSalaryFrez builds on TSQLObject3 and names its table and key itself. Callers reach
 * the employee and period selections through the IDM interfaces. TSQLpdMol overrides nothing, so a
 * change to a selection of TSQLpdEmployes reaches both.
 */
#pragma once
// Mappers of people, employees (also read as responsible persons) and the
// employees' non-working periods.
#include "sprstd_dm_base_nsi.h"
#include "sprstd_pd_employes.h"

class TdmPeople : public TdmBaseNsi
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmPeople(TDMSession *Session);
};

class TSQLpdEmployes : public TdmBaseNsi, public IDMEmployes
{
    Q_OBJECT
public:
    // Q_INVOKABLE lets QMetaObject::newInstance call the constructor, so a changed argument list
    // breaks such creation at run time, not at compile time.
    Q_INVOKABLE explicit TSQLpdEmployes(TDMSession *Session);
    void SelectAll() override;
    void SelectMol() override;
    void SelectByTabNum(const QString &TabNum, bool InPeriod) override;
    void SelectByTabNumAndPdr(const QString &TabNum, TObjectID PdrID) override;
    void SelectMolByPdr(TObjectID PdrID) override;
    void SelectMolByPdrPost(TObjectID PdrID, TObjectID PostID) override;
    void SelectWithSalaryOfOrg(TObjectID OrgID) override;
    bool TabNumExists(const QString &TabNum, TObjectID ExceptID) override;

private:
    // Private, so TSQLpdMol can reach it only through the public selections.
    void selectWhere(const QString &Where, const QString &Name);
};

class TSQLpdMol : public TSQLpdEmployes
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdMol(TDMSession *Session) : TSQLpdEmployes(Session) {}
};

class TdmEmployesSalaryFrez : public TSQLObject3, public IDMEmployesSalaryFrez
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmEmployesSalaryFrez(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("employes_salary_frez"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("employes_salary_frez_id"); }
    void SelectForPeriod(TObjectID EmployesID, TDateTime DateFrom, TDateTime DateTo) override;
};
