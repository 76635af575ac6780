// The administrators' tools of the shell on the database of the shared
// installation: the structure update, task-tree editing and its XML files,
// the database updates (web scripts and the UPDATE folder), the SQL monitor.
#include "codepage.h"
#include "error_of.h"
#include "form_class_browser.h"
#include "form_veltra_db_update.h"
#include "form_veltra_tree_search.h"
#include "form_base_nsi.h"
#include "form_services_ui.h"
#include "fb_fixture.h"
#include "fw_bin.h"
#include "program_folder.h"
#include "zip_archive.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "fw_sql_object.h"
#include "fw_sql_object3.h"
#include "fw_pd_object.h"
#include "login_frames.h"
#include "main_form.h"
#include "mapper_tables.h"
#include "modal_driver.h"
#include "refbooks_constants.h"
#include "shell_db_update.h"
#include "shell_first_start.h"
#include "shell_fixture.h"
#include "shell_init.h"
#include "shell_tree_edit.h"
#include "sql_monitor_form.h"
#include "sys_functions.h"
#include "sys_register.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QCheckBox>
#include <QApplication>
#include <QDir>
#include <QSet>
#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <memory>

using namespace shellfx;

namespace {
// Opens a connection of its own, so a test can act as another workstation while MainSession()
// stays as it is. The caller commits and disconnects; work that is not committed stays out of
// sight of the program.
std::unique_ptr<TSDSession> sideSession()
{
    return std::unique_ptr<TSDSession>(OpenFirebirdSession(TFrameSDIBLogin::OfferedDatabase(), ReadDbAccount()));
}

// A failed ASSERT leaves only this helper: the failure is recorded and the calling test goes on.
// Nothing is committed here, so several statements can form one transaction.
void exec(TSDSession *s, const QString &Sql)
{
    QSqlQuery q(s->DataConnection());
    ASSERT_TRUE(q.exec(Sql)) << Sql.toStdString();
}

// Reads the first column of the first row through a new session, so it sees committed work only,
// which is how the tests prove that the program committed. No row or a failed query gives an
// invalid QVariant; toLongLong() makes 0 of it, which the tests take as "no such node".
QVariant valueOf(const QString &Sql)
{
    auto s = sideSession();
    QSqlQuery q(s->DataConnection());
    const QVariant v = q.exec(Sql) && q.next() ? q.value(0) : QVariant();
    s->Disconnect();
    return v;
}

// Searches every level and returns the first exact match, or null. "Ц-Лист" does not find "Ц-Лист
// (copy)", so an original stays reachable by name after it has been pasted.
QTreeWidgetItem *findItem(QTreeWidget *Tree, const QString &Text)
{
    const auto found = Tree->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Runs each test as the administrator on the shared installation. The database is not renewed
// between tests, so a node a test adds must have a name starting with "Ц-", by which TearDown()
// finds it; constants, tables and files are put back by the test itself.
class AdminToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sharedInstallation();
        // Written before the main window is created, so that FormCreate() logs in by itself; the
        // login window's hook from init() would fail the test.
        autologin(kAdmin, kAdminPassword);
    }
    void TearDown() override
    {
        // The program's sessions are closed before the cleanup, so that their open transactions do
        // not hold the rows deleted below.
        logout();
        QFile::remove(sharedInstallation().exeIni());
        SetDeveloperMode(false);
        // The nodes the tests add ("Ц-…") go with their rights.
        auto s = sideSession();
        {
            // The inner block destroys the query before the session commits and disconnects.
            QSqlQuery q(s->DataConnection());
            const QString nodes = QStringLiteral("(select tree_id from tree where name starting with 'Ц-')");
            // Deleted from the dependent rows upwards: the detail rows point to tree_rights by
            // parent_id, and those point to the tree by tree_id.
            q.exec(QStringLiteral("delete from tree_rights_add where parent_id in (select id from tree_rights where "
                                  "tree_id in ") + nodes + QLatin1Char(')'));
            q.exec(QStringLiteral("delete from tree_rights where tree_id in ") + nodes);
            // A pass deletes only nodes without children, so a branch goes from its leaves up, at
            // least one level a pass. The deepest branch here has four levels (target, copied
            // branch, copied leaf, copied node), so six passes are enough.
            for (int pass = 0; pass < 6; ++pass)
                q.exec(QStringLiteral("delete from tree where name starting with 'Ц-' and not exists "
                                      "(select 1 from tree c where c.parent_id = tree.tree_id)"));
        }
        s->Commit();
        s->Disconnect();
    }
    // Creates the main window, which logs in through the ini file written by SetUp(), then
    // registers the windows it can open. EXPECT is used because ASSERT cannot leave a function
    // that returns a value; the scripted messages go into the failure text to show why the login
    // failed.
    std::unique_ptr<TMainForm> start(ScriptedUi &ui)
    {
        auto w = std::make_unique<TMainForm>();
        EXPECT_TRUE(w->FormCreate()) << ui.messages().join(QLatin1Char('|')).toStdString();
        registerShellWindows();
        registerFormsUiModule();
        registerNsiForms();
        return w;
    }
    // A node saved by another workstation.
    static qint64 addNode(TSDSession *s, const QString &Name, qint64 Parent, int Num = 0)
    {
        TpdTree n(s);
        n.SetName(Name);
        n.SetParentID(Parent);
        n.SetNum(Num);
        // A fraction on purpose: the XML test checks that 1.5 comes through export and import
        // unchanged. Committing is left to the caller, which can add a whole branch in one
        // transaction.
        n.SetOrder(1.5);
        n.Save();
        return n.GetID();
    }
};
} // namespace

// ---- the structure update

TEST_F(AdminToolsTest, StructureUpdateFindsAndMendsWhatTheDatabaseLacks)
{
    // Damages the database from a side session, then lets the update window find the differences
    // and mend them in two rounds: first "run all", then the selected rest. The version button and
    // the log written at the close are checked on the same window, so the steps depend on their
    // order.
    ScriptedUi ui;
    auto w = start(ui);
    // The database as an older program left it: a column missing, one shorter, an index and a table gone.
    QString dropped;
    {
        auto s = sideSession();
        exec(s.get(), QStringLiteral("alter table country drop name_lat"));
        // Dropped and added again because Firebird refuses to shorten a varchar column in place.
        // The data goes with it, and the window has to offer widening from 20 back to 250.
        exec(s.get(), QStringLiteral("alter table country drop namefull"));
        exec(s.get(), QStringLiteral("alter table country add namefull varchar(20) character set win1251"));
        exec(s.get(), QStringLiteral("drop index org_name_upper"));
        // A table of a mapper that nothing refers to.
        QSet<QString> mapped;
        // Only a table that some mapper describes can be offered for creation, so the names are
        // gathered from the registered classes, in upper case as the system tables hold them.
        for (const QMetaObject *cls : GetPDClassList())
            if (auto *m = qobject_cast<TSQLObject3 *>(s->GetDMObject(cls, true)))
                mapped.insert(m->TableName().toUpper());
        QSqlQuery q(s->DataConnection());
        // Looks for tables that DROP TABLE will accept: not a system table, not a view, no foreign
        // key leading to its unique key and nothing else in the database depending on it.
        ASSERT_TRUE(q.exec(QStringLiteral(
            "select trim(r.rdb$relation_name) from rdb$relations r where r.rdb$system_flag = 0 and r.rdb$view_blr is null "
            "and not exists (select 1 from rdb$relation_constraints c join rdb$ref_constraints f on "
            "f.rdb$const_name_uq = c.rdb$constraint_name where c.rdb$relation_name = r.rdb$relation_name) "
            "and not exists (select 1 from rdb$dependencies d where d.rdb$depended_on_name = r.rdb$relation_name) "
            "order by 1")));
        // Takes the first such table in alphabetical order. CONSTANTS has to stay because this
        // test stores a version in it later.
        while (q.next() && dropped.isEmpty())
            if (mapped.contains(q.value(0).toString()) && q.value(0).toString() != QLatin1String("SEQUENCES") &&
                q.value(0).toString() != QLatin1String("CONSTANTS"))
                dropped = q.value(0).toString();
        // Closes the cursor over the system tables before the same session changes the structure
        // and commits.
        q.finish();
        ASSERT_FALSE(dropped.isEmpty());
        exec(s.get(), QStringLiteral("drop table ") + dropped);
        s->Commit();
        s->Disconnect();
    }
    // Ends the main session's transaction, which may have begun before the damage, so that the
    // window compares against the structure as it is now.
    MainSession()->Commit();

    // Outside developer mode only the versions show.
    auto dlg = std::make_unique<TFormVeltraDBUpdate>(nullptr, QStringLiteral("MDI"));
    dlg->show();
    EXPECT_TRUE(dlg->Items.isEmpty());
    EXPECT_FALSE(dlg->btRunAll->isVisible());
    EXPECT_EQ(dlg->lbProgramVersion->text(), TVeltraInit::GetProgramVersion());
    dlg.reset();

    // The window is built anew after the switch, so its list is made in developer mode. TearDown()
    // switches the mode off again.
    SetDeveloperMode(true);
    dlg = std::make_unique<TFormVeltraDBUpdate>(nullptr, QStringLiteral("MDI"));
    dlg->show();
    // Captures the window by reference and returns a pointer into its Items. The pointer holds
    // only until the list is rebuilt, which is why the column is looked up again after "run all".
    const auto find = [&](int Kind, const QString &Table) -> const TStructureUpdate * {
        for (const TStructureUpdate &u : dlg->Items)
            if (u.Kind == Kind && u.Table == Table)
                return &u;
        return nullptr;
    };
    const TStructureUpdate *added = find(sscAddColumn, QStringLiteral("COUNTRY"));
    ASSERT_TRUE(added);
    // The statement carries the collation and the closing semicolon; the description shown to the
    // user has only the column, its type and its character set.
    EXPECT_EQ(added->Statement,
              QStringLiteral("ALTER TABLE COUNTRY ADD NAME_LAT VARCHAR(250) CHARACTER SET WIN1251 COLLATE PXW_CYRL;"));
    EXPECT_EQ(added->Description, QStringLiteral("NAME_LAT VARCHAR(250) CHARACTER SET WIN1251"));
    const TStructureUpdate *widened = find(sscAlterColumn, QStringLiteral("COUNTRY"));
    ASSERT_TRUE(widened);
    EXPECT_TRUE(widened->Statement.startsWith(QStringLiteral("ALTER TABLE COUNTRY ALTER COLUMN NAMEFULL TYPE VARCHAR(250)")))
        << widened->Statement.toStdString();
    // The remaining two kinds of damage: the table dropped above is offered for creation, and the
    // lost index is listed as a schema object under its own name, not under its table's.
    ASSERT_TRUE(find(sscCreateTable, dropped)) << dropped.toStdString();
    ASSERT_TRUE(find(kStructureSchemaObject, QStringLiteral("ORG_NAME_UPPER")));
    QStringList groups;
    for (int i = 0; i < dlg->Grid->topLevelItemCount(); ++i)
        groups << dlg->Grid->topLevelItem(i)->text(0);
    EXPECT_TRUE(groups.contains(QStringLiteral("1. Добавление таблицы")));
    EXPECT_TRUE(groups.contains(QStringLiteral("3. Добавление колонки")));

    // "Сохранить в файл": one statement a line, each ending in one ";".
    QTemporaryDir dir;
    // The scripted user answers the next file dialog with this path.
    ui.files.push_back(dir.filePath(QStringLiteral("updates.txt")));
    QTest::mouseClick(dlg->btSave, Qt::LeftButton);
    QFile saved(dir.filePath(QStringLiteral("updates.txt")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString savedText = QString::fromLatin1(saved.readAll());
    EXPECT_TRUE(savedText.contains(QStringLiteral("ALTER TABLE COUNTRY ADD NAME_LAT")));
    // The statements already end in a semicolon, so the writer must not add another.
    EXPECT_FALSE(savedText.contains(QStringLiteral(";;")));

    // "Обновить все": tables, types and database objects; columns and references wait.
    QStringList failures;
    // Receives the text that would otherwise be shown in a window. It refers to a local list, so
    // it is taken out again at the end of the test.
    TFormVeltraDBUpdate::ShowFailuresHook() = [&](QWidget *, const QString &Text) { failures << Text; };
    QTest::mouseClick(dlg->btRunAll, Qt::LeftButton);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    for (const TStructureUpdate &u : dlg->Items)
        EXPECT_TRUE(u.Kind == sscAddColumn || u.Kind == sscAddForeignKey) << u.Statement.toStdString();
    ASSERT_TRUE(find(sscAddColumn, QStringLiteral("COUNTRY")));
    // Read through a new session, so a count of 1 also shows that the index was committed, not
    // only created.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from rdb$indices where rdb$index_name = 'ORG_NAME_UPPER'")).toInt(), 1);

    // "Обновить" on the rest, one by one: nothing is left to do.
    dlg->Grid->selectAll();
    // Missing columns were left over by "run all", so they are run from the selection. An empty
    // list afterwards means the comparison finds no difference any more.
    QTest::mouseClick(dlg->btRun, Qt::LeftButton);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dlg->Items.isEmpty());
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = 'COUNTRY' "
                                     "and rdb$field_name = 'NAME_LAT'"))
                  .toInt(),
              1);

    // "Обновить № версии" records the program's version and build apart.
    StoreConstValue(QStringLiteral("OLD_VER_NUM"), QStringLiteral("0.0.1.0"));
    QTest::mouseClick(dlg->btVersion, Qt::LeftButton);
    EXPECT_EQ(valueOf(QStringLiteral("select fvalue from constants where kod = 'OLD_VER_NUM' and indication = 0")).toString().trimmed(),
              TVeltraInit::GetProgramVersion());
    EXPECT_EQ(dlg->lbBaseBuild->text(), TVeltraInit::GetProgramBuild());

    // The log of what ran is written at the close when asked for.
    QFile::remove(TFormVeltraDBUpdate::LogFileName());
    dlg->cbSaveLog->setChecked(true);
    ASSERT_FALSE(dlg->SessionLog.isEmpty());
    dlg->close();
    dlg.reset();
    QFile log(TFormVeltraDBUpdate::LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The table was created by "run all" and the columns by the second round; the log covers the
    // window's whole life, so the first round is still in it.
    EXPECT_TRUE(QString::fromLatin1(log.readAll()).contains(QStringLiteral("CREATE TABLE ") + dropped));
    log.remove();
    // The hook outlives the test, while the list it writes to does not.
    TFormVeltraDBUpdate::ShowFailuresHook() = nullptr;
}

TEST_F(AdminToolsTest, StructureUpdateCollectsFailuresOfRunAll)
{
    ScriptedUi ui;
    auto w = start(ui);
    SetDeveloperMode(true);
    TFormVeltraDBUpdate dlg(nullptr, QStringLiteral("MDI"));
    dlg.show();
    // Replaces the computed list with a statement that must fail, so the outcome does not depend
    // on the state of the database.
    dlg.Items = {TStructureUpdate{QStringLiteral("ALTER TABLE NO_SUCH_TABLE ALTER COLUMN X TYPE INTEGER;"), QString(),
                                  sscAlterColumn, QStringLiteral("NO_SUCH_TABLE")}};
    QStringList failures;
    TFormVeltraDBUpdate::ShowFailuresHook() = [&](QWidget *, const QString &Text) { failures << Text; };
    dlg.RunAll();
    TFormVeltraDBUpdate::ShowFailuresHook() = nullptr;
    // One failing statement gives one text, which holds the SQL and then the server's error under
    // headings of their own. The log keeps only what ran, so it stays empty.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().startsWith(QStringLiteral("/********** SQL *********/\r\nALTER TABLE NO_SUCH_TABLE")));
    EXPECT_TRUE(failures.first().contains(QStringLiteral("/********** ERROR *********/")));
    EXPECT_TRUE(dlg.SessionLog.isEmpty());
}

// ---- task-tree editing

TEST_F(AdminToolsTest, PastedBranchCopiesEveryLevelWithItsRights)
{
    qint64 a = 0, b = 0, target = 0;
    {
        auto s = sideSession();
        // The source branch is three levels deep, branch, leaf and node, so a copy that stops at
        // the first children is noticed. It is committed before the main window starts, so the
        // tree is loaded with it.
        a = addNode(s.get(), QStringLiteral("Ц-Ветка"), kRootNodeID, 91001);
        b = addNode(s.get(), QStringLiteral("Ц-Лист"), a);
        addNode(s.get(), QStringLiteral("Ц-Узел"), b);
        target = addNode(s.get(), QStringLiteral("Ц-Цель"), kRootNodeID);
        addNode(s.get(), QStringLiteral("Ц-Сирота"), kRootNodeID);
        TpdTreeRights entry(s.get());
        entry.SetTreeId(a);
        entry.SetGroupId(-1);
        entry.SetEnabled(QStringLiteral("1"));
        entry.SetTreeAdmin(QStringLiteral("0"));
        entry.SetOnlyOwn(QStringLiteral("0"));
        // Saved before its detail row, which needs the identifier as its parent.
        entry.Save();
        TpdTreeRightsAdd row(s.get());
        row.SetParentId(entry.GetID());
        row.SetGroupId(-1);
        // Reading is allowed and writing is not, so the check on the copy tells a copied row from
        // one filled with equal defaults.
        row.SetCanRead(QStringLiteral("1"));
        row.SetCanWrite(QStringLiteral("0"));
        row.Save();
        s->Commit();
        s->Disconnect();
    }
    ScriptedUi ui;
    auto w = start(ui);
    w->show();
    EXPECT_FALSE(w->btPasteTree->isEnabled()) << "nothing copied yet";
    w->TreeView->setCurrentItem(findItem(w->TreeView, QStringLiteral("Ц-Ветка")));
    // Copying changes nothing in the database; it only makes pasting possible.
    w->btCopyTree->trigger();
    EXPECT_TRUE(w->btPasteTree->isEnabled());
    w->TreeView->setCurrentItem(findItem(w->TreeView, QStringLiteral("Ц-Цель")));
    w->btPasteTree->trigger();
    ASSERT_TRUE(ui.messages().isEmpty()) << ui.messages().join(QLatin1Char('|')).toStdString();

    // Committed: another workstation sees three levels of copies under the target.
    const qint64 copyA = valueOf(QStringLiteral("select tree_id from tree where name = 'Ц-Ветка (copy)' and parent_id = %1")
                                     .arg(target))
                             .toLongLong();
    ASSERT_NE(copyA, 0);
    // Each level is looked up under the identifier found for the level above, so copies that all
    // landed under the target would not pass.
    const qint64 copyB =
        valueOf(QStringLiteral("select tree_id from tree where name = 'Ц-Лист (copy)' and parent_id = %1").arg(copyA))
            .toLongLong();
    ASSERT_NE(copyB, 0);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from tree where name = 'Ц-Узел (copy)' and parent_id = %1").arg(copyB))
                  .toInt(),
              1);
    // The number is copied as it stands, so the original and its copy both have 91001 and only
    // their identifiers tell them apart.
    EXPECT_EQ(valueOf(QStringLiteral("select num from tree where tree_id = %1").arg(copyA)).toLongLong(), 91001);
    // The join finds a row only if both the rights entry and its detail row were copied and linked
    // to each other by the new identifiers.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from tree_rights r join tree_rights_add d on d.parent_id = r.id "
                                     "where r.tree_id = %1 and r.enabled = '1' and d.r = '1' and d.w = '0'")
                          .arg(copyA))
                  .toInt(),
              1);
    EXPECT_EQ(w->SelectedNode()->GetID(), copyA) << "the new node is selected";

    // Pasted onto itself, the copy goes beside it.
    w->TreeView->setCurrentItem(findItem(w->TreeView, QStringLiteral("Ц-Ветка")));
    // The copied node is also the selected one here. A copy placed inside its own source would
    // have no sensible end, so it goes under the source's parent, the root. The earlier copy lies
    // under the target and is not counted.
    w->btPasteTree->trigger();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from tree where name = 'Ц-Ветка (copy)' and parent_id = %1")
                          .arg(kRootNodeID))
                  .toInt(),
              1);

    // "Создать фильтр": the node and its filtered child copy are both marked.
    w->TreeView->setCurrentItem(findItem(w->TreeView, QStringLiteral("Ц-Лист")));
    // The original and the new child both get is_clone = 1. The child must have no children of its
    // own: the node below the leaf is not carried into the filter.
    w->btCloneTree->trigger();
    EXPECT_EQ(valueOf(QStringLiteral("select is_clone from tree where tree_id = %1").arg(b)).toInt(), 1);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from tree where name = 'Ц-Лист (filtered)' and parent_id = %1 "
                                     "and is_clone = 1 and not exists (select 1 from tree c where c.parent_id = tree.tree_id)")
                          .arg(b))
                  .toInt(),
              1);

    // A node deleted meanwhile pastes nothing.
    w->TreeView->setCurrentItem(findItem(w->TreeView, QStringLiteral("Ц-Сирота")));
    w->btCopyTree->trigger();
    {
        auto s = sideSession();
        // Deleted by another session after the copy was taken, so the window still remembers a
        // node that the database no longer has.
        exec(s.get(), QStringLiteral("delete from tree where name = 'Ц-Сирота'"));
        s->Commit();
        s->Disconnect();
    }
    w->TreeView->setCurrentItem(findItem(w->TreeView, QStringLiteral("Ц-Цель")));
    w->btPasteTree->trigger();
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(QLatin1Char('|')).toStdString();
    // The prefix also covers a "(copy)", so 0 rules out both the original and a pasted node.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from tree where name starting with 'Ц-Сирота'")).toInt(), 0);
}

TEST_F(AdminToolsTest, NodesFromChosenReportsAndSearch)
{
    {
        auto s = sideSession();
        // Parent for the nodes made from the chosen reports; its name is used again in the checks
        // below.
        addNode(s.get(), QStringLiteral("Ц-Отчеты"), kRootNodeID);
        // The list of reports has no window of its own yet: a list of books answers in its place.
        exec(s.get(), QStringLiteral("update tree set form = 'TFormBaseNsiInfo' where num = 6114"));
        s->Commit();
        s->Disconnect();
    }
    ScriptedUi ui;
    auto w = start(ui);
    w->show();
    w->TreeView->setCurrentItem(findItem(w->TreeView, QStringLiteral("Ц-Отчеты")));
    // The scripted answer to the chooser: two rows of form class, caption and identifier. Two
    // rows, because the list is opened for choosing several at once.
    ui.choices.push_back(QVariantList{QVariantList{QStringLiteral("TFormBaseReportPattern"), QStringLiteral("Ц-Один"), 12},
                                      QVariantList{QStringLiteral("TFormBaseReportPattern"), QStringLiteral("Ц-Два"), 13}});
    // Alt+Insert reaches the tree only if its window is active and the tree has the focus.
    QApplication::setActiveWindow(w.get());
    w->TreeView->setFocus();
    QTest::keyClick(w->TreeView, Qt::Key_Insert, Qt::AltModifier);
    ASSERT_EQ(ui.chooserCalls.size(), 1) << ui.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ui.chooserCalls.first().book, 6114);
    EXPECT_TRUE(ui.chooserCalls.first().multiSelect);
    // The caption becomes the node's name and the identifier its number with the sign turned:
    // report 12 gives num -12, report 13 gives -13. Both lie under the node that was selected.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from tree where name in ('Ц-Один', 'Ц-Два') and icon_id = 3 "
                                     "and num in (-12, -13) and parent_id = (select tree_id from tree where name = 'Ц-Отчеты')"))
                  .toInt(),
              2);

    {
        auto s = sideSession();
        // Node 6114 belongs to the installation, and TearDown() deletes only "Ц-" nodes, so its
        // form has to be put back here for the tests that follow.
        exec(s.get(), QStringLiteral("update tree set form = 'TFormBaseReportInfo' where num = 6114"));
        s->Commit();
        s->Disconnect();
    }
    // "Справочник": nodes of the generic reference book from the list of books.
    ui.choices.push_back(QVariantList{QStringLiteral("Ц-Книга"), QStringLiteral("rooms"), 1000});
    // Selected again because the previous action may have moved the selection. This time the
    // answer is caption, book and number, and the number is stored with its sign unchanged: 1000
    // stays 1000.
    w->TreeView->setCurrentItem(findItem(w->TreeView, QStringLiteral("Ц-Отчеты")));
    w->btAddNsi->trigger();
    EXPECT_EQ(ui.chooserCalls.last().book, 6999);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from tree where name = 'Ц-Книга' and form = 'TFormBaseNSI2' and "
                                     "dll = 'form_.bpl' and filter_name = 'rooms' and num = 1000")).toInt(),
              1);

    // "Найти": the dialog lists every node and filters as the user types.
    testfx::driveModal<TFormVeltraTreeSearchDlg>([](TFormVeltraTreeSearchDlg &d) {
        // Typed in another letter case than the node "Ц-Два", so the filter has to ignore case for
        // Cyrillic letters too.
        d.edFilter->setText(QStringLiteral("ц-ДВА"));
        int shown = 0, row = -1;
        // The filter hides rows and does not remove them, so rowCount() stays the same and the
        // visible rows are counted. With one match, row ends as its index.
        for (int r = 0; r < d.Grid->rowCount(); ++r)
            if (!d.Grid->isRowHidden(r)) {
                ++shown;
                row = r;
            }
        EXPECT_EQ(shown, 1);
        d.Grid->setCurrentCell(row, 0);
        emit d.Grid->cellDoubleClicked(row, 0);
    });
    // The steps for the dialog are handed over before the key is pressed, because the modal window
    // keeps keyClick() from returning until it is closed.
    w->TreeView->setFocus();
    QTest::keyClick(w->TreeView, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(w->SelectedNode());
    EXPECT_EQ(w->SelectedNode()->Name(), QStringLiteral("Ц-Два"));
}

// ---- XML files of the tree

TEST_F(AdminToolsTest, BranchExportedAndImportedAsXml)
{
    EXPECT_EQ(TreeXmlFileName(QStringLiteral("a")), QStringLiteral("a.xml"));
    EXPECT_EQ(TreeXmlFileName(QStringLiteral("a.XML")), QStringLiteral("a.XML.xml")) << "the test is case-sensitive";
    EXPECT_EQ(TreeXmlFileName(QStringLiteral("a.xml")), QStringLiteral("a.xml"));
    qint64 a = 0;
    {
        auto s = sideSession();
        // Both numbers differ and lie in a range of the test's own, so the nested element in the
        // file and the imported child can each be told by its number.
        a = addNode(s.get(), QStringLiteral("Ц-Экспорт"), kRootNodeID, 91002);
        addNode(s.get(), QStringLiteral("Ц-Лист"), a, 91003);
        addNode(s.get(), QStringLiteral("Ц-Одинокий"), kRootNodeID);
        s->Commit();
        s->Disconnect();
    }
    ScriptedUi ui;
    auto w = start(ui);
    w->show();
    QTemporaryDir dir;
    // Given without an extension, so the export has to add ".xml" itself.
    const QString file = dir.filePath(QStringLiteral("branch"));
    ui.files.push_back(file);
    w->TreeView->setCurrentItem(findItem(w->TreeView, QStringLiteral("Ц-Экспорт")));
    w->btExportFile->trigger();
    ASSERT_TRUE(QFile::exists(file + QStringLiteral(".xml")));
    EXPECT_EQ(ui.records.last().caption, QStringLiteral("Экспорт узлов"));
    EXPECT_EQ(ui.records.last().text, QStringLiteral("Сохранено в  ") + file + QStringLiteral(".xml"));
    QFile f(file + QStringLiteral(".xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(&f));
    f.close();
    // The file repeats the shape of the tree: a node is a "tree" element inside its parent's,
    // under one "root". The child's number 91003 is therefore read two levels down.
    const QDomElement top = doc.documentElement().firstChildElement(QStringLiteral("tree"));
    EXPECT_EQ(doc.documentElement().tagName(), QStringLiteral("root"));
    EXPECT_EQ(top.firstChildElement(QStringLiteral("Name")).text(), QStringLiteral("Ц-Экспорт"));
    EXPECT_EQ(top.firstChildElement(QStringLiteral("tree")).firstChildElement(QStringLiteral("Num")).text(),
              QStringLiteral("91003"));

    // Imported under the same node: a copy one level deeper with new identifiers.
    ui.files.push_back(file + QStringLiteral(".xml"));
    // The exported node is still the selected one, so the import goes beneath it. The name is kept
    // without "(copy)", and the copy is told from the original by its parent.
    w->btImportFile->trigger();
    const qint64 copy =
        valueOf(QStringLiteral("select tree_id from tree where name = 'Ц-Экспорт' and parent_id = %1").arg(a)).toLongLong();
    ASSERT_NE(copy, 0);
    // The child has to hang on the new identifier of the copy, not on the one its parent had in
    // the source.
    EXPECT_EQ(valueOf(QStringLiteral("select num from tree where parent_id = %1").arg(copy)).toLongLong(), 91003);
    EXPECT_DOUBLE_EQ(valueOf(QStringLiteral("select forder from tree where tree_id = %1").arg(copy)).toDouble(), 1.5);

    // A leaf gives one "tree" and no nested one; "Order" written with a comma reads back.
    QFile leaf(dir.filePath(QStringLiteral("leaf.xml")));
    ASSERT_TRUE(leaf.open(QIODevice::WriteOnly));
    // The escapes are the UTF-8 bytes of the name queried below. Each field tries a reading rule:
    // 7.6 is rounded to the whole number 8, "1,5" is read as 1.5, and a mark that is no number
    // does not stop the import.
    leaf.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><tree><Name>\xd0\xa6-\xd0\x97\xd0\xbf\xd1\x82</Name>"
               "<Num>7.6</Num><Order>1,5</Order><IsClone>x</IsClone></tree></root>");
    leaf.close();
    ui.files.push_back(leaf.fileName());
    w->TreeView->setCurrentItem(findItem(w->TreeView, QStringLiteral("Ц-Одинокий")));
    w->btImportFile->trigger();
    EXPECT_DOUBLE_EQ(valueOf(QStringLiteral("select forder from tree where name = 'Ц-Зпт'")).toDouble(), 1.5);
    EXPECT_EQ(valueOf(QStringLiteral("select num from tree where name = 'Ц-Зпт'")).toLongLong(), 8);

    // A file that is no XML leaves nothing behind and says why.
    ui.clear();
    QFile bad(dir.filePath(QStringLiteral("bad.xml")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Ends inside an open element, so the parser fails only after it has already seen a node's
    // beginning.
    bad.write("<root><tree><Name>x");
    bad.close();
    ui.files.push_back(bad.fileName());
    w->btImportFile->trigger();
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().first().startsWith(QStringLiteral("Ошибка в файле "))) << ui.messages().first().toStdString();

    // Nodes from the web come over https only.
    ui.clear();
    {
        auto s = sideSession();
        exec(s.get(), QStringLiteral("update tree set sync_url = 'http://example.com/tree.xml' where tree_id = %1").arg(a));
        s->Commit();
        s->Disconnect();
    }
    // The address was changed by another session, so the window loads its nodes again before the
    // action reads it.
    w->LoadTaskTree(a);
    w->btImportWeb->trigger();
    // One message and no other: the address is refused by its scheme, before the site could
    // matter.
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().first().startsWith(QStringLiteral("Узлы дерева загружаются только по адресу https://")));
}

// ---- database updates

namespace {
// A key pair for the update scripts' signatures; the public half goes where the program reads it.
struct SigningKey
{
    // Owned by this object from EVP_PKEY_keygen() to its destructor, and used by sign() in
    // between.
    EVP_PKEY *key = nullptr;
    SigningKey()
    {
        // Makes a new P-256 pair for each object, so no private key is kept with the tests. The
        // file goes to the path the program reads, so the shared installation must already be in
        // force.
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr),
                                                                        &EVP_PKEY_CTX_free);
        EVP_PKEY_keygen_init(ctx.get());
        EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx.get(), NID_X9_62_prime256v1);
        EVP_PKEY_keygen(ctx.get(), &key);
        BIO *bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key);
        char *data = nullptr;
        // The pointer leads into the BIO's own memory, so the file is written before the BIO is
        // freed.
        const long size = BIO_get_mem_data(bio, &data);
        QFile f(UpdateKeyFile());
        f.open(QIODevice::WriteOnly);
        f.write(data, size);
        BIO_free(bio);
    }
    ~SigningKey()
    {
        EVP_PKEY_free(key);
        // The program folder is shared, so the key must not stay there for later tests.
        QFile::remove(UpdateKeyFile());
    }
    QByteArray sign(const QByteArray &Data) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key);
        size_t size = 0;
        // With no buffer this call only reports the largest size a signature can take; the next
        // one signs and sets the real size. An ECDSA signature in DER form varies in length, for
        // P-256 at most 72 bytes and often 70 or 71, so the array is cut afterwards.
        EVP_DigestSign(ctx.get(), nullptr, &size, reinterpret_cast<const unsigned char *>(Data.constData()),
                       size_t(Data.size()));
        QByteArray sig(int(size), '\0');
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(sig.data()), &size,
                       reinterpret_cast<const unsigned char *>(Data.constData()), size_t(Data.size()));
        sig.resize(int(size));
        return sig;
    }
};

// The text is appended after "from", so it may carry a condition as well: "UPD_L WHERE A = 30"
// counts only those rows. As with valueOf(), only committed rows are seen.
int rowsOf(const QString &Table)
{
    return valueOf(QStringLiteral("select count(*) from ") + Table).toInt();
}
} // namespace

TEST_F(AdminToolsTest, WebUpdateRunsSignedScriptsInOrderAndAllOrNothing)
{
    ScriptedUi ui;
    auto w = start(ui);
    {
        auto s = sideSession();
        // RECREATE drops a table left by an earlier run, so the counts below start from zero.
        exec(s.get(), QStringLiteral("recreate table UPD_T (a integer)"));
        s->Commit();
        s->Disconnect();
    }
    SigningKey key;
    const QString base = QStringLiteral("https://updates.example/db/");
    QHash<QString, QByteArray> site;
    // Puts a script on the pretended site, with its signature beside it under the same name plus
    // ".sig".
    const auto publish = [&](const QString &Name, const QByteArray &Script, bool Signed = true) {
        site.insert(base + Name, Script);
        if (Signed)
            site.insert(base + Name + QStringLiteral(".sig"), key.sign(Script));
    };
    QStringList fetched;
    // Stands for the network: it notes each address asked for and gives empty bytes for one that
    // is not on the site.
    const TUpdateFetch fetch = [&](const QString &Url) {
        fetched << Url;
        return site.value(Url);
    };
    auto *s = qobject_cast<TSDSession *>(MainSession());
    const QString program = TVeltraInit::GetProgramVersion();
    // The update is offered only to a program newer than the database, so the rest of the test
    // means something only if this holds.
    ASSERT_GT(CompareVersions(program, QStringLiteral("0.0.9.10")), 0);
    // The list leads from 0.0.9.10 to 0.0.9.12; 0.0.9.11 has no script.
    site.insert(base + QStringLiteral("upgrade_ib.inf"), "#version=0.0.9.12\n#url912=s912.sql\n#url913=s913.sql\n");
    publish(QStringLiteral("s912.sql"), "insert into UPD_T values (1);\ninsert into UPD_T values (2);\n");
    publish(QStringLiteral("s913.sql"), "insert into UPD_T values (99);");
    StoreConstValue(QStringLiteral("OLD_VER_NUM"), QStringLiteral("0.0.9.10"));
    MainSession()->Commit();

    // The scripted user's answer to the question must be queued before the call that asks it.
    ui.answers.push_back(UiButton::Yes);
    EXPECT_TRUE(CheckDatabaseUpdates(s, base, fetch));
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Для версии ") + program +
                                          QStringLiteral(" изменилась структура базы данных. Желаете обновить?")});
    EXPECT_EQ(rowsOf(QStringLiteral("UPD_T")), 2) << "the script beyond the list's version is not run";
    EXPECT_FALSE(fetched.contains(base + QStringLiteral("s913.sql")));
    EXPECT_EQ(ConstValue(QStringLiteral("OLD_VER_NUM")), program);
    EXPECT_EQ(ConstValue(QStringLiteral("OLD_VER_BUILD")), TVeltraInit::GetProgramBuild());

    // Up to date: nothing asked.
    ui.clear();
    EXPECT_FALSE(CheckDatabaseUpdates(s, base, fetch));
    EXPECT_TRUE(ui.questions().isEmpty());

    // A failing second statement takes the first back with it; the version stays.
    StoreConstValue(QStringLiteral("OLD_VER_NUM"), QStringLiteral("0.0.9.11"));
    // The old version is committed before the update. Otherwise the rollback of the failing script
    // would also take this value back, and the check on it would say nothing.
    MainSession()->Commit();
    // Signed anew, so it gets past the signature and fails in the database. Value 3 goes in, the
    // second statement fails, 4 is never reached, and the count stays at the 2 rows of the first
    // update.
    publish(QStringLiteral("s912.sql"), "insert into UPD_T values (3);\ninsert into NO_SUCH values (1);\ninsert into UPD_T values (4);");
    ui.answers.push_back(UiButton::Yes);
    EXPECT_FALSE(CheckDatabaseUpdates(s, base, fetch));
    EXPECT_EQ(rowsOf(QStringLiteral("UPD_T")), 2);
    EXPECT_EQ(ConstValue(QStringLiteral("OLD_VER_NUM")), QStringLiteral("0.0.9.11"));
    ASSERT_FALSE(ui.messages().isEmpty());
    EXPECT_TRUE(ui.messages().last().startsWith(QStringLiteral("Внимание! Произошла ошибка при обновлении структуры базы данных.")));

    // A script whose signature does not match is not run.
    ui.clear();
    publish(QStringLiteral("s912.sql"), "insert into UPD_T values (5);");
    // Replaces the script only; the signature on the site still belongs to the text with value 5.
    // Neither text may run, so the table keeps its 2 rows.
    site.insert(base + QStringLiteral("s912.sql"), "insert into UPD_T values (6); delete from UPD_T;");
    ui.answers.push_back(UiButton::Yes);
    EXPECT_FALSE(CheckDatabaseUpdates(s, base, fetch));
    EXPECT_EQ(rowsOf(QStringLiteral("UPD_T")), 2);
    ASSERT_FALSE(ui.messages().isEmpty());
    EXPECT_TRUE(ui.messages().last().contains(QStringLiteral("Подпись скрипта обновления не подтверждена")));

    // Only over https.
    EXPECT_EQ(errorOf([&] { CheckDatabaseUpdates(s, QStringLiteral("http://updates.example/db/"), fetch); }),
              QStringLiteral("Адрес обновлений должен начинаться с https://: http://updates.example/db/"));
    // The constants live in the shared database and TearDown() does not touch them, so the version
    // is put back for the tests that follow.
    StoreConstValue(QStringLiteral("OLD_VER_NUM"), program);
    MainSession()->Commit();

    // Each database kind has its own list; MS SQL Server has none.
    fetched.clear();
    // The kind of session alone decides which list is asked for. The site has no Oracle list, so
    // the fetch gives empty bytes and the call ends after that one address.
    std::unique_ptr<TSDSession> ora(static_cast<TSDSession *>(TSDOraObjectFactory::Instance()->CreateSession()));
    EXPECT_FALSE(CheckDatabaseUpdates(ora.get(), base, fetch));
    EXPECT_EQ(fetched, QStringList{base + QStringLiteral("upgrade_ora.inf")});
    fetched.clear();
    std::unique_ptr<TSDSession> ms(static_cast<TSDSession *>(TSDMSObjectFactory::Instance()->CreateSession()));
    EXPECT_FALSE(CheckDatabaseUpdates(ms.get(), base, fetch));
    EXPECT_TRUE(fetched.isEmpty());
}

TEST_F(AdminToolsTest, UpdateFolderRunsTheStoresBetweenTheVersions)
{
    EXPECT_EQ(VersionNumber(QStringLiteral("3.2.1.1")), 3211);
    EXPECT_EQ(PositionNumber(QStringLiteral("3.2.1.1"), QStringLiteral("3211")), 32113211);
    EXPECT_EQ(VersionNumber(QStringLiteral("")), 0);
    ScriptedUi ui;
    auto w = start(ui);
    {
        auto s = sideSession();
        exec(s.get(), QStringLiteral("recreate table UPD_L (a integer)"));
        s->Commit();
        s->Disconnect();
    }
    auto *s = qobject_cast<TSDSession *>(MainSession());
    const QString version = TVeltraInit::GetProgramVersion(), build = TVeltraInit::GetProgramBuild();
    const QString folder = TVeltraInit::ProgramFilePath(QStringLiteral("UPDATE"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A store's file name is its position. Beside the script lies a text record with an insert of
    // its own; if a record that is no script were run, -1 would appear in the table.
    const auto store = [&](qint64 Number, const QByteArray &Sql) {
        WriteStoreRecords(folder + QLatin1Char('/') + QString::number(Number) + QStringLiteral(".bin"),
                          {{QByteArray("A.SQL"), Sql}, {QByteArray("README.TXT"), QByteArray("insert into UPD_L values (-1);")}});
    };
    const qint64 oldPosition = PositionNumber(QStringLiteral("0.0.0.1"), QStringLiteral("1"));
    const qint64 newPosition = PositionNumber(version, build);
    ASSERT_GT(newPosition, oldPosition);
    // Three stores round the range: one at the old position, one at the new and one just after it.
    // Their values, 10, 20 with 21, and 30, tell which of them ran.
    store(oldPosition, "insert into UPD_L values (10);");
    store(newPosition, "insert into UPD_L values (20);\r\ninsert into UPD_L values (21);");
    store(newPosition + 1, "insert into UPD_L values (30);");

    // An empty old version runs nothing and records nothing.
    StoreConstValue(QStringLiteral("OLD_VER_NUM"), QString());
    StoreConstValue(QStringLiteral("OLD_VER_BUILD"), QString());
    MainSession()->Commit();
    EXPECT_FALSE(ApplyLocalDatabaseUpdate(s));
    EXPECT_EQ(rowsOf(QStringLiteral("UPD_L")), 0);
    EXPECT_TRUE(ConstValue(QStringLiteral("OLD_VER_NUM")).isEmpty());
    QFile log(folder + QStringLiteral("/log.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is written in Windows-1251 with CRLF line ends, and the empty version shows in it as
    // 0.
    EXPECT_TRUE(log.readAll().startsWith(toWin1251(QStringLiteral("Версия старая: 0\r\n"))));
    log.close();

    // Only the store after the old position and up to the new one runs.
    StoreConstValue(QStringLiteral("OLD_VER_NUM"), QStringLiteral("0.0.0.1"));
    StoreConstValue(QStringLiteral("OLD_VER_BUILD"), QStringLiteral("1"));
    MainSession()->Commit();
    EXPECT_TRUE(ApplyLocalDatabaseUpdate(s));
    EXPECT_EQ(rowsOf(QStringLiteral("UPD_L")), 2);
    // 20 + 21 = 41: neither the 10 of the old position, nor the 30 beyond the new one, nor the -1
    // of the text record is in the sum.
    EXPECT_EQ(valueOf(QStringLiteral("select sum(a) from UPD_L")).toInt(), 41);
    EXPECT_EQ(ConstValue(QStringLiteral("OLD_VER_NUM")), version);
    EXPECT_EQ(ConstValue(QStringLiteral("OLD_VER_BUILD")), build);
    EXPECT_EQ(ui.records.last().caption, QStringLiteral("Обновления БД"));

    // A failing store rolls its script back and keeps the old version for the next start.
    StoreConstValue(QStringLiteral("OLD_VER_NUM"), QStringLiteral("0.0.0.1"));
    StoreConstValue(QStringLiteral("OLD_VER_BUILD"), QStringLiteral("1"));
    MainSession()->Commit();
    // The same position with a script that fails in its middle. Value 40 was already inserted when
    // the error comes and is taken back, so the 2 rows of the earlier run remain.
    store(newPosition, "insert into UPD_L values (40);\r\ninsert into NO_SUCH values (1);\r\ninsert into UPD_L values (41);");
    EXPECT_FALSE(ApplyLocalDatabaseUpdate(s));
    EXPECT_EQ(rowsOf(QStringLiteral("UPD_L")), 2);
    EXPECT_EQ(ConstValue(QStringLiteral("OLD_VER_NUM")), QStringLiteral("0.0.0.1"));
    EXPECT_TRUE(ui.records.last().text.startsWith(QStringLiteral("Ошибка запуска скриптов обновлений для версии ")));

    // A store from elsewhere is refused; one of the folder chosen by hand runs whatever the versions say.
    QTemporaryDir elsewhere;
    // A valid store, copied outside the UPDATE folder, so that only its place can be the reason
    // for the refusal.
    QFile::copy(folder + QLatin1Char('/') + QString::number(newPosition + 1) + QStringLiteral(".bin"),
                elsewhere.filePath(QStringLiteral("x.bin")));
    EXPECT_EQ(errorOf([&] { ApplyLocalDatabaseUpdate(s, elsewhere.filePath(QStringLiteral("x.bin"))); }),
              QStringLiteral("Файл обновления должен лежать в папке ") + folder);
    // Its position is beyond the program's version, so the automatic run passed it by; named
    // explicitly, it runs and brings the value 30.
    EXPECT_TRUE(ApplyLocalDatabaseUpdate(s, folder + QLatin1Char('/') + QString::number(newPosition + 1) + QStringLiteral(".bin")));
    EXPECT_EQ(rowsOf(QStringLiteral("UPD_L WHERE A = 30")), 1);
    // Version, build and folder are put back by hand, or a later test would start with pending
    // updates.
    StoreConstValue(QStringLiteral("OLD_VER_NUM"), version);
    StoreConstValue(QStringLiteral("OLD_VER_BUILD"), build);
    MainSession()->Commit();
    QDir(folder).removeRecursively();
}

TEST_F(AdminToolsTest, UpdatesAndTheMonitorAreTheAdministrators)
{
    addUser(QStringLiteral("Ц-Кассир"), QStringLiteral("Kassa-12"));
    // Overwrites the administrator's login from SetUp() before the window starts, so the whole
    // test runs as an ordinary user.
    autologin(QStringLiteral("Ц-Кассир"), QStringLiteral("Kassa-12"));
    ScriptedUi ui;
    auto w = start(ui);
    // An administrator gets an exception for a file outside the UPDATE folder. Here the call just
    // returns false, so the user's rights are looked at before the path.
    EXPECT_FALSE(ApplyLocalDatabaseUpdate(qobject_cast<TSDSession *>(MainSession()), QStringLiteral("/nonexistent.bin")));
    EXPECT_FALSE(CheckDatabaseUpdates(qobject_cast<TSDSession *>(MainSession()), QStringLiteral("https://x.example/"),
                                      [](const QString &) -> QByteArray {
                                          // The refusal has to come before the first request: even
                                          // the list of updates must not be asked for.
                                          ADD_FAILURE() << "nothing is fetched for a user";
                                          return {};
                                      }));
    // The refusal comes from the constructor, so no monitor window exists for such a user and
    // nothing is recorded for it.
    EXPECT_EQ(errorOf([] { TFormMonitor m(nullptr, QStringLiteral("MDI")); }),
              QStringLiteral("Монитор запросов доступен только администраторам."));
    EXPECT_FALSE(w->btPasteTree->isEnabled());
    EXPECT_FALSE(w->btImportFile->isEnabled());
}

TEST_F(AdminToolsTest, MonitorRecordsCommitsAndHidesPasswords)
{
    ScriptedUi ui;
    auto w = start(ui);
    TFormMonitor monitor(nullptr, QStringLiteral("MDI"));
    monitor.show();
    MainSession()->Commit();
    // New entries are added at the end, so the last top-level row is the statement just made.
    EXPECT_EQ(monitor.Log->topLevelItem(monitor.Log->topLevelItemCount() - 1)->text(0), QStringLiteral("COMMIT"));
    MainSession()->Rollback();
    EXPECT_EQ(monitor.Log->topLevelItem(monitor.Log->topLevelItemCount() - 1)->text(0), QStringLiteral("ROLLBACK"));
    TSQLParams params;
    // The value is the same for the three parameters, so only the name decides what is hidden:
    // "server_pw" and "PassWord" are masked, while "kod" is shown. The lines keep the order of the
    // parameters.
    for (const char *name : {"server_pw", "PassWord", "kod"}) {
        TSQLParam *p = params.Add(QLatin1String(name));
        p->DataType = ftString;
        p->Value = QStringLiteral("secret");
    }
    EXPECT_EQ(TFormMonitor::DetailLines(QStringLiteral("update x set a = :server_pw, b = :PassWord where kod = :kod"),
                                        QString(), &params, nullptr),
              (QStringList{QStringLiteral("server_pw = *"), QStringLiteral("PassWord = *"), QStringLiteral("kod = secret")}));
    // A person's data is hidden whatever its column is called.
    TSQLParam *holder = params.Add(QStringLiteral("last_name"));
    holder->DataType = ftString;
    holder->Value = QStringLiteral("Иванов");
    // The name "last_name" would not be masked by itself; this mark alone makes its value an
    // asterisk.
    holder->Private = true;
    EXPECT_EQ(TFormMonitor::DetailLines(QStringLiteral("update x set last_name = :last_name"), QString(), &params, nullptr)
                  .last(),
              QStringLiteral("last_name = *"));
    monitor.close();
}

// The toggle only pauses the recording; closing the monitor empties it and
// nothing more is reported to it.
TEST_F(AdminToolsTest, MonitorPausesWithItsToggleAndHearsNothingOnceClosed)
{
    ScriptedUi ui;
    auto w = start(ui);
    TFormMonitor monitor(nullptr, QStringLiteral("MDI"));
    monitor.show();
    QApplication::processEvents();
    ASSERT_TRUE(monitor.btStartStop->isChecked());
    MainSession()->Commit();
    // The starting count for the checks below. Starting the program may have left entries too, so
    // later counts are compared with this one and not with fixed numbers.
    const int heard = monitor.Log->topLevelItemCount();
    ASSERT_GT(heard, 0);

    QTest::mouseClick(monitor.btStartStop, Qt::LeftButton);
    EXPECT_FALSE(monitor.btStartStop->isChecked());
    // Two events during the pause. Neither may appear now or be added later, once recording goes
    // on.
    MainSession()->Commit();
    MainSession()->Rollback();
    EXPECT_EQ(monitor.Log->topLevelItemCount(), heard);

    QTest::mouseClick(monitor.btStartStop, Qt::LeftButton);
    MainSession()->Rollback();
    ASSERT_EQ(monitor.Log->topLevelItemCount(), heard + 1);
    // Rows count from 0, so the index heard is the first entry after the pause. It is the new
    // rollback, not the one made while recording was off.
    EXPECT_EQ(monitor.Log->topLevelItem(heard)->text(0), QStringLiteral("ROLLBACK"));
    // The memo holds the text of this entry alone; the earlier commits are not in it.
    EXPECT_EQ(monitor.Memo->toPlainText(), QStringLiteral("ROLLBACK\n"));
    // The caret's place in the memo, read before a key moves it.
    EXPECT_EQ(monitor.lbCaret->text(), QStringLiteral("Строка: 0,  столбец: 0"));
    monitor.Memo->setFocus();
    QTextCursor at = monitor.Memo->textCursor();
    at.setPosition(3);
    monitor.Memo->setTextCursor(at);
    QTest::keyClick(monitor.Memo, Qt::Key_Down);
    EXPECT_EQ(monitor.lbCaret->text(), QStringLiteral("Строка: 1,  столбец: 4"));
    // Taking the focus from the memo sets the label back to zeros, the state in which there is no
    // caret to tell of.
    monitor.btClear->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(monitor.lbCaret->text(), QStringLiteral("Строка: 0,  столбец: 0"));

    // The monitor object itself lives on to the end of the test, so the commit below proves that
    // closing it, not destroying it, ends the reports.
    monitor.close();
    QApplication::processEvents();
    EXPECT_EQ(monitor.Log->topLevelItemCount(), 0);
    MainSession()->Commit();
    EXPECT_EQ(monitor.Log->topLevelItemCount(), 0);
}

TEST_F(AdminToolsTest, BranchCarriedThroughTheExchangeArchive)
{
    qint64 a = 0, target = 0;
    {
        auto s = sideSession();
        a = addNode(s.get(), QStringLiteral("Ц-Обмен"), kRootNodeID, 91010);
        addNode(s.get(), QStringLiteral("Ц-Лист"), a, 91011);
        target = addNode(s.get(), QStringLiteral("Ц-Цель"), kRootNodeID);
        s->Commit();
        s->Disconnect();
    }
    // The program ships an empty exchange database.
    const QString empty = testfx::TempFirebird::shared().createFresh(QStringLiteral("empty_exchange.fdb"));
    {
        // The exchange database needs only the table of the tree. It is disconnected before it is
        // packed, so the archive gets a finished file.
        std::unique_ptr<TSDSession> e(OpenFirebirdSession(empty, ReadDbAccount()));
        testfx::createMapperTables(e.get(), {&TpdTree::staticMetaObject});
        e->Commit();
        e->Disconnect();
    }
    const QString emptyZip = TVeltraInit::ProgramFilePath(QStringLiteral("empty_db.zip"));
    // Put where the export looks for its empty database; inside the archive the file has a fixed
    // name, whatever it is called on disk.
    WriteZip(emptyZip, {{QStringLiteral("expimp.gdb"), empty}}, QString(), {}, true);
    // The program chooses the name of the archive it writes, so the new one is found as the
    // difference from this list.
    const QStringList before = QDir(DataFolder()).entryList({QStringLiteral("*.zip")}, QDir::Files);
    ScriptedUi ui;
    auto w = start(ui);
    w->show();
    w->TreeView->setCurrentItem(findItem(w->TreeView, QStringLiteral("Ц-Обмен")));
    w->miExport->trigger();
    ASSERT_TRUE(ui.messages().isEmpty()) << ui.messages().join(QLatin1Char('|')).toStdString();
    QStringList archives = QDir(DataFolder()).entryList({QStringLiteral("*.zip")}, QDir::Files);
    for (const QString &old : before)
        archives.removeAll(old);
    ASSERT_EQ(archives.size(), 1);
    const QString archive = QDir(DataFolder()).filePath(archives.first());

    w->TreeView->setCurrentItem(findItem(w->TreeView, QStringLiteral("Ц-Цель")));
    ui.files.push_back(archive);
    w->miImport->trigger();
    ASSERT_TRUE(ui.messages().isEmpty()) << ui.messages().join(QLatin1Char('|')).toStdString();
    // As with the XML import, the name is kept and the parent tells the copy from the original.
    // The failure text shows what did arrive under the target.
    const qint64 copy =
        valueOf(QStringLiteral("select tree_id from tree where name = 'Ц-Обмен' and parent_id = %1").arg(target)).toLongLong();
    ASSERT_NE(copy, 0) << valueOf(QStringLiteral("select count(*) from tree where parent_id = %1").arg(target)).toInt() << " "
                       << valueOf(QStringLiteral("select max(name) from tree where parent_id = %1").arg(target)).toString().toStdString()
                       << " " << valueOf(QStringLiteral("select count(*) from tree where name = 'Ц-Обмен'")).toInt();
    // The child was numbered 91011 in the source; finding it under the copy's identifier shows
    // that the link between the two was rebuilt.
    EXPECT_EQ(valueOf(QStringLiteral("select num from tree where parent_id = %1").arg(copy)).toLongLong(), 91011);

    // An archive without nodes is refused and adds nothing.
    const int nodesBefore = valueOf(QStringLiteral("select count(*) from tree")).toInt();
    ui.clear();
    // A proper archive whose table of nodes is empty, so the import fails for lack of nodes and
    // not because the file cannot be read.
    ui.files.push_back(emptyZip);
    w->miImport->trigger();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Ошибка импорта.")});
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from tree")).toInt(), nodesBefore);

    // Without a chosen node nothing is exported.
    QFile::remove(archive);
    w->TreeView->setCurrentItem(nullptr);
    // The current item and the selection are separate states of the tree; both are cleared, so
    // that neither can supply a node.
    w->TreeView->clearSelection();
    ui.clear();
    w->miExport->trigger();
    archives = QDir(DataFolder()).entryList({QStringLiteral("*.zip")}, QDir::Files);
    for (const QString &old : before)
        archives.removeAll(old);
    EXPECT_TRUE(archives.isEmpty()) << archives.join(QLatin1Char('|')).toStdString();
    // The program folder is shared with the other tests, so the archive placed there above is
    // taken away.
    QFile::remove(emptyZip);
}
