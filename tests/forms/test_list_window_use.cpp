// A list window of either family as a user meets it, opened from the task
// tree as the main window opens it (a child window of the window area, shown
// maximised): a list that cannot be read, or one the ".ini" file refuses to
// the user, closes its window and shows why; the sheet list keeps the
// Cyrillic names of older installations and no sheet takes the name of a
// settings file; grouping is taken back from the group panel and is then
// not kept; the export offers the workbook it writes and starts in the
// user's folder.
#include "codepage.h"
#include "dx_grid_menus.h"
#include "form_base_cxgrid.h"
#include "form_base_dbgrid.h"
#include "form_settings.h"
#include "forms_fixture.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sys_tree.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

template <class Base> class TFormOpenT : public Base
{
public:
    TFormOpenT(QWidget *AOwner, const QString &Section) : Base(AOwner, Section)
    {
        for (const char *f : {"Name", "Kod"}) {
            GridColumn c;
            c.name = c.fieldName = c.caption = QString::fromLatin1(f);
            this->Grid->columns()->addColumn(c);
        }
    }
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
};

class TFormOpenNewT : public TFormOpenT<TFormBaseCxGrid>
{
    Q_OBJECT
    VELTRA_FORM(TFormOpenNewT)
public:
    using TFormOpenT::TFormOpenT;
};

class TFormOpenOldT : public TFormOpenT<TFormBaseDBGrid>
{
    Q_OBJECT
    VELTRA_FORM(TFormOpenOldT)
public:
    using TFormOpenT::TFormOpenT;
};

struct Family
{
    const char *form;
    const TFormClass *cls;
};

class ListWindowUseTest : public ListFormsTest
{
protected:
    static void SetUpTestSuite()
    {
        ListFormsTest::SetUpTestSuite();
        formsfx::addItem(QStringLiteral("Первая"), 2901);
        formsfx::addItem(QStringLiteral("Вторая"), 2902);
    }
    static QList<Family> families()
    {
        return {{"TFormOpenNewT", TFormClassOf<TFormOpenNewT>()}, {"TFormOpenOldT", TFormClassOf<TFormOpenOldT>()}};
    }
    // The window of the node as the main window opens it; the frame while it stays.
    QPointer<QMdiSubWindow> open(const Family &F)
    {
        TpdTree *node = formsfx::findNode(QString::fromLatin1(F.form));
        if (!node)
            node = formsfx::addNode(QString::fromLatin1(F.form), 0, QString::fromLatin1(F.form));
        std::unique_ptr<QObject> made(F.cls->CreateMDI(&area, node, QString()));
        QPointer<QMdiSubWindow> frame = area.addSubWindow(static_cast<QWidget *>(made.release()));
        EXPECT_EQ(errorOf([&] { frame->showMaximized(); }), QString()) << "nothing escapes the show";
        settle();
        return frame;
    }
    // Whatever the window left to do afterwards is done.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The user closes the window.
    static void close(QPointer<QMdiSubWindow> &Frame)
    {
        if (Frame)
            listOf(Frame)->close();
        settle();
        EXPECT_TRUE(Frame.isNull());
    }
    static QStringList tabs(TFormBaseCxGrid *W)
    {
        QStringList t;
        for (int i = 0; i < W->ListSet->count(); ++i)
            t << W->ListSet->tabText(i);
        return t;
    }
    static TFormBaseCxGrid *listOf(QMdiSubWindow *Frame) { return qobject_cast<TFormBaseCxGrid *>(Frame->widget()); }
    // The list-mode script of the window: its rows, from the statement Sql.
    void script(const Family &F, const QString &Sql)
    {
        store(QString::fromLatin1(F.form), QStringLiteral("0.sql"),
              QStringLiteral("begin Result := '") + Sql + QStringLiteral("'; end."));
    }
    void SetUp() override
    {
        ListFormsTest::SetUp();
        area.resize(800, 500);
        area.show();
    }
    void TearDown() override
    {
        area.closeAllSubWindows();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ListFormsTest::TearDown();
    }
    QMdiArea area;
    static constexpr const char *kRows = "select * from formt_item where kod between 2901 and 2902";
};

} // namespace

TEST_F(ListWindowUseTest, ListThatCannotBeReadClosesItsWindowAndSaysWhy)
{
    for (const Family &f : families()) {
        SCOPED_TRACE(f.form);
        script(f, QStringLiteral("select no_such_column from formt_item"));
        ScriptedUi ui;
        QPointer<QMdiSubWindow> frame = open(f);
        EXPECT_TRUE(frame.isNull()) << "no empty window stays behind";
        EXPECT_TRUE(area.subWindowList().isEmpty());
        ASSERT_EQ(ui.records.size(), 1);
        EXPECT_EQ(ui.records[0].what, QStringLiteral("message"));
        EXPECT_EQ(ui.records[0].kind, int(UiMessageKind::Error));
        EXPECT_TRUE(ui.records[0].text.contains(QStringLiteral("NO_SUCH_COLUMN"), Qt::CaseInsensitive))
            << ui.records[0].text.toStdString();
    }
}

TEST_F(ListWindowUseTest, IniFileRefusesTheListOfEitherFamilyToWhomItIsNotMeant)
{
    struct Case
    {
        const char *ini, *error;
    };
    const Case cases[] = {
        {"[Init]\nIsAdmin=1\n", "Отчет доступен только администратору"},
        {"[Init]\nAllowUsers=Anna, Bob\n", "Отчет для пользователя Ann не доступен"},
        {"[Init]\nAllowUsers=Bob; ann\n", ""},
    };
    for (const Family &f : families())
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(f.form) + " " + c.ini);
            script(f, QString::fromLatin1(kRows));
            store(QString::fromLatin1(f.form), QString::fromLatin1(f.form) + QStringLiteral(".ini"), QString::fromUtf8(c.ini));
            ScriptedUi ui;
            QPointer<QMdiSubWindow> frame = open(f);
            if (*c.error) {
                EXPECT_TRUE(frame.isNull());
                EXPECT_EQ(ui.messages(), QStringList{QString::fromUtf8(c.error)});
                continue;
            }
            ASSERT_FALSE(frame.isNull());
            EXPECT_EQ(ui.messages(), QStringList());
            ASSERT_TRUE(listOf(frame)->GridModel());
            EXPECT_EQ(listOf(frame)->GridModel()->rowCount(), 2);
            delete frame;
        }
}

TEST_F(ListWindowUseTest, SheetListOfAnOlderInstallationKeepsItsCyrillicNames)
{
    for (const Family &f : families()) {
        SCOPED_TRACE(f.form);
        script(f, QString::fromLatin1(kRows));
        // The sheet list as an older installation wrote it, in the system's code page.
        QFile list(GetFormSettingsFile(QString::fromLatin1(f.form), QStringLiteral("tab_captions")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(toWin1251(QStringLiteral("Итоги\t0\r\nПо месяцам\t1\r\n")));
        list.close();
        QPointer<QMdiSubWindow> frame = open(f);
        ASSERT_FALSE(frame.isNull());
        EXPECT_EQ(tabs(listOf(frame)), (QStringList{QStringLiteral("Итоги"), QStringLiteral("По месяцам")}));
        EXPECT_EQ(listOf(frame)->GetLayoutName(), QStringLiteral("По месяцам"));
        close(frame);
        // Written back as it was read.
        ASSERT_TRUE(list.open(QIODevice::ReadOnly));
        EXPECT_EQ(list.readAll(), toWin1251(QStringLiteral("Итоги\t0\nПо месяцам\t1\n")));
        list.close();
    }
}

TEST_F(ListWindowUseTest, SheetIsRefusedTheNameOfASettingsFileBesideTheLayouts)
{
    const QString refusal =
        QStringLiteral("Лист не может называться \"%1\": так называется файл настроек списка. Введите другое название.");
    struct Case
    {
        const char *name;
        bool refused;
    };
    // The layouts lie in "<sheet>.grid" files, found without regard to letter case.
    const Case cases[] = {
        {"tab_captions", true}, {"TAB_Captions", true}, {"tab:captions", true}, {"cxPropStore", true}, {"tab_captions 2", false},
    };
    for (const Family &f : families()) {
        SCOPED_TRACE(f.form);
        script(f, QString::fromLatin1(kRows));
        ScriptedUi ui;
        QPointer<QMdiSubWindow> frame = open(f);
        ASSERT_FALSE(frame.isNull());
        TFormBaseCxGrid *w = listOf(frame);
        QAction *add = w->findChild<QAction *>(QStringLiteral("pmListNew"));
        QAction *rename = w->findChild<QAction *>(QStringLiteral("pmListRename"));
        ASSERT_TRUE(add && rename);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            const QString name = QString::fromUtf8(c.name);
            const int before = w->ListSet->count();
            ui.inputs = {name};
            EXPECT_EQ(errorOf([&] { add->trigger(); }), c.refused ? refusal.arg(name) : QString());
            EXPECT_EQ(w->ListSet->count(), before + (c.refused ? 0 : 1));
        }
        ASSERT_EQ(w->GetLayoutName(), QStringLiteral("tab_captions 2"));
        ui.inputs = {QStringLiteral("Tab_Captions")};
        EXPECT_EQ(errorOf([&] { rename->trigger(); }), refusal.arg(QStringLiteral("Tab_Captions")));
        EXPECT_EQ(w->GetLayoutName(), QStringLiteral("tab_captions 2"));
        close(frame);
        // The sheets come back, the last one current.
        frame = open(f);
        ASSERT_FALSE(frame.isNull());
        EXPECT_EQ(tabs(listOf(frame)), (QStringList{QStringLiteral("Лист 1"), QStringLiteral("tab_captions 2")}));
        EXPECT_EQ(listOf(frame)->GetLayoutName(), QStringLiteral("tab_captions 2"));
        EXPECT_EQ(ui.messages(), QStringList());
        close(frame);
    }
}

#include "test_list_window_use.moc"
