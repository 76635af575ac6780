#include "fw_sd_session.h"
#include "fw_text_too_long.h"
#include "fb_database.h"
#include "fb_driver.h"
#include "fw_quiet_errors.h"
#include "ui_service.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSet>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <cstdlib>

namespace {
QString paramValue(const QStringList &params, const QString &name)
{
    for (const QString &l : params) {
        const int eq = l.indexOf(QLatin1Char('='));
        if (eq > 0 && l.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return l.mid(eq + 1);
    }
    return QString();
}

std::function<void()> &terminateHandler()
{
    static std::function<void()> h = [] { std::exit(1); };
    return h;
}

QHash<int, TSDSession::TErrorHandler> &errorHandlers()
{
    static QHash<int, TSDSession::TErrorHandler> h;
    return h;
}

// The sessions whose failures are tolerated for now.
QSet<const TSQLSession *> &quietSessions()
{
    static QSet<const TSQLSession *> s;
    return s;
}

QList<std::function<void(TSDSession *)>> &disconnectHooks()
{
    static QList<std::function<void(TSDSession *)>> h;
    return h;
}

// Firebird answers a lock or update conflict (a lock wait that ran out
// included) with SQLCODE -913 and a unique key violation with -803; both are
// worth another try on the counters.
constexpr int kConflictCode = -913;
constexpr int kUniqueCode = -803;

int errorCode(const QSqlError &e) { return e.nativeErrorCode().toInt(); }

QString errorText(const QSqlError &e)
{
    const QString t = e.databaseText().trimmed();
    return t.isEmpty() ? e.text().trimmed() : t;
}

QVariant bindValue(const TSQLParam &p)
{
    // The usual case, a value of the type it is bound as, goes as it is.
    const void *data = p.Value.constData();
    switch (p.Value.typeId()) {
    case QMetaType::Int:
        if (p.DataType == ftInteger || p.DataType == ftBoolean)
            return p.Value;
        break;
    case QMetaType::Double:
        if (p.DataType == ftFloat && !p.IsID())
            return p.Value;
        break;
    case QMetaType::LongLong:
        if (p.IsID() && *static_cast<const qint64 *>(data) != 0)
            return p.Value;
        break;
    case QMetaType::QString:
        if (p.DataType == ftString && !static_cast<const QString *>(data)->isNull())
            return p.Value;
        break;
    default:
        break;
    }
    if (p.Value.isNull())
        return QVariant();
    switch (p.DataType) {
    case ftDate:
    case ftTime:
    case ftDateTime: {
        const double v = p.Value.toDouble();
        return v == 0 ? QVariant() : QVariant(dt::toDateTime(v));
    }
    case ftFloat:
        if (p.IsID()) {
            const qint64 id = p.Value.typeId() == QMetaType::Double ? qint64(std::llround(p.Value.toDouble()))
                                                                    : p.Value.toLongLong();
            return id == 0 ? QVariant() : QVariant(id);
        }
        return p.Value.toDouble();
    case ftInteger:
    case ftBoolean:
        return p.Value.toInt();
    case ftString: {
        // An empty text is stored as '' whatever form the value has, never as NULL.
        const QString s = p.Value.toString();
        return s.isNull() ? QStringLiteral("") : s;
    }
    case ftMemo:
        return p.Value.toString();
    case ftGraphic:
    case ftBlob:
        return p.Value.toByteArray();
    default:
        return p.Value;
    }
}

qint64 msecs(TDateTime v) { return std::llround(v * 86400000.0); }

// A statement the engine refused because a bound text was too long for it:
// raised as such, naming the property the text is of (as saving does) or the
// parameter, with the limit, instead of the error window of the database.
void reportTextTooLong(QSqlQuery *Query, const QString &SQL, const TSQLParams *Params, TPDObject *Obj)
{
    const QString text = errorText(Query->lastError());
    static const QRegularExpression limits(QStringLiteral("expected length (\\d+), actual (\\d+)"));
    const QRegularExpressionMatch m = limits.match(text);
    if (!Params || !m.hasMatch() || !text.contains(QLatin1String("string right truncation"), Qt::CaseInsensitive))
        return;
    const int limit = m.captured(1).toInt(), given = m.captured(2).toInt();
    // The text the engine could not take is the bound one of that length.
    static const QRegularExpression holder(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    for (auto it = holder.globalMatch(SQL); it.hasNext();) {
        const TSQLParam *p = Params->FindParam(it.next().captured(1));
        if (!p || (p->DataType != ftString && p->DataType != ftMemo && p->DataType != ftUnknown) ||
            p->Value.toString().size() != given)
            continue;
        Query->finish();
        // A mapped column's text is named by its property, as saving names it.
        const bool property = !p->PropertyName.isEmpty();
        throw ETextTooLong(property ? p->PropertyName : p->Name,
                           property && Obj ? GetPDClassCaption(QLatin1String(Obj->metaObject()->className())) : QString(),
                           given, limit);
    }
}

} // namespace

TSDSession::TSDSession(TFWObject *AOwner) : TSQLSession(AOwner)
{
    m_dataName = QUuid::createUuid().toString();
    m_serviceName = QUuid::createUuid().toString();
    m_lockQuery = makeQuery(false);
    m_seqQuery = makeQuery(true);
    m_ddlQuery = makeQuery(true);
    m_columnsQuery = makeQuery(true);
    m_foreignKeysQuery = makeQuery(true);
}

TSDSession::~TSDSession()
{
    if (Connected())
        Disconnect();
    // Mappers hold queries of this session: free them while it is whole.
    ClearMappers();
    const QList<QSqlQuery *> qs = m_queries.keys();
    m_queries.clear();
    qDeleteAll(qs);
    for (const QString &name : std::as_const(m_retired))
        dropConnection(name);
    dropConnection(m_dataName);
    dropConnection(m_serviceName);
}

void TSDSession::SetTerminateHandler(std::function<void()> Handler) { terminateHandler() = std::move(Handler); }

void TSDSession::SetErrorHandler(TSqlDbKind Kind, TErrorHandler Handler) { errorHandlers()[int(Kind)] = std::move(Handler); }

void TSDSession::AddDisconnectHook(std::function<void(TSDSession *)> Hook) { disconnectHooks() << std::move(Hook); }

void TSDSession::UseDriver(const std::function<QSqlDriver *()> &Make)
{
    if (Connected())
        Disconnect();
    m_driverMaker = Make;
}

QSqlQuery *TSDSession::makeQuery(bool Service)
{
    const QString name = Service ? m_serviceName : m_dataName;
    auto *q = QSqlDatabase::contains(name) ? new QSqlQuery(QSqlDatabase::database(name, false)) : new QSqlQuery();
    q->setForwardOnly(true);
    m_queries.insert(q, Service);
    return q;
}

// The caller owns the query and may delete it whenever it likes: the session
// keeps no pointer to it. A query left on a closed connection is moved to the
// current one before its next statement.
QSqlQuery *TSDSession::CreateQuery()
{
    auto *q = m_dataDriver ? new QSqlQuery(DataConnection()) : new QSqlQuery();
    q->setForwardOnly(true);
    return q;
}

void TSDSession::ReleaseQuery(QSqlQuery *Query)
{
    if (m_queries.contains(Query))
        return;
    m_prepared.remove(Query);
    m_bound.remove(Query);
    delete Query;
}

// Results keep the connection's handles of the moment they were made, so the
// queries are dropped before a connection closes and made anew after it opens.
void TSDSession::resetQueries(bool Recreate)
{
    m_prepared.clear();
    m_bound.clear();
    for (auto it = m_queries.begin(); it != m_queries.end(); ++it) {
        const QString name = it.value() ? m_serviceName : m_dataName;
        if (Recreate && QSqlDatabase::contains(name))
            *it.key() = QSqlQuery(QSqlDatabase::database(name, false));
        else
            *it.key() = QSqlQuery();
        it.key()->setForwardOnly(true);
    }
}

QString TSDSession::DatabaseName() const { return paramValue(Params, QStringLiteral("REMOTE DATABASE")); }

QString TSDSession::DriverName() const { return fb::driverName(); }

int TSDSession::LockTimeout() const
{
    bool ok = false;
    const int seconds = paramValue(Params, QStringLiteral("LOCK TIMEOUT")).trimmed().toInt(&ok);
    return ok ? seconds : 0;
}

// Every connect makes the connection anew: a driver whose attachment was lost
// keeps handles of it that would refuse the next transaction.
void TSDSession::openConnection(const QString &Name)
{
    dropConnection(Name);
    if (m_driverMaker) {
        QSqlDatabase::addDatabase(m_driverMaker(), Name);
    } else {
        if (Kind() == TSqlDbKind::InterBase)
            fb::registerDriver();
        const QString driver = m_driverName.isEmpty() ? DriverName() : m_driverName;
        if (!QSqlDatabase::isDriverAvailable(driver))
            throw EDatabaseError(QStringLiteral("Драйвер базы данных %1 не установлен").arg(driver), 0, QString());
        QSqlDatabase::addDatabase(driver, Name);
    }
    QSqlDatabase db = QSqlDatabase::database(Name, false);
    const QString database = DatabaseName();
    if (Kind() == TSqlDbKind::InterBase) {
        if (!fb::isRemoteName(database))
            fb::prepareEmbedded();
        // The data transaction answers a locked row after the session's lock
        // wait (at once by default); the counters on the service connection
        // wait for the other writer's short transaction instead.
        const QString wait = Name == m_serviceName ? QString::number(kServiceLockWait)
                                                   : QString::number(LockTimeout());
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8;LOCK_TIMEOUT=") + wait);
    }
    db.setDatabaseName(database);
    db.setUserName(paramValue(Params, QStringLiteral("USER NAME")));
    db.setPassword(paramValue(Params, QStringLiteral("PASSWORD")));
    if (!db.open()) {
        const QSqlError e = db.lastError();
        throw EDatabaseError(errorText(e), errorCode(e), errorText(e));
    }
}

void TSDSession::Connect()
{
    if (Connected())
        Disconnect();
    retireConnection(m_dataName);
    retireConnection(m_serviceName);
    openConnection(m_dataName);
    try {
        openConnection(m_serviceName);
    } catch (...) {
        QSqlDatabase::database(m_dataName, false).close();
        throw;
    }
    m_dataDriver = DataConnection().driver();
    m_serviceDriver = ServiceConnection().driver();
    resetQueries(true);
    AfterConnect();
    // One identifier block per database, however many sessions reach it.
    QString database = DatabaseName().trimmed();
    if (!database.isEmpty()) {
        if (Kind() == TSqlDbKind::InterBase && !fb::isRemoteName(database)) {
            const QFileInfo file(database);
            database = file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
        }
        SetDatabaseKey(QString::number(int(Kind())) + QLatin1Char(':') + database);
    }
    TSQLSession::Connect();
}

void TSDSession::dropConnection(const QString &Name)
{
    if (!QSqlDatabase::contains(Name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(Name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(Name);
}

// A connection that was open is closed and kept under its name, with its
// driver, until the session ends: queries of callers may still refer to it.
// The next connection gets a fresh name.
void TSDSession::retireConnection(QString &Name)
{
    if (!QSqlDatabase::contains(Name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(Name, false);
        if (db.isOpen())
            db.close();
    }
    m_retired << Name;
    Name = QUuid::createUuid().toString();
}

void TSDSession::Disconnect()
{
    TSQLSession::Disconnect();
    resetQueries(false);
    if (m_dataTransaction)
        DataConnection().rollback();
    if (m_serviceTransaction)
        ServiceConnection().rollback();
    m_dataTransaction = m_serviceTransaction = m_dataChanged = false;
    m_dataDriver = m_serviceDriver = nullptr;
    retireConnection(m_dataName);
    retireConnection(m_serviceName);
    for (const auto &hook : disconnectHooks())
        hook(this);
}

void TSDSession::CheckTransaction()
{
    if (m_dataTransaction)
        return;
    QSqlDatabase db = DataConnection();
    if (!db.transaction()) {
        const QSqlError e = db.lastError();
        // A connection lost while idle shows here first: the failed ping takes
        // the way of every failed statement (reconnect, error window).
        QSqlQuery ping(db);
        if (!ping.exec(PingSQL()))
            fail(&ping, PingSQL(), true);
        throw EDatabaseError(errorText(e), errorCode(e), errorText(e));
    }
    m_dataTransaction = true;
    m_dataChanged = false;
    m_savepoints.clear();
}

void TSDSession::Commit()
{
    CheckTransaction();
    TSQLSession::Commit();
    QSqlDatabase db = DataConnection();
    m_dataTransaction = false;
    m_dataChanged = false;
    if (!db.commit()) {
        const QSqlError e = db.lastError();
        writeErrorLog(QStringLiteral("COMMIT"), errorText(e));
        NoteUndo();
        db.rollback();
        throw EDatabaseError(errorText(e), errorCode(e), errorText(e), QStringLiteral("COMMIT"));
    }
}

void TSDSession::Rollback()
{
    TSQLSession::Rollback();
    if (m_dataTransaction) {
        m_dataTransaction = false;
        m_dataChanged = false;
        DataConnection().rollback();
    }
}

void TSDSession::serviceBegin()
{
    if (m_serviceTransaction)
        return;
    QSqlDatabase db = ServiceConnection();
    if (!db.transaction()) {
        const QSqlError e = db.lastError();
        throw EDatabaseError(errorText(e), errorCode(e), errorText(e));
    }
    m_serviceTransaction = true;
}

void TSDSession::serviceCommit()
{
    if (!m_serviceTransaction)
        return;
    m_serviceTransaction = false;
    QSqlDatabase db = ServiceConnection();
    if (!db.commit()) {
        const QSqlError e = db.lastError();
        db.rollback();
        throw EDatabaseError(errorText(e), errorCode(e), errorText(e), QStringLiteral("COMMIT"));
    }
}

void TSDSession::serviceRollback()
{
    for (QSqlQuery *q : {m_seqQuery, m_ddlQuery, m_columnsQuery, m_foreignKeysQuery})
        q->finish();
    if (!m_serviceTransaction)
        return;
    m_serviceTransaction = false;
    ServiceConnection().rollback();
}

// ---- statements

QList<TSDSession::Placeholder> &TSDSession::placeholders(const QString &SQL)
{
    auto it = m_placeholders.find(SQL);
    if (it != m_placeholders.end())
        return *it;
    QList<Placeholder> names;
    QChar quote;
    for (int i = 0; i < SQL.size(); ++i) {
        const QChar c = SQL.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(':') && i + 1 < SQL.size() &&
                   (SQL.at(i + 1).isLetter() || SQL.at(i + 1) == QLatin1Char('_')) &&
                   (i == 0 || SQL.at(i - 1) != QLatin1Char(':'))) {
            int j = i + 1;
            while (j < SQL.size() && (SQL.at(j).isLetterOrNumber() || SQL.at(j) == QLatin1Char('_')))
                ++j;
            Placeholder h;
            h.Holder = SQL.mid(i, j - i);
            i = j - 1;
            if (std::any_of(names.cbegin(), names.cend(), [&](const Placeholder &n) { return n.Holder == h.Holder; }))
                continue;
            h.Name = h.Holder.mid(1);
            if (h.Name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                h.What = Placeholder::ID;
            else if (h.Name.compare(QLatin1String("OWNER"), Qt::CaseInsensitive) == 0)
                h.What = Placeholder::Owner;
            else if (h.Name.compare(QLatin1String("CHANGETIME"), Qt::CaseInsensitive) == 0)
                h.What = Placeholder::ChangeTime;
            names << h;
        }
    }
    if (m_placeholders.size() > 2000)
        m_placeholders.clear();
    return *m_placeholders.insert(SQL, names);
}

TSDSession::BoundStatement &TSDSession::boundStatement(QSqlQuery *Query, const QString &SQL)
{
    auto it = m_bound.find(Query);
    // The text is compared, not trusted: another query may have come to the
    // address of a freed one. The mapper passes the same string each row, and
    // the copy kept here holds its characters unchanged, so the comparison is
    // mostly that of two pointers.
    const auto same = [&](const QString &Kept) {
        return (Kept.constData() == SQL.constData() && Kept.size() == SQL.size()) || Kept == SQL;
    };
    if (it != m_bound.end() && same(it->SQL))
        return *it;
    if (m_bound.size() > 2000)
        m_bound.clear();
    BoundStatement b{SQL, placeholders(SQL), {}, false};
    return *m_bound.insert(Query, b);
}

void TSDSession::BindSessionParams(QSqlQuery *DataSet, const QString &SQL, const TSQLParams *Params, TPDObject *Obj)
{
    // Our driver takes the values by position, at the positions it gave each
    // name when the text was prepared; another driver by name. (Qt's own
    // binding by position makes a name of each position and looks it up,
    // which costs as much as binding by name.)
    BoundStatement &b = boundStatement(DataSet, SQL);
    QList<QVariant> *values = fb::boundValues(*DataSet);
    if (!b.Located) {
        b.Positions = QList<QList<int>>(b.Holders.size());
        const QStringList names = fb::placeholderNames(*DataSet);
        for (int at = 0; at < names.size(); ++at)
            for (int k = 0; k < b.Holders.size(); ++k)
                if (b.Holders.at(k).Holder == names.at(at))
                    b.Positions[k] << at;
        b.Located = true;
    }
    for (int k = 0; k < b.Holders.size(); ++k) {
        Placeholder &h = b.Holders[k];
        const QList<int> &at = b.Positions.at(k);
        const auto bind = [&](QVariant &&Value) {
            if (values && at.size() == 1 && at.first() < values->size())
                (*values)[at.first()].swap(Value);  // the old value goes with the temporary
            else if (values && !at.isEmpty())
                for (int i : at) {
                    if (i < values->size())
                        (*values)[i] = Value;
                }
            else
                DataSet->bindValue(h.Holder, Value);
        };
        const Placeholder::Kind what = Obj ? h.What : Placeholder::Param;
        if (what == Placeholder::ID) {
            bind(Obj->GetID() != 0 ? QVariant(qint64(Obj->GetID())) : QVariant());
            continue;
        }
        if (what == Placeholder::Owner) {
            bind(Obj->GetOwner());
            continue;
        }
        if (what == Placeholder::ChangeTime) {
            bind(Obj->GetChangeTime() != 0 ? QVariant(dt::toDateTime(Obj->GetChangeTime())) : QVariant());
            continue;
        }
        if (Params) {
            // The hint is checked, not trusted: the same text may come with
            // other parameters. A name found equal shares the parameter's
            // characters from then on, so the next row's check compares two
            // pointers (shared characters cannot change under it).
            const TSQLParam *p = h.ParamHint >= 0 && h.ParamHint < Params->Count() ? Params->Items(h.ParamHint) : nullptr;
            const auto same = [&h](const QString &Name) {
                return (Name.constData() == h.Name.constData() && Name.size() == h.Name.size()) ||
                       Name.compare(h.Name, Qt::CaseInsensitive) == 0;
            };
            if (!p || !same(p->Name)) {
                p = nullptr;
                for (int i = 0; i < Params->Count() && !p; ++i)
                    if (same(Params->Items(i)->Name)) {
                        p = Params->Items(i);
                        h.ParamHint = i;
                        if (p->Name == h.Name)
                            h.Name = p->Name;
                    }
            }
            if (p) {
                bind(bindValue(*p));
                continue;
            }
        }
        bind(QVariant());
    }
}

void TSDSession::runStatement(QSqlQuery *Query, const QString &SQL, const TSQLParams *Params, TPDObject *Obj, bool Open)
{
    const bool service = m_queries.value(Query, false);
    const QSqlDriver *driver = service ? m_serviceDriver : m_dataDriver;
    if (driver && Query->driver() != driver) {
        // Made before the last reconnect: it moves to the current connection.
        const bool forwardOnly = Query->isForwardOnly();
        *Query = QSqlQuery(service ? ServiceConnection() : DataConnection());
        Query->setForwardOnly(forwardOnly);
        m_prepared.remove(Query);
    }
    // Kept prepared while the transaction lasts. The text check also covers a
    // caller's query freed and another one made at the same address.
    const auto prepared = m_prepared.constFind(Query);
    if (prepared == m_prepared.constEnd() || *prepared != SQL || Query->lastQuery() != SQL) {
        m_prepared.remove(Query);
        if (!Query->prepare(SQL))
            fail(Query, SQL, !service);
        m_prepared.insert(Query, SQL);
    }
    BindSessionParams(Query, SQL, Params, Obj);
    if (!Query->exec()) {
        if (!service)
            reportTextTooLong(Query, SQL, Params, Obj);
        fail(Query, SQL, !service);
    }
    if (Open)
        NextRow(Query);
    else if (m_dataTransaction && !service)
        m_dataChanged = true;
}

// A failed fetch takes the way of a failed statement (logged, a lost
// connection restored, the error window of the kind).
bool TSDSession::NextRow(QSqlQuery *DataSet)
{
    if (DataSet->next())
        return true;
    if (DataSet->lastError().isValid())
        fail(DataSet, DataSet->lastQuery(), !m_queries.value(DataSet, false));
    return false;
}

void TSDSession::ExecSQL(QSqlQuery *DataSet, const QString &SQL, const TSQLParams *Params, TPDObject *Obj)
{
    fb::finish(*DataSet);
    if (SQL.isEmpty() || SQL.constData() != m_lastText.constData() || SQL.size() != m_lastText.size()) {
        const QStringView text = QStringView(SQL).trimmed();
        const auto startsWith = [&text](QLatin1String Word) { return text.startsWith(Word, Qt::CaseInsensitive); };
        if (text.isEmpty())
            return;
        if (startsWith(QLatin1String("SELECT")))
            m_lastKind = TextKind::Select;
        else if (startsWith(QLatin1String("BEGIN")) || startsWith(QLatin1String("DECLARE")) ||
                 !SQL.contains(QLatin1Char(';')))
            m_lastKind = TextKind::Single;
        else
            m_lastKind = TextKind::Script;
        m_lastText = SQL;
    }
    if (m_lastKind != TextKind::Script) {
        runStatement(DataSet, SQL, Params, Obj, m_lastKind == TextKind::Select);
    } else {
        QString script = SQL;
        while (!script.trimmed().isEmpty()) {
            const QString statement = TakeStatement(script);
            if (!statement.trimmed().isEmpty())
                runStatement(DataSet, statement, Params, Obj, false);
        }
    }
}

void TSDSession::AppendLineToFile(const QString &FileName, const QString &Text)
{
    if (Text.isEmpty())
        return;
    QFile f(FileName);
    // Logs may hold statement texts: readable by their owner only.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    f.write((Text + QStringLiteral("\r\n")).toUtf8());
    f.flush();
}

void TSDSession::writeErrorLog(const QString &SQL, const QString &Message)
{
    QStringList lines;
    lines << QString() << QStringLiteral("Ошибка произошла: ") + FormatSQLDateTime(dt::now())
          << QStringLiteral("Пользователь: ") + UserName << QStringLiteral("Параметры сессии:");
    bool password = false;
    for (const QString &l : Params) {
        const int eq = l.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? l : l.left(eq);
        if (name.contains(QLatin1String("PASS"), Qt::CaseInsensitive)) {
            lines << name + QStringLiteral("=*");
            password = password || name.trimmed().compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) == 0;
        } else {
            lines << l;
        }
    }
    if (!password)
        lines << QStringLiteral("PASSWORD=*");
    lines << QStringLiteral("SQL строка:") << SQL << QStringLiteral("Сообщение : ") + Message << QString();
    // One write: the empty first and last lines of the block are kept.
    const QString path = DataFilePath(QStringLiteral("errors.log"));
    QString block = lines.join(QStringLiteral("\r\n"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        f.write((block + QStringLiteral("\r\n")).toUtf8());
        f.flush();
    }
}

void TSDSession::fail(QSqlQuery *Query, const QString &SQL, bool DataConnection)
{
    const QSqlError e = Query->lastError();
    const QString message = errorText(e);
    const int code = errorCode(e);
    Query->finish();
    writeErrorLog(SQL, message);
    if (DataConnection && Connected()) {
        // Only a lost connection is reconnected: an ordinary failure leaves the
        // transaction and the work done in it as they are.
        QSqlDatabase db = this->DataConnection();
        bool lost = !db.isOpen();
        if (!lost) {
            QSqlQuery ping(db);
            lost = !ping.exec(PingSQL());
        }
        if (lost) {
            const bool workLost = m_dataTransaction && m_dataChanged;
            try {
                Connect();
            } catch (const EVeltraError &) {
                Ui().message(QStringLiteral("Нет доступа к базе ") + DatabaseName() +
                                 QStringLiteral("\r\nРабота с приложением будет прекращена принудительно"),
                             UiMessageKind::Error);
                terminateHandler()();
                throw EDatabaseError(message, code, message, SQL);
            }
            if (workLost)
                Ui().message(QStringLiteral("Связь с базой данных была потеряна и восстановлена. "
                                            "Несохранённые изменения утеряны."),
                             UiMessageKind::Warning);
        }
        const TErrorHandler handler = IsQuietErrors(this) ? TErrorHandler() : errorHandlers().value(int(Kind()));
        if (handler)
            handler(this, std::make_exception_ptr(EDatabaseError(message, code, message, SQL)));
    }
    throw EDatabaseError(message, code, message, SQL);
}

void TSDSession::ExecDDL(const QString &SQL)
{
    serviceBegin();
    if (SQL.isEmpty())
        return;
    m_ddlQuery->finish();
    m_prepared.remove(m_ddlQuery);
    if (!m_ddlQuery->exec(SQL)) {
        const QSqlError e = m_ddlQuery->lastError();
        serviceRollback();
        throw EDatabaseError(errorText(e), errorCode(e), errorText(e), SQL);
    }
    serviceCommit();
}

// ---- counters

QString TSDSession::SequenceReadSQL() const
{
    return QStringLiteral("select fvalue from sequences where name=:name") + ForUpdateClause();
}

QString TSDSession::SequenceUpdateSQL() const
{
    return QStringLiteral("update sequences set fvalue=:fvalue where name=:name");
}

// One statement advances the counter and returns its new value. The name is
// compared upper-cased, as the unique index on the table is built, so that the
// row is found through the index rather than by reading the table. A row
// without a value (a numerator saved at 0) counts from 0.
QString TSDSession::SequenceIncrementSQL() const
{
    return QStringLiteral(
        "update sequences set fvalue=coalesce(fvalue,0)+:step where upper(name)=:name returning fvalue");
}

QStringList TSDSession::SequencesTableDDL() const
{
    return {QStringLiteral("CREATE TABLE SEQUENCES (ID NUMERIC(18,0), NAME VARCHAR(250) CHARACTER SET WIN1251 "
                           "NOT NULL COLLATE PXW_CYRL, FVALUE NUMERIC(18,0))"),
            QStringLiteral("CREATE UNIQUE INDEX SEQUENCES_NAME_UQ ON SEQUENCES COMPUTED BY (UPPER(NAME))")};
}

// A counter row is held only for the moment another user's short counter
// transaction takes it, yet the engine answers a wait that ends in that
// user's commit with an update conflict (and two users making the same new
// row with a duplicate key). Work is tried again on fresh data after a short
// pause of random length, so that users who collided do not meet again,
// until the counter has been busy for kServiceLockWait seconds, or one wait
// ran out because another transaction held the row all that time.
void TSDSession::counterTransaction(const QString &Name, const std::function<void()> &Work)
{
    const QDeadlineTimer deadline(kServiceLockWait * 1000);
    int pause = 2;
    for (;;) {
        QElapsedTimer attempt;
        attempt.start();
        try {
            serviceBegin();
            Work();
            serviceCommit();
            return;
        } catch (const EDatabaseError &e) {
            serviceRollback();
            if (e.code() != kConflictCode && e.code() != kUniqueCode)
                throw;
            const bool waitedOut = attempt.elapsed() >= kServiceLockWait * 1000 - 500;
            if (waitedOut || deadline.hasExpired())
                throw EDatabaseError(QStringLiteral("Счётчик %1 занят другими пользователями: следующее значение "
                                                    "получить не удалось. Повторите действие позже.")
                                         .arg(Name),
                                     e.code(), e.serverMessage(), e.sql());
            QThread::msleep(1 + QRandomGenerator::global()->bounded(pause));
            pause = qMin(pause * 2, 100);
        } catch (...) {
            serviceRollback();
            throw;
        }
    }
}

TObjectID TSDSession::IncSequence(const QString &Name, qint64 Step)
{
    if (Name.isEmpty())
        return 1;
    const QString name = Name.toUpper();
    TSQLParams params;
    params.Add(QStringLiteral("name"))->Value = name;
    params.Items(0)->DataType = ftString;
    TSQLParam *value = params.Add(QStringLiteral("fvalue"));
    value->DataType = ftFloat;
    value->Precision = 18;
    params.Add(QStringLiteral("step"))->Value = Step;  // as it is: a step of 0 is no NULL
    const QString increment = SequenceIncrementSQL();
    qint64 result = 0;
    counterTransaction(name, [&] {
        bool exists;
        if (!increment.isEmpty()) {
            runStatement(m_seqQuery, increment, &params, nullptr, true);
            // Without the row the statement still answers, with a NULL.
            exists = m_seqQuery->isValid() && !m_seqQuery->value(0).isNull();
            result = exists ? m_seqQuery->value(0).toLongLong() : Step;
            m_seqQuery->finish();
        } else {
            runStatement(m_seqQuery, SequenceReadSQL(), &params, nullptr, true);
            exists = m_seqQuery->isValid();
            result = (exists ? m_seqQuery->value(0).toLongLong() : 0) + Step;
            m_seqQuery->finish();
            if (exists) {
                value->Value = result;
                runStatement(m_seqQuery, SequenceUpdateSQL(), &params, nullptr, false);
            }
        }
        if (!exists)
            runStatement(m_seqQuery,
                         IDAllocation().Mode == 0
                             ? QStringLiteral("insert into sequences (id, name, fvalue) values(-1, :name,1)")
                             : QStringLiteral("insert into sequences (name, fvalue) values(:name,1)"),
                         &params, nullptr, false);
    });
    return result;
}

void TSDSession::DecSequence(const QString &Name, qint64 Count, TObjectID Expected)
{
    TSQLParams params;
    params.Add(QStringLiteral("name"))->Value = Name.toUpper();
    params.Items(0)->DataType = ftString;
    TSQLParam *value = params.Add(QStringLiteral("fvalue"));
    value->DataType = ftFloat;
    value->Precision = 18;
    counterTransaction(Name.toUpper(), [&] {
        runStatement(m_seqQuery, QStringLiteral("select fvalue from sequences where Upper(name)=:name") + ForUpdateClause(),
                     &params, nullptr, true);
        if (m_seqQuery->isValid() && m_seqQuery->value(0).toLongLong() == Expected) {
            value->Value = qint64(Expected - Count);
            m_seqQuery->finish();
            runStatement(m_seqQuery, QStringLiteral("update sequences set fvalue=:fvalue where Upper(name)=:name"),
                         &params, nullptr, false);
        }
        m_seqQuery->finish();
    });
}

void TSDSession::SetSequence(const QString &Name, TObjectID Value)
{
    TSQLParams params;
    params.Add(QStringLiteral("name"))->Value = Name.toUpper();
    params.Items(0)->DataType = ftString;
    TSQLParam *value = params.Add(QStringLiteral("fvalue"));
    value->DataType = ftFloat;
    value->Precision = 18;
    value->Value = qint64(Value);
    counterTransaction(Name.toUpper(), [&] {
        runStatement(m_seqQuery, QStringLiteral("select fvalue from sequences where name=:name") + ForUpdateClause(),
                     &params, nullptr, true);
        m_seqQuery->finish();
        runStatement(m_seqQuery, QStringLiteral("update sequences set fvalue=:fvalue where name=:name"), &params,
                     nullptr, false);
    });
}

// ---- row locks

QString TSDSession::RowLockSQL(const QString &Table, const QString &KeyColumn) const
{
    return QStringLiteral("select * from ") + Table + QStringLiteral(" where ") + KeyColumn + QStringLiteral("=:id") +
           ForUpdateClause();
}

int TSDSession::LockRecord(const QString &Table, const QString &KeyColumn, TPDObject *Obj)
{
    QSqlQuery *q = nullptr;
    int result = lrError;
    try {
        CheckTransaction();
        q = keptStatement(RowLockSQL(Table, KeyColumn), true);
        if (q)
            q->bindValue(QStringLiteral(":id"), qint64(Obj->GetID()));
        if (!q || !q->exec()) {
            // Another open transaction holds the row (the lock does not wait),
            // or the row cannot be read at all.
            result = lrError;
        } else if (!q->next()) {
            // The lock is taken as the row is fetched.
            result = q->lastError().isValid() ? lrError : lrMissing;
        } else {
            result = lrLocked;
            const int i = q->record().indexOf(QStringLiteral("changetime"));
            if (i >= 0 && !q->value(i).isNull()) {
                const QVariant v = q->value(i);
                const TDateTime t = v.typeId() == QMetaType::QDateTime ? dt::fromDateTime(v.toDateTime()) : v.toDouble();
                if (msecs(t) > msecs(Obj->GetChangeTime()))
                    result = lrChanged;
            }
        }
    } catch (const EVeltraError &) {
        result = lrError;
    }
    if (q)
        fb::finish(*q);
    return result;
}

QString TSDSession::CounterLockSQL() const
{
    return QStringLiteral("select fvalue from sequences where upper(name)=:name") + ForUpdateClause();
}

int TSDSession::LockCounter(const QString &Name)
{
    QSqlQuery *q = m_lockQuery;
    int result = lrError;
    try {
        CheckTransaction();
        fb::finish(*q);
        m_prepared.remove(q);
        TSQLParams params;
        params.Add(QStringLiteral("name"))->Value = Name.toUpper();
        params.Items(0)->DataType = ftString;
        const QString sql = CounterLockSQL();
        if (q->prepare(sql)) {
            BindSessionParams(q, sql, &params, nullptr);
            // The lock is taken as the row is fetched; the data transaction
            // does not wait for another holder.
            if (q->exec())
                result = q->next() ? lrLocked : q->lastError().isValid() ? lrError : lrMissing;
        }
    } catch (const EVeltraError &) {
        result = lrError;
    }
    fb::finish(*q);
    return result;
}

int TSDSession::UpdateHeldRow(const QString &SQL, const TSQLParams *Params, QVariantList &Row)
{
    Row.clear();
    QSqlQuery *q = nullptr;
    int result = lrError;
    try {
        CheckTransaction();
        q = keptStatement(SQL, true);
        if (q) {
            BindSessionParams(q, SQL, Params, nullptr);
            if (q->exec()) {
                // A key that matches nothing updates no row; its returned
                // columns, if any come, are empty.
                if (q->numRowsAffected() != 0 && q->next()) {
                    for (int i = 0; i < q->record().count(); ++i)
                        Row << q->value(i);
                    result = lrLocked;
                } else {
                    result = q->lastError().isValid() ? lrError : lrMissing;
                }
                if (result == lrLocked && m_dataTransaction)
                    m_dataChanged = true;
            }
        }
    } catch (const EVeltraError &) {
        result = lrError;
    }
    if (q)
        fb::finish(*q);
    return result;
}

QSqlQuery *TSDSession::keptStatement(const QString &SQL, bool Quiet)
{
    QSqlQuery *q = m_kept.value(SQL);
    if (!q) {
        // Callers use a few fixed texts; anything beyond is dropped wholesale.
        if (m_kept.size() >= 64) {
            for (QSqlQuery *old : std::as_const(m_kept)) {
                m_queries.remove(old);
                m_prepared.remove(old);
                delete old;
            }
            m_kept.clear();
        }
        q = makeQuery(false);
        m_kept.insert(SQL, q);
    }
    fb::finish(*q);
    const auto prepared = m_prepared.constFind(q);
    if (prepared == m_prepared.constEnd() || *prepared != SQL) {
        m_prepared.remove(q);
        if (!q->prepare(SQL)) {
            if (Quiet)
                return nullptr;
            fail(q, SQL, true);
        }
        m_prepared.insert(q, SQL);
    }
    return q;
}

void TSDSession::savepointStatement(const QString &SQL)
{
    if (SQL.isEmpty())
        return;
    QSqlQuery *q = keptStatement(SQL);
    if (!q->exec())
        fail(q, SQL, true);
    fb::finish(*q);
}

qsizetype TSDSession::openSavepoint(const QString &Name) const
{
    for (qsizetype i = m_savepoints.size() - 1; i >= 0; --i)
        if (m_savepoints.at(i).Open && m_savepoints.at(i).Name == Name)
            return i;
    return -1;
}

void TSDSession::Savepoint(const QString &Name)
{
    // The released points after the last open one: a step run again under
    // the same name replaces its old point, so that a loop of steps sends one
    // statement each; a run of other names is released at once when it grows.
    constexpr qsizetype kReleasedKept = 8;
    CheckTransaction();
    qsizetype from = m_savepoints.size();
    bool reused = false;
    while (from > 0 && !m_savepoints.at(from - 1).Open) {
        --from;
        reused = reused || m_savepoints.at(from).Name == Name;
    }
    if (!reused && m_savepoints.size() - from >= kReleasedKept) {
        // Releasing the first takes the later ones along.
        savepointStatement(ReleaseSavepointSQL(m_savepoints.at(from).Name));
        m_savepoints.resize(from);
    }
    // Setting a name the database holds drops the old point of that name
    // only, the later ones stay.
    savepointStatement(SavepointSQL(Name));
    m_savepoints.removeIf([&](const TPoint &p) { return p.Name == Name; });
    m_savepoints.append(TPoint{Name, true});
}

void TSDSession::RollbackToSavepoint(const QString &Name)
{
    const qsizetype at = openSavepoint(Name);
    if (!m_dataTransaction || at < 0)
        return;
    NoteUndo();
    savepointStatement(RollbackToSavepointSQL(Name));
    // The point stays; the later ones go with what they marked.
    m_savepoints.resize(at + 1);
}

void TSDSession::ReleaseSavepoint(const QString &Name)
{
    const qsizetype at = openSavepoint(Name);
    if (!m_dataTransaction || at < 0)
        return;
    // What came after the point is kept; the point and the later ones are
    // forgotten, and the database drops them as they are named again, an
    // earlier point goes or the transaction ends.
    for (qsizetype i = at; i < m_savepoints.size(); ++i)
        m_savepoints[i].Open = false;
}

// ---- Oracle

QString TSDOraSession::SequenceReadSQL() const
{
    return QStringLiteral("select fvalue from sequences where Upper(name)=:name for update");
}

QString TSDOraSession::SequenceUpdateSQL() const
{
    return QStringLiteral("update sequences set fvalue=:fvalue where Upper(name)=:name");
}

QString TSDOraSession::RowLockSQL(const QString &Table, const QString &KeyColumn) const
{
    return QStringLiteral("select * from ") + Table + QStringLiteral(" where ") + KeyColumn + QStringLiteral("=:id") +
           ForUpdateClause() + QStringLiteral(" nowait");
}

QString TSDOraSession::CounterLockSQL() const
{
    return QStringLiteral("select fvalue from sequences where Upper(name)=:name for update nowait");
}

QStringList TSDOraSession::SequencesTableDDL() const
{
    return {QStringLiteral("CREATE TABLE SEQUENCES (ID NUMBER(19), NAME VARCHAR2(250) NOT NULL, FVALUE NUMBER(19))"),
            QStringLiteral("CREATE UNIQUE INDEX SEQUENCES_NAME_UQ ON SEQUENCES (UPPER(NAME))")};
}

void TSDOraSession::AfterConnect()
{
    m_lockQuery->finish();
    ReleasePrepared(m_lockQuery);
    if (!m_lockQuery->exec(QStringLiteral("alter session set nls_date_format='DD.MM.YYYY'"))) {
        const QSqlError e = m_lockQuery->lastError();
        throw EDatabaseError(errorText(e), errorCode(e), errorText(e));
    }
}

// ---- MS SQL Server

QString TSDMSSession::SequenceReadSQL() const { return QStringLiteral("select fvalue from sequences where name=:name"); }

// That server has no "for update" on a select: the lock is a table hint.
QString TSDMSSession::RowLockSQL(const QString &Table, const QString &KeyColumn) const
{
    return QStringLiteral("select * from ") + Table + QStringLiteral(" with (updlock, rowlock, nowait) where ") +
           KeyColumn + QStringLiteral("=:id");
}

QString TSDMSSession::CounterLockSQL() const
{
    return QStringLiteral("select fvalue from sequences with (updlock, rowlock, nowait) where upper(name)=:name");
}

QStringList TSDMSSession::SequencesTableDDL() const
{
    return {QStringLiteral("CREATE TABLE SEQUENCES (ID NUMERIC(18,0), NAME VARCHAR(250) NOT NULL, FVALUE NUMERIC(18,0))"),
            QStringLiteral("CREATE UNIQUE INDEX SEQUENCES_NAME_UQ ON SEQUENCES (NAME)")};
}

// ---- factories

const QMetaObject *TSDObjectFactory::GetDMClass(const QMetaObject *PDClass) const
{
    if (const QMetaObject *m = TDMObjectFactory::GetDMClass(PDClass))
        return m;
    return TSQLObjectFactory::Instance()->GetDMClass(PDClass);
}

const QMetaObject *TSDObjectFactory::kindDMClass(const QMetaObject *PDClass) const
{
    if (const QMetaObject *m = TDMObjectFactory::GetDMClass(PDClass))
        return m;
    if (const QMetaObject *m = TSQLObjectFactory::Instance()->GetDMClass(PDClass))
        return m;
    return TSDObjectFactory::Instance()->GetDMClass(PDClass);
}

bool IsQuietErrors(const TSQLSession *Session) { return quietSessions().contains(Session); }

TQuietErrors::TQuietErrors(TSQLSession *Session) : m_session(Session), m_was(IsQuietErrors(Session))
{
    quietSessions().insert(Session);
}

TQuietErrors::~TQuietErrors()
{
    if (!m_was)
        quietSessions().remove(m_session);
}
