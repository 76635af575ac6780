/*
 * Declares the salary terms mapper, which pairs plain row mapping with one check across an
 * employee's rows.
 */
#pragma once
// Mapper of the employees' salary terms (employes_salary).
#include "fin_pd_employes_salary.h"
#include "fw_sql_object3.h"

class TdmEmployesSalary : public TSQLObject3, public IDMEmployesSalary
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmEmployesSalary(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("employes_salary"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("employes_salary_id"); }
    // True when another row of the employee has a different minimum salary or currency, or repeats
    // the same article and organisation.
    bool TermsConflict(TObjectID ExceptID, TObjectID EmployesID, double MinSalary, TObjectID CurrencyID,
                       TObjectID FinArticleID, TObjectID OrgID) override;
};
