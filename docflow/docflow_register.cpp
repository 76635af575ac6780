#include "docflow_register.h"
#include "flow_dm_sql_processes.h"
#include "flow_dm_sql_refs.h"
#include "flow_dm_sql_update.h"
#include "fw_sql_object.h"
#include "sys_modules.h"

namespace {
template <class PD, class List, class DM> void registerClass(const QString &Caption)
{
    RegisterPDClass<PD>(Caption);
    RegisterFactory<List>();
    TSQLObjectFactory::Instance()->RegisterClasses<PD, DM>();
}
} // namespace

void registerDocflowModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterModuleName(QStringLiteral("flow"));
    registerClass<TpdFlowAddress, TpdFlowAddressList, TdmFlowAddress>(QStringLiteral("Адреса"));
    registerClass<TpdFlowProgram, TpdFlowProgramList, TdmFlowProgram>(QStringLiteral("Программный продукт"));
    registerClass<TpdTask, TpdTaskList, TdmTask>(QStringLiteral("Задачи"));
    // Kinds and statuses are not offered as classes; they are registered,
    // without a caption, only so that the first start makes their tables.
    registerClass<TpdFlowType, TpdFlowTypeList, TdmFlowType>(QString());
    RegisterPDClass<TpdProcessStatus>(QString());
    TSQLObjectFactory::Instance()->RegisterClasses<TpdProcessStatus, TSQLpdProcessStatus>();
    registerClass<TpdVeltraUpdate, TpdVeltraUpdateList, TdmVeltraUpdateBase>(QStringLiteral("Таймер"));
    registerClass<TpdProcessIn, TpdProcessInList, TSQLpdProcessIn>(QString());
    registerClass<TpdProcessOut, TpdProcessOutList, TSQLpdProcessOut>(QString());
    registerClass<TpdFlowProcessUpdate, TpdFlowProcessUpdateList, TdmFlowProcessUpdate>(QString());
    registerClass<TpdReports, TpdReportsList, TdmReports>(QStringLiteral("Отчеты"));
}
