#pragma once
#include <functional>
// One embedded database for the form framework's tests: the system tables
// and rows, the table of a small domain class, the users "Ann" and "Bob"
// (password "pw") and the administrator "Boss". Window state goes to a
// temporary settings store.
#include "error_of.h"
#include "fw_pd_list.h"
#include "fw_sql_object3.h"
#include "ui_service.h"
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class TSDSession;
class TpdTree;

class TpdFormTItem : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
    V_INT(Kod)
    V_FLOAT(Summa)
    V_DATE(Dat)
    V_STR(Info)
    V_ID(GroupID)
public:
    Q_INVOKABLE explicit TpdFormTItem(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    void GetKodValue(QVariant &Value) const override { Value = Kod(); }
};

class TpdFormTItemList : public TPDListT<TpdFormTItem>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFormTItemList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TdmFormTItem : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFormTItem(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("FORMT_ITEM"); }
};

namespace formsfx {

// Registers the modules and the test class; window state into a temporary store.
void init();
QString database();
// The shared database as a new copy of its template, with the tables
// makeTables added since: each suite starts on one, as it does when ctest
// runs its tests one program each. Logs out first.
void freshDatabase();
// The tables of the mappers of Classes on the shared database (registered
// before), made or widened and committed.
void makeTables(const QList<const QMetaObject *> &Classes);
// A new connected session on the shared database.
TSDSession *connect(const QString &UserName = QStringLiteral("TESTER"));
// Logs Name in (password "pw") as the main session and loads the constants.
void login(const QString &Name);
void logout();
// Rows of FORMT_ITEM, committed: the identifier of the new row.
TObjectID addItem(const QString &Name, int Kod, double Summa = 0, TObjectID GroupID = 0);
// A row saved and committed by User's own session, so that User owns it.
TObjectID addItemAs(const QString &User, const QString &Name, int Kod);
// A node under Parent (the root by default), committed; the loaded tree is
// rebuilt and the node found in it by name.
TpdTree *addNode(const QString &Name, qint64 Num, const QString &Form, const QString &Dll = QString(),
                 int IsClone = 0, const QString &FilterName = QString(), TObjectID Parent = -1);
TpdTree *findNode(const QString &Name);
// User's rights on Node as an administrator grants them, committed: the
// node enabled, every owner's rows readable and none writable. The rights'
// identifier, for revokeRights (which takes 0 as nothing to revoke).
TObjectID grantReading(const QString &User, TpdTree *Node);
void revokeRights(TObjectID Rights);
// Writes a common constant and reloads the session's constants.
void setConstant(const QString &Code, const QString &Value);
// The per-user settings file.
QString registryText();
// A window rendered as a user sees it, kept beside the test program for a look.
QImage look(QWidget *Window, const QString &Name);
// Runs Open, which shows a modal window, closes that window and gives its title.
QString modalTitle(const std::function<void()> &Open);
// Drives the list window that the next chooser shows modally as a user
// would: Inspect (when given) looks at it first, then a click on the row
// whose Field shows Value and on OK. The window is closed in any case, so
// that a failed check cannot leave it waiting. Call before the chooser.
void clickRowAndOk(const QString &Field, const QString &Value, const std::function<void(QWidget *Window)> &Inspect = {});

} // namespace formsfx

// Each suite starts on a fresh database; each test logs in as Ann and out
// afterwards; the window state store is emptied.
class FormsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        formsfx::init();
        formsfx::freshDatabase();
    }
    void SetUp() override;
    void TearDown() override;
};

// List windows: their settings files in the packed store (store() adds one),
// their layouts and sheets in a per-user folder of the test's own.
class ListFormsTest : public FormsTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    static void store(const QString &Form, const QString &Name, const QString &Text);
    QTemporaryDir m_forms;
};

// The four forms of a filter panel, by the class names the tests create them with.
enum FrameKind { OldGrid, OldControl, NewGrid, NewControl };
inline const char *const kFrameNames[] = {"TFrameFilterGrid", "TFrameFilterControl", "TcxFrameFilterGrid", "TcxFrameFilterControl"};
