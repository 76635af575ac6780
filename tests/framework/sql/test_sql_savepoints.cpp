// Savepoints of a session's transaction: on Firebird, what came after the
// point (a row lock too) goes back and the rest stays; the other kinds'
// statements over a recording driver.
#include "two_sessions_fixture.h"
#include "sql_recording_driver.h"
#include "fb_driver.h"
#include "fw_undo_step.h"
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

class SqlSavepoints : public SqlTwoSessions
{
protected:
    TObjectID committedOrg(const QString &Name)
    {
        TpdSqlTOrg o(session.get());
        o.SetName(Name);
        o.Save();
        session->Commit();
        return o.GetID();
    }
    // The other session's lock of the row, given back at once.
    int lockOfOther(TObjectID ID)
    {
        TpdSqlTOrg o(other.get());
        o.Load(ID);
        const int result = o.Lock();
        other->Rollback();
        return result;
    }
};

} // namespace

TEST_F(SqlSavepoints, RollingBackToAPointGivesBackTheLocksAfterItAndKeepsTheWorkBefore)
{
    const TObjectID first = committedOrg(QStringLiteral("первая"));
    const TObjectID second = committedOrg(QStringLiteral("вторая"));
    TpdSqlTOrg pending(session.get());
    pending.SetName(QStringLiteral("ещё не сохранена"));
    pending.Save();

    session->Savepoint(QStringLiteral("P1"));
    TpdSqlTOrg mine(session.get());
    mine.Load(first);
    ASSERT_EQ(mine.Lock(), lrLocked);
    EXPECT_EQ(lockOfOther(first), lrError);
    session->RollbackToSavepoint(QStringLiteral("P1"));
    session->ReleaseSavepoint(QStringLiteral("P1"));
    EXPECT_EQ(lockOfOther(first), lrLocked);
    QSqlQuery q(session->DataConnection());
    ASSERT_TRUE(q.exec(QStringLiteral("select name from SQLT_ORG where id = %1").arg(pending.GetID())));
    ASSERT_TRUE(q.next()) << "the work before the point stays";
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("ещё не сохранена"));
    q.finish();

    // Released without a roll-back, the lock stays with the transaction.
    session->Savepoint(QStringLiteral("P2"));
    mine.Load(second);
    ASSERT_EQ(mine.Lock(), lrLocked);
    session->ReleaseSavepoint(QStringLiteral("P2"));
    EXPECT_EQ(lockOfOther(second), lrError);

    // Once the transaction ends its points are forgotten: a late roll-back does nothing.
    session->Savepoint(QStringLiteral("P3"));
    session->Commit();
    mine.Load(second);
    ASSERT_EQ(mine.Lock(), lrLocked);
    EXPECT_NO_THROW(session->RollbackToSavepoint(QStringLiteral("P3")));
    EXPECT_NO_THROW(session->ReleaseSavepoint(QStringLiteral("P3")));
    EXPECT_EQ(lockOfOther(second), lrError);
}

namespace {

// A connected session of the kind whose statements go to Log.
template <class Factory> std::unique_ptr<TSDSession> recordedSession(const std::shared_ptr<testfx::RecordingLog> &Log)
{
    sqlfx::registerClasses();
    std::unique_ptr<TSDSession> s(static_cast<TSDSession *>(Factory::Instance()->CreateSession()));
    s->Params = QStringList{QStringLiteral("USER NAME=u"), QStringLiteral("PASSWORD=p"), QStringLiteral("REMOTE DATABASE=db")};
    s->UseDriver([Log] { return new testfx::RecordingDriver(Log); });
    s->Connect();
    Log->statements.clear();
    return s;
}

template <class Factory> QStringList savepointTexts()
{
    auto log = std::make_shared<testfx::RecordingLog>();
    std::unique_ptr<TSDSession> s = recordedSession<Factory>(log);
    s->Savepoint(QStringLiteral("P"));
    s->RollbackToSavepoint(QStringLiteral("P"));
    s->ReleaseSavepoint(QStringLiteral("P"));
    return log->texts();
}

} // namespace

TEST(SqlSavepointTexts, EachKindSetsRollsBackAndReleasesInItsOwnWords)
{
    // Firebird's release waits until it is needed (see below).
    EXPECT_EQ(savepointTexts<TSDIBObjectFactory>(),
              (QStringList{QStringLiteral("savepoint P"), QStringLiteral("rollback to savepoint P")}));
    // Oracle has no release; MS SQL Server names them transactions.
    EXPECT_EQ(savepointTexts<TSDOraObjectFactory>(),
              (QStringList{QStringLiteral("savepoint P"), QStringLiteral("rollback to savepoint P")}));
    EXPECT_EQ(savepointTexts<TSDMSObjectFactory>(),
              (QStringList{QStringLiteral("save transaction P"), QStringLiteral("rollback transaction P")}));
}

namespace {

// Runs a script of savepoint moves on the session, words separated by
// spaces: "S:A" sets point A, "K:A" keeps (releases) it, "U:A" undoes to it,
// "+n" writes row n, "C" commits. Gives the rows written that the
// transaction (or the database, after a commit) still has.
QList<int> rowsAfter(TSDSession *Session, const QString &Script)
{
    constexpr int kBase = 8800000;
    auto exec = [&](const QString &SQL) {
        Session->CheckTransaction();
        QSqlQuery q(Session->DataConnection());
        if (!q.exec(SQL))
            throw std::runtime_error(q.lastError().text().toStdString() + " in " + SQL.toStdString());
        QList<int> rows;
        while (q.next())
            rows << q.value(0).toInt() - kBase;
        return rows;
    };
    const QString range = QStringLiteral(" where id between %1 and %2").arg(kBase).arg(kBase + 999);
    exec(QStringLiteral("delete from SQLT_ORG") + range);
    Session->Commit();
    for (const QString &word : Script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString name = word.mid(2);
        if (word.startsWith(QLatin1String("S:")))
            Session->Savepoint(name);
        else if (word.startsWith(QLatin1String("K:")))
            Session->ReleaseSavepoint(name);
        else if (word.startsWith(QLatin1String("U:")))
            Session->RollbackToSavepoint(name);
        else if (word.startsWith(QLatin1Char('+')))
            exec(QStringLiteral("insert into SQLT_ORG (id, name) values (%1, 'point')").arg(kBase + word.mid(1).toInt()));
        else if (word == QLatin1String("C"))
            Session->Commit();
        else
            throw std::runtime_error("unknown move " + word.toStdString());
    }
    const QList<int> rows = exec(QStringLiteral("select id from SQLT_ORG") + range + QStringLiteral(" order by id"));
    exec(QStringLiteral("delete from SQLT_ORG") + range);
    Session->Commit();
    return rows;
}

} // namespace

// Steps nest and repeat under the same names, as a document's close runs its
// debt record's step inside its own, once per document: each undo takes back
// exactly what came after its point, whichever inner steps were kept or
// undone before, and a point of an ended transaction does nothing.
TEST_F(SqlSavepoints, NestedAndRepeatedStepsUndoExactlyWhatCameAfterTheirPoint)
{
    struct Case
    {
        const char *what, *script;
        QList<int> rows;
    };
    const QList<Case> cases = {
        {"an inner step kept, then the outer undone", "+1 S:O +2 S:I +3 K:I +4 U:O K:O +5", {1, 5}},
        {"an inner step undone, the outer goes on and is kept", "S:O +1 S:I +2 U:I K:I +3 K:O", {1, 3}},
        {"an inner step undone after a sibling was kept", "S:O S:I +1 K:I S:J +2 U:J K:J +3 K:O U:O", {1, 3}},
        {"the same names again and again, the last round undone",
         "S:F1 S:F2 +1 K:F2 S:D1 +2 K:D1 K:F1 S:F1 S:F2 +3 K:F2 S:D1 +4 K:D1 K:F1 "
         "S:F1 S:F2 +5 K:F2 S:D1 +6 U:D1 K:D1 U:F1 K:F1",
         {1, 2, 3, 4}},
        {"a name set again while another point is open after its old one",
         "S:A +1 K:A S:B +2 S:A +3 U:A K:A +4 U:B K:B", {1}},
        {"an inner name reused inside the step that came after it",
         "S:F1 S:F2 +1 K:F2 K:F1 S:D1 +2 S:F2 +3 U:F2 K:F2 +4 U:D1 K:D1 +5", {1, 5}},
        {"many other names kept, then an earlier point undone",
         "S:O +1 S:P1 K:P1 S:P2 K:P2 S:P3 K:P3 S:P4 K:P4 S:P5 K:P5 S:P6 K:P6 S:P7 K:P7 S:P8 K:P8 S:P9 +2 K:P9 "
         "S:P10 +3 K:P10 U:O K:O +4",
         {4}},
        {"many names kept at the top, then a new step undone",
         "S:P1 +1 K:P1 S:P2 K:P2 S:P3 K:P3 S:P4 K:P4 S:P5 K:P5 S:P6 K:P6 S:P7 K:P7 S:P8 K:P8 S:P9 K:P9 "
         "S:Q +2 U:Q K:Q +3",
         {1, 3}},
        {"a kept point is forgotten: undoing to it does nothing", "S:A +1 K:A +2 U:A", {1, 2}},
        {"the transaction ended in between", "S:O +1 K:O C S:I +2 U:O +3 U:I K:I +4", {1, 4}},
        {"a point of an ended transaction, set again", "S:O +1 C U:O +2 S:O +3 U:O K:O", {1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rowsAfter(session.get(), QString::fromLatin1(c.script)), c.rows);
    }
}

// Kept steps send no release: a step run again replaces its old point, and
// the points kept under other names go in one statement once there are many.
TEST(SqlSavepointTexts, KeptStepsOnFirebirdSendOneStatementEach)
{
    auto log = std::make_shared<testfx::RecordingLog>();
    std::unique_ptr<TSDSession> s = recordedSession<TSDIBObjectFactory>(log);
    for (int round = 0; round < 2; ++round) {
        s->Savepoint(QStringLiteral("F1"));
        s->Savepoint(QStringLiteral("F2"));
        s->ReleaseSavepoint(QStringLiteral("F2"));
        s->Savepoint(QStringLiteral("D1"));
        s->ReleaseSavepoint(QStringLiteral("D1"));
        s->ReleaseSavepoint(QStringLiteral("F1"));
    }
    QStringList expected;
    for (int round = 0; round < 2; ++round)
        expected << QStringLiteral("savepoint F1") << QStringLiteral("savepoint F2") << QStringLiteral("savepoint D1");
    EXPECT_EQ(log->texts(), expected);

    log->statements.clear();
    for (int i = 1; i <= 9; ++i) {
        s->Savepoint(QStringLiteral("P%1").arg(i));
        s->ReleaseSavepoint(QStringLiteral("P%1").arg(i));
    }
    expected.clear();
    for (int i = 1; i <= 9; ++i) {
        // F1, F2, D1 and P1 … P5 are eight released points, gone with the first.
        if (i == 6)
            expected << QStringLiteral("release savepoint F1");
        expected << QStringLiteral("savepoint P%1").arg(i);
    }
    EXPECT_EQ(log->texts(), expected);
}

namespace {

class SqlUndoSteps : public SqlSavepoints
{
protected:
    static constexpr int kBase = 8810000;
    void SetUp() override
    {
        SqlSavepoints::SetUp();
        run(QStringLiteral("delete from SQLT_ORG where id between %1 and %2").arg(kBase).arg(kBase + 99));
        session->Commit();
    }
    void TearDown() override
    {
        session->Rollback();
        run(QStringLiteral("delete from SQLT_ORG where id between %1 and %2").arg(kBase).arg(kBase + 99));
        session->Commit();
        SqlSavepoints::TearDown();
    }
    QList<int> run(const QString &SQL)
    {
        session->CheckTransaction();
        QSqlQuery q(session->DataConnection());
        EXPECT_TRUE(q.exec(SQL)) << q.lastError().text().toStdString();
        QList<int> rows;
        while (q.isSelect() && q.next())
            rows << q.value(0).toInt() - kBase;
        return rows;
    }
    void write(int N) { run(QStringLiteral("insert into SQLT_ORG (id, name) values (%1, 'step')").arg(kBase + N)); }
    QList<int> rows()
    {
        return run(QStringLiteral("select id from SQLT_ORG where id between %1 and %2 order by id").arg(kBase).arg(kBase + 99));
    }
};

} // namespace

// A step directly inside a whole step sets no point of its own; undoing it
// takes back the whole step's writes at once, and the whole step may not be
// kept after that. Steps further in, and steps inside a step that is not
// whole, undo exactly their own writes.
TEST_F(SqlUndoSteps, AStepInsideAWholeStepSharesItsPointAndOthersKeepTheirOwn)
{
    write(1);
    {
        const quint64 before = fb::statementsRun();
        TUndoStep whole(session.get(), "T_", true);
        write(2);
        {
            TUndoStep kept(session.get(), "T_");
            write(3);
            kept.Keep();
        }
        {
            TUndoStep shared(session.get(), "U_");
            TUndoStep own(session.get(), "T_");
            write(4);
            own.Undo();
            write(5);
            shared.Keep();
        }
        EXPECT_EQ(fb::statementsRun() - before, 7u) << "two points and one undo for four writes";
        EXPECT_EQ(rows(), (QList<int>{1, 2, 3, 5}));
        {
            TUndoStep failed(session.get(), "U_");
            write(6);
            failed.Undo();
        }
        EXPECT_EQ(rows(), QList<int>{1}) << "the whole step's writes went with the step inside it";
        EXPECT_THROW(whole.Keep(), EVeltraError);
        whole.Undo();
    }
    write(7);
    EXPECT_EQ(rows(), (QList<int>{1, 7}));

    // Not whole: the outer step goes on after the inner one was undone.
    {
        TUndoStep outer(session.get(), "T_");
        write(8);
        {
            TUndoStep inner(session.get(), "T_");
            write(9);
            inner.Undo();
        }
        write(10);
        outer.Keep();
    }
    EXPECT_EQ(rows(), (QList<int>{1, 7, 8, 10}));

    // The whole step's transaction ended in between: the step inside has a
    // point of its own in the new one.
    {
        TUndoStep whole(session.get(), "T_", true);
        write(11);
        session->Commit();
        {
            TUndoStep inner(session.get(), "T_");
            write(12);
            inner.Undo();
        }
        write(13);
        whole.Keep();
    }
    EXPECT_EQ(rows(), (QList<int>{1, 7, 8, 10, 11, 13}));
}
