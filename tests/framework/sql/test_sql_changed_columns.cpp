// The update of a row read by its identifier writes only the columns the
// program changed: what another session changed meanwhile stays, nothing
// changed writes nothing, and a write taken back by a rollback is written
// again.
#include "two_sessions_fixture.h"
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The columns checked for being present or absent in an UPDATE. One that is not listed here can
// turn up in the statement without failing a test.
const QStringList kCompared = {QStringLiteral("name"),   QStringLiteral("kod"),  QStringLiteral("dat"),
                               QStringLiteral("moment"), QStringLiteral("summa"), QStringLiteral("flag"),
                               QStringLiteral("org_id"), QStringLiteral("lines"),  QStringLiteral("picture")};

// Adds to the two-session fixture a way to make a committed row, to read one column back, and to
// pick apart the UPDATE statements caught in a log.
class SqlChangedColumns : public SqlTwoSessions
{
protected:
    // A committed row with every compared column set.
    TObjectID committedItem()
    {
        TpdSqlTOrg org(session.get());
        org.SetName(QStringLiteral("Поставщик"));
        org.Save();
        TpdSqlTItem i(session.get());
        i.SetName(QStringLiteral("первая"));
        i.SetKod(7);
        i.SetDat(dt::encodeDate(2024, 3, 5));
        i.SetMoment(dt::encodeDate(2024, 3, 5) + 0.5);
        i.SetSumma(100.25);
        i.SetFlag(true);
        i.SetOrgID(org.GetID());
        i.Save();
        session->Commit();
        return i.GetID();
    }
    // Reads through the first session's own connection, so it also sees what that session has not
    // committed yet.
    QVariant column(const QString &Column, TObjectID ID)
    {
        QSqlQuery q(session->DataConnection());
        session->CheckTransaction();
        // A missing row gives a text instead of an invalid value, so it cannot pass for a column
        // holding NULL.
        if (!q.exec(QStringLiteral("select %1 from SQLT_ITEM where id = %2").arg(Column).arg(ID)) || !q.next())
            return QStringLiteral("no row");
        return q.value(0);
    }
    // The columns an UPDATE statement sets.
    static QStringList setColumns(const QString &Update)
    {
        // Keeps the part between " SET " and " WHERE ", so "UPDATE T SET A = ?, B = ? WHERE ID =
        // ?" gives a and b. It splits at each comma, which works as long as the assigned values
        // contain none.
        const QString set = Update.section(QStringLiteral(" SET "), 1).section(QStringLiteral(" WHERE "), 0, 0);
        QStringList columns;
        for (const QString &pair : set.split(QLatin1Char(',')))
            columns << pair.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        return columns;
    }
    static QStringList updates(const sqlfx::StatementLog &Log)
    {
        QStringList found;
        for (const QString &s : Log.statements())
            if (s.startsWith(QLatin1String("UPDATE SQLT_ITEM")))
                found << s;
        return found;
    }
};

} // namespace

// Each case loads a fresh row, changes one property and saves. It then checks both ends: the
// statement names that column and none of the other compared ones, and the row holds the new
// value.
TEST_F(SqlChangedColumns, OneChangedPropertyWritesItsColumnAlone)
{
    struct Case
    {
        const char *what;
        std::function<void(TpdSqlTItem &)> change;
        QString column;
        QVariant stored; // what the column holds afterwards
    };
    // Zero is stored differently by kind: a number stays 0, while a zero date and a zero reference
    // become NULL. Text lines are stored with a line break after each line, the last one included.
    const QList<Case> cases = {
        {"a text", [](TpdSqlTItem &i) { i.SetName(QStringLiteral("вторая")); }, QStringLiteral("name"),
         QStringLiteral("вторая")},
        {"a number", [](TpdSqlTItem &i) { i.SetSumma(0); }, QStringLiteral("summa"), 0.0},
        {"a whole number", [](TpdSqlTItem &i) { i.SetKod(8); }, QStringLiteral("kod"), 8},
        {"a date", [](TpdSqlTItem &i) { i.SetDat(dt::encodeDate(2025, 1, 31)); }, QStringLiteral("dat"),
         QDate(2025, 1, 31)},
        {"a date cleared to NULL", [](TpdSqlTItem &i) { i.SetMoment(0); }, QStringLiteral("moment"), QVariant()},
        {"text lines", [](TpdSqlTItem &i) { i.SetLines({QStringLiteral("а"), QStringLiteral("б")}); },
         QStringLiteral("lines"), QStringLiteral("а\r\nб\r\n")},
        {"a reference cleared to NULL", [](TpdSqlTItem &i) { i.SetOrgID(0); }, QStringLiteral("org_id"), QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TObjectID id = committedItem();
        TpdSqlTItem item(session.get());
        item.Load(id);
        c.change(item);
        ASSERT_TRUE(item.GetModified());
        // Created after Load(), so it covers just the statements of the save.
        sqlfx::StatementLog log;
        item.Save();
        const QStringList written = updates(log);
        ASSERT_EQ(written.size(), 1);
        const QStringList set = setColumns(written.first());
        // Compares two booleans, so it fails both when the changed column is missing and when
        // another one is written along with it.
        for (const QString &col : kCompared)
            EXPECT_EQ(set.contains(col), col == c.column) << col.toStdString() << " in " << written.first().toStdString();
        session->Commit();
        const QVariant value = column(c.column, id);
        // A date is compared as a date, whatever time part the column returns; an invalid expected
        // value stands for NULL; the rest is compared as text, which spares a case per number
        // type.
        if (c.stored.typeId() == QMetaType::QDate)
            EXPECT_EQ(value.toDate(), c.stored.toDate());
        else if (c.stored.isValid())
            EXPECT_EQ(value.toString(), c.stored.toString());
        else
            EXPECT_TRUE(value.isNull()) << value.toString().toStdString();
        // The untouched columns keep what they held.
        EXPECT_EQ(c.column == QLatin1String("name") ? QStringLiteral("вторая") : QStringLiteral("первая"),
                  column(QStringLiteral("name"), id).toString());
        EXPECT_DOUBLE_EQ(column(QStringLiteral("summa"), id).toDouble(), c.column == QLatin1String("summa") ? 0 : 100.25);
    }
}

// The decision to write rests on comparing the values with the row as last read or written, not on
// the modified flag, which the test sets by hand to show the difference.
TEST_F(SqlChangedColumns, NothingChangedWritesNoStatement)
{
    const TObjectID id = committedItem();
    TpdSqlTItem item(session.get());
    item.Load(id);
    sqlfx::StatementLog log;
    // Marked modified, or changed and changed back: the row is as read.
    item.SetModified(true);
    item.Save();
    item.SetName(QStringLiteral("другая"));
    item.SetName(QStringLiteral("первая"));
    item.SetModified(true);
    item.Save();
    EXPECT_TRUE(updates(log).isEmpty()) << log.statements().join(QLatin1Char('\n')).toStdString();

    // After a write the row written is what counts: the same values again write nothing.
    item.SetKod(9);
    item.Save();
    item.SetModified(true);
    item.Save();
    // The log has run since the load and covers four saves. Only the one that brought Kod from 7
    // to 9 made a statement.
    EXPECT_EQ(updates(log).size(), 1);
    session->Commit();
    EXPECT_EQ(column(QStringLiteral("kod"), id).toInt(), 9);
}

// Two sessions hold the same row. The first one read it before the second changed it, so its
// object carries stale values that must not go back to the database.
TEST_F(SqlChangedColumns, AnotherSessionsChangeOfAnotherColumnStays)
{
    const TObjectID id = committedItem();
    TpdSqlTItem mine(session.get());
    mine.Load(id);
    {
        TpdSqlTItem theirs(other.get());
        theirs.Load(id);
        theirs.SetSumma(555.5);
        theirs.SetKod(70);
        theirs.Save();
        // Committed before the first session saves, since Firebird would report a conflict for an
        // update of a row with another transaction's open change.
        other->Commit();
    }
    mine.SetName(QStringLiteral("моя"));
    mine.SetKod(71); // changed by both: the later write wins
    mine.Save();
    session->Commit();
    EXPECT_EQ(column(QStringLiteral("name"), id).toString(), QStringLiteral("моя"));
    // The first session's object still holds 100.25 here; writing the whole row would have put
    // that back over 555.5.
    EXPECT_DOUBLE_EQ(column(QStringLiteral("summa"), id).toDouble(), 555.5);
    EXPECT_EQ(column(QStringLiteral("kod"), id).toInt(), 71);

    // Read again, the other session's value is what the program starts from:
    // putting back the old one is a change and is written.
    {
        TpdSqlTItem theirs(other.get());
        theirs.Load(id);
        theirs.SetSumma(1);
        theirs.Save();
        other->Commit();
    }
    // The load moves the basis of comparison to 1, so 555.5 counts as a change.
    mine.Load(id);
    EXPECT_DOUBLE_EQ(mine.Summa(), 1);
    mine.SetSumma(555.5);
    mine.Save();
    session->Commit();
    EXPECT_DOUBLE_EQ(column(QStringLiteral("summa"), id).toDouble(), 555.5);
}

// After an undone write the object and the row differ again, and the object must not go on taking
// its write for the stored state.
TEST_F(SqlChangedColumns, WriteTakenBackByARollbackIsWrittenAgain)
{
    const TObjectID id = committedItem();
    struct Case
    {
        const char *what;
        std::function<void(TSDSession *)> undo;
    };
    // The first way leaves the transaction open, the second ends it together with the savepoint.
    const QList<Case> cases = {
        {"to a savepoint", [](TSDSession *s) { s->RollbackToSavepoint(QStringLiteral("P")); }},
        {"the transaction", [](TSDSession *s) { s->Rollback(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TpdSqlTItem item(session.get());
        item.Load(id);
        // Set before the change, so that either way of undoing takes the write back.
        session->Savepoint(QStringLiteral("P"));
        item.SetName(QString::fromUtf8(c.what));
        item.Save();
        c.undo(session.get());
        // The row is back to its old name while the object still holds the new one.
        EXPECT_EQ(column(QStringLiteral("name"), id).toString(), QStringLiteral("первая"));
        // The object still holds the value: saving it again writes it.
        item.SetModified(true);
        item.Save();
        session->Commit();
        EXPECT_EQ(column(QStringLiteral("name"), id).toString(), QString::fromUtf8(c.what));
        TpdSqlTItem back(session.get());
        back.Load(id);
        // Both cases share one row, and the next one expects to find this name after its own undo.
        back.SetName(QStringLiteral("первая"));
        back.Save();
        session->Commit();
    }
}
