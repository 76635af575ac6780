// The employee book on a real database, opened from its task-tree node and
// driven through its actions and its dialog: the default tab number, the
// required surname and the question about another employee's tab number.
#include "books_ui_fixture.h"
#include "form_registry.h"
#include "form_services.h"
#include "forms_register.h"
#include "fw_pd_list_dataset.h"
#include "refbooks_ui_register.h"
#include "sprstd_employes.h"
#include "sprstd_employes_dlg.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_people.h"
#include "sys_login.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QTemporaryDir>
#include <QToolButton>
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
        // The program's order: the form framework's choosers, then the books.
        registerFormsModule();
        registerRefbooksUiModule();
        std::unique_ptr<TSDSession> s(BooksTest::open());
        testfx::addAdministrator(s.get());
        testfx::addNode(s.get(), 6039, QStringLiteral("TFormEmployesq"));
        testfx::addNode(s.get(), 6002, QStringLiteral("TFormPdr"));
        testfx::addNode(s.get(), 6023, QStringLiteral("TFormPost"));
        s->Commit();
        s->Disconnect();
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        wipe({"employes", "people", "pdr", "post"});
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

    // Action opens the employee dialog, which Drive works in; a dialog still
    // open afterwards is cancelled without saving.
    static void throughDialog(QAction *Action, const std::function<void(TFormEmployesDlg *)> &Drive)
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<TFormEmployesDlg *>(QApplication::activeModalWidget());
            if (!d)
                return;
            seen = true;
            Drive(d);
            if (d->isVisible()) {
                ScriptedUi close;
                close.answers.push_back(UiButton::No);
                QTest::mouseClick(d->btnCancel, Qt::LeftButton);
            }
        });
        Action->trigger();
        EXPECT_TRUE(seen) << "the dialog opened";
    }

    // "Добавить" opens the employee dialog: the surname and the tab number
    // typed, then OK; Inspect sees the dialog after OK (still open when refused).
    static void addThroughDialog(TFormEmployesq *W, const QString &Surname, const QString &TabNum,
                                 const std::function<void(TFormEmployesDlg *)> &Inspect = {})
    {
        throughDialog(W->aInsert, [&](TFormEmployesDlg *d) {
            EXPECT_EQ(d->windowTitle().section(QLatin1Char(' '), 0, 0), QStringLiteral("Сотрудник"));
            typeText(d->edSurname, Surname);
            typeText(d->edTabNum, TabNum);
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
            if (Inspect)
                Inspect(d);
        });
    }

    static QString stored(const QString &Sql) { return valueOf(Sql).toString(); }

    template <class T> TObjectID addNamed(const QString &Name)
    {
        T o(session);
        o.setProperty("Name", Name);
        o.Save();
        return o.GetID();
    }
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

// The "Параметры" page: the department and the post come from their books
// through the chooser service, the kind of responsibility from its pick list,
// and the photo from a picture file whose path alone is stored.
TEST_F(EmployeeBook, ParametersPageStoresDepartmentPostAccessAndPhoto)
{
    const TObjectID pdr = addNamed<TpdPdr>(QStringLiteral("Склад"));
    const TObjectID post = addNamed<TpdPost>(QStringLiteral("Кладовщик"));
    session->Commit();
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("face.png"));
    QImage face(60, 80, QImage::Format_RGB32);
    face.fill(Qt::darkCyan);
    ASSERT_TRUE(face.save(photo));

    auto w = openBook();
    {
        ScriptedUi ui;
        ui.choices = {QVariant(pdr), QVariant(post)};
        ui.files = {photo};
        throughDialog(w->aInsert, [&](TFormEmployesDlg *d) {
            typeText(d->edSurname, QStringLiteral("Кузнецова"));
            QTest::mouseClick(d->edPdr->button(0), Qt::LeftButton);
            QTest::mouseClick(d->edPost->button(0), Qt::LeftButton);
            EXPECT_EQ(d->edPdr->lineEdit()->text(), QStringLiteral("Склад"));
            EXPECT_EQ(d->edPost->lineEdit()->text(), QStringLiteral("Кладовщик"));
            EXPECT_EQ(d->cbIsMol->count(), 4) << "the four kinds of responsibility";
            d->cbIsMol->setFocus();
            QTest::keyClick(d->cbIsMol, Qt::Key_Down);
            QTest::keyClick(d->cbIsMol, Qt::Key_Down);
            EXPECT_EQ(d->btnPhoto->toolTip(), QStringLiteral("Кликните для добавления фото"));
            QTest::mouseClick(d->btnPhoto, Qt::LeftButton);
            EXPECT_EQ(d->gbPhoto->title(), QStringLiteral("face.png"));
            QDir().mkpath(QStringLiteral("looks"));
            EXPECT_TRUE(d->grab().save(QStringLiteral("looks/employee_dialog_parameters.png")));
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
            EXPECT_FALSE(d->isVisible()) << "saved";
        });
        ASSERT_EQ(ui.chooserCalls.size(), 2);
        EXPECT_EQ(ui.chooserCalls[0].book, 6002);
        EXPECT_EQ(ui.chooserCalls[1].book, 6023);
        EXPECT_EQ(ui.messages(), QStringList());
    }
    session->Commit();
    const QString row = stored(QStringLiteral(
        "select cast(e.pdr_id as varchar(20)) || '|' || cast(e.post_id as varchar(20)) || '|' || "
        "cast(e.is_mol as varchar(5)) || '|' || e.image_file from employes e "
        "join people p on p.id = e.people_id where p.surname = 'Кузнецова'"));
    EXPECT_EQ(row, QStringLiteral("%1|%2|2|%3").arg(pdr).arg(post).arg(photo));

    // Opened again: the stored values shown; a photo file gone since then is
    // reported and the dialog opens without it.
    ASSERT_TRUE(QFile::remove(photo));
    w->aRefresh->trigger();
    ScriptedUi ui;
    throughDialog(w->aEdit, [&](TFormEmployesDlg *d) {
        EXPECT_EQ(d->edPdr->lineEdit()->text(), QStringLiteral("Склад"));
        EXPECT_EQ(d->edPost->lineEdit()->text(), QStringLiteral("Кладовщик"));
        EXPECT_EQ(d->cbIsMol->currentText(), QStringLiteral("Касса"));
        EXPECT_EQ(d->gbPhoto->title(), QString());
    });
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Не могу открыть ") + photo});
    w->close();
}

} // namespace
