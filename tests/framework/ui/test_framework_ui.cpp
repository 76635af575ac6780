// The framework's windows on the offscreen platform: the dataset over an
// object list under the real grid, the progress window and the wait window.
#include "dataset_model.h"
#include "fb_fixture.h"
#include "fw_progress_form.h"
#include "fw_pd_list_dataset.h"
#include "fw_register.h"
#include "grid_source.h"
#include "grid_view.h"
#include "mapper_tables.h"
#include "sys_helpers.h"
#include "widgets_ui.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

// Takes objects through the whole chain of database, object list, dataset, model and grid, then
// checks the progress and wait windows. TpdUiRoom holds the properties and TdmUiRoom maps them to
// the columns of UI_ROOM; the first test has to register the pair before it creates the table,
// saves rows and lists them. An edit goes from the grid's editor into the object when it is
// posted, and into the database when the focus leaves the row. The other two tests need no
// database: one reports through a bare session, the other nests show and hide calls.
class TpdUiRoom : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
    V_INT(Floor)
    V_DATE(Dat)
public:
    // CreateAll below is given only the meta-object of the class, and Q_INVOKABLE is what makes a
    // constructor callable through it.
    Q_INVOKABLE explicit TpdUiRoom(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
};

class TdmUiRoom : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmUiRoom(TDMSession *Session) : TSQLObject3(Session)
    {
        const QMetaObject *c = &TpdUiRoom::staticMetaObject;
        MapProperty(c, QStringLiteral("Name"), 0, 60, QString(), QStringLiteral("name"));
        MapProperty(c, QStringLiteral("Floor"), 0, 9, QString(), QStringLiteral("floor"));
        MapProperty(c, QStringLiteral("Dat"), 0, 0, QString(), QStringLiteral("dat"));
        // Owner and ChangeTime are not declared in TpdUiRoom but come with its base class; they
        // need a column of their own all the same.
        MapProperty(c, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
        MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
    }
    void GetTableName(QString &Name) const override { Name = QStringLiteral("UI_ROOM"); }
};

namespace {

// mkpath also succeeds when the folder exists, so a later run writes its pictures over the earlier
// ones. They are for looking at; no test compares them.
QString shotsFolder()
{
    const QString d = QDir::tempPath() + QStringLiteral("/veltra-shots");
    QDir().mkpath(d);
    return d;
}

TEST(ListDatasetGrid, TheGridShowsSortsAndEditsTheObjects)
{
    registerFrameworkModule();
    RegisterPDClass<TpdUiRoom>(QStringLiteral("Помещение (окно)"));
    TSQLObjectFactory::Instance()->RegisterClasses<TpdUiRoom, TdmUiRoom>();
    const QString path = testfx::TempFirebird::shared().createFresh(QStringLiteral("ui.fdb"));
    std::unique_ptr<TSDSession> s(static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession()));
    s->Params = {QStringLiteral("USER NAME=") + testfx::TempFirebird::user(),
                 QStringLiteral("PASSWORD=") + testfx::TempFirebird::password(), QStringLiteral("REMOTE DATABASE=") + path};
    s->UserName = QStringLiteral("tester");
    s->Connect();
    // Builds the table from the properties of the class, so it has to come before the first Save.
    testfx::createMapperTables(s.get(), {&TpdUiRoom::staticMetaObject});
    struct Row
    {
        const char *name;
        int floor;
        TDateTime dat;
    };
    for (const Row &r : {Row{"Склад", 1, dt::encodeDate(2024, 3, 5)}, Row{"Офис", 2, dt::encodeDate(2024, 12, 1)},
                         Row{"Зал", 3, dt::encodeDate(2024, 1, 10)}, Row{"Кухня", 4, 0}}) {
        // The object lives for one pass of the loop. After that the room exists only in the
        // database, and the list below has to read it from there.
        TpdUiRoom room(s.get());
        room.SetName(QString::fromUtf8(r.name));
        room.SetFloor(r.floor);
        room.SetDat(r.dat);
        room.Save();
    }
    s->Commit();
    std::unique_ptr<TPDList> list(TPDList::CreateAll(nullptr, s.get(), &TpdUiRoom::staticMetaObject));
    // Fixes the rows the test relies on: 0 Склад, 1 Офис, 2 Зал, 3 Кухня.
    list->Sort(QStringLiteral("Floor"));
    TPDListDataset ds;
    ds.SetPDList(list.get());
    ds.Open();
    TDataSetModel model(&ds);
    // The check returns its complaints as texts, so an empty list means that the model keeps the
    // grid's rules.
    EXPECT_EQ(checkGridSource(&model), QStringList());
    GridView view;
    view.columns()->beginUpdate();
    for (const char *field : {"Name", "Floor", "Dat"}) {
        GridColumn c;
        c.name = QStringLiteral("col") + QLatin1String(field);
        c.fieldName = QLatin1String(field);
        c.caption = QLatin1String(field);
        c.width = 120;
        view.columns()->addColumn(c);
    }
    view.columns()->endUpdate();
    view.setEditable(true);
    view.setModel(&model);
    // Leaving a row posts its edit.
    QObject::connect(&view, &GridView::focusedRowChanged, &model, &TDataSetModel::submit);
    view.resize(420, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    GridDataController *g = view.controller();
    const int name = view.columns()->indexOf(QStringLiteral("colName"));
    const int dat = view.columns()->indexOf(QStringLiteral("colDat"));
    ASSERT_EQ(g->dataRowCount(), 4);
    EXPECT_EQ(g->fieldType(dat), FieldType::Date);
    EXPECT_EQ(g->displayText(3, dat), QString()); // no date

    // Sorted by the declared type: dates, not their texts; the focus stays with its room.
    view.setFocusedRow(1);
    ASSERT_EQ(g->value(1, name), QVariant(QStringLiteral("Офис")));
    // By date this gives 1 December, 5 March, 10 January and last the room without a date. Sorted
    // as texts such as 01.12.2024, 05.03.2024 and 10.01.2024, the three dates would come out the
    // other way round.
    view.columns()->setSortOrder(dat, GridSortOrder::Descending);
    QStringList order;
    for (int r = 0; r < g->dataRowCount(); ++r)
        order << g->value(r, name).toString();
    EXPECT_EQ(order, QStringList({QStringLiteral("Офис"), QStringLiteral("Склад"), QStringLiteral("Зал"), QStringLiteral("Кухня")}));
    // Офис had the focus in row 1 and is in row 0 after sorting, so the focus has to move with the
    // record and not stay at its row number.
    EXPECT_EQ(g->value(view.focusedRow(), name), QVariant(QStringLiteral("Офис")));
    QImage shot = view.grab().toImage();
    shot.save(shotsFolder() + QStringLiteral("/list_dataset_grid.png"));

    // An edit in the grid reaches the object; leaving the row saves it.
    view.setFocusedRow(2);
    view.setFocusedColumn(name);
    ASSERT_TRUE(view.showEditor());
    auto *editor = qobject_cast<QLineEdit *>(view.activeEditor());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Банкетный зал"));
    ASSERT_TRUE(view.postEditor());
    // The cast holds because the list under the dataset was created for TpdUiRoom.
    TpdUiRoom *hall = static_cast<TpdUiRoom *>(ds.CurrentObject());
    EXPECT_EQ(hall->Name(), QStringLiteral("Банкетный зал"));
    // Posting the editor changes the object but not yet the database: the dataset stays in Edit
    // until the row is left.
    EXPECT_EQ(ds.State(), TDataSetState::Edit);
    // Moving the focus emits focusedRowChanged, which is connected to the model's submit. That
    // posts the record and returns the dataset to Browse.
    view.setFocusedRow(0);
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    s->Commit();
    // A separate object loaded by id shows what was stored; hall would have the new name even if
    // nothing had been saved.
    TpdUiRoom stored(s.get());
    stored.Load(hall->GetID());
    EXPECT_EQ(stored.Name(), QStringLiteral("Банкетный зал"));

    // Records the dataset adds and deletes come and go in the grid.
    ds.Insert();
    ds.FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("Новое"));
    ds.FieldByName(QStringLiteral("Dat"))->SetValue(QDate(2025, 1, 1));
    ds.Post();
    EXPECT_EQ(g->dataRowCount(), 5);
    EXPECT_EQ(g->value(0, name), QVariant(QStringLiteral("Новое"))); // the latest date first
    // Locate makes the found record the current one, and Delete acts on the current record.
    ASSERT_TRUE(ds.Locate(QStringLiteral("Name"), QStringLiteral("Склад")));
    ds.Delete();
    order.clear();
    for (int r = 0; r < g->dataRowCount(); ++r)
        order << g->value(r, name).toString();
    EXPECT_EQ(order, QStringList({QStringLiteral("Новое"), QStringLiteral("Офис"), QStringLiteral("Банкетный зал"),
                                  QStringLiteral("Кухня")}));
    s->Commit();
    // Taken down from the outside in: the dataset works on the objects of the list, so it closes
    // before the list goes, and the session disconnects last.
    view.close();
    ds.Close();
    list.reset();
    s->Disconnect();
}

TEST(ProgressWindow, ShowsTheSessionsProgressAndPassesCancelOn)
{
    TDMSession session;
    TFormProgress::ShowSessionProgress(&session);
    // Looks the window up afresh on each call, because the session's progress calls create and
    // remove it and the test holds no pointer of its own.
    auto progressWindow = [] {
        TFormProgress *found = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TFormProgress *>(w))
                found = p;
        return found;
    };
    bool cancel = false;
    // The number 12 goes to the count label and 40 to the bar; cancel is passed by reference and
    // brings the user's answer back.
    session.DoProgress(QStringLiteral("Загрузка из Excel"), 12, 40, cancel);
    TFormProgress *w = progressWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Подождите идет выполнение операции"));
    EXPECT_EQ(w->cxLabelName->text(), QStringLiteral("Загрузка из Excel"));
    EXPECT_EQ(w->cxLabelCount->text(), QStringLiteral("12"));
    EXPECT_EQ(w->cxProgressBar->value(), 40);
    EXPECT_EQ(w->btnCancel->text(), QStringLiteral("Отмена"));
    // At the bottom-left corner of the work area.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(w->frameGeometry().left(), QGuiApplication::primaryScreen()->geometry().left());
    EXPECT_EQ(w->frameGeometry().top(), work.height() - w->frameGeometry().height());
    w->grab().save(shotsFolder() + QStringLiteral("/progress_window.png"));

    // The click is only noted in the window. The caller learns of it from its next DoProgress,
    // which sets cancel.
    QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    EXPECT_TRUE(w->Cancelled());
    session.DoProgress(QStringLiteral("Загрузка из Excel"), 13, 45, cancel);
    EXPECT_TRUE(cancel);
    // An empty text with zeros ends the operation and removes the window, so w must not be used
    // after this call.
    session.DoProgress(QString(), 0, 0, cancel);
    EXPECT_EQ(progressWindow(), nullptr);
}

TEST(WaitWindow, NestedUsesKeepItUpAndTheMainWindowDisabled)
{
    WidgetsUi ui;
    QMainWindow main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Finds the wait window by its title among the visible top-level windows and gives null when
    // there is none, so hiding it counts as gone.
    auto waitWindow = [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != &main && w->isVisible() && w->windowTitle() == QStringLiteral("Подождите идет выполнение операции"))
                return w;
        return static_cast<QWidget *>(nullptr);
    };
    ShowWaitWindow();
    // The second call opens a nested use, so two HideWaitWindow calls are needed before the window
    // goes.
    ShowWaitWindow();
    ASSERT_NE(waitWindow(), nullptr);
    waitWindow()->grab().save(shotsFolder() + QStringLiteral("/wait_window.png"));
    EXPECT_FALSE(main.isEnabled());
    // Readable over the disabled window, in its middle.
    EXPECT_TRUE(waitWindow()->isEnabled());
    // Centres are whole pixels, so odd and even sizes can differ by one in each direction; hence
    // the allowance of 2.
    EXPECT_LE((waitWindow()->frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 2);
    // Ends the inner use only: the window stays up and the main window stays disabled until the
    // second call.
    HideWaitWindow();
    EXPECT_NE(waitWindow(), nullptr);
    EXPECT_FALSE(main.isEnabled());
    HideWaitWindow();
    EXPECT_EQ(waitWindow(), nullptr);
    EXPECT_TRUE(main.isEnabled());
    HideWaitWindow(); // nothing without a wait window
    EXPECT_TRUE(main.isEnabled());
}

} // namespace

#include "test_framework_ui.moc"
