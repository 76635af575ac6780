#include "finance_register.h"
#include "fin_dm_sql_employes_salary.h"
#include "fw_sql_object.h"

void registerFinanceModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterPDClass<TpdEmployesSalary>(QStringLiteral("Сотрудники для зарплаты"));
    RegisterFactory<TpdEmployesSalaryList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdEmployesSalary, TdmEmployesSalary>();
}
