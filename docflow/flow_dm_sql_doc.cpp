/*
 * Turns document and line objects into SQL rows and back, and opens them by document, number or
 * period. The hand-written bases copy fields in ReadRow and WriteParams, while the mapped chain
 * declares property and column pairs in its constructors, each class adding its own to those of
 * its base. The document classes share free functions for the number check and for opening by
 * document, and pass them column names from virtual getters. The number check goes from NumExists
 * through BuildNumUniqueWhere and runNumExists to SQLRowExists, which borrows a query from the
 * session and gives it back.
 */
#include "flow_dm_sql_doc.h"
#include "conventions.h"
#include "refbooks_constants.h"

namespace {
inline QString S(const char *Text) { return QString::fromLatin1(Text); }

// " where <process> in  (select id from flow_process_in where  sequences_id=<n>)
// and <key><><id> and <dat> between '<b>' and '<e>' and <num>": the number is
// compared after it. A numerator without a period (a bound of 0) keeps its
// numbers unique whatever the date.
QString numUniqueWhere(TDMSession *Session, const QString &Process, const QString &Key, const QString &Dat,
                       const QString &Num, TObjectID SequenceID, TObjectID DocID, TDateTime DatBeg, TDateTime DatEnd)
{
    // The subselect widens the check to every process that shares the numerator, and the document
    // itself is left out so that its own stored number does not count as a duplicate. With
    // numerator 7, document 120, key column id and no dates, the text ends in "sequences_id=7) and
    // id<>120 and num_reg".
    QString w = S(" where ") + Process + S(" in ") + S(" (select id from flow_process_in where ") + S(" sequences_id=") +
                IDToStr(SequenceID) + S(") and ") + Key + S("<>") + IDToStr(DocID);
    const QString b = Session->FormatSQLDate(DatBeg), e = Session->FormatSQLDate(DatEnd);
    // Both bounds are inclusive, and a bound of 0 is left open: a begin of 0 with an end set gives
    // only the <= condition.
    if (DatBeg > 0 && DatEnd > 0)
        w += S(" and ") + Dat + S(" between '") + b + S("' and '") + e + S("'");
    else if (DatBeg > 0)
        w += S(" and ") + Dat + S(" >= '") + b + S("'");
    else if (DatEnd > 0)
        w += S(" and ") + Dat + S(" <= '") + e + S("'");
    return w + S(" and ") + Num;
}

// The number travels as a parameter: text for a text number, else a number.
bool runNumExists(TSQLObjectBase *Mapper, const QString &Where, const QVariant &Num)
{
    TSQLParams params;
    TSQLParam *p = params.Add(S("num_value"));
    if (Num.typeId() == QMetaType::QString) {
        p->DataType = ftString;
        p->Value = Num.toString();
    } else {
        p->DataType = ftFloat;
        p->Value = Num.toDouble();
    }
    return SQLRowExists(Mapper, Mapper->SelectSQL() + Where + S("=:num_value"), params, S("NumExists"));
}

// Runs the mapper's select for one document. The column's name doubles as the parameter's name,
// giving "doc_id = :doc_id"; when the column has no ID parameter, or the document ID is 0, the
// value is written into the text instead.
void openByDocID(TSQLObjectBase *Mapper, const QString &Column, TObjectID DocID)
{
    // Through the mapped column's parameter, the text stays the same from
    // one document to the next and the statement stays prepared.
    if (TSQLParam *p = Mapper->Params().FindParam(Column); p && p->IsID() && DocID != 0) {
        p->Value = qint64(DocID);
        Mapper->RunSQL(Mapper->SelectSQL() + S(" where ") + Column + S(" = :") + Column, nullptr, S("OpenByDocID"));
        return;
    }
    Mapper->RunSQL(Mapper->SelectSQL() + S(" where ") + Column + S(" = ") + IDToStr(DocID), nullptr, S("OpenByDocID"));
}
} // namespace

// Uses a query of its own rather than the mapper's RunSQL, so the check does not replace a result
// the mapper has open.
bool SQLRowExists(TSQLObjectBase *Mapper, const QString &SQL, const TSQLParams &Params, const QString &Name)
{
    TSQLSession *session = Mapper->SQLSession();
    session->CheckTransaction();
    NotifySQLMonitor(session, SQL, Name, &Params);
    std::unique_ptr<QSqlQuery> q(session->CreateQuery());
    bool found = false;
    try {
        session->ExecSQL(q.get(), SQL, &Params, nullptr);
        // A QSqlQuery is valid only while it stands on a row, so this counts on ExecSQL having
        // moved to the first one; an empty result gives false.
        found = q->isValid();
    } catch (...) {
        // The query goes back to the session on failure too. release() takes it from the
        // unique_ptr first, so that only one of them has charge of it.
        session->ReleaseQuery(q.release());
        throw;
    }
    // Closes the result before the query goes back, so no open cursor is handed on with it.
    q->finish();
    session->ReleaseQuery(q.release());
    return found;
}

// ---- TSQLpdFlowDoc

void TSQLpdFlowDoc::ReadRow(TPDObject *Obj)
{
    // The cast is unchecked: the mapper must be given only TpdFlowDoc objects or their
    // descendants.
    auto *d = static_cast<TpdFlowDoc *>(Obj);
    d->SetProcessStatusID(FieldAsID(S("status")));
    d->SetFlowProcessInID(FieldAsID(S("flow_process_in_id")));
}

// Writes the same two columns that ReadRow reads; a column handled in one of the methods needs its
// pair in the other, or its value is lost between saving and loading.
void TSQLpdFlowDoc::WriteParams(TPDObject *Obj)
{
    auto *d = static_cast<TpdFlowDoc *>(Obj);
    SetParamID(S("status"), d->ProcessStatusID());
    SetParamID(S("flow_process_in_id"), d->FlowProcessInID());
}

// An override has to keep the number column last, with nothing after it, because runNumExists
// appends "=:num_value" to this text.
QString TSQLpdFlowDoc::BuildNumUniqueWhere(TObjectID SequenceID, TObjectID DocID, TDateTime DatBeg, TDateTime DatEnd)
{
    return numUniqueWhere(Session(), GetProcessColumn(), KeyField(), GetDatColumn(), GetNumColumn(), SequenceID, DocID,
                          DatBeg, DatEnd);
}

// The unnamed second argument takes no part in the check.
bool TSQLpdFlowDoc::NumExists(const QVariant &Num, const QVariant &, TDateTime DatBeg, TDateTime DatEnd,
                              TObjectID DocID, TObjectID SequenceID)
{
    return runNumExists(this, BuildNumUniqueWhere(SequenceID, DocID, DatBeg, DatEnd), Num);
}

void TSQLpdFlowDoc::OpenByDocID(TObjectID DocID) { openByDocID(this, GetDocIdColumn(), DocID); }

// ---- TSQLpdFlowDoc2

void TSQLpdFlowDoc2::ReadRow(TPDObject *Obj)
{
    auto *d = static_cast<TpdFlowDoc *>(Obj);
    d->SetProcessStatusID(FieldAsID(S("status")));
    d->SetFlowProcessInID(FieldAsID(S("flow_process_in_id")));
    d->SetConditionID(FieldAsID(S("condition_id")));
}

// The SQL of a descendant needs a parameter for condition_id as well as for the status and the
// process.
void TSQLpdFlowDoc2::WriteParams(TPDObject *Obj)
{
    auto *d = static_cast<TpdFlowDoc *>(Obj);
    SetParamID(S("status"), d->ProcessStatusID());
    SetParamID(S("flow_process_in_id"), d->FlowProcessInID());
    SetParamID(S("condition_id"), d->ConditionID());
}

QString TSQLpdFlowDoc2::BuildNumUniqueWhere(TObjectID SequenceID, TObjectID DocID, TDateTime DatBeg, TDateTime DatEnd)
{
    return numUniqueWhere(Session(), GetProcessColumn(), KeyField(), GetDatColumn(), GetNumColumn(), SequenceID, DocID,
                          DatBeg, DatEnd);
}

bool TSQLpdFlowDoc2::NumExists(const QVariant &Num, const QVariant &, TDateTime DatBeg, TDateTime DatEnd,
                               TObjectID DocID, TObjectID SequenceID)
{
    return runNumExists(this, BuildNumUniqueWhere(SequenceID, DocID, DatBeg, DatEnd), Num);
}

void TSQLpdFlowDoc2::OpenByDocID(TObjectID DocID) { openByDocID(this, GetDocIdColumn(), DocID); }

// ---- TSQLpdFlowDoc3 and the document chain

TSQLpdFlowDoc3::TSQLpdFlowDoc3(TDMSession *Session, const TFlowDocMapping &Mapping)
    : TSQLObject3(Session), m_mapping(Mapping)
{
    const QMetaObject *c = &TpdFlowDoc::staticMetaObject;
    // The two sets exclude each other: a mapper with MonitorLine maps no status, process or
    // condition here, and one without it maps no monitor line or GUID. The fifth argument names
    // the table a foreign key refers to; empty means none.
    if (!m_mapping.MonitorLine) {
        MapProperty(c, S("ProcessStatusID"), 0, 0, S("PROCESS_STATUS"), S("status"));
        MapProperty(c, S("FlowProcessInID"), 0, 0, S("FLOW_PROCESS_IN"), S("flow_process_in_id"));
        MapProperty(c, S("ConditionID"), 0, 0, S("FLOW_CONDITION"), S("condition_id"));
    } else {
        MapProperty(c, S("MonitorLineID"), 0, 0, S("FLOW_MONITOR_LINE"), S("flow_monitor_line_id"));
        MapProperty(c, S("GUID"), 0, 0, QString(), S("guid"));
    }
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("Owner"));
}

// The getters are virtual, so a class that renames its number or date column, as TdmFlowDocDatNum3
// does with num and dat, changes this check without overriding it.
QString TSQLpdFlowDoc3::BuildNumUniqueWhere(TObjectID SequenceID, TObjectID DocID, TDateTime DatBeg, TDateTime DatEnd)
{
    return numUniqueWhere(Session(), GetProcessColumn(), KeyField(), GetDatColumn(), GetNumColumn(), SequenceID, DocID,
                          DatBeg, DatEnd);
}

bool TSQLpdFlowDoc3::NumExists(const QVariant &Num, const QVariant &, TDateTime DatBeg, TDateTime DatEnd,
                               TObjectID DocID, TObjectID SequenceID)
{
    return runNumExists(this, BuildNumUniqueWhere(SequenceID, DocID, DatBeg, DatEnd), Num);
}

void TSQLpdFlowDoc3::OpenByDocID(TObjectID DocID) { openByDocID(this, GetDocIdColumn(), DocID); }

TdmFlowDocDatNum3::TdmFlowDocDatNum3(TDMSession *Session, const TFlowDocMapping &Mapping)
    : TSQLpdFlowDoc3(Session, Mapping)
{
    const QMetaObject *c = &TpdFlowDocDatNum::staticMetaObject;
    MapProperty(c, S("Dat"), 0, 0, QString(), S("Dat"));
    // Num and NumStr are independent: by default only the number is mapped, and both can be on.
    // OpenByNum binds the parameter of GetNumColumn, here num, so it relies on the Num mapping
    // unless a descendant names another column.
    if (m_mapping.Num)
        MapProperty(c, S("Num"), 0, 0, QString(), S("Num"));
    if (m_mapping.NumStr)
        MapProperty(c, S("NumStr"), 0, 0, QString(), S("NumStr"));
}

void TdmFlowDocDatNum3::OpenByNum(const QString &Value)
{
    double num = 0;
    // A text that does not parse raises the error before a parameter is set or a statement is run.
    if (!TryStrToFloat(Value, num))
        throw EVeltraError(QStringLiteral("Номер документа должен быть числом: %1").arg(Value));
    TSQLParam *p = Params().ParamByName(GetNumColumn());
    p->Value = num;
    // The placeholder takes the parameter's own spelling, which can differ in case from the
    // getter's.
    RunSQL(SelectSQL() + S(" where ") + GetNumColumn() + S(" = :") + p->Name, nullptr, S("OpenByNum"));
}

void TdmFlowDocDatNum3::OpenInPeriod(const QString &Condition)
{
    const TDateTime begin = GetDateWPeriodBegin(), end = GetDateWPeriodEnd();
    // The condition that is true for every row lets each later part start with " and ", whether or
    // not a bound of the work period is set.
    QString sql = SelectSQL() + S(" where 0 = 0 ");
    if (begin > 0)
        sql += S(" and Dat >= '") + Session()->FormatSQLDate(begin) + S("'");
    if (end > 0)
        sql += S(" and Dat <= '") + Session()->FormatSQLDate(end) + S("'");
    // Condition enters the text as it stands, so it has to be a complete SQL condition; an empty
    // one would leave the statement ending in " and ".
    RunSQL(sql + S(" and ") + Condition, nullptr, S("OpenInPeriod"));
}

TdmFlowDocCur3::TdmFlowDocCur3(TDMSession *Session, const TFlowDocMapping &Mapping) : TdmFlowDocDatNum3(Session, Mapping)
{
    const QMetaObject *c = &TpdFlowDocCur::staticMetaObject;
    MapProperty(c, S("CurrencyID"), 0, 0, S("CURRENCY"), S("currency_id"));
    // With Course off, the module's table needs no course column.
    if (m_mapping.Course)
        MapProperty(c, S("Course"), 0, 0, QString(), S("course"));
}

TdmFlowDocSum3::TdmFlowDocSum3(TDMSession *Session, const TFlowDocMapping &Mapping) : TdmFlowDocCur3(Session, Mapping)
{
    const QMetaObject *c = &TpdFlowDocSum::staticMetaObject;
    // Here the amounts are properties of the document itself, while lines reach theirs through a
    // Sum object.
    MapProperty(c, S("PSum"), 0, 0, QString(), S("psum_curr"));
    MapProperty(c, S("PSumNds"), 0, 0, QString(), S("psum_nds_curr"));
    MapProperty(c, S("PSumWithNds"), 0, 0, QString(), S("psum_s_nds_curr"));
}

// ---- lines

TdmFlowLineDatNum3::TdmFlowLineDatNum3(TDMSession *Session, const QString &DocIdColumn, const QString &DocTable)
    : TSQLObject3(Session), m_docIdColumn(DocIdColumn), m_docTable(DocTable)
{
    const QMetaObject *c = &TpdFlowLineDatNum::staticMetaObject;
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    // Mapping the column under the same name that OpenByDocID uses gives that method a parameter
    // to bind. An empty DocTable leaves the column without a foreign key.
    MapProperty(c, S("DocId"), 0, 0, DocTable, DocIdColumn);
    MapProperty(c, S("ConditionID"), 0, 0, S("FLOW_CONDITION"), S("line_condition_id"));
}

void TdmFlowLineDatNum3::OpenByDocID(TObjectID DocID) { openByDocID(this, m_docIdColumn, DocID); }

// Runs the base copy first, then sets by property path each mapped value that is not direct but
// has a setter. For a TdmFlowLineSum3 row, "Sum.PSum" is read from the sum object of Src and
// written to that of Dst.
void TdmFlowLineDatNum3::InternalAssign(TPDObject *Dst, const TPDObject *Src, const QMetaObject *TypeInfo)
{
    TSQLObject3::InternalAssign(Dst, Src, TypeInfo);
    // The copy of properties leaves out what lives in the sum object.
    for (int i = 0; i < Params().Count(); ++i) {
        const TSQLParam *p = Params().Items(i);
        if (!p->Direct && p->HasSetter && !p->PropertyName.isEmpty())
            SetPropPathValue(Dst, p->PropertyName, PropPathValue(const_cast<TPDObject *>(Src), p->PropertyName));
    }
}

TdmFlowLineSum3::TdmFlowLineSum3(TDMSession *Session, const QString &DocIdColumn, const QString &DocTable)
    : TdmFlowLineCur3(Session, DocIdColumn, DocTable)
{
    const QMetaObject *c = &TpdFlowLineSum::staticMetaObject;
    // A dotted name is a path: the value belongs to the line's Sum object, not to the line.
    // InternalAssign copies by these same paths.
    MapProperty(c, S("Sum.PSum"), 0, 0, QString(), S("psum_curr"));
    MapProperty(c, S("Sum.Nds"), 0, 0, QString(), S("percent_nds"));
    MapProperty(c, S("Sum.PSumNds"), 0, 0, QString(), S("psum_nds_curr"));
    MapProperty(c, S("Sum.PSumWithNds"), 0, 0, QString(), S("psum_s_nds_curr"));
}

TdmFlowLineSumNde3::TdmFlowLineSumNde3(TDMSession *Session, const QString &DocIdColumn, const QString &DocTable)
    : TdmFlowLineSum3(Session, DocIdColumn, DocTable)
{
    const QMetaObject *c = &TpdFlowLineSumNDE::staticMetaObject;
    // Added to the four inherited columns, these make seven that are reached through the Sum
    // object.
    MapProperty(c, S("Sum.PSumNde"), 0, 0, QString(), S("psum_nde"));
    MapProperty(c, S("Sum.PSumNdsNde"), 0, 0, QString(), S("psum_nds_nde"));
    MapProperty(c, S("Sum.PSumWithNdsNde"), 0, 0, QString(), S("psum_s_nds_nde"));
}

TdmFlowLineSumNde3Kol::TdmFlowLineSumNde3Kol(TDMSession *Session, const QString &DocIdColumn, const QString &DocTable)
    : TdmFlowLineSumNde3(Session, DocIdColumn, DocTable)
{
    const QMetaObject *c = &TpdFlowLineSumNDE::staticMetaObject;
    // With these two the Sum columns come to nine; a table without kol and cost_curr has to use
    // the base class instead.
    MapProperty(c, S("Sum.Kol"), 0, 0, QString(), S("kol"));
    MapProperty(c, S("Sum.PCost"), 0, 0, QString(), S("cost_curr"));
}

// ---- the change log and the received files

TdmFlowDocLog::TdmFlowDocLog(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFlowDocLog::staticMetaObject;
    MapProperty(c, S("UserName"), 0, 0, QString(), S("user_name"));
    MapProperty(c, S("Dat"), 0, 0, QString(), S("Dat"));
    // No table is named for doc_id, so it carries no foreign key; the row keeps a table name of
    // its own in table_name.
    MapProperty(c, S("DocId"), 0, 0, QString(), S("doc_id"));
    MapProperty(c, S("ChangeType.ValueIndex"), 0, 2, QString(), S("change_type"));
    // The limit depends on the database: a text of 4500 characters is kept whole on InterBase and
    // cut to 4000 elsewhere.
    MapProperty(c, S("Info"), 0, IsInterBaseSession() ? 5000 : 4000, QString(), S("info"))->CutToSize = true;
    MapProperty(c, S("Condition"), 0, 0, QString(), S("condition"));
    MapProperty(c, S("Status"), 0, 0, QString(), S("status"));
    MapProperty(c, S("TableName"), 0, 0, QString(), S("table_name"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("Owner"));
}

TdmFlowDocIn::TdmFlowDocIn(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFlowDocIn::staticMetaObject;
    MapProperty(c, S("Dat"), 0, 0, QString(), S("Dat"));
    // Cut by the same limits as the log's info, so a longer text is stored only in part.
    MapProperty(c, S("FileIn"), 0, IsInterBaseSession() ? 5000 : 4000, QString(), S("file_in"))->CutToSize = true;
    MapProperty(c, S("FileName"), 0, 0, QString(), S("file_name"));
    MapProperty(c, S("FlowTaskId"), 0, 0, S("task"), S("flow_task_id"));
}
