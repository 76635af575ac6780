// Our Firebird driver on a real embedded database: types both ways, prepared
// statements across transactions, errors, locks, row counts, lost attachments.
#include "fb_database.h"
#include "fb_driver.h"
#include "fb_fixture.h"
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <gtest/gtest.h>

using testfx::TempFirebird;

namespace {

// A connection of its own, removed at the end of the scope.
class Conn
{
public:
    // The name is the key in Qt's list of connections, so two Conn objects alive at the same time
    // need different names; adding a name again would replace the first connection.
    explicit Conn(const QString &name, const QString &path = TempFirebird::shared().databasePath())
        : m_name(name), m_db(testfx::openFirebird(path, name))
    {
    }
    // The order matters: Qt wants no handle left when a connection is removed, and m_db would
    // otherwise live until after this body. Assigning an empty QSqlDatabase lets go of it first.
    ~Conn()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase &db() { return m_db; }
    // The query uses this connection, so it should be declared after the Conn; it is then
    // destroyed before the connection is removed.
    QSqlQuery query() const { return QSqlQuery(m_db); }
    // Runs a statement, failing the test with the server's text.
    void exec(const QString &sql)
    {
        QSqlQuery q(m_db);
        // An ASSERT inside a helper leaves the helper, not the test: the test is marked as failed
        // but runs on.
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    // Gives the first column of the first row. A failed statement or an empty result gives a text
    // instead, so a comparison of texts shows the server's reason, while a conversion to a number
    // yields 0. The query ends with the call, and its cursor with it.
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql) || !q.next())
            return QStringLiteral("<failed: %1>").arg(q.lastError().text());
        return q.value(0);
    }

private:
    QString m_name;
    QSqlDatabase m_db;
};

QString errorText(const QSqlQuery &q) { return q.lastError().text(); }

} // namespace

// Runs one prepared insert twice, with values and then with nulls, reads both rows back and checks
// value and type of every column. After that the server itself is asked what it stored, and
// finally values that do not match their columns are tried.
TEST(FbDriver, EveryColumnTypeRoundTripsBothWaysAndNullStaysNull)
{
    Conn c(QStringLiteral("drv_types"));
    c.exec(QStringLiteral(
        "create table drv_types (id numeric(18,0) not null primary key, amount numeric(15,2), qty numeric(9,3), "
        "small smallint, num integer, big bigint, dbl double precision, d date, t time, ts timestamp, "
        "name varchar(40) character set win1251 collate pxw_cyrl, code char(6) character set win1251, "
        "memo blob sub_type 1 character set win1251, bin blob sub_type 0, flag boolean, raw varchar(8) character set octets)"));
    const qint64 id = 9007199254740993LL;  // 2^53 + 1: lost in a double
    // Longer than 65,535 bytes, the most one blob segment can hold, so the content has to travel
    // in several pieces. The pattern runs through all 256 byte values, zero included.
    QByteArray binary(100000, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7 % 256);
    // 40,000 Cyrillic letters take 80,000 bytes in UTF-8 but 40,000 in WIN1251. That is why
    // octet_length(memo) can be compared with memo.size() further down: one byte for each
    // character.
    const QString memo = QStringLiteral("Договор аренды №5\r\nвторая строка ") + QString(40000, QChar(0x0416));
    const QDateTime ts(QDate(2024, 3, 5), QTime(10, 7, 9, 123));

    QSqlQuery ins = c.query();
    // The placeholders have names but are bound by position below, 0 to 15 in the order they stand
    // here, which is also the order of the columns.
    ASSERT_TRUE(ins.prepare(QStringLiteral("insert into drv_types values (:id, :amount, :qty, :small, :num, :big, :dbl, "
                                           ":d, :t, :ts, :name, :code, :memo, :bin, :flag, :raw)")))
        << errorText(ins).toStdString();
    // 0.125 uses all three decimals of its column, and the times carry milliseconds. The raw bytes
    // are given with their length, since the leading zero byte would end a C string at once.
    const QVariantList values{id, 1234.56, 0.125, 7, -2000000000, qint64(-5), 1.0 / 3, QDate(1900, 1, 1),
                              QTime(23, 59, 58, 250), ts, QStringLiteral("Аренда «Ёлка»"), QStringLiteral("АБВ"),
                              memo, binary, true, QByteArray("\x00\x01\xff", 3)};
    for (int i = 0; i < values.size(); ++i)
        ins.bindValue(i, values.at(i));
    ASSERT_TRUE(ins.exec()) << errorText(ins).toStdString();
    EXPECT_EQ(ins.numRowsAffected(), 1);
    // The same statement again with every value NULL but the key.
    ins.bindValue(0, qint64(2));
    // An invalid QVariant has no type of its own, and it must replace what the first run left
    // bound. The loop starts at 1 because the key may not be null.
    for (int i = 1; i < values.size(); ++i)
        ins.bindValue(i, QVariant());
    ASSERT_TRUE(ins.exec()) << errorText(ins).toStdString();

    QSqlQuery q = c.query();
    q.setForwardOnly(true);
    // Descending order brings the large key, and so the row with values, first; the row of nulls
    // follows.
    ASSERT_TRUE(q.exec(QStringLiteral("select * from drv_types order by id desc"))) << errorText(q).toStdString();
    ASSERT_TRUE(q.next());
    // The scale decides for NUMERIC: without decimals it arrives as a 64-bit integer, with
    // decimals as a double. Columns of character set OCTETS arrive as bytes, not as text.
    const QList<int> types{QMetaType::LongLong, QMetaType::Double, QMetaType::Double, QMetaType::Int, QMetaType::Int,
                           QMetaType::LongLong, QMetaType::Double, QMetaType::QDate, QMetaType::QTime,
                           QMetaType::QDateTime, QMetaType::QString, QMetaType::QString, QMetaType::QString,
                           QMetaType::QByteArray, QMetaType::Bool, QMetaType::QByteArray};
    for (int i = 0; i < types.size(); ++i)
        EXPECT_EQ(q.value(i).typeId(), types.at(i)) << q.record().fieldName(i).toStdString();
    EXPECT_EQ(q.value(0).toLongLong(), id);
    // Compared exactly on purpose: the decimal read back has to become the very double that the
    // literal 1234.56 gives.
    EXPECT_EQ(q.value(1).toDouble(), 1234.56);
    EXPECT_EQ(q.value(2).toDouble(), 0.125);
    EXPECT_EQ(q.value(3).toInt(), 7);
    EXPECT_EQ(q.value(4).toInt(), -2000000000);
    EXPECT_EQ(q.value(5).toLongLong(), -5);
    EXPECT_EQ(q.value(6).toDouble(), 1.0 / 3);
    EXPECT_EQ(q.value(7).toDate(), QDate(1900, 1, 1));
    EXPECT_EQ(q.value(8).toTime(), QTime(23, 59, 58, 250));
    EXPECT_EQ(q.value(9).toDateTime(), ts);
    EXPECT_EQ(q.value(10).toString(), QStringLiteral("Аренда «Ёлка»"));
    EXPECT_EQ(q.value(11).toString(), QStringLiteral("АБВ"));  // CHAR padding is not part of the value
    EXPECT_EQ(q.value(12).toString(), memo);
    EXPECT_EQ(q.value(13).toByteArray(), binary);
    EXPECT_TRUE(q.value(14).toBool());
    EXPECT_EQ(q.value(15).toByteArray(), QByteArray("\x00\x01\xff", 3));
    // The column was created as an unquoted id, which Firebird keeps in upper case.
    EXPECT_EQ(q.record().fieldName(0), QStringLiteral("ID"));

    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 2);
    for (int i = 1; i < types.size(); ++i) {
        // Null has to be visible through the query and through the value, and the value keeps the
        // type of its column, so code that chooses by type works on nulls too.
        EXPECT_TRUE(q.isNull(i)) << i;
        EXPECT_TRUE(q.value(i).isNull()) << i;
        EXPECT_EQ(q.value(i).typeId(), types.at(i)) << i;
    }
    EXPECT_FALSE(q.next());

    // Stored as the server keeps them: exact decimals, single-byte WIN1251 text.
    EXPECT_EQ(c.scalar(QStringLiteral("select cast(amount as varchar(20)) || '|' || cast(qty as varchar(20)) || '|' || "
                                      "octet_length(name) || '|' || octet_length(memo) from drv_types where id = %1")
                           .arg(id))
                  .toString(),
              QStringLiteral("1234.56|0.125|13|%1").arg(memo.size()));

    // A character the column's code page has no place for is refused, not stored as "?".
    ins.bindValue(0, qint64(3));
    // Key 3 is new and the other columns still hold the nulls of the second run, so this text is
    // the one possible cause of the failure.
    ins.bindValue(10, QStringLiteral("漢字"));
    EXPECT_FALSE(ins.exec());
    EXPECT_TRUE(errorText(ins).contains(QLatin1String("transliterate"))) << errorText(ins).toStdString();
    // Values that take another shape than the column's: the server converts them.
    QSqlQuery conv = c.query();
    // Texts go into a decimal, a date and an integer column, and a number into a text column.
    // Firebird reads a date with points as day, month, year, so 05.03.2024 comes back as
    // 2024-03-05.
    ASSERT_TRUE(conv.prepare(QStringLiteral("update drv_types set amount = ?, d = ?, num = ?, name = ? where id = 2")));
    conv.addBindValue(QStringLiteral("99.95"));
    conv.addBindValue(QStringLiteral("05.03.2024"));
    conv.addBindValue(QStringLiteral("42"));
    conv.addBindValue(17);
    ASSERT_TRUE(conv.exec()) << errorText(conv).toStdString();
    EXPECT_EQ(c.scalar(QStringLiteral("select amount || ' ' || d || ' ' || num || ' ' || name from drv_types where id = 2"))
                  .toString(),
              QStringLiteral("99.95 2024-03-05 42 17"));
    // The database is shared with other tests, so the table is removed at the end.
    c.exec(QStringLiteral("drop table drv_types"));
}

// Prepares an insert and a count before any transaction is begun, then runs both in three
// transactions, the middle one rolled back, and the count once more outside a transaction.
TEST(FbDriver, PreparedOnceRunsInEveryTransactionOfTheConnection)
{
    Conn c(QStringLiteral("drv_prep"));
    c.exec(QStringLiteral("create table drv_prep (id integer, name varchar(20))"));
    QSqlQuery ins = c.query();
    ASSERT_TRUE(ins.prepare(QStringLiteral("insert into drv_prep (id, name) values (:id, :name)")));
    QSqlQuery sel = c.query();
    ASSERT_TRUE(sel.prepare(QStringLiteral("select count(*), max(name) from drv_prep where id <= :id")));
    // Takes the row but does not finish the query, so its cursor is still open when the caller
    // ends the transaction. The row also stays current, which lets the last check read value(1)
    // after the call.
    auto count = [&](int upTo) {
        sel.bindValue(QStringLiteral(":id"), upTo);
        EXPECT_TRUE(sel.exec()) << errorText(sel).toStdString();
        EXPECT_TRUE(sel.next());
        return sel.value(0).toInt();
    };
    int committed = 0;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(c.db().transaction());
        for (int i = 1; i <= 4; ++i) {
            // Keys are 1 to 4, 11 to 14 and 21 to 24, so the rounds do not overlap and the limit
            // of 1000 takes in all of them.
            ins.bindValue(QStringLiteral(":id"), round * 10 + i);
            ins.bindValue(QStringLiteral(":name"), QStringLiteral("строка %1").arg(i));
            ASSERT_TRUE(ins.exec()) << errorText(ins).toStdString();
        }
        // A transaction sees its own uncommitted rows: the second round counts 4 + 4 = 8, and
        // after its rollback the third starts again from 4.
        EXPECT_EQ(count(1000), committed + 4);
        // A cursor still open at the end of the transaction is closed with it.
        ASSERT_TRUE(round == 1 ? c.db().rollback() : c.db().commit()) << c.db().lastError().text().toStdString();
        committed += round == 1 ? 0 : 4;
        EXPECT_FALSE(sel.next());
    }
    // Rounds one and three were committed, 4 rows each. No transaction is open here, and the
    // statement prepared at the start must still run.
    EXPECT_EQ(count(1000), 8);
    EXPECT_EQ(sel.value(1).toString(), QStringLiteral("строка 4"));
    c.exec(QStringLiteral("drop table drv_prep"));
}

// Provokes an unknown table and a duplicate key, and checks that code, text and kind of error
// reach the caller through QSqlError.
TEST(FbDriver, ErrorsCarryTheServersCodeAndText)
{
    Conn c(QStringLiteral("drv_err"));
    QSqlQuery q = c.query();
    EXPECT_FALSE(q.exec(QStringLiteral("select * from NO_SUCH_TABLE")));
    // The native code is the server's SQL code as text: -204 for the unknown table here, -803 for
    // the duplicate key below.
    EXPECT_EQ(q.lastError().nativeErrorCode(), QStringLiteral("-204"));
    EXPECT_TRUE(q.lastError().databaseText().contains(QLatin1String("NO_SUCH_TABLE")));
    EXPECT_EQ(q.lastError().type(), QSqlError::StatementError);

    c.exec(QStringLiteral("create table drv_err (id integer not null primary key)"));
    // No transaction is open, so the create before this line has already been committed and the
    // new table can be used.
    c.exec(QStringLiteral("insert into drv_err values (1)"));
    EXPECT_FALSE(q.exec(QStringLiteral("insert into drv_err values (1)")));
    EXPECT_EQ(q.lastError().nativeErrorCode(), QStringLiteral("-803"));
    // The text must name the table, in the upper case in which the server keeps it.
    EXPECT_TRUE(q.lastError().databaseText().contains(QLatin1String("DRV_ERR"))) << errorText(q).toStdString();
    // The connection goes on after a failure.
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from drv_err")).toInt(), 1);
    c.exec(QStringLiteral("drop table drv_err"));
}

// Lets two connections meet on one row: a changes it and keeps its transaction open while b reads
// it and tries to lock it; then a commits and b, still in its first transaction, tries again.
TEST(FbDriver, LockedRowAnswersAtOnceAndReadsSeeOtherCommits)
{
    Conn a(QStringLiteral("drv_lock_a")), b(QStringLiteral("drv_lock_b"));
    a.exec(QStringLiteral("create table drv_lock (id integer not null primary key, name varchar(20))"));
    a.exec(QStringLiteral("insert into drv_lock values (1, 'old')"));
    ASSERT_TRUE(a.db().transaction());
    // Left uncommitted: from here until a commits, the row belongs to a.
    a.exec(QStringLiteral("update drv_lock set name = 'new' where id = 1"));

    ASSERT_TRUE(b.db().transaction());
    // Readers do not wait for the writer and see the committed version.
    EXPECT_EQ(b.scalar(QStringLiteral("select name from drv_lock where id = 1")).toString(), QStringLiteral("old"));
    QSqlQuery lock = b.query();
    // The refusal may come when the statement runs or when the row is fetched, because WITH LOCK
    // locks rows as they are read. The test accepts either, and lastError() carries the text in
    // both cases.
    EXPECT_FALSE(lock.exec(QStringLiteral("select * from drv_lock where id = 1 for update with lock")) && lock.next());
    EXPECT_TRUE(lock.lastError().databaseText().contains(QLatin1String("concurrent")))
        << errorText(lock).toStdString();

    ASSERT_TRUE(a.db().commit());
    // The same transaction of the reader now sees the commit, and may lock the row.
    EXPECT_EQ(b.scalar(QStringLiteral("select name from drv_lock where id = 1")).toString(), QStringLiteral("new"));
    // The same query object is run again after its failure, in the transaction in which it failed:
    // a refused lock must spoil neither of them.
    ASSERT_TRUE(lock.exec(QStringLiteral("select name from drv_lock where id = 1 for update with lock")))
        << errorText(lock).toStdString();
    ASSERT_TRUE(lock.next());
    EXPECT_EQ(lock.value(0).toString(), QStringLiteral("new"));
    // Gives up the row lock and ends b's use of the table, which could otherwise stand in the way
    // of the drop.
    ASSERT_TRUE(b.db().rollback());
    a.exec(QStringLiteral("drop table drv_lock"));
}

// Connection a works without calling transaction(), and b, a separate attachment that can see
// nothing but committed work, tells whether it was committed.
TEST(FbDriver, StatementsOutsideATransactionCommitThemselves)
{
    Conn a(QStringLiteral("drv_auto_a")), b(QStringLiteral("drv_auto_b"));
    a.exec(QStringLiteral("create table drv_auto (id integer)"));
    a.exec(QStringLiteral("insert into drv_auto values (1)"));
    EXPECT_EQ(b.scalar(QStringLiteral("select count(*) from drv_auto")).toInt(), 1);
    // A select read to its end leaves no transaction behind: a table it read can be dropped.
    QSqlQuery q = a.query();
    ASSERT_TRUE(q.exec(QStringLiteral("select id from drv_auto")));
    // Reads until next() returns false, for it is the end of the result that ends the select's own
    // transaction. The query is not finished by hand and still exists when b drops the table.
    while (q.next()) {
    }
    b.exec(QStringLiteral("drop table drv_auto"));
}

// Checks size() at three points: unknown before the first row, known once the end is reached, and
// known ahead of the end when many rows have been read.
TEST(FbDriver, SizeIsKnownAtTheEndAndCountedForLongReads)
{
    Conn c(QStringLiteral("drv_size"));
    c.exec(QStringLiteral("create table drv_size (id integer)"));
    // Seven rows more than the number after which the driver counts, so rows are still unread when
    // the size becomes known.
    const int rows = fb::kSizeCountAfterRows + 7;
    QSqlQuery q = c.query();
    // One transaction for all the inserts; outside it each row would be committed separately.
    ASSERT_TRUE(c.db().transaction());
    ASSERT_TRUE(q.prepare(QStringLiteral("insert into drv_size values (?)")));
    for (int i = 0; i < rows; ++i) {
        q.bindValue(0, i);
        ASSERT_TRUE(q.exec());
    }
    ASSERT_TRUE(c.db().commit());
    q.setForwardOnly(true);
    ASSERT_TRUE(q.exec(QStringLiteral("select id from drv_size where id < 5")));
    EXPECT_EQ(q.size(), -1);  // nothing read yet
    int n = 0;
    while (q.next())
        ++n;
    EXPECT_EQ(n, 5);
    EXPECT_EQ(q.size(), 5);

    // A parameter is used on purpose: the size has to be right for a statement whose condition
    // depends on a bound value.
    ASSERT_TRUE(q.prepare(QStringLiteral("select id from drv_size where id >= ?")));
    q.addBindValue(0);
    ASSERT_TRUE(q.exec());
    for (int i = 0; i < fb::kSizeCountAfterRows; ++i)
        ASSERT_TRUE(q.next());
    // Exactly kSizeCountAfterRows rows have been read and 7 are left, yet the size is that of the
    // whole result.
    EXPECT_EQ(q.size(), rows);
    c.exec(QStringLiteral("drop table drv_size"));
}

// A second connection ends the first one's attachment on the server; the victim learns of it from
// its next statement, which must fail as a lost connection and not as a bad statement.
TEST(FbDriver, LostAttachmentIsAConnectionErrorAndClosesTheConnection)
{
    Conn victim(QStringLiteral("drv_lost_v")), admin(QStringLiteral("drv_lost_a"));
    // current_connection is the number of the attachment that asks, so the victim has to ask it.
    const qint64 attachment = victim.scalar(QStringLiteral("select current_connection from rdb$database")).toLongLong();
    // Deleting a row of this monitoring table makes the server end the attachment it describes.
    admin.exec(QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(attachment));
    QSqlQuery q = victim.query();
    EXPECT_FALSE(q.exec(QStringLiteral("select 1 from rdb$database")));
    EXPECT_EQ(q.lastError().type(), QSqlError::ConnectionError) << errorText(q).toStdString();
    // The driver has to mark the connection as closed by itself; nobody has called close() here.
    EXPECT_FALSE(victim.db().isOpen());
}

// Loses an attachment at the worst moment, with an uncommitted row and a half-read cursor, then
// opens the same connection again and checks that nothing of the old transaction is left in the
// way.
TEST(FbDriver, ReopenedAfterItsAttachmentWasLostWithATransactionOpenItWorksAgain)
{
    Conn victim(QStringLiteral("drv_reopen_v")), admin(QStringLiteral("drv_reopen_a"));
    victim.exec(QStringLiteral("create table drv_reopen (id integer)"));
    const qint64 attachment = victim.scalar(QStringLiteral("select current_connection from rdb$database")).toLongLong();
    ASSERT_TRUE(victim.db().transaction());
    victim.exec(QStringLiteral("insert into drv_reopen values (1)"));
    QSqlQuery reading = victim.query();  // a cursor open in the lost transaction
    // This query is kept through the loss and used again after reopening, so it must not hold on
    // to its old statement or cursor.
    ASSERT_TRUE(reading.exec(QStringLiteral("select id from drv_reopen")) && reading.next());
    admin.exec(QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(attachment));
    QSqlQuery q = victim.query();
    // The loss is noticed by this statement; until then the connection still counts as open, and
    // reopening it would prove nothing.
    EXPECT_FALSE(q.exec(QStringLiteral("select 1 from rdb$database")));
    ASSERT_FALSE(victim.db().isOpen());

    // Opens with the path and login the connection was given at first.
    ASSERT_TRUE(victim.db().open()) << victim.db().lastError().text().toStdString();
    // Succeeds only if the driver has forgotten the lost transaction; one still counted as open
    // would be in the way of a new one.
    ASSERT_TRUE(victim.db().transaction()) << victim.db().lastError().text().toStdString();
    victim.exec(QStringLiteral("insert into drv_reopen values (2)"));
    // list() joins the values into one text, so a surviving row 1 would show beside the 2.
    ASSERT_TRUE(reading.exec(QStringLiteral("select list(id) from drv_reopen"))) << errorText(reading).toStdString();
    ASSERT_TRUE(reading.next());
    EXPECT_EQ(reading.value(0).toString(), QStringLiteral("2")) << "the lost transaction's row went with it";
    ASSERT_TRUE(victim.db().commit()) << victim.db().lastError().text().toStdString();
    // Asked through the other connection, which proves that the commit after reopening reached the
    // database.
    EXPECT_EQ(admin.scalar(QStringLiteral("select list(id) from drv_reopen")).toString(), QStringLiteral("2"));
    victim.exec(QStringLiteral("drop table drv_reopen"));
}

// Writes new long values to the one row for each case, gets them back by one of several ways, ends
// the transaction at the point the case names, and only then reads the values. A Firebird row
// carries just the identifier of a blob, and its content is fetched within a transaction, so the
// driver must see to the content in time.
TEST(FbDriver, BlobsOfARowStayReadableAfterItsTransactionEnds)
{
    Conn c(QStringLiteral("drv_blob"));
    c.exec(QStringLiteral("create table drv_blob (id integer not null primary key, "
                          "memo blob sub_type 1 character set win1251, bin blob sub_type 0)"));
    c.exec(QStringLiteral("insert into drv_blob values (1, 'прежний', 'old')"));
    const struct
    {
        const char *what;
        bool returning;         // the row comes from "update … returning", else from a select
        bool inTransaction;     // in the connection's transaction, committed before the values are read
        bool takenBeforeCommit; // the row taken before the commit, its values read after
        // Has a default, so the cases that take the row with next() can leave it out.
        bool byLast = false;    // the row taken with last(), which reads the select to its end
    } cases[] = {
        {"update returning, row taken after commit", true, true, false},
        {"update returning, row taken before commit", true, true, true},
        {"update returning, outside a transaction", true, false, false},
        {"select, row taken before commit", false, true, true},
        {"select outside a transaction, row taken by last()", false, false, false, true},
    };
    for (const auto &k : cases) {
        // Both values contain the name of the case, so what an earlier case left in the row cannot
        // pass for this one's, and they run to tens of thousands of characters. The binary value
        // ends in a zero byte and 0xFF.
        const QString memo = QStringLiteral("Примечание: %1. ").arg(QLatin1String(k.what)).repeated(2000);
        const QByteArray bin = QByteArray(k.what).repeated(2000) + QByteArray("\0\xff", 2);
        QSqlQuery q = c.query();
        ASSERT_TRUE(q.prepare(QStringLiteral("update drv_blob set memo = ?, bin = ? where id = 1") +
                              QLatin1String(k.returning ? " returning memo, bin" : "")));
        q.addBindValue(memo);
        q.addBindValue(bin);
        // In these checks the first operand tells whether the case skips the step; if it does,
        // "||" does not run the second. Thus the first case begins a transaction here, skips the
        // early take(), commits, and takes its row in the last of these lines.
        ASSERT_TRUE(!k.inTransaction || c.db().transaction());
        ASSERT_TRUE(q.exec()) << k.what << ": " << errorText(q).toStdString();
        // Run in the same query object, the select replaces the result of the update; with
        // "returning" the update's own row is used instead.
        ASSERT_TRUE(k.returning || q.exec(QStringLiteral("select memo, bin from drv_blob where id = 1")))
            << errorText(q).toStdString();
        // last() runs into the end of the select, which outside a transaction ends the select's
        // own transaction before the blobs are asked for.
        const auto take = [&] { return k.byLast ? q.last() : q.next(); };
        ASSERT_TRUE(!k.takenBeforeCommit || take()) << k.what;
        ASSERT_TRUE(!k.inTransaction || c.db().commit()) << k.what;
        ASSERT_TRUE(k.takenBeforeCommit || take()) << k.what;
        // Compared, not printed: the values are long.
        EXPECT_TRUE(q.value(0).toString() == memo) << k.what << ": " << q.value(0).toString().size() << " characters";
        EXPECT_TRUE(q.value(1).toByteArray() == bin) << k.what << ": " << q.value(1).toByteArray().size() << " bytes";
        EXPECT_FALSE(q.lastError().isValid()) << k.what << ": " << errorText(q).toStdString();
    }
    c.exec(QStringLiteral("drop table drv_blob"));
}

// Inserts one row for each case with a single column filled, then lets the server say whether that
// column is null, so the verdict does not depend on how the driver reads nulls.
TEST(FbDriver, QtsNullLikeValuesAreBoundAsNullAndEmptyOnesAsEmpty)
{
    Conn c(QStringLiteral("drv_null"));
    c.exec(QStringLiteral("create table drv_null (id integer, d date, ts timestamp, t time, "
                          "name varchar(20) character set win1251, code char(4), memo blob sub_type 1, "
                          "bin blob sub_type 0, raw varchar(8) character set octets)"));
    // Qt parts null from empty: QString() is null while "" is a text of length 0, and QTime() is
    // no time while QTime(0, 0) is midnight. Columns of several types are covered, as is an
    // invalid date bound to a timestamp.
    const struct
    {
        const char *column;
        QVariant value;
        bool null;
    } cases[] = {
        {"d", QDate(), true},
        {"ts", QDateTime(), true},
        {"ts", QDate(), true},
        {"t", QTime(), true},
        {"name", QString(), true},
        {"code", QString(), true},
        {"memo", QString(), true},
        {"bin", QByteArray(), true},
        {"raw", QByteArray(), true},
        {"name", QVariant(QMetaType(QMetaType::QString)), true},
        // Empty but not null values stay values.
        {"name", QStringLiteral(""), false},
        {"memo", QStringLiteral(""), false},
        {"bin", QByteArray("", 0), false},
        {"raw", QByteArray("", 0), false},
        {"t", QTime(0, 0), false},
    };
    int id = 0;
    for (const auto &k : cases) {
        // Counted from 1, the key ties each case to its own row, which matters because several
        // cases use the same column.
        ++id;
        QSqlQuery ins = c.query();
        // A column name cannot be a parameter, so it is put into the text; the values are bound.
        ASSERT_TRUE(ins.prepare(QStringLiteral("insert into drv_null (id, %1) values (?, ?)").arg(QLatin1String(k.column))));
        ins.addBindValue(id);
        ins.addBindValue(k.value);
        EXPECT_TRUE(ins.exec()) << k.column << " " << k.value.typeName() << ": " << errorText(ins).toStdString();
        EXPECT_EQ(c.scalar(QStringLiteral("select iif(%1 is null, 'null', 'value') from drv_null where id = %2")
                               .arg(QLatin1String(k.column))
                               .arg(id))
                      .toString(),
                  QLatin1String(k.null ? "null" : "value"))
            << k.column << " " << k.value.typeName();
    }
    c.exec(QStringLiteral("drop table drv_null"));
}

// Tries the moves that stay or go forward, which must work, and then the moves that go back, which
// must fail with an error and not deliver a wrong row.
TEST(FbDriver, AResultReadsForwardOnlyAndABackwardMoveFailsWithAnError)
{
    Conn c(QStringLiteral("drv_fwd"));
    c.exec(QStringLiteral("create table drv_fwd (id integer)"));
    // rdb$database holds exactly one row, so each select adds one and the table gets the ids 1 to
    // 4.
    c.exec(QStringLiteral("insert into drv_fwd select 1 from rdb$database union all select 2 from rdb$database "
                          "union all select 3 from rdb$database union all select 4 from rdb$database"));
    const QString select = QStringLiteral("select id from drv_fwd order by id");
    QSqlQuery q = c.query();
    // The query has not been set to forward only, so Qt itself lets the backward moves through and
    // the refusal has to come from the driver.
    ASSERT_FALSE(q.isForwardOnly());
    // Forward moves: to a row further on, to the first row while on it, to the last row.
    ASSERT_TRUE(q.exec(select));
    ASSERT_TRUE(q.first());
    // Already on the first row, so this must succeed without fetching; a fetch would move on to 2.
    ASSERT_TRUE(q.first());
    EXPECT_EQ(q.value(0).toInt(), 1);
    // Positions count from 0, so position 2 is the row with id 3.
    ASSERT_TRUE(q.seek(2));
    EXPECT_EQ(q.value(0).toInt(), 3);
    ASSERT_TRUE(q.last());
    EXPECT_EQ(q.value(0).toInt(), 4);

    const struct
    {
        const char *move;
        // In the last case seek() to before the first row returns false by itself, so next()
        // decides: it has to fail, not carry on with id 3 as if that were the first row.
        std::function<bool(QSqlQuery &)> go;
    } backward[] = {
        {"previous", [](QSqlQuery &r) { return r.previous(); }},
        {"seek back", [](QSqlQuery &r) { return r.seek(0); }},
        {"relative seek back", [](QSqlQuery &r) { return r.seek(-1, true); }},
        {"first after reading on", [](QSqlQuery &r) { return r.first(); }},
        {"read again from the start", [](QSqlQuery &r) { return r.seek(QSql::BeforeFirstRow) || r.next(); }},
    };
    for (const auto &b : backward) {
        ASSERT_TRUE(q.exec(select));
        // Two rows read put the query at position 1, so that position 0 lies behind it for every
        // move in the table. Running the select again before each case clears what the last
        // failure left.
        ASSERT_TRUE(q.next() && q.next());
        EXPECT_FALSE(b.go(q)) << b.move << " returned row " << q.value(0).toInt();
        EXPECT_EQ(q.lastError().type(), QSqlError::StatementError) << b.move;
        EXPECT_TRUE(errorText(q).contains(QLatin1String("forward only"))) << b.move << ": " << errorText(q).toStdString();
    }
    c.exec(QStringLiteral("drop table drv_fwd"));
}

// Leaves a select half read on one connection while another commits three transactions, then asks
// the server for its oldest active transaction. Had the reader's transaction counted as active,
// that number would have stayed below those of the three later ones.
TEST(FbDriver, AHalfReadQueryOutsideATransactionDoesNotHoldBackTheOldestActiveTransaction)
{
    Conn reader(QStringLiteral("drv_oat_r")), writer(QStringLiteral("drv_oat_w"));
    writer.exec(QStringLiteral("create table drv_oat (id integer)"));
    writer.exec(QStringLiteral("insert into drv_oat select 1 from rdb$database union all select 2 from rdb$database"));
    QSqlQuery half = reader.query();
    ASSERT_TRUE(half.exec(QStringLiteral("select id from drv_oat order by id")));
    ASSERT_TRUE(half.next());

    // Others go on committing while the read waits half done.
    qint64 committed = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(writer.db().transaction());
        writer.exec(QStringLiteral("update drv_oat set id = id + 10"));
        // Asked before the commit, inside the open transaction, so it is the number of the
        // transaction that made this update; the last one is kept for the comparison.
        committed = writer.scalar(QStringLiteral("select current_transaction from rdb$database")).toLongLong();
        ASSERT_TRUE(writer.db().commit());
    }
    // The monitoring query runs in a new transaction, begun after the three commits, so its number
    // is higher than the last of theirs.
    ASSERT_TRUE(writer.db().transaction());
    QSqlQuery mon = writer.query();
    ASSERT_TRUE(mon.exec(QStringLiteral("select mon$oldest_active, mon$next_transaction from mon$database")) && mon.next())
        << errorText(mon).toStdString();
    EXPECT_GT(mon.value(0).toLongLong(), committed) << "next transaction " << mon.value(1).toLongLong();
    ASSERT_TRUE(writer.db().commit());

    // The half-read query reads on, as read committed reads do.
    ASSERT_TRUE(half.next()) << errorText(half).toStdString();
    // The table has two rows and both have been read. The end must come as a plain end, without an
    // error, as the next check shows.
    EXPECT_FALSE(half.next());
    EXPECT_FALSE(half.lastError().isValid()) << errorText(half).toStdString();
    // Ends the reader's use of the table before the other connection drops it.
    half.finish();
    writer.exec(QStringLiteral("drop table drv_oat"));
}

// The engine's refusals that users can mend are told in Russian: each case
// makes the engine answer for real, so the words matched are the engine's own.
TEST(FbDriver, EngineRefusalsUsersCanMendAreExplained)
{
    Conn a(QStringLiteral("drv_explain_a")), b(QStringLiteral("drv_explain_b"));
    a.exec(QStringLiteral("create table drv_explain (id integer not null primary key, "
                          "kod varchar(10) character set win1251)"));
    a.exec(QStringLiteral("insert into drv_explain values (1, 'a')"));
    // Returns the server's text from whichever step refuses, since some statements fail in
    // prepare() and others in exec(). The value is bound only if one was given, and "<no error>"
    // matches no expected explanation, so an unexpected success fails the case.
    auto failure = [](QSqlQuery &q, const QString &sql, const QVariant &value = QVariant()) {
        if (!q.prepare(sql))
            return q.lastError().databaseText();
        if (value.isValid())
            q.bindValue(0, value);
        return q.exec() ? QStringLiteral("<no error>") : q.lastError().databaseText();
    };
    const TempFirebird &fb = TempFirebird::shared();
    QFile::remove(fb.folder() + QStringLiteral("/notes.fdb"));
    {
        // The block closes the file, and so writes it out, before the server is asked to open it.
        QFile short_(fb.folder() + QStringLiteral("/notes.fdb"));
        ASSERT_TRUE(short_.open(QIODevice::WriteOnly));
        short_.write("not a database");
    }
    // The inner block destroys the handle before the connection is removed by name, as Qt
    // requires. The error text is taken before close().
    auto openFailure = [](const QString &path) {
        QString text;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(fb::driverName(), QStringLiteral("drv_explain_open"));
            db.setDatabaseName(path);
            db.setUserName(TempFirebird::user());
            db.setPassword(TempFirebird::password());
            text = db.open() ? QStringLiteral("<opened>") : db.lastError().databaseText();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("drv_explain_open"));
        return text;
    };
    // A new database without any tables, for the case that looks for a table of the program.
    const QString empty = fb.createFresh(QStringLiteral("drv_explain_empty.fdb"));

    ASSERT_TRUE(a.db().transaction());
    // Not committed, so b's update of the same row below meets a change in progress.
    a.exec(QStringLiteral("update drv_explain set kod = 'mine' where id = 1"));
    ASSERT_TRUE(b.db().transaction());
    QSqlQuery qb = b.query();
    const QString conflict = failure(qb, QStringLiteral("update drv_explain set kod = 'theirs' where id = 1"));
    // Both are ended before the table of cases is built, because its statements update the same
    // row through a. The conflict's text has already been kept.
    b.db().rollback();
    a.db().rollback();

    QSqlQuery q = a.query();
    // Building this table runs the statements, in the order written, so the server's answers have
    // been collected before the loop begins.
    const struct
    {
        const char *what;
        QString server;
        // Compared as a beginning, so an explanation may say more. The case of the long value
        // gives 15 letters to a column of 10, and both numbers must appear in the text.
        QString explained;
    } cases[] = {
        {"a file too short to be a database", openFailure(fb.folder() + QStringLiteral("/notes.fdb")),
         QStringLiteral("Файл не является базой данных Firebird или повреждён.")},
        {"a database without the program's tables",
         [&] {
             QString text;
             {
                 // The block ends the query and the handle before removeDatabase() is called on
                 // their name.
                 QSqlDatabase db = testfx::openFirebird(empty, QStringLiteral("drv_explain_empty"));
                 QSqlQuery e(db);
                 text = failure(e, QStringLiteral("select * from user_groups where name = ?"), QStringLiteral("A"));
             }
             QSqlDatabase::removeDatabase(QStringLiteral("drv_explain_empty"));
             return text;
         }(),
         QStringLiteral("В базе данных нет таблиц этой программы.")},
        {"a row another user is changing", conflict,
         QStringLiteral("Эту запись одновременно изменил другой пользователь. Обновите данные и повторите действие.")},
        {"a character outside WIN1251",
         failure(q, QStringLiteral("update drv_explain set kod = ? where id = 1"), QString::fromUtf8("\xF0\x9F\x98\x80")),
         QStringLiteral("В тексте есть знаки, которые база данных не может сохранить")},
        {"a value longer than its column",
         failure(q, QStringLiteral("update drv_explain set kod = ? where id = 1"), QStringLiteral("АБВГДЕЁЖЗИЙКЛМН")),
         QStringLiteral("Значение длиннее, чем допускает поле базы данных. Сократите его. Допустимо символов: 10, введено: 15.")},
        {"a filter value over 64 kB written into the statement",
         failure(q, QStringLiteral("select count(*) from drv_explain where kod like '") + QString(70000, QLatin1Char('y'))
                        + QLatin1Char('\'')),
         QStringLiteral("Значение слишком длинное для запроса к базе данных.")},
        {"a filter value over 64 kB given as a parameter",
         failure(q, QStringLiteral("select count(*) from drv_explain where kod like ?"), QString(70000, QLatin1Char('y'))),
         QStringLiteral("Значение слишком длинное для запроса к базе данных.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Without a second argument the explanation is in Russian; with false it is in English,
        // where the test asks only that there is one.
        const QString explained = fb::explainError(c.server);
        EXPECT_TRUE(explained.startsWith(c.explained)) << c.server.toStdString() << "\n=> " << explained.toStdString();
        EXPECT_FALSE(fb::explainError(c.server, false).isEmpty()) << "English too";
    }
    a.exec(QStringLiteral("drop table drv_explain"));
}
