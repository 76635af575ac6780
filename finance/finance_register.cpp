#include "finance_register.h"
#include "docflow_register.h"
#include "fin_dm_sql_analitica.h"
#include "fin_dm_sql_article.h"
#include "fin_dm_sql_balance_article.h"
#include "fin_dm_sql_bank_serv.h"
#include "fin_dm_sql_contract.h"
#include "fin_dm_sql_employes_salary.h"
#include "fin_dm_sql_process_in.h"
#include "fin_dm_sql_raboty.h"
#include "fin_dm_sql_type_calc.h"
#include "fw_sql_object.h"

namespace {
template <class PD, class List, class DM> void registerClass(const QString &Caption)
{
    RegisterPDClass<PD>(Caption);
    RegisterFactory<List>();
    TSQLObjectFactory::Instance()->RegisterClasses<PD, DM>();
}
} // namespace

void registerFinanceModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The finance processes extend the engine's.
    registerDocflowModule();
    // Referenced books first: a new database makes their tables in this order.
    registerClass<TpdBalanceArticle, TpdBalanceArticleList, TSQLBalanceArticle>(QStringLiteral("Статьи баланса"));
    registerClass<TpdArticle, TpdArticleList, TSQLArticle>(QStringLiteral("Финансовые статьи"));
    registerClass<TpdRaboty, TpdRabotyList, TSQLRaboty>(QStringLiteral("Услуги"));
    registerClass<TpdContract, TpdContractList, TSQLContract>(QStringLiteral("Договор"));
    registerClass<TpdFinTypeCalc, TpdFinTypeCalcList, TdmFinTypeCalc>(
        QStringLiteral("Типы финансовых расчётов (учетные операции)"));
    registerClass<TpdBalanceSetting, TpdBalanceSettingList, TSQLBalanceSetting>(
        QStringLiteral("Настройка формирования баланса"));
    registerClass<TpdFinProcessIn, TpdFinProcessInList, TSQLpdFinProcessIn>(QStringLiteral("Бизнес процессы"));
    registerClass<TpdFinAnalitica, TpdFinAnaliticaList, TdmFinAnalitica>(QStringLiteral("Аналитики"));
    registerClass<TpdFinAnalytics, TpdFinAnalyticsList, TdmFinAnalytics>(QStringLiteral("Аналитики"));
    registerClass<TpdBankServ, TpdBankServList, TdmBankServ>(QStringLiteral("Сервис по задаче банк-касса"));
    registerClass<TpdEmployesSalary, TpdEmployesSalaryList, TdmEmployesSalary>(QStringLiteral("Сотрудники для зарплаты"));
}
