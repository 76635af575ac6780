// The rows of the list window: choosing one row or several, the selected
// identifiers, deleting with one question, lock messages and a delete that
// fails, in object mode and in the script list.
#include "codepage.h"
#include "form_base_cxgrid.h"
#include "form_settings.h"
#include "forms_fixture.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "fw_sd_session.h"
#include "grid_view.h"
#include "list_sql_model.h"
#include "refbooks_constants.h"
#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

namespace {

// Object mode: the rows of the condition the caller gives.
class TFormRowsObj : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormRowsObj)
public:
    // The three columns are built in code, and one string serves as name, field and caption alike.
    // They are in place before open() or the chooser hands the window its filter, so the grid
    // already has its columns when the rows come.
    TFormRowsObj(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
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

// Object mode with auto-edit: entering the grid edits, leaving it saves.
class TFormRowsAuto : public TFormRowsObj
{
    Q_OBJECT
    VELTRA_FORM(TFormRowsAuto)
public:
    // AutoEdit is switched on after the base constructor has run and before open() calls
    // SetParams(), so the window is in auto-edit mode by the time it is shown.
    TFormRowsAuto(QWidget *AOwner, const QString &Section) : TFormRowsObj(AOwner, Section) { AutoEdit = true; }
    // Records the row object and ignores the edit object. The auto-edit test tells two cases apart
    // by this record: it stays empty when the grid has rows to edit, and gets one entry when
    // entering an empty grid makes a row. The pointers are kept without ownership.
    void GridEntered(TPDObject *RowObject, TPDObject *AEditObject) override { Entered << RowObject; }
    QList<TPDObject *> Entered;
};

// Dataset mode: a script list of the same rows.
class TFormRowsSql : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormRowsSql)
public:
    // Adds no columns of its own, because a script list takes them from the ".column" file that
    // SetUp() stores under the class name.
    TFormRowsSql(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section) {}
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
};

// The tests share one table, so each works in its own range of Kod and filters by that range. A
// new test needs a range that no other one uses, or its row counts will pick up foreign rows.
class ListRowsTest : public ListFormsTest
{
protected:
    void SetUp() override
    {
        ListFormsTest::SetUp();
        // The settings are stored under the name of the window class, so this text has to change
        // together with the class TFormRowsSql.
        const QString form = QStringLiteral("TFormRowsSql");
        store(form, form + QStringLiteral(".column"),
              QStringLiteral("1\tНаименование\tNAME\t200\t\t0\t1\n2\tКод\tKOD\t60\t\t0\t2\n3\tИд\tID\t60\t\t0\t3\n"));
        // The caller's filter stands in parentheses, so an "or" inside it stays one term; the
        // condition for processed rows is appended outside them. Ordering by Kod gives the grid
        // the same order as the identifiers returned by rows().
        store(form, QStringLiteral("0.sql"),
              QStringLiteral("begin Result := 'select id, name, kod, owner from formt_item "
                             "where (' + GetFilterStr + ')' + GetFilterStrDocIds + ' order by kod'; end."));
    }
    // Rows Kod From..To named "Строка <kod>"; their identifiers.
    static QList<TObjectID> rows(int From, int To)
    {
        // Both ends are included, and the identifiers follow rising Kod: rows(601, 604) gives
        // four, with ids[0] for Kod 601 and ids[3] for Kod 604. The tests rely on that when they
        // pick rows by index.
        QList<TObjectID> ids;
        for (int k = From; k <= To; ++k)
            ids << formsfx::addItem(QStringLiteral("Строка %1").arg(k), k);
        return ids;
    }
    template <class W> static std::unique_ptr<W> open(TParamsCxGrid &Params)
    {
        // The parameters are passed by address and the window goes on reading them: a test that
        // changes Params.Filter later sees the change at the next refresh. Params must therefore
        // outlive the window, which the tests ensure by declaring it first.
        auto w = std::make_unique<W>(nullptr, QStringLiteral("DEF"));
        w->SetParams(&Params);
        w->resize(500, 260);
        w->show();
        QApplication::processEvents();
        return w;
    }
    static int sourceRowOf(TFormBaseCxGrid *W, TObjectID ID)
    {
        // Gives the row number in the source model, which is what selectSourceRow() and
        // locateSourceRow() expect. Looking it up by identifier keeps the tests independent of
        // where the grid displays the row.
        return W->Grid->controller()->findSourceRow(QStringLiteral("ID"), ID, false, false);
    }
    static qint64 count(const QString &Condition)
    {
        // Asks the database through the main session's own connection, so changes the window has
        // made there are counted whether or not they are committed. The condition is pasted into
        // the statement as it stands.
        QSqlQuery q(static_cast<TSDSession *>(MainSession())->DataConnection());
        q.exec(QStringLiteral("select count(*) from formt_item where ") + Condition);
        q.next();
        return q.value(0).toLongLong();
    }
};

// What a chooser does with the user's action: runs it once the modal window is up.
void whenChooserShows(const std::function<void(TFormBaseCxGrid *)> &Act)
{
    // Has to be called before the chooser opens, since opening it blocks the caller. The zero
    // timer fires from the modal window's own event loop, when activeModalWidget() already returns
    // the chooser. The action is captured by copy because this function has returned by then.
    QTimer::singleShot(0, [Act] {
        auto *w = qobject_cast<TFormBaseCxGrid *>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        Act(w);
    });
}

} // namespace

TEST_F(ListRowsTest, ChooserReturnsTheCurrentRowOrTheSelectedRowsInReverseOrder)
{
    // Index and Kod run together here: ids[0] is 601 and ids[3] is 604. The chooser below is
    // limited to the same four rows.
    const QList<TObjectID> ids = rows(601, 604);
    struct Case
    {
        const char *what;
        bool multi;
        QList<int> select; // rows selected in this order (indexes into ids)
        int focus;
        bool ok;
        QVariant expected;
    };
    // A recognisable value that is no identifier: if it is still there after the call, the chooser
    // has left the caller's variable alone.
    const QVariant untouched = QStringLiteral("прежнее");
    // Selecting 3, 0, 1 has to come back as 1, 0, 3, the last selected first. With multiple choice
    // on and nothing selected, the current row is returned as a list of one. A cancelled choice
    // leaves the old value.
    const Case cases[] = {
        {"one row", false, {}, 2, true, ids[2]},
        {"several rows", true, {3, 0, 1}, 0, true, QVariantList{ids[1], ids[0], ids[3]}},
        {"several, none selected", true, {}, 1, true, QVariantList{ids[1]}},
        {"cancelled", false, {}, 1, false, untouched},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        whenChooserShows([&](TFormBaseCxGrid *w) {
            for (int i : c.select)
                w->Grid->controller()->selectSourceRow(sourceRowOf(w, ids[i]));
            // The focus moves after the selection is made. In the case with several rows it lands
            // on ids[0], and the result must still be the three selected rows, not the focused
            // one.
            w->Grid->controller()->locateSourceRow(sourceRowOf(w, ids[c.focus]));
            if (c.ok)
                w->btnOkClick();
            else
                w->reject();
        });
        QVariant value = untouched;
        EXPECT_EQ(TFormBaseCxGrid::Choose(TFormClassOf<TFormRowsObj>(), QStringLiteral("ID"), value, QString(),
                                          QString(), c.multi, QStringLiteral("kod between 601 and 604"), nullptr,
                                          nullptr, true),
                  c.ok);
        EXPECT_EQ(value.typeId() == QMetaType::QVariantList ? value.toList().size() : 1,
                  c.expected.typeId() == QMetaType::QVariantList ? c.expected.toList().size() : 1);
        // A plain value yields text through toString() and a list through its joined items, so one
        // expression covers both kinds. A list of 12, 11, 14 becomes "12,11,14", which makes the
        // order part of the comparison.
        EXPECT_EQ(value.toString() + value.toStringList().join(u','),
                  c.expected.toString() + c.expected.toStringList().join(u','));
    }

    // An empty list chooses nothing even with OK; the reference-book chooser
    // comes in through the class reference.
    whenChooserShows([](TFormBaseCxGrid *w) {
        EXPECT_EQ(w->ListMode, 0);
        w->btnOkClick();
    });
    TChooseRequest r;
    r.KeyField = QStringLiteral("ID");
    r.Value = untouched;
    // The tests here add no row with a negative Kod, so this condition leaves the chooser with an
    // empty list.
    r.Filter = QStringLiteral("kod = -1");
    EXPECT_FALSE(TFormClassOf<TFormRowsObj>()->Choose(r));
    EXPECT_EQ(r.Value, untouched);
}

TEST_F(ListRowsTest, ScriptListWalksTheSelectedRowsAndRereadsThemThroughTheirCondition)
{
    const QList<TObjectID> ids = rows(611, 614);
    TParamsCxGrid params;
    params.Filter = QStringLiteral("kod between 611 and 614");
    auto w = open<TFormRowsSql>(params);
    ASSERT_TRUE(w->DatasetMode);
    GridDataController *c = w->Grid->controller();
    c->selectSourceRow(sourceRowOf(w.get(), ids[2]));
    c->selectSourceRow(sourceRowOf(w.get(), ids[0]));
    c->selectSourceRow(sourceRowOf(w.get(), ids[3]));
    // The identifiers come in the order of selection, 2, 0, 3, and not in grid order; the chooser,
    // by contrast, returns its rows in reverse.
    EXPECT_EQ(w->GetSelectedIDs(QStringLiteral("ID")),
              QStringLiteral("%1, %2, %3").arg(ids[2]).arg(ids[0]).arg(ids[3]));

    // Another user deletes one of them meanwhile: it is skipped.
    std::unique_ptr<TSDSession> other(formsfx::connect(QStringLiteral("OTHER")));
    QSqlQuery(other->DataConnection()).exec(QStringLiteral("delete from formt_item where id = %1").arg(ids[0]));
    // The deletion has to be committed, or the main session would still find the row and the walk
    // would have nothing to skip.
    other->Commit();
    QStringList seen;
    // The first argument is handed through unchanged to the callback on every call, which is how
    // the caller passes its own data along with the row.
    w->ForEachSelected(7, true, false, [&](TPDObject *o, const QVariant &p) {
        EXPECT_EQ(p, 7);
        seen << static_cast<TpdFormTItem *>(o)->Name();
    });
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Строка 613"), QStringLiteral("Строка 614")}));
    // The condition names just the two rows that were processed; the deleted one is left out of
    // it, although the selection below still counts three.
    EXPECT_EQ(w->Core.DocIdsFilter(), QStringLiteral("ID=%1 or ID=%2").arg(ids[2]).arg(ids[3]));
    EXPECT_EQ(c->selectedCount(), 3);

    // The script gets the condition once: the processed rows come back even
    // when the filter no longer holds them.
    params.Filter = QStringLiteral("kod = -1");
    // The new filter matches nothing, so the two rows shown come from the condition gathered by
    // the walk. This refresh uses the condition up, and the next one, with the filter alone, gives
    // an empty list.
    w->RefreshExecute(true);
    EXPECT_EQ(w->SqlModel->rowCount(), 2);
    EXPECT_TRUE(w->Core.DocIdsFilter().isEmpty());
    w->RefreshExecute(true);
    EXPECT_EQ(w->SqlModel->rowCount(), 0);
}

TEST_F(ListRowsTest, DeletingSeveralRowsAsksOnceAndDeletesThemAll)
{
    struct Case
    {
        const char *what;
        bool dataset;
        UiButton answer;
        qint64 left;
    };
    // Four rows are added per case and three are selected, so a confirmed deletion leaves one and
    // a refused one leaves four.
    const Case cases[] = {
        {"objects, yes", false, UiButton::Yes, 1},
        {"objects, no", false, UiButton::No, 4},
        {"script list, yes", true, UiButton::Yes, 1},
    };
    int base = 620;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QList<TObjectID> ids = rows(base + 1, base + 4);
        const QString range = QStringLiteral("kod between %1 and %2").arg(base + 1).arg(base + 4);
        // Moves to fresh codes for the next case, 621 to 624, then 631 to 634, then 641 to 644.
        // The rows a case leaves behind therefore don't enter the counts of the next.
        base += 10;
        TParamsCxGrid params;
        params.Filter = range;
        std::unique_ptr<TFormBaseCxGrid> w;
        if (c.dataset)
            w = open<TFormRowsSql>(params);
        else
            w = open<TFormRowsObj>(params);
        // Row 1 stays unselected, and the others are picked out of order, so deletion can't pass
        // by simply removing a block of neighbouring rows.
        for (int i : {3, 0, 2})
            w->Grid->controller()->selectSourceRow(sourceRowOf(w.get(), ids[i]));
        ScriptedUi ui;
        ui.answers = {c.answer};
        w->aDelete->trigger();
        EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Удалить запис(и)ь?")});
        EXPECT_EQ(ui.messages(), QStringList());
        EXPECT_EQ(count(range), c.left);
        // The grid must agree with the table straight after the command; the test itself asks for
        // no refresh.
        EXPECT_EQ(w->GridModel()->rowCount(), c.left);
    }
}

TEST_F(ListRowsTest, RowsChangedOrDeletedByAnotherUserAreReported)
{
    struct Case
    {
        const char *what;
        const char *otherSql; // what the other user does to the row
        bool commit;
        const char *message;
    };
    // The change raises changetime along with the name. The "locked" case leaves its update
    // uncommitted, so the other transaction still holds the row when the window wants it.
    const Case cases[] = {
        {"changed", "update formt_item set name = 'чужое', changetime = changetime + 1 where id = %1", true,
         "Запись изменена другим пользователем"},
        {"deleted", "delete from formt_item where id = %1", true, "Запись удалена другим пользователем"},
        {"locked", "update formt_item set name = 'занято' where id = %1", false,
         "Запись заблокирована другим пользователем"},
    };
    int kod = 651;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TObjectID id = formsfx::addItem(QStringLiteral("Строка"), kod);
        TParamsCxGrid params;
        params.Filter = QStringLiteral("kod = %1").arg(kod++);
        auto w = open<TFormRowsObj>(params);
        ASSERT_EQ(w->GridModel()->rowCount(), 1);
        // The second session acts after the window has loaded its row, so the window holds a state
        // that is out of date or locked by the time the command comes.
        std::unique_ptr<TSDSession> other(formsfx::connect(QStringLiteral("OTHER")));
        other->CheckTransaction();
        ASSERT_TRUE(QSqlQuery(other->DataConnection()).exec(QString::fromUtf8(c.otherSql).arg(id)));
        if (c.commit)
            other->Commit();
        ScriptedUi ui;
        w->aEdit->trigger();
        EXPECT_EQ(ui.messages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_NE(w->FDataset->State(), TDataSetState::Edit);
        // Clears the message from the edit command, so that the check below sees what the delete
        // command reports by itself.
        ui.clear();
        w->aDelete->trigger();
        EXPECT_EQ(ui.messages(), QStringList{QString::fromUtf8(c.message)});
        // The row is checked before the user is asked: no question may appear for a row that can't
        // be deleted.
        EXPECT_EQ(ui.questions(), QStringList());
        // Ends the uncommitted update of the "locked" case and frees the row. After a commit there
        // is nothing left to undo.
        other->Rollback();
    }
}

TEST_F(ListRowsTest, AFailedDeleteOfTheScriptListSaysWhyAndKeepsEveryRow)
{
    const QList<TObjectID> ids = rows(671, 673);
    TParamsCxGrid params;
    params.Filter = QStringLiteral("kod between 671 and 673");
    auto w = open<TFormRowsSql>(params);
    for (int i : {0, 1, 2})
        w->Grid->controller()->selectSourceRow(sourceRowOf(w.get(), ids[i]));
    // Puts the focus on the first row, so that finding it on the third at the end proves the
    // command moved it to the row that stopped the deletion.
    w->Grid->controller()->locateSourceRow(sourceRowOf(w.get(), ids[0]));
    // The last of them is deleted by another user meanwhile: the rows are
    // checked before any goes, and that one is named.
    std::unique_ptr<TSDSession> other(formsfx::connect(QStringLiteral("OTHER")));
    ASSERT_TRUE(QSqlQuery(other->DataConnection()).exec(QStringLiteral("delete from formt_item where id = %1").arg(ids[2])));
    other->Commit();
    ScriptedUi ui;
    // The answer is prepared but must not be used: the check of the rows fails before the question
    // is reached.
    ui.answers = {UiButton::Yes};
    w->aDelete->trigger();
    EXPECT_EQ(ui.questions().size(), 0);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Запись удалена другим пользователем")});
    EXPECT_EQ(count(params.Filter), 2);
    EXPECT_EQ(w->Grid->controller()->focusedSourceRow(), sourceRowOf(w.get(), ids[2]));
}

TEST_F(ListRowsTest, EditingARowInTheGridSavesItAndANewRowTakesTheMastersValue)
{
    const QList<TObjectID> ids = rows(681, 682);
    TParamsCxGrid params;
    // The range reaches 689, so a row created with the master's value passes the filter and stays
    // in the list. The count goes from two to three after the insert and to four after the copy.
    params.Filter = QStringLiteral("kod between 681 and 689");
    params.NewRecordField = QStringLiteral("Kod");
    params.NewRecordValue = 689;
    auto w = open<TFormRowsObj>(params);
    w->Grid->controller()->locateSourceRow(sourceRowOf(w.get(), ids[1]));
    w->aEdit->trigger();
    ASSERT_EQ(w->FDataset->State(), TDataSetState::Edit);
    EXPECT_TRUE(w->Grid->isEditable());
    w->FDataset->FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("Правка"));
    w->aSave->trigger();
    EXPECT_FALSE(w->Grid->isEditable());
    EXPECT_EQ(count(QStringLiteral("name = 'Правка' and id = %1").arg(ids[1])), 1);

    w->aInsert->trigger();
    ASSERT_EQ(w->FDataset->State(), TDataSetState::Insert);
    w->FDataset->FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("Новая"));
    w->PostRow();
    EXPECT_EQ(count(QStringLiteral("name = 'Новая' and kod = 689")), 1);
    EXPECT_EQ(w->GridModel()->rowCount(), 3);

    // Copy starts a new row with the current row's values.
    w->Grid->controller()->locateSourceRow(sourceRowOf(w.get(), ids[1]));
    w->aCopy->trigger();
    ASSERT_EQ(w->FDataset->State(), TDataSetState::Insert);
    EXPECT_EQ(w->FDataset->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Правка"));
    w->PostRow();
    // The condition has no Kod in it, so the name must belong to this test alone. The two rows are
    // the edited one and its copy.
    EXPECT_EQ(count(QStringLiteral("name = 'Правка'")), 2);
    EXPECT_EQ(w->GridModel()->rowCount(), 4);
}

// Auto-edit: focus coming into the grid from another control edits the
// current row (a new one when there is none) and leaving it saves the row.
TEST_F(ListRowsTest, AutoEditGridEditsOnEnteringAndSavesOnLeaving)
{
    const QList<TObjectID> ids = rows(691, 692);
    TParamsCxGrid params;
    params.Filter = QStringLiteral("kod between 691 and 694");
    auto w = open<TFormRowsAuto>(params);
    // Gives the focus somewhere to be outside the grid. Entering and leaving are both moves
    // between this line and the grid.
    auto *other = new QLineEdit(w->ClientArea);
    other->show();
    // Qt gives keyboard focus to a widget only inside the active window, so without this the
    // setFocus() calls would bring no focus change. The events are then processed before the grid
    // takes its turn.
    QApplication::setActiveWindow(w.get());
    other->setFocus();
    QApplication::processEvents();
    w->Grid->controller()->locateSourceRow(sourceRowOf(w.get(), ids[1]));
    w->Grid->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(w->FDataset->State(), TDataSetState::Edit);
    EXPECT_TRUE(w->Entered.isEmpty()) << "a list with rows edits its current row";
    w->FDataset->FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("Сразу"));
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w->FDataset->State(), TDataSetState::Browse);
    EXPECT_EQ(count(QStringLiteral("name = 'Сразу' and id = %1").arg(ids[1])), 1);
    EXPECT_TRUE(w->Grid->isEditable()) << "the grid stays editable";
    // The first window reads the same params object, so it is closed before the filter is changed
    // for the second one.
    w->close();

    // No rows: entering makes one, which the window hears of.
    params.Filter = QStringLiteral("kod = 693");
    params.NewRecordField = QStringLiteral("Kod");
    // The new row gets Kod 693 from here, which is also what the filter asks for and what the last
    // count looks for.
    params.NewRecordValue = 693;
    auto empty = open<TFormRowsAuto>(params);
    auto *line = new QLineEdit(empty->ClientArea);
    line->show();
    QApplication::setActiveWindow(empty.get());
    line->setFocus();
    QApplication::processEvents();
    empty->Grid->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(empty->Entered.size(), 1);
    ASSERT_TRUE(empty->Entered[0]);
    EXPECT_TRUE(empty->FDataset->Editing());
    // The object reported to GridEntered() must be the very row now being edited, not a copy of
    // it.
    EXPECT_EQ(empty->FDataset->CurrentObject(), empty->Entered[0]);
    empty->FDataset->FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("Первая"));
    line->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(count(QStringLiteral("name = 'Первая' and kod = 693")), 1);
}

#include "test_list_rows.moc"
