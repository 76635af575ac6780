// Savepoints of a session's transaction: on Firebird, what came after the
// point (a row lock too) goes back and the rest stays; the other kinds'
// statements over a recording driver.
#include "two_sessions_fixture.h"
#include "sql_recording_driver.h"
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

template <class Factory> QStringList savepointTexts()
{
    sqlfx::registerClasses();
    auto log = std::make_shared<testfx::RecordingLog>();
    std::unique_ptr<TSDSession> s(static_cast<TSDSession *>(Factory::Instance()->CreateSession()));
    s->Params = QStringList{QStringLiteral("USER NAME=u"), QStringLiteral("PASSWORD=p"), QStringLiteral("REMOTE DATABASE=db")};
    s->UseDriver([log] { return new testfx::RecordingDriver(log); });
    s->Connect();
    log->statements.clear();
    s->Savepoint(QStringLiteral("P"));
    s->RollbackToSavepoint(QStringLiteral("P"));
    s->ReleaseSavepoint(QStringLiteral("P"));
    return log->texts();
}

} // namespace

TEST(SqlSavepointTexts, EachKindSetsRollsBackAndReleasesInItsOwnWords)
{
    EXPECT_EQ(savepointTexts<TSDIBObjectFactory>(),
              (QStringList{QStringLiteral("savepoint P"), QStringLiteral("rollback to savepoint P"),
                           QStringLiteral("release savepoint P")}));
    // Oracle has no release; MS SQL Server names them transactions.
    EXPECT_EQ(savepointTexts<TSDOraObjectFactory>(),
              (QStringList{QStringLiteral("savepoint P"), QStringLiteral("rollback to savepoint P")}));
    EXPECT_EQ(savepointTexts<TSDMSObjectFactory>(),
              (QStringList{QStringLiteral("save transaction P"), QStringLiteral("rollback transaction P")}));
}
