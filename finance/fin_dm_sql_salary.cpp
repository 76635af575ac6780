/*
 * Ties the properties of salary accruals and their lines to table columns, and checks whether an
 * accrual already exists. The constructors only register the column maps on top of the document
 * and line bases, and the line base is told that fin_salary_id leads to the parent accrual.
 * SalaryExists reuses the select built from the accrual's map and adds its own conditions.
 */
#include "fin_dm_sql_salary.h"
#include "sprstd_query.h"
#include <QSqlQuery>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmFinSalary::TdmFinSalary(TDMSession *Session) : TdmFlowDocCur3(Session)
{
    const QMetaObject *c = &TpdFinSalary::staticMetaObject;
    MapProperty(c, S("DatEnd"), 0, 0, QString(), S("dat_end"));
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("OrgSobstvId"), 0, 0, S("ORG"), S("org_sobstv_id"));
    MapProperty(c, S("EmployesId"), 0, 0, S("EMPLOYES"), S("employes_id"));
    MapProperty(c, S("PsumCalc"), 0, 0, QString(), S("psum_calc"));
    MapProperty(c, S("PsumMin"), 0, 0, QString(), S("psum_min"));
    MapProperty(c, S("Psum"), 0, 0, QString(), S("psum"));
    MapProperty(c, S("MoneyControlID"), 0, 0, S("MONEY_CONTROL"), S("MONEY_CONTROL_ID"));
    MapProperty(c, S("PSumPercent"), 6, 18, QString(), S("PSUM_PERCENT"));
    MapProperty(c, S("DayAll"), 0, 18, QString(), S("DAY_ALL"));
    MapProperty(c, S("DayWork"), 0, 18, QString(), S("DAY_WORK"));
    MapProperty(c, S("PSumOklad"), 6, 18, QString(), S("PSUM_OKLAD"));
    MapProperty(c, S("DatCalc"), 0, 0, QString(), S("DAT_CALC"));
    MapProperty(c, S("PSumFin"), 6, 18, QString(), S("PSUM_FIN"));
}

// Looks for another accrual with the same date, employee and organisation. ExceptID leaves out the
// record being checked, so an accrual with ID 7 does not count as its own duplicate when 7 is
// passed. The date is compared for equality, so a stored value with a different time of day does
// not match.
bool TdmFinSalary::SalaryExists(TObjectID ExceptID, TDateTime Dat, TObjectID EmployesID, TObjectID OrgID)
{
    return SQLRowExists(this,
                        SelectSQL() + S(" where fin_salary_id <> ") + QString::number(ExceptID) + S(" and dat = ") +
                            SqlDateLiteral(Session(), Dat) + S(" and employes_id = ") + QString::number(EmployesID) +
                            S(" and org_id = ") + QString::number(OrgID),
                        TSQLParams(), S("SalaryExists"));
}

TdmFinSalaryLine::TdmFinSalaryLine(TDMSession *Session)
    : TdmFlowLineCur3(Session, S("fin_salary_id"), S("FIN_SALARY"))
{
    const QMetaObject *c = &TpdFinSalaryLine::staticMetaObject;
    MapProperty(c, S("Dat"), 0, 0, QString(), S("dat"));
    // The line has its own task, article and currency columns, so lines of one accrual can differ
    // in them.
    MapProperty(c, S("FlowProcessInId"), 0, 0, S("FLOW_PROCESS_IN"), S("flow_process_in_id"));
    MapProperty(c, S("FinArticleId"), 0, 0, S("FIN_ARTICLE"), S("fin_article_id"));
    MapProperty(c, S("CurrencyLineId"), 0, 0, S("CURRENCY"), S("currency_id"));
    // Rates have fractions: a whole-number column would turn 0.5 into 0.
    MapProperty(c, S("CourseLine"), 10, 18, QString(), S("course"));
    MapProperty(c, S("PsumCurr"), 6, 18, QString(), S("psum_curr"));
    MapProperty(c, S("Psum"), 6, 18, QString(), S("psum"));
    MapProperty(c, S("MoneyDocID"), 0, 18, QString(), S("money_doc_id"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("info"));
}
