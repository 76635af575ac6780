/*
 * Declares the accrual and line mappers; each names its table and key, and the line's constructor
 * links it to the accrual through fin_salary_id.
 */
#pragma once
// Mappers of the salary accruals (fin_salary) and their lines (fin_salary_line).
#include "fin_pd_salary.h"
#include "flow_dm_sql_doc.h"

class TdmFinSalary : public TdmFlowDocCur3, public IdmFinSalary
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinSalary(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_salary"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_salary_id"); }
    // True when an accrual other than ExceptID has this same date, employee and organisation; a
    // caller can use it to refuse a duplicate before saving.
    bool SalaryExists(TObjectID ExceptID, TDateTime Dat, TObjectID EmployesID, TObjectID OrgID) override;
};

class TdmFinSalaryLine : public TdmFlowLineCur3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinSalaryLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_salary_line"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_salary_line_id"); }
};
