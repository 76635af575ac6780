#include "books_fixture.h"
#include "fw_dm_object.h"
#include "sys_constants.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "shipped_store.h"
#include "sys_export.h"

namespace testfx {

QString BooksTest::s_path;

void makeSystemDatabase(TSDSession *Session, const QStringList &Users)
{
    for (const QString &ddl : Session->SequencesTableDDL()) {
        QString script = ddl;
        while (!script.trimmed().isEmpty()) {
            const QString statement = TakeStatement(script).trimmed();
            if (!statement.isEmpty())
                Session->ExecDDL(statement);
        }
    }
    CreateSystemTables(Session);
    Session->Commit();
    CreateSystemRows(Session);
    std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(Session));
    for (const QString &name : Users) {
        TpdUserGroup *u = all->New();
        u->SetName(name);
        u->SetPasswordText(QStringLiteral("pw"));
        u->Save();
    }
    Session->Commit();
}

void BooksTest::makeDatabase(std::initializer_list<const QMetaObject *> Classes)
{
    // Identifiers as a new program hands them out: a suite before may have
    // switched the kind of identifiers (the settings window does).
    IDAllocation() = TIDAllocation();
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerFinanceModule();
    if (s_path.isEmpty()) {
        // The first suite's tables come with the template; a later suite of
        // the same process adds its own to the database.
        QString shape = QStringLiteral("books with users");
        for (const QMetaObject *c : Classes)
            shape += QLatin1Char(' ') + QLatin1String(c->className());
        const QList<const QMetaObject *> classes(Classes);
        s_path = TempFirebird::shared().createFromTemplate(
            QStringLiteral("books.fdb"), shape, [&classes](const QString &Path) {
                s_path = Path;
                std::unique_ptr<TSDSession> s(open());
                makeSystemDatabase(s.get(), {QStringLiteral("Ann"), QStringLiteral("Bob")});
                createMapperTables(s.get(), {&TpdSysExportFrom::staticMetaObject, &TpdSysExportTo::staticMetaObject},
                                   false);
                s->Commit();
                createMapperTables(s.get(), classes, false);
                s->Commit();
                s->Disconnect();
            });
    } else {
        std::unique_ptr<TSDSession> s(open());
        createMapperTables(s.get(), Classes, false);
        s->Commit();
    }
    // The scripts the books run (the delete of an imported record asks through one).
    VeltraStore().Clear();
    loadShippedStore(QStringLiteral(VELTRA_RESOURCES_DIR));
}

TSDSession *BooksTest::open()
{
    auto *s = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
    s->Params = {QStringLiteral("USER NAME=") + TempFirebird::user(),
                 QStringLiteral("PASSWORD=") + TempFirebird::password(),
                 QStringLiteral("REMOTE DATABASE=") + s_path};
    s->UserName = QStringLiteral("tester");
    s->Connect();
    return s;
}

void BooksTest::SetUp()
{
    IDAllocation() = TIDAllocation();
    login();
}

void BooksTest::login(const QString &Name)
{
    retire();
    session = open();
    LoginUser(session, Name, QStringLiteral("pw"));
    LoadSessionConstants(session, LoginContext().User->GetID());
}

void BooksTest::retire()
{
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
    retire();
    qDeleteAll(m_retired);
    m_retired.clear();
}

void BooksTest::exec(const QString &Sql)
{
    std::unique_ptr<QSqlQuery> q(session->CreateQuery());
    session->ExecSQL(q.get(), Sql, nullptr, nullptr);
    session->ReleaseQuery(q.release());
}

// The rows of Table, with whatever rows of the other tables refer to them:
// a suite that ran before may have left such rows behind. A table's links to
// its own rows are cleared first.
void BooksTest::wipeTable(const QString &Table, QStringList &Done)
{
    if (Done.contains(Table))
        return;
    Done << Table;
    const auto names = [this](const QString &Sql) {
        QStringList out;
        std::unique_ptr<QSqlQuery> q(session->CreateQuery());
        session->ExecSQL(q.get(), Sql, nullptr, nullptr);
        for (; q->isValid(); q->next())
            out << q->value(0).toString().trimmed();
        session->ReleaseQuery(q.release());
        return out;
    };
    // The foreign keys that refer to Table, with their table and columns.
    const QString keys = QStringLiteral(
        "from rdb$relation_constraints rc join rdb$ref_constraints ref on ref.rdb$constraint_name = rc.rdb$constraint_name "
        "join rdb$relation_constraints pk on pk.rdb$constraint_name = ref.rdb$const_name_uq "
        "join rdb$index_segments seg on seg.rdb$index_name = rc.rdb$index_name "
        "where rc.rdb$constraint_type = 'FOREIGN KEY' and pk.rdb$relation_name = '%1'")
                             .arg(Table);
    for (const QString &other : names(QStringLiteral("select distinct rc.rdb$relation_name ") + keys))
        if (other != Table)
            wipeTable(other, Done);
    for (const QString &column :
         names(QStringLiteral("select seg.rdb$field_name ") + keys + QStringLiteral(" and rc.rdb$relation_name = '%1'").arg(Table)))
        exec(QStringLiteral("update %1 set %2 = null").arg(Table, column));
    exec(QStringLiteral("delete from ") + Table);
}

void BooksTest::wipe(std::initializer_list<const char *> Tables)
{
    QStringList done;
    for (const char *t : Tables)
        wipeTable(QString::fromLatin1(t).toUpper(), done);
    session->Commit();
}

void BooksTest::claimBookNode(int Num, const QString &Form)
{
    std::unique_ptr<TSDSession> s(open());
    QSqlQuery q(s->DataConnection());
    q.prepare(QStringLiteral("update tree set form = ? where num = ?"));
    q.addBindValue(Form);
    q.addBindValue(Num);
    ASSERT_TRUE(q.exec()) << Num;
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
    std::unique_ptr<TSDSession> other(open());
    std::unique_ptr<QSqlQuery> q(other->CreateQuery());
    other->ExecSQL(q.get(), Sql, nullptr, nullptr);
    const QVariant v = q->isValid() ? q->value(0) : QVariant();
    other->ReleaseQuery(q.release());
    return v;
}

} // namespace testfx
