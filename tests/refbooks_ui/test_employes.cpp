// The employee book on a real database, opened from its task-tree node and
// driven through its actions and its dialog: the default tab number, the
// required surname and the question about another employee's tab number.
#include "books_ui_fixture.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_pd_list_dataset.h"
#include "refbooks_ui_register.h"
#include "sprstd_employes.h"
#include "sprstd_employes_dlg.h"
#include "sprstd_pd_people.h"
#include "sys_login.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include "qdl_controls.h"

namespace {

class EmployeeBook : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                      &TpdCity::staticMetaObject, &TpdOrg::staticMetaObject, &TpdPdr::staticMetaObject,
                      &TpdPost::staticMetaObject, &TpdPeople::staticMetaObject, &TpdEmployes::staticMetaObject});
        registerRefbooksUiModule();
        std::unique_ptr<TSDSession> s(BooksTest::open());
        testfx::addAdministrator(s.get());
        testfx::addNode(s.get(), 6039, QStringLiteral("TFormEmployesq"));
        s->Commit();
        s->Disconnect();
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        wipe({"employes", "people"});
        login(QStringLiteral("Chief"));
        LoadTaskTree();
    }

    static std::unique_ptr<TFormEmployesq> openBook() { return testfx::openNode<TFormEmployesq>(6039); }

    // One key event per character, in any alphabet.
    static void typeText(QWidget *Editor, const QString &Text)
    {
        Editor->setFocus();
        for (const QChar c : Text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(Editor, &press);
        }
    }

    // "Добавить" opens the employee dialog: the surname and the tab number
    // typed, then OK; Inspect sees the dialog after OK (still open when refused).
    static void addThroughDialog(TFormEmployesq *W, const QString &Surname, const QString &TabNum,
                                 const std::function<void(TFormEmployesDlg *)> &Inspect = {})
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<TFormEmployesDlg *>(QApplication::activeModalWidget());
            if (!d)
                return;
            seen = true;
            EXPECT_EQ(d->windowTitle().section(QLatin1Char(' '), 0, 0), QStringLiteral("Сотрудник"));
            typeText(d->edSurname, Surname);
            typeText(d->edTabNum, TabNum);
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
            if (Inspect)
                Inspect(d);
            if (d->isVisible()) {
                ScriptedUi close;
                close.answers.push_back(UiButton::No);
                QTest::mouseClick(d->btnCancel, Qt::LeftButton);
            }
        });
        W->aInsert->trigger();
        EXPECT_TRUE(seen) << "the dialog opened";
    }

    static QString stored(const QString &Sql) { return valueOf(Sql).toString(); }
};

TEST_F(EmployeeBook, EmployeeSavedWithoutTabNumberTakesItsIdentifier)
{
    auto w = openBook();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Сотрудники"));
    addThroughDialog(w.get(), QStringLiteral("Иванова"), QString());
    session->Commit();
    const QString id = stored(QStringLiteral("select cast(e.id as varchar(20)) from employes e "
                                             "join people p on p.id = e.people_id where p.surname = 'Иванова'"));
    ASSERT_FALSE(id.isEmpty()) << "the person and the employee are saved together";
    EXPECT_EQ(stored(QStringLiteral("select tabnum from employes where id = ") + id), id);
    w->close();
}

// The dialog refuses an employee without surname: the message, the dialog
// stays open, and neither a person nor an employee is written.
TEST_F(EmployeeBook, DialogRefusesAnEmployeeWithoutSurname)
{
    auto w = openBook();
    ScriptedUi ui;
    addThroughDialog(w.get(), QString(), QStringLiteral("15"), [](TFormEmployesDlg *d) {
        EXPECT_TRUE(d->isVisible());
        // What the user sees of the refused dialog, both main pages.
        QDir().mkpath(QStringLiteral("looks"));
        EXPECT_TRUE(d->grab().save(QStringLiteral("looks/employee_dialog.png")));
        d->Pages->setCurrentIndex(1);
        EXPECT_TRUE(d->grab().save(QStringLiteral("looks/employee_dialog_person.png")));
    });
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Фамилия не заполнена")});
    session->Commit();
    EXPECT_EQ(stored(QStringLiteral("select count(*) from employes")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("select count(*) from people")), QStringLiteral("0"));
    w->close();
}

// Another employee's tab number: No keeps the dialog open and saves nothing,
// Yes stores it beside the other one.
TEST_F(EmployeeBook, TabNumberOfAnotherEmployeeIsSavedOnlyAfterYes)
{
    const QString question = QStringLiteral("Введенный табельный номер не уникален. Сохранить введенное значение?");
    auto w = openBook();
    addThroughDialog(w.get(), QStringLiteral("Петров"), QStringLiteral("T-7"));
    session->Commit();
    {
        ScriptedUi ui;
        ui.answers.push_back(UiButton::No);
        addThroughDialog(w.get(), QStringLiteral("Сидоров"), QStringLiteral("T-7"),
                         [](TFormEmployesDlg *d) { EXPECT_TRUE(d->isVisible()) << "No keeps the dialog open"; });
        EXPECT_EQ(ui.questions().value(0), question);
        EXPECT_EQ(ui.messages(), QStringList()) << "the refusal is silent";
    }
    session->Commit();
    EXPECT_EQ(stored(QStringLiteral("select count(*) from employes where tabnum = 'T-7'")), QStringLiteral("1"));
    {
        ScriptedUi ui;
        ui.answers.push_back(UiButton::Yes);
        addThroughDialog(w.get(), QStringLiteral("Сидоров"), QStringLiteral("T-7"));
        EXPECT_EQ(ui.questions(), QStringList{question});
    }
    session->Commit();
    EXPECT_EQ(stored(QStringLiteral("select count(*) from employes where tabnum = 'T-7'")), QStringLiteral("2"));
    w->close();
}

} // namespace
