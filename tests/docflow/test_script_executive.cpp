// The administrators' SQL console on the engine's database: its own
// transaction, the statement splitter, queries, the catalogue and F3.
#include "error_of.h"
#include "flow_fixture.h"
#include "flow_script_executive.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "fw_sql_split.h"
#include "ui_service.h"
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace flowfx;

// Exercises SplitSqlScript as a plain function and the console window through its editors, actions
// and grids. A window test logs a user in, creates the window with open(), puts SQL into an editor
// and triggers an action. The outcome is then read from the window's grids, from the messages
// ScriptedUi collects in records, or by a count in the main session. That count shows what the
// console has committed, because the main session works in a transaction of its own. The steps of
// the long test build on one table, CON_T1, so their order matters: each expected row count
// includes the rows of the steps before it.
TEST(SqlSplitter, CutsAtTerminatorsOutsideTextsAndComments)
{
    // Empty pieces give no statement: ";;  ;" after the insert adds nothing, and neither does a
    // trailing comment with no SQL behind it. A comment in front of a statement stays part of it.
    // The SET TERM lines switch the terminator and are themselves left out, so the ";" inside the
    // procedure body does not cut it.
    const struct
    {
        const char *script;
        QStringList statements;
    } cases[] = {
        {"create table T1(a int);insert into T1 values(1);", {"create table T1(a int)", "insert into T1 values(1)"}},
        {"insert into t values('a;b');;  ;", {"insert into t values('a;b')"}},
        {"select 'it''s;' from x; select \"A;B\" from y", {"select 'it''s;' from x", "select \"A;B\" from y"}},
        {"-- note; here\nselect 1 from r; /* a; b */", {"-- note; here\nselect 1 from r"}},
        {"select a\r\nfrom t;", {"select a\r\nfrom t"}},
        {"SET TERM ^ ;\ncreate procedure p as begin x = 1; y = 2; end^\nSET TERM ; ^\nselect 1 from r;",
         {"create procedure p as begin x = 1; y = 2; end", "select 1 from r"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitSqlScript(QString::fromUtf8(c.script)), c.statements) << c.script;
}

class ScriptExecutiveTest : public FlowTest
{
protected:
    // The constructor refuses users who are not administrators, so a test has to log in as one
    // before it calls this.
    std::unique_ptr<TFormFlowScriptExecutive> open()
    {
        auto w = std::make_unique<TFormFlowScriptExecutive>(nullptr, QStringLiteral("MDI"));
        w->show();
        return w;
    }
};

TEST_F(ScriptExecutiveTest, OnlyAdministratorsOpenIt)
{
    // The refusal comes from the constructor itself; the window is not even shown here.
    loginAs(QStringLiteral("Bob"));
    EXPECT_EQ(errorOf([] { TFormFlowScriptExecutive w(nullptr, QStringLiteral("MDI")); }),
              QStringLiteral("Запуск скриптов доступен только администраторам."));
}

TEST_F(ScriptExecutiveTest, ScriptsRunInTheConsolesOwnTransaction)
{
    loginAs(QStringLiteral("Root"));
    ScriptedUi ui;
    auto w = open();
    // The catalogue lists the database's tables.
    EXPECT_FALSE(w->Tables->findItems(QStringLiteral("USER_GROUPS"), Qt::MatchExactly).isEmpty());

    // Gives -1 when the query fails, for instance because the table is not visible yet, so that
    // case cannot be mistaken for an empty table, which gives 0.
    const auto rowsSeenByMain = [] {
        QSqlQuery q(qobject_cast<TSDSession *>(MainSession())->DataConnection());
        return q.exec(QStringLiteral("select count(*) from CON_T1")) && q.next() ? q.value(0).toInt() : -1;
    };
    // Both statements of a script run, the ";" inside a text is text.
    w->ScriptEditor->setPlainText(QStringLiteral("recreate table CON_T1(a int, s varchar(10));\r\n"
                                                 "insert into CON_T1 values(1, 'x;y');"));
    w->aRunScript->trigger();
    ASSERT_TRUE(ui.records.isEmpty()) << ui.records.last().text.toStdString();
    w->QueryEditor->setPlainText(QStringLiteral("select s from CON_T1"));
    w->aRunQuery->trigger();
    ASSERT_EQ(w->ResultGrid->rowCount(), 1);
    // Column 0 holds the row number, so the first selected column is at index 1.
    EXPECT_EQ(w->ResultGrid->item(0, 1)->text(), QStringLiteral("x;y"));
    EXPECT_EQ(rowsSeenByMain(), 0) << "the table is made at once, its row waits for the commit";
    w->Commit();
    // Ends the main session's transaction too, so that the next count is read in a new one and not
    // in a view of the data from before the console's commit.
    MainSession()->Commit();
    EXPECT_EQ(rowsSeenByMain(), 1);

    // The user's own session neither sees nor commits the console's work; Rollback undoes it.
    w->ScriptEditor->setPlainText(QStringLiteral("insert into CON_T1 values(2, 'a');\ninsert into CON_T1 values(3, 'b');"));
    w->aRunScript->trigger();
    MainSession()->Commit();
    EXPECT_EQ(rowsSeenByMain(), 1);
    w->Rollback();
    // The editor still holds the two inserts that were just rolled back. Running them again and
    // committing gives 1 + 2 = 3 rows; 5 would mean the rollback had kept the first pair.
    w->aRunScript->trigger();
    w->Commit();
    MainSession()->Commit();
    EXPECT_EQ(rowsSeenByMain(), 3);

    // A failing statement stops the run with a balloon; what ran before stays uncommitted.
    w->ScriptEditor->setPlainText(QStringLiteral("insert into CON_T1 values(4, 'c'); insert into NO_SUCH values(1); "
                                                 "insert into CON_T1 values(5, 'd');"));
    w->aRunScript->trigger();
    ASSERT_FALSE(ui.records.isEmpty());
    EXPECT_EQ(ui.records.last().what, QStringLiteral("balloon"));
    EXPECT_EQ(ui.records.last().caption, QStringLiteral("Ошибка запуска скриптов"));
    // Commits row 4, which ran before the failure. The count becomes 3 + 1 = 4; 5 would mean the
    // run had gone on to the third insert.
    w->Commit();
    MainSession()->Commit();
    EXPECT_EQ(rowsSeenByMain(), 4);

    // A query keeps its line breaks and shows its rows numbered from 1.
    w->QueryEditor->setPlainText(QStringLiteral("select a, s\nfrom CON_T1\norder by a"));
    w->aRunQuery->trigger();
    ASSERT_EQ(w->ResultGrid->rowCount(), 4);
    EXPECT_EQ(w->ResultGrid->horizontalHeaderItem(0)->text(), QStringLiteral("№пп"));
    EXPECT_EQ(w->ResultGrid->item(3, 0)->text(), QStringLiteral("4"));
    // Second row in order of a, third grid column: the number and a come first, so this is s of
    // the row (2, 'a').
    EXPECT_EQ(w->ResultGrid->item(1, 2)->text(), QStringLiteral("a"));
    EXPECT_TRUE(w->StatusLine->text().startsWith(QStringLiteral("Время выполнения: ")));
    EXPECT_TRUE(w->StatusLine->text().endsWith(QStringLiteral(" милисек.")));
    EXPECT_FALSE(w->DocumentCommandEnabled()) << "no document columns";

    // The structure of a table.
    w->ShowTable(QStringLiteral("CON_T1"));
    EXPECT_EQ(w->FieldsGrid->rowCount(), 2);
    EXPECT_EQ(w->FieldsGrid->item(1, 1)->text(), QStringLiteral("VARCHAR"));
    EXPECT_EQ(w->DataGrid->rowCount(), 4);
    w->ShowTable(QStringLiteral("USER_GROUPS"));
    EXPECT_EQ(w->PrimaryKeyGrid->rowCount(), 1);

    // Ends the transaction in which the console read CON_T1, since Firebird does not drop a table
    // that is still in use.
    w->Commit();
    w->ScriptEditor->setPlainText(QStringLiteral("drop table CON_T1"));
    w->aRunStatement->trigger();
    w->Commit();
}

TEST_F(ScriptExecutiveTest, DocumentCommandNeedsBothColumnsAndADocument)
{
    loginAs(QStringLiteral("Root"));
    ScriptedUi ui;
    auto w = open();
    EXPECT_TRUE(w->DocumentCommandEnabled()) << "no result yet";
    // rdb$database has exactly one row, so this yields one result row with the two columns the
    // command looks for. The document id is 0, which stands for no document.
    w->QueryEditor->setPlainText(
        QStringLiteral("select cast(0 as integer) as doc_id, cast(5 as integer) as flow_process_in_id from rdb$database"));
    w->aRunQuery->trigger();
    EXPECT_TRUE(w->DocumentCommandEnabled());
    w->ResultGrid->setCurrentCell(0, 1);
    // Document 0: nothing opens, nothing is asked.
    w->aEditDoc->trigger();
    EXPECT_TRUE(ui.records.isEmpty());
}
