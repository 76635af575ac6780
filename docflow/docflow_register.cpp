#include "docflow_register.h"
#include "flow_default_procs.h"
#include "flow_dm_sql_doc.h"
#include "flow_dm_sql_export.h"
#include "flow_dm_sql_pattern.h"
#include "flow_dm_sql_processes.h"
#include "flow_dm_sql_refs.h"
#include "flow_dm_sql_update.h"
#include "flow_chart_binding.h"
#include "flow_pd_mail_export.h"
#include "flow_pd_pattern.h"
#include "fw_main_session.h"
#include "flow_xml_export.h"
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
    // Scheme objects name their business objects by identifier.
    SetFlowObjectFinder([](TObjectID ID) -> std::optional<TFlowBoundObject> {
        TDMSession *session = MainSession();
        if (ID == 0 || !session)
            return std::nullopt;
        std::unique_ptr<TpdFlowObject> o(
            static_cast<TpdFlowObject *>(TPDObject::Create(&TpdFlowObject::staticMetaObject, session)));
        o->Load(ID);
        if (!o->HasID())
            return std::nullopt;
        return TFlowBoundObject{o->GetID(), o->Name(), o->ObjectTypeInt(), o->FlowPdClassOut()};
    });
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
    // The document base has a mapper but no table of its own: it is not a
    // class users or the structure update see.
    RegisterFactory<TpdFlowDoc>();
    RegisterFactory<TpdFlowDocList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdFlowDoc, TSQLpdFlowDoc>();
    registerClass<TpdFlowDocLog, TpdFlowDocLogList, TdmFlowDocLog>(QStringLiteral("Лог изменения документов"));
    registerClass<TpdFlowDocIn, TpdFlowDocInList, TdmFlowDocIn>(QStringLiteral("Взодящие документы"));
    // The queue and the logs: registered for the structure update to make
    // their tables. The import rows live in the exchange database, whose
    // table comes with it.
    registerClass<TpdExport, TpdExportList, TSQLpdExport>(QString());
    registerClass<TpdExportLog, TpdExportLogList, TdmFlowExportLog>(QString());
    registerClass<TpdImportLog, TpdImportLogList, TSQLpdImportLog>(QString());
    RegisterFactory<TpdImport>();
    RegisterFactory<TpdImportList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdImport, TSQLpdImport>();
    RegisterDefaultFlowProcs();
    registerClass<TpdFlowMailExport, TpdFlowMailExportList, TdmFlowMailExport>(QStringLiteral("Список адресов рассылки"));
    RegisterXmlExportProcs();
    registerClass<TpdFlowObject, TpdFlowObjectList, TdmFlowObject>(QStringLiteral("Объект процесса"));
    registerClass<TpdFlowPattern, TpdFlowPatternList, TdmFlowPattern>(QStringLiteral("Шаблон процесса"));
    registerClass<TpdFlowPatternObject, TpdFlowPatternObjectList, TdmFlowPatternObject>(
        QStringLiteral("Объект шаблона процесса"));
    registerClass<TpdFlowMonitorLine, TpdFlowMonitorLineList, TdmFlowMonitorLine>(QStringLiteral("Линия монитора"));
    registerClass<TpdFlowMonitor, TpdFlowMonitorList, TdmFlowMonitor>(QString());
    // Links are not offered as a class of their own; registered without a
    // caption so that the first start makes their table.
    registerClass<TpdFlowLink, TpdFlowLinkList, TdmFlowLink>(QString());
}
