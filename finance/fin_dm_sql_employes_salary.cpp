#include "fin_dm_sql_employes_salary.h"
#include <QSqlQuery>

TdmEmployesSalary::TdmEmployesSalary(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdEmployesSalary::staticMetaObject;
    MapProperty(c, QStringLiteral("EmployesId"), 0, 0, QStringLiteral("EMPLOYES"), QStringLiteral("employes_id"));
    MapProperty(c, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    MapProperty(c, QStringLiteral("Percent"), 0, 0, QString(), QStringLiteral("Percent"));
    MapProperty(c, QStringLiteral("MinSalary"), 0, 0, QString(), QStringLiteral("min_salary"));
    MapProperty(c, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("CURRENCY"), QStringLiteral("currency_id"));
    // No foreign key to FIN_ARTICLE: the staff books make this table in
    // databases that have no finance articles' table.
    MapProperty(c, QStringLiteral("FinArticleId"), 0, 0, QString(), QStringLiteral("fin_article_id"));
    MapProperty(c, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
}

bool TdmEmployesSalary::TermsConflict(TObjectID ExceptID, TObjectID EmployesID, double MinSalary,
                                      TObjectID CurrencyID, TObjectID FinArticleID, TObjectID OrgID)
{
    // A missing reference is stored as NULL and read as 0, and a minimum
    // salary left NULL by another program reads as 0: compare as read.
    Params().ParamByName(QStringLiteral("min_salary"))->Value = MinSalary;
    RunSQL(SelectSQL()
               + QStringLiteral(" where employes_salary_id<>%1 and coalesce(employes_id,0)=%2"
                                " and (coalesce(min_salary,0)<>:min_salary or coalesce(currency_id,0)<>%3"
                                " or (coalesce(fin_article_id,0)=%4 and coalesce(org_id,0)=%5))")
                     .arg(ExceptID)
                     .arg(EmployesID)
                     .arg(CurrencyID)
                     .arg(FinArticleID)
                     .arg(OrgID),
           nullptr, QStringLiteral("TermsConflict"));
    const bool found = DataSet()->isValid();
    DataSet()->finish();
    return found;
}
