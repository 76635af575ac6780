/*
 * Ties the test classes to their tables and supplies the database, sessions and logs that
 * persistence tests need. Each mapper constructor binds properties of its domain class to columns,
 * and registerClasses pairs every domain class with its mapper in the object factory. The connect
 * template calls registerClasses before it creates a session, so the mappers are known by the time
 * a statement runs. preparedDatabase uses such a session to create the tables and then hands out
 * the path of the file.
 */
#include "sql_fixture.h"
#include "fb_fixture.h"
#include "mapper_tables.h"
#include <QFile>

TdmSqlTOrg::TdmSqlTOrg(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdSqlTOrg::staticMetaObject;
    MapProperty(c, QStringLiteral("Name"), 0, 60, QString(), QStringLiteral("name"));
    MapProperty(c, QStringLiteral("Owner"), 0, 30, QString(), QStringLiteral("owner"));
    MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
}

TdmSqlTItem::TdmSqlTItem(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdSqlTItem::staticMetaObject;
    MapProperty(c, QStringLiteral("Name"), 0, 40, QString(), QStringLiteral("name"));
    MapProperty(c, QStringLiteral("Kod"), 0, 9, QString(), QStringLiteral("kod"));
    MapProperty(c, QStringLiteral("Dat"), 0, 0, QString(), QStringLiteral("dat"));
    MapProperty(c, QStringLiteral("Moment"), 0, 0, QString(), QStringLiteral("moment"));
    MapProperty(c, QStringLiteral("Summa"), 2, 15, QString(), QStringLiteral("summa"));
    MapProperty(c, QStringLiteral("Flag"), 0, 1, QString(), QStringLiteral("flag"));
    // The table named here has to equal the one TdmSqlTOrg reports from GetTableName.
    MapProperty(c, QStringLiteral("OrgID"), 0, 0, QStringLiteral("SQLT_ORG"), QStringLiteral("org_id"));
    MapProperty(c, QStringLiteral("Lines"), 0, 0, QString(), QStringLiteral("lines"));
    MapProperty(c, QStringLiteral("Picture"), 0, 0, QString(), QStringLiteral("picture"));
    MapProperty(c, QStringLiteral("Owner"), 0, 30, QString(), QStringLiteral("owner"));
    MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
}

TdmSqlTLine::TdmSqlTLine(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdSqlTLine::staticMetaObject;
    MapProperty(c, QStringLiteral("DocID"), 0, 0, QStringLiteral("SQLT_DOC"), QStringLiteral("doc_id"));
    MapProperty(c, QStringLiteral("Name"), 0, 40, QString(), QStringLiteral("name"));
    MapProperty(c, QStringLiteral("Qty"), 0, 0, QString(), QStringLiteral("qty"));
}

// The Lines property is left unmapped on purpose of storage: the lines live in their own table and
// point back through doc_id.
TdmSqlTDoc::TdmSqlTDoc(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdSqlTDoc::staticMetaObject;
    MapProperty(c, QStringLiteral("Num"), 0, 20, QString(), QStringLiteral("num"));
    MapProperty(c, QStringLiteral("OrgID"), 0, 0, QStringLiteral("SQLT_ORG"), QStringLiteral("org_id"));
    MapProperty(c, QStringLiteral("Owner"), 0, 30, QString(), QStringLiteral("owner"));
    MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
}

TdmSqlTNode::TdmSqlTNode(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdSqlTNode::staticMetaObject;
    MapProperty(c, QStringLiteral("Name"), 0, 40, QString(), QStringLiteral("name"));
    // The link leads to the node's own class, and unlike the OrgID links it is mapped without
    // naming a table.
    MapProperty(c, QStringLiteral("UpID"), 0, 0, QString(), QStringLiteral("up_id"));
}

TpdSqlTLineList *TpdSqlTDoc::Lines()
{
    // The list is kept after the first call, and the ID is read only then. Call this once the
    // document has its ID, since a later change of the ID does not rebuild the list. The filter
    // name must match the DocID property of TpdSqlTLine.
    if (!m_lines)
        m_lines = TPDListCreate<TpdSqlTLineList>::ByFilterValues(this, QStringLiteral("DocID"), GetID());
    return m_lines;
}

namespace sqlfx {

StatementLog::StatementLog() { SetSQLMonitor(this, &StatementLog::proc); }

// Clears the monitor so that it does not keep a pointer to a destroyed log.
StatementLog::~StatementLog() { SetSQLMonitor(nullptr, nullptr); }

// The monitor takes a static function, so the log gets itself back from Owner, the pointer its
// constructor passed in. Texts are kept in the order they arrive.
void StatementLog::proc(QObject *Owner, QObject *, const QString &Text, const QString &, const TSQLParams *, TPDObject *)
{
    static_cast<StatementLog *>(Owner)->m_texts << Text;
}

void registerClasses()
{
    // connect calls this for each session, and the flag makes the registrations run once per
    // process.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterPDClass<TpdSqlTOrg>(QStringLiteral("Организация (тест)"));
    RegisterPDClass<TpdSqlTItem>(QStringLiteral("Запись (тест)"));
    RegisterPDClass<TpdSqlTLine>(QStringLiteral("Строка (тест)"));
    RegisterPDClass<TpdSqlTDoc>(QStringLiteral("Документ (тест)"));
    RegisterPDClass<TpdSqlTNode>(QStringLiteral("Узел (тест)"));
    RegisterFactory<TpdSqlTLineList>();
    TSQLObjectFactory *f = TSQLObjectFactory::Instance();
    f->RegisterClasses<TpdSqlTOrg, TdmSqlTOrg>();
    f->RegisterClasses<TpdSqlTItem, TdmSqlTItem>();
    f->RegisterClasses<TpdSqlTLine, TdmSqlTLine>();
    f->RegisterClasses<TpdSqlTDoc, TdmSqlTDoc>();
    f->RegisterClasses<TpdSqlTNode, TdmSqlTNode>();
}

QString logFolder()
{
    // The static folder is shared by all callers and removed when the process ends. The program
    // folder is set again on every call, which restores it if something else has changed it
    // meanwhile.
    static QTemporaryDir dir;
    SetProgramFolder(dir.path());
    return dir.path();
}

void createTables(TSDSession *s)
{
    // Tables that others refer to stand ahead of them: SQLT_ORG before the items and documents,
    // SQLT_DOC before its lines.
    testfx::createMapperTables(s, {&TpdSqlTOrg::staticMetaObject, &TpdSqlTItem::staticMetaObject,
                                   &TpdSqlTDoc::staticMetaObject, &TpdSqlTLine::staticMetaObject,
                                   &TpdSqlTNode::staticMetaObject});
}

QString preparedDatabase()
{
    static QString path;
    // The database is made on the first call, and later calls in the same process get the same
    // path, so callers share one file and see each other's rows.
    if (path.isEmpty()) {
        path = testfx::TempFirebird::shared().createFromTemplate(
            QStringLiteral("sql_persistence.fdb"), QStringLiteral("sql test tables"), [](const QString &path) {
                // connect returns a raw pointer, and the unique_ptr takes ownership so the session
                // is deleted even if creating the tables throws.
                std::unique_ptr<TSDSession> s(connect<TSDIBObjectFactory>(path));
                createTables(s.get());
                s->Disconnect();
            });
    }
    return path;
}

QString readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty text, so callers cannot tell a missing log from
    // an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

} // namespace sqlfx
