// The settings folder of a window class and the variants of its files, the
// per-user folder and the ".ini" file of a window.
#include "codepage.h"
#include "form_settings.h"
#include "forms_fixture.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "refbooks_constants.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Fixture for the file lookups. Its tests share one store, one store switch and one locale with
// the rest of the program, so the store is emptied on both sides of each test and the other two
// are put back afterwards.
class SettingsFilesTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        VeltraStore().Clear();
    }
    void TearDown() override
    {
        VeltraStore().Clear();
        SetUseVeltraStore(true);
        SetCurrentLocale(1049);
        FormsTest::TearDown();
    }
    // Adds entries by name alone. The content is a dummy "x", as the lookups are checked by the
    // name they return.
    void store(const QStringList &Names)
    {
        for (const QString &n : Names)
            VeltraStore().AddEntry(n, toWin1251(QStringLiteral("x")));
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(SettingsFilesTest, LocaleAndDatabaseKindVariantsComeFirst)
{
    const QString d = GetFormSettingsDir(QStringLiteral("TFormOrg"));
    EXPECT_EQ(d, QStringLiteral("FormSettings\\TFormOrg"));
    // Some files exist plain and with a variant, some in one form only, so both the preference and
    // the fallback can be seen: 0.sql has an .sqlib twin, 1.sql has none.
    store({d + QStringLiteral("\\TFormOrg.column"), d + QStringLiteral("\\TFormOrg.column1033"),
           d + QStringLiteral("\\0.sqlib"), d + QStringLiteral("\\0.sql"), d + QStringLiteral("\\1.sql"),
           d + QStringLiteral("\\TFormOrg.filter"), d + QStringLiteral("\\TFormOrg.tree_sqlora")});
    // Neither session is connected; the lookups need them only to tell which kind of database is
    // meant.
    TSDIBSession firebird;
    TSDOraSession oracle;
    // Firebird takes 0.sqlib before 0.sql, but in mode 1 falls back to 1.sql, the only script
    // there. Oracle passes over 0.sqlib and takes the plain 0.sql.
    const struct { int locale; TDMSession *session; int mode; const char *column, *script; } cases[] = {
        {1049, &firebird, 0, "TFormOrg.column", "0.sqlib"},
        {1033, &firebird, 1, "TFormOrg.column1033", "1.sql"},
        {1049, &oracle, 0, "TFormOrg.column", "0.sql"},
    };
    for (const auto &c : cases) {
        SetCurrentLocale(c.locale);
        EXPECT_EQ(FindColumnFile(d, QStringLiteral("TFormOrg"), QString()), d + QLatin1Char('\\') + QLatin1String(c.column));
        EXPECT_EQ(FindListModeScript(c.session, d, c.mode), d + QLatin1Char('\\') + QLatin1String(c.script));
    }
    EXPECT_EQ(FindTreeFilterScript(&oracle, d, QStringLiteral("TFormOrg")), d + QStringLiteral("\\TFormOrg.tree_sqlora"));
    // The only tree script is Oracle's, so Firebird gets an empty name instead of a script for the
    // wrong database.
    EXPECT_EQ(FindTreeFilterScript(&firebird, d, QStringLiteral("TFormOrg")), QString());
    EXPECT_EQ(FindFilterFile(d, QStringLiteral("TFormOrg")), d + QStringLiteral("\\TFormOrg.filter"));
    // A node's filter name picks its own columns; the control panel wins over the grid panel.
    store({d + QStringLiteral("\\Banks.column"), d + QStringLiteral("\\TFormOrg.filter_control")});
    EXPECT_EQ(FindColumnFile(d, QStringLiteral("TFormOrg"), QStringLiteral("Banks")), d + QStringLiteral("\\Banks.column"));
    // No Clients.column is stored, so the lookup falls back to the columns named after the window
    // class.
    EXPECT_EQ(FindColumnFile(d, QStringLiteral("TFormOrg"), QStringLiteral("Clients")), d + QStringLiteral("\\TFormOrg.column"));
    // The plain .filter found a few lines above is still stored; the new .filter_control now goes
    // before it.
    EXPECT_EQ(FindFilterFile(d, QStringLiteral("TFormOrg")), d + QStringLiteral("\\TFormOrg.filter_control"));
}

TEST_F(SettingsFilesTest, OnDiskTheFolderLiesUnderTheReportsFolder)
{
    SetUseVeltraStore(false);
    formsfx::setConstant(QStringLiteral("REPORTS_FOLDER"), dir.path() + QStringLiteral("/Reports"));
    // Folder and file are written in another letter case than the lookup uses, so the lookup must
    // find them even where the file system tells cases apart. The name it returns keeps the
    // requested spelling.
    QDir().mkpath(dir.filePath(QStringLiteral("Reports/formsettings/tformorg")));
    QFile f(dir.filePath(QStringLiteral("Reports/formsettings/tformorg/tformorg.COLUMN")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString d = GetFormSettingsDir(QStringLiteral("TFormOrg"));
    // The constant is kept as it was set and the levels below it are joined with backslashes, so
    // the name mixes both separators.
    EXPECT_EQ(d, dir.path() + QStringLiteral("/Reports\\FormSettings\\TFormOrg"));
    EXPECT_EQ(FindColumnFile(d, QStringLiteral("TFormOrg"), QString()), d + QStringLiteral("\\TFormOrg.column"));
    // TearDown does not touch this constant, and the temporary folder it names is removed with the
    // test.
    formsfx::setConstant(QStringLiteral("REPORTS_FOLDER"), QString());
}

TEST_F(SettingsFilesTest, PerUserFolderIsMadeSafeAndLevelByLevel)
{
    ScriptedUi ui;
    // The login comes before the lookups because the user's name is a level of the path.
    formsfx::login(QStringLiteral("Ann"));
    SetUserConstValue(QStringLiteral("FORM_FOLDER"), dir.path());
    // With a second argument the result is a ".grid" file of that name; without it, as further
    // down, the result is the folder itself.
    const QString file = GetFormSettingsFile(QStringLiteral("TFormOrg"), QStringLiteral("Лист 1"));
    EXPECT_EQ(file, dir.path() + QStringLiteral("/Form/Ann/TFormOrg/Лист 1.grid"));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Form/Ann/TFormOrg"))).isDir());
    EXPECT_TRUE(ui.messages().isEmpty());
    // Names that would climb out of the folder or split it stay one level.
    EXPECT_EQ(SafePathName(QStringLiteral("..")), QStringLiteral("__"));
    // Each of the four separators becomes an underscore. The dots may stay, since inside a longer
    // name they no longer mean the parent folder.
    EXPECT_EQ(SafePathName(QStringLiteral("a/../b\\c:d")), QStringLiteral("a_.._b_c_d"));
    // A missing folder is reported and the work goes on; a level that cannot be made stops it.
    SetUserConstValue(QStringLiteral("FORM_FOLDER"), dir.filePath(QStringLiteral("none")));
    EXPECT_EQ(GetFormSettingsFile(QStringLiteral("TFormOrg")), dir.filePath(QStringLiteral("none/Form/Ann/TFormOrg")));
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Не задана директория ") + dir.filePath(QStringLiteral("none"))});
    // A plain file stands where the folder should be, so no level can be made beneath it. The
    // error names the first level that failed, "/Form", and not the whole path.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetUserConstValue(QStringLiteral("FORM_FOLDER"), blocker.fileName());
    EXPECT_EQ(errorOf([] { GetFormSettingsFile(QStringLiteral("TFormOrg")); }),
              QStringLiteral("Невозможно создать директорию ") + blocker.fileName() + QStringLiteral("/Form"));
    SetUserConstValue(QStringLiteral("FORM_FOLDER"), QString());
    MainSession()->Commit();
}

// AllowUsers names whole users: "Ann" is not allowed by "Anna".
TEST_F(SettingsFilesTest, IniInitAdmitsWholeNamesAndAdministrators)
{
    const QString file = QStringLiteral("FormSettings\\TFormRep\\TFormRep.ini");
    // Adding an entry under the same name replaces the earlier text, so each case starts from its
    // own settings.
    auto ini = [&](const QString &Text) { VeltraStore().AddEntry(file, toWin1251(Text)); };
    // Gives the text of the error raised, or an empty string when the user is admitted.
    auto apply = [&] { return errorOf([&] { ApplyIniSettings(file, QStringLiteral("Init")); }); };
    const QString refused = QStringLiteral("Отчет для пользователя Ann не доступен");
    // Anna does not admit Ann. In the second row comma and semicolon both separate names, and
    // spaces and letter case do not count. Boss gets in without being listed, and an empty list
    // shuts nobody out.
    const struct { const char *text; const char *user; bool allowed; } cases[] = {
        {"[Init]\nAllowUsers=Anna;Bob", "Ann", false},
        {"[Init]\nAllowUsers=Anna, ann ;Bob", "Ann", true},
        {"[Init]\nAllowUsers=Anna", "Boss", true},
        {"[Init]\nAllowUsers=", "Ann", true},
    };
    for (const auto &c : cases) {
        formsfx::login(QString::fromLatin1(c.user));
        ini(QString::fromLatin1(c.text));
        EXPECT_EQ(apply(), c.allowed ? QString() : refused) << c.text << " " << c.user;
    }
    formsfx::login(QStringLiteral("Ann"));
    // The section is written in capitals while the caller asks for Init, so its name is matched
    // without regard to case.
    ini(QStringLiteral("[INIT]\nIsAdmin=1"));
    EXPECT_EQ(apply(), QStringLiteral("Отчет доступен только администратору"));
    // Only the first call finds a Grid section with FullCollapse=1 and runs the callback. The
    // second names a file that is not stored and passes quietly, which leaves the count at 1.
    int collapsed = 0;
    ini(QStringLiteral("[Grid]\nFullCollapse=1"));
    ApplyIniSettings(file, QStringLiteral("Grid"), [&] { ++collapsed; });
    ApplyIniSettings(QStringLiteral("FormSettings\\None\\None.ini"), QStringLiteral("Grid"), [&] { ++collapsed; });
    EXPECT_EQ(collapsed, 1);
}
