// Creating a database file in either write mode and switching the mode later.
#include "fb_database.h"
#include "fb_fixture.h"
#include "veltra_error.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testfx::TempFirebird;

namespace {
// The first row of a select, read on a connection of its own that is closed afterwards.
QVariantList firstRow(const QString &Path, const QString &Sql)
{
    // The counter gives each call a connection name of its own: write-mode-1, then write-mode-2,
    // and so on.
    static int n = 0;
    const QString name = QStringLiteral("write-mode-%1").arg(++n);
    QVariantList row;
    {
        // The inner block ends the life of db and q before removeDatabase runs; Qt warns that the
        // connection is still in use if a handle or query outlives it.
        QSqlDatabase db = testfx::openFirebird(Path, name);
        QSqlQuery q(db);
        // A failed query and an empty result both leave the list empty, so callers must check
        // before indexing.
        if (q.exec(Sql) && q.next())
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return row;
}

// Gives 1 for forced and 0 for buffered writes. When no row could be read it gives -1, which
// equals neither, so a failed read can't pass for a mode.
int forcedWrites(const QString &Path)
{
    const QVariantList row = firstRow(Path, QStringLiteral("select mon$forced_writes from mon$database"));
    return row.isEmpty() ? -1 : row[0].toInt();
}
} // namespace

// The cases start in opposite modes: the first must read 1 then 0, the second 0 then 1. A create
// or switch that ignored its mode argument would fail one of them.
TEST(FirebirdWriteMode, DatabaseIsCreatedInTheModeAskedAndSwitchesBothWays)
{
    TempFirebird::shared(); // the engine's lock folder of the test program
    QTemporaryDir dir;
    const auto Forced = fb::WriteMode::Forced, Buffered = fb::WriteMode::Buffered;
    const struct
    {
        const char *file;  // a Cyrillic folder too: names reach the engine as UTF-8
        fb::WriteMode created;
        fb::WriteMode switched;
    } cases[] = {
        {"forced.fdb", Forced, Buffered},
        {"\xd0\x91\xd0\xb0\xd0\xb7\xd0\xb0/buffered.fdb", Buffered, Forced},
    };
    for (const auto &c : cases) {
        // Only the path is built here. The second case's subfolder is not made by the test, so
        // createDatabase has to make it.
        const QString path = dir.filePath(QString::fromUtf8(c.file));
        const auto flag = [](fb::WriteMode m) { return m == fb::WriteMode::Forced ? 1 : 0; };
        fb::createDatabase(path, TempFirebird::user(), TempFirebird::password(), QStringLiteral("WIN1251"), 8192,
                           c.created);
        // Stops the whole test, as the later steps need the file.
        ASSERT_TRUE(QFileInfo::exists(path)) << c.file;
        EXPECT_EQ(forcedWrites(path), flag(c.created)) << c.file;
        fb::setWriteMode(path, TempFirebird::user(), TempFirebird::password(), c.switched);
        EXPECT_EQ(forcedWrites(path), flag(c.switched)) << c.file;
        // The database keeps what the create call gave it.
        EXPECT_EQ(firstRow(path, QStringLiteral("select trim(rdb$character_set_name), mon$page_size, mon$sql_dialect "
                                                "from rdb$database cross join mon$database")),
                  (QVariantList{QStringLiteral("WIN1251"), 8192, 3}))
            << c.file;
    }
}

// ADD_FAILURE is reached only when the call before it returns without throwing.
TEST(FirebirdWriteMode, FailuresNameTheDatabaseAndTheReason)
{
    TempFirebird::shared();
    QTemporaryDir dir;
    const QString existing = TempFirebird::shared().createFresh(QStringLiteral("existing.fdb"));
    const QString missing = dir.filePath(QStringLiteral("missing.fdb"));
    try {
        fb::createDatabase(existing, TempFirebird::user(), TempFirebird::password());
        ADD_FAILURE() << "an existing file was replaced";
    } catch (const EVeltraError &e) {
        // Only the start of the message is compared, so the reason after the path may vary.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Не удалось создать базу данных ") + existing))
            << e.message().toStdString();
    }
    try {
        fb::setWriteMode(missing, TempFirebird::user(), TempFirebird::password(), fb::WriteMode::Forced);
        ADD_FAILURE() << "a missing file was opened";
    } catch (const EVeltraError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Не удалось изменить режим записи базы данных ") + missing))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Файл базы данных не найден"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(missing)) << "nothing is created";
}
