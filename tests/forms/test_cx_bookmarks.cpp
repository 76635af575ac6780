// Bookmarks of the newer list window over an object list: the sheets of a
// ".bookmark" file with the conditions of its ".bookmark_sql" script, the
// rows kept per sheet, Alt with a digit, and the files that make no sheets.
#include "form_base_cxgrid.h"
#include "forms_fixture.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "grid_view.h"
#include <QApplication>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <memory>

namespace {

class TFormCxBookmarksT : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormCxBookmarksT)
public:
    TFormCxBookmarksT(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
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

// Counts the keys that reach the grid.
class KeyCounter : public QObject
{
public:
    QList<int> keys;

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(Event)->key() != Qt::Key_Alt)
            keys << static_cast<QKeyEvent *>(Event)->key();
        return false;
    }
};

class CxBookmarksTest : public ListFormsTest
{
protected:
    static constexpr const char *kForm = "TFormCxBookmarksT";

    void SetUp() override
    {
        ListFormsTest::SetUp();
        QSqlQuery q(static_cast<TSDSession *>(MainSession())->DataConnection());
        q.exec(QStringLiteral("delete from formt_item where kod between 810 and 819"));
        MainSession()->Commit();
        for (int k = 810; k <= 813; ++k)
            formsfx::addItem(QStringLiteral("Закладка %1").arg(k), k);
    }
    // The bookmark files; a null text leaves the file out.
    void files(const char *Names, const char *Script)
    {
        const QString form = QString::fromLatin1(kForm);
        if (Names)
            store(form, form + QStringLiteral(".bookmark"), QString::fromUtf8(Names));
        if (Script)
            store(form, form + QStringLiteral(".bookmark_sql"), QString::fromUtf8(Script));
    }
    std::unique_ptr<TFormCxBookmarksT> open()
    {
        m_params.Filter = QStringLiteral("kod between 810 and 819");
        auto w = std::make_unique<TFormCxBookmarksT>(nullptr, QStringLiteral("DEF"));
        w->SetParams(&m_params);
        w->resize(520, 260);
        w->show();
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
        w->Grid->setFocus();
        return w;
    }
    static QStringList kods(TFormCxBookmarksT *W)
    {
        QStringList out;
        GridDataController *c = W->Grid->controller();
        const int col = c->sourceColumnOfField(QStringLiteral("Kod"));
        for (int r = 0; W->GridModel() && r < c->dataRowCount(); ++r)
            out << W->GridModel()->index(c->sourceRowAt(r), col).data().toString();
        out.sort();
        return out;
    }
    TParamsCxGrid m_params;
};

// Sheet n shows the rows of the script run with TabIndex n - 1 (the first
// with 0); a sheet shown before keeps its rows: 2, 1 and 2 again shows the
// second sheet's rows as they were read, a row added meanwhile waits for the
// refresh.
TEST_F(CxBookmarksTest, SheetsShowTheScriptsRowsAndKeepThem)
{
    files("Первая\nВторая\n", "begin Result := ' and kod in (' + IntToStr(810 + TabIndex) + ', ' + "
                              "IntToStr(812 + TabIndex) + ', 818, 819)'; end.");
    auto w = open();
    ASSERT_TRUE(w->Bookmarks());
    ASSERT_EQ(w->ListSet->count(), 2);
    EXPECT_EQ(w->ListSet->tabText(0), QStringLiteral("1. Первая"));
    EXPECT_EQ(kods(w.get()), (QStringList{"810", "812"})) << "TabIndex 0";
    w->ListSet->setCurrentIndex(1);
    EXPECT_EQ(kods(w.get()), (QStringList{"811", "813"})) << "TabIndex 1";
    w->ListSet->setCurrentIndex(0);
    formsfx::addItem(QStringLiteral("Поздняя"), 819);
    w->ListSet->setCurrentIndex(1);
    EXPECT_EQ(kods(w.get()), (QStringList{"811", "813"})) << "kept, not read again";
    w->aRefresh->trigger();
    EXPECT_EQ(kods(w.get()), (QStringList{"811", "813", "819"}));
}

// Alt with a digit chooses the sheet of that number and keeps the key; a
// digit beyond the sheets goes on to the window's controls.
TEST_F(CxBookmarksTest, AltWithADigitChoosesTheSheet)
{
    files("Первая\nВторая\n", "begin Result := ' and kod = ' + IntToStr(810 + TabIndex); end.");
    auto w = open();
    KeyCounter counter;
    w->Grid->installEventFilter(&counter);
    QTest::keyClick(w->Grid, Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(w->ListSet->currentIndex(), 1);
    EXPECT_EQ(kods(w.get()), QStringList{"811"});
    EXPECT_TRUE(counter.keys.isEmpty()) << "the bookmark kept Alt+2";
    QTest::keyClick(w->Grid, Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(w->ListSet->currentIndex(), 1);
    EXPECT_EQ(counter.keys, QList<int>{Qt::Key_3}) << "Alt+3 went on";
    QTest::keyClick(w->Grid, Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(w->ListSet->currentIndex(), 0);
    EXPECT_EQ(kods(w.get()), QStringList{"810"});
}

// A script without a names file makes no sheets; a script that does not
// compile says so.
TEST_F(CxBookmarksTest, FilesThatMakeNoSheets)
{
    files(nullptr, "begin Result := ' and kod = 810'; end.");
    {
        auto w = open();
        EXPECT_FALSE(w->Bookmarks());
        EXPECT_EQ(kods(w.get()).size(), 4) << "the list as it is";
    }
    files("Первая\n", "begin Result := ; end.");
    TFormCxBookmarksT w(nullptr, QStringLiteral("DEF"));
    w.SetParams(&m_params);
    TFormBaseBookmark bookmarks;
    bookmarks.Attach(&w);
    bookmarks.LoadBookmarks();
    EXPECT_EQ(w.ListSet->tabText(0), QStringLiteral("1. Первая"));
    EXPECT_FALSE(errorOf([&] { bookmarks.GetBookmarkFilter(); }).isEmpty());
}

} // namespace

#include "test_cx_bookmarks.moc"
