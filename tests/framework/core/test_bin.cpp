// The packed resource store: file format, name keys, merging and damaged files.
#include "codepage.h"
#include "fw_bin.h"
#include "veltra_error.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using Records = QList<QPair<QByteArray, QByteArray>>;

// Windows-1251 uses one byte per Cyrillic letter, so sizes and offsets computed from these arrays
// are byte counts in the file.
QByteArray w(const QString &s) { return toWin1251(s); }

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failure here leaves only writeAll; the calling test carries on. The file is flushed and
    // closed when f goes out of scope.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each test gets its own temporary folder, removed afterwards, so tests can reuse file names.
class StoreTest : public ::testing::Test
{
protected:
    QString file(const QString &name) const { return dir.filePath(name); }
    // Returns the path so that the call can be passed straight to LoadFromFile or readAll.
    QString pack(const QString &name, const Records &records)
    {
        const QString path = file(name);
        WriteStoreRecords(path, records);
        return path;
    }
    QTemporaryDir dir;
};

} // namespace

// The cases pin down the rules together: a pair of equal separators becomes one backslash, leading
// separators go, and letters are upper-cased, Cyrillic included.
TEST(StoreNames, NormalizeName)
{
    const struct { const char *in, *out; } cases[] = {
        {"", ""},
        {"\\/\\//", ""},                      // only separators: empty, no failure
        {"sql\\org\\a.sql", "SQL\\ORG\\A.SQL"},
        {"\\\\sql//org\\\\A.SQL", "SQL\\ORG\\A.SQL"},
        {"/\\Reports.list", "REPORTS.LIST"},
        {"a/b", "A/B"},                       // a single slash is kept: another name
        {"a///b", "A\\/B"},                   // one pass, left to right
        {"a\\\\\\b", "A\\\\B"},               // three backslashes: one pair replaced
        {"Отчёты\\счёт.txt", "ОТЧЁТЫ\\СЧЁТ.TXT"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TVeltraBin::NormalizeName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(StoreTest, NamesDifferingInCaseAndSeparatorsAreOneEntry)
{
    TVeltraBin bin;
    // Both names normalise to SQL\ORG\A.SQL, so the second record replaces the first and "y" is
    // what remains.
    bin.LoadFromFile(pack("a.bin", {{"SQL\\ORG\\a.sql", "x"}, {"\\\\sql//org\\\\A.SQL", "y"}}));
    ASSERT_EQ(bin.Count(), 1);
    EXPECT_EQ(bin.KeyAt(0), QStringLiteral("SQL\\ORG\\A.SQL"));
    EXPECT_EQ(bin.GetText("sql\\org\\a.sql"), QStringLiteral("y"));
    EXPECT_TRUE(bin.Exists("/Sql\\Org\\a.SQL"));
    // Single forward slashes are not turned into backslashes, so this is a different key. Asking
    // for its text gives an empty string, not an error.
    EXPECT_FALSE(bin.Exists("SQL/ORG/A.SQL"));
    EXPECT_EQ(bin.GetText("SQL/ORG/A.SQL"), QString());
}

TEST_F(StoreTest, LaterFileWinsAndEmptyContentRemoves)
{
    TVeltraBin bin;
    bin.LoadFromFile(pack("1.bin", {{"a", "first"}, {"b", "keep"}, {"c", "gone"}}));
    // "A" replaces "a", the empty "c" removes the earlier entry, and the empty "d" adds nothing,
    // which leaves a and b.
    bin.LoadFromFile(pack("2.bin", {{"A", "second"}, {"c", ""}, {"d", ""}}));
    EXPECT_EQ(bin.GetText("a"), QStringLiteral("second"));
    EXPECT_EQ(bin.GetText("b"), QStringLiteral("keep"));
    EXPECT_FALSE(bin.Exists("c"));
    EXPECT_FALSE(bin.Exists("d"));
    EXPECT_EQ(bin.Count(), 2);
}

TEST_F(StoreTest, FileIsScrambledAndLaidOutAsLengthPrefixedRecords)
{
    const QByteArray name = w(QStringLiteral("Отчёт\\list.sql"));
    const QByteArray content = w(QStringLiteral("select * from org -- Организации"));
    const QByteArray raw = readAll(pack("s.bin", {{name, content}}));
    // Two 4-byte lengths plus the data. The name is 14 bytes and the content 32, so the file has
    // 54 bytes, with the content length at offset 18 and the content at 22.
    ASSERT_EQ(raw.size(), 8 + name.size() + content.size());
    EXPECT_EQ(qFromLittleEndian<qint32>(raw.constData()), name.size());
    EXPECT_EQ(qFromLittleEndian<qint32>(raw.constData() + 4 + name.size()), content.size());
    // Only the ASCII parts are searched for; finding them would mean that the data was stored in
    // plain form.
    EXPECT_FALSE(raw.contains("list.sql"));
    EXPECT_FALSE(raw.contains("select"));
    // Names and contents use different keys.
    const char *const n0 = raw.constData() + 4, *const c0 = raw.constData() + 8 + name.size();
    // XOR of a stored byte with its plain byte gives the key byte, and the two first key bytes
    // have to differ.
    EXPECT_NE(char(n0[0] ^ name[0]), char(c0[0] ^ content[0]));
}

TEST_F(StoreTest, SaveAndLoadKeepEveryByte)
{
    // Covers all byte values, zero and line ends included, so cutting at a zero byte or converting
    // the content as text would show up.
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary.append(char(i));
    TVeltraBin out;
    out.AddEntry(QStringLiteral("Шаблоны\\bytes.frf"), binary);
    out.AddEntry(QStringLiteral("text.sql"), w(QStringLiteral("Ёлка\r\n")));
    out.SaveToFile(file("out.bin"));

    TVeltraBin in;
    in.LoadFromFile(file("out.bin"));
    EXPECT_EQ(in.GetBytes(QStringLiteral("шаблоны\\BYTES.FRF")), binary);
    EXPECT_EQ(in.GetText("TEXT.SQL"), QStringLiteral("Ёлка\r\n"));
    EXPECT_EQ(in.GetBytes("text.sql"), w(QStringLiteral("Ёлка\r\n")));
}

TEST_F(StoreTest, DamagedFileIsReportedAndChangesNothing)
{
    // The records take 10 and 12 bytes, so the second starts at 10 and the file ends at 22. The
    // cuts below leave 12, 15, 19 and 21 bytes.
    const QByteArray good = readAll(pack("good.bin", {{"a", "1"}, {"bb", "22"}}));
    // Cut inside the name length, the name, the content length and the content of the second record.
    const int first = 4 + 1 + 4 + 1;
    QByteArray negative = good;
    // Lengths are stored unscrambled, so the negative value can be written straight over the
    // second record's name length.
    qToLittleEndian<qint32>(-5, negative.data() + first);
    const struct { const char *what; QByteArray bytes; } cases[] = {
        {"name length", good.left(first + 2)},
        {"name", good.left(first + 4 + 1)},
        {"content length", good.left(first + 4 + 2 + 3)},
        {"content", good.left(good.size() - 1)},
        {"negative length", negative},
    };
    for (const auto &c : cases) {
        TVeltraBin bin;
        // The base store has its own "a", so merging the intact first record of the bad file would
        // turn "base" into "1".
        bin.LoadFromFile(pack("base.bin", {{"a", "base"}, {"x", "kept"}}));
        const QString path = file("bad.bin");
        writeAll(path, c.bytes);
        try {
            bin.LoadFromFile(path);
            // Reached only if the load did not raise; it records a failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "no error for a cut " << c.what;
        } catch (const EVeltraError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Файл %1 повреждён").arg(path)) << c.what;
        }
        // The whole record before the cut is not merged either.
        EXPECT_EQ(bin.GetText("a"), QStringLiteral("base")) << c.what;
        EXPECT_EQ(bin.GetText("x"), QStringLiteral("kept")) << c.what;
        EXPECT_EQ(bin.Count(), 2) << c.what;
    }
}

TEST_F(StoreTest, EmptyFileLoadsNothingAndMissingFileRaises)
{
    TVeltraBin bin;
    // A file of zero bytes is a valid store with no records, unlike one cut inside a record.
    writeAll(file("empty.bin"), QByteArray());
    bin.LoadFromFile(file("empty.bin"));
    EXPECT_EQ(bin.Count(), 0);
    EXPECT_THROW(bin.LoadFromFile(file("missing.bin")), EVeltraError);
}

TEST_F(StoreTest, StreamIsOwnedByTheStoreUntilTheNextCall)
{
    TVeltraBin bin;
    bin.LoadFromFile(pack("st.bin", {{"a.txt", w(QStringLiteral("Привет"))}}));
    QIODevice *first = bin.GetStream("A.TXT");
    ASSERT_TRUE(first->isReadable());
    EXPECT_EQ(first->readAll(), w(QStringLiteral("Привет")));
    // QPointer becomes null when its object is destroyed, so it can show that the next GetStream
    // call deleted the first stream. The raw pointer must not be used after that call.
    QPointer<QObject> watch(first);
    QIODevice *absent = bin.GetStream("none.txt");
    EXPECT_TRUE(watch.isNull());
    // An unknown name still yields a stream, just an empty one, so callers need no null check.
    ASSERT_NE(absent, nullptr);
    EXPECT_EQ(absent->readAll(), QByteArray());
}

TEST_F(StoreTest, StoreFileExistsFollowsTheSwitch)
{
    QDir(dir.path()).mkpath("Reports/Sub");
    writeAll(file("Reports/Sub/Disk.list"), "1\tx\r\n");
    // Backslashes and changed letter case are deliberate: the disk lookup has to find
    // Reports/Sub/Disk.list all the same.
    const QString onDisk = dir.path() + QStringLiteral("\\reports\\SUB\\disk.list");
    TVeltraBin &store = VeltraStore();
    // This store is shared by the whole process, so it is cleared here and again at the end to
    // keep entries from other tests out.
    store.Clear();
    store.AddEntry("Reports\\Store.list", "1\ty");

    ASSERT_TRUE(UseVeltraStore());
    EXPECT_TRUE(StoreFileExists("reports\\store.list"));
    // With the switch on, the default call looks in the store alone; passing false makes it look
    // on disk.
    EXPECT_FALSE(StoreFileExists(onDisk));
    EXPECT_TRUE(StoreFileExists(onDisk, false));
    EXPECT_FALSE(StoreFileExists(file("Reports/Sub/none.list"), false));

    SetUseVeltraStore(false);
    // With the switch off the disk is searched even when true is passed.
    EXPECT_TRUE(StoreFileExists(onDisk, true));
    EXPECT_FALSE(StoreFileExists("reports\\store.list", true));
    // Later tests expect the switch to be on. The checks after the switch goes off are EXPECTs, so
    // a failed one does not skip this line.
    SetUseVeltraStore(true);
    store.Clear();
}

TEST_F(StoreTest, PackerPacksAFolderWithRelativeNames)
{
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/veltra-binpack");
    // The tool is a separate program looked up relative to the test binary, so its absence skips
    // the test and does not fail it.
    if (!QFile::exists(tool))
        GTEST_SKIP() << "veltra-binpack is not built";
    QDir(dir.path()).mkpath(QStringLiteral("src/SQL/ORG"));
    QDir(dir.path()).mkpath(QStringLiteral("src/Отчёты"));
    writeAll(file("src/SQL/ORG/list.sqlib"), "select 1");
    writeAll(file(QStringLiteral("src/Отчёты/Счёт.info")), w(QStringLiteral("1\tСумма")));

    QProcess p;
    p.start(tool, {file("out.bin"), file("src")});
    // The exit code means something only after the process has ended, hence the wait of up to 30
    // seconds first.
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    // Reads the raw records, where names keep their letter case and are relative to src with
    // backslashes. Loading the same file into a store then makes lookup ignore case.
    const Records records = ReadStoreRecords(file("out.bin"));
    QStringList names;
    for (const auto &r : records)
        names.append(fromWin1251(r.first));
    EXPECT_EQ(names, (QStringList{QStringLiteral("SQL\\ORG\\list.sqlib"), QStringLiteral("Отчёты\\Счёт.info")}));
    TVeltraBin bin;
    bin.LoadFromFile(file("out.bin"));
    EXPECT_EQ(bin.GetText("sql\\org\\LIST.SQLIB"), QStringLiteral("select 1"));
    EXPECT_EQ(bin.GetText(QStringLiteral("отчёты\\счёт.INFO")), QStringLiteral("1\tСумма"));

    EXPECT_NE(QProcess::execute(tool, {file("x.bin"), file("no-such-folder")}), 0);
}
