/*
 * Builds a separate database for tests of the reference books, opens sessions on it and collects
 * the SQL reported by the monitor. BookDatabase registers the modules before it makes any table.
 * StatementLog works through one global pointer, so one log at a time can collect.
 */
#include "refbooks_fixture.h"
#include "fb_fixture.h"
#include "fw_register.h"
#include "mapper_tables.h"
#include "refbooks_register.h"
#include "sys_register.h"
#include <QSqlQuery>
#include <memory>

namespace rbfx {

void registerModules()
{
    // The static initialiser runs once per process, however many databases are made.
    static const bool done = [] {
        registerFrameworkModule();
        registerSystemObjects();
        registerRefbooksModule();
        return true;
    }();
    Q_UNUSED(done);
}

BookDatabase::BookDatabase(const QString &FileName, std::initializer_list<const QMetaObject *> Classes)
{
    registerModules();
    // Key of the template, for example "books TpdBanks"; other classes or another order give
    // another key.
    QString shape = QStringLiteral("books");
    for (const QMetaObject *c : Classes)
        shape += QLatin1Char(' ') + QLatin1String(c->className());
    const QList<const QMetaObject *> classes(Classes);
    m_path = testfx::TempFirebird::shared().createFromTemplate(FileName, shape, [this, &classes](const QString &Path) {
        // open() reads m_path, so the callback sets it before createFromTemplate has returned.
        m_path = Path;
        std::unique_ptr<TSDSession> s(open());
        CreateSystemTables(s.get());
        testfx::createMapperTables(s.get(), classes);
        s->Commit();
        s->Disconnect();
    });
}

TSDSession *BookDatabase::open() const
{
    // Held by a unique_ptr so that a failed Connect does not leak the session.
    std::unique_ptr<TSDSession> s(static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession()));
    s->Params = {QStringLiteral("USER NAME=") + testfx::TempFirebird::user(),
                 QStringLiteral("PASSWORD=") + testfx::TempFirebird::password(),
                 QStringLiteral("REMOTE DATABASE=") + m_path};
    s->UserName = QStringLiteral("tester");
    s->Connect();
    return s.release();
}

// Sees committed rows only. Where is pasted into the SQL as it stands, so text values need their
// quotes.
int BookDatabase::count(const QString &Table, const QString &Where) const
{
    std::unique_ptr<TSDSession> other(open());
    std::unique_ptr<QSqlQuery> q(other->CreateQuery());
    other->ExecSQL(q.get(), QStringLiteral("select count(*) from ") + Table + QStringLiteral(" where ") + Where, nullptr,
                   nullptr);
    const int n = q->value(0).toInt();
    other->ReleaseQuery(q.release());
    return n;
}

void exec(TSDSession *Session, const QString &SQL)
{
    std::unique_ptr<QSqlQuery> q(Session->CreateQuery());
    Session->ExecSQL(q.get(), SQL, nullptr, nullptr);
    Session->ReleaseQuery(q.release());
}

namespace {
StatementLog *g_log = nullptr;
void monitor(QObject *, QObject *, const QString &Text, const QString &, const TSQLParams *, TPDObject *)
{
    if (g_log)
        g_log->texts << Text;
}
QObject g_owner;
} // namespace

StatementLog::StatementLog()
{
    // The pointer is set before the monitor is installed and cleared after it is removed.
    g_log = this;
    SetSQLMonitor(&g_owner, &monitor);
}

StatementLog::~StatementLog()
{
    SetSQLMonitor(nullptr, nullptr);
    g_log = nullptr;
}

} // namespace rbfx
