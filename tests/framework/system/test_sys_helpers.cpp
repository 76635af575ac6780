// Archives, the exchange database, the window limit and finding tree nodes.
#include "error_of.h"
#include "fb_fixture.h"
#include "fw_main_session.h"
#include "fw_sql_object.h"
#include "sys_fixture.h"
#include "sys_helpers.h"
#include "ui_service.h"
#include "zip_archive.h"
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <zip.h>

namespace {

// Makes the parent folders first, so a test can name a nested path such as src/sub/b.txt at once;
// an existing file is emptied by WriteOnly. A failed ASSERT_TRUE leaves only this helper, and the
// calling test runs on.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A file that is missing or cannot be opened gives an empty array, just as an empty file does, so
// the tests compare with non-empty contents or a known size.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An archive with exactly the entry names given, as a hostile or careless
// packer would write them.
void rawArchive(const QString &path, const QStringList &names)
{
    int err = 0;
    // ZIP_TRUNCATE drops what an archive of that name held before. The loops below reuse bad.zip
    // and get just the names of the current round.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    // libzip reads the buffer only in zip_close, and the last argument 0 of zip_source_buffer
    // tells it not to free the data, so the bytes must live that long. The length leaves out the
    // closing zero: 7 bytes.
    static const char data[] = "payload";
    for (const QString &n : names) {
        zip_source_t *src = zip_source_buffer(z, data, sizeof data - 1, 0);
        // Returns the index of the new entry, or -1 on failure, so 0 is a success. The archive
        // takes over the source once it is added; freeing it here as well would free it twice.
        ASSERT_GE(zip_file_add(z, n.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8), 0) << n.toStdString();
    }
    // The archive reaches the disk only in zip_close, so its result decides whether the test has a
    // file to work with.
    ASSERT_EQ(zip_close(z), 0);
}

// Walks the subfolders too and gives paths relative to the folder. They are sorted because
// QDirIterator promises no order. A folder that does not exist gives an empty list, so the result
// also serves as a check that nothing was extracted.
QStringList filesUnder(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Reports of the main session's progress event, as text|percent.
struct ProgressLog
{
    // Takes the place of the main session and hooks its event. The lambda keeps a pointer to this
    // object, so the log must not be copied or moved while it is hooked.
    explicit ProgressLog(TDMSession *s) : session(s)
    {
        SetMainSession(s);
        s->OnProgress = [this](TFWObject *, const QString &t, int, int p, bool &) { lines << t + QLatin1Char('|') + QString::number(p); };
    }
    // Unhooks the event before the lines go, since the lambda would otherwise write into a
    // destroyed log. The session has to outlive the log; in the test it is a member of the fixture
    // and the log a local variable.
    ~ProgressLog()
    {
        session->OnProgress = nullptr;
        SetMainSession(nullptr);
    }
    TDMSession *session;
    QStringList lines;
};

// Archives need no database: the main session only carries the progress event and the user's name.
class Archives : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    TDMSession main;
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
};

class SysHelpers : public SysDatabaseTest
{
};

// Packs by the mask *.txt, so c.log has to stay out, and unpacks each round into its own folder:
// files of the plain round cannot hide a failure of the one with a password.
TEST_F(Archives, ArchivesRoundTripWithAndWithoutPassword)
{
    writeFile(path("src/a.txt"), "первый");
    writeFile(path("src/sub/b.txt"), QByteArray(100000, 'x'));
    writeFile(path("src/c.log"), "skip");
    ProgressLog log(&main);
    for (const QString &password : {QString(), QStringLiteral("пароль1")}) {
        const QString archive = path("out.zip");
        QFile::remove(archive);
        ZipFiles(archive, path("src"), QStringLiteral("*.txt"), password, true);
        EXPECT_EQ(ZipEntryNames(archive), QStringList({QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")}));
        QString items;
        const QString target = path(password.isEmpty() ? "plain" : "secret");
        UnzipFiles(archive, target, QStringLiteral("*.*"), items, password);
        // The extracted names come back through items, joined by commas without blanks and with
        // the subfolder kept.
        EXPECT_EQ(items, QStringLiteral("a.txt,sub/b.txt"));
        EXPECT_EQ(readFile(target + QStringLiteral("/a.txt")), QByteArray("первый"));
        EXPECT_EQ(readFile(target + QStringLiteral("/sub/b.txt")).size(), 100000);
        if (!password.isEmpty()) {
            // Traditional encryption: without the password, or with a wrong one, nothing comes out.
            for (const QString &wrong : {QString(), QStringLiteral("другой")}) {
                const QString other = path("wrong");
                EXPECT_FALSE(errorOf([&] { UnzipFiles(archive, other, QStringLiteral("*"), items, wrong); }).isEmpty());
                // The error alone would not show a file left half written, so the target folder is
                // checked as well.
                EXPECT_TRUE(filesUnder(other).isEmpty());
            }
        }
    }
    // The progress went through the main session's event and was ended.
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Добавление  |100")));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Inflating|100")));
    // The last calls in the loop are unpackings refused for a wrong password, so even after a
    // failure the progress must not be left standing at some text.
    EXPECT_EQ(log.lines.last(), QStringLiteral("|0"));
    // Only the names: each file under its own name.
    ZipFileList(path("list.zip"), {path("src/sub/b.txt"), path("src/c.log")}, QString());
    EXPECT_EQ(ZipEntryNames(path("list.zip")), QStringList({QStringLiteral("b.txt"), QStringLiteral("c.log")}));
    // A missing archive extracts nothing.
    QString items = QStringLiteral("stale");
    // The text put into items beforehand shows that the call clears it; otherwise a caller could
    // take the names of an earlier archive for the result. No error is expected either.
    UnzipFiles(path("none.zip"), path("none"), QStringLiteral("*"), items, QString());
    EXPECT_EQ(items, QString());
}

TEST_F(Archives, AnExistingArchiveIsNeverReportedWritten)
{
    writeFile(path("src/a.txt"), "new");
    writeFile(path("old.zip"), "the old archive");
    EXPECT_EQ(errorOf([&] { ZipFiles(path("old.zip"), path("src"), QStringLiteral("*"), QString(), false); }),
              QStringLiteral("Файл ") + path("old.zip") + QStringLiteral(" уже существует"));
    EXPECT_EQ(readFile(path("old.zip")), QByteArray("the old archive"));
    // A file that cannot be read leaves the old archive as it was, and no stray file.
    EXPECT_EQ(errorOf([&] { WriteZip(path("old.zip"), {{QStringLiteral("x"), path("src/none")}}, QString(), {}, true); }),
              QStringLiteral("Ошибка при обработке x"));
    EXPECT_EQ(readFile(path("old.zip")), QByteArray("the old archive"));
    // Only plain files are listed, so the src folder does not count and old.zip must be the single
    // name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.zip")});
    // Replacing puts the complete new archive in its place.
    ZipFileList(path("old.zip"), {path("src/a.txt")}, QString());
    // The earlier contents were plain text and no archive, so reading an entry name back also
    // shows that nothing of them was kept.
    EXPECT_EQ(ZipEntryNames(path("old.zip")), QStringList{QStringLiteral("a.txt")});
}

TEST_F(Archives, EntriesThatLeaveTheFolderRefuseTheArchiveBeforeAnythingIsWritten)
{
    // A step up at the start, an absolute path, a drive letter, and steps up hidden behind a
    // folder: sub/../../up.txt goes one level down and two up, ending one above the target. The
    // backslash forms matter where the backslash separates folders.
    const QStringList hostile = {QStringLiteral("../evil.txt"), QStringLiteral("/abs.txt"),
                                 QStringLiteral("C:\\win.txt"), QStringLiteral("sub/../../up.txt"),
                                 QStringLiteral("sub\\..\\..\\up2.txt")};
    for (const QString &bad : hostile) {
        const QString archive = path("bad.zip");
        // The bad name stands between two good ones. An unpacker that checked each name only when
        // its turn came would already have written fine.txt.
        rawArchive(archive, {QStringLiteral("fine.txt"), bad, QStringLiteral("expimp.gdb")});
        // The target lies one level below the folder that is searched afterwards, so ../evil.txt,
        // which would land in target/evil.txt, is noticed there.
        const QString target = path("target/inner");
        QString items;
        EXPECT_TRUE(errorOf([&] { UnzipFiles(archive, target, QStringLiteral("*"), items, QString()); })
                        .contains(QStringLiteral("недопустимое имя файла")))
            << bad.toStdString();
        EXPECT_TRUE(filesUnder(path("target")).isEmpty()) << bad.toStdString();
        EXPECT_FALSE(QFile::exists(path("evil.txt")));
    }
    // Two dots count only as a whole part of the path: in a..b.txt and ..x they belong to an
    // ordinary name.
    for (const QString &fine : {QStringLiteral("a/b.txt"), QStringLiteral("a..b.txt"), QStringLiteral("..x")})
        EXPECT_TRUE(IsSafeZipEntry(fine)) << fine.toStdString();
}

TEST_F(Archives, ExchangeDatabaseIsSavedAskingBeforeReplacingAndDeletedOnlyWhenArchived)
{
    const QString folder = path("exchange");
    // No session is given, as this test deals with the files alone.
    SetExchangeDatabase(nullptr, folder);
    const QString db = folder + QStringLiteral("/expimp.gdb");
    writeFile(db, QByteArray(5000, 'd'));
    writeFile(path("saves/day.zip"), "older day");
    ScriptedUi ui;
    SetMainSession(&main);
    main.UserName = QStringLiteral("ANNA");
    // With No the older day.zip stays, and the database goes into a new file named after the user:
    // ANNA, a group of four digits and five groups of two.
    ui.answers = {UiButton::No};
    const QString saved = SaveExchangeDatabase(path("saves"), true, QStringLiteral("day"));
    ASSERT_EQ(ui.questions().size(), 1);
    EXPECT_EQ(ui.questions().at(0), QStringLiteral("Файл ") + path("saves/day.zip") + QStringLiteral(" существует. Перетереть?"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/saves/ANNA_\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.zip$")).match(saved).hasMatch())
        << saved.toStdString();
    EXPECT_EQ(readFile(path("saves/day.zip")), QByteArray("older day"));
    EXPECT_FALSE(QFile::exists(db));
    // The size tells which database was packed, 5000 bytes here and 7000 in the next step. On an
    // empty list value(0) gives a default entry, so the check fails instead of crashing.
    EXPECT_EQ(ZipEntries(saved).value(0).Size, 5000);

    // Yes replaces the file with the new archive.
    writeFile(db, QByteArray(7000, 'e'));
    ui.answers = {UiButton::Yes};
    // The folder is given with a slash at its end, which must not appear twice in the returned
    // path.
    EXPECT_EQ(SaveExchangeDatabase(path("saves/"), true, QStringLiteral("day")), path("saves/day.zip"));
    EXPECT_EQ(ZipEntries(path("saves/day.zip")).value(0).Size, 7000);
    // The deletion also prepares the next step, which needs the database to be missing.
    EXPECT_FALSE(QFile::exists(db));

    // Nothing to pack, or a name taken already: an error, and the database stays.
    EXPECT_EQ(errorOf([&] { SaveExchangeDatabase(path("saves"), true, QString()); }),
              QStringLiteral("Файл ") + db + QStringLiteral(" не найден!"));
    writeFile(db, "x");
    // A No is waiting in case a question comes, yet day.zip must be replaced: choosing the file in
    // the dialog is consent enough.
    ui.answers = {UiButton::No};
    ui.files = {path("saves/day.zip")};
    // Through the save dialog: the chosen file is replaced and the user told.
    EXPECT_EQ(SaveExchangeDatabase(path("saves"), false), path("saves/day.zip"));
    EXPECT_EQ(ui.messages().last(), QStringLiteral("База сохранена в файл ") + path("saves/day.zip"));
    EXPECT_FALSE(QFile::exists(db));
    writeFile(db, "y");
    // The folder nowhere does not exist. Through the dialog the failure is a message and an empty
    // result, where the call without a dialog above raised an error.
    ui.files = {path("nowhere/x.zip")};
    EXPECT_EQ(SaveExchangeDatabase(path("saves"), false), QString());
    EXPECT_EQ(ui.messages().last(), QStringLiteral("Ошибка при сохранении базы в ") + path("nowhere/x.zip"));
    EXPECT_TRUE(QFile::exists(db));
    SetMainSession(nullptr);
}

TEST_F(Archives, OnlyTheDatabaseIsTakenFromAnExchangeArchive)
{
    const QString folder = path("exchange");
    QDir().mkpath(folder);
    SetExchangeDatabase(nullptr, folder);
    ScriptedUi ui;
    // The database is recognised whatever the case of its name and keeps its spelling on disk;
    // readme.txt is left in the archive.
    rawArchive(path("in.zip"), {QStringLiteral("readme.txt"), QStringLiteral("EXPIMP.GDB")});
    EXPECT_TRUE(UnpackExchangeDatabase(path("in.zip")));
    EXPECT_EQ(filesUnder(folder), QStringList{QStringLiteral("EXPIMP.GDB")});
    // The folder must be empty again, or the checks below would find this file and not what the
    // refused archives left.
    QFile::remove(folder + QStringLiteral("/EXPIMP.GDB"));
    // The right name behind a step up, the right name beside an absolute path, and an archive
    // without the database. In the second case the good entry must not be extracted either.
    for (const QStringList &names : {QStringList{QStringLiteral("../expimp.gdb")},
                                     QStringList{QStringLiteral("expimp.gdb"), QStringLiteral("/etc/x")},
                                     QStringList{QStringLiteral("other.gdb")}}) {
        rawArchive(path("bad.zip"), names);
        ui.clear();
        EXPECT_FALSE(UnpackExchangeDatabase(path("bad.zip")));
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Не могу разархивировать ") + path("bad.zip") +
                                             QStringLiteral(" в каталог ") + folder});
        EXPECT_TRUE(filesUnder(dir.path() + QStringLiteral("/exchange")).isEmpty());
    }
}

TEST_F(Archives, EmptyExchangeDatabaseIsRestoredAndConnected)
{
    // empty_db.zip beside the program holds an empty database.
    const QString empty = testfx::TempFirebird::shared().createFresh(QStringLiteral("empty_exchange.fdb"));
    const QString program = path("program");
    QDir().mkpath(program);
    // The entry name is given apart from the source path, so empty_exchange.fdb is stored under
    // the name that the exchange session opens.
    WriteZip(program + QStringLiteral("/empty_db.zip"), {{QStringLiteral("expimp.gdb"), empty}});
    // The program folder is a global setting, kept here and put back at the end for the tests that
    // follow.
    const QString savedFolder = ProgramFolder();
    SetProgramFolder(program);
    const QString folder = path("exchange");
    QDir().mkpath(folder);
    std::unique_ptr<TSDSession> exchange(static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession()));
    // The path names a file that does not exist yet. The restoring has to put it there before it
    // can connect.
    exchange->Params = {QStringLiteral("USER NAME=") + testfx::TempFirebird::user(),
                        QStringLiteral("PASSWORD=") + testfx::TempFirebird::password(),
                        QStringLiteral("REMOTE DATABASE=") + folder + QStringLiteral("/expimp.gdb")};
    // The unique_ptr stays the owner; the registered pointer is taken back at the end, before the
    // session is destroyed.
    SetExchangeDatabase(exchange.get(), folder);
    SetMainSession(&main);
    main.UserName = QStringLiteral("BORIS");
    RestoreEmptyExchangeDatabase();
    EXPECT_TRUE(exchange->Connected());
    EXPECT_EQ(exchange->UserName, QStringLiteral("BORIS"));
    // Restoring again first lets go of the database.
    RestoreEmptyExchangeDatabase();
    EXPECT_TRUE(exchange->Connected());
    // Identifiers reserved in the old file are not handed out in the new one.
    IDAllocation().BlockOf(exchange->DatabaseKey()) = TIDBlock{5000, 6000};
    RestoreEmptyExchangeDatabase();
    // The key itself has to be gone from Blocks, so the next request cannot go on from 5000.
    EXPECT_FALSE(IDAllocation().Blocks.contains(exchange->DatabaseKey()));
    exchange->Disconnect();
    QFile::remove(program + QStringLiteral("/empty_db.zip"));
    // With empty_db.zip removed the restoring fails, and the present database must still be in its
    // place: it may not be given up before the new one is at hand.
    EXPECT_EQ(errorOf([] { RestoreEmptyExchangeDatabase(); }), QStringLiteral("Ошибка при восстановлении пустой базы"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/expimp.gdb")));
    SetExchangeDatabase(nullptr, QString());
    SetMainSession(nullptr);
    SetProgramFolder(savedFolder);
}

TEST_F(SysHelpers, TreeNodesAreFoundDepthFirstByNumberAndFilter)
{
    TDMSession *s = admin.get();
    // B lies under A, while C is a later sibling of A and shares the number 6200 with B, so the
    // order of the search decides which of the two is found.
    TpdTree *a = sysfx::addNode(s, -1, QStringLiteral("A"), 6100);
    TpdTree *b = sysfx::addNode(s, a->GetID(), QStringLiteral("B"), 6200);
    TpdTree *c = sysfx::addNode(s, -1, QStringLiteral("C"), 6200);
    c->SetFilterName(QStringLiteral("rooms"));
    c->Save();
    s->Commit();
    std::unique_ptr<TpdTree> root(TPDObject::CreateById<TpdTree>(s, -1));
    // A node before its children, the children before later siblings.
    EXPECT_EQ(FindTreeNodeFrom(root.get(), 6200)->GetID(), b->GetID());
    // B comes first in the order but has no filter name, so the search has to pass it and go on to
    // C.
    EXPECT_EQ(FindTreeNodeFrom(root.get(), 6200, QStringLiteral("rooms"))->GetID(), c->GetID());
    EXPECT_EQ(FindTreeNodeFrom(root.get(), 6200, QStringLiteral("halls")), nullptr);
    EXPECT_EQ(FindTreeNodeFrom(root.get(), 6300), nullptr);
    EXPECT_EQ(FindTreeNodeFrom(nullptr, 6100), nullptr);
    // The context only borrows the root, which the unique_ptr owns, so the pointer is reset below
    // before the tree is freed.
    LoginContext().Root = root.get();
    EXPECT_EQ(FindTreeNode(6100)->GetID(), a->GetID());
    LoginContext().Root = nullptr;
    EXPECT_EQ(FindTreeNode(6100), nullptr);
}

} // namespace
