// The list window of the older family: its WHERE with the one-shot
// condition, the fixed-record layout files of older installations, sheets,
// bookmarks, choosing, lock messages and the change of owner through the
// users chooser.
#include "codepage.h"
#include "dx_grid_menus.h"
#include "filter_frame.h"
#include "form_base_dbgrid.h"
#include "form_base_list_search.h"
#include "form_registry.h"
#include "form_settings.h"
#include "forms_fixture.h"
#include "frame_base_grid.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "fw_sd_session.h"
#include "grid_data_controller.h"
#include "grid_source.h"
#include "grid_view.h"
#include "fw_res_strings.h"
#include "list_sql_model.h"
#include "localizer.h"
#include "refbooks_constants.h"
#include "qdl_button.h"
#include "sys_tree.h"
#include <QApplication>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <memory>

namespace {

// Object mode: the window designs its columns.
class TFormOldObjT : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormOldObjT)
public:
    // The columns are added in the constructor, so they exist before SetParams and before a stored
    // layout is applied. Each one uses the same word as name, field and caption, which lets tests
    // look it up by any of the three.
    TFormOldObjT(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
    {
        for (const char *f : {"ID", "Name", "Kod"}) {
            GridColumn c;
            c.name = c.fieldName = c.caption = QString::fromLatin1(f);
            Grid->columns()->addColumn(c);
        }
    }
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
};

// Dataset mode: nothing but its settings files.
class TFormOldSqlT : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormOldSqlT)
public:
    // No columns are designed here; the test that uses this window supplies them through a
    // ".column" file.
    TFormOldSqlT(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section) {}
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
};

// The class-information book (6113): it keeps what it was asked.
class TFormPdInfoT : public TFormBaseList
{
    Q_OBJECT
    VELTRA_FORM(TFormPdInfoT)
public:
    TFormPdInfoT(QWidget *AOwner, const QString &Section) : TFormBaseList(AOwner, Section) {}
    // Records the request and returns false without opening a window, so a command that leads here
    // returns at once and the test needs no modal loop.
    static bool ShowChooser(TChooseRequest &Request)
    {
        Requests.append(Request);
        return false;
    }
    // Static, so it outlives a window and a test; whoever checks its size clears it first.
    inline static QList<TChooseRequest> Requests;
};

// Built-in bookmarks: "Все" (the default one, every row) and "Малые" (kod below 1613).
class TSmallBookmarkT : public TFormBaseBookmark
{
public:
    // Sheet 0, the bookmark without a condition, is the one the window starts on.
    int GetDefaultIndex() override { return 0; }
    void FillDefault(QStringList &Names) override { Names = {QStringLiteral("Все"), QStringLiteral("Малые")}; }
    // The text begins with " and " because it extends an existing condition. For sheet 0 it is
    // empty and narrows nothing; for sheet 1 it keeps the rows with a kod up to 1612.
    void GetFilterSQL(QString &SQL) override { SQL = Current == 1 ? QStringLiteral(" and kod < 1613") : QString(); }
};

// The same designed columns as its base, but with the built-in bookmark manager, so the sheet
// names and conditions come from code and not from files.
class TFormOldBookT : public TFormOldObjT
{
    Q_OBJECT
    VELTRA_FORM(TFormOldBookT)
public:
    using TFormOldObjT::TFormOldObjT;
    TFormBaseBookmark *CreateBookmarks() override { return new TSmallBookmarkT(); }
};

// Opens windows of the older family over rows of formt_item. Each test uses its own range of kod
// and limits the window to it with a filter, so rows left by other tests do not disturb the
// counts.
class DBGridWindowTest : public ListFormsTest
{
protected:
    // Adds one row for each kod from From to To, both included, and returns the identifiers in
    // that order, so ids[i] belongs to kod From + i. rows(561, 563) gives three rows named "Строка
    // 561" to "Строка 563".
    static QList<TObjectID> rows(int From, int To, const QString &Prefix = QStringLiteral("Строка"))
    {
        QList<TObjectID> ids;
        for (int k = From; k <= To; ++k)
            ids << formsfx::addItem(Prefix + QStringLiteral(" %1").arg(k), k);
        return ids;
    }
    // Parameters go in before the window is shown, and processEvents lets the work triggered by
    // showing finish before the test looks. The window receives the address of Params, so the
    // caller's object has to outlive it; tests declare it before the window.
    template <class W> static std::unique_ptr<W> open(TParamsDBGrid &Params)
    {
        auto w = std::make_unique<W>(nullptr, QStringLiteral("DEF"));
        w->SetParams(&Params);
        w->resize(520, 260);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // The object-mode window over no rows with one settings file Suffix of its own.
    std::unique_ptr<TFormOldObjT> openWith(const QString &Suffix, const QString &Text)
    {
        // The settings file must be in place before the window opens, since the window picks it up
        // then. The filter "kod = -1" matches no row and keeps such tests independent of the
        // table's content.
        store(QStringLiteral("TFormOldObjT"), QStringLiteral("TFormOldObjT") + Suffix, Text);
        m_params.Filter = QStringLiteral("kod = -1");
        return open<TFormOldObjT>(m_params);
    }
    // A member, so it outlives the windows that test bodies hold in local variables.
    TParamsDBGrid m_params;
    // Returns the display texts of one field in the order the grid shows them, after its sorting
    // and filtering. Positions are translated to source rows because the controller reads texts by
    // source row.
    static QStringList texts(TFormBaseCxGrid *W, const QString &Field)
    {
        QAbstractItemModel *m = W->GridModel();
        // The model may load its rows in portions; without this loop a long list would be counted
        // by its first portion.
        while (m->canFetchMore(QModelIndex()))
            m->fetchMore(QModelIndex());
        GridDataController *c = W->Grid->controller();
        const int col = W->Grid->columns()->indexOfField(Field);
        QStringList values;
        for (int p = 0; p < c->dataRowCount(); ++p)
            values << c->sourceDisplayText(c->sourceRowAt(p), col);
        return values;
    }
    // Turns an identifier into the source row that the controller's select and locate calls
    // expect.
    static int sourceRowOf(TFormBaseCxGrid *W, TObjectID ID)
    {
        return W->Grid->controller()->findSourceRow(QStringLiteral("ID"), ID, false, false);
    }
};

// One record of a ".grid" file, cleared as a writer clears it.
QByteArray record(int Kind)
{
    // Starts from zero bytes and then sets the two fields that matter for a cleared record: -1 at
    // offset 72 and the kind at 56. The tests use kind 0 for the header, 1 for a column and 2 for
    // a band. The byte order is written explicitly, so the fixture is the same on every machine.
    QByteArray r(kGridLayoutRecordSize, '\0');
    qToLittleEndian<qint32>(-1, r.data() + 72);
    qToLittleEndian<qint32>(Kind, r.data() + 56);
    return r;
}
// Overwrites four bytes in place; Offset + 4 must stay inside the record, since nothing checks it
// here.
void putInt(QByteArray &R, int Offset, qint32 V) { qToLittleEndian<qint32>(V, R.data() + Offset); }
// Writes a string with its length in front: one length byte at Offset, then the text in
// Windows-1251. "ID" at offset 2 gives 2, 'I', 'D' in bytes 2 to 4. The length has to fit in one
// byte, and the text must end inside the record.
void putText(QByteArray &R, int Offset, const QString &Text)
{
    const QByteArray b = toWin1251(Text);
    R[Offset] = char(b.size());
    // Replaces as many bytes as it inserts, so the record keeps its size and later offsets stay
    // put.
    R.replace(Offset + 1, b.size(), b);
}
// Builds one column record. Col is the place in the shown order, Group the grouping level or -1
// for none. As the layout test reads them back, Sort 1 is ascending and 2 descending, and Footer 4
// is a count.
QByteArray column(const QString &Name, int Col, int Group, int Sort, int Width, int Footer,
                  const QString &Filter = QString())
{
    QByteArray r = record(1);
    putText(r, 2, Name);
    r[53] = 1;
    putInt(r, 64, 0);
    putInt(r, 68, Col);
    // Replaces the -1 that record() put at this offset, so an ungrouped column has to pass -1
    // itself.
    putInt(r, 72, Group);
    putInt(r, 76, 0);
    r[80] = char(Sort);
    putInt(r, 84, Width);
    r[88] = char(Footer);
    // The test is for a null string, not an empty one: without the argument the flag at 89 stays
    // 0, while an empty filter text would still be stored with the flag set.
    if (!Filter.isNull()) {
        r[89] = 1;
        putText(r, 90, Filter);
    }
    return r;
}

} // namespace

TEST_F(DBGridWindowTest, ListOfTheSharedConditionTakesItsOneShotConditionOnce)
{
    // Six rows here and two more below make eight; the callback's condition later removes 503 and
    // leaves seven.
    rows(501, 506, QStringLiteral("Альфа"));
    formsfx::addItem(QStringLiteral("Бета 507"), 507);
    formsfx::addItem(QStringLiteral("Бета 508"), 508);
    TParamsDBGrid params;
    params.Filter = QStringLiteral("kod between 501 and 508");
    auto w = open<TFormOldObjT>(params);
    // Installed after the window has loaded, so it takes effect with the refresh that follows.
    w->OnGetFilter() = [] { return QStringLiteral("kod <> 503"); };
    EXPECT_FALSE(w->GetMultiSelect());
    w->aRefresh->trigger();
    EXPECT_EQ(texts(w.get(), QStringLiteral("Kod")).size(), 7);

    w->SetLikeFilter(QStringLiteral("name like 'Бета%'"));
    // The parts come in a fixed order, the parameters' filter, the callback's and the one-shot
    // condition, each in its own parentheses so that an "or" inside one cannot affect the others.
    EXPECT_EQ(w->GetFilterSQL(),
              QStringLiteral("(kod between 501 and 508) and (kod <> 503) and ( name like 'Бета%' )"));
    // Building the text already used the condition up, which is why it is set again before the
    // refresh.
    EXPECT_TRUE(w->LikeFilter().isEmpty());
    w->SetLikeFilter(QStringLiteral("name like 'Бета%'"));
    w->aRefresh->trigger();
    EXPECT_EQ(texts(w.get(), QStringLiteral("Name")), (QStringList{QStringLiteral("Бета 507"), QStringLiteral("Бета 508")}));
    // Consumed by that load: the next one shows everything again.
    w->aRefresh->trigger();
    EXPECT_EQ(texts(w.get(), QStringLiteral("Kod")).size(), 7);

    // The scripts see it once, in its place among the variables.
    w->SetLikeFilter(QStringLiteral("kod = 1"));
    // The result is a flat list of names and values in turn, so the value of LikeFilter is at
    // index 3 and that of GetFilterStr at index 5. Both carry the condition in the same call,
    // although building the filter consumes it.
    const QStringList v = w->GetScriptVariables();
    ASSERT_GE(v.size(), 6);
    EXPECT_EQ(v.mid(0, 6), (QStringList{QStringLiteral("FilterName"), QString(), QStringLiteral("LikeFilter"),
                                        QStringLiteral("kod = 1"), QStringLiteral("GetFilterStr"),
                                        QStringLiteral("(kod between 501 and 508) and (kod <> 503) and ( kod = 1 )")}));
    // The second call finds the condition gone, so the scripts cannot apply it twice.
    EXPECT_EQ(w->GetScriptVariables().at(3), QString());
}

TEST_F(DBGridWindowTest, ScriptListOfANodeShowsItsRowsThroughTheRightsOfTheNode)
{
    // Two rows belong to Ann and one to Bob. All three kods lie in the script's range 521 to 529,
    // so Bob's row can be kept out just by the condition that GetFilterStr brings in.
    formsfx::addItemAs(QStringLiteral("Ann"), QStringLiteral("Касса"), 521);
    formsfx::addItemAs(QStringLiteral("Ann"), QStringLiteral("Банк"), 522);
    formsfx::addItemAs(QStringLiteral("Bob"), QStringLiteral("Чужой счёт"), 523);
    const QString form = QStringLiteral("TFormOldSqlT");
    // One line per column with tab-separated fields. The field names are in capitals here, so the
    // test asks for "NAME" and not "Name" as in object mode.
    store(form, form + QStringLiteral(".column"),
          QStringLiteral("1\tНаименование\tNAME\t200\t\t0\t1\n2\tКод\tKOD\t60\t\t0\t2\n3\tИд\tID\t60\t\t0\t3\n"));
    store(form, QStringLiteral("0.sqlib"),
          QStringLiteral("begin Result := 'select id, name, kod from formt_item where ' + GetFilterStr + "
                         "' and kod between 521 and 529 order by kod'; end."));
    TpdTree *node = formsfx::addNode(QStringLiteral("Старый список"), 9221, form);
    ASSERT_TRUE(node);
    // The unique_ptr owns the window through its QObject base; w is a plain view of the same
    // object for the typed access below.
    std::unique_ptr<QObject> made(TFormClassOf<TFormOldSqlT>()->CreateMDI(nullptr, node, QString()));
    auto *w = static_cast<TFormOldSqlT *>(made.get());
    // The window was opened from a tree node, so its parameters must be of the MDI kind rather
    // than the plain TParamsDBGrid the other tests pass.
    ASSERT_TRUE(dynamic_cast<TParamsDBGridMDI *>(w->Params));
    w->resize(560, 240);
    w->show();
    QApplication::processEvents();
    ASSERT_TRUE(w->DatasetMode);
    // The order is that of the script's "order by kod", 521 before 522; sorted by name, "Банк"
    // would come first.
    EXPECT_EQ(texts(w, QStringLiteral("NAME")), (QStringList{QStringLiteral("Касса"), QStringLiteral("Банк")}));
    formsfx::look(w, QStringLiteral("older_list_window"));
    w->close();
}

TEST_F(DBGridWindowTest, LayoutFileOfAnotherInstallationLoadsAndIsWrittenBackByteForByte)
{
    rows(531, 535);
    // Built from the record layout, a record per column in the grid's order:
    // Name shown last, descending, with a count under it and a filter; Kod
    // before it, grouped and ascending.
    QByteArray header = record(0);
    header[0] = 1;   // the grid's filter is on
    header[341] = 1; // footer shown
    // The records follow the columns' own order while Col gives the shown one: Name is written
    // third with place 3, Kod fourth with place 2. A reader that mixed up the two orders would
    // fail the bandLine check. With the header and the band the file has six records.
    const QByteArray fixture = header + column(QStringLiteral("DBGridColumnPP"), 0, -1, 0, 40, 0)
                               + column(QStringLiteral("ID"), 1, -1, 0, 60, 0)
                               + column(QStringLiteral("Name"), 3, -1, 2, 150, 4, QStringLiteral("Строка 533"))
                               + column(QStringLiteral("Kod"), 2, 0, 1, 70, 0)
                               + [] {
                                     QByteArray band = record(2);
                                     band[53] = 1;
                                     return band;
                                 }();
    {
        // The layout belongs to the sheet "Лист 1", the one the window opens with. The inner block
        // closes the file, so its bytes are on disk before the window reads it.
        QFile f(GetFormSettingsFile(QStringLiteral("TFormOldObjT"), QStringLiteral("Лист 1")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fixture);
    }
    TParamsDBGrid params;
    params.Filter = QStringLiteral("kod between 531 and 535");
    auto w = open<TFormOldObjT>(params);
    GridColumnSet *cols = w->Grid->columns();
    const int name = cols->indexOf(QStringLiteral("Name")), kod = cols->indexOf(QStringLiteral("Kod"));
    // Group 0 in Kod's record makes it the first and sole grouping level; the other columns carry
    // -1.
    EXPECT_EQ(cols->groupedColumns(), QList<int>{kod});
    EXPECT_EQ(cols->at(name).sortOrder, GridSortOrder::Descending);
    EXPECT_EQ(cols->at(name).width, 150);
    EXPECT_EQ(cols->footerKind(name), SummaryKind::Count);
    // Kod comes before Name as their places 2 and 3 demand, and it keeps its place in the line
    // although it is grouped.
    EXPECT_EQ(cols->bandLine(0, 0, true), (QList<int>{cols->indexOf(QStringLiteral("DBGridColumnPP")),
                                                      cols->indexOf(QStringLiteral("ID")), kod, name}));
    // Five rows pass the parameters' condition, and the stored filter text "Строка 533" leaves one
    // of them.
    EXPECT_EQ(w->Grid->controller()->dataRowCount(), 1) << "the stored filter holds";
    // The designed layout was taken before the stored one went over it.
    EXPECT_EQ(w->DefaultLayout().columns.size(), 4);
    EXPECT_TRUE(w->DefaultLayout().filter.isEmpty());
    // Closing writes the layout back. Nothing was changed in between, so each byte must come out
    // as it went in.
    w->close();
    QFile f(GetFormSettingsFile(QStringLiteral("TFormOldObjT"), QStringLiteral("Лист 1")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    // The sizes have to agree before the loop, which indexes both arrays up to the fixture's size.
    ASSERT_EQ(written.size(), fixture.size());
    for (int i = 0; i < fixture.size(); ++i)
        ASSERT_EQ(int(quint8(written[i])), int(quint8(fixture[i])))
            << "record " << i / kGridLayoutRecordSize << ", offset " << i % kGridLayoutRecordSize;
}

TEST_F(DBGridWindowTest, EverySheetKeepsItsOwnLayoutAndANewOneStartsAsDesigned)
{
    rows(541, 543);
    TParamsDBGrid params;
    params.Filter = QStringLiteral("kod between 541 and 543");
    ScriptedUi ui;
    {
        // The block ends the first window before its files are read and a second window opens from
        // them.
        auto w = open<TFormOldObjT>(params);
        GridColumnSet *cols = w->Grid->columns();
        const int name = cols->indexOf(QStringLiteral("Name"));
        // Remembered before the first change, as the width a new sheet has to start with.
        const int designed = cols->at(name).width;
        cols->setWidth(name, 222);
        // Added straight to the tab bar, so the sheets stand as "Лист 1", "Лист 3", "Лист 2", and
        // the one named through the scripted prompt has index 2.
        w->ListSet->addTab(QStringLiteral("Лист 3"));
        ui.inputs = {QStringLiteral("Лист 2")};
        w->NewSheet();
        ASSERT_EQ(w->ListSet->count(), 3);
        EXPECT_EQ(w->GetLayoutName(), QStringLiteral("Лист 2"));
        // The new sheet is current at once and shows the designed width, not the 222 just set on
        // "Лист 1".
        EXPECT_EQ(cols->at(name).width, designed);
        cols->setWidth(name, 111);
        w->ListSet->setCurrentIndex(0);
        // Going back brings 222, so the width of the sheet being left was kept when the new one
        // took over.
        EXPECT_EQ(cols->at(name).width, 222);
        w->ListSet->setCurrentIndex(2);
        EXPECT_EQ(cols->at(name).width, 111);
        w->close();
    }
    QFile sheets(GetFormSettingsFile(QStringLiteral("TFormOldObjT"), QStringLiteral("tab_captions")));
    ASSERT_TRUE(sheets.open(QIODevice::ReadOnly));
    // One line per sheet in tab order, the name and a flag separated by a tab. The 1 marks the
    // sheet that was current on closing, which the next window opens with.
    EXPECT_EQ(fromWin1251(sheets.readAll()), QStringLiteral("Лист 1\t0\nЛист 3\t0\nЛист 2\t1\n"));
    auto w = open<TFormOldObjT>(params);
    EXPECT_EQ(w->GetLayoutName(), QStringLiteral("Лист 2"));
    EXPECT_EQ(w->Grid->columns()->at(w->Grid->columns()->indexOf(QStringLiteral("Name"))).width, 111);
}

TEST_F(DBGridWindowTest, BookmarksKeepTheirRowsAndAltWithADigitSwitchesThem)
{
    rows(551, 554);
    const QString form = QStringLiteral("TFormOldObjT");
    // The names file has Windows line ends here; the tab texts below show that no carriage return
    // stays in a name.
    store(form, form + QStringLiteral(".bookmark"), QStringLiteral("Открытые\r\nЗакрытые\r\n"));
    // TabIndex counts from 0, while the number shown on the tab and used with Alt counts from 1.
    store(form, form + QStringLiteral(".bookmark_sql"),
          QStringLiteral("begin if TabIndex = 0 then Result := ' and kod < 553' else Result := ' and kod >= 553'; end."));
    TParamsDBGrid params;
    params.Filter = QStringLiteral("kod between 550 and 559");
    auto w = open<TFormOldObjT>(params);
    ASSERT_TRUE(w->Bookmarks());
    ASSERT_EQ(w->ListSet->count(), 2);
    EXPECT_EQ(w->ListSet->tabText(0), QStringLiteral("1. Открытые"));
    EXPECT_EQ(w->ListSet->tabText(1), QStringLiteral("2. Закрытые"));
    EXPECT_EQ(texts(w.get(), QStringLiteral("Kod")), (QStringList{QStringLiteral("551"), QStringLiteral("552")}));

    // The event goes straight to FormKeyDown, whose result tells whether the window used the key;
    // no focus is needed.
    QKeyEvent alt2(QEvent::KeyPress, Qt::Key_2, Qt::AltModifier, QStringLiteral("2"));
    EXPECT_TRUE(w->FormKeyDown(&alt2));
    EXPECT_EQ(w->ListSet->currentIndex(), 1);
    EXPECT_EQ(texts(w.get(), QStringLiteral("Kod")), (QStringList{QStringLiteral("553"), QStringLiteral("554")}));
    QKeyEvent alt3(QEvent::KeyPress, Qt::Key_3, Qt::AltModifier, QStringLiteral("3"));
    // There are two sheets, so the window leaves Alt+3 to others.
    EXPECT_FALSE(w->FormKeyDown(&alt3));

    // Coming back shows the kept rows: a row added meanwhile is not read...
    formsfx::addItem(QStringLiteral("Новая"), 550);
    QKeyEvent alt1(QEvent::KeyPress, Qt::Key_1, Qt::AltModifier, QStringLiteral("1"));
    EXPECT_TRUE(w->FormKeyDown(&alt1));
    EXPECT_EQ(texts(w.get(), QStringLiteral("Kod")).size(), 2);
    // ...until the window reloads.
    w->aRefresh->trigger();
    // Now 550, 551 and 552.
    EXPECT_EQ(texts(w.get(), QStringLiteral("Kod")).size(), 3);
    w->ListSet->setCurrentIndex(1);
    // The new row does not meet "kod >= 553", so this sheet shows the same two rows after the
    // reload.
    EXPECT_EQ(texts(w.get(), QStringLiteral("Kod")), (QStringList{QStringLiteral("553"), QStringLiteral("554")}));
}

TEST_F(DBGridWindowTest, BookmarkFileWithoutItsScriptTakesTheNamesOfItsManager)
{
    // The file holds a name, but without a ".bookmark_sql" script the names are asked of the
    // manager instead. Bookmarks() still exists, yet no sheet appears.
    auto w = openWith(QStringLiteral(".bookmark"), QStringLiteral("Открытые\n"));
    ASSERT_TRUE(w->Bookmarks());
    EXPECT_EQ(w->ListSet->count(), 0) << "the base manager has no names of its own";
}

TEST_F(DBGridWindowTest, FilterPanelIsOneOfTheOlderFamilyAboveTheList)
{
    rows(1661, 1663, QStringLiteral("Счёт"));
    const QString form = QStringLiteral("TFormOldObjT");
    // Two conditions, one tab-separated line each, for NAME and KOD.
    store(form, form + QStringLiteral(".filter"),
          QStringLiteral("1\t0\tNAME\tНазвание\t\t\t0\t\t\t100\t10\t10\t200\t\n"
                         "2\t1\tKOD\tКод\t\t\t0\t\t\t100\t40\t10\t200\t\n"));
    // The script adds no condition, so opening the panel must leave all three rows in the list.
    store(form, form + QStringLiteral(".filter.sql"), QStringLiteral("begin Result := ''; end."));
    m_params.Filter = QStringLiteral("kod between 1661 and 1663");
    auto w = open<TFormOldObjT>(m_params);
    w->resize(560, 340);
    // Checked with ASSERT, as everything below works through this pointer.
    TFrameFilter *frame = w->FilterPanel.Frame();
    ASSERT_TRUE(frame);
    EXPECT_STREQ(frame->metaObject()->className(), "TFrameFilterGrid");
    w->aLikeFind->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(frame->isVisible());
    EXPECT_EQ(w->FilterPanel.Splitter->orientation(), Qt::Vertical);
    EXPECT_EQ(frame->height(), 20 * 2 + 30);
    // Above the list, which keeps the rest of the height.
    EXPECT_EQ(w->FilterPanel.Splitter->sizes().value(0), frame->height());
    // The panel and the grid have different parents, so both positions are mapped to the window
    // before they are compared.
    EXPECT_LT(frame->mapTo(w.get(), QPoint()).y(), w->Grid->mapTo(w.get(), QPoint()).y());
    EXPECT_EQ(texts(w.get(), QStringLiteral("Kod")).size(), 3);
    formsfx::look(w.get(), QStringLiteral("older_list_window_filter"));
}

TEST_F(DBGridWindowTest, ChooserReturnsOneRowUnlessAskedForSeveral)
{
    // ids[0] to ids[2] stand for kod 561 to 563.
    const QList<TObjectID> ids = rows(561, 563);
    struct Case
    {
        const char *what;
        bool multi;
        QVariant expected;
    };
    const Case cases[] = {
        {"one row", false, ids[1]},
        {"several in reverse order of selection", true, QVariantList{ids[0], ids[2]}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Choose runs a modal loop and does not return until the window is closed. The timer is
        // set before the call and fires inside that loop, where it plays the user.
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<TFormBaseDBGrid *>(QApplication::activeModalWidget());
            ASSERT_TRUE(w);
            // Rows 563 and 561 are selected in that order, while the focus ends on 562. Asked for
            // one row the chooser returns the focused 562; asked for several it returns the
            // selected 561 and 563.
            w->Grid->controller()->selectSourceRow(sourceRowOf(w, ids[2]));
            w->Grid->controller()->selectSourceRow(sourceRowOf(w, ids[0]));
            w->Grid->controller()->locateSourceRow(sourceRowOf(w, ids[1]));
            w->btnOkClick();
        });
        QVariant value;
        ASSERT_TRUE(TFormBaseCxGrid::Choose(TFormClassOf<TFormOldObjT>(), QStringLiteral("ID"), value, QString(),
                                            QString(), c.multi, QStringLiteral("kod between 561 and 563"), nullptr,
                                            nullptr, true));
        // toList() of a single identifier is empty, so a single value is wrapped into a list on
        // both sides, and one comparison serves both cases.
        EXPECT_EQ(value.toList().isEmpty() ? QVariantList{value} : value.toList(),
                  c.expected.toList().isEmpty() ? QVariantList{c.expected} : c.expected.toList());
    }
}

TEST_F(DBGridWindowTest, EditAndDeleteStopWithTheMessageOfTheLockState)
{
    // What the second session does to the row, whether it commits, and the message the window must
    // give. The committed update also raises changetime; the uncommitted one just holds the row.
    struct Case
    {
        const char *otherSql;
        bool commit;
        const char *message;
    };
    const Case cases[] = {
        {"update formt_item set name = 'чужое', changetime = changetime + 1 where id = %1", true,
         "Запись изменена другим пользователем"},
        {"delete from formt_item where id = %1", true, "Запись удалена другим пользователем"},
        {"update formt_item set name = 'занято' where id = %1", false, "Запись заблокирована другим пользователем"},
    };
    int kod = 571;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // Each case has its own row, 571, 572 and 573: kod is used here and raised where the
        // filter is built.
        const TObjectID id = formsfx::addItem(QStringLiteral("Строка"), kod);
        TParamsDBGrid params;
        params.Filter = QStringLiteral("kod = %1").arg(kod++);
        // Opened before the other session acts, so the window holds the row as it was and has to
        // notice the change by itself.
        auto w = open<TFormOldObjT>(params);
        std::unique_ptr<TSDSession> other(formsfx::connect(QStringLiteral("OTHER")));
        other->CheckTransaction();
        ASSERT_TRUE(QSqlQuery(other->DataConnection()).exec(QString::fromUtf8(c.otherSql).arg(id)));
        // The third case stays uncommitted, which keeps its row locked while both commands run.
        if (c.commit)
            other->Commit();
        ScriptedUi ui;
        w->aEdit->trigger();
        w->aDelete->trigger();
        // One message from the edit and one from the delete. No question appears, so the delete
        // stops before it asks for confirmation.
        EXPECT_EQ(ui.messages(), QStringList(2, QString::fromUtf8(c.message)));
        EXPECT_EQ(ui.questions(), QStringList());
        // Ends the uncommitted update and releases its lock; after a commit there is nothing left
        // to undo.
        other->Rollback();
    }
}

TEST_F(DBGridWindowTest, ChangeOfOwnerTakesTheNameChosenInTheUsersList)
{
    const QList<TObjectID> ids = rows(581, 583);
    // The node that leads to the users list has to exist, as the chooser's window class is taken
    // from there.
    ASSERT_TRUE(formsfx::addNode(QStringLiteral("Пользователи"), 6060, QStringLiteral("TFormUserGroups")));
    TParamsDBGrid params;
    params.Filter = QStringLiteral("kod between 581 and 583");
    auto w = open<TFormOldObjT>(params);
    w->SetMultiSelect(true);
    // Rows 581 and 583 are selected and 582 is left out, so the result also shows that an
    // unselected row keeps its owner.
    w->Grid->controller()->selectSourceRow(sourceRowOf(w.get(), ids[0]));
    w->Grid->controller()->selectSourceRow(sourceRowOf(w.get(), ids[2]));
    QStringList offered;
    // Runs inside the chooser's modal loop, which ChangeOwnerExecute enters below. The names are
    // copied out here because the chooser is gone when the call returns.
    QTimer::singleShot(0, [&] {
        auto *chooser = qobject_cast<TFormBaseDBGrid *>(QApplication::activeModalWidget());
        ASSERT_TRUE(chooser);
        EXPECT_STREQ(chooser->metaObject()->className(), "TFormUserGroups");
        offered = texts(chooser, QStringLiteral("Name"));
        formsfx::look(chooser, QStringLiteral("users_chooser"));
        GridDataController *c = chooser->Grid->controller();
        const int name = chooser->Grid->columns()->indexOf(QStringLiteral("Name"));
        // Puts the focus on Bob's row; the chooser returns the focused row when it is confirmed.
        for (int p = 0; p < c->dataRowCount(); ++p)
            if (c->sourceDisplayText(c->sourceRowAt(p), name) == QLatin1String("Bob"))
                c->locateSourceRow(c->sourceRowAt(p));
        chooser->btnOkClick();
    });
    w->ChangeOwnerExecute();
    EXPECT_TRUE(offered.contains(QStringLiteral("Bob")));
    EXPECT_TRUE(offered.contains(QStringLiteral("Ann")));
    // Read from the table and not from the window, so the test sees what was really stored. The
    // owner is trimmed in case the column pads its values.
    QSqlQuery q(static_cast<TSDSession *>(MainSession())->DataConnection());
    ASSERT_TRUE(q.exec(QStringLiteral("select kod, owner from formt_item where kod between 581 and 583 order by kod")));
    QStringList owners;
    while (q.next())
        owners << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString().trimmed();
    EXPECT_EQ(owners, (QStringList{QStringLiteral("581=Bob"), QStringLiteral("582=Ann"), QStringLiteral("583=Bob")}));
}

TEST_F(DBGridWindowTest, SearchMovesToTheMatchingRowsAndSaysWhenThereAreNoMore)
{
    formsfx::addItem(QStringLiteral("Касса 591"), 591);
    formsfx::addItem(QStringLiteral("Банк 592"), 592);
    // Written with a small letter, so finding it with the same pattern as "Касса 591" shows that
    // case is ignored by default.
    formsfx::addItem(QStringLiteral("касса 593"), 593);
    TParamsDBGrid params;
    params.Filter = QStringLiteral("kod between 591 and 593");
    auto w = open<TFormOldObjT>(params);
    GridDataController *c = w->Grid->controller();
    auto currentKod = [&] { return c->sourceDisplayText(c->focusedSourceRow(), w->Grid->columns()->indexOf(QStringLiteral("Kod"))); };
    // The search starts from the focused row, so its position is fixed first.
    c->locateSourceRow(c->sourceRowAt(0));

    // F7 opens the dialog over the window's grid.
    EXPECT_EQ(formsfx::modalTitle([&] { w->aSearch->trigger(); }), QStringLiteral("Поиск"));

    TFormBaseListSearch d(w->Grid, w.get());
    EXPECT_EQ(d.cbColumns->currentText(), QStringLiteral("ID")) << "the first field is offered first";
    d.cbColumns->setCurrentIndex(d.cbColumns->findText(QStringLiteral("Name")));
    // The percent sign stands for any ending, as in an SQL "like".
    d.Edit->setText(QStringLiteral("касса%"));
    ScriptedUi ui;
    EXPECT_TRUE(d.FindNext());
    EXPECT_EQ(currentKod(), QStringLiteral("591")) << "the current row itself matches";
    // A repeated search starts behind the row just found, so it passes 592, which does not match,
    // and stops at 593.
    EXPECT_TRUE(d.FindNext());
    EXPECT_EQ(currentKod(), QStringLiteral("593"));
    // No further match: the focus stays on 593 and the button of that direction is switched off,
    // while the other stays usable.
    EXPECT_FALSE(d.FindNext());
    EXPECT_FALSE(d.btnFindNext->isEnabled());
    EXPECT_TRUE(d.btnFindPrior->isEnabled());
    EXPECT_EQ(currentKod(), QStringLiteral("593"));
    d.cbCase->setChecked(true);
    // Changing a search option makes the earlier "no more rows" invalid, so the button is enabled
    // again.
    EXPECT_TRUE(d.btnFindNext->isEnabled());
    d.Edit->setText(QStringLiteral("КАССА%"));
    EXPECT_FALSE(d.FindPrior()) << "no row is written in capitals";
    EXPECT_EQ(currentKod(), QStringLiteral("593"));
    d.Edit->clear();
    // The result is false although the focus moves: with an empty pattern nothing was found, but
    // the search starts over from the top.
    EXPECT_FALSE(d.FindNext());
    EXPECT_EQ(currentKod(), QStringLiteral("591")) << "an empty pattern goes to the first row";
    EXPECT_FALSE(d.FindPrior()) << "nothing before the first row";
    EXPECT_EQ(currentKod(), QStringLiteral("591"));
    // One message for each of the four calls that returned false, in their order. Running out of
    // rows after a hit or before the first row says "Поиск завершен"; a pattern that matches
    // nothing, or an empty one, says "Строка не найдена".
    EXPECT_EQ(ui.messages(), (QStringList{QStringLiteral("Поиск завершен"), QStringLiteral("Строка не найдена"),
                                          QStringLiteral("Строка не найдена"), QStringLiteral("Поиск завершен")}));
}

TEST_F(DBGridWindowTest, RightClickOpensTheGridsMenusOverHeadersAndTheWindowsMenuOverRows)
{
    rows(596, 597);
    TParamsDBGrid params;
    params.Filter = QStringLiteral("kod between 596 and 597");
    auto w = open<TFormOldObjT>(params);
    GridView *g = w->Grid;
    const int name = g->columns()->indexOf(QStringLiteral("Name"));
    // The header menu belongs to a manager shared by the grids, so the test hides it again before
    // the next click.
    QMenu *header = TdxDBGridPopupMenuManager::Instance()->headerMenu()->menu();
    // The signal is emitted directly with an empty HitInfo, so the global position alone has to
    // tell the header from the rows.
    emit g->gridContextMenuRequested(GridView::HitInfo(), g->viewport()->mapToGlobal(g->headerRect(name).center()));
    EXPECT_TRUE(header->isVisible());
    EXPECT_FALSE(w->pmMainMenu->isVisible());
    header->hide();
    emit g->gridContextMenuRequested(GridView::HitInfo(), g->viewport()->mapToGlobal(g->cellRect(0, name).center()));
    EXPECT_FALSE(header->isVisible());
    EXPECT_TRUE(w->pmMainMenu->isVisible());
    w->pmMainMenu->hide();
}

TEST_F(DBGridWindowTest, ExportAsksAboutTheSelectionAndKeepsTheNamesOfWebPages)
{
    const QList<TObjectID> ids = rows(1621, 1623, QStringLiteral("Выгрузка"));
    TParamsDBGrid params;
    params.Filter = QStringLiteral("kod between 1621 and 1623");
    auto w = open<TFormOldObjT>(params);
    GridDataController *c = w->Grid->controller();
    QTemporaryDir dir;
    // From here on this name hides the fixture's open(); the window is already open by now.
    const QString open = QStringLiteral("Открыть файл ?");
    const QString onlySelected = QStringLiteral("Экспортировать только выделенные записи ?");
    struct Case
    {
        const char *chosen;
        bool selectFirst;
        UiButton onlySelectedAnswer;
        const char *written;
        QStringList rows; // the text file's data lines
    };
    // With the answer No every row is written. With Yes the selected rows are written, or the
    // focused row when none is selected: "selected.txt" gets 1621, "current.txt" gets 1622.
    const Case cases[] = {
        {"all.txt", true, UiButton::No, "all.txt", {"1621", "1622", "1623"}},
        {"selected.txt", true, UiButton::Yes, "selected.txt", {"1621"}},
        {"current.txt", false, UiButton::Yes, "current.txt", {"1622"}},
        {"page.htm", false, UiButton::No, "page.htm", {}},
        {"page.HTML", false, UiButton::No, "page.HTML", {}},
        {"data.xml", false, UiButton::No, "data.xml", {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.chosen);
        // The window is shared by the cases, so the selection and the focus are set anew each
        // time.
        c->clearSelection();
        c->locateSourceRow(sourceRowOf(w.get(), ids[1]));
        if (k.selectFirst)
            c->selectSourceRow(sourceRowOf(w.get(), ids[0]));
        ScriptedUi ui;
        ui.files = {dir.filePath(QString::fromLatin1(k.chosen))};
        // The answers are used up in order: the first goes to the question about the selection,
        // the second declines to open the written file.
        ui.answers = {k.onlySelectedAnswer, UiButton::No};
        w->aExport->trigger();
        EXPECT_EQ(ui.questions(), (QStringList{onlySelected, open}));
        QFile f(dir.filePath(QString::fromLatin1(k.written)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // For the other formats the test stops at the file existing under the chosen name, with
        // the case of its extension kept.
        if (k.rows.isEmpty())
            continue;
        // A header line and one tab-separated line per row, nothing around them.
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        lines.removeFirst();
        QStringList kods;
        for (const QString &l : lines) {
            EXPECT_FALSE(l.startsWith(u'|')) << l.toStdString();
            // Kod is the last designed column, so the last field of a line identifies the row.
            kods << l.split(u'\t').last();
        }
        EXPECT_EQ(kods, k.rows);
    }
}

TEST_F(DBGridWindowTest, MultiSelectCommandIsKeptWithTheWindowAndLeftOutOfChoosers)
{
    rows(1631, 1632);
    TParamsDBGrid params;
    params.Filter = QStringLiteral("kod between 1631 and 1632");
    {
        // The block closes and destroys the first window, so its choice can reach the next one
        // just by way of what was stored.
        auto w = open<TFormOldObjT>(params);
        EXPECT_FALSE(w->pmMultiSelect->isChecked());
        EXPECT_EQ(w->pmMultiSelect->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
        w->pmMultiSelect->trigger();
        EXPECT_TRUE(w->GetMultiSelect());
        EXPECT_TRUE(w->Grid->multiSelect());
        w->close();
    }
    // The next window takes the user's last choice...
    TParamsDBGrid again;
    again.Filter = params.Filter;
    auto w = open<TFormOldObjT>(again);
    EXPECT_TRUE(w->pmMultiSelect->isChecked());
    EXPECT_TRUE(w->GetMultiSelect());
    w->close();
    // ...but a chooser chooses as its caller says, without the command.
    bool visible = true, several = true;
    QTimer::singleShot(0, [&] {
        auto *chooser = qobject_cast<TFormBaseDBGrid *>(QApplication::activeModalWidget());
        ASSERT_TRUE(chooser);
        visible = chooser->pmMultiSelect->isVisible();
        several = chooser->GetMultiSelect();
        chooser->btnOkClick();
    });
    QVariant value;
    // Asks for one row; the stored choice of several must not override it.
    TFormBaseCxGrid::Choose(TFormClassOf<TFormOldObjT>(), QStringLiteral("ID"), value, QString(), QString(), false,
                            params.Filter, nullptr, nullptr, true);
    EXPECT_FALSE(visible);
    EXPECT_FALSE(several);
}

TEST_F(DBGridWindowTest, SettingsIniRefusesTheListToWhomItIsNotMeant)
{
    rows(1641, 1642);
    const QString form = QStringLiteral("TFormOldObjT");
    struct Case
    {
        const char *ini, *error;
    };
    // "Anna" does not admit Ann, so whole names are compared. "Bob; ann" admits her, so case and
    // the blank after the separator do not count. A file with no such restriction leaves the list
    // open.
    const Case cases[] = {
        {"[Init]\nIsAdmin=1\n", "Отчет доступен только администратору"},
        {"[Init]\nAllowUsers=Anna, Bob\n", "Отчет для пользователя Ann не доступен"},
        {"[Init]\nAllowUsers=Bob; ann\n", ""},
        {"[Grid]\nFullCollapse=1\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ini);
        store(form, form + QStringLiteral(".ini"), QString::fromUtf8(c.ini));
        TParamsDBGrid params;
        params.Filter = QStringLiteral("kod between 1641 and 1642");
        // Built by hand instead of through open(), so that LoadData runs inside errorOf and its
        // message can be compared.
        TFormOldObjT w(nullptr, QStringLiteral("DEF"));
        w.SetParams(&params);
        EXPECT_EQ(errorOf([&] { w.LoadData(); }), QString::fromUtf8(c.error));
        // *c.error is the first character of the expected message and is 0 when no error is
        // expected. A refused list stays empty or is never created; an allowed one holds both
        // rows.
        EXPECT_EQ(w.List ? w.List->Count() : 0, *c.error ? 0 : 2);
    }
}

TEST_F(DBGridWindowTest, AdministratorOpensTheClassInformationOfTheWindow)
{
    RegisterFormClass(TFormClassOf<TFormPdInfoT>(), QStringLiteral("Классы"));
    formsfx::addNode(QStringLiteral("Классы"), 6113, QStringLiteral("TFormPdInfoT"));
    // The requests are static, so those of an earlier run are dropped before counting.
    TFormPdInfoT::Requests.clear();
    // The order matters: Boss comes last and is still logged in after the loop, where the command
    // has to be enabled.
    for (const char *user : {"Ann", "Boss"}) {
        SCOPED_TRACE(user);
        formsfx::login(QString::fromLatin1(user));
        m_params.Filter = QStringLiteral("kod = -1");
        auto w = open<TFormOldObjT>(m_params);
        auto *showPD = w->findChild<QAction *>(QStringLiteral("aShowPD"));
        ASSERT_TRUE(showPD);
        EXPECT_EQ(showPD->isEnabled(), QLatin1String(user) == QLatin1String("Boss"));
        EXPECT_EQ(showPD->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F1")));
    }
    auto w = open<TFormOldObjT>(m_params);
    w->findChild<QAction *>(QStringLiteral("aShowPD"))->trigger();
    // Checked before the first element is taken, and it shows that one trigger makes one request.
    ASSERT_EQ(TFormPdInfoT::Requests.size(), 1);
    const TChooseRequest &r = TFormPdInfoT::Requests[0];
    // The request carries the class of the records and the class of the window it was called from.
    EXPECT_EQ(r.ModeValue, (QVariantList{QStringLiteral("TpdFormTItem"), QStringLiteral("TFormOldObjT"), 0}));
    EXPECT_EQ(r.ListMode, 1);
    EXPECT_TRUE(r.ReadOnly);
    EXPECT_FALSE(r.AutoCommit);
    EXPECT_EQ(r.FilterObject.data(), w->Grid);
}

TEST_F(DBGridWindowTest, DeletedRecordLeavesTheKeptListsOfTheBookmarks)
{
    const QList<TObjectID> ids = rows(1611, 1614);
    const QString form = QStringLiteral("TFormOldBookT");
    // The file holds no real names, yet two sheets appear: they are those of FillDefault, the
    // window's own manager.
    store(form, form + QStringLiteral(".bookmark"), QStringLiteral("-\n"));
    TParamsDBGrid params;
    params.Filter = QStringLiteral("kod between 1611 and 1614");
    auto w = open<TFormOldBookT>(params);
    ASSERT_EQ(w->ListSet->count(), 2);
    EXPECT_EQ(w->ListSet->tabText(1), QStringLiteral("2. Малые"));
    const QStringList all{QStringLiteral("1611"), QStringLiteral("1612"), QStringLiteral("1613"), QStringLiteral("1614")};
    EXPECT_EQ(texts(w.get(), QStringLiteral("Kod")), all);
    // Visiting the second sheet matters for what follows: now both sheets have a kept list from
    // which a deleted row has to vanish.
    w->ListSet->setCurrentIndex(1);
    EXPECT_EQ(texts(w.get(), QStringLiteral("Kod")), (QStringList{QStringLiteral("1611"), QStringLiteral("1612")}));

    // Deleted under the other bookmark: the default one's kept list loses it.
    auto deleteRow = [&](TObjectID ID) {
        w->Grid->controller()->locateSourceRow(sourceRowOf(w.get(), ID));
        ScriptedUi ui;
        ui.answers = {UiButton::Yes};
        w->Bookmarks()->DropDeletedObject();
        w->aDelete->trigger();
    };
    deleteRow(ids[0]);
    EXPECT_EQ(texts(w.get(), QStringLiteral("Kod")), QStringList{QStringLiteral("1612")});
    w->ListSet->setCurrentIndex(0);
    // Sheet 0 was not reloaded by the test, so 1611 is missing because it was taken out of the
    // kept list.
    EXPECT_EQ(texts(w.get(), QStringLiteral("Kod")), all.mid(1));

    // Deleted under the default bookmark: the first other kept list loses it.
    deleteRow(ids[1]);
    // Kod 1612 was the last row of the second sheet, so that sheet must come back empty below,
    // while 1613 and 1614 remain here.
    EXPECT_EQ(texts(w.get(), QStringLiteral("Kod")), all.mid(2));
    w->ListSet->setCurrentIndex(1);
    EXPECT_EQ(texts(w.get(), QStringLiteral("Kod")), QStringList());
}

TEST_F(DBGridWindowTest, ToolButtonsFollowTheirCommandsAndShowOnlyForAWritableNode)
{
    const QList<TObjectID> ids = rows(1651, 1652);
    TpdTree *node = formsfx::addNode(QStringLiteral("Кнопки"), 9231, QStringLiteral("TFormOldObjT"));
    ASSERT_TRUE(node);
    struct Case
    {
        const char *what;
        bool withNode, readOnly;
        int showToolbar;
        bool shown;
    };
    // The panel appears just in the first case; each of the others changes one condition against
    // it. A ShowToolbar of 0 lets it show and 1 turns it off.
    const Case cases[] = {
        {"a node", true, false, 0, true},
        {"no node", false, false, 0, false},
        {"read-only", true, true, 0, false},
        {"the node asks for none", true, false, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The node is shared by the cases, so the value is written each time and before the window
        // is built.
        node->SetShowToolbar(c.showToolbar);
        TParamsDBGrid params;
        params.Filter = QStringLiteral("kod between 1651 and 1652");
        params.Tree = c.withNode ? node : nullptr;
        params.ReadOnly = c.readOnly;
        // Not opened through open(), because SetReadOnly has to come between setting the
        // parameters and showing the window.
        auto w = std::make_unique<TFormOldObjT>(nullptr, QStringLiteral("DEF"));
        w->SetParams(&params);
        w->SetReadOnly(c.readOnly);
        w->show();
        QApplication::processEvents();
        auto *panel = w->findChild<QFrame *>(QStringLiteral("ToolButtonsPanel"));
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->isVisible(), c.shown);
        EXPECT_FALSE(w->Grid->showFilterRow());  // only the newer family shows it instead
        if (!c.shown)
            continue;
        QStringList shown;
        // Buttons that exist but are hidden are skipped, so the list below is what the user sees.
        for (auto *b : panel->findChildren<TqdlButton *>())
            if (b->isVisible())
                shown << b->objectName() + QLatin1Char('=') + b->text();
        // No filter panel: no search button; the PDF export is never offered.
        EXPECT_EQ(shown, (QStringList{"qdlEdit=Редактировать", "qdlInsert=Добавить", "qdlSave=Сохранить",
                                      "qdlCopy=Копировать", "qdlDelete=Удалить", "qdlRefresh=Обновить",
                                      "qdlFilter=Фильтр", "qdlPrint=Печать", "qdlExport=Экспорт..."}));
        // A button runs its command.
        w->Grid->controller()->locateSourceRow(sourceRowOf(w.get(), ids[0]));
        ScriptedUi ui;
        // No leaves the row in place; the question itself already proves that the click reached
        // the delete command.
        ui.answers = {UiButton::No};
        QTest::mouseClick(panel->findChild<TqdlButton *>(QStringLiteral("qdlDelete")), Qt::LeftButton);
        EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Удалить запис(и)ь?")});
    }
}

TEST_F(DBGridWindowTest, GridsTakeTheUsersFontSize)
{
    // An empty constant stands for "not set" and gives size 8. The first pair spells out std::pair
    // so that the type of the list can be deduced.
    for (auto [constant, size] : {std::pair{"", 8}, {"11", 11}}) {
        SCOPED_TRACE(constant);
        // Set before the window and the frame are created, so that both can take the size while
        // being built.
        SetUserConstValue(QStringLiteral("DEFAULT_FONT"), QString::fromLatin1(constant));
        m_params.Filter = QStringLiteral("kod = -1");
        auto w = open<TFormOldObjT>(m_params);
        EXPECT_EQ(w->Grid->font().pointSize(), size);
        TFrameBaseGrid frame;
        EXPECT_EQ(frame.DBGrid->font().pointSize(), size);
    }
    // The constant belongs to the user and not to the window, so it is cleared for the tests that
    // follow.
    SetUserConstValue(QStringLiteral("DEFAULT_FONT"), QString());
}

TEST_F(DBGridWindowTest, LanguageFileRenamesTheCommandsAndTheirButtons)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("LangResource.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A key is the letter s and a command's name, and with "Hint" at the end it sets the tool tip.
    // The section is the language number passed to LoadLangResource. The file is closed before
    // loading, so its text is on disk.
    f.write(QStringLiteral("[1049]\nsaRefresh=Перечитать\nsaRefreshHint=Прочитать из базы снова\n"
                           "sbtShowPD=Класс записей\nspmMultiSelect=Несколько строк\nsbtAdmin=Админ\n")
                .toUtf8());
    f.close();
    ASSERT_TRUE(LoadLangResource(dir.path(), 1049));
    m_params.Filter = QStringLiteral("kod = -1");
    m_params.Tree = formsfx::addNode(QStringLiteral("Язык"), 9241, QStringLiteral("TFormOldObjT"));
    auto w = open<TFormOldObjT>(m_params);
    w->ApplyLangResource();
    // The localizer is shared by the whole program. It is emptied as soon as the texts are
    // applied, so later tests keep theirs; the checks below read what the controls already hold.
    TLocalizer::Instance().Clear();
    EXPECT_EQ(w->aRefresh->text(), QStringLiteral("Перечитать"));
    EXPECT_EQ(w->aRefresh->toolTip(), QStringLiteral("Прочитать из базы снова"));
    // The file has no key for the button; it takes the new text from its command.
    EXPECT_EQ(w->findChild<TqdlButton *>(QStringLiteral("qdlRefresh"))->text(), QStringLiteral("Перечитать"));
    EXPECT_EQ(w->findChild<QAction *>(QStringLiteral("aShowPD"))->text(), QStringLiteral("Класс записей"));
    EXPECT_EQ(w->pmMultiSelect->text(), QStringLiteral("Несколько строк"));
    EXPECT_EQ(w->btAdmin->title(), QStringLiteral("Админ"));
    // What the file does not name keeps the window's own text.
    EXPECT_EQ(w->aEdit->text(), QStringLiteral("Редактировать"));
    EXPECT_EQ(w->findChild<QAction *>(QStringLiteral("btChangeOwner"))->text(), QStringLiteral("Изменить владельца"));
}

TEST(MakeIDList, IdentifiersOfTheListAsWholeNumbers)
{
    TpdFormTItemList list;
    // An empty list gives an empty string and not "()", which would be invalid in an SQL "in"
    // condition.
    EXPECT_EQ(MakeIDList(&list, QStringLiteral("ID")), QString());
    for (TObjectID id : {6, 42}) {
        // The list is passed as owner, and that alone makes the item part of it; there is no
        // separate call to add it.
        auto *item = new TpdFormTItem(&list);
        item->SetID(id);
    }
    EXPECT_EQ(MakeIDList(&list, QStringLiteral("ID")), QStringLiteral("(6, 42)"));
    // Name is a text field and no whole number can be read from it, so nothing is listed, not even
    // empty parentheses.
    EXPECT_EQ(MakeIDList(&list, QStringLiteral("Name")), QString());
}

#include "test_dbgrid_window.moc"
