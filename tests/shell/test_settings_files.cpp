// The settings files beside the executable and the archives unpacked at login.
#include "shell_archive.h"
#include "shell_fixture.h"
#include "shell_init.h"
#include "shell_login.h"
#include "shell_modules.h"
#include "shell_settings.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <zip.h>

using namespace shellfx;

namespace {
// Writes a zip with the given entries. Names are stored just as passed, which lets the tests build
// archives with entries such as ../outside.txt. The ASSERT macros return from this helper only, so
// a caller goes on after a failure.
void makeZip(const QString &File, const QList<QPair<QString, QByteArray>> &Entries)
{
    int err = 0;
    // ZIP_TRUNCATE discards an existing archive, so the same file name can be used again within a
    // test.
    zip_t *z = zip_open(QFile::encodeName(File).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto &[name, data] : Entries) {
        // libzip reads the buffer only at zip_close, so the data is copied to the heap. The last
        // argument of zip_source_buffer, 1, makes libzip release the copy with free(), which is
        // why it comes from malloc.
        auto *copy = static_cast<char *>(malloc(size_t(data.size())));
        memcpy(copy, data.constData(), size_t(data.size()));
        zip_source_t *src = zip_source_buffer(z, copy, zip_uint64_t(data.size()), 1);
        // A successful add passes the source to the archive; a negative result means the entry was
        // not added.
        ASSERT_GE(zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    // The file is written at this point, so errors in the data or the path show up here.
    ASSERT_EQ(zip_close(z), 0);
}
} // namespace

TEST(SettingsFiles, MainSettingsDefaultsAndValues)
{
    TempProgram f(false);
    // Makes sure there is no file: reading must then give the defaults without an error.
    QFile::remove(f.path(QStringLiteral("Settings.ini")));
    TMainSettings d = ReadMainSettings(f.path(QStringLiteral("Settings.ini")));
    EXPECT_EQ(d.RestoreFormNum, 0);
    EXPECT_EQ(d.RestoreFormUser, QString());
    EXPECT_EQ(d.Pdr, 0.0);
    EXPECT_EQ(d.Locale, 1049);

    // Written by hand on another system: other letter case, WIN1251 text.
    f.write(QStringLiteral("Settings.ini"),
            "[MAIN]\r\nrestoreformnum=3\r\nRestoreFormUser=\xc8\xe2\xe0\xed\r\nPdr=12\r\nLocale=abc\r\n");
    // The keys are found despite their letter case, and the four single bytes of the user name,
    // which are not valid UTF-8, come back as four Cyrillic letters.
    d = ReadMainSettings(f.path(QStringLiteral("Settings.ini")));
    EXPECT_EQ(d.RestoreFormNum, 3);
    EXPECT_EQ(d.RestoreFormUser, QStringLiteral("Иван"));
    EXPECT_EQ(d.Pdr, 12.0);
    EXPECT_EQ(d.Locale, 1049) << "a Locale that is no number keeps the default";
}

TEST(SettingsFiles, TitleFollowsLocale)
{
    // Title and flag must agree for every locale. 1049 is also what ReadMainSettings gives without
    // a file, so a program with no settings gets the longer title, as does 0.
    const struct { int locale; const char *title; bool russian; } cases[] = {
        {0, "Veltra - Аренда", true}, {1049, "Veltra - Аренда", true}, {1033, "Veltra", false}, {1058, "Veltra", false}};
    for (const auto &c : cases) {
        EXPECT_EQ(ApplicationTitle(c.locale), QString::fromUtf8(c.title)) << c.locale;
        EXPECT_EQ(IsRussianLocale(c.locale), c.russian) << c.locale;
    }
}

TEST(SettingsFiles, UpgradeIniDrivesTheUpdateCommands)
{
    TempProgram f(false);
    const QString file = f.path(QStringLiteral("upgrade.ini"));
    TUpgradeSettings u = ReadUpgradeSettings(file, QStringLiteral("3000"));
    EXPECT_FALSE(u.fileExists);
    EXPECT_EQ(u.app.url, QStringLiteral("http://"));
    EXPECT_EQ(u.app.version, QStringLiteral("3.2.1.1"));
    EXPECT_FALSE(u.ProgramUpdateEnabled());
    EXPECT_FALSE(u.ReportUpdateEnabled());
    EXPECT_FALSE(u.DatabaseUpdateEnabled());

    // An empty address no longer enables a command: only a real one does.
    f.write(QStringLiteral("upgrade.ini"), "[proxy]\ntype=PROXY\nserver=10.0.0.1\n[rep]\nurl=https://upd.example/rep.inf\n"
                                           "autocheck=1\n[db]\nurl=https://upd.example/db/\n");
    // Now that the file exists, the program version is the one passed in, while the reports, which
    // have no version in the file, fall back to 0.
    u = ReadUpgradeSettings(file, QStringLiteral("3.0.0.03000"));
    EXPECT_TRUE(u.fileExists);
    EXPECT_EQ(u.app.access, TUpdaterSettings::Proxy);
    EXPECT_EQ(u.app.proxyServer, QStringLiteral("10.0.0.1"));
    // The proxy section names just a type and a server; the port 8080 and the bypass address are
    // filled in for it.
    EXPECT_EQ(u.app.proxyPort, 8080);
    EXPECT_EQ(u.app.proxyBypass, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(u.httpProxyServer, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(u.app.version, QStringLiteral("3.0.0.03000"));
    EXPECT_EQ(u.rep.version, QStringLiteral("0"));
    // Each command depends on its own address: the file gives one for the reports and one for the
    // database, none for the program.
    EXPECT_FALSE(u.ProgramUpdateEnabled());
    EXPECT_TRUE(u.ReportUpdateEnabled());
    EXPECT_TRUE(u.rep.autoCheck);
    EXPECT_TRUE(u.DatabaseUpdateEnabled());

    f.write(QStringLiteral("upgrade.ini"), "[proxy]\ntype=prxy\n");
    u = ReadUpgradeSettings(file, QString());
    EXPECT_EQ(u.app.access, TUpdaterSettings::Proxy) << "a misspelt type keeps the design settings";
    EXPECT_EQ(u.app.proxyServer, QString());
    EXPECT_EQ(u.app.proxyBypass, QStringLiteral("127.0.0.1;"));
    f.write(QStringLiteral("upgrade.ini"), "[proxy]\ntype=Direct\n");
    EXPECT_EQ(ReadUpgradeSettings(file, QString()).app.access, TUpdaterSettings::Direct);
}

TEST(SettingsFiles, LoginIniKeepsEveryLineAndSkipsCommentsWhenLoading)
{
    TempProgram f(false);
    // Four lines: a module, a blank line, a comment and another module.
    f.write(QStringLiteral("login.ini"), "rental\r\n\r\n; bank\r\nstock\r\n");
    const QStringList lines = ReadLoginModuleLines(f.path(QStringLiteral("login.ini")));
    EXPECT_EQ(lines.size(), 4) << "the progress counts every line";
    QStringList modules;
    for (const QString &l : lines)
        if (IsModuleLine(l))
            modules << l;
    // The blank line and the comment are dropped by IsModuleLine, not by the reader, so four lines
    // give two modules in the order of the file.
    EXPECT_EQ(modules, QStringList({QStringLiteral("rental"), QStringLiteral("stock")}));
}

TEST(SettingsFiles, ModulesAreLoadedOnlyByBareName)
{
    // Dots, dashes and underscores are allowed inside a name, but either kind of slash, the name
    // .. and an empty name are refused.
    const struct { const char *name; bool bare; } cases[] = {
        {"rental", true}, {"sprstd_", true}, {"veltra-bank.2", true}, {"../evil", false}, {"/usr/lib/libx", false},
        {"sub/mod", false}, {"a\\b", false}, {"..", false}, {"", false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsBareModuleName(QString::fromUtf8(c.name)), c.bare) << c.name;

    TempProgram f(false);
    // Makes the temporary folder the program folder, from which ModuleLibraryPath builds its
    // result.
    use(f);
    EXPECT_EQ(ModuleLibraryPath(QStringLiteral("rental")), f.path(QStringLiteral("plugins/librental.so")));
    // The message is compared as well as the type, because a missing library raises the same
    // exception; only the text proves that the name itself was refused.
    try {
        LoadRuntimeModule(QStringLiteral("../../tmp/evil"));
        FAIL() << "a path was loaded";
    } catch (const EVeltraError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Недопустимое имя модуля: ../../tmp/evil"));
    }
    // A proper name without a library behind it fails too, and the failed attempt must not be
    // remembered as loaded.
    EXPECT_THROW(LoadRuntimeModule(QStringLiteral("nosuchmodule")), EVeltraError);
    EXPECT_FALSE(IsModuleLoaded(QStringLiteral("nosuchmodule")));
    EXPECT_TRUE(IsModuleLoaded(QStringLiteral("libsprstd.so"))) << "linked into the program";
}

TEST(SettingsFiles, AutoLoginPasswordIsWrittenScrambledAndPrivate)
{
    TempProgram f(false);
    const QString ini = f.exeIni();
    TAutoLogin a;
    a.Enable = true;
    a.Type = QStringLiteral("INTERBASE");
    a.GUser = QStringLiteral("Кассир");
    a.GPassWord = QStringLiteral("Пароль-7");
    WriteAutoLogin(ini, a);
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Looks at the raw text of the file, as ReadAutoLogin would give the password back readable.
    EXPECT_FALSE(text.contains(QStringLiteral("Пароль-7")));
    // Masks the two read bits of group and others; an empty result means that neither is set.
    EXPECT_EQ(QFileInfo(ini).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    const TAutoLogin r = ReadAutoLogin(ini);
    EXPECT_TRUE(r.Enable);
    EXPECT_EQ(r.Type, QStringLiteral("INTERBASE"));
    EXPECT_EQ(r.GUser, QStringLiteral("Кассир"));
    EXPECT_EQ(r.GPassWord, QStringLiteral("Пароль-7"));
    EXPECT_FALSE(r.PasswordInClear);

    // A password typed in by hand still works, and is reported as clear text.
    f.write(QFileInfo(ini).fileName(), "[AUTOLOGIN]\nEnable=1\nType=INTERBASE\nGUser=u\nGPassWord=plain\n");
    // The value is taken as it stands, and the flag tells the caller that it was not scrambled.
    const TAutoLogin clear = ReadAutoLogin(ini);
    EXPECT_EQ(clear.GPassWord, QStringLiteral("plain"));
    EXPECT_TRUE(clear.PasswordInClear);
    // A missing file is no error: automatic login is simply off.
    EXPECT_FALSE(ReadAutoLogin(f.path(QStringLiteral("missing.ini"))).Enable);

    // At the next start it is rewritten scrambled, the file private, every other line kept.
    f.write(QFileInfo(ini).fileName(), "; the till\n[IB]\nServerName=db1:/srv/v.fdb\n[AUTOLOGIN]\nEnable=1\nGUser=u\nGPassWord=plain\n");
    // Opens the file to group and others first, so that the check after the call proves the
    // permissions were changed by it.
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    ProtectIniPasswords(ini);
    QFile rewritten(ini);
    ASSERT_TRUE(rewritten.open(QIODevice::ReadOnly));
    const QString after = QString::fromUtf8(rewritten.readAll());
    EXPECT_FALSE(after.contains(QStringLiteral("plain")));
    // Compares the beginning of the file with its comment, foreign section and line ends, so
    // rewriting the password must leave the text before its section as it was.
    EXPECT_TRUE(after.startsWith(QStringLiteral("; the till\n[IB]\nServerName=db1:/srv/v.fdb\n"))) << after.toStdString();
    EXPECT_EQ(QFileInfo(ini).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    // The same password is read back, now without the clear-text flag, so the login works as
    // before the rewriting.
    const TAutoLogin protectedLogin = ReadAutoLogin(ini);
    EXPECT_EQ(protectedLogin.GPassWord, QStringLiteral("plain"));
    EXPECT_FALSE(protectedLogin.PasswordInClear);
    // A scrambled file open to others is closed.
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    // The password is already scrambled and needs no rewriting, but the permissions must be
    // corrected all the same.
    ProtectIniPasswords(ini);
    EXPECT_EQ(QFileInfo(ini).permissions() & QFileDevice::ReadOther, QFileDevice::Permissions());
}

TEST(SettingsFiles, SettingsXmlNewsAndFiscalRegister)
{
    // An image that is not a number gives -1, and a missing autolog attribute gives false.
    TSettingsXml x = ParseSettingsXml("<root><news><url caption=\"Новости\" image=\"x\" autolog=\"true\">https://a/</url>"
                                      "<url image=\"4\">https://b/</url></news></root>");
    ASSERT_TRUE(x.loaded);
    // Fatal, because the lines below index the list.
    ASSERT_EQ(x.news.size(), 2);
    EXPECT_EQ(x.news[0].caption, QStringLiteral("Новости"));
    EXPECT_EQ(x.news[0].image, -1);
    EXPECT_TRUE(x.news[0].autolog);
    EXPECT_EQ(x.news[1].image, 4);
    EXPECT_FALSE(x.news[1].autolog);
    EXPECT_EQ(x.frhost, QString()) << "no root/fr leaves the host empty";
    EXPECT_EQ(x.frport, 0);

    // The second document has no news; it shows that the three register fields are read from the
    // fr element.
    x = ParseSettingsXml("<root><fr><frhost>10.1.1.5</frhost><frport>4545</frport><frserv>S1</frserv></fr></root>");
    EXPECT_EQ(x.frhost, QStringLiteral("10.1.1.5"));
    EXPECT_EQ(x.frport, 4545);
    EXPECT_EQ(x.frserv, QStringLiteral("S1"));
    // Empty input does not throw; it is reported through loaded.
    EXPECT_FALSE(ParseSettingsXml(QByteArray()).loaded);
}

TEST(SettingsFiles, MissingSettingsStoreStopsWithTheTwoLines)
{
    TempProgram f(false);
    // Caught by hand and not with EXPECT_THROW, because the text matters too: it gives the file
    // name without its folder and asks for a new installation.
    try {
        ReadSettingsStore(f.path(QStringLiteral("settings.bin")));
        FAIL() << "no error";
    } catch (const ESettingsStoreMissing &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Файл настройки settings.bin не найден!\n"
                                              "Требуется повторная переустановка приложения!"));
    }
    // This folder comes with a settings.bin, which is read successfully but holds no register
    // port, so the port stays 0.
    TempProgram packed(true);
    const TSettingsXml x = ReadSettingsStore(packed.path(QStringLiteral("settings.bin")));
    EXPECT_TRUE(x.loaded);
    EXPECT_EQ(x.frport, 0);
}

TEST(Archives, EntriesOutsideTheFolderAreRefusedBeforeAnythingIsWritten)
{
    // Both slashes count as separators. In a/../../evil the first .. returns to the start and the
    // second climbs above it, so the name is refused although it begins with a folder. Absolute
    // names and drive letters are refused, also c:evil without a slash.
    const struct { const char *name; bool safe; } cases[] = {
        {"veltra.bin", true}, {"Reports/sql/org/list.sql", true}, {"Reports\\a.sql", true},
        {"../evil.so", false}, {"a/../../evil", false}, {"a\\..\\..\\evil", false}, {"/etc/passwd", false},
        {"\\evil", false}, {"C:\\evil", false}, {"c:evil", false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsSafeArchiveEntry(QString::fromUtf8(c.name)), c.safe) << c.name;

    TempProgram f(false);
    const QString zip = f.path(QStringLiteral("veltra.zip"));
    // The good entry comes first on purpose: unpacking that checked each name just before writing
    // it would already have left good.txt behind.
    makeZip(zip, {{QStringLiteral("good.txt"), "1"}, {QStringLiteral("../outside.txt"), "2"}});
    EXPECT_THROW(UnpackArchive(zip, f.path()), EVeltraError);
    EXPECT_FALSE(QFile::exists(f.path(QStringLiteral("good.txt"))));
    EXPECT_FALSE(QFile::exists(QFileInfo(f.path()).absolutePath() + QStringLiteral("/outside.txt")));

    // The backslash in the first name has to become a folder level, so the file is looked for at
    // sub/inner.txt; the folder sub is created on the way.
    makeZip(zip, {{QStringLiteral("sub\\inner.txt"), "inner"}, {QStringLiteral("top.txt"), "top"}});
    const QStringList written = UnpackArchive(zip, f.path());
    EXPECT_EQ(written.size(), 2);
    QFile inner(f.path(QStringLiteral("sub/inner.txt")));
    ASSERT_TRUE(inner.open(QIODevice::ReadOnly));
    EXPECT_EQ(inner.readAll(), QByteArray("inner"));
}

TEST(Archives, PackedStoresReloadAtLogin)
{
    TempProgram f(true);
    // ReloadPackedStore takes no path, so the temporary folder must be made the program folder
    // first.
    use(f);
    // An update delivered veltra.zip: it is unpacked over the program folder and removed.
    makeZip(f.path(QStringLiteral("veltra.zip")), {{QStringLiteral("new.txt"), "x"}});
    makeZip(f.path(QStringLiteral("tickets.zip")), {{QStringLiteral("tickets.txt"), "t"}});
    ReloadPackedStore();
    EXPECT_FALSE(QFile::exists(f.path(QStringLiteral("veltra.zip"))));
    EXPECT_TRUE(QFile::exists(f.path(QStringLiteral("new.txt"))));
    EXPECT_FALSE(QFile::exists(f.path(QStringLiteral("tickets.zip"))));
    EXPECT_TRUE(QFile::exists(f.path(QStringLiteral("tickets.txt")))) << "tickets.zip without tickets.bin loads nothing, no error";

    // A bad archive is named, writes nothing, stays for the next start, and the login goes on.
    makeZip(f.path(QStringLiteral("Reports.zip")), {{QStringLiteral("../../x.sql"), "x"}});
    {
        ScriptedUi ui;
        EXPECT_NO_THROW(ReloadPackedStore());
        // One bad archive gives exactly one message; ASSERT guards the indexing below. The text
        // starts with the full path of the archive and goes on to name the entry that was refused.
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_TRUE(ui.messages()[0].startsWith(QStringLiteral("Файл обновления ") + f.path(QStringLiteral("Reports.zip"))));
        EXPECT_TRUE(ui.messages()[0].contains(QStringLiteral("недопустимое имя файла: ../../x.sql")));
    }
    EXPECT_FALSE(QFile::exists(QDir(f.path()).absoluteFilePath(QStringLiteral("../../x.sql"))));
    EXPECT_TRUE(QFile::exists(f.path(QStringLiteral("Reports.zip"))));
    // Removed so that the last part fails for one reason only, the missing veltra.bin.
    QFile::remove(f.path(QStringLiteral("Reports.zip")));

    QFile::remove(f.path(QStringLiteral("veltra.bin")));
    try {
        // Unlike a bad update archive, which is reported and passed over, a missing main store
        // ends the reload with an exception. The folder in the expected text already ends with a
        // separator, so the file name follows it directly.
        ReloadPackedStore();
        FAIL() << "no error";
    } catch (const EVeltraError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Файл ") + f.path() + QStringLiteral("veltra.bin не найден!"));
    }
}

TEST(Startup, ProgramPathsAndVersions)
{
    TempProgram f(false);
    // Has to come first, as the static methods below take their paths from the program folder.
    use(f);
    EXPECT_EQ(TVeltraInit::ProgramFilePath(QStringLiteral("Settings.ini")), f.path(QStringLiteral("Settings.ini")));
    EXPECT_EQ(TVeltraInit::ExeIniPath(), f.exeIni());
    const QString v = TVeltraInit::GetProgramVersion();
    EXPECT_EQ(v.split(QLatin1Char('.')).size(), 4);
    EXPECT_EQ(TVeltraInit::GetProgramBuild(), QString(v).remove(QLatin1Char('.')));
}
