// Entry point of the program.
#include "conventions.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_heap.h"
#include "fw_ui_settings.h"
#include "form_class_browser.h"
#include "form_first_admin.h"
#include "form_first_start.h"
#include "form_services_ui.h"
#include "form_internal_login.h"
#include "log_categories.h"
#include "login_frames.h"
#include "main_form.h"
#include "program_modules.h"
#include "shell_first_start.h"
#include "shell_init.h"
#include "shell_login.h"
#include "shell_settings.h"
#include "shell_signals.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "veltra_application.h"
#include "veltra_error.h"
#include "widgets_ui.h"
#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

namespace {
// Counts the item itself as well as its whole subtree: a node with two leaves gives 3.
int countNodes(QTreeWidgetItem *Item)
{
    int n = 1;
    for (int i = 0; i < Item->childCount(); ++i)
        n += countNodes(Item->child(i));
    return n;
}

void print(const QString &Text) { std::fprintf(stdout, "%s\n", Text.toUtf8().constData()); }

// No screen: no display to connect to, or a platform that shows nothing (the
// off-screen and minimal ones), unless a test drives the windows there.
bool noDisplay()
{
    // The platform text may carry options after a colon, so "offscreen:x" is compared as
    // "offscreen".
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0).trimmed();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return qEnvironmentVariable("VELTRA_TEST_WINDOWS") != QLatin1String("1");
    // A platform named outright, other than the two above, counts as a screen without a look at
    // the display variables.
    return platform.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
} // namespace

int main(int argc, char **argv)
{
    InitHeapSettings();
    InstallTerminationSignals();
    // Without a screen the program runs unattended: it can create the database
    // and log in through [AUTOLOGIN] or VELTRA_FIRST_ADMIN, then reports and
    // ends instead of waiting for windows nobody can see.
    const bool headless = noDisplay();
    // This has to precede the application object, since Qt picks its platform plug-in while that
    // object is built. A platform the user has set is kept.
    if (headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TVeltraApplication app(argc, argv);
    // The name of the program's folders (the user's data folder); the name
    // users see is the title of Settings.ini's language.
    QApplication::setApplicationName(QStringLiteral("veltra"));
    QApplication::setDesktopFileName(QStringLiteral("veltra"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/veltra/veltra.svg")));
    InitFormatSettings();
    // Read here for the title and the translation, before there is a main window; FormCreate()
    // reads the same file again for its own Settings.
    const int locale = ReadMainSettings(UserFilePath(QStringLiteral("Settings.ini"))).Locale;
    QApplication::setApplicationDisplayName(ApplicationTitle(locale));
    InstallQtTranslation(locale);
    registerProgramModules();

    std::unique_ptr<WidgetsUi> ui;
    // The prompts are replaced before FormCreate(), which calls them on its way through the first
    // start and the login.
    if (headless) {
        FirstAdminPrompt() = [](QString &, QString &) {
            print(QStringLiteral("Новая база данных: нет экрана, чтобы спросить первого администратора. "
                                 "Задайте VELTRA_FIRST_ADMIN=\"имя:пароль\" или раздел [AUTOLOGIN]."));
            return false;
        };
        FirstStartPrompt() = [](QString &Database) {
            QString name, password;
            // The name and password serve only as a test here. PrepareFirstDatabase() fetches them
            // again when it creates the administrator.
            if (UnattendedFirstAdministrator(name, password)) {
                print(QStringLiteral("Первый запуск: создаётся новая база данных ") + Database);
                return TFirstStartChoice::NewDatabase;
            }
            print(QStringLiteral("Первый запуск: база данных не выбрана, и нет экрана, чтобы спросить. "
                                 "Для новой базы данных задайте VELTRA_FIRST_ADMIN=\"имя:пароль\" или раздел [AUTOLOGIN]; "
                                 "для существующей укажите её в [IB] ServerName файла ")
                  + TVeltraInit::ExeIniPath() + QLatin1Char('.'));
            return TFirstStartChoice::Cancel;
        };
        LoginWindowExec() = [](TFormInternalLogin *Window) {
            // The first administrator given for an unattended start logs in as such.
            QString name, password;
            // Both must hold: an administrator in the environment and a login page of that type to
            // select. If either is lacking, the message below is printed and the login counts as
            // rejected.
            if (FirstAdministratorFromEnvironment(name, password) && Window->SelectFactoryType(QStringLiteral("INTERBASE"))) {
                Window->AutoFillLogin(QStringLiteral("INTERBASE"), name, password);
                return int(QDialog::Accepted);
            }
            print(QStringLiteral("Нет экрана для окна входа: включите раздел [AUTOLOGIN] в файле ")
                  + TVeltraInit::ExeIniPath() + QStringLiteral(" или запустите программу на рабочем столе."));
            return int(QDialog::Rejected);
        };
        LoginCancelledExit() = [] {};
    } else {
        ui = std::make_unique<WidgetsUi>();
    }

    TMainForm w;
    try {
        // On false the window has already set the exit code: 0 when a user cancelled, 1 when the
        // start failed.
        if (!w.FormCreate())
            return w.ExitCode();
    } catch (const EAbort &) {
        return 1;
    } catch (const EVeltraError &e) {
        OutputMessage(e.message());
        return 1;
    }
    // The unattended run stops before show(), so the half of the start-up that showEvent() does
    // (restored windows, scheduler, news) doesn't take place.
    if (headless) {
        const QString user = LoginContext().User ? LoginContext().User->Name() : QString();
        const int nodes = w.TreeView->topLevelItemCount() ? countNodes(w.TreeView->topLevelItem(0)) : 0;
        print(QStringLiteral("Вход выполнен: %1; узлов в дереве задач: %2.").arg(user).arg(nodes));
        return 0;
    }
    if (ui)
        ui->setTrayIcon(w.TrayIcon);
    w.show();
    qCInfo(lcStartup, "Main window shown for %s", qPrintable(LoginContext().User ? LoginContext().User->Name() : QString()));
    // The windows are closed and the jobs at exit run first; exit(0) then ends the event loop
    // whatever became of close().
    HandleTerminationSignalsOnEventLoop([&w](int Signal) {
        qCInfo(lcStartup, "Signal %d: the program closes", Signal);
        w.CloseWithoutQuestions();
        QCoreApplication::exit(0);
    });
    return app.exec();
}
