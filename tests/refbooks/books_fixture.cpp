/*
 * Gives the reference-book suites one shared Firebird database and each test a logged-in session.
 * The first makeDatabase call of the process builds the file or takes it from a template; later
 * calls add their tables to it. SetUp logs in and, once per makeDatabase call, takes a snapshot of
 * the constants; TearDown rolls back, restores the constants and frees the sessions. Tables are
 * emptied along the foreign keys read from the database's own catalogue. The path, the snapshot
 * and the key cache are static, so suites of one process share them.
 */
#include "books_fixture.h"
#include "fw_dm_object.h"
#include "sys_constants.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "shipped_store.h"
#include "sys_export.h"
#include "veltra_error.h"
#include <QSqlError>
#include <optional>

namespace testfx {

QString BooksTest::s_path;

namespace {
// The constants as the suite found them. A test's settings are taken back
// after it: a later suite of the process shares the database, and a setting
// left pointing at rows wiped since broke its writes.
std::optional<QList<QVariantList>> s_constants;

// Ordered by id so that two readings can be compared with ==. The column order must stay the same
// as in the insert of restoreConstants, which binds the values by position.
QList<QVariantList> readConstants(TSDSession *Session)
{
    QList<QVariantList> rows;
    QSqlQuery q(Session->DataConnection());
    if (!q.exec(QStringLiteral("select id, kod, indication, user_id, fvalue, is_encoded, owner, changetime "
                               "from constants order by id")))
        throw EVeltraError(QStringLiteral("cannot read the constants: ") + q.lastError().text());
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < 8; ++i)
            row << q.value(i);
        rows << row;
    }
    return rows;
}

void restoreConstants(TSDSession *Session)
{
    // Most of the cost is avoided here: a test that left the constants alone causes no writes and
    // no commit.
    if (!s_constants || readConstants(Session) == *s_constants)
        return;
    QSqlQuery q(Session->DataConnection());
    // Rows are put back with their original ids, so the table is emptied first. Delete and inserts
    // share one transaction that is committed only after the last row; an exception on the way
    // leaves nothing committed.
    if (!q.exec(QStringLiteral("delete from constants")))
        throw EVeltraError(QStringLiteral("cannot clear the constants: ") + q.lastError().text());
    q.prepare(QStringLiteral("insert into constants (id, kod, indication, user_id, fvalue, is_encoded, owner, changetime) "
                             "values (?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariantList &row : std::as_const(*s_constants)) {
        for (int i = 0; i < row.size(); ++i)
            q.bindValue(i, row[i]);
        if (!q.exec())
            throw EVeltraError(QStringLiteral("cannot restore the constants: ") + q.lastError().text());
    }
    Session->Commit();
}
} // namespace

void makeSystemDatabase(TSDSession *Session, const QStringList &Users)
{
    for (const QString &ddl : Session->SequencesTableDDL()) {
        QString script = ddl;
        // TakeStatement cuts the next statement off the front of script, which is what brings the
        // loop to its end; pieces of blanks alone are not run.
        while (!script.trimmed().isEmpty()) {
            const QString statement = TakeStatement(script).trimmed();
            if (!statement.isEmpty())
                Session->ExecDDL(statement);
        }
    }
    CreateSystemTables(Session);
    // Firebird needs the new tables committed before rows can be written to them.
    Session->Commit();
    CreateSystemRows(Session);
    std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(Session));
    for (const QString &name : Users) {
        TpdUserGroup *u = all->New();
        u->SetName(name);
        // login() passes this same password for whichever user it is given.
        u->SetPasswordText(QStringLiteral("pw"));
        u->Save();
    }
    Session->Commit();
}

void BooksTest::makeDatabase(std::initializer_list<const QMetaObject *> Classes, const QList<Layer> &Layers)
{
    // Identifiers as a new program hands them out: a suite before may have
    // switched the kind of identifiers (the settings window does).
    IDAllocation() = TIDAllocation();
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerFinanceModule();
    // Forgets the snapshot of the suite before, so that the next SetUp takes one that includes
    // whatever the database holds by then.
    s_constants.reset();
    if (s_path.isEmpty()) {
        // The first suite's tables come with the template; a later suite of
        // the same process adds its own to the database.
        QString shape = QStringLiteral("books with users");
        // The shape is the template's key, for example "books with users TpdCurrency TpdBanks". A
        // class left out of it would let a template without that table be taken for a match.
        for (const QMetaObject *c : Classes)
            shape += QLatin1Char(' ') + QLatin1String(c->className());
        for (const Layer &layer : Layers)
            shape += QLatin1Char(' ') + layer.Shape;
        const QList<const QMetaObject *> classes(Classes);
        s_path = TempFirebird::shared().createFromTemplate(
            QStringLiteral("books.fdb"), shape, [&classes, &Layers](const QString &Path) {
                // open() reads s_path, which is still empty while the template is being built, so
                // the callback sets it first. The path returned by createFromTemplate then
                // replaces it.
                s_path = Path;
                std::unique_ptr<TSDSession> s(open());
                makeSystemDatabase(s.get(), {QStringLiteral("Ann"), QStringLiteral("Bob")});
                createMapperTables(s.get(), {&TpdSysExportFrom::staticMetaObject, &TpdSysExportTo::staticMetaObject},
                                   false);
                s->Commit();
                createMapperTables(s.get(), classes, false);
                s->Commit();
                // Layers come after the committed tables of the books and are committed one by
                // one, so each can read and fill what the earlier ones made.
                for (const Layer &layer : Layers) {
                    layer.Build(s.get());
                    s->Commit();
                }
                // Closes the connection before createFromTemplate goes on with the file.
                s->Disconnect();
            });
    } else {
        std::unique_ptr<TSDSession> s(open());
        createMapperTables(s.get(), Classes, false);
        s->Commit();
        for (const Layer &layer : Layers) {
            layer.Build(s.get());
            s->Commit();
        }
    }
    // The scripts the books run (the delete of an imported record asks through one).
    VeltraStore().Clear();
    loadShippedStore(QStringLiteral(VELTRA_RESOURCES_DIR));
}

TSDSession *openEmbedded(const QString &Path)
{
    // The caller owns the result. The user name and password in Params open the database; UserName
    // is set apart from them and is not the Ann or Bob that LoginUser logs in.
    auto *s = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
    s->Params = {QStringLiteral("USER NAME=") + TempFirebird::user(),
                 QStringLiteral("PASSWORD=") + TempFirebird::password(),
                 QStringLiteral("REMOTE DATABASE=") + Path};
    s->UserName = QStringLiteral("tester");
    s->Connect();
    return s;
}

TSDSession *BooksTest::open() { return openEmbedded(s_path); }

void BooksTest::SetUp()
{
    IDAllocation() = TIDAllocation();
    login();
    // Needs the session login() has just opened. Only the first test after makeDatabase reads; the
    // later ones keep that snapshot, against which TearDown compares.
    if (!s_constants)
        s_constants = readConstants(session);
}

void BooksTest::login(const QString &Name)
{
    // The old user is logged out before the new session exists. The constants are loaded last
    // because they depend on the id of the user just logged in.
    retire();
    session = open();
    LoginUser(session, Name, QStringLiteral("pw"));
    LoadSessionConstants(session, LoginContext().User->GetID());
}

void BooksTest::retire()
{
    // Runs even without a session, so a first login also starts with no constants loaded. The
    // session is then rolled back, which drops whatever the test did not commit, and is parked in
    // m_retired instead of deleted.
    FreeSessionConstants();
    if (!session)
        return;
    Logout();
    session->Rollback();
    session->Disconnect();
    m_retired << session;
    session = nullptr;
}

void BooksTest::TearDown()
{
    if (session) {
        // Drops the test's uncommitted work first; otherwise the commit in restoreConstants would
        // make it permanent.
        session->Rollback();
        restoreConstants(session);
    }
    retire();
    // Only now do the objects owned by the test's sessions go, after the test body and its own
    // smart pointers have finished.
    qDeleteAll(m_retired);
    m_retired.clear();
}

void BooksTest::exec(const QString &Sql)
{
    std::unique_ptr<QSqlQuery> q(session->CreateQuery());
    session->ExecSQL(q.get(), Sql, nullptr, nullptr);
    // release() hands the query over to the session; the unique_ptr covers only the case where
    // ExecSQL throws.
    session->ReleaseQuery(q.release());
}

// The rows of Table, with whatever rows of the other tables refer to them:
// a suite that ran before may have left such rows behind. A table's links to
// its own rows are cleared first.
namespace {

// The foreign keys of the database: who refers to a table, and a table's
// columns that refer to itself. Read once per schema: a wipe before every
// test asked the system tables twice per table.
struct ForeignKeys
{
    // No real count is -1, so the first comparison in readForeignKeys leads to a full read.
    int Count = -1;
    // Keyed by the table referred to; the values are the names of the tables that refer to it.
    QHash<QString, QStringList> Referrers;
    QHash<QString, QStringList> SelfColumns;
};

ForeignKeys &foreignKeys()
{
    static ForeignKeys keys;
    return keys;
}

} // namespace

void BooksTest::wipeTable(const QString &Table, QStringList &Done)
{
    if (Done.contains(Table))
        return;
    // Marked before the recursion, so two tables that refer to each other do not call one another
    // forever, and a table reached by two ways is emptied once.
    Done << Table;
    const ForeignKeys &keys = foreignKeys();
    // Referring tables go first: with ORG_BANK_ACC pointing at BANK, wiping BANK empties
    // ORG_BANK_ACC before it.
    for (const QString &other : keys.Referrers.value(Table))
        wipeTable(other, Done);
    for (const QString &column : keys.SelfColumns.value(Table))
        exec(QStringLiteral("update %1 set %2 = null").arg(Table, column));
    exec(QStringLiteral("delete from ") + Table);
}

void BooksTest::readForeignKeys()
{
    ForeignKeys &keys = foreignKeys();
    std::unique_ptr<QSqlQuery> q(session->CreateQuery());
    // A suite of the program may have added tables since the last read.
    session->ExecSQL(q.get(), QStringLiteral("select count(*) from rdb$ref_constraints"), nullptr, nullptr);
    // ExecSQL leaves the query on its first row, which is why the value is read without next() and
    // the loop below starts without it.
    const int count = q->isValid() ? q->value(0).toInt() : 0;
    // The number of foreign keys stands for the version of the schema: while it is unchanged the
    // cached lists are used.
    if (count != keys.Count) {
        keys = ForeignKeys();
        keys.Count = count;
        session->ExecSQL(q.get(),
                         QStringLiteral("select rc.rdb$relation_name, pk.rdb$relation_name, seg.rdb$field_name "
                                        "from rdb$relation_constraints rc "
                                        "join rdb$ref_constraints ref on ref.rdb$constraint_name = rc.rdb$constraint_name "
                                        "join rdb$relation_constraints pk on pk.rdb$constraint_name = ref.rdb$const_name_uq "
                                        "join rdb$index_segments seg on seg.rdb$index_name = rc.rdb$index_name "
                                        "where rc.rdb$constraint_type = 'FOREIGN KEY'"),
                         nullptr, nullptr);
        for (; q->isValid(); q->next()) {
            // Firebird pads names in its system tables with blanks; untrimmed they would not match
            // the names wipe() passes.
            const QString child = q->value(0).toString().trimmed();
            const QString parent = q->value(1).toString().trimmed();
            // A key within one table is stored as its column, to be set to null; a key between
            // tables is stored as the referring table, to be emptied.
            QStringList &list = child == parent ? keys.SelfColumns[parent] : keys.Referrers[parent];
            const QString item = child == parent ? q->value(2).toString().trimmed() : child;
            // A table with two keys to the same parent, or a key of several columns, comes back in
            // several rows.
            if (!list.contains(item))
                list << item;
        }
        // Sorting fixes the order of the wipe, which the query itself does not promise.
        for (QStringList &list : keys.Referrers)
            list.sort();
    }
    session->ReleaseQuery(q.release());
}

void BooksTest::wipe(std::initializer_list<const char *> Tables)
{
    readForeignKeys();
    QStringList done;
    // Unquoted names are kept in upper case by Firebird, and the lookup compares text exactly. One
    // done list serves all the names, so a table already emptied as a referrer is skipped when its
    // turn comes.
    for (const char *t : Tables)
        wipeTable(QString::fromLatin1(t).toUpper(), done);
    session->Commit();
}

void BooksTest::claimBookNode(int Num, const QString &Form)
{
    // Works on a session of its own, so its commit leaves the test's open transaction alone.
    std::unique_ptr<TSDSession> s(open());
    QSqlQuery q(s->DataConnection());
    q.prepare(QStringLiteral("update tree set form = ? where num = ?"));
    q.addBindValue(Form);
    q.addBindValue(Num);
    // A failed assertion returns from this function at once, before the commit.
    ASSERT_TRUE(q.exec()) << Num;
    // No node had this number, so one is created at the root, with -1 as its parent.
    if (q.numRowsAffected() <= 0) {
        TpdTree node(s.get());
        node.SetParentID(-1);
        node.SetNum(Num);
        node.SetName(QStringLiteral("Книга %1").arg(Num));
        node.SetForm(Form);
        node.Save();
    }
    s->Commit();
}

QVariant BooksTest::valueOf(const QString &Sql)
{
    // A new session sees committed data only, so the test must commit before it asks. A query
    // without rows gives an invalid QVariant.
    std::unique_ptr<TSDSession> other(open());
    std::unique_ptr<QSqlQuery> q(other->CreateQuery());
    other->ExecSQL(q.get(), Sql, nullptr, nullptr);
    const QVariant v = q->isValid() ? q->value(0) : QVariant();
    other->ReleaseQuery(q.release());
    return v;
}

} // namespace testfx
