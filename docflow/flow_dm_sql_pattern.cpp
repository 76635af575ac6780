/*
 * Ties flow objects, patterns, pattern objects, links, monitor lines and monitors to their tables
 * and opens them by name, class, state or identifier. A constructor registers which column holds
 * which property. A search then fills its parameters, or writes its numbers into the text, and
 * hands the statement to RunSQL of the base class. The result stays open in the mapper's data set,
 * except after CountByFlowObject, which finishes it.
 */
#include "flow_dm_sql_pattern.h"
#include "codepage.h"
#include "refbooks_constants.h"

namespace {
inline QString S(const char *Text) { return QString::fromLatin1(Text); }

// OwnerColumn lets a table keep its own spelling of the column; TdmFlowPatternObject passes
// "Owner".
void stamps(TSQLObject3 *M, const QMetaObject *c, const char *OwnerColumn = "owner")
{
    M->MapProperty(c, S("Owner"), 0, 32, QString(), S(OwnerColumn));
    M->MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
}

void openByName(TSQLObject3 *M, const QString &Name)
{
    // Both sides are upper-cased, the value here and the column in the statement, so "abc" finds
    // "Abc". The parameter is set before RunSQL sends the statement.
    M->Params().ParamByName(S("name"))->Value = upperWin1251(Name);
    M->RunSQL(M->SelectSQL() + S(" where UPPER(name) = :name"), nullptr, S("OpenByName"));
}
} // namespace

TdmFlowObject::TdmFlowObject(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFlowObject::staticMetaObject;
    MapProperty(c, S("ObjectType.ValueIndex"), 0, 9, QString(), S("object_type"));
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("Info"));
    MapProperty(c, S("FlowPdClassIn"), 0, 250, QString(), S("flow_pd_class_in"));
    MapProperty(c, S("FlowPdClassOut"), 0, 250, QString(), S("flow_pd_class_out"));
    MapProperty(c, S("ProcString"), 0, 250, QString(), S("proc"));
    MapProperty(c, S("ProcStringBack"), 0, 250, QString(), S("proc_back"));
    MapProperty(c, S("IsMulti"), 0, 9, QString(), S("is_multi"));
    // The fifth argument names the table the identifier refers to: process_in_id points at a row
    // of flow_process_in.
    MapProperty(c, S("ProcessInID"), 0, 0, S("flow_process_in"), S("process_in_id"));
    stamps(this, c);
}

void TdmFlowObject::OpenForClass(const QString &ClassName)
{
    // The class name is compared as given, with no change of case. Objects with object_type 3 come
    // back whatever the class, so an unknown class still yields those.
    Params().ParamByName(S("flow_pd_class_in"))->Value = ClassName;
    RunSQL(SelectSQL() + S(" where flow_pd_class_in = :flow_pd_class_in or object_type = 3"), nullptr, S("OpenForClass"));
}

void TdmFlowObject::OpenByName(const QString &Name) { openByName(this, Name); }

TdmFlowPattern::TdmFlowPattern(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFlowPattern::staticMetaObject;
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("Info"));
    // The drawing is binary: a column of raw bytes.
    MapProperty(c, S("Chart"), 0, 0, QString(), S("Images"))->DataType = ftGraphic;
    MapProperty(c, S("UserGroup"), 0, 250, QString(), S("user_group"));
    stamps(this, c);
}

void TdmFlowPattern::OpenByName(const QString &Name) { openByName(this, Name); }

TdmFlowPatternObject::TdmFlowPatternObject(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFlowPatternObject::staticMetaObject;
    MapProperty(c, S("FlowObjectId"), 0, 0, S("flow_object"), S("flow_object_id"));
    MapProperty(c, S("FlowPatternId"), 0, 0, QString(), S("flow_pattern_id"));
    MapProperty(c, S("TreeNum"), 0, 9, QString(), S("TREE_NUM"));
    stamps(this, c, "Owner");
}

void TdmFlowPatternObject::OpenByIDs(const QString &IDList)
{
    // IDList goes in as it stands and has to bring its own brackets: "(4,9)" gives "in (4,9)".
    RunSQL(SelectSQL() + S(" where flow_pattern_object_id in ") + IDList, nullptr, S("OpenByIDs"));
}

TdmFlowLink::TdmFlowLink(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFlowLink::staticMetaObject;
    // Both ends of a link refer to pattern objects, not to rows of flow_object.
    MapProperty(c, S("FlowObjectInId"), 0, 0, S("flow_pattern_object"), S("flow_object_in_id"));
    MapProperty(c, S("FlowObjectOutId"), 0, 0, S("flow_pattern_object"), S("flow_object_out_id"));
    MapProperty(c, S("FlowPatternId"), 0, 0, S("flow_pattern"), S("flow_pattern_id"));
    stamps(this, c);
}

TdmFlowMonitorLine::TdmFlowMonitorLine(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFlowMonitorLine::staticMetaObject;
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("Info"));
    MapProperty(c, S("CountMax"), 0, 9, QString(), S("count_max"));
    MapProperty(c, S("CountIn"), 0, 9, QString(), S("count_in"));
    MapProperty(c, S("IdDoc"), 0, 0, QString(), S("id_doc"));
    // The column is called flow_object_id but holds a flow_pattern_object identifier, which is why
    // OpenByFlowObject needs its join.
    MapProperty(c, S("FlowPatternObjectId"), 0, 0, S("flow_pattern_object"), S("flow_object_id"));
    MapProperty(c, S("FlowPatternId"), 0, 0, S("flow_pattern"), S("flow_pattern_id"));
    MapProperty(c, S("MonitorStatus.ValueIndex"), 0, 9, QString(), S("line_status"));
    MapProperty(c, S("ParentId"), 0, 0, QString(), S("parent_id"));
    MapProperty(c, S("ChildID"), 0, 0, QString(), S("flow_monitor_line_child_id"));
    MapProperty(c, S("OrgID"), 0, 0, QString(), S("org_id"));
    MapProperty(c, S("MolID"), 0, 0, QString(), S("mol_id"));
    stamps(this, c);
}

void TdmFlowMonitorLine::OpenByName(const QString &Name) { openByName(this, Name); }

void TdmFlowMonitorLine::OpenByFlowObject(int Status, TObjectID FlowObjectID, TObjectID ExcludeLineID)
{
    // A line knows only its pattern object, and the join leads from there to the flow object. If
    // flow object 5 stands behind pattern objects 11 and 12, the lines of both are found.
    RunSQL(S("select a.* from flow_monitor_line a join flow_pattern_object b on a.flow_object_id = "
             "b.flow_pattern_object_id where b.flow_object_id = ") +
               QString::number(FlowObjectID) + S(" and a.line_status = ") + QString::number(Status) +
               S(" and a.flow_monitor_line_id <> ") + QString::number(ExcludeLineID),
           nullptr, S("OpenByFlowObject"));
}

int TdmFlowMonitorLine::CountByFlowObject(int Status, TObjectID FlowObjectID, TObjectID ExcludeLineID)
{
    OpenByFlowObject(Status, FlowObjectID, ExcludeLineID);
    int n = 0;
    // The set already stands on its first row, if there is one, so that row is tested before
    // moving on; starting with next() would miss it. No row gives 0.
    for (bool row = DataSet()->isValid(); row; row = DataSet()->next())
        ++n;
    DataSet()->finish();
    return n;
}

void TdmFlowMonitorLine::OpenByState(int Mode)
{
    // A change on the period's last day counts, whatever its time.
    QString where = S(" where 0 = 0 ");
    // A zero bound leaves that side of the period open. The "0 = 0" start lets each added
    // condition begin with "and".
    const TDateTime begin = GetDateWPeriodBegin(), end = GetDateWPeriodEnd();
    if (begin > 0)
        where += S(" and changetime >= '") + Session()->FormatSQLDate(begin) + S("'");
    // For a period ending on 10 March the test is changetime < 11 March, so 23:59 on the 10th
    // still passes.
    if (end > 0)
        where += S(" and changetime < '") + Session()->FormatSQLDate(end + 1) + S("'");
    // Other modes add no status filter. In SQL a null line_status meets neither comparison, so
    // such lines appear only without the filter.
    if (Mode == 0)
        where += S(" and line_status <> 2");
    else if (Mode == 1)
        where += S(" and line_status = 2");
    RunSQL(SelectSQL() + where, nullptr, S("OpenByState"));
}

TdmFlowMonitor::TdmFlowMonitor(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFlowMonitor::staticMetaObject;
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("Info"));
    stamps(this, c);
}

void TdmFlowMonitor::OpenByName(const QString &Name) { openByName(this, Name); }
