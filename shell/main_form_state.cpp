// What the main window keeps for its user: the windows open at the end of a
// session, the tool bars shown, the settings sets of the form folder, the
// menu "Для документов"; the scheduler's runs at start, at exit and every
// minute; the commands that open fixed nodes or dialogs.
#include "flow_pd_update.h"
#include "form_base.h"
#include "form_base_db.h"
#include "form_base_style.h"
#include "form_report_info.h"
#include "form_settings.h"
#include "fw_main_session.h"
#include "fw_ui_settings.h"
#include "main_form.h"
#include "main_form_private.h"
#include "path_resolver.h"
#include "refbooks_constants.h"
#include "frm_loading.h"
#include "log_categories.h"
#include "shell_fiscal_check.h"
#include "shell_init.h"
#include "sprstd_pd_veltra_message.h"
#include "sys_user_group.h"
#include "shell_updates.h"
#include "sys_functions.h"
#include "sys_helpers.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "zip_archive.h"
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <memory>

namespace {

// The key is appended to userKey(), so each user has a tree state of his own; SaveOpenWindows
// writes it and RestoreOpenWindows reads it back.
const QString kShowTreeKey = QStringLiteral("/Config/ShowTree");

// The settings sets' folder "Form" in the user's form folder, made when missing.
QString formSettingsFolder()
{
    // Both settings-set commands start here, so they work on the same existing folder. mkpath also
    // creates missing parents, and a failure raises an error before any archive is touched.
    const QString folder = QDir(resolveFile(GetFormFolder())).filePath(QStringLiteral("Form"));
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        raiseError(QStringLiteral("Невозможно создать директорию ") + folder);
    return folder;
}

// The window-class folders (names beginning with "T") under Folder, at any depth.
QStringList windowFolders(const QString &Folder)
{
    QStringList found;
    const QFileInfoList subs = QDir(Folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &sub : subs) {
        // The search stops at a "T" folder and goes down only through the others. So no path in
        // the result lies inside another one, and btLoadSetClick can delete them one after another
        // without removing a folder still ahead in the list.
        if (sub.fileName().startsWith(QLatin1Char('T')))
            found << sub.absoluteFilePath();
        else
            found += windowFolders(sub.absoluteFilePath());
    }
    return found;
}

} // namespace

// ---- windows of the last session

void TMainForm::SaveOpenWindows()
{
    // With the option GetOpenForms off nothing is written, neither the window list nor the tree
    // state, and the values of an earlier session stay.
    if (!MainSession() || !LoginContext().User || !GetOpenForms())
        return;
    // The least recently active window first, the active one last.
    QStringList numbers;
    for (QMdiSubWindow *w : MdiArea->subWindowList(QMdiArea::ActivationHistoryOrder))
        if (auto *form = qobject_cast<TFormBase *>(w->widget()))
            numbers << QString::number(form->FormClass()->GetTreeNum());
    // The list holds tree numbers, for example "15,6112" when 6112 was active at the end. Two
    // windows of one node give its number twice, and no windows give an empty text, which the
    // restore skips.
    SetOpenFormArray(numbers.join(QLatin1Char(',')));
    MainSession()->Commit();
    OpenUserSettings()->setValue(userKey() + kShowTreeKey, dxBarButtonTreeView->isChecked());
}

void TMainForm::RestoreOpenWindows()
{
    if (!MainSession() || !LoginContext().User)
        return;
    // The configured window opens first and does not depend on GetOpenForms. An empty
    // RestoreFormUser means every user; otherwise the name must match, ignoring case.
    if (Settings.RestoreFormNum != 0
        && (Settings.RestoreFormUser.isEmpty()
            || Settings.RestoreFormUser.compare(LoginContext().User->Name(), Qt::CaseInsensitive) == 0))
        OpenNodeByNum(Settings.RestoreFormNum);
    if (!GetOpenForms())
        return;
    // In the stored order: the window that was active comes last, in front.
    for (const QString &n : GetOpenFormArray().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // toInt gives 0 for a text that is not a number, so "15,x,7" opens 15 and 7. Each number
        // has its own guarded call: a window that fails shows its message and the next ones still
        // open. A number no longer in the tree is passed over silently.
        const int num = n.trimmed().toInt();
        if (num != 0)
            guarded([&] { OpenNodeByNum(num); });
    }
    // Without a stored value the tree button is unchecked. setChecked alone emits no click, so the
    // handler is called by hand after it and sees the restored state.
    dxBarButtonTreeView->setChecked(OpenUserSettings()->value(userKey() + kShowTreeKey, false).toBool());
    dxBarButtonTreeViewClick();
}

TpdTree *TMainForm::FindNodeByNum(int Num) const
{
    // A walk through all items of the tree widget from the top, hidden ones included; the first
    // node with the number wins. NodeOf may give null for an item, which is why it is tested
    // before Num is read.
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
        if (TpdTree *n = NodeOf(*it); n && n->Num() == Num)
            return n;
    return nullptr;
}

bool TMainForm::OpenNodeByNum(int Num)
{
    // The result tells only whether the node was found, not what came of opening its window;
    // errors of OpenNodeForm go on to the caller.
    TpdTree *node = FindNodeByNum(Num);
    if (!node)
        return false;
    OpenNodeForm(node);
    return true;
}

void TMainForm::openFixedNode(int Num)
{
    // For commands tied to a fixed number: here a missing node is reported to the user, while
    // RestoreOpenWindows ignores it.
    if (!OpenNodeByNum(Num))
        Ui().message(QStringLiteral("Не могу найти в дереве задач узел %1.").arg(Num), UiMessageKind::Warning);
}

// ---- tool bars

void TMainForm::dxBarButtonShowClick(QAction *Button)
{
    // The bar is found through its show button, so one handler serves all the user's bars. An
    // action that belongs to none of them changes nothing.
    QToolBar *bar = nullptr;
    for (QToolBar *b : userBars())
        if (showButtonOf(b) == Button)
            bar = b;
    if (!bar)
        return;
    // The bar follows the button even without a session; only remembering the choice needs one.
    bar->setVisible(Button->isChecked());
    // The key is the caption the user sees (it follows the language).
    const QString caption = QString(Button->text()).remove(QLatin1Char('&'));
    if (MainSession()) {
        // The mnemonic sign is taken out first, so a caption "&Отчеты" is stored under
        // "BAR_Отчеты", with "1" for shown and "0" for hidden.
        SetUserConstValue(QStringLiteral("BAR_") + caption, Button->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        MainSession()->Commit();
    }
}

// ---- settings sets

void TMainForm::btSaveSetClick()
{
    const QString folder = formSettingsFolder();
    QString file = Ui().chooseSaveFile(QStringLiteral("Сохранить настройки"), QString(),
                                       QStringLiteral("Архивы zip (*.zip)"));
    if (file.isEmpty())
        return;
    // Any suffix the user typed is kept: "set" becomes "set.zip", while "set.v2" already has the
    // suffix "v2" and stays as it is. This must come before the check for an existing file, which
    // has to look at the final name.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".zip");
    // The old archive goes first, so the set is written to a new file. If it cannot be removed,
    // the error ends the command before ZipFiles.
    if (QFileInfo::exists(file) && !QFile::remove(file))
        raiseError(QStringLiteral("Ошибка при удалении файла ") + file);
    ZipFiles(file, folder, QStringLiteral("*"), QString(), true);
}

void TMainForm::btLoadSetClick()
{
    // The order protects the user's settings: back up, choose, read the chosen set, delete the old
    // window folders, unpack. Nothing is deleted until the first three steps have passed.
    const QString folder = formSettingsFolder();
    // The present settings are kept beside the folder first.
    const QString backup = folder + QStringLiteral(".tmp.zip");
    if (QFileInfo::exists(backup))
        QFile::remove(backup);
    // The copy is named "Form.tmp.zip" and lies next to the folder "Form", not in it, so it does
    // not become part of what it packs. It is made before the file is chosen, so even a cancelled
    // load replaces the earlier copy.
    ZipFiles(backup, folder, QStringLiteral("*"), QString(), true);
    const QString file = Ui().chooseOpenFile(QStringLiteral("Загрузить настройки"), QString(),
                                             QStringLiteral("Архивы zip (*.zip)"));
    if (file.isEmpty() || !QFileInfo(folder).isDir())
        return;
    // The set is read before anything is deleted: a damaged one changes nothing.
    ZipEntryNames(file);
    // Windows missing from the set fall back to their design.
    for (const QString &sub : windowFolders(folder)) {
        // The grid files are deleted one by one before the folder, so that the error can name the
        // very file that would not go. removeRecursively then takes the rest and only reports
        // success or failure for the folder as a whole.
        const QFileInfoList grids = QDir(sub).entryInfoList({QStringLiteral("*.grid")}, QDir::Files);
        for (const QFileInfo &g : grids)
            if (!QFile::remove(g.absoluteFilePath()))
                raiseError(QStringLiteral("Ошибка при удалении файла ") + g.absoluteFilePath());
        if (!QDir(sub).removeRecursively())
            raiseError(QStringLiteral("Ошибка при удалении директории ") + sub);
    }
    ExtractZip(file, folder);
}

// ---- the menu "Для документов"

void TMainForm::BuildConstantsMenu()
{
    // With no constants the menu is left as it stands, including groups from an earlier build.
    TpdReportInfoConstList *list = ConstList();
    if (!list || list->Count() == 0)
        return;
    // The groups of an earlier build go with its buttons; "Печать" stays.
    for (QAction *a : mForDocs->actions())
        if (a != dxBarOrg) {
            // actions() returns a copy of the list, so removing from the menu inside the loop is
            // allowed. A group is deleted through its submenu, a plain action only if this menu
            // owns it; others are merely detached. deleteLater puts the deletion off until control
            // is back in the event loop, in case one of these objects is still handling an event.
            mForDocs->removeAction(a);
            if (a->menu())
                a->menu()->deleteLater();
            else if (a->parent() == mForDocs)
                a->deleteLater();
        }
    QHash<QString, QMenu *> groups;
    for (int i = 0; i < list->Count(); ++i) {
        TpdReportInfoConst *c = list->Items(i);
        if (!c->InMainForm())
            continue;
        const QString task = c->Task().isEmpty() ? QStringLiteral("Прочие") : c->Task();
        // value() gives null for a task not met yet, and the group is then made. Groups thus stand
        // in the order of their first constant: tasks "A", empty, "A" give "A" with two entries
        // and "Прочие" with one.
        QMenu *group = groups.value(task);
        if (!group) {
            group = mForDocs->addMenu(task);
            group->setObjectName(QStringLiteral("ForDocsGroup"));
            groups.insert(task, group);
        }
        QAction *a = group->addAction(c->Name());
        a->setToolTip(c->Info());
        a->setStatusTip(c->Info());
        a->setData(c->NameEng());
        // Only the constant's code is captured, not the object from the list. The value is read at
        // the click, so a changed path works without building the menu again. The user's own value
        // comes first, the common one if his is empty; a file that does not exist opens nothing.
        connect(a, &QAction::triggered, this, [code = c->NameEng()] {
            // The file the constant names opens in its program.
            QString file = GetUserConstValue(code);
            if (file.isEmpty())
                file = GetConstValue(code);
            const QString onDisk = resolveFile(file);
            if (!file.isEmpty() && QFileInfo::exists(onDisk))
                QDesktopServices::openUrl(QUrl::fromLocalFile(onDisk));
        });
    }
}

// ---- other commands

void TMainForm::dxBarOrgClick()
{
    const TFormClass *dialog = FindFormClass(QStringLiteral("TFormOrgDlg"));
    const QMetaObject *orgClass = FindPDClass(QStringLiteral("TpdOrg"));
    TPDObject *current = orgClass ? GetCurrentOrg(MainSession()) : nullptr;
    // current is null whenever orgClass is, so past this test the class handed to Create is known
    // to be there. The ID is needed to load the copy.
    if (!dialog || !current || !current->HasID()) {
        Ui().message(QStringLiteral("Не задана собственная организация."), UiMessageKind::Warning);
        return;
    }
    // A copy of its own: the constants' cache keeps the organisation as it is stored.
    std::unique_ptr<TPDObject> org(TPDObject::Create(orgClass, MainSession()));
    org->Load(current->GetID());
    // The dialog edits the copy within the session's transaction: OK commits it, any other result
    // rolls it back.
    if (ExecEditDialog(dialog, org.get(), emEdit) == mrOk)
        MainSession()->Commit();
    else
        MainSession()->Rollback();
}

void TMainForm::dxBarButtonStyleClick()
{
    TFormStyleConroller style(this, QStringLiteral("DEF"));
    style.exec();
}

void TMainForm::dxBarCheckUpateRepClick()
{
    if (!Upgrade.ReportUpdateEnabled())
        return;
    const TUpdateInfo info = ReadUpdateInfo(Upgrade.rep.url);
    const QString installed = GetUserConstValue(QStringLiteral("REPORTS_VERSION"));
    // Only a strictly newer version is offered: with 5 on the server and 5 installed the
    // comparison gives 0 and the command ends with the message.
    if (info.version.isEmpty() || CompareVersions(info.version, installed) <= 0) {
        Ui().message(QStringLiteral("Обновлений отчетов нет."), UiMessageKind::Information);
        return;
    }
    UiQuestion q;
    q.text = QStringLiteral("Доступно обновление отчетов версии %1. Загрузить?").arg(info.version);
    q.caption = QStringLiteral("Вопрос");
    if (Ui().ask(q) != UiButton::Yes)
        return;
    // The archive is unpacked at the next login, as every delivered update.
    DownloadUpdateArchive(info, Upgrade.rep.url, TVeltraInit::DataFilePath(QStringLiteral("Reports.zip")));
    // The number is recorded only after the download has returned. If the download throws, the old
    // number stays and the same update is offered next time.
    SetUserConstValue(QStringLiteral("REPORTS_VERSION"), info.version);
    MainSession()->Commit();
    Ui().message(QStringLiteral("Обновление отчетов загружено; оно будет установлено при следующем входе в программу."),
                 UiMessageKind::Information);
}

void TMainForm::dxBarCheckUpdatePrgClick()
{
    if (!Upgrade.ProgramUpdateEnabled())
        return;
    // The program itself is installed by the system's package manager.
    const TUpdateInfo info = ReadUpdateInfo(Upgrade.app.url);
    if (info.version.isEmpty() || CompareVersions(info.version, TVeltraInit::GetProgramVersion()) <= 0)
        Ui().message(QStringLiteral("Установлена последняя версия программы."), UiMessageKind::Information);
    else
        Ui().message(QStringLiteral("Доступна новая версия программы %1. Обратитесь к администратору, чтобы её установить.")
                         .arg(info.version),
                     UiMessageKind::Information);
}

// The timer is stopped only once the window has opened, so a missing node leaves the jobs running.
// In that case openFixedNode looks again and gives the warning.
void TMainForm::dxBarButtonUpdateClick()
{
    // The jobs wait while their list is open; it starts them again when it closes.
    if (OpenNodeByNum(6112))
        StopScheduler();
    else
        openFixedNode(6112);
}

void TMainForm::ShowCurrencyRatesDate()
{
    // No session counts as no date: the label is then emptied and hidden, so a date from an
    // earlier session cannot remain.
    const QString last = MainSession() ? GetConstValue(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT")) : QString();
    if (last.isEmpty()) {
        dxBarCurrencyKursLastDat->setText(QString());
        dxBarCurrencyKursLastDat->setToolTip(QString());
        dxBarCurrencyKursLastDat->hide();
        return;
    }
    dxBarCurrencyKursLastDat->setText(ShellText("sMainCurrencyCourses", QStringLiteral("Курсы валют:"),
                                                QStringLiteral("Currency Exchange Rates"))
                                      + QStringLiteral(": ") + last);
    dxBarCurrencyKursLastDat->setToolTip(ShellText("sMainCurrencyCoursesHint", QStringLiteral("Дата загруженных курсов валют"),
                                                   QStringLiteral("Date of currency exchange rates")));
    dxBarCurrencyKursLastDat->show();
}

// ---- the scheduler

std::function<bool()> &TMainForm::ModalWindowOpen()
{
    // The test is returned by reference, so a caller can put another one in its place;
    // TimerProcTimer asks through it on every pass.
    static std::function<bool()> f = [] { return QApplication::activeModalWidget() != nullptr; };
    return f;
}

void TMainForm::StartScheduler()
{
    // Without the engine's jobs (a program built without them) there is nothing to run.
    if (!MainSession() || !LoginContext().User || !FindPDClass(QStringLiteral("TpdVeltraUpdate")))
        return;
    // reset drops the earlier list, so a pointer to one of its jobs must not be kept across this
    // call. The sorting fixes the order in which the start, exit and timer passes go through the
    // jobs.
    Jobs.reset(TpdVeltraUpdateList::CreateUserJobList(MainSession(), true, 0));
    Jobs->Sort(QStringLiteral("SortIndex"));
    TimerProc->start();
}

// Only the timer stops. Jobs stays filled, so the jobs menu and RunExitJobs go on working.
void TMainForm::StopScheduler() { TimerProc->stop(); }

void TMainForm::RunStartJobs()
{
    // Jobs is filled by StartScheduler, which must run first; otherwise there is nothing to do.
    // The failures are collected and shown as one message after the last job, so a message box
    // does not hold up the jobs behind it.
    if (!Jobs)
        return;
    QStringList errors;
    for (int i = 0; i < Jobs->Count(); ++i)
        if (Jobs->Items(i)->TypeObject()->ValueIndex() == TpdVeltraUpdate::toAtLogin)
            RunJobLogged(Jobs->Items(i), errors);
    if (!errors.isEmpty())
        Ui().message(errors.join(QStringLiteral("\r\n")), UiMessageKind::Error);
}

void TMainForm::RunExitJobs()
{
    if (!Jobs)
        return;
    // The program is closing: failures are only logged.
    QStringList errors;
    for (int i = 0; i < Jobs->Count(); ++i)
        if (Jobs->Items(i)->TypeObject()->ValueIndex() == TpdVeltraUpdate::toAtExit)
            RunJobLogged(Jobs->Items(i), errors);
}

void TMainForm::RunJobLogged(TpdVeltraUpdate *Job, QStringList &Errors)
{
    // An interrupted job is logged but not added to Errors, so the user gets no message about it.
    // An EVeltraError goes to both. Exceptions of other types are not caught here and end the
    // caller's loop.
    try {
        Job->Run();
    } catch (const EAbort &) {
        LogJobFailure(Job, QStringLiteral("прервано"));
    } catch (const EVeltraError &e) {
        LogJobFailure(Job, e.message());
        Errors << e.message();
    }
}

void TMainForm::TimerProcTimer()
{
    // The timer rests during the pass, and Restart starts it again on every way out, early return
    // and exception included. The error message at the end is shown before that, so no new pass
    // begins while it is open and the next interval counts from its closing.
    TimerProc->stop();
    struct Restart
    {
        QTimer *t;
        ~Restart() { t->start(); }
    } restart{TimerProc};
    if (!Jobs)
        return;
    // Asked once for the whole pass, so a window opened by one of the jobs does not change how the
    // rest are treated.
    const bool modal = ModalWindowOpen()();
    // One failing job must not keep the others of the pass from running: its
    // error goes to timer.log and is shown once the pass is over.
    QStringList errors;
    auto run = [&errors](TpdVeltraUpdate *Job) { RunJobLogged(Job, errors); };
    for (int i = 0; i < Jobs->Count(); ++i) {
        TpdVeltraUpdate *job = Jobs->Items(i);
        if (job->TypeObject()->ValueIndex() != TpdVeltraUpdate::toAutomatic)
            continue;
        // With Minutes 5 the first pass sets 5 and lowers it to 4, the next three bring it to 1,
        // and the fifth runs the job and leaves 0; the sixth begins anew. With Minutes 1 the job
        // runs on each pass, with 0 it does not run here.
        if (job->Countdown() == 0)
            job->SetCountdown(job->Minutes());
        // A run due while a modal window is open is dropped, not put off.
        if (!modal && job->Countdown() == 1) {
            // The countdown is cleared before the run, so a job that fails still waits its full
            // interval instead of being tried again on the next pass.
            job->SetCountdown(0);
            run(job);
        } else if (job->Countdown() > 0) {
            // With a modal window open a countdown of 1 also ends here and becomes 0, so the next
            // pass starts a whole new interval.
            job->SetCountdown(job->Countdown() - 1);
        }
    }
    // One moment serves all timed jobs of the pass, however long those before them take. Unlike
    // the interval jobs, one held back by a modal window is still due on a later pass if
    // TimedJobDue says so then.
    const TDateTime now = SchedulerNow();
    for (int i = 0; i < Jobs->Count() && !modal; ++i) {
        TpdVeltraUpdate *job = Jobs->Items(i);
        if (job->TypeObject()->ValueIndex() == TpdVeltraUpdate::toTimed && TimedJobDue(job, now))
            run(job);
    }
    if (!errors.isEmpty())
        Ui().message(errors.join(QStringLiteral("\r\n")), UiMessageKind::Error);
}

bool TMainForm::TimedJobDue(TpdVeltraUpdate *Job, TDateTime Now)
{
    const QDate today = dt::toDate(Now);
    const QTime at = dt::toTime(Job->TimeRun());
    // A TDateTime counts days, so the time is added as a fraction: 14:30 is 52200000 ms, or about
    // 0.604 of a day. The job is due from that moment on, also days later if the program was
    // closed, until DateDone reaches it.
    if (Job->DateRun() > 0) {
        // A launch date makes a single run at that day's time.
        const TDateTime moment = dt::fromDate(dt::toDate(Job->DateRun())) + at.msecsSinceStartOfDay() / 86400000.0;
        return Now >= moment && Job->DateDone() < moment;
    }
    // Once a day, after its time, until a run succeeds; a job never run counts as last run long ago.
    const bool doneToday = Job->DateDone() > 0 && dt::toDate(Job->DateDone()) >= today;
    // The time must have passed: a job set for 09:00 is not due at 09:00:00 exactly but just
    // after. DateDone is compared by day alone, so a run recorded at 08:00 today also counts and
    // puts the job off until tomorrow.
    return !doneToday && dt::toTime(Now) > at;
}

void TMainForm::LogJobFailure(TpdVeltraUpdate *Job, const QString &Error)
{
    // The time comes from SchedulerNow, the same clock that decides which timed jobs are due, so
    // the log and the schedule agree.
    const QString crlf = QStringLiteral("\r\n");
    AppendTimerLog(TimerLogFileName(), crlf + QStringLiteral("Ошибка проц-ры: ") + Job->NameRus() + QLatin1Char('(') +
                                           Job->Name() + QLatin1Char(')') + crlf + QStringLiteral("Время: ") +
                                           dt::dateTimeToStr(SchedulerNow()) + crlf + QStringLiteral("Ошибка: ") + Error +
                                           crlf + crlf);
}

void TMainForm::BuildJobsMenu()
{
    if (!Jobs)
        return;
    // clear() deletes the actions this menu owns together with their connections, so building
    // again leaves no doubles.
    mProcUpdate->clear();
    for (int i = 0; i < Jobs->Count(); ++i) {
        TpdVeltraUpdate *job = Jobs->Items(i);
        if (!job->InMainForm())
            continue;
        QAction *a = mProcUpdate->addAction(job->NameRus());
        a->setToolTip(QStringLiteral("Время последнего выполнения: ")
                      + (job->DateDone() > 0 ? dt::dateToStr(job->DateDone()) : QString()));
        // The job is remembered by ID because StartScheduler may replace the list while the menu
        // still stands; a pointer would then be dangling.
        const qint64 id = job->GetID();
        connect(a, &QAction::triggered, this, [this, id] {
            guarded([this, id] {
                // Jobs and its count are tested again on each turn, as a run may change the list.
                // This run bypasses RunJobLogged: an error reaches the user through guarded and is
                // not written to the timer log.
                for (int j = 0; Jobs && j < Jobs->Count(); ++j)
                    if (Jobs->Items(j)->GetID() == id)
                        Jobs->Items(j)->Run();
            });
        });
    }
    mProcUpdate->menuAction()->setVisible(!mProcUpdate->isEmpty());
}

void TMainForm::startSchedulerSteps()
{
    // One failure shows its message and skips the rest of these steps.
    try {
        // The order matters: StartScheduler fills the list that the next two steps need. Errors of
        // single start jobs are dealt with in RunJobLogged and do not stop the menus. The jobs
        // menu comes after the start jobs, so its tool tips read DateDone after those runs.
        StartScheduler();
        RunStartJobs();
        BuildJobsMenu();
        BuildConstantsMenu();
    } catch (const EAbort &) {
    } catch (const EVeltraError &e) {
        OutputMessage(e.message());
    }
}

// ---- the fiscal register of a login in fiscal mode

void TMainForm::CheckFiscalRegister()
{
    // The check goes from the link to the register's identity, then its mode against the database,
    // then its clock. No answer to the first step ends it; an error in a later one is caught at
    // the end. A user must be logged in, since the clock message is sent to him.
    const QString blockedByScs =
        QStringLiteral("ФР не инициализирован с СКС \r\nРабота СКС блокирована. /ФР не инициализирован с СКС/");
    const QString blockedByMode = QStringLiteral(
        "ФР не инициализирован с СКС \r\nРабота СКС блокирована. /Подключения фискального регистратора к не фискальной базе данных/");
    const QString noAnswer = QStringLiteral("Нет ответа от сервера печати!");
    FrStatus->show();
    dxBarButtonFr->show();
    step(QStringLiteral("Проверка подключения ФР"));
    // Picture, hint and the property FrOk are set together here, so they cannot disagree. The last
    // call wins.
    auto status = [this](const QString &Hint, bool Ok) {
        FrStatus->setToolTip(Hint);
        FrStatus->setPixmap(glyphIcon(Ok ? QStringLiteral("✔") : QStringLiteral("✖")).pixmap(16, 16));
        FrStatus->setProperty("FrOk", Ok);
    };
    // Hint goes only to the status; the balloon has its own fixed text. Splash may already be
    // gone, hence the test.
    auto block = [this, &status](const QString &Hint) {
        status(Hint, false);
        ShowTrayBalloon(QStringLiteral("Внимание!"),
                        QStringLiteral(" Попытка перевода КСА (СКС) из фискального режима в нефискальный, \r\nРабота СКС "
                                       "блокирована. /Подключения фискального регистратора к не фискальной базе данных/"),
                        BalloonKind::Error);
        if (Splash)
            Splash->ShowLoadingStep(QStringLiteral("Внимание! Работа СКС блокирована."), 30);
    };
    TVeltraSalesRegisterCheck check;
    check.Host = Store.frhost;
    check.Port = Store.frport;
    try {
        // The link is tried apart from the rest, so that a silent register gets its own message
        // and nothing more is asked of it.
        check.TestLink();
    } catch (const EVeltraError &) {
        ShowTrayBalloon(QStringLiteral("Внимание"),
                        ShellText("sMainLoadingCheckFRNotrespond", QString(), QStringLiteral("Fiscal registrator not respond!")),
                        BalloonKind::Error);
        dxBarButtonFr->setText(dxBarButtonFr->text() + QLatin1Char(' ') + noAnswer);
        status(noAnswer, false);
        return;
    }
    try {
        check.ReadIdentity();
        dxBarButtonFr->setText(QStringLiteral("Подключен ФР №") + check.RegisterNum);
        step(dxBarButtonFr->text());
        bool blocked = false;
        // A registration number marks a fiscal register. With one, the cash system must be
        // initialised and the database fiscal, tested in that order, so the first failure gives
        // the hint. Without one, the database must not be fiscal.
        if (!check.RegistrationNum.isEmpty()) {
            // A fiscal register: the cash system must know it and the database work in fiscal mode.
            if (!check.IsScsInitialised(MainSession())) {
                blocked = true;
                block(blockedByScs);
            } else if (!check.IsFiscalDbMode(MainSession())) {
                blocked = true;
                block(blockedByMode);
            }
            if (!blocked)
                status(QStringLiteral("ФР подключен в фискальном режиме "), true);
        } else {
            dxBarButtonFr->setText(dxBarButtonFr->text() + QStringLiteral(" НЕФСК."));
            if (check.IsFiscalDbMode(MainSession())) {
                blocked = true;
                block(blockedByMode);
            } else {
                status(QStringLiteral("ФР подключен в нефискальном режиме"), true);
            }
        }
        // The clock is read whatever the mode check found, so a blocked register still has its
        // time compared.
        check.ReadClock();
        // The computer's clock is the system's: its difference is reported, never set from here.
        const QDateTime register_ = dt::toDateTime(check.FrDateTime), computer = dt::toDateTime(dt::now());
        // Seconds are cut off, not rounded: 10:15:01 and 10:15:59 count as equal, while 10:15:59
        // and 10:16:01 differ and give a warning.
        const auto minute = [](const QDateTime &t) { return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute())); };
        if (minute(register_) != minute(computer)) {
            const QString text = QStringLiteral(" Время компьютера расходится с временем ФР\r\nВремя ФР ")
                                 + dt::dateTimeToStr(check.FrDateTime) + QStringLiteral(", время компьютера ")
                                 + dt::dateTimeToStr(dt::now()) + QStringLiteral(". Проверьте часы компьютера.");
            qCWarning(lcStartup, "The fiscal register's clock differs from the computer's: %s", qPrintable(text));
            SendGroupMessage(MainSession(), QStringLiteral("Внимание!"), text, 2, LoginContext().User->GetID(), 0, 0);
            // The message is committed before FindUserMessages is called, so it is already stored
            // when that looks for messages; the second commit closes what that call may have
            // begun.
            MainSession()->Commit();
            FindUserMessages();
            MainSession()->Commit();
        }
    } catch (const EVeltraError &e) {
        // This also catches a failure of the clock reading, so a good status set just before is
        // replaced by the error.
        ShowTrayBalloon(QStringLiteral("Внимание!"), QStringLiteral("Ошибка соединения. \r\n") + e.message(), BalloonKind::Error);
        status(noAnswer + QStringLiteral("\r\n") + e.message(), false);
    }
}
