/*
 * Drives the whole program as a user would on a fresh installation, with helpers that look at the
 * database from outside. SetUp logs out, renews the database and logs the administrator in through
 * start, which builds the main window; openNode, typeText and key then act on that window by
 * keyboard. The SQL helpers and addEmployee each open a short session of their own, so they see
 * only what the program has committed. Windows have to close before the logout, since they read
 * through the program's sessions.
 */
#include "first_day_fixture.h"
#include "fb_database.h"
#include "form_class_browser.h"
#include "form_services_ui.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "login_frames.h"
#include "shell_first_start.h"
#include "shell_login.h"
#include "grid_view.h"
#include "sprstd_employes.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_people.h"
#include "sys_tree.h"
#include <QDir>
#include <QKeyEvent>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace firstday {

void registerProgram()
{
    // Every module, as the program registers them at its start.
    shellfx::init();
}

// The caller owns the session and disconnects it after use; nothing written through it lasts
// without a Commit.
std::unique_ptr<TSDSession> otherSession()
{
    std::unique_ptr<TSDSession> s(OpenFirebirdSession(TFrameSDIBLogin::OfferedDatabase(), ReadDbAccount()));
    // What it stores is the administrator's, as if he had typed it.
    s->UserName = shellfx::kAdmin;
    return s;
}

// Returns one string for each record, its columns joined by "|", so a row with 5 and "Касса" reads
// "5|Касса". NULL looks the same as an empty string here.
QStringList rows(const QString &Sql)
{
    auto s = otherSession();
    QStringList out;
    {
        QSqlQuery q(s->DataConnection());
        if (!q.exec(Sql)) {
            ADD_FAILURE() << Sql.toStdString() << ": " << q.lastError().text().toStdString();
            return out;
        }
        while (q.next()) {
            QStringList cols;
            for (int i = 0; i < q.record().count(); ++i)
                cols << q.value(i).toString();
            out << cols.join(QLatin1Char('|'));
        }
    }
    s->Disconnect();
    return out;
}

// First column of the first record; an invalid QVariant means no record was found or the query
// failed, and a failure is reported to the test too.
QVariant scalar(const QString &Sql)
{
    auto s = otherSession();
    QVariant v;
    {
        QSqlQuery q(s->DataConnection());
        if (!q.exec(Sql))
            ADD_FAILURE() << Sql.toStdString() << ": " << q.lastError().text().toStdString();
        else if (q.next())
            v = q.value(0);
    }
    s->Disconnect();
    return v;
}

void exec(const QString &Sql)
{
    auto s = otherSession();
    {
        QSqlQuery q(s->DataConnection());
        if (!q.exec(Sql))
            ADD_FAILURE() << Sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    // Committed so that the program's own sessions can see the change.
    s->Commit();
    s->Disconnect();
}

void typeText(QWidget *Target, const QString &Text)
{
    for (const QChar ch : Text) {
        // Without a Target the focus is looked up again for each character, so typing follows the
        // focus if a character moves it.
        QWidget *to = Target ? Target : QApplication::focusWidget();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(to, &release);
    }
    QCoreApplication::processEvents();
}

void key(QWidget *Target, int Key, Qt::KeyboardModifiers Modifiers)
{
    // Shortcuts reach only the active window (a closed dialog leaves none here).
    QApplication::setActiveWindow(Target->window());
    QTest::keyClick(Target, Qt::Key(Key), Modifiers);
    QCoreApplication::processEvents();
}

qint64 addEmployee(const QString &Surname, const QString &FirstName)
{
    auto s = otherSession();
    std::unique_ptr<TpdPeople> p(new TpdPeople(s.get()));
    p->SetSurname(Surname);
    p->SetFirstName(FirstName);
    p->SetName(Surname + QLatin1Char(' ') + FirstName);
    // The person is saved first because the employee refers to its ID.
    p->Save();
    std::unique_ptr<TpdEmployes> e(new TpdEmployes(s.get()));
    e->SetPeopleID(p->GetID());
    // The personnel number is the first three letters of the surname, so two surnames that begin
    // alike get the same one.
    e->SetTabNum(Surname.left(3));
    e->Save();
    const qint64 id = e->GetID();
    s->Commit();
    s->Disconnect();
    return id;
}

void chooseEmployee(const QString &Name)
{
    // Called before the action that opens the list. The name is captured by value because the
    // callback runs after this function has returned.
    onModal<TFormEmployesq>([Name](TFormEmployesq *d) {
        EXPECT_TRUE(d->LocateValue(QStringLiteral("Name"), Name)) << Name.toStdString();
        d->Grid->setFocus();
        key(d->Grid, Qt::Key_Return);
        // If Enter did not close the list, it is rejected here; the modal loop would otherwise go
        // on and hang the test.
        if (d->isVisible()) {
            ADD_FAILURE() << "Enter chose nothing";
            d->reject();
        }
    });
}

void look(QWidget *W, const QString &Name)
{
    QDir().mkpath(QStringLiteral("looks"));
    W->grab().save(QStringLiteral("looks/") + Name + QStringLiteral(".png"));
}

void FirstDay::SetUp()
{
    registerProgram();
    // Each test on a new database, however the test program is run.
    shellfx::logout();
    shellfx::renewInstallationDatabase();
    // The scripted answers exist before the program starts, so questions raised during the start
    // find them.
    ui = std::make_unique<ScriptedUi>();
    start(shellfx::kAdmin, shellfx::kAdminPassword);
}

void FirstDay::TearDown()
{
    closeWindows();
    w.reset();
    shellfx::logout();
    // The settings file is removed so that the next test does not begin with what this one left in
    // it.
    QFile::remove(shellfx::sharedInstallation().exeIni());
    ui.reset();
}

void FirstDay::closeWindows()
{
    if (!w)
        return;
    w->MdiArea->closeAllSubWindows();
    QCoreApplication::processEvents();
    // The closed windows go now, before the sessions they read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Also serves to change the user within a test: the old windows and the main form go first, then
// the login. The ASSERT leaves only this function, so a caller goes on after a failed FormCreate.
void FirstDay::start(const QString &User, const QString &Password)
{
    closeWindows();
    w.reset();
    shellfx::logout();
    shellfx::autologin(User, Password);
    w = std::make_unique<TMainForm>();
    ASSERT_TRUE(w->FormCreate());
    w->resize(1200, 800);
    w->show();
    QApplication::setActiveWindow(w.get());
    QCoreApplication::processEvents();
}

// An empty Name accepts the first node with that Num in tree order; the name is needed where
// several nodes share a number.
QTreeWidgetItem *FirstDay::treeItem(qint64 Num, const QString &Name) const
{
    for (QTreeWidgetItemIterator it(w->TreeView); *it; ++it)
        if (TpdTree *n = w->NodeOf(*it); n && n->Num() == Num && (Name.isEmpty() || n->Name() == Name))
            return *it;
    return nullptr;
}

QWidget *FirstDay::openNode(qint64 Num, const QString &Name)
{
    QTreeWidgetItem *item = treeItem(Num, Name);
    // An expectation with a separate return, because the ASSERT macros cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(item) << "no node " << Num;
    if (!item)
        return nullptr;
    QApplication::setActiveWindow(w.get());
    w->TreeView->setCurrentItem(item);
    w->TreeView->setFocus();
    key(w->TreeView, Qt::Key_Return);
    // The result is the window active after Enter, so if the node opened nothing, a window opened
    // earlier may be returned.
    QMdiSubWindow *sub = w->MdiArea->activeSubWindow();
    return sub ? sub->widget() : nullptr;
}

} // namespace firstday
