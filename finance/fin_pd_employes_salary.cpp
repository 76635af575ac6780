/*
 * Asks the data mapper whether another record contradicts these pay terms and throws if so; the
 * record's own identifier goes along to exclude itself.
 */
#include "fin_pd_employes_salary.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"
#include "veltra_error.h"

void TpdEmployesSalary::CheckUnique()
{
    if (MapperAs<IDMEmployesSalary>(this, "IDMEmployesSalary")
            ->TermsConflict(GetID(), EmployesId(), MinSalary(), CurrencyId(), FinArticleId(), OrgId()))
        throw EVeltraError(QStringLiteral("Оклад и валюта для одного и того же сотрудника не может различаться, "
                                          "а статья не может совпадать для одинаковых организаций."));
}
