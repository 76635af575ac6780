/*
 * Maps objects to table rows: it builds the select, insert, update and delete texts, runs them
 * through the session and moves column values into the objects. Loads, lists and writes go through
 * RunSQL, which picks the target query, forgets the column positions of the previous result and
 * informs the process-wide monitor. A list is opened first and then fetched row by row until
 * InternalFetch returns false. Writes fill the parameter list before their SQL is built, because
 * the insert and update texts take their columns from it. TSQLObject2 copies objects by Qt
 * properties instead of by parameters, and the helpers at the end convert ID lists, scripts,
 * pictures and string lists.
 */
#include "fw_sql_object.h"
#include "fw_pd_list.h"
#include "fb_driver.h"
#include <QDataStream>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlRecord>

namespace {
QString clsName(const QObject *o) { return QString::fromLatin1(o->metaObject()->className()); }

// Reads of more rows than this report their progress.
constexpr int kProgressRows = 500000;

// One hook serves the whole process; owner is handed back to proc as its first argument.
struct MonitorHook
{
    QObject *owner = nullptr;
    TSQLMonitorProc proc = nullptr;
};
MonitorHook &monitor()
{
    static MonitorHook h;
    return h;
}

// Shared by all mappers and empty until SetNextIDScript is called, which is why GetNextID tests it
// before calling it.
TSQLObjectBase::TNextIDScript &nextIDScript()
{
    static TSQLObjectBase::TNextIDScript s;
    return s;
}

// Marks the time in which FieldValue reads from the current row instead of the parameter list. As
// a guard object it also clears the flag when ReadRow throws.
struct ReadingGuard
{
    bool &flag;
    explicit ReadingGuard(bool &f) : flag(f) { flag = true; }
    ~ReadingGuard() { flag = false; }
};

// NULL becomes 0. A value that is neither a QDateTime nor a QDate is taken as a number that
// already holds the date.
TDateTime variantToDateTime(const QVariant &v)
{
    if (v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return dt::fromDateTime(v.toDateTime());
    case QMetaType::QDate:
        return dt::fromDate(v.toDate());
    default:
        return v.toDouble();
    }
}
} // namespace

// ---- EDatabaseError

EDatabaseError::EDatabaseError(const QString &message, int code, const QString &serverMessage, const QString &sql)
    : EVeltraError(message), m_code(code), m_serverMessage(serverMessage), m_sql(sql)
{
}

// ---- TSQLParams

TSQLParam *TSQLParams::FindParam(const QString &Name) const
{
    // Names compare without regard to case; the result still belongs to the list, and nullptr
    // means that there is no such parameter.
    for (const auto &p : m_items)
        if (p->Name.compare(Name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TSQLParam *TSQLParams::ParamByName(const QString &Name) const
{
    if (TSQLParam *p = FindParam(Name))
        return p;
    throw EVeltraError(QStringLiteral("Parameter '%1' not found").arg(Name));
}

// Does not look for an existing parameter of that name; paramFor does so before it calls this.
// Each parameter is allocated separately, so pointers handed out earlier stay valid while the list
// grows.
TSQLParam *TSQLParams::Add(const QString &Name)
{
    m_items.push_back(std::make_unique<TSQLParam>());
    m_items.back()->Name = Name;
    return m_items.back().get();
}

// ---- SQL monitor

void SetSQLMonitor(QObject *Owner, TSQLMonitorProc Proc)
{
    monitor().owner = Owner;
    monitor().proc = Proc;
}

bool SQLMonitorInstalled() { return monitor().proc != nullptr; }

void NotifySQLMonitor(QObject *Subject, const QString &Text, const QString &Name, const TSQLParams *Params,
                      TPDObject *Obj)
{
    if (monitor().proc)
        monitor().proc(monitor().owner, Subject, Text, Name, Params, Obj);
}

// ---- TSQLSession

TSQLSession::TSQLSession(TFWObject *AOwner) : TDMSession(AOwner) {}

// These four only raise an error here; a concrete session has to supply them. CreateQuery is
// needed first, since the mapper's constructor already calls it.
void TSQLSession::SyncTable(TSQLObjectBase *, QStringList *, QStringList *) { abstractError("SyncTable"); }
QSqlQuery *TSQLSession::CreateQuery() { abstractError("CreateQuery"); }
int TSQLSession::LockRecord(const QString &, const QString &, TPDObject *) { abstractError("LockRecord"); }
void TSQLSession::ExecSQL(QSqlQuery *, const QString &, const TSQLParams *, TPDObject *) { abstractError("ExecSQL"); }

bool TSQLSession::NextRow(QSqlQuery *DataSet)
{
    if (DataSet->next())
        return true;
    // next() returns false both at the end of the rows and on a failed read; only lastError()
    // tells them apart. Without this test a broken read would look like a short but complete
    // result.
    const QSqlError e = DataSet->lastError();
    if (!e.isValid())
        return false;
    const QString text = e.databaseText().trimmed().isEmpty() ? e.text().trimmed() : e.databaseText().trimmed();
    // Text and SQL are taken before finish(), which resets the state of the query.
    const QString sql = DataSet->lastQuery();
    DataSet->finish();
    throw EDatabaseError(text, e.nativeErrorCode().toInt(), text, sql);
}

void TSQLSession::Commit()
{
    // The monitor is told before the transaction is ended, so it also hears of a commit that then
    // fails.
    NotifySQLMonitor(this, QStringLiteral("COMMIT"));
    TDMSession::Commit();
}

void TSQLSession::Rollback()
{
    NotifySQLMonitor(this, QStringLiteral("ROLLBACK"));
    TDMSession::Rollback();
}

// ---- TSQLObjectBase

TSQLObjectBase::TSQLObjectBase(TDMSession *Session) : TDMObject(Session)
{
    // The session must outlive the mapper: every query is created by it and goes back to it in the
    // destructor.
    m_sqlSession = qobject_cast<TSQLSession *>(Session);
    if (!m_sqlSession)
        throw EVeltraError(clsName(this) + QStringLiteral(".Create: the session is not a TSQLSession"));
    m_query = m_sqlSession->CreateQuery();
    m_target = m_query;
}

TSQLObjectBase::~TSQLObjectBase()
{
    if (m_query)
        m_sqlSession->ReleaseQuery(m_query);
    // An entry stays null until the first statement of its kind runs.
    for (QSqlQuery *q : m_statements)
        if (q)
            m_sqlSession->ReleaseQuery(q);
    for (const auto &k : std::as_const(m_kept))
        m_sqlSession->ReleaseQuery(k.second);
}

// Keeps the queries of the eight most recently used texts, the latest in front. A known text moves
// to the front and reuses its query; a ninth different text releases the last one first. The texts
// are compared exactly, so a value written into the SQL instead of a parameter makes a new entry
// each time.
void TSQLObjectBase::RunKeptSQL(const QString &SQL, TPDObject *Obj, const QString &Name)
{
    constexpr int kTexts = 8;
    qsizetype at = 0;
    while (at < m_kept.size() && m_kept.at(at).first != SQL)
        ++at;
    if (at == m_kept.size()) {
        if (m_kept.size() == kTexts) {
            m_sqlSession->ReleaseQuery(m_kept.last().second);
            m_kept.removeLast();
        }
        m_kept.prepend({SQL, m_sqlSession->CreateQuery()});
    } else if (at > 0) {
        m_kept.move(at, 0);
    }
    RunSQL(SQL, Obj, Name, m_kept.first().second);
}

void TSQLObjectBase::SetNextIDScript(TNextIDScript Script) { nextIDScript() = std::move(Script); }

// The default table is the class name without its first letter, so TOrder gives Order. The name
// comes from the meta object, so a subclass without Q_OBJECT would report the name of its base.
void TSQLObjectBase::GetTableName(QString &Name) const { Name = clsName(this).mid(1); }
void TSQLObjectBase::GetKeyField(QString &Name) const { Name = QStringLiteral("ID"); }

QString TSQLObjectBase::SelectSQL() { return QStringLiteral("SELECT * FROM ") + TableName(); }

// Appends its own WHERE, so it fits only a SelectSQL text that has none yet.
QString TSQLObjectBase::SelectByIDSQL() { return SelectSQL() + QStringLiteral(" WHERE ") + KeyField() + QStringLiteral("=:ID"); }

// Built once and then kept, so the parameters must be filled before the first call and their names
// must be the same for every object. With key ID and parameters NAME and OWNER on table T the text
// is "INSERT INTO T (ID,NAME,OWNER) VALUES (:ID, :NAME, :OWNER)".
QString TSQLObjectBase::InsertSQL()
{
    if (m_insertSQL.isEmpty()) {
        QString cols = KeyField(), vals = QStringLiteral(":ID");
        for (int i = 0; i < m_params.Count(); ++i) {
            const QString &n = m_params.Items(i)->Name;
            cols += QLatin1Char(',') + n;
            vals += QStringLiteral(", :") + n;
        }
        m_insertSQL = QStringLiteral("INSERT INTO ") + TableName() + QStringLiteral(" (") + cols +
                      QStringLiteral(") VALUES (") + vals + QLatin1Char(')');
    }
    return m_insertSQL;
}

QString TSQLObjectBase::UpdateSQL()
{
    // Kept after the first call like the insert text, and under the same condition: the parameter
    // names have to be there already.
    if (m_updateSQL.isEmpty()) {
        QStringList pairs;
        for (int i = 0; i < m_params.Count(); ++i) {
            const QString &n = m_params.Items(i)->Name;
            pairs << n + QStringLiteral("=:") + n;
        }
        m_updateSQL = QStringLiteral("UPDATE ") + TableName() + QStringLiteral(" SET ") + pairs.join(QLatin1Char(',')) +
                      QStringLiteral(" WHERE ") + KeyField() + QStringLiteral("=:ID");
    }
    return m_updateSQL;
}

QString TSQLObjectBase::DeleteSQL()
{
    return QStringLiteral("DELETE FROM ") + TableName() + QStringLiteral(" WHERE ") + KeyField() + QStringLiteral("=:ID ");
}

// Without DataSet the mapper's own query is used. The target stays set after the call, so the
// fetches that follow read from the same query; a query passed in must therefore live until its
// last row is fetched.
void TSQLObjectBase::RunSQL(const QString &SQL, TPDObject *Obj, const QString &Name, QSqlQuery *DataSet)
{
    m_external = DataSet != nullptr;
    m_target = DataSet ? DataSet : m_query;
    m_fetched = 0;
    // -2 means not looked up yet, while -1 from indexOf means that the result has no such column.
    // The reset is needed because the next result may have its columns in another order.
    m_ownerCol = m_changeTimeCol = m_keyCol = -2;
    m_sqlSession->CheckTransaction();
    NotifySQLMonitor(m_sqlSession, SQL, Name, &m_params, Obj);
    try {
        m_sqlSession->ExecSQL(m_target, SQL, &m_params, Obj);
    } catch (const EVeltraError &e) {
        // The session has logged it; the caller gets the typed error, never a silent abort.
        NotifySQLMonitor(m_sqlSession, e.message(), Name);
        // A bare throw keeps the dynamic type, so an EDatabaseError reaches the caller with its
        // code and SQL.
        throw;
    }
}

// Positions are remembered with the SQL text they were found for. Running the same text again, as
// repeated loads do, skips building the record; an empty text can't identify a result, so it is
// looked up each time.
void TSQLObjectBase::locateColumns()
{
    const QString sql = m_target->lastQuery();
    if (sql.isEmpty() || sql != m_columnsSql) {
        const QSqlRecord r = m_target->record();
        m_knownOwnerCol = r.indexOf(QStringLiteral("OWNER"));
        m_knownChangeTimeCol = r.indexOf(QStringLiteral("CHANGETIME"));
        m_knownKeyCol = r.indexOf(KeyField());
        m_columnsSql = sql;
    }
    m_ownerCol = m_knownOwnerCol;
    m_changeTimeCol = m_knownChangeTimeCol;
    m_keyCol = m_knownKeyCol;
}

// A result without OWNER or CHANGETIME leaves that stamp of the object as it was.
void TSQLObjectBase::readStamps(TPDObject *Obj)
{
    if (m_ownerCol == -2)
        locateColumns();
    if (m_ownerCol >= 0)
        Obj->SetOwner(m_target->value(m_ownerCol).toString());
    if (m_changeTimeCol >= 0)
        Obj->SetChangeTime(variantToDateTime(m_target->value(m_changeTimeCol)));
}

bool TSQLObjectBase::InternalLoad(TPDObject *Obj)
{
    // On a query of its own, kept prepared between the lists the mapper opens.
    QSqlQuery *&q = m_statements[wLoad];
    if (!q)
        q = m_sqlSession->CreateQuery();
    RunSQL(SelectByIDSQL(), Obj, QStringLiteral("Load"), q);
    // Relies on ExecSQL leaving the query on the first row; an invalid position means that no row
    // has this ID.
    bool found = m_target->isValid();
    try {
        if (found) {
            readStamps(Obj);
            ReadingGuard g(m_reading);
            ReadRow(Obj);
        }
    } catch (...) {
        // The statement is finished on the error path too, so that no open result stays behind on
        // the kept query.
        fb::finish(*m_target);
        throw;
    }
    fb::finish(*m_target);
    return found;
}

// Each kind of write has its own query, so saving an object while a list is being read does not
// disturb the list's result.
void TSQLObjectBase::runWrite(TStatement Kind, const QString &SQL, TPDObject *Obj, const QString &Name)
{
    QSqlQuery *&q = m_statements[Kind];
    if (!q)
        q = m_sqlSession->CreateQuery();
    QSqlQuery *const target = m_target;
    const bool external = m_external;
    // Gives the target back to the list that was being read, also when the statement fails. The
    // column positions are not restored: RunSQL left them at -2, and the next fetch looks them up
    // again.
    auto back = qScopeGuard([&] {
        fb::finish(*q);
        m_target = target;
        m_external = external;
    });
    RunSQL(SQL, Obj, Name, q);
}

// The standard text uses the query reserved for updates; any other text goes through the kept
// queries. The comparison may build UpdateSQL, so the parameters must be written before the call.
void TSQLObjectBase::runUpdate(const QString &SQL, TPDObject *Obj)
{
    if (SQL == UpdateSQL()) {
        runWrite(wUpdate, SQL, Obj, QStringLiteral("Update"));
        return;
    }
    QSqlQuery *const target = m_target;
    const bool external = m_external;
    auto back = qScopeGuard([&] {
        // RunKeptSQL puts the query it runs in front, so first() is the one to finish. The list
        // can still be empty if creating the very first query failed.
        if (!m_kept.isEmpty())
            m_kept.first().second->finish();
        m_target = target;
        m_external = external;
    });
    RunKeptSQL(SQL, Obj, QStringLiteral("Update"));
}

void TSQLObjectBase::InternalInsert(TPDObject *Obj)
{
    ClearParams();
    WriteParams(Obj);
    runWrite(wInsert, InsertSQL(), Obj, QStringLiteral("Insert"));
}

void TSQLObjectBase::InternalUpdate(TPDObject *Obj)
{
    ClearParams();
    WriteParams(Obj);
    runWrite(wUpdate, UpdateSQL(), Obj, QStringLiteral("Update"));
}

void TSQLObjectBase::InternalDelete(TPDObject *Obj)
{
    ClearParams();
    WriteParams(Obj);
    runWrite(wDelete, DeleteSQL(), Obj, QStringLiteral("Delete"));
}

// For a table Orders, mode 0 counts on the sequence OBJECTID common to the tables, mode 1 on
// OBJECTID_Orders, and any other mode asks the installed script for S_ORDERS.
TObjectID TSQLObjectBase::GetNextID()
{
    // A reference, so the default step of 1000 is stored in the allocation and not just used for
    // this call.
    TIDAllocation &a = IDAllocation();
    if (a.Increment == 0)
        a.Increment = 1000;
    const QString table = TableName();
    if (a.Mode == 0) {
        NotifySQLMonitor(m_sqlSession, QStringLiteral("GetNextID OBJECTID"));
        return m_sqlSession->IncSequence(QStringLiteral("OBJECTID"), a.Increment);
    }
    if (a.Mode == 1) {
        NotifySQLMonitor(m_sqlSession, QStringLiteral("GetNextID OBJECTID_") + table);
        return m_sqlSession->IncSequence(QStringLiteral("OBJECTID_") + table, a.Increment);
    }
    const QString name = QStringLiteral("S_") + table.toUpper();
    NotifySQLMonitor(m_sqlSession, QStringLiteral("GetNextID S_") + table);
    TObjectID id = 0;
    if (!nextIDScript())
        throw EVeltraError(clsName(this) + QStringLiteral(".GetNextID: the script GetNextID is not available"));
    // The script returns the number through id; false means that the sequence does not exist.
    if (!nextIDScript()(this, name, id))
        throw EVeltraError(QStringLiteral("Последовательность %1 не найдена.").arg(name));
    return id;
}

bool TSQLObjectBase::InternalNotEof() { return m_query->isValid(); }

// Gives 0 once the query has moved past its last row, so ask before reading the list. size() is -1
// when the driver can't tell, which becomes 0 as well.
int TSQLObjectBase::ResultRowCount() const
{
    if (!m_query->isValid())
        return 0;
    return qMax(0, m_query->size());
}

// Reads the row the query already stands on and then steps to the next one, so the end of the list
// shows at the following call. That call finishes the query and returns false.
bool TSQLObjectBase::InternalFetch(TPDObject *Obj)
{
    bool cancel = false;
    if (!m_target->isValid()) {
        Session()->DoProgress(QString(), 0, 0, cancel);
        m_target->finish();
        return false;
    }
    if (m_keyCol == -2)
        locateColumns();
    // The ID is set before ReadRow, so ReadRow can already use it. Without a key column in the
    // result the object keeps its ID.
    if (m_keyCol >= 0)
        SetID(Obj, m_target->value(m_keyCol).toLongLong());
    readStamps(Obj);
    {
        ReadingGuard g(m_reading);
        ReadRow(Obj);
    }
    m_sqlSession->NextRow(m_target);
    ++m_fetched;
    // Reads shorter than the limit show no progress, so they never ask for the
    // size: on Firebird that is a second pass over the whole result.
    if (!m_external && m_fetched > kProgressRows) {
        // The size is asked of the mapper's own query, hence the test above that no outside query
        // is being read.
        const int count = m_query->size();
        if (count > kProgressRows) {
            if (m_fetched == count - 1) {
                Session()->DoProgress(QString(), 0, 0, cancel);
            } else if (m_fetched % 50 == 0) {
                // With 600000 rows, the report at row 500050 gives 500050 / 600000 * 100 = 83.3,
                // rounded to 83.
                const int percent = int(std::lround(double(m_fetched) / count * 100));
                Session()->DoProgress(Obj->GetClassDisplayName() + QStringLiteral(": чтение"), m_fetched, percent, cancel);
            }
        } else if (count < 0 && m_fetched % 50 == 0) {
            // The driver cannot tell the size of the result: the rows read so
            // far are reported without a total (percent -1).
            Session()->DoProgress(Obj->GetClassDisplayName() + QStringLiteral(": чтение"), m_fetched, -1, cancel);
        }
    }
    // The row has been read and the query has moved on by now; the exception stops the caller's
    // loop.
    if (cancel)
        throw EAbort();
    return true;
}

// Copies through the parameter list: WriteParams stores the values of Src, and since no row is
// being read, FieldValue hands the same values to ReadRow for Dst. A name that ReadRow asks for
// but WriteParams does not set arrives as an empty value.
void TSQLObjectBase::InternalAssign(TPDObject *Dst, const TPDObject *Src, const QMetaObject *)
{
    ClearParams();
    WriteParams(const_cast<TPDObject *>(Src));
    ReadRow(Dst);
}

void TSQLObjectBase::InternalOpenAll()
{
    ClearParams();
    RunSQL(SelectSQL(), nullptr, QStringLiteral("OpenAll"));
}

void TSQLObjectBase::InternalOpenWhere(const QString &Filter)
{
    // An empty filter means the whole table, not an empty result.
    if (Filter.isEmpty()) {
        InternalOpenAll();
        return;
    }
    ClearParams();
    const QString sql = SelectSQL();
    // Decides between " and " and " where ". The word is recognised in any case, but only between
    // blanks or CR LF as listed: "SELECT * FROM T" with the filter "A=1" becomes "SELECT * FROM T
    // where A=1".
    static const QStringList marks = {QStringLiteral(" where "), QStringLiteral("\r\nwhere "),
                                      QStringLiteral("\r\nwhere\r\n"), QStringLiteral(" where\r\n")};
    bool hasWhere = false;
    for (const QString &m : marks)
        hasWhere = hasWhere || sql.contains(m, Qt::CaseInsensitive);
    RunSQL(sql + (hasWhere ? QStringLiteral(" and ") : QStringLiteral(" where ")) + Filter, nullptr,
           QStringLiteral("OpenWhere"));
}

void TSQLObjectBase::InternalCreateByFilterValues(const QString &, const QVariant &)
{
    throw EVeltraError(clsName(this) + QStringLiteral(".InternalCreateByFilterValues используется только для TSQLObject3"));
}

int TSQLObjectBase::InternalLock(TPDObject *Obj)
{
    const QString table = TableName();
    NotifySQLMonitor(m_sqlSession, QStringLiteral("Lock ") + table, QString(), nullptr, Obj);
    return m_sqlSession->LockRecord(table, KeyField(), Obj);
}

// The query returned still belongs to the mapper, and its next list runs on the same one, which
// ends this result.
QSqlQuery *TSQLObjectBase::InternalOpenSQL(const QString &SQL, const QString &Name)
{
    RunSQL(SQL, nullptr, Name);
    return m_query;
}

void TSQLObjectBase::InternalExecSQL(QSqlQuery *DataSet, const QString &SQL, const QString &Name)
{
    RunSQL(SQL, nullptr, Name, DataSet);
}

// ---- column readers and parameter setters

QVariant TSQLObjectBase::FieldValue(const QString &Name) const
{
    if (m_reading) {
        const int i = m_target->record().indexOf(Name);
        return i < 0 ? QVariant() : m_target->value(i);
    }
    const TSQLParam *p = m_params.FindParam(Name);
    return p ? p->Value : QVariant();
}

int TSQLObjectBase::FieldAsInteger(const QString &Name) const { return FieldValue(Name).toInt(); }
QString TSQLObjectBase::FieldAsString(const QString &Name) const { return FieldValue(Name).toString(); }
TDateTime TSQLObjectBase::FieldAsDateTime(const QString &Name) const { return variantToDateTime(FieldValue(Name)); }
double TSQLObjectBase::FieldAsFloat(const QString &Name) const { return FieldValue(Name).toDouble(); }
TObjectID TSQLObjectBase::FieldAsID(const QString &Name) const
{
    const QVariant v = FieldValue(Name);
    // A whole number even when the driver hands out a double.
    return v.typeId() == QMetaType::Double ? TObjectID(std::llround(v.toDouble())) : v.toLongLong();
}
QByteArray TSQLObjectBase::FieldAsPicture(const QString &Name) const { return PictureToBytes(FieldValue(Name)); }

// Reuses a parameter of the same name, so setting it twice overwrites the value and the column
// appears once in the built SQL.
TSQLParam *TSQLObjectBase::paramFor(const QString &Name, TFieldType Type)
{
    TSQLParam *p = m_params.FindParam(Name);
    if (!p)
        p = m_params.Add(Name);
    p->DataType = Type;
    return p;
}

void TSQLObjectBase::SetParamInteger(const QString &Name, int Value) { paramFor(Name, ftInteger)->Value = Value; }

// Cuts trailing blanks only: "  ab  " is stored as "  ab", and a tab at the end stays.
void TSQLObjectBase::SetParamString(const QString &Name, const QString &Value)
{
    int n = Value.size();
    while (n > 0 && Value.at(n - 1) == QLatin1Char(' '))
        --n;
    paramFor(Name, ftString)->Value = Value.left(n);
}

void TSQLObjectBase::SetParamDateTime(const QString &Name, TDateTime Value) { paramFor(Name, ftDateTime)->Value = Value; }
void TSQLObjectBase::SetParamFloat(const QString &Name, double Value) { paramFor(Name, ftFloat)->Value = Value; }

// ID 0 stands for no reference and is written as NULL. The value goes in as a 64-bit integer,
// although the type is declared as an 18-digit number without decimals.
void TSQLObjectBase::SetParamID(const QString &Name, TObjectID ID)
{
    TSQLParam *p = paramFor(Name, ftFloat);
    p->Precision = 18;
    p->NumericScale = 0;
    p->Value = ID == 0 ? QVariant() : QVariant(qint64(ID));
}

void TSQLObjectBase::SetParamPicture(const QString &Name, const QByteArray &Picture)
{
    paramFor(Name, ftGraphic)->Value = Picture.isEmpty() ? QVariant() : QVariant(Picture);
}

// ---- TSQLObject2

namespace {
// The properties a copy of an object of one class carries over, found once a
// class: objects are copied out of the identity caches on every load.
struct TCopiedProperty
{
    QMetaProperty Prop;
    bool Pick = false;
};

const QList<TCopiedProperty> &copiedProperties(const QMetaObject *Class)
{
    // One cache per thread, so no lock is needed.
    thread_local QHash<const QMetaObject *, QList<TCopiedProperty>> known;
    if (auto it = known.constFind(Class); it != known.constEnd())
        return *it;
    QList<TCopiedProperty> copied;
    for (int i = 0; i < Class->propertyCount(); ++i) {
        const QMetaProperty p = Class->property(i);
        // Tested before isWritable(), because a pick property needs no setter: its object stays
        // and only the index in it changes.
        if (p.metaType().flags() & QMetaType::PointerToQObject) {
            // Only pick values are copied; the getters of references and lists
            // load from the database and must not run while a row is copied.
            if (InheritsClass(p.metaType().metaObject(), &TPickObject::staticMetaObject))
                copied.append({p, true});
            continue;
        }
        if (!p.isWritable())
            continue;
        switch (p.metaType().id()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::Bool: case QMetaType::Double:
        case QMetaType::LongLong: case QMetaType::QString: case QMetaType::QStringList:
        case QMetaType::QByteArray:
            copied.append({p, false});
            break;
        // Enums and QImage are copied too. Any other type, such as QDateTime, is left out, so a
        // new property of such a type has to be added here to be carried over.
        default:
            if (p.isEnumType() || QString::fromLatin1(p.metaType().name()) == QLatin1String("QImage"))
                copied.append({p, false});
            break;
        }
    }
    return *known.insert(Class, copied);
}
} // namespace

void TSQLObject2::InternalAssign(TPDObject *Dst, const TPDObject *Src, const QMetaObject *TypeInfo)
{
    // With TypeInfo only the properties known to that class are copied; without it, those of the
    // class of Src.
    for (const TCopiedProperty &c : copiedProperties(TypeInfo ? TypeInfo : Src->metaObject())) {
        if (c.Pick) {
            // Both objects keep their own pick object; if either side has none, the property is
            // skipped.
            auto *from = qobject_cast<TPickObject *>(VariantObject(c.Prop.read(Src)));
            auto *to = qobject_cast<TPickObject *>(VariantObject(c.Prop.read(Dst)));
            if (from && to)
                to->SetValueIndex(from->ValueIndex());
        } else {
            c.Prop.write(Dst, c.Prop.read(Src));
        }
    }
}

// Goes through the registered classes in order and takes the first mapper with this table name.
// Mappers that are not SQL mappers fail the cast and are passed over.
TSQLObjectBase *TSQLObject2::FindMapperByTable(const QString &Table)
{
    for (const QMetaObject *cls : GetPDClassList()) {
        auto *m = qobject_cast<TSQLObjectBase *>(Session()->GetDMObject(cls, true));
        if (m && m->TableName().compare(Table, Qt::CaseInsensitive) == 0)
            return m;
    }
    throw EVeltraError(QStringLiteral("Невозможно найти DM для таблицы ") + Table);
}

// Searches by PropertyName, not by the column name that FindParam uses, and raises an error
// instead of returning nullptr.
TSQLParam *TSQLObject2::ParamByProperty(const QString &Path)
{
    for (int i = 0; i < Params().Count(); ++i)
        if (Params().Items(i)->PropertyName.compare(Path, Qt::CaseInsensitive) == 0)
            return Params().Items(i);
    throw EVeltraError(QStringLiteral("Невозможно найти параметр %1 для %2").arg(Path, clsName(this)));
}

// ---- helpers

QString BuildIDInFilter(const QList<TPDObject *> &List, const QString &Column)
{
    // SQL has no empty "in" list, so an empty list gives an empty text. Check for that first:
    // passed to InternalOpenWhere, it would open the whole table.
    if (List.isEmpty())
        return QString();
    QStringList ids;
    for (const TPDObject *o : List)
        ids << QString::number(o->GetID());
    // IDs 5 and 7 with column ID give " ID in ( 5,7 ) ".
    return QLatin1Char(' ') + Column + QStringLiteral(" in ( ") + ids.join(QLatin1Char(',')) + QStringLiteral(" ) ");
}

// Cuts the first statement off Script and returns it without its semicolon: "A;\r\nB;\r\n" returns
// "A\r\n" and leaves "B;\r\n". Without a semicolon the whole text is returned and Script becomes
// empty. A semicolon inside a quoted string ends the statement too. The result can be empty while
// Script still has text, as with ";A", so a loop should test Script.
QString TakeStatement(QString &Script)
{
    QStringList lines = Script.split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // A final line break leaves an empty last entry, which would come back as an extra line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString statement;
    int i = 0;
    for (; i < lines.size(); ++i) {
        const QString line = lines.at(i);
        const int semi = line.indexOf(QLatin1Char(';'));
        if (semi < 0) {
            if (!line.trimmed().isEmpty())
                statement += line + QStringLiteral("\r\n");
            continue;
        }
        const QString head = line.left(semi), tail = line.mid(semi + 1);
        if (!head.trimmed().isEmpty())
            statement += head + QStringLiteral("\r\n");
        // Text after the semicolon stays as the first line of the rest; otherwise the line is used
        // up and skipped.
        if (!tail.trimmed().isEmpty())
            lines[i] = tail;
        else
            ++i;
        break;
    }
    QString rest;
    for (; i < lines.size(); ++i)
        rest += lines.at(i) + QStringLiteral("\r\n");
    Script = rest;
    return statement;
}

QByteArray PictureToBytes(const QVariant &Picture)
{
    if (!Picture.isValid() || Picture.isNull())
        return {};
    if (Picture.typeId() == QMetaType::QByteArray)
        return Picture.toByteArray();
    // A picture is written by its own stream operator, so the type is known here only through
    // QVariant. The inner block ends the stream before the buffer is read.
    QByteArray buf;
    {
        QDataStream s(&buf, QIODevice::WriteOnly);
        if (!Picture.metaType().save(s, Picture.constData()))
            return {};
    }
    // The stream puts a 32-bit "not null" flag before the PNG data.
    if (buf.size() > 4 && buf.startsWith(QByteArray("\0\0\0\1", 4)))
        return buf.mid(4);
    return {};
}

// Reverses PictureToBytes by putting the flag back in front of the bytes. Empty bytes give a
// default value of Type.
QVariant BytesToPicture(const QByteArray &Bytes, QMetaType Type)
{
    if (Type.id() == QMetaType::QByteArray)
        return Bytes;
    QVariant v(Type);
    if (Bytes.isEmpty())
        return v;
    QByteArray buf = QByteArray("\0\0\0\1", 4) + Bytes;
    QDataStream s(&buf, QIODevice::ReadOnly);
    // After a failed load v may be half filled, so a fresh empty value is returned.
    if (!Type.load(s, v.data()))
        return QVariant(Type);
    return v;
}

// Every line gets a CR LF, the last one too, which lets TextToStringList tell a list with one
// empty line ("\r\n") from an empty list ("").
QString StringListToText(const QStringList &List)
{
    QString t;
    for (const QString &s : List)
        t += s + QStringLiteral("\r\n");
    return t;
}

QStringList TextToStringList(const QString &Text)
{
    if (Text.isEmpty())
        return {};
    QStringList l = Text.split(QLatin1Char('\n'));
    for (QString &s : l)
        if (s.endsWith(QLatin1Char('\r')))
            s.chop(1);
    // Drops just the entry after the final line break: "A\r\n\r\n" gives "A" and an empty line.
    // Text without a final break keeps its last line.
    if (l.last().isEmpty())
        l.removeLast();
    return l;
}
