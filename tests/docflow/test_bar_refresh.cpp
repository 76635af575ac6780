// The "Обновить" button of a module's tool bar refreshes the older-grid list
// windows on the main window's window bar, with rows another user added.
#include "flow_fixture.h"
#include "flow_pd_reports.h"
#include "form_base_dbgrid.h"
#include "form_veltra_bar.h"
#include "form_veltra_bar_ui.h"
#include "refbooks_constants.h"
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QToolButton>

namespace {

// A list window on the older grid. It shares its record and list classes with TFormReportsNew, and
// the two differ only in the base form, so different row counts after one refresh can come only
// from the kind of grid.
class TFormReportsOld : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormReportsOld)
public:
    using TFormBaseDBGrid::TFormBaseDBGrid;
    static const QMetaObject *GetPDClass() { return &TpdReports::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdReportsList::staticMetaObject; }
};

class TFormReportsNew : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormReportsNew)
public:
    using TFormBaseCxGrid::TFormBaseCxGrid;
    static const QMetaObject *GetPDClass() { return &TpdReports::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdReportsList::staticMetaObject; }
};

// The parameter objects are members because the windows are given their addresses and must not
// outlive them.
class BarRefresh : public flowfx::FlowTest
{
protected:
    // A list window as a child of the main window, with its button on the window bar.
    template <class W> W *openOnWindowBar(TParamsCxGrid &Params)
    {
        // Created without a parent: addSubWindow wraps it in a sub-window that becomes its parent,
        // so deleting the sub-window also deletes the form.
        auto *w = new W(nullptr, QStringLiteral("DEF"));
        w->SetParams(&Params);
        QMdiSubWindow *sub = area->addSubWindow(w);
        auto *button = new QToolButton(windowBar);
        windowBar->addWidget(button);
        // The cast fixes the type stored in the variant as QObject * instead of QToolButton *,
        // which a reader has to ask for in the same form.
        sub->setProperty("WindowButton", QVariant::fromValue(static_cast<QObject *>(button)));
        sub->show();
        QApplication::processEvents();
        return w;
    }
    void addReport(const QString &Name)
    {
        // The row is written and committed through a second connection, so the open lists in the
        // test's own session do not have it until they are read again.
        std::unique_ptr<TSDSession> other(openSecond());
        TpdReports r(other.get());
        r.SetName(Name);
        r.Save();
        other->Commit();
        other->Disconnect();
    }

    // The windows go before the session that holds their lists.
    void TearDown() override
    {
        // subWindowList() returns a list by value, so the windows can leave the area while the
        // loop deletes them.
        qDeleteAll(area->subWindowList());
        FlowTest::TearDown();
    }

    TParamsDBGrid oldParams;
    TParamsCxGrid newParams;
    QMainWindow main;
    // The area and the bar are children of main, which frees them; main must stay declared above
    // them because their initializers take its address.
    QMdiArea *area = new QMdiArea(&main);
    QToolBar *windowBar = new QToolBar(QStringLiteral("WindowsBar"), &main);
};

TEST_F(BarRefresh, TheModuleBarRefreshesTheOlderGridListsOfTheWindowBar)
{
    exec(QStringLiteral("delete from reports"));
    session->Commit();
    // The windows look for their settings files here (there are none).
    SetUserConstValue(QStringLiteral("FORM_FOLDER"), testfx::TempFirebird::shared().folder());
    addReport(QStringLiteral("Первый"));
    main.setCentralWidget(area);
    // The constructor's string set only the window title; the object name is a separate property.
    windowBar->setObjectName(QStringLiteral("WindowsBar"));
    main.addToolBar(Qt::BottomToolBarArea, windowBar);
    main.show();
    auto *older = openOnWindowBar<TFormReportsOld>(oldParams);
    auto *newer = openOnWindowBar<TFormReportsNew>(newParams);
    ASSERT_TRUE(older->List && newer->List);
    ASSERT_EQ(older->List->Count(), 1);
    ASSERT_EQ(newer->List->Count(), 1);

    TVeltraBarFactory::AccessInstance(2);
    std::unique_ptr<TVeltraBarFactory> bars(TVeltraBarFactory::Instance());
    // The action passes itself to RefreshWindowBarLists. The argument matters: the same call with
    // the main window, made further down, leaves the lists alone.
    bars->RegisterBar(QStringLiteral("ShowBarTest"), [](QMainWindow *BarManager) {
        QToolBar *bar = BarManager->addToolBar(QStringLiteral("Фильтр"));
        QAction *refresh = bar->addAction(QStringLiteral("Обновить"));
        QObject::connect(refresh, &QAction::triggered, refresh, [refresh] { RefreshWindowBarLists(refresh); });
    });
    bars->CreateBars(&main);
    // The bar is created inside the registered function, so it is looked up by title among all
    // tool bars of the window. An empty bar would give a null action, which the assertion catches.
    QAction *refresh = nullptr;
    for (QToolBar *b : main.findChildren<QToolBar *>())
        if (b->windowTitle() == QStringLiteral("Фильтр"))
            refresh = b->actions().value(0);
    ASSERT_NE(refresh, nullptr);

    addReport(QStringLiteral("Второй"));
    RefreshWindowBarLists(&main); // not a bar button: nothing happens
    EXPECT_EQ(older->List->Count(), 1);
    // trigger() runs the connected function before it returns, so the counts can be compared at
    // once: the older list goes from 1 to 2.
    refresh->trigger();
    EXPECT_EQ(older->List->Count(), 2);
    EXPECT_EQ(newer->List->Count(), 1) << "a newer-grid list is not refreshed";
}

} // namespace

#include "test_bar_refresh.moc"
