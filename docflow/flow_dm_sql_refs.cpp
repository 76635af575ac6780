/*
 * Maps the small reference tables and adds the few searches they need. Addresses, products and
 * tasks hand their table and key names to the TdmBaseNsi constructor, while the other mappers sit
 * directly on TSQLObject3 and name theirs in overridden methods. After that each constructor
 * registers its columns, and a search sets its parameter or writes its number and leaves the rows
 * open in the mapper.
 */
#include "flow_dm_sql_refs.h"
#include "codepage.h"

namespace {
inline QString S(const char *Text) { return QString::fromLatin1(Text); }
}

TdmFlowAddress::TdmFlowAddress(TDMSession *Session) : TdmBaseNsi(Session, S("flow_address"), S("flow_address_id"))
{
    const QMetaObject *c = &TpdFlowAddress::staticMetaObject;
    MapProperty(c, S("Adres"), 0, 0, QString(), S("Adres"));
    MapProperty(c, S("Fio"), 0, 0, QString(), S("Fio"));
    MapProperty(c, S("Info"), 0, 0, QString(), S("Info"));
}

void TdmFlowAddress::OpenByAdres(const QString &Adres)
{
    // Upper-cased like the column in the statement, so an address is found whatever its case.
    Params().ParamByName(S("Adres"))->Value = upperWin1251(Adres);
    RunSQL(SelectSQL() + S(" where upper(Adres)=:Adres"), nullptr, S("OpenByAdres"));
}

TdmFlowProgram::TdmFlowProgram(TDMSession *Session) : TdmBaseNsi(Session, S("flow_program"), S("flow_program_id"))
{
    const QMetaObject *c = &TpdFlowProgram::staticMetaObject;
    MapProperty(c, S("Name"), 0, 0, QString(), S("Name"));
    MapProperty(c, S("ShortName"), 0, 20, QString(), S("short_name"));
    MapProperty(c, S("Ver"), 0, 0, QString(), S("Ver"));
}

TdmTask::TdmTask(TDMSession *Session) : TdmBaseNsi(Session, S("task"), S("task_id"))
{
    const QMetaObject *c = &TpdTask::staticMetaObject;
    // The products are kept in flow_program.
    MapProperty(c, S("FlowProgramId"), 0, 0, S("flow_program"), S("modsys_program_id"));
    MapProperty(c, S("Name"), 0, 0, QString(), S("Name"));
    MapProperty(c, S("Info"), 0, 0, QString(), S("Info"));
    MapProperty(c, S("ShortName"), 0, 0, QString(), S("short_name"));
}

void TdmTask::OpenByContact(TObjectID ContactID)
{
    // The contact's tasks are picked in a subquery, so a task linked to the contact by several
    // rows still comes back once. The contact identifier is a number and is written straight into
    // the text.
    RunSQL(SelectSQL() + S(" where ") + S("task_id") + S(" in ( select ") + S("task_id") +
               S(" from modsys_employes_veltra a ") + S(" where a.modsys_employes_fio_contact_id = ") +
               QString::number(ContactID) + S(")"),
           nullptr, S("OpenByContact"));
}

TdmFlowType::TdmFlowType(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFlowType::staticMetaObject;
    MapProperty(c, S("Name"), 0, 0, QString(), S("Name"));
    MapProperty(c, S("Kod"), 0, 0, QString(), S("Kod"));
    // The fourth argument is 20 here and in TdmFlowProgram, but 0 for the ShortName of TdmTask.
    MapProperty(c, S("ShortName"), 0, 20, QString(), S("Short_name"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
}

void TdmFlowType::OpenByKod(double Kod)
{
    // The code is bound as a number and has to be equal, so no upper-casing is needed, unlike for
    // the text codes of processes.
    Params().ParamByName(S("Kod"))->Value = Kod;
    RunSQL(SelectSQL() + S(" where Kod=:Kod"), nullptr, S("OpenByKod"));
}

TSQLpdProcessStatus::TSQLpdProcessStatus(TDMSession *Session) : TSQLObject3(Session)
{
    // Only the name is mapped; the number of a status is its key, which GetKeyField names.
    MapProperty(&TpdProcessStatus::staticMetaObject, S("Name"), 0, 0, QString(), S("name"));
}

TdmFlowProcessUpdate::TdmFlowProcessUpdate(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFlowProcessUpdate::staticMetaObject;
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("VeltraUpdateId"), 0, 0, QString(), S("veltra_update_id"));
    // A row ties one process to one job: this column names flow_process_in as its table, while the
    // job's identifier above is mapped without one.
    MapProperty(c, S("FlowProcessInId"), 0, 0, S("flow_process_in"), S("flow_process_in_id"));
}

TdmReports::TdmReports(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdReports::staticMetaObject;
    MapProperty(c, S("Filters"), 0, 0, QString(), S("Filters"));
    // File name and name are mapped with 50 as the fourth argument, the other text fields with 0
    // except Owner, which has 32.
    MapProperty(c, S("FileName"), 0, 50, QString(), S("file_name"));
    MapProperty(c, S("Name"), 0, 50, QString(), S("name"));
    MapProperty(c, S("ReportDir"), 0, 0, QString(), S("report_dir"));
    MapProperty(c, S("Info1"), 0, 0, QString(), S("Info1"));
    MapProperty(c, S("Info2"), 0, 0, QString(), S("Info2"));
    MapProperty(c, S("Info3"), 0, 0, QString(), S("Info3"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("Owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
    MapProperty(c, S("DocID"), 0, 0, QString(), S("doc_id"));
    MapProperty(c, S("Oper"), 0, 0, QString(), S("Oper"));
}
