/*
 * Gives the shell tests a whole installation in temporary folders. init() runs once per process:
 * it directs settings to a temporary folder, registers the modules and replaces windows nobody
 * would answer with hooks that fail the test. TempProgram lays out a program folder from the
 * resources, and use() puts one in force. sharedInstallation() keeps one such folder for the whole
 * run, with a database made by the program's own first-start functions; autologin() and addUser()
 * work on that installation. A test calls logout() at its end, so that the next one starts without
 * open login sessions.
 */
#include "shell_fixture.h"
#include "fb_database.h"
#include "fb_fixture.h"
#include "finance_register.h"
#include "form_first_admin.h"
#include "form_first_start.h"
#include "form_internal_login.h"
#include "fw_bin.h"
#include "fw_register.h"
#include "fw_sd_session.h"
#include "fw_ui_settings.h"
#include "login_frames.h"
#include "sql_err_forms.h"
#include <QPlainTextEdit>
#include "refbooks_constants.h"
#include "refbooks_register.h"
#include "program_modules.h"
#include "shell_first_start.h"
#include "shell_init.h"
#include "shell_login.h"
#include "shell_register.h"
#include "shell_settings.h"
#include "sys_constants.h"
#include "sys_user_group.h"
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>
#include <cstdlib>

namespace shellfx {

namespace {
// Held until the process ends, because the environment variable and the lock path set in init()
// point into it; its destructor deletes the folder.
std::unique_ptr<QTemporaryDir> g_config;

void copyTree(const QString &From, const QString &To)
{
    QDirIterator it(From, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString rel = QDir(From).relativeFilePath(f);
        // The stores are left out here because TempProgram packs them into .bin files instead:
        // "stores/settings/x" is skipped, "init/x" is copied.
        if (rel.startsWith(QLatin1String("stores/")))
            continue;
        // QFile::copy creates no folders and does not overwrite, so the target's folder has to
        // exist first.
        QDir().mkpath(QFileInfo(To + QLatin1Char('/') + rel).absolutePath());
        QFile::copy(f, To + QLatin1Char('/') + rel);
    }
}

void pack(const QString &Folder, const QString &Out)
{
    // As the build packs them: names relative to the folder, "\" between the parts.
    TVeltraBin store;
    QDirIterator it(Folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        QFile file(f);
        file.open(QIODevice::ReadOnly);
        store.AddEntry(QDir(Folder).relativeFilePath(f).replace(QLatin1Char('/'), QLatin1Char('\\')), file.readAll());
    }
    store.SaveToFile(Out);
}
} // namespace

void init()
{
    // A second run would replace g_config and so delete the folder that the first run handed out
    // for settings and locks.
    static bool done = false;
    if (done)
        return;
    done = true;
    g_config = std::make_unique<QTemporaryDir>();
    qputenv("VELTRA_CONFIG_DIR", g_config->path().toUtf8());
    fb::prepareEmbedded(g_config->filePath(QStringLiteral("lock")));
    // Every module, as the program registers them: the tests stand for a whole installation.
    registerProgramModules();
    // Has to be registered before the first use(), so that the framework learns of that folder
    // too.
    TVeltraInit::OnProgramFolderChanged(SetFrameworkProgramFolder);
    FirstAdminPrompt() = [](QString &, QString &) -> bool {
        ADD_FAILURE() << "the first-administrator window was shown";
        return false;
    };
    FirstStartPrompt() = [](QString &) {
        ADD_FAILURE() << "the first-start window was shown";
        return TFirstStartChoice::Cancel;
    };
    LoginWindowExec() = [](TFormInternalLogin *) -> int {
        ADD_FAILURE() << "the login window was shown";
        return 0;
    };
    // A cancelled login must not end the test process, so this step does nothing.
    LoginCancelledExit() = [] {};
    TFormSqlDBErr::ShowHook() = [](TFormSqlDBErr *w) {
        ADD_FAILURE() << "database error window: " << w->ErrText->toPlainText().toStdString();
    };
}

TempProgram::TempProgram(bool WithStores) : m_dir(std::make_unique<QTemporaryDir>())
{
    init();
    copyTree(QStringLiteral(VELTRA_RESOURCES_DIR), m_dir->path());
    if (WithStores) {
        pack(QStringLiteral(VELTRA_RESOURCES_DIR "/stores/settings"), path(QStringLiteral("settings.bin")));
        pack(QStringLiteral(VELTRA_RESOURCES_DIR "/stores/veltra"), path(QStringLiteral("veltra.bin")));
    }
}

TempProgram::~TempProgram() = default;

QString TempProgram::path(const QString &Name) const { return m_dir->path() + QLatin1Char('/') + Name; }

void TempProgram::write(const QString &Name, const QByteArray &Content) const
{
    QDir().mkpath(QFileInfo(path(Name)).absolutePath());
    QFile f(path(Name));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(Content);
}

QString TempProgram::exeIni() const
{
    // Named after the running test program: "shell_tests.exe" gives "shell_tests.ini" in this
    // folder, not beside the real executable.
    return path(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".ini"));
}

void use(const TempProgram &Folder)
{
    TVeltraInit::SetProgramFolder(Folder.path());
    // The saved choices of the login window belong to the previous folder.
    QFile::remove(UserSettingsFile());
}

namespace {
// The installation's database, copied afresh from the template its first
// start built once for the test program's build.
void copyInstallationDatabase()
{
    // The key changes with the init or schema resources and with the administrator's name or
    // password, so a template built from other input is not taken for this one.
    const QString shape = QStringLiteral("shell installation %1 %2 %3:%4")
                              .arg(testfx::folderHash(QStringLiteral(VELTRA_RESOURCES_DIR "/init")),
                                   testfx::folderHash(QStringLiteral(VELTRA_RESOURCES_DIR "/schema")), kAdmin,
                                   kAdminPassword);
    const auto build = [](const QString &Path) {
        QFile::remove(Path); // the first start makes the file itself
        CreateNewDatabase(Path, ReadDbAccount());
        std::unique_ptr<TSDSession> s(OpenFirebirdSession(Path, ReadDbAccount()));
        CreateFirstAdministrator(s.get(), kAdmin, kAdminPassword);
        // The windows of one test never come back in the next; the tests of that turn it on.
        std::unique_ptr<TpdConstantsList> common(TpdConstantsList::CreateCommon(s.get()));
        // Committed into the template, so each copy starts with this setting.
        common->SetValue(QStringLiteral("OPEN_FORMS"), QStringLiteral("0"), 0, 0);
        s->Commit();
        s->Disconnect();
        // The tests' copies need not wait for the disk.
        fb::setWriteMode(Path, ReadDbAccount().User, QStringLiteral("masterkey"), fb::WriteMode::Buffered);
    };
    testfx::TempFirebird::shared().createFromTemplate(TFrameSDIBLogin::OfferedDatabase(), shape, build);
}
} // namespace

TempProgram &sharedInstallation()
{
    static TempProgram *folder = [] {
        auto *f = new TempProgram(true);
        // Kept to the very end (its database stays attached), then taken off the disk.
        static const QString path = f->path();
        // atexit takes a plain function, so the lambda cannot capture and reads a static string.
        // That string is built before the registration and is therefore still alive when the
        // handler runs.
        std::atexit([] { QDir(path).removeRecursively(); });
        // In force before the copy, which asks for the offered database path.
        use(*f);
        copyInstallationDatabase();
        return f;
    }();
    // Done on each call, since another test may have put its own folder in force meanwhile.
    use(*folder);
    return *folder;
}

void renewInstallationDatabase()
{
    sharedInstallation();
    copyInstallationDatabase();
}

void autologin(const QString &User, const QString &Password)
{
    TAutoLogin a;
    a.Enable = true;
    a.Type = QStringLiteral("INTERBASE");
    a.GUser = User;
    a.GPassWord = Password;
    WriteAutoLogin(sharedInstallation().exeIni(), a);
}

qint64 addUser(const QString &Name, const QString &Password, const QString &GType, int Status)
{
    std::unique_ptr<TSDSession> s(OpenFirebirdSession(TFrameSDIBLogin::OfferedDatabase(), ReadDbAccount()));
    std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(s.get()));
    // A user who already exists is returned as found: Password, GType and Status are then ignored.
    TpdUserGroup *u = all->FindByName(Name);
    if (!u) {
        u = all->New();
        u->SetName(Name);
        u->SetGType(GType);
        u->SetPasswordText(Password);
        u->Status()->SetValueIndex(Status);
        u->Save();
        std::unique_ptr<TpdUserGroupMemberList> m(TPDListCreate<TpdUserGroupMemberList>::Empty(s.get()));
        m->AddMember(all->FindByName(SysGroups::Everyone), u, true);
        s->Commit();
    }
    const qint64 id = u->GetID();
    s->Disconnect();
    return id;
}

void logout()
{
    // The constants go first, while the sessions are still open.
    FreeSessionConstants();
    CloseLoginSessions();
}

} // namespace shellfx
