/*
 * Gives the form tests a temporary Firebird database, the registered classes and a logged-in main
 * session. init() makes the registrations on which building the database relies; the database
 * itself is made at the first call that needs it and then shared by the tests. login() and
 * logout() replace the one main session, while most helpers that prepare data open a short session
 * of their own and commit, so that others can see the rows. The fixture classes at the end wrap
 * each test in a login and a logout and wipe the user settings afterwards.
 */
#include "forms_fixture.h"
#include "form_base_cxgrid.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "codepage.h"
#include "fb_fixture.h"
#include "form_settings.h"
#include "fw_bin.h"
#include "fw_dm_object.h"
#include "form_services_ui.h"
#include "forms_register.h"
#include "fw_main_session.h"
#include "fw_register.h"
#include "fw_sd_session.h"
#include "fw_ui_settings.h"
#include "refbooks_constants.h"
#include "refbooks_register.h"
#include "sys_constants.h"
#include "sys_login.h"
#include "sys_register.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>

// Pairs each property with its column, the last argument: GroupID goes to group_id, but ChangeTime
// to changetime. SyncTable() works on this object to make the table, so a new property of the test
// class needs a line here as well.
TdmFormTItem::TdmFormTItem(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFormTItem::staticMetaObject;
    MapProperty(c, QStringLiteral("Name"), 0, 60, QString(), QStringLiteral("name"));
    MapProperty(c, QStringLiteral("Kod"), 0, 9, QString(), QStringLiteral("kod"));
    MapProperty(c, QStringLiteral("Summa"), 2, 15, QString(), QStringLiteral("summa"));
    MapProperty(c, QStringLiteral("Dat"), 0, 0, QString(), QStringLiteral("dat"));
    MapProperty(c, QStringLiteral("Info"), 0, 200, QString(), QStringLiteral("info"));
    MapProperty(c, QStringLiteral("GroupID"), 0, 0, QString(), QStringLiteral("group_id"));
    MapProperty(c, QStringLiteral("Owner"), 0, 30, QString(), QStringLiteral("owner"));
    MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
}

namespace formsfx {

namespace {
// Made at the first call and deleted with its contents when the program ends. init() puts both the
// settings and the program folder in it, away from the real ones.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The script is taken by value because TakeStatement() cuts the statement it returns off the
// front, and the loop ends when only blanks remain. Empty statements are skipped.
void runScript(TSDSession *s, QString script)
{
    while (!script.trimmed().isEmpty()) {
        const QString statement = TakeStatement(script).trimmed();
        if (!statement.isEmpty())
            s->ExecDDL(statement);
    }
}

// Owns the main session and is empty while nobody is logged in. The reference lets login() and
// logout() exchange what it holds.
std::unique_ptr<TSDSession> &mainSession()
{
    static std::unique_ptr<TSDSession> s;
    return s;
}
} // namespace

// May be called any number of times; the registrations are made once per process.
void init()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The folders are set before the modules register, so that nothing picks up the user's real
    // settings on the way.
    qputenv("VELTRA_CONFIG_DIR", folder().filePath(QStringLiteral("config")).toUtf8());
    SetProgramFolder(folder().path());
    SetFrameworkProgramFolder(folder().path());
    registerFrameworkModule();
    registerRefbooksModule();
    registerFormsModule();
    registerFormsUiModule();
    RegisterPDClass<TpdFormTItem>(QStringLiteral("Запись (тест форм)"));
    RegisterFactory<TpdFormTItemList>();
    // Ties the test class to the object with its column mappings, which GetDMObject() is later
    // asked for.
    TSQLObjectFactory::Instance()->RegisterClasses<TpdFormTItem, TdmFormTItem>();
}

// The caller owns the session. The server always sees the same database account; UserName is the
// program's own user and is set before connecting. The first call also builds the database,
// through database().
TSDSession *connect(const QString &UserName)
{
    auto *s = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
    s->Params = QStringList{QStringLiteral("SQL Dialect=3"), QStringLiteral("LOCAL CHARSET=WIN1251"),
                            QStringLiteral("USER NAME=SYSDBA"), QStringLiteral("PASSWORD=masterkey"),
                            QStringLiteral("REMOTE DATABASE=") + database()};
    s->UserName = UserName;
    s->Connect();
    return s;
}

namespace {
// The system tables and rows, the test class's table and the three users.
void buildDatabase(const QString &Path)
{
    // Cannot use connect(): that calls database(), whose path is still empty while this function
    // runs, and would start the building again.
    std::unique_ptr<TSDSession> s(static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession()));
    s->Params = QStringList{QStringLiteral("SQL Dialect=3"), QStringLiteral("LOCAL CHARSET=WIN1251"),
                            QStringLiteral("USER NAME=SYSDBA"), QStringLiteral("PASSWORD=masterkey"),
                            QStringLiteral("REMOTE DATABASE=") + Path};
    s->UserName = QStringLiteral("TESTER");
    s->Connect();
    for (const QString &ddl : s->SequencesTableDDL())
        runScript(s.get(), ddl);
    CreateSystemTables(s.get());
    QStringList statements, descriptions;
    static_cast<TSQLObject3 *>(s->GetDMObject(&TpdFormTItem::staticMetaObject))->SyncTable(&statements, &descriptions);
    // The first character of each statement is cut off before it runs. syncTables() does the same,
    // so the two have to change together.
    for (const QString &st : statements)
        runScript(s.get(), st.mid(1));
    // Firebird lets a new table be used only once the transaction that made it is committed, so
    // the rows come after this.
    s->Commit();
    CreateSystemRows(s.get());
    std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(s.get()));
    TpdUserGroup *boss = nullptr;
    // Boss has to stay last: the pointer left over from the final round is the user who joins the
    // administrators below. The list owns the users, so it must outlive that use.
    for (const char *name : {"Ann", "Bob", "Boss"}) {
        TpdUserGroup *u = all->New();
        u->SetName(QString::fromLatin1(name));
        // login() passes this same password for whichever user it is given.
        u->SetPasswordText(QStringLiteral("pw"));
        u->Save();
        boss = u;
    }
    s->Commit();
    std::unique_ptr<TpdUserGroup> admins(new TpdUserGroup(s.get()));
    admins->LoadByKodValue(QStringLiteral("ADMINISTRATORS"));
    std::unique_ptr<TpdUserGroupMemberList> members(TPDListCreate<TpdUserGroupMemberList>::Empty(s.get()));
    members->AddMember(admins.get(), boss, true);
    s->Commit();
    s->Disconnect();
}

// Empty until the first database is made, which is how database() and freshDatabase() tell.
QString &databasePath()
{
    static QString path;
    return path;
}

// The classes whose tables makeTables added: a fresh copy gets them too.
QList<const QMetaObject *> &madeClasses()
{
    static QList<const QMetaObject *> classes;
    return classes;
}

void syncTables(const QList<const QMetaObject *> &Classes)
{
    std::unique_ptr<TSDSession> s(connect());
    for (const QMetaObject *c : Classes) {
        QStringList statements, descriptions;
        static_cast<TSQLObject3 *>(s->GetDMObject(c))->SyncTable(&statements, &descriptions);
        for (const QString &st : statements)
            runScript(s.get(), st.mid(1));
    }
    s->Commit();
    s->Disconnect();
}
} // namespace

// Builds the database on the first call and returns the same path afterwards, until
// freshDatabase() switches to another file.
QString database()
{
    if (databasePath().isEmpty())
        databasePath() = testfx::TempFirebird::shared().createFromTemplate(QStringLiteral("forms.fdb"),
                                                                           QStringLiteral("forms"), buildDatabase);
    return databasePath();
}

// Gives the test an untouched database. If none exists yet, the one just made is already fresh.
// Otherwise the main session is closed, since it is attached to the old file, and the caller has
// to log in again.
void freshDatabase()
{
    if (databasePath().isEmpty()) {
        database();
        return;
    }
    logout();
    // A file of its own, so that nothing still attached to the old one
    // (which goes once the last attachment does) meets the new one.
    static int copies = 0;
    const QString old = databasePath();
    // Each copy gets a new number, forms-1.fdb, then forms-2.fdb, from the same template name that
    // database() uses.
    databasePath() = testfx::TempFirebird::shared().createFromTemplate(
        QStringLiteral("forms-%1.fdb").arg(++copies), QStringLiteral("forms"), buildDatabase);
    QFile::remove(old);
    // Identifiers as a new program hands them out, on the new file.
    IDAllocation() = TIDAllocation();
    // Has to follow the change of path, because syncTables() connects to whatever database()
    // returns at that moment.
    if (!madeClasses().isEmpty())
        syncTables(madeClasses());
}

// Brings the tables up to date on every call but remembers each class once, and only after its
// table was made without an error.
void makeTables(const QList<const QMetaObject *> &Classes)
{
    database();
    syncTables(Classes);
    for (const QMetaObject *c : Classes)
        if (!madeClasses().contains(c))
            madeClasses().append(c);
}

void login(const QString &Name)
{
    logout();
    TSDSession *s = connect(Name);
    // Ownership passes before the login is tried, so if LoginUser() throws, the next logout()
    // still closes the connection.
    mainSession().reset(s);
    LoginUser(s, Name, QStringLiteral("pw"));
    LoginAndSetUp();
    LoadTaskTree();
    // Needs the user that LoginUser() has put into the login context, so it cannot move up.
    LoadSessionConstants(s, LoginContext().User->GetID());
}

// Harmless when nobody is logged in, which login() and freshDatabase() rely on.
void logout()
{
    FreeSessionConstants();
    if (!mainSession())
        return;
    Logout();
    // Drops what the test left uncommitted, so it does not reach the next one.
    mainSession()->Rollback();
    mainSession()->Disconnect();
    mainSession().reset();
}

TObjectID addItem(const QString &Name, int Kod, double Summa, TObjectID GroupID)
{
    // Through the main session when one is logged in, so that it sees the row at once.
    std::unique_ptr<TSDSession> own(MainSession() ? nullptr : connect());
    // The session of its own is opened only when there is no main one. When the main session is
    // used, the commit below also commits whatever else is pending in it.
    TDMSession *s = own ? own.get() : MainSession();
    std::unique_ptr<TpdFormTItem> o(new TpdFormTItem(s));
    o->SetName(Name);
    o->SetKod(Kod);
    o->SetSumma(Summa);
    o->SetGroupID(GroupID);
    o->Save();
    s->Commit();
    return o->GetID();
}

// Adds the row in a separate session under another user's name, so a test can have data by
// somebody else while the main session's user stays the same.
TObjectID addItemAs(const QString &User, const QString &Name, int Kod)
{
    std::unique_ptr<TSDSession> s(connect(User));
    std::unique_ptr<TpdFormTItem> o(new TpdFormTItem(s.get()));
    o->SetName(Name);
    o->SetKod(Kod);
    o->Save();
    s->Commit();
    return o->GetID();
}

// Needs a logged-in main session. The returned node belongs to the reloaded tree; the object saved
// here is gone by then.
TpdTree *addNode(const QString &Name, qint64 Num, const QString &Form, const QString &Dll, int IsClone,
                 const QString &FilterName, TObjectID Parent)
{
    {
        std::unique_ptr<TSDSession> s(connect());
        std::unique_ptr<TpdTree> n(new TpdTree(s.get()));
        n->SetParentID(Parent);
        n->SetName(Name);
        n->SetNum(Num);
        n->SetForm(Form);
        n->SetDll(Dll);
        n->SetIsClone(IsClone);
        n->SetFilterName(FilterName);
        n->Save();
        s->Commit();
    }
    // Ends the main session's transaction, so that the reload reads the node committed by the
    // other session.
    MainSession()->Commit();
    LoadTaskTree();
    return findNode(Name);
}

TpdTree *findNode(const QString &Name)
{
    // Held in a std::function so that it can call itself by name. It checks a node before its
    // children and returns the first match, so test nodes need names of their own; nullptr means
    // there is none.
    std::function<TpdTree *(TpdTree *)> find = [&](TpdTree *n) -> TpdTree * {
        if (n->Name() == Name)
            return n;
        for (int i = 0; i < n->Children()->Count(); ++i)
            if (TpdTree *f = find(n->Children()->Items(i)))
                return f;
        return nullptr;
    };
    return find(LoginContext().Root);
}

// Writes two rows, the user's right to the node and, under it, permission to read but not write
// the records of everyone. The first is saved before the second takes its identifier as parent,
// and one commit covers both. The result is for revokeRights().
TObjectID grantReading(const QString &User, TpdTree *Node)
{
    std::unique_ptr<TSDSession> s(connect());
    std::unique_ptr<TpdUserGroup> user(new TpdUserGroup(s.get()));
    user->LoadByKodValue(User);
    std::unique_ptr<TpdTreeRights> rights(new TpdTreeRights(s.get()));
    rights->SetTreeId(Node->GetID());
    rights->SetGroupId(user->GetID());
    rights->SetEnabled(QStringLiteral("1"));
    rights->SetTreeAdmin(QStringLiteral("0"));
    rights->SetOnlyOwn(QStringLiteral("0"));
    rights->Save();
    std::unique_ptr<TpdTreeRightsAdd> everyone(new TpdTreeRightsAdd(s.get()));
    everyone->SetParentId(rights->GetID());
    everyone->SetGroupId(kEveryoneID);
    everyone->SetCanRead(QStringLiteral("1"));
    everyone->SetCanWrite(QStringLiteral("0"));
    everyone->Save();
    s->Commit();
    return rights->GetID();
}

void revokeRights(TObjectID Rights)
{
    // Zero stands for no rights given, so a cleanup can call this without checking first.
    if (!Rights)
        return;
    std::unique_ptr<TSDSession> s(connect());
    std::unique_ptr<TpdTreeRights> rights(new TpdTreeRights(s.get()));
    rights->Load(Rights);
    rights->Delete();
    s->Commit();
}

void setConstant(const QString &Code, const QString &Value)
{
    SetConstValue(Code, Value);
    MainSession()->Commit();
}

// Gives an empty text when the file cannot be opened, so a missing file and an empty one look
// alike.
QString registryText()
{
    QFile f(UserSettingsFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString modalTitle(const std::function<void()> &Open)
{
    QString title;
    // The timer fires inside the modal loop that Open() starts, since Open() does not return
    // before its window closes. Open() must run such a loop, because the lambda refers to the
    // local title.
    QTimer::singleShot(0, [&] {
        if (QWidget *d = QApplication::activeModalWidget()) {
            title = d->windowTitle();
            d->close();
        }
    });
    Open();
    return title;
}

// Call this before opening the window: it only sets a timer and returns at once. The arguments are
// therefore captured by value. Nothing happens if the active modal window is not a grid form.
void clickRowAndOk(const QString &Field, const QString &Value, const std::function<void(QWidget *Window)> &Inspect)
{
    QTimer::singleShot(0, [Field, Value, Inspect] {
        auto *w = qobject_cast<TFormBaseCxGrid *>(QApplication::activeModalWidget());
        if (!w)
            return;
        if (Inspect)
            Inspect(w);
        GridView *g = w->Grid;
        GridDataController *c = g->controller();
        const int column = g->columns()->indexOf(Field);
        // Goes through the rows in the order shown and maps each one to its source row and then to
        // its place on screen. Every matching row is clicked, so the last match counts; with no
        // match, OK acts on the row already focused.
        for (int p = 0; p < c->dataRowCount(); ++p)
            if (c->sourceDisplayText(c->sourceRowAt(p), column) == Value) {
                const QRect cell = g->cellRect(c->visibleRowOfSource(c->sourceRowAt(p)), column);
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
            }
        QTest::mouseClick(w->btnOk, Qt::LeftButton);
        // If OK did not close the window, it is cancelled here, or the modal loop would keep the
        // test waiting.
        if (w->isVisible())
            w->CloseWith(mrCancel);
    });
}

// Saves the picture in a "looks" folder under the current directory, overwriting one of the same
// name. The image is returned whether or not the saving worked.
QImage look(QWidget *Window, const QString &Name)
{
    const QImage image = Window->grab().toImage();
    QDir().mkpath(QStringLiteral("looks"));
    image.save(QStringLiteral("looks/") + Name + QStringLiteral(".png"));
    return image;
}

} // namespace formsfx

void FormsTest::SetUp()
{
    // The packed store on, as the program starts: a suite before may have switched it off.
    SetUseVeltraStore(true);
    // Ann is an ordinary user: buildDatabase() makes only Boss an administrator.
    formsfx::login(QStringLiteral("Ann"));
}

void FormsTest::TearDown()
{
    // Logging out comes first, so that settings written by it are wiped too. The sync puts the
    // empty state into the file at once, before the next test reads it.
    formsfx::logout();
    auto s = OpenUserSettings();
    s->clear();
    s->sync();
}

void ListFormsTest::SetUp()
{
    // The base comes first because the folder constant below is set for the logged-in user.
    FormsTest::SetUp();
    VeltraStore().Clear();
    SetUseVeltraStore(true);
    SetUserConstValue(QStringLiteral("FORM_FOLDER"), m_forms.path());
}

void ListFormsTest::TearDown()
{
    // Has to happen while the user is still logged in, so the base's TearDown() comes last.
    SetUserConstValue(QStringLiteral("FORM_FOLDER"), QString());
    VeltraStore().Clear();
    FormsTest::TearDown();
}

void ListFormsTest::store(const QString &Form, const QString &Name, const QString &Text)
{
    // The text is stored as Windows-1251 bytes under the path the form's settings file would have.
    // The store is cleared in TearDown(), so an entry lasts for one test.
    VeltraStore().AddEntry(SettingsFile(GetFormSettingsDir(Form), Name), toWin1251(Text));
}
