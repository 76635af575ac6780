/*
 * Builds the engine's tables and a small tree of users and groups, and logs each test in as Ann
 * with the task tree loaded. Modules are registered before the tables are made, and the users are
 * added once per program. StatementLog collects the SQL text passed to the monitor while it lives.
 */
#include "flow_fixture.h"
#include "flow_pd_address.h"
#include "flow_pd_process_status.h"
#include "flow_pd_process_update.h"
#include "flow_pd_processes.h"
#include "flow_pd_reports.h"
#include "flow_pd_task.h"
#include "flow_pd_type.h"
#include "flow_pd_update.h"
#include "forms_register.h"
#include "fw_sql_object.h"
#include "sys_login.h"
#include "sys_user_group.h"

namespace flowfx {

void FlowTest::SetUpTestSuite()
{
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerFormsModule();
    registerDocflowModule();
    // Referenced tables before the tables that refer to them.
    makeDatabase({&TpdFlowProgram::staticMetaObject, &TpdTask::staticMetaObject, &TpdFlowType::staticMetaObject,
                  &TpdFlowAddress::staticMetaObject, &TpdVeltraUpdate::staticMetaObject,
                  &TpdProcessIn::staticMetaObject, &TpdProcessOut::staticMetaObject,
                  &TpdFlowProcessUpdate::staticMetaObject, &TpdProcessStatus::staticMetaObject,
                  &TpdReports::staticMetaObject});
    static bool users = false;
    if (users)
        return;
    users = true;
    std::unique_ptr<TSDSession> s(open());
    std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(s.get()));
    // Groups get the type "1" and no password; users get the password "pw". Each is saved at once,
    // so that the memberships below can refer to it.
    auto add = [&](const QString &Name, bool Group) {
        TpdUserGroup *u = all->New();
        u->SetName(Name);
        if (Group)
            u->SetGType(QStringLiteral("1"));
        else
            u->SetPasswordText(QStringLiteral("pw"));
        u->Save();
        return u;
    };
    TpdUserGroup *cashiers = add(kCashiers, true);
    TpdUserGroup *seniors = add(kSeniors, true);
    TpdUserGroup *root = add(QStringLiteral("Root"), false);
    std::unique_ptr<TpdUserGroupMemberList> members(TPDListCreate<TpdUserGroupMemberList>::All(s.get()));
    // The group comes first and its member second. Ann is put only into the seniors, so she
    // belongs to the cashiers through them, which gives tests a nested membership.
    members->AddMember(cashiers, seniors, true);
    members->AddMember(seniors, all->FindByName(QStringLiteral("Ann")), true);
    members->AddMember(all->FindByName(SysGroups::Administrators), root, true);
    s->Commit();
}

void FlowTest::SetUp()
{
    SetProgramFolder(testfx::TempFirebird::shared().folder());
    loginAs(QStringLiteral("Ann"));
}

// The tree is loaded after the login, on the session it has just opened.
void FlowTest::loginAs(const QString &Name)
{
    login(Name);
    LoadTaskTree();
}

TObjectID FlowTest::groupID(const QString &Name)
{
    return valueOf(QStringLiteral("select group_id from user_groups where name = '%1'").arg(Name)).toLongLong();
}

namespace {
// The monitor is a plain function and reaches the log through this pointer, so only one
// StatementLog may live at a time: a second would take over the statements, and its end would stop
// the logging for both.
StatementLog *g_log = nullptr;
QObject g_monitorOwner;
void monitor(QObject *, QObject *, const QString &Text, const QString &, const TSQLParams *, TPDObject *)
{
    if (g_log)
        g_log->texts << Text;
}
} // namespace

StatementLog::StatementLog()
{
    g_log = this;
    SetSQLMonitor(&g_monitorOwner, &monitor);
}

StatementLog::~StatementLog()
{
    SetSQLMonitor(nullptr, nullptr);
    g_log = nullptr;
}

// Searches from the newest statement back. After "select a", "update b", "select c", the part
// "select" finds "select c"; with no match the result is empty.
QString StatementLog::last(const QString &Part) const
{
    for (int i = texts.size() - 1; i >= 0; --i)
        if (texts.at(i).contains(Part))
            return texts.at(i);
    return QString();
}

} // namespace flowfx
