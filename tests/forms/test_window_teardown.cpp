// A list window may outlive the session whose lists it shows: the program's
// close ends the sessions before the windows go, and the session frees the
// lists it owns. The window must then go without touching them: neither the
// list it shows nor the lists its bookmarks keep.
#include "form_base_dbgrid.h"
#include "form_registry.h"
#include "forms_fixture.h"
#include "fw_main_session.h"
#include "grid_view.h"
#include "sys_tree.h"
#include <QApplication>
#include <QPointer>
#include <QTabBar>
#include <memory>

namespace {

// "Все" (every row) and "Малые" (kod below 1953).
class TTwoBookmarksT : public TFormBaseBookmark
{
public:
    // The window opens on the first bookmark, the one without a filter, so the test can then move
    // to the second.
    int GetDefaultIndex() override { return 0; }
    void FillDefault(QStringList &Names) override { Names = {QStringLiteral("Все"), QStringLiteral("Малые")}; }
    // The text begins with "and" because it continues an existing condition. With the test's rows,
    // bookmark 1 leaves 1951 and 1952; any other index adds nothing.
    void GetFilterSQL(QString &SQL) override { SQL = Current == 1 ? QStringLiteral(" and kod < 1953") : QString(); }
};

// The window on the newer base class. Q_OBJECT in a source file needs the moc include at the end
// of the file.
class TFormTeardownNewT : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormTeardownNewT)
public:
    using TFormBaseCxGrid::TFormBaseCxGrid;
    // These two static functions name the class of one item and of the list the window works with.
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
    TFormBaseBookmark *CreateBookmarks() override { return new TTwoBookmarksT(); }
};

// The same item, list and bookmark classes on the older base, so that both bases go through the
// same teardown.
class TFormTeardownOldT : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormTeardownOldT)
public:
    using TFormBaseDBGrid::TFormBaseDBGrid;
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
    TFormBaseBookmark *CreateBookmarks() override { return new TTwoBookmarksT(); }
};

class WindowTeardownTest : public ListFormsTest
{
protected:
    static void SetUpTestSuite()
    {
        // This function hides the base class's one of the same name, so it has to call it itself,
        // before the forms are registered.
        ListFormsTest::SetUpTestSuite();
        RegisterFormClass(TFormClassOf<TFormTeardownNewT>(), QStringLiteral("Окно после сессии (новое)"));
        RegisterFormClass(TFormClassOf<TFormTeardownOldT>(), QStringLiteral("Окно после сессии (старое)"));
    }
};

} // namespace

TEST_F(WindowTeardownTest, AWindowDeletedAfterItsSessionLeavesTheListsTheSessionFreedAlone)
{
    for (int kod : {1951, 1952, 1953, 1954})
        formsfx::addItem(QStringLiteral("Строка %1").arg(kod), kod);
    const struct
    {
        const char *what;
        QString form;
        bool fromNode; // the window's own parameters, as the task tree opens it
    } cases[] = {
        {"newer window, a chooser's parameters", QStringLiteral("TFormTeardownNewT"), false},
        {"older window, a chooser's parameters", QStringLiteral("TFormTeardownOldT"), false},
        {"older window opened from its node", QStringLiteral("TFormTeardownOldT"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        store(c.form, c.form + QStringLiteral(".bookmark"), QStringLiteral("-\n"));
        TParamsDBGrid params;
        // Keeps the window to the four rows added above, whatever else the table holds.
        params.Filter = QStringLiteral("kod between 1951 and 1954");
        std::unique_ptr<QObject> made;
        const TFormClass *cls = FindFormClass(c.form);
        if (c.fromNode) {
            made.reset(cls->CreateMDI(nullptr, formsfx::addNode(QString::fromUtf8(c.what), 9951, c.form), QString()));
        } else {
            made.reset(cls->Create(nullptr, QStringLiteral("DEF")));
            // The cast is unchecked, so a class put into the table must derive from
            // TFormBaseCxGrid.
            static_cast<TFormBaseCxGrid *>(made.get())->SetParams(&params);
        }
        auto *w = static_cast<TFormBaseCxGrid *>(made.get());
        w->show();
        QApplication::processEvents();
        // One tab for each bookmark.
        ASSERT_EQ(w->ListSet->count(), 2);
        w->ListSet->setCurrentIndex(1); // the first bookmark's list is kept
        QObject *shownList = w->List;
        // value(0) gives null if no list was kept for the first bookmark; the ASSERT then stops
        // the test, as there would be nothing to prove.
        QObject *keptList = w->Bookmarks()->Lists.value(0);
        ASSERT_TRUE(shownList && keptList);
        // A QPointer turns null when its object is destroyed. The raw pointers dangle after the
        // logout and must not be used there.
        const QPointer<QObject> shown = shownList, kept = keptList;

        // The order is the point of the test: the session ends while the window still exists, and
        // only then is the window deleted.
        formsfx::logout();
        EXPECT_FALSE(shown) << "the session took the list shown along";
        EXPECT_FALSE(kept) << "and the kept one";
        // The destructor now runs with both lists already freed. Any access to them from here
        // would be a use of freed memory.
        made.reset();
        // The next case needs a session again to store its settings and open its window.
        formsfx::login(QStringLiteral("Ann"));
    }
}

#include "test_window_teardown.moc"
