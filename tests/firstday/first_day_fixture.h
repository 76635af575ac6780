#pragma once
// The whole program registered as it starts, on the database its own first
// start made from the shipped files; the main window of a logged-in user,
// windows opened from its task tree by Enter, keys sent through the event loop.
#include "main_form.h"
#include "shell_fixture.h"
#include "ui_service.h"
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class QTreeWidgetItem;
class TSDSession;

namespace firstday {

// Every module as the program registers them.
void registerProgram();

// Another program's session on the installation's database.
std::unique_ptr<TSDSession> otherSession();
// The first column of the first row (an invalid value when there is none).
QVariant scalar(const QString &Sql);
// Every row of a query, its columns joined by "|".
QStringList rows(const QString &Sql);
void exec(const QString &Sql);

// Types Text key by key (Cyrillic too) into the widget that has the focus
// or into Target.
void typeText(QWidget *Target, const QString &Text);
void key(QWidget *Target, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);

// Runs Step on the next modal dialog of class T once the event loop shows it.
template <class T> void onModal(std::function<void(T *)> Step)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, Step] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            QApplication::setActiveWindow(d);
            Step(d);
        }
    });
    timer->start();
}

// An employee as the employee book keeps him: a person and his employee row.
qint64 addEmployee(const QString &Surname, const QString &FirstName);
// Chooses the employee of that name ("Surname FirstName") in the real employee
// book shown as a chooser: his row made current, then Enter.
void chooseEmployee(const QString &Name);

// A look at a window as a user sees it, kept under looks/.
void look(QWidget *W, const QString &Name);

class FirstDay : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Logs in as User through the program's unattended login and shows the main window.
    void start(const QString &User, const QString &Password);
    // The row of the task tree with that number (and name, where a number stands twice).
    QTreeWidgetItem *treeItem(qint64 Num, const QString &Name = QString()) const;
    // Opens a node as the user does (Enter on its row) and gives its window.
    QWidget *openNode(qint64 Num, const QString &Name = QString());
    template <class W> W *open(qint64 Num, const QString &Name = QString())
    {
        QWidget *w = openNode(Num, Name);
        auto *t = qobject_cast<W *>(w);
        EXPECT_TRUE(t) << Num << " opened " << (w ? w->metaObject()->className() : "nothing");
        return t;
    }
    void closeWindows();

    std::unique_ptr<TMainForm> w;
    std::unique_ptr<ScriptedUi> ui;
};

} // namespace firstday
