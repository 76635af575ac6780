// Entry point of the program.
#include "conventions.h"
#include "fw_main_session.h"
#include "fw_heap.h"
#include "fw_register.h"
#include "fw_ui_settings.h"
#include "form_class_browser.h"
#include "form_first_admin.h"
#include "form_first_start.h"
#include "form_services_ui.h"
#include "forms_register.h"
#include "form_internal_login.h"
#include "log_categories.h"
#include "login_frames.h"
#include "main_form.h"
#include "refbooks_register.h"
#include "shell_first_start.h"
#include "shell_init.h"
#include "shell_login.h"
#include "shell_register.h"
#include "shell_settings.h"
#include "shell_signals.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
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
int countNodes(QTreeWidgetItem *Item)
{
    int n = 1;
    for (int i = 0; i < Item->childCount(); ++i)
        n += countNodes(Item->child(i));
    return n;
}

void print(const QString &Text) { std::fprintf(stdout, "%s\n", Text.toUtf8().constData()); }
} // namespace

int main(int argc, char **argv)
{
    InitHeapSettings();
    InstallTerminationSignals();
    // Without a screen the program runs unattended: it can create the database
    // and log in through [AUTOLOGIN], then reports and ends instead of waiting
    // for windows nobody can see.
    const bool headless = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                          && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (headless)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltra - Аренда"));
    QApplication::setDesktopFileName(QStringLiteral("veltra"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/veltra/veltra.svg")));
    InitFormatSettings();
    InstallQtTranslation(ReadMainSettings(TVeltraInit::ProgramFilePath(QStringLiteral("Settings.ini"))).Locale);
    registerFrameworkModule();
    registerFrameworkUiModule();
    registerRefbooksModule();
    registerFormsModule();
    registerFormsUiModule();
    registerShellModule();
    registerShellWindows();
    SetFrameworkProgramFolder(TVeltraInit::ProgramFolder());
    TVeltraInit::OnProgramFolderChanged(SetFrameworkProgramFolder);

    std::unique_ptr<WidgetsUi> ui;
    if (headless) {
        FirstAdminPrompt() = [](QString &, QString &) {
            print(QStringLiteral("Новая база данных: нет экрана, чтобы спросить первого администратора. "
                                 "Задайте VELTRA_FIRST_ADMIN=\"имя:пароль\" или раздел [AUTOLOGIN]."));
            return false;
        };
        FirstStartPrompt() = [](QString &Database) {
            QString name, password;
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
        LoginWindowExec() = [](TFormInternalLogin *) {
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
        if (!w.FormCreate())
            return w.ExitCode();
    } catch (const EAbort &) {
        return 1;
    } catch (const EVeltraError &e) {
        OutputMessage(e.message());
        return 1;
    }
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
    HandleTerminationSignalsOnEventLoop([&w](int Signal) {
        qCInfo(lcStartup, "Signal %d: the program closes", Signal);
        w.CloseWithoutQuestions();
        QCoreApplication::exit(0);
    });
    return app.exec();
}
