/*
 * Maps processes and their entries to flow_process_in and flow_process_out and builds the searches
 * over them. The process searches set their parameters through bind, or write numbers into the
 * text, and then call RunSQL; the caller reads the open result, except after KodExists, which
 * finishes it and returns only the answer. Entries are searched by process, kind, state and user
 * group. Their three write methods call ProcessEntriesWritten before the base class does the
 * writing, so new ways of writing entries need that call too.
 */
#include "flow_dm_sql_processes.h"
#include "codepage.h"
#include "flow_entry_cache.h"

namespace {
inline QString S(const char *Text) { return QString::fromLatin1(Text); }

// " = 5 " for an identifier, " is null " for none.
QString eq(TObjectID ID) { return ID != 0 ? S(" = ") + QString::number(ID) + S(" ") : S(" is null "); }

// Keeps the rows where none of the five flags is set; a null flag counts as not set. The text
// starts with "and", so it has to follow another condition. Alias comes with its dot, as "a.", or
// empty when the query has one table.
QString notForSystems(const QString &Alias)
{
    return S(" and ( ") + Alias + S("is_for_sabre = 0 or ") + Alias + S("is_for_sabre is null ) ") +
           S(" and ( is_for_amadeus = 0 or is_for_amadeus is null )") +
           S(" and ( is_for_sirena = 0 or is_for_sirena is null )") +
           S(" and ( is_for_galileo = 0 or is_for_galileo is null )") +
           S(" and ( is_for_gabriel = 0 or is_for_gabriel is null )");
}
} // namespace

// ---- TSQLpdProcessIn

TSQLpdProcessIn::TSQLpdProcessIn(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdProcessIn::staticMetaObject;
    MapProperty(c, S("Form"), 0, 0, QString(), S("Form"));
    // The numerators' table keeps counter rows without keys of their own: no foreign key on it.
    MapProperty(c, S("SequenceID"), 0, 0, QString(), S("sequences_id"));
    MapProperty(c, S("TaskID"), 0, 0, S("task"), S("task_id"));
    MapProperty(c, S("Kod"), 0, 20, QString(), S("kod"));
    MapProperty(c, S("Name"), 0, 0, QString(), S("Name"));
    MapProperty(c, S("ProcCreate"), 0, 32, QString(), S("proc_create"));
    MapProperty(c, S("ProcImport"), 0, 32, QString(), S("proc_import"));
    MapProperty(c, S("FormSettings"), 0, 0, QString(), S("FormSettings"));
    MapProperty(c, S("PDSClass"), 0, 0, QString(), S("pd_class"));
    MapProperty(c, S("FlowTypeId"), 0, 0, S("flow_type"), S("flow_type_id"));
    MapProperty(c, S("IsLoged"), 0, 1, QString(), S("is_loged"));
    MapProperty(c, S("NotClose"), 0, 1, QString(), S("not_close"));
    MapProperty(c, S("IsMarkDelete"), 0, 1, QString(), S("is_mark_delete"));
    MapProperty(c, S("IsAuto"), 0, 1, QString(), S("is_auto"));
    MapProperty(c, S("TreeID"), 0, 0, S("tree"), S("tree_id"));
    MapProperty(c, S("TreeNum"), 0, 9, QString(), S("tree_num"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
}

// Puts a value into the mapper's own parameters. Column has to equal the name after the colon in
// the statement, and the call has to come before RunSQL.
void TSQLpdProcessIn::bind(const char *Column, const QVariant &Value) { Params().ParamByName(S(Column))->Value = Value; }

void TSQLpdProcessIn::OpenByKod(const QString &Kod)
{
    bind("kod", upperWin1251(Kod));
    RunSQL(SelectSQL() + S(" where UPPER(kod) = :kod"), nullptr, S("OpenByKod"));
}

// Tells whether another process already has this code, ignoring case. ExceptID leaves one record
// out, so a stored process checked with its own id doesn't clash with itself.
bool TSQLpdProcessIn::KodExists(const QString &Kod, TObjectID ExceptID)
{
    bind("kod", upperWin1251(Kod));
    RunSQL(SelectSQL() + S(" where UPPER(kod) = :kod and id<>") + QString::number(ExceptID), nullptr, S("KodExists"));
    // The answer is read before finish(), which ends the result and leaves no valid row.
    const bool found = DataSet()->isValid();
    DataSet()->finish();
    return found;
}

void TSQLpdProcessIn::OpenByTaskKod(const QString &TaskKod)
{
    bind("kod", TaskKod);
    // The code is matched as given, without the upper-casing of OpenByKod. task_id is selected
    // from both tables, but the join makes the two values equal.
    RunSQL(S("select t.task_id, p.id, p.* from task t, flow_process_in p where p.task_id=t.task_id and t.kod=:kod"),
           nullptr, S("OpenByTaskKod"));
}

void TSQLpdProcessIn::OpenByTreeNum(int TreeNum)
{
    bind("tree_num", TreeNum);
    RunSQL(SelectSQL() + S(" where tree_num=:tree_num"), nullptr, S("OpenByTreeNum"));
}

void TSQLpdProcessIn::OpenByClass(const QString &PDClass)
{
    // The column is upper-cased in the statement, so the value has to be upper-cased too, or a
    // mixed-case class name would find nothing.
    bind("pd_class", PDClass.toUpper());
    RunSQL(SelectSQL() + S(" where UPPER(pd_class) = :pd_class"), nullptr, S("OpenByClass"));
}

void TSQLpdProcessIn::OpenByClassAndForm(const QString &PDClass, const QString &Form)
{
    bind("pd_class", PDClass.toUpper());
    bind("Form", Form.toUpper());
    RunSQL(SelectSQL() + S(" where UPPER(pd_class) = :pd_class and ") + S(" UPPER(form) = :Form"), nullptr,
           S("OpenByClassAndForm"));
}

void TSQLpdProcessIn::OpenByClasses(const QStringList &PDClasses, int TreeNum)
{
    // The names are class names, checked by the list's constructor.
    QStringList quoted;
    // Two names A and B give "where pd_class in ( 'A','B' )". They are compared as written, unlike
    // in OpenByClass, which ignores case. An empty list can't become "in ( )", which is no valid
    // SQL, hence the condition that is false for each row.
    for (const QString &c : PDClasses)
        quoted << QLatin1Char('\'') + c + QLatin1Char('\'');
    // No class asked for: no process.
    QString sql = SelectSQL() + (quoted.isEmpty() ? S(" where 1 = 0 ")
                                                  : S(" where pd_class in ( ") + quoted.join(QLatin1Char(',')) + S(" ) "));
    // Tree number 0 means no filter by tree; the parameter is bound only when the statement
    // mentions it.
    if (TreeNum != 0) {
        bind("tree_num", TreeNum);
        sql += S(" and tree_num = :tree_num");
    }
    RunSQL(sql, nullptr, S("OpenByClasses"));
}

void TSQLpdProcessIn::OpenByTreeNumClassForm(int TreeNum, const QString &PDClass, const QString &Form,
                                            const QString &Condition)
{
    // All three values have to match exactly, case included, unlike in OpenByClassAndForm.
    bind("tree_num", TreeNum);
    bind("pd_class", PDClass);
    bind("Form", Form);
    QString sql = SelectSQL() + S(" where ") + S(" tree_num = :tree_num") + S(" and ") + S(" pd_class = :pd_class and ") +
                  S(" form = :Form");
    // Condition is ready SQL text. A blank one is skipped, so that no "and" is left hanging at the
    // end.
    if (!Condition.trimmed().isEmpty())
        sql += S(" and ") + Condition;
    RunSQL(sql, nullptr, S("OpenByTreeNumClassForm"));
}

void TSQLpdProcessIn::OpenForBlankOperation(const QString &Extra, TObjectID BlankFormID, int Mode,
                                           TObjectID TypeOperationOutID, TObjectID TypeOperationID)
{
    QString where;
    // Mode 0 without an outgoing operation looks at the services directly. Mode 1 does too, but
    // takes only those with is_not_found = 1 and adds Extra, which has to begin with its own
    // "and". All other cases, mode 0 with an outgoing operation included, go through the rule
    // table. With form 5 and operation 0, eq gives "bso_form_id = 5" and "scs_type_operation_id is
    // null".
    if (Mode == 0 && TypeOperationOutID <= 0)
        where = S(" where id in ( select flow_process_in_id from scs_service where ") + S(" bso_form_id ") +
                eq(BlankFormID) + S(" and ") + S("scs_type_operation_id ") + eq(TypeOperationID) + notForSystems(QString()) +
                S(" ) ");
    else if (Mode == 1)
        where = S(" where id in ( select flow_process_in_id from scs_service where ") + S(" bso_form_id ") +
                eq(BlankFormID) + Extra + S(" and ") + S(" is_not_found = 1 and ") + S("scs_type_operation_id ") +
                eq(TypeOperationID) + notForSystems(QString()) + S(" )");
    else
        where = S(" where id in ( select flow_process_in_id ") +
                S(" from scs_service a, scs_type_operation_rule b where ") +
                S(" a.scs_type_operation_id = b.scs_type_operation_in_id and ") + S(" b.scs_type_operation_out_id ") +
                eq(TypeOperationOutID) + S(" and ") + S(" a.bso_form_id ") + eq(BlankFormID) + S(" and ") + S(" a.") +
                S("scs_type_operation_id ") + eq(TypeOperationID) + notForSystems(S("a.")) + S(" ) ");
    // The services are only a subquery, so a process that several of them share comes back once.
    RunSQL(SelectSQL() + where, nullptr, S("CreateForBlankOperation"));
}

// ---- TSQLpdProcessOut

TSQLpdProcessOut::TSQLpdProcessOut(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdProcessOut::staticMetaObject;
    MapProperty(c, S("TypeObject.ValueIndex"), 0, 2, QString(), S("type_object"));
    MapProperty(c, S("TypeCheck.ValueIndex"), 0, 1, QString(), S("type_check"));
    MapProperty(c, S("ProcessInID"), 0, 0, S("flow_process_in"), S("process_in_id"));
    MapProperty(c, S("Name"), 0, 0, QString(), S("Name"));
    MapProperty(c, S("ProcExport"), 0, 100, QString(), S("proc_export"));
    MapProperty(c, S("KodNextProcess"), 0, 10, QString(), S("kod_next_process"));
    // The column is spelled flow_adres_id, while the key of flow_address is flow_address_id.
    MapProperty(c, S("PDAddressID"), 0, 0, S("flow_address"), S("flow_adres_id"));
    MapProperty(c, S("InExt"), 0, 9, QString(), S("in_ext"));
    MapProperty(c, S("FilePath"), 0, 250, QString(), S("file_path"));
    MapProperty(c, S("NotStartAntiExport"), 0, 9, QString(), S("not_start_antiexport"));
    MapProperty(c, S("FileName"), 0, 250, QString(), S("file_name"));
    MapProperty(c, S("Info"), 0, 0, QString(), S("Info"));
    MapProperty(c, S("Disable"), 0, 9, QString(), S("Disable"));
    MapProperty(c, S("CloseDoc"), 0, 9, QString(), S("close_doc"));
    MapProperty(c, S("OrgKod"), 0, 250, QString(), S("ORG_KOD"));
    // Refers to another row of this same table.
    MapProperty(c, S("CheckProcID"), 0, 0, S("flow_process_out"), S("check_proc_id"));
    MapProperty(c, S("UserGroupID"), 0, 0, S("user_groups"), S("user_group_id"));
    MapProperty(c, S("ConditionID"), 0, 0, S("flow_condition"), S("condition_id"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
}

void TSQLpdProcessOut::InternalInsert(TPDObject *Obj)
{
    // Called before the write, so it takes place even if the base class then throws; the same
    // order holds for update and delete.
    ProcessEntriesWritten();
    TSQLObject3::InternalInsert(Obj);
}

void TSQLpdProcessOut::InternalUpdate(TPDObject *Obj)
{
    ProcessEntriesWritten();
    TSQLObject3::InternalUpdate(Obj);
}

void TSQLpdProcessOut::InternalDelete(TPDObject *Obj)
{
    ProcessEntriesWritten();
    TSQLObject3::InternalDelete(Obj);
}

void TSQLpdProcessOut::OpenByProcess(int TypeObject, TObjectID ProcessInID, bool OnlyEnabled,
                                     const QList<TObjectID> *GroupIDs)
{
    QString sql = SelectSQL() + S(" where process_in_id=") + QString::number(ProcessInID);
    // Entries without a stored kind count as export entries. For ekAny no condition is added;
    // other kinds have to match exactly.
    if (TypeObject == ekExport)
        sql += S(" and (type_object = 0 or type_object is null) ");
    else if (TypeObject != ekAny)
        sql += S(" and type_object = ") + QString::number(TypeObject);
    // A null flag counts as enabled, so both 0 and null pass.
    if (OnlyEnabled)
        sql += S(" and (disable = 0 or disable is null) ");
    // A null pointer means no filter by group, while an empty list keeps only entries without a
    // group. For groups 3 and 7, entries of either group and those without one pass.
    if (GroupIDs) {
        // Membership through nested groups counts: the groups are those the
        // user reaches, not only his direct ones.
        QStringList ids;
        for (TObjectID id : *GroupIDs)
            ids << QString::number(id);
        sql += ids.isEmpty() ? S(" and (user_group_id is null) ")
                             : S(" and (user_group_id is null or user_group_id in (") + ids.join(QLatin1Char(',')) +
                                   S(" )) ");
    }
    RunSQL(sql, nullptr, S("CreateByProcess"));
}
