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

namespace {
// A ".column" line: the field shown, grouped by design when Grouped.
QString columnLine(int Num, const QString &Caption, const QString &Field, bool Grouped)
{
    QStringList f(22, QStringLiteral("0"));
    f[4] = f[19] = QString();
    f[15] = QStringLiteral("2");
    f[0] = f[6] = QString::number(Num);
    f[1] = Caption;
    f[2] = Field;
    f[3] = QStringLiteral("80");
    f[12] = Grouped ? QStringLiteral("1") : QStringLiteral("0");
    return f.join(u'\t') + u'\n';
}

// The point of the grouped column's button in the group panel (null when not shown).
QPoint groupButton(GridView *G, int Column)
{
    const QRect panel = G->groupPanelRect();
    for (int x = panel.left(); x < panel.right(); x += 2)
        if (G->hitTest(QPoint(x, panel.center().y())).column == Column)
            return QPoint(x + 4, panel.center().y());
    return QPoint();
}
} // namespace

TEST_F(ListWindowUseTest, GroupingIsTakenBackFromTheGroupPanelAndThenNotKept)
{
    // The older window is grouped by its user through the header menu, the
    // newer by its ".column" file; either way back: dragged out of the panel
    // onto the header, or the panel's menu.
    struct Case
    {
        int family;
        const char *field;
        bool drag;
    };
    const Case cases[] = {{1, "Kod", true}, {1, "Kod", false}, {0, "SUMMA", true}, {0, "SUMMA", false}};
    TdxDBGridPopupMenuManager *menus = TdxDBGridPopupMenuManager::Instance();
    for (const Case &c : cases) {
        const Family f = families()[c.family];
        SCOPED_TRACE(std::string(f.form) + (c.drag ? " drag" : " menu"));
        const QString form = QString::fromLatin1(f.form);
        script(f, QString::fromLatin1(kRows));
        if (c.family == 0)
            store(form, form + QStringLiteral(".column"),
                  columnLine(1, QStringLiteral("Имя"), QStringLiteral("NAME"), false)
                      + columnLine(2, QStringLiteral("Сумма"), QStringLiteral("SUMMA"), true));
        QFile::remove(GetFormSettingsFile(form, QStringLiteral("Лист 1")));
        auto grouped = [&](QMdiSubWindow *Frame) {
            GridColumnSet *cols = listOf(Frame)->Grid->columns();
            QStringList fields;
            for (int i : cols->groupedColumns())
                fields << cols->at(i).fieldName;
            return fields;
        };

        QPointer<QMdiSubWindow> frame = open(f);
        ASSERT_FALSE(frame.isNull());
        GridView *g = listOf(frame)->Grid;
        const int column = g->columns()->indexOfField(QString::fromLatin1(c.field));
        ASSERT_GE(column, 0);
        if (c.family == 1) {
            QTest::mouseClick(g->viewport(), Qt::RightButton, {}, g->headerRect(column).center());
            ASSERT_TRUE(menus->headerMenu()->menu()->isVisible());
            menus->headerMenu()->groupItem()->trigger();
            menus->headerMenu()->menu()->hide();
        }
        EXPECT_EQ(grouped(frame), QStringList{QString::fromLatin1(c.field)});
        EXPECT_GT(g->groupPanelRect().height(), 0) << "the grouping shows where it can be taken back";
        formsfx::look(frame, QStringLiteral("list_grouped_") + form);
        close(frame);

        // The grouping comes back with the window, and goes back as the user says.
        frame = open(f);
        ASSERT_FALSE(frame.isNull());
        g = listOf(frame)->Grid;
        EXPECT_EQ(grouped(frame), QStringList{QString::fromLatin1(c.field)});
        const QPoint button = groupButton(g, column);
        ASSERT_FALSE(button.isNull());
        if (c.drag) {
            const QPoint header = g->headerRect(g->columns()->indexOfField(QStringLiteral("Name"))).center();
            QTest::mousePress(g->viewport(), Qt::LeftButton, {}, button);
            QTest::mouseMove(g->viewport(), header);
            QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, header);
        } else {
            QTest::mouseClick(g->viewport(), Qt::RightButton, {}, button);
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            QAction *ungroup = nullptr;
            for (QAction *a : menu->actions())
                if (a->text() == QStringLiteral("Разгруппировать"))
                    ungroup = a;
            ASSERT_TRUE(ungroup) << "the menu of the button";
            ungroup->trigger();
            menu->hide();
        }
        EXPECT_EQ(grouped(frame), QStringList());
        EXPECT_TRUE(g->columns()->at(column).visible) << "the column is back in the header";
        close(frame);

        // Not at the next start either.
        frame = open(f);
        ASSERT_FALSE(frame.isNull());
        EXPECT_EQ(grouped(frame), QStringList());
        close(frame);
    }
}

namespace {
// The save dialog's folder and file types, as the user is offered them.
class SaveDialogUi : public ScriptedUi
{
public:
    QString chooseSaveFile(const QString &Caption, const QString &Folder, const QString &Filter) override
    {
        folders << Folder;
        filters << Filter;
        return ScriptedUi::chooseSaveFile(Caption, Folder, Filter);
    }
    QStringList folders, filters;
};
} // namespace

TEST_F(ListWindowUseTest, ExportOffersTheWorkbookItWritesAndStartsInTheUsersLastFolder)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QTemporaryDir first, second;
    QPointer<QMdiSubWindow> frames[2];
    auto openBoth = [&] {
        for (int k = 0; k < 2; ++k) {
            script(families()[k], QString::fromLatin1(kRows));
            frames[k] = open(families()[k]);
        }
    };
    // The user exports from either window, or cancels the dialog (no file).
    auto exportFrom = [&](int Family, const QString &File) {
        SaveDialogUi ui;
        if (!File.isEmpty())
            ui.files = {File};
        ui.answers = {UiButton::No, UiButton::No};
        EXPECT_FALSE(frames[Family].isNull());
        if (frames[Family]) {
            EXPECT_EQ(errorOf([&] { listOf(frames[Family])->aExport->trigger(); }), QString());
        }
        EXPECT_EQ(ui.filters.size(), 1);
        return ui;
    };
    openBoth();

    SaveDialogUi ui = exportFrom(0, first.filePath(QStringLiteral("Книга")));
    EXPECT_EQ(ui.folders, QStringList{documents}) << "the first export starts in the user's documents";
    const QStringList types = ui.filters.value(0).split(QStringLiteral(";;"));
    EXPECT_EQ(types.value(0), QStringLiteral("Файл Microsoft Excel (*.xlsx)"));
    EXPECT_TRUE(QFile::exists(first.filePath(QStringLiteral("Книга.xlsx"))));

    // The next export, in either window, starts where the last one went.
    EXPECT_EQ(exportFrom(1, second.filePath(QStringLiteral("Список.txt"))).folders, QStringList{first.path()});
    EXPECT_TRUE(QFile::exists(second.filePath(QStringLiteral("Список.txt"))));
    EXPECT_EQ(exportFrom(0, QString()).folders, QStringList{second.path()});
    EXPECT_EQ(exportFrom(1, QString()).folders, QStringList{second.path()}) << "a cancelled export changes nothing";

    // The folder is the user's own.
    for (QPointer<QMdiSubWindow> &frame : frames)
        close(frame);
    for (const char *user : {"Bob", "Ann"}) {
        formsfx::login(QString::fromLatin1(user));
        SetUserConstValue(QStringLiteral("FORM_FOLDER"), m_forms.path());
        openBoth();
        EXPECT_EQ(exportFrom(0, QString()).folders, QStringList{*user == 'B' ? documents : second.path()}) << user;
        for (QPointer<QMdiSubWindow> &frame : frames)
            close(frame);
    }

    // A folder that is gone gives way to the documents.
    second.remove();
    openBoth();
    EXPECT_EQ(exportFrom(1, QString()).folders, QStringList{documents});
}

#include "test_list_window_use.moc"
