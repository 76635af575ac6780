// The list window over the grid: a list loaded through its script into the
// grid in dataset mode, the object mode's list of the filter condition, and
// the page-by-page reading of the rows.
#include "codepage.h"
#include "form_base_cxgrid.h"
#include "form_settings.h"
#include "dataset_model.h"
#include "forms_fixture.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "grid_source.h"
#include "grid_view.h"
#include "list_sql_model.h"
#include "refbooks_constants.h"
#include "sys_tree.h"
#include "vertical_grid.h"
#include "veltra_error.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTemporaryDir>
#include <memory>

namespace {

// A reference book that is nothing but its registration and settings files.
class TFormListT : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormListT)
public:
    // Leaves the columns to the ".column" file, so the tests below shape the window by the files
    // they store for it.
    TFormListT(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section) {}
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
};

// A script list whose sheet tabs are bookmarks.
class TFormListBmT : public TFormListT
{
    Q_OBJECT
    VELTRA_FORM(TFormListBmT)
public:
    using TFormListT::TFormListT;
};

// Object mode: the window designs its own columns.
class TFormListObjT : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormListObjT)
public:
    // The columns are made in code, because object mode here has no settings files. The field
    // names are spelled as the object's properties, "Name" and "Kod", not in capitals as in the
    // script lists.
    TFormListObjT(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
    {
        for (const char *f : {"Name", "Kod"}) {
            GridColumn c;
            c.name = c.fieldName = c.caption = QString::fromLatin1(f);
            Grid->columns()->addColumn(c);
        }
    }
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
};

class ListWindowTest : public ListFormsTest
{
protected:
    static QStringList columnTexts(GridView *Grid, const QString &Field)
    {
        // A paged model counts just the rows it has read, so the rest is fetched before the loop
        // over rowCount(). The values come from the source model in its own order, whatever
        // sorting or grouping the grid applies.
        while (Grid->model()->canFetchMore(QModelIndex()))
            Grid->model()->fetchMore(QModelIndex());
        QStringList values;
        const int col = gridSourceColumn(Grid->model(), Field);
        for (int r = 0; r < Grid->model()->rowCount(); ++r)
            values << Grid->model()->index(r, col).data(Qt::EditRole).toString();
        return values;
    }
};

} // namespace

TEST_F(ListWindowTest, ScriptListOpensFromTheTreeWithTheColumnsOfItsColumnFile)
{
    // Three rows belong to Ann and one to Bob, which lets the test see the owner's rights at work.
    // They are committed before the window opens.
    formsfx::addItemAs(QStringLiteral("Ann"), QStringLiteral("Касса"), 301);
    formsfx::addItemAs(QStringLiteral("Ann"), QStringLiteral("Банк"), 302);
    formsfx::addItemAs(QStringLiteral("Bob"), QStringLiteral("Чужая касса"), 303);
    formsfx::addItemAs(QStringLiteral("Ann"), QStringLiteral("Расчётный счёт в иностранной валюте"), 309);
    MainSession()->Commit();
    const QString form = QStringLiteral("TFormListT");
    // The ninth field of the third line restricts OWNER to administrators, and the fourteenth
    // field of the last line hides ID. A hidden column still exists in the grid, while a
    // restricted one is absent, and the checks below tell the two apart.
    store(form, form + QStringLiteral(".column"),
          QStringLiteral("1\tНаименование\tNAME\t220\tОсновное\t0\t1\n"
                         "2\tКод\tKOD\t60\tОсновное\t0\t2\n"
                         "3\tВладелец\tOWNER\t90\tСлужебное\t0\t3\t0\t1\n"
                         "4\tИдентификатор\tID\t60\tСлужебное\t0\t4\t0\t0\t0\t\t\t0\t1\n"));
    // GetFilterStr has to yield a complete condition, since it directly follows "where" and is
    // itself followed by "and". The range of Kod keeps out rows that other tests leave in the
    // table.
    store(form, QStringLiteral("0.sqlib"),
          QStringLiteral("begin Result := 'select id, name, kod, owner from formt_item where ' + GetFilterStr + "
                         "' and kod between 301 and 399 order by kod'; end."));
    TpdTree *node = formsfx::addNode(QStringLiteral("Тестовый справочник"), 9201, form);
    ASSERT_TRUE(node);

    // The window comes back as a plain object that the caller owns, so the unique_ptr destroys it;
    // the cast below merely borrows it.
    std::unique_ptr<QObject> made(TFormClassOf<TFormListT>()->CreateMDI(nullptr, node, QString()));
    auto *w = static_cast<TFormListT *>(made.get());
    EXPECT_TRUE(w->DatasetMode);
    w->resize(640, 300);
    w->show();
    QApplication::processEvents();
    ASSERT_EQ(w->GridModel(), static_cast<QAbstractItemModel *>(w->SqlModel));
    // checkGridSource() returns its complaints as a list, so an empty list is the good result.
    EXPECT_EQ(checkGridSource(w->GridModel()), QStringList());
    // A taller window gives its height to the list, not to the tool buttons.
    w->resize(640, 600);
    QApplication::processEvents();
    EXPECT_GT(w->Grid->height(), 400);
    w->resize(640, 300);
    // The rights of the node: Bob's row stays out.
    EXPECT_EQ(columnTexts(w->Grid, QStringLiteral("NAME")),
              (QStringList{QStringLiteral("Касса"), QStringLiteral("Банк"),
                           QStringLiteral("Расчётный счёт в иностранной валюте")}));

    GridColumnSet *cols = w->Grid->columns();
    const int name = cols->indexOfField(QStringLiteral("NAME"));
    ASSERT_GE(name, 0);
    EXPECT_EQ(cols->at(name).caption, QStringLiteral("Наименование"));
    // Without a stored layout the columns fit their contents, the rows read after the layout included.
    EXPECT_GE(cols->at(name).width,
              w->Grid->fontMetrics().horizontalAdvance(QStringLiteral("Расчётный счёт в иностранной валюте")));
    EXPECT_EQ(cols->band(cols->at(name).bandIndex).caption, QStringLiteral("Основное"));
    // Only administrators see the owner column; the identifier is there but hidden.
    EXPECT_EQ(cols->indexOfField(QStringLiteral("OWNER")), -1);
    const int id = cols->indexOfField(QStringLiteral("ID"));
    ASSERT_GE(id, 0);
    EXPECT_FALSE(cols->at(id).visible);
    EXPECT_EQ(cols->band(cols->at(id).bandIndex).caption, QStringLiteral("Служебное"));
    formsfx::look(w, QStringLiteral("list_window_script"));

    // A row another session added appears with the refresh command.
    formsfx::addItemAs(QStringLiteral("Ann"), QStringLiteral("Склад"), 304);
    w->aRefresh->trigger();
    // The three rows of Ann that were shown at first, plus the new one.
    EXPECT_EQ(w->GridModel()->rowCount(), 4);

    // A load that lasts shows how far it has got, and the line goes once the list is whole.
    auto *progress = w->findChild<QLabel *>(QStringLiteral("LoadProgress"));
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isHidden());
    // A short window asks for a few screens of rows; the rest waits in the cursor.
    for (int k = 310; k < 340; ++k)
        formsfx::addItemAs(QStringLiteral("Ann"), QStringLiteral("Строка %1").arg(k), k);
    MainSession()->Commit();
    w->resize(640, 150);
    // Single-row pages with background reading off keep the list from finishing by itself, so the
    // unfinished state lasts long enough to look at.
    w->SqlModel->SetPageSize(1);
    w->SqlModel->SetBackgroundFetch(false);
    w->aRefresh->trigger();
    // The progress line is for loads that last, so the test lets some time go by with the event
    // loop running before it looks for the line.
    QTest::qWait(400);
    ASSERT_FALSE(w->SqlModel->AllFetched());
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->text(), QStringLiteral("Загружено записей: %1").arg(w->SqlModel->rowCount()));
    w->SqlModel->FetchAll();
    EXPECT_FALSE(progress->isVisible());
    // Four rows from before plus the thirty with codes 310 to 339.
    EXPECT_EQ(w->GridModel()->rowCount(), 34);
    w->close();
}

// The sheet tabs of a script list become its bookmarks: each shows the rows
// of its condition, read once and kept; F7 searches the rows shown.
TEST_F(ListWindowTest, BookmarksOfAScriptListKeepTheirRowsAndTheSearchFindsInThem)
{
    // Codes 701 and 702 fall to the first bookmark, 703 and 704 to the second, as the bookmark
    // script divides them at 703.
    for (int k = 701; k <= 704; ++k)
        formsfx::addItem(QStringLiteral("Строка %1").arg(k), k);
    const QString form = QStringLiteral("TFormListBmT");
    store(form, form + QStringLiteral(".column"), QStringLiteral("1\tКод\tKOD\t60\t\t0\t1\n2\tИмя\tNAME\t200\t\t0\t2\n"));
    // The bookmark's condition is pasted straight after the range, which is why the script for
    // bookmarks returns text that begins with " and".
    store(form, QStringLiteral("0.sql"),
          QStringLiteral("begin Result := 'select id, name, kod from formt_item where kod between 701 and 709' + "
                         "GetBookmarkFilterStr + ' order by kod'; end."));
    store(form, form + QStringLiteral(".bookmark"), QStringLiteral("Первые\r\nПоследние\r\n"));
    store(form, form + QStringLiteral(".bookmark_sql"),
          QStringLiteral("begin if TabIndex = 0 then Result := ' and kod < 703' else Result := ' and kod >= 703'; end."));
    TParamsCxGrid params;
    auto w = std::make_unique<TFormListBmT>(nullptr, QStringLiteral("DEF"));
    w->SetParams(&params);
    w->resize(520, 260);
    w->show();
    QApplication::processEvents();
    ASSERT_TRUE(w->Bookmarks());
    ASSERT_EQ(w->ListSet->count(), 2);
    // The tab shows the caption from the file with its number in front, counted from one.
    EXPECT_EQ(w->ListSet->tabText(1), QStringLiteral("2. Последние"));
    EXPECT_EQ(columnTexts(w->Grid, QStringLiteral("KOD")), (QStringList{QStringLiteral("701"), QStringLiteral("702")}));
    w->ListSet->setCurrentIndex(1);
    EXPECT_EQ(columnTexts(w->Grid, QStringLiteral("KOD")), (QStringList{QStringLiteral("703"), QStringLiteral("704")}));
    // Back on the first bookmark its kept rows show; a row added meanwhile waits for the refresh.
    formsfx::addItem(QStringLiteral("Строка 700"), 700);
    // Code 705 belongs to the second bookmark and 700 to neither. Both are added while the second
    // is current, so a bookmark that is read again on switching would give itself away.
    formsfx::addItem(QStringLiteral("Строка 705"), 705);
    MainSession()->Commit();
    w->ListSet->setCurrentIndex(0);
    EXPECT_EQ(columnTexts(w->Grid, QStringLiteral("KOD")), (QStringList{QStringLiteral("701"), QStringLiteral("702")}));
    w->aRefresh->trigger();
    EXPECT_EQ(columnTexts(w->Grid, QStringLiteral("KOD")).size(), 2) << "700 is below the range";
    // The refresh just done belonged to the first bookmark. The second must still show its kept
    // two rows, and 705 turns up there after a refresh of its own.
    w->ListSet->setCurrentIndex(1);
    EXPECT_EQ(columnTexts(w->Grid, QStringLiteral("KOD")), (QStringList{QStringLiteral("703"), QStringLiteral("704")}));
    w->aRefresh->trigger();
    EXPECT_EQ(columnTexts(w->Grid, QStringLiteral("KOD")).size(), 3);

    // F7 opens the search dialog over the rows shown; it is in the menu "Список".
    EXPECT_EQ(formsfx::modalTitle([&] { w->aSearch->trigger(); }), QStringLiteral("Поиск"));
    EXPECT_TRUE(w->pmGridList->actions().contains(w->aSearch));
    w->close();
}

TEST_F(ListWindowTest, ObjectModeListsTheFilterConditionThroughTheDatasetAdapter)
{
    // Four objects are added and the filter admits the middle two, so both ends of the condition
    // are put to the test.
    for (int k = 401; k <= 404; ++k)
        formsfx::addItem(QStringLiteral("Объект %1").arg(k), k);
    TParamsCxGrid params;
    params.Filter = QStringLiteral("kod between 402 and 403");
    // Being declared after params, the window is destroyed before them, and the pointer it was
    // given stays good for its whole life.
    TFormListObjT w(nullptr, QStringLiteral("DEF"));
    w.SetParams(&params);
    EXPECT_FALSE(w.DatasetMode);
    w.resize(480, 240);
    w.show();
    QApplication::processEvents();
    // In object mode the grid reads the dataset adapter; in a script list the same call returns
    // the SQL model.
    ASSERT_EQ(w.GridModel(), static_cast<QAbstractItemModel *>(w.DatasetModel));
    EXPECT_EQ(columnTexts(w.Grid, QStringLiteral("Name")),
              (QStringList{QStringLiteral("Объект 402"), QStringLiteral("Объект 403")}));
    EXPECT_EQ(w.List->Count(), 2);
    formsfx::look(&w, QStringLiteral("list_window_objects"));
    w.close();
}

TEST_F(ListWindowTest, FilterRowStandsInForTheToolButtonsWhereTheyAreHidden)
{
    TpdTree *node = formsfx::addNode(QStringLiteral("Строка фильтра"), 9232, QStringLiteral("TFormListObjT"));
    ASSERT_TRUE(node);
    // The tool buttons appear when a node is given, the window may be edited and the node's
    // ShowToolbar is 0. In this table a value of 1 hides them. Failing one of the three conditions
    // is enough to bring the filter row instead.
    const struct
    {
        const char *what;
        bool withNode, readOnly;
        int showToolbar;
        bool tools;
    } cases[] = {
        {"a node", true, false, 0, true},
        {"no node", false, false, 0, false},
        {"read-only", true, true, 0, false},
        {"the node asks for none", true, false, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The node is shared by the cases, so its setting is written anew for each one and nothing
        // carries over from the case before.
        node->SetShowToolbar(c.showToolbar);
        TParamsCxGrid params;
        // The rows don't matter here, so the list is left empty.
        params.Filter = QStringLiteral("kod = -1");
        params.Tree = c.withNode ? node : nullptr;
        params.ReadOnly = c.readOnly;
        TFormListObjT w(nullptr, QStringLiteral("DEF"));
        w.SetParams(&params);
        w.SetReadOnly(c.readOnly);
        w.show();
        QApplication::processEvents();
        auto *panel = w.findChild<QFrame *>(QStringLiteral("ToolButtonsPanel"));
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->isVisible(), c.tools);
        // The filter row and the checked state of its command are the exact opposite of the panel,
        // so the user has one of the two ways to filter at hand.
        EXPECT_EQ(w.Grid->showFilterRow(), !c.tools);
        EXPECT_EQ(w.aFilter->isChecked(), !c.tools);
        w.close();
    }
}

TEST_F(ListWindowTest, SqlRowsArriveInPagesAndAllOfThem)
{
    for (int k = 501; k <= 507; ++k)
        formsfx::addItem(QStringLiteral("Строка %1").arg(k), k);
    TSqlListModel model;
    // Seven rows in pages of three: opening reads 3, the next request brings the count to 6, and
    // FetchAll() reads the last one.
    model.SetPageSize(3);
    const QString sql = QStringLiteral("select id, name, kod from formt_item where kod between 501 and 599 order by kod");
    model.Open(MainSession(), sql);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 6);
    model.FetchAll();
    EXPECT_EQ(model.rowCount(), 7);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    EXPECT_EQ(model.Value(6, QStringLiteral("NAME")).toString(), QStringLiteral("Строка 507"));
    EXPECT_EQ(checkGridSource(&model), QStringList());

    // In the background the rest arrives while the event loop turns.
    model.SetBackgroundFetch(true);
    model.Open(MainSession(), sql);
    EXPECT_EQ(model.rowCount(), 3);
    // Four rows are left, which is two pages; the bound of ten turns ends the loop even if reading
    // stalls.
    for (int i = 0; i < 10 && !model.AllFetched(); ++i)
        QApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 7);

    EXPECT_FALSE(errorOf([&] { model.Open(MainSession(), QStringLiteral("select nothing from nowhere")); }).isEmpty());
    // A failed open leaves the model empty; the seven rows of the statement before must not stay
    // on display.
    EXPECT_EQ(model.rowCount(), 0);
}

// The background read of a shown list waits for the grid's first page to be
// painted, so that the first screen comes before it; a view that is hidden,
// or shown but never painted, does not hold it up for long.
TEST_F(ListWindowTest, BackgroundReadComesAfterTheFirstPageIsPainted)
{
    for (int k = 521; k <= 540; ++k)
        formsfx::addItem(QStringLiteral("Строка %1").arg(k), k);
    const QString sql = QStringLiteral("select id, name from formt_item where kod between 521 and 599 order by kod");
    struct Case
    {
        const char *what;
        bool shown;
        bool paints;
    };
    // The first case checks the order of painting and reading. The other two have no paint to wait
    // for, and their reading must still finish within the time limit.
    for (const Case c : {Case{"shown", true, true}, Case{"hidden", false, true}, Case{"shown, never painted", true, false}}) {
        SCOPED_TRACE(c.what);
        QWidget view;
        view.resize(200, 100);
        // With updates disabled Qt sends the widget no paint events, which makes a view that is
        // shown yet never painted.
        view.setUpdatesEnabled(c.paints);
        if (c.shown)
            view.show();
        // Declared after the view, the model is destroyed first, so the view it was given outlives
        // it.
        TSqlListModel model;
        model.SetPageSize(4);
        model.SetBackgroundFetch(true);
        model.SetFirstPaintView(&view);
        bool painted = false;
        int readBeforePaint = -1;
        // Installed first, it sees the paint after the model does.
        struct PaintSeen : QObject
        {
            bool *Painted;
            bool eventFilter(QObject *, QEvent *Event) override
            {
                if (Event->type() == QEvent::Paint)
                    *Painted = true;
                // Returning false lets the event go on to the view and to other filters; this one
                // just looks on.
                return false;
            }
        } seen;
        seen.Painted = &painted;
        view.installEventFilter(&seen);
        // Remembers the first report of more than the four opening rows that comes before the
        // paint. The value -1 means there was none, which is what the shown case must end with.
        QObject::connect(&model, &TSqlListModel::Fetched, &model, [&](int Rows, bool) {
            if (!painted && readBeforePaint < 0 && Rows > 4)
                readBeforePaint = Rows;
        });
        view.update();
        model.Open(MainSession(), sql);
        ASSERT_EQ(model.rowCount(), 4);
        // Waiting is bounded by time and not by a number of turns, because the model may hold its
        // reading back for a while in the cases without a paint.
        QElapsedTimer clock;
        clock.start();
        while (!model.AllFetched() && clock.elapsed() < 5000)
            QApplication::processEvents();
        EXPECT_TRUE(model.AllFetched());
        EXPECT_EQ(model.rowCount(), 20);
        if (c.shown && c.paints) {
            EXPECT_TRUE(painted);
            EXPECT_EQ(readBeforePaint, -1) << "rows shown before the first paint: " << readBeforePaint;
        }
    }
}

// A row the engine fails to give is an error with the driver's message,
// wherever the read meets it: never the end of a list cut short.
TEST_F(ListWindowTest, SqlRowThatFailsToFetchIsAnErrorNotTheEndOfTheList)
{
    // Seven rows; the one given as %1 divides by zero when it is fetched.
    const QString script = QStringLiteral(
        "select n, 1 / (n - %1) q from (with recursive r(n) as "
        "(select 1 from rdb$database union all select n + 1 from r where n < 7) select n from r)");
    QString driverMessage;
    {
        // Reads the same script directly until next() returns false and takes the driver's own
        // message, to compare with what the model reports. The failing row can be another one than
        // in the cases, because the fault is the same division by zero.
        QSqlQuery raw(static_cast<TSDSession *>(MainSession())->DataConnection());
        ASSERT_TRUE(raw.exec(script.arg(4)));
        while (raw.next()) {
        }
        driverMessage = raw.lastError().databaseText().trimmed();
    }
    // An empty text is contained in any message, so without this check the comparisons below would
    // prove nothing.
    ASSERT_FALSE(driverMessage.isEmpty());
    // Returns the message of the error thrown, or an empty string when nothing is thrown; the
    // empty string then fails the comparison with the driver's words.
    const auto veltraError = [](auto &&f) {
        try {
            f();
        } catch (const EVeltraError &e) {
            return e.message();
        }
        return QString();
    };
    // The engine's words, whatever the layer that adds its own around them.
    const auto fromDriver = [&](const QString &Message) { return Message.contains(driverMessage); };

    struct Case
    {
        const char *what;
        int failingRow;
        bool all;     // FetchAll, else the grid's fetchMore
        int rowsLeft; // rows the model shows after the error
    };
    // With pages of three, a fault in row 4 leaves the first page. A fault in row 5 leaves four
    // rows, because the one read before it in the same page is kept. A fault in row 7 leaves two
    // full pages, six rows.
    for (const Case c : {Case{"first row, read as the statement opens", 1, false, 0},
                         Case{"a later page asked for by the grid", 4, false, 3},
                         Case{"the rest read at once", 5, true, 4},
                         Case{"a page that ends just before it", 7, true, 6}}) {
        SCOPED_TRACE(c.what);
        TSqlListModel model;
        model.SetPageSize(3);
        const QString sql = script.arg(c.failingRow);
        if (c.failingRow == 1) {
            EXPECT_TRUE(fromDriver(veltraError([&] { model.Open(MainSession(), sql); })));
        } else {
            model.Open(MainSession(), sql);
            EXPECT_TRUE(fromDriver(veltraError([&] {
                // The loop does what a view does, asking page by page as long as the model says
                // there is more.
                if (c.all)
                    model.FetchAll();
                else
                    while (model.canFetchMore(QModelIndex()))
                        model.fetchMore(QModelIndex());
            })));
        }
        EXPECT_EQ(model.rowCount(), c.rowsLeft);
        // After the error the model offers nothing further, so a grid that is drawn again doesn't
        // run into the same fault over and over.
        EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    }

    // In the background nobody waits on the read: the user is told.
    ScriptedUi ui;
    TSqlListModel model;
    // Pages of two put the fault of row 6 into the third page. Opening therefore succeeds, the
    // background read delivers rows 3 and 4, then keeps row 5 and reports one message.
    model.SetPageSize(2);
    model.SetBackgroundFetch(true);
    model.Open(MainSession(), script.arg(6));
    for (int i = 0; i < 10 && !model.AllFetched(); ++i)
        QApplication::processEvents();
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(fromDriver(ui.messages().first()));
    EXPECT_EQ(model.rowCount(), 5);
}

// The list keeps its rows compactly; every cell still reads back as the
// driver gave it: type, value and null alike.
TEST_F(ListWindowTest, SqlRowsReadBackAsTheDriverGivesThem)
{
    // One column for each kind of value the list must keep, with the types forced by casts, so
    // that a literal null has a type as well.
    const QString row = QStringLiteral(
        "select cast(%1 as numeric(18,0)) id, cast(%2 as integer) kod, cast(%3 as varchar(40)) name, "
        "cast(%4 as numeric(15,2)) summa, cast(%5 as date) dat, cast(%6 as time) t, cast(%7 as timestamp) moment, "
        "cast(%8 as boolean) ok, cast(%9 as blob sub_type 1) note from rdb$database");
    // The first row holds awkward values: 9007199254740993 is one above 2 to the power 53 and
    // would lose its last digit in a double, and the note has a character that takes two UTF-16
    // units. The second sets empty text beside nulls. The third has zeros, midnight and false,
    // which must not turn into null.
    const QString sql =
        row.arg(QStringLiteral("9007199254740993"), QStringLiteral("-7"), QStringLiteral("'Помещение 1'"),
                QStringLiteral("1234.56"), QStringLiteral("'2024-03-05'"), QStringLiteral("'09:05:07.123'"),
                QStringLiteral("'2024-03-05 06:07:08.009'"), QStringLiteral("true"), QStringLiteral("'Ωμέγα 😀'"))
        + QStringLiteral(" union all ")
        + row.arg(QStringLiteral("2"), QStringLiteral("null"), QStringLiteral("''"), QStringLiteral("null"),
                  QStringLiteral("null"), QStringLiteral("null"), QStringLiteral("null"), QStringLiteral("null"),
                  QStringLiteral("''"))
        + QStringLiteral(" union all ")
        + row.arg(QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("null"), QStringLiteral("0"),
                  QStringLiteral("'1900-01-01'"), QStringLiteral("'00:00:00'"), QStringLiteral("'1900-01-01 00:00:00'"),
                  QStringLiteral("false"), QStringLiteral("null"));
    TSqlListModel model;
    model.Open(MainSession(), sql);
    model.FetchAll();
    ASSERT_EQ(model.rowCount(), 3);
    QSqlQuery raw(static_cast<TSDSession *>(MainSession())->DataConnection());
    ASSERT_TRUE(raw.exec(sql));
    for (int r = 0; raw.next(); ++r)
        for (int f = 0; f < raw.record().count(); ++f) {
            const QVariant got = model.data(model.index(r, f), Qt::EditRole);
            const std::string where = QStringLiteral("row %1, %2").arg(r).arg(raw.record().fieldName(f)).toStdString();
            EXPECT_EQ(got, raw.value(f)) << where;
            // QVariant compares numbers of different types by value, so equality alone would let
            // an integer pass for a wide one. The type and the null state are compared separately.
            EXPECT_EQ(got.metaType(), raw.value(f).metaType()) << where;
            EXPECT_EQ(got.isNull(), raw.value(f).isNull()) << where;
        }
    // The key of a row is its identifier as a 64-bit integer, exact to the last digit.
    EXPECT_EQ(model.data(model.index(0, 0), DataRole::RowKey), QVariant(qlonglong(9007199254740993LL)));
    EXPECT_EQ(checkGridSource(&model), QStringList());
    // A column handed over in one pass, as the grid reads it, is what data() gives.
    const int rows[] = {2, 0, 1};
    for (int f = 0; f < model.columnCount(); ++f) {
        int visited = 0;
        EXPECT_TRUE(model.readColumn(f, rows, 3, [&](int i, const QVariant &v) {
            const QVariant cell = model.data(model.index(rows[i], f), Qt::EditRole);
            EXPECT_EQ(v, cell) << "row " << rows[i] << ", column " << f;
            EXPECT_EQ(v.metaType(), cell.metaType()) << "row " << rows[i] << ", column " << f;
            ++visited;
        }));
        // Counting the calls shows that a value was delivered for each row asked for; the
        // comparisons inside would stay silent if the callback were not called.
        EXPECT_EQ(visited, 3) << f;
    }
}

TEST_F(ListWindowTest, EachSheetKeepsItsLayoutAndACorruptLayoutGivesWayToTheDefaults)
{
    formsfx::addItem(QStringLiteral("Строка листа"), 791); // a code no other test of the suite adds
    const QString form = QStringLiteral("TFormListT");
    store(form, form + QStringLiteral(".column"),
          QStringLiteral("1\tНаименование\tNAME\t220\t\t0\t1\n2\tКод\tKOD\t60\t\t0\t2\n3\tИд\tID\t60\t\t0\t3\n"));
    store(form, QStringLiteral("0.sql"),
          QStringLiteral("begin Result := 'select id, name, kod from formt_item where kod = 791'; end."));
    ScriptedUi ui;
    TParamsCxGrid params;
    // Every window opened here gets the same class, section and parameters, so a difference
    // between two of them comes from what the earlier one saved.
    auto open = [&] {
        auto w = std::make_unique<TFormListT>(nullptr, QStringLiteral("DEF"));
        w->SetParams(&params);
        w->show();
        QApplication::processEvents();
        return w;
    };
    auto width = [](TFormListT *w) {
        GridColumnSet *cols = w->Grid->columns();
        return cols->at(cols->indexOfField(QStringLiteral("NAME"))).width;
    };
    auto setWidth = [](TFormListT *w, int Width) {
        GridColumnSet *cols = w->Grid->columns();
        cols->setWidth(cols->indexOfField(QStringLiteral("NAME")), Width);
    };

    auto w = open();
    EXPECT_EQ(w->GetLayoutName(), QStringLiteral("Лист 1"));
    setWidth(w.get(), 150);
    // Answers the question for the new sheet's name. The sheet becomes current at once, so the
    // width set next belongs to "Итоги" and not to the first sheet.
    ui.inputs = {QStringLiteral("Итоги")};
    w->NewSheet();
    ASSERT_EQ(w->GetLayoutName(), QStringLiteral("Итоги"));
    setWidth(w.get(), 300);
    w->aListPrev->trigger();
    // Switching sheets stores the layout of the one left and applies that of the one entered: 150
    // comes back on the first and 300 on the second.
    EXPECT_EQ(width(w.get()), 150);
    w->aListNext->trigger();
    EXPECT_EQ(width(w.get()), 300);
    // The settings are looked at after closing, when the window has written them.
    w->close();
    QFile tabs(GetFormSettingsFile(form, QStringLiteral("tab_captions")));
    ASSERT_TRUE(tabs.open(QIODevice::ReadOnly));
    // One line per sheet in Windows-1251: the caption, a tab, and 1 for the sheet that was
    // current, otherwise 0.
    EXPECT_EQ(fromWin1251(tabs.readAll()), QStringLiteral("Лист 1\t0\nИтоги\t1\n"));

    // The sheets come back with the one that was current, each with its layout.
    w = open();
    EXPECT_EQ(w->ListSet->count(), 2);
    EXPECT_EQ(w->GetLayoutName(), QStringLiteral("Итоги"));
    EXPECT_EQ(width(w.get()), 300);
    w->ListSet->setCurrentIndex(0);
    EXPECT_EQ(width(w.get()), 150);
    // Goes back to "Итоги" before closing, because the next window opens on the sheet that was
    // current and has to meet the damaged layout there.
    w->ListSet->setCurrentIndex(1);
    w->close();

    // A layout file that cannot be read is deleted and the columns fit their contents.
    const QString corrupt = GetFormSettingsFile(form, QStringLiteral("Итоги"));
    QFile f(corrupt);
    // Opening for writing alone empties the file, so none of the good layout is left behind the
    // broken text.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ not a layout");
    f.close();
    w = open();
    EXPECT_FALSE(QFile::exists(corrupt));
    // A width of 300 would mean that the saved layout was still in use. The loss is handled
    // without a message to the user, as the last check shows.
    EXPECT_NE(width(w.get()), 300);
    EXPECT_EQ(w->GridModel()->rowCount(), 1);
    EXPECT_EQ(ui.messages(), QStringList());
}

namespace {
// One line of a ".column" file.
struct ColumnLine
{
    int num;
    QString caption, field;
    // In the tests below a 1 in group gives the column a total in the footer, and a 1 in sumGroup
    // groups the list by the column, with sumColumn added up in the group row. onlyAdmin leaves
    // the column out for other users; hide keeps it but out of sight.
    int group = 0, onlyAdmin = 0, sumGroup = 0, hide = 0;
    QString sumColumn, sumFormat, view; // view: the number of the detail level, empty the main view
    QString text() const
    {
        // Starts with 22 fields of "0" and overwrites those a test can set. The positions are
        // fixed by the file format, so a field must not be moved. The number goes in twice, at 0
        // and at 6.
        QStringList f(22, QStringLiteral("0"));
        f[4] = f[19] = QString();
        f[15] = QStringLiteral("2");
        f[0] = QString::number(num);
        f[1] = caption;
        f[2] = field;
        f[3] = QStringLiteral("80");
        f[5] = QString::number(group);
        f[6] = QString::number(num);
        f[8] = QString::number(onlyAdmin);
        f[10] = sumColumn;
        f[11] = sumFormat;
        f[12] = QString::number(sumGroup);
        f[13] = QString::number(hide);
        f[21] = view.isEmpty() ? QStringLiteral("0") : view;
        return f.join(u'\t') + u'\n';
    }
};
} // namespace

TEST_F(ListWindowTest, FooterSumsGroupSumsAndDetailLevelsComeFromTheSettingsFiles)
{
    // Group 900 holds 10.5 and 4, which gives the 14,50 and the count of 2 checked later; with the
    // 1 of group 901 the footer comes to 15,5. The identifiers are kept because the lines of the
    // detail level refer to them.
    const TObjectID first = formsfx::addItem(QStringLiteral("Первый"), 801, 10.5, 900);
    const TObjectID second = formsfx::addItem(QStringLiteral("Второй"), 802, 4, 900);
    formsfx::addItem(QStringLiteral("Третий"), 803, 1, 901);
    // A line names its master in group_id, which the detail script returns as parent_id: two lines
    // for the first row, one for the second.
    formsfx::addItem(QStringLiteral("Строка А"), 811, 0, first);
    formsfx::addItem(QStringLiteral("Строка Б"), 812, 0, first);
    formsfx::addItem(QStringLiteral("Строка В"), 813, 0, second);
    const QString form = QStringLiteral("TFormListT");
    QString columns;
    // The last line carries "1" as its view, so LINE_NAME goes to the first detail level and not
    // to the main list.
    for (const ColumnLine &l : {ColumnLine{1, QStringLiteral("Группа"), QStringLiteral("GROUP_ID"), 0, 0, 1, 0,
                                           QStringLiteral("SUMMA"), QStringLiteral("0.00")},
                                ColumnLine{2, QStringLiteral("Наименование"), QStringLiteral("NAME")},
                                ColumnLine{3, QStringLiteral("Сумма"), QStringLiteral("SUMMA"), 1},
                                ColumnLine{4, QStringLiteral("Код"), QStringLiteral("KOD"), 1, 1},
                                ColumnLine{5, QStringLiteral("Ид"), QStringLiteral("ID"), 0, 0, 0, 1},
                                ColumnLine{6, QStringLiteral("Строка"), QStringLiteral("LINE_NAME"), 0, 0, 0, 0,
                                           QString(), QString(), QStringLiteral("1")}})
        columns += l.text();
    store(form, form + QStringLiteral(".column"), columns);
    store(form, QStringLiteral("0.sql"),
          QStringLiteral("begin Result := 'select id, name, summa, kod, group_id from formt_item "
                         "where kod between 801 and 803 order by kod'; end."));
    store(form, QStringLiteral("0_detail.sqlib1"),
          QStringLiteral("begin Result := 'select id, group_id parent_id, name line_name from formt_item "
                         "where kod between 811 and 819 order by kod'; end."));
    // There is no script number 2, so the search for levels ends after the first one and this text
    // must not be run.
    store(form, QStringLiteral("0_detail.sql3"), QStringLiteral("begin Result := 'never reached'; end."));
    // Levels.ini lies in the settings folder on disk.
    QTemporaryDir reports;
    formsfx::setConstant(QStringLiteral("REPORTS_FOLDER"), reports.path());
    QDir(reports.path()).mkpath(QStringLiteral("FormSettings/") + form);
    QFile ini(reports.filePath(QStringLiteral("FormSettings/%1/Levels.ini").arg(form)));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[AChildLevel1]\nCaption=Строки\nDetailTabsPosition=dtpLeft\n");
    ini.close();

    struct Case
    {
        const char *user;
        bool kodColumn;
        QStringList footer;
    };
    // Boss is an administrator and gets the Kod column with its total, 801 + 802 + 803 = 2406. Ann
    // has neither the column nor its total.
    const Case cases[] = {{"Ann", false, {QStringLiteral("15,5")}},
                          {"Boss", true, {QStringLiteral("15,5"), QStringLiteral("2 406")}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        formsfx::login(QString::fromLatin1(c.user));
        // FORM_FOLDER is a constant of the user, so it is set again after each login.
        SetUserConstValue(QStringLiteral("FORM_FOLDER"), m_forms.path());
        TFormListT w(nullptr, QStringLiteral("DEF"));
        TParamsCxGrid params;
        w.SetParams(&params);
        w.resize(700, 400);
        w.show();
        QApplication::processEvents();
        GridColumnSet *cols = w.Grid->columns();
        GridDataController *ctl = w.Grid->controller();
        // The list may arrive in pages; reading it whole first makes the totals cover all three
        // rows.
        ctl->fetchAll();
        EXPECT_EQ(cols->indexOfField(QStringLiteral("KOD")) >= 0, c.kodColumn);
        QStringList footer;
        for (int i = 0; i < cols->footerItems().size(); ++i)
            footer << ctl->footerText(i).replace(QChar(0xA0), u' ');
        EXPECT_EQ(footer, c.footer);
        // Grouped by the group with its sum and count.
        ASSERT_EQ(cols->groupedColumns(), QList<int>{cols->indexOfField(QStringLiteral("GROUP_ID"))});
        ASSERT_EQ(ctl->rowKind(0), GridDataController::RowKind::Group);
        EXPECT_TRUE(ctl->groupText(0).contains(QStringLiteral("14,50"))) << ctl->groupText(0).toStdString();
        EXPECT_TRUE(ctl->groupText(0).contains(QStringLiteral("Кол-во: 2"))) << ctl->groupText(0).toStdString();

        // One level (the third script is never reached without a second of
        // its number), its rows under their master, its caption and tabs from Levels.ini.
        ASSERT_EQ(w.Grid->detailLevelCount(), 1);
        EXPECT_EQ(w.Grid->detailLevelCaption(0), QStringLiteral("Строки"));
        EXPECT_EQ(w.Grid->detailTabs(), GridView::DetailTabs::Left);
        EXPECT_EQ(w.DetailColumns[0]->indexOfField(QStringLiteral("LINE_NAME")), 0);
        // The detail model holds the lines of both masters, three in all, and the view under one
        // master shows just its own: two for the first.
        EXPECT_EQ(w.DetailModels[0]->rowCount(), 3);
        const int master = ctl->findSourceRow(QStringLiteral("ID"), first, false, false);
        w.Grid->setDetailExpanded(master, true);
        QApplication::processEvents();
        GridView *detail = w.Grid->detailView(master, 0);
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->controller()->dataRowCount(), 2);
        if (c.kodColumn)
            formsfx::look(&w, QStringLiteral("list_window_levels"));
    }
    // These settings outlive the windows of this test, so the folders are cleared and Ann is
    // logged in again for the tests that follow.
    SetUserConstValue(QStringLiteral("FORM_FOLDER"), QString());
    formsfx::login(QStringLiteral("Ann"));
    formsfx::setConstant(QStringLiteral("REPORTS_FOLDER"), QString());
}

// The refresh command reads the list again over the buffers of the last
// load: fewer rows before the current one, a text grown shorter, more rows
// after it arriving page by page in the background; the grid shows exactly
// the rows the database holds, its footer sums them, and the current row stays.
TEST_F(ListWindowTest, RefreshShowsTheRowsOfTheDatabaseAndKeepsTheCurrentRow)
{
    // The amounts run from 1 to 10 and add up to 55, which makes the total after the changes easy
    // to check.
    for (int k = 851; k <= 860; ++k)
        formsfx::addItem(QStringLiteral("Длинное наименование строки %1").arg(k), k, k - 850);
    const QString form = QStringLiteral("TFormListT");
    QString columns;
    for (const ColumnLine &l : {ColumnLine{1, QStringLiteral("Наименование"), QStringLiteral("NAME")},
                                ColumnLine{2, QStringLiteral("Сумма"), QStringLiteral("SUMMA"), 1},
                                ColumnLine{3, QStringLiteral("Ид"), QStringLiteral("ID"), 0, 0, 0, 1}})
        columns += l.text();
    store(form, form + QStringLiteral(".column"), columns);
    const QString select = QStringLiteral("select id, name, summa from formt_item where kod between 851 and 899 order by kod");
    store(form, QStringLiteral("0.sql"), QStringLiteral("begin Result := '%1'; end.").arg(select));
    TFormListT w(nullptr, QStringLiteral("DEF"));
    TParamsCxGrid params;
    w.SetParams(&params);
    // Ten rows in pages of three can't be read in one go, so both the first load and the refresh
    // go through the background read.
    w.SqlModel->SetPageSize(3);
    w.resize(700, 400);
    w.show();
    // Turns the event loop until the list is whole or five seconds have passed, and says which it
    // was, so a stalled load fails the test and doesn't hang it.
    const auto loaded = [&] {
        QElapsedTimer clock;
        clock.start();
        while (!w.SqlModel->AllFetched() && clock.elapsed() < 5000)
            QApplication::processEvents();
        return w.SqlModel->AllFetched();
    };
    ASSERT_TRUE(loaded());
    ASSERT_EQ(w.GridModel()->rowCount(), 10);
    GridDataController *ctl = w.Grid->controller();
    QSqlQuery sql(static_cast<TSDSession *>(MainSession())->DataConnection());
    ASSERT_TRUE(sql.exec(QStringLiteral("select id from formt_item where kod = 855")) && sql.next());
    const QVariant current = sql.value(0);
    ctl->locateSourceRow(ctl->findSourceRow(QStringLiteral("ID"), current, false, false));

    // Three rows go from before the current one, so row 855 moves from position 4 to position 1. A
    // list that kept its position instead of its key would end up on another row.
    ASSERT_TRUE(sql.exec(QStringLiteral("delete from formt_item where kod between 851 and 853")));
    ASSERT_TRUE(sql.exec(QStringLiteral("update formt_item set name = 'К' where kod = 855")));
    MainSession()->Commit();
    for (int k = 861; k <= 880; ++k)
        formsfx::addItem(QStringLiteral("Строка %1").arg(k), k, 1);
    w.aRefresh->trigger();
    ASSERT_TRUE(loaded());

    QStringList names;
    double sum = 0;
    // The expected names and sum are read directly from the table with the statement the list
    // uses, so both sides have the same order.
    ASSERT_TRUE(sql.exec(select));
    while (sql.next()) {
        names << sql.value(1).toString();
        sum += sql.value(2).toDouble();
    }
    MainSession()->Commit();
    EXPECT_EQ(columnTexts(w.Grid, QStringLiteral("NAME")), names);
    // Ten rows less three deleted plus twenty added make 27. The sum goes 55 - 6 + 20 = 69.
    EXPECT_EQ(names.size(), 27);
    ASSERT_EQ(w.Grid->columns()->footerItems().size(), 1);
    EXPECT_EQ(sum, 69);
    EXPECT_EQ(ctl->footerText(0), QString::number(sum));
    EXPECT_EQ(ctl->keyOfSource(ctl->focusedSourceRow()), current);
}

TEST_F(ListWindowTest, ExportWritesWhatTheGridShowsInTheKindOfTheChosenName)
{
    for (int k = 721; k <= 723; ++k)
        formsfx::addItem(QStringLiteral("Выгрузка %1").arg(k), k);
    const QString form = QStringLiteral("TFormListT");
    store(form, form + QStringLiteral(".column"),
          QStringLiteral("1\tНаименование\tNAME\t220\t\t0\t1\n2\tИд\tID\t60\t\t0\t2\n"));
    store(form, QStringLiteral("0.sql"),
          QStringLiteral("begin Result := 'select id, name from formt_item where kod between 721 and 723 order by kod'; end."));
    TParamsCxGrid params;
    TFormListT w(nullptr, QStringLiteral("DEF"));
    w.SetParams(&params);
    w.show();
    QApplication::processEvents();
    QTemporaryDir dir;
    struct Case
    {
        const char *chosen;
        bool selectOne;
        const char *written;
        QStringList questions;
    };
    const QString open = QStringLiteral("Открыть файл ?");
    const QString onlySelected = QStringLiteral("Экспортировать только выделенные записи ?");
    // The written name can differ from the chosen one: "page.htm" becomes "page.html" and
    // "book.xls" becomes "book.xlsx", while "page.HTML" keeps its spelling.
    const Case cases[] = {
        {"all.txt", false, "all.txt", {open}},
        {"one.txt", true, "one.txt", {onlySelected, open}},
        {"page.HTML", false, "page.HTML", {open}},
        {"page.htm", false, "page.html", {open}},
        {"book.xls", false, "book.xlsx", {open}},
        {"data.xml", false, "data.xml", {open}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        // One window serves all the cases, so a row selected in an earlier case has to be released
        // first.
        w.Grid->controller()->clearSelection();
        if (c.selectOne)
            w.Grid->controller()->selectSourceRow(1);
        ScriptedUi ui;
        ui.files = {dir.filePath(QString::fromLatin1(c.chosen))};
        // The answers are used in order: Yes to exporting the selection alone, then No to opening
        // the file. Without a selection the first question isn't asked, so its answer is taken
        // out, or the file would be opened.
        ui.answers = {UiButton::Yes, UiButton::No};
        if (!c.selectOne)
            ui.answers.pop_front();
        EXPECT_EQ(ExportGrid(&w, w.Grid), dir.filePath(QString::fromLatin1(c.written)));
        EXPECT_EQ(ui.questions(), c.questions);
        QFile f(dir.filePath(QString::fromLatin1(c.written)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        if (QString::fromLatin1(c.written).endsWith(QLatin1String(".txt"))) {
            // The header and one line per row, each between "|".
            const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
            // With one row selected there are the header and that row, 2 lines; otherwise the
            // header and three rows, 4.
            EXPECT_EQ(lines.size(), c.selectOne ? 2 : 4);
            EXPECT_TRUE(lines.last().startsWith(u'|') && lines.last().endsWith(u'|')) << lines.last().toStdString();
            // Source row 1 is "Выгрузка 722", so 721 must be missing when just the selection is
            // exported.
            EXPECT_EQ(text.contains(QStringLiteral("Выгрузка 721")), !c.selectOne);
            EXPECT_TRUE(text.contains(QStringLiteral("Выгрузка 722")));
        }
    }
}

TEST_F(ListWindowTest, VerticalGridShowsTheCurrentRowThroughItsOwnScript)
{
    const TObjectID first = formsfx::addItem(QStringLiteral("Карточка 1"), 741);
    const TObjectID second = formsfx::addItem(QStringLiteral("Карточка 2"), 742);
    const QString form = QStringLiteral("TFormListT");
    store(form, form + QStringLiteral(".column"),
          QStringLiteral("1\tНаименование\tNAME\t220\t\t0\t1\n2\tИд\tID\t60\t\t0\t2\n"));
    store(form, QStringLiteral("0.sql"),
          QStringLiteral("begin Result := 'select id, name from formt_item where kod between 741 and 742 order by kod'; end."));
    TParamsCxGrid params;
    {
        // Without a ".vcolumn" file there is no vertical grid and its script never runs.
        TFormListT w(nullptr, QStringLiteral("DEF"));
        w.SetParams(&params);
        w.show();
        QApplication::processEvents();
        EXPECT_FALSE(w.VColumnMode);
        EXPECT_FALSE(w.VGrid->isVisible());
        EXPECT_EQ(w.VGridDataset, nullptr);
    }
    // The first line has no field and becomes a category, "Карточка"; the other two become editor
    // rows. The window puts a category of its own, "Описание", before them.
    store(form, form + QStringLiteral(".vcolumn"),
          QStringLiteral("1\tКарточка\t\t1\t1\n2\tНаименование\tNAME\t0\t2\n3\tСтрока\tMAIN\t0\t3\n"));
    // MainID is the current row's identifier as text. The script also returns it as a column, so
    // the test can see which row the card was read for.
    store(form, QStringLiteral("vgrid.sql"),
          QStringLiteral("begin Result := 'select name, ' + MainID + ' main from formt_item where id = ' + MainID; end."));
    TFormListT w(nullptr, QStringLiteral("DEF"));
    w.SetParams(&params);
    w.resize(800, 300);
    w.show();
    QApplication::processEvents();
    ASSERT_TRUE(w.VColumnMode);
    EXPECT_TRUE(w.VGrid->isVisible());
    VerticalGridModel *rows = w.VGrid->gridModel();
    ASSERT_EQ(rows->editorRows().size(), 2);
    EXPECT_EQ(rows->row(rows->index(0, 0)).caption, QStringLiteral("Описание"));
    EXPECT_EQ(rows->row(rows->index(1, 0)).caption, QStringLiteral("Карточка"));
    // The grid follows the current row once it settles.
    w.Grid->controller()->locateSourceRow(w.Grid->controller()->findSourceRow(QStringLiteral("ID"), second, false, false));
    // The vertical grid follows with a delay, so the test waits for the expected name, for five
    // seconds at most.
    QElapsedTimer clock;
    clock.start();
    while (rows->value(QStringLiteral("NAME")).toString() != QStringLiteral("Карточка 2") && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(rows->value(QStringLiteral("NAME")).toString(), QStringLiteral("Карточка 2"));
    EXPECT_EQ(rows->value(QStringLiteral("MAIN")).toLongLong(), second);
    // If the two identifiers were equal, the check above could not tell the new row's card from
    // the old one's.
    EXPECT_NE(first, second);
    formsfx::look(&w, QStringLiteral("list_window_vgrid"));
}

#include "test_list_window.moc"
