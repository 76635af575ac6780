// The units of measure from their task-tree node on a real database: a new
// unit is saved before its dialog and gone again when the dialog is
// cancelled, the base unit is chosen among the other units only and may not
// lead back to the unit, the rounding keeps its value for a text that is no
// number, and the conversion rows are editable only for a divisible unit.
#include "books_ui_fixture.h"
#include "form_settings.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "modal_driver.h"
#include "qdl_controls.h"
#include "refbooks_ui_register.h"
#include "sprstd_ediz.h"
#include "sprstd_ediz_dlg.h"
#include "sys_helpers.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QTest>

namespace {

// Each test starts from the same two committed units: т without a base unit, and кг with т as its
// base. Both round to 3 digits and are not divisible. The database is made once for the suite, so
// SetUp has to undo whatever the test before it stored.
class UnitWindows : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        // The tree table is needed beside the two unit tables because the windows are opened
        // through task-tree nodes.
        makeDatabase({&TpdEDIZ::staticMetaObject, &TpdEDIZRecalc::staticMetaObject, &TpdTree::staticMetaObject});
        registerRefbooksUiModule();
        std::unique_ptr<TSDSession> s(BooksTest::open());
        testfx::addAdministrator(s.get());
        // The node ids are repeated as plain numbers in the tests: openNode takes them, and the
        // chooser reports 7011 as the book it was opened for. Changing one here means changing it
        // there too.
        testfx::addNode(s.get(), 7011, QStringLiteral("TFormEDIZ"));
        testfx::addNode(s.get(), 7012, QStringLiteral("TFormEdizRecalc"));
        s->Commit();
        s->Disconnect();
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        // Units refer to other units as their base, so these links are emptied before the rows are
        // deleted. The conversion rows, which refer to units on both sides, go before the units
        // for the same reason.
        exec(QStringLiteral("update ediz set ed_iz_base_id = null"));
        wipe({"ediz_recalc", "ediz"});
        session->Commit();
        // The list shows the user's own units.
        login(QStringLiteral("Chief"));
        // т comes first because кг needs its id as the base. Both are made after the login, so
        // that they count as the user's own units and appear in the list.
        t = unit(QStringLiteral("т"), QStringLiteral("тонна"), 0);
        kg = unit(QStringLiteral("кг"), QStringLiteral("килограмм"), t);
        session->Commit();
        LoadTaskTree();
    }

    // Saves a unit that is not divisible and rounds to 3 digits, and returns its id. A Base of 0
    // means no base unit. It does not commit; the caller does that.
    TObjectID unit(const QString &shortName, const QString &full, TObjectID base)
    {
        TpdEDIZ u(session);
        u.SetNameShort(shortName);
        u.SetNameFull(full);
        u.SetEDIZBaseID(base);
        u.SetRoundTo(3);
        u.SetFlagDel(QStringLiteral("0"));
        u.Save();
        return u.GetID();
    }

    // A line edit inserts the text carried by the key event whatever its key code, so Cyrillic
    // letters can be typed without a key of their own. The events go straight to the editor, one
    // press per character and no release.
    static void typeText(QWidget *Editor, const QString &Text)
    {
        Editor->setFocus();
        for (const QChar c : Text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(Editor, &press);
        }
    }

    // The list on the unit's row, and "Редактировать" with the dialog driven by Act.
    static void editUnit(TFormEDIZ *W, TObjectID Unit, std::function<void(TFormEDIZDlg &)> Act)
    {
        // A failed ASSERT here leaves only this helper: Act never runs and the calling test goes
        // on with its next line.
        ASSERT_TRUE(W->LocateValue(QStringLiteral("ID"), QVariant::fromValue<qint64>(Unit)));
        bool seen = false;
        // The driver is set up before the action is triggered, because trigger() returns only
        // after the modal dialog is closed. Act therefore has to end by closing the dialog. The
        // same wait keeps the captured references to seen and Act valid.
        testfx::driveModal<TFormEDIZDlg>([&](TFormEDIZDlg &d) {
            seen = true;
            Act(d);
        });
        W->aEdit->trigger();
        EXPECT_TRUE(seen) << "the dialog opened";
    }

    static int units() { return valueOf(QStringLiteral("select count(*) from ediz")).toInt(); }
    // Column goes into the SQL as text, so it has to be a real column name. The value comes back
    // as a QVariant so that a test can tell a null from a zero.
    static QVariant column(TObjectID Unit, const char *Column)
    {
        return valueOf(QStringLiteral("select %1 from ediz where ediz_id = %2").arg(QLatin1String(Column)).arg(Unit));
    }

    TObjectID t = 0, kg = 0;
};

// The first round cancels the dialog and the second accepts it. Both the table and the grid are
// counted, since a row could be gone from one and still stand in the other.
TEST_F(UnitWindows, NewUnitIsGoneWhenItsDialogIsCancelledAndStaysAfterOk)
{
    ScriptedUi ui;
    auto w = testfx::openNode<TFormEDIZ>(7011);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Grid->controller()->dataRowCount(), 2);

    bool seen = false;
    testfx::driveModal<TFormEDIZDlg>([&](TFormEDIZDlg &d) {
        seen = true;
        // An ASSERT inside the lambda leaves the lambda alone, with the dialog still open; the
        // checks after trigger() are still reached only once the dialog has closed.
        ASSERT_TRUE(d.EditObject);
        EXPECT_TRUE(d.EditObject->HasID()) << "saved before the dialog";
        typeText(d.edNameShort, QStringLiteral("г"));
        // The answer is queued before the click because a question raised by Cancel would be
        // asked, and has to be answered, inside the click itself.
        ui.answers = {UiButton::No};
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    w->aInsert->trigger();
    ASSERT_TRUE(seen);
    // The new unit already had an id and a row while the dialog was open, so a count of 2 shows
    // that the cancel deleted it, not merely that nothing was saved.
    EXPECT_EQ(units(), 2);
    EXPECT_EQ(w->Grid->controller()->dataRowCount(), 2);

    // The driver is set again for the second trigger, with a lambda that fills both names and
    // accepts.
    testfx::driveModal<TFormEDIZDlg>([&](TFormEDIZDlg &d) {
        typeText(d.edNameShort, QStringLiteral("г"));
        typeText(d.edNameFull, QStringLiteral("грамм"));
        // The picture is for looking at only: the result of save() is not checked, so a folder
        // that cannot be written does not fail the test.
        d.grab().save(QStringLiteral("/tmp/rb42b_unit_dialog.png"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    w->aInsert->trigger();
    EXPECT_EQ(units(), 3);
    EXPECT_EQ(valueOf(QStringLiteral("select name_full from ediz where name_short = 'г'")).toString(),
              QStringLiteral("грамм"));
    EXPECT_EQ(w->Grid->controller()->dataRowCount(), 3);
    w->grab().save(QStringLiteral("/tmp/rb42b_units.png"));
}

TEST_F(UnitWindows, BaseUnitIsChosenAmongTheOthersAndMayNotLeadBackToTheUnit)
{
    ScriptedUi ui;
    auto w = testfx::openNode<TFormEDIZ>(7011);
    ASSERT_TRUE(w);
    // г is stored while the window is already open, so the list has to be refreshed; otherwise
    // editUnit would not find its row.
    const TObjectID g = unit(QStringLiteral("г"), QStringLiteral("грамм"), 0);
    session->Commit();
    w->RefreshExecute(true);

    editUnit(w.get(), g, [&](TFormEDIZDlg &d) {
        // The choice is queued first because the chooser runs inside click(0). For the base unit a
        // choice is a single value, the id.
        ui.choices = {QVariant::fromValue<qint64>(kg)};
        d.edpBase->click(0);
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        EXPECT_EQ(ui.chooserCalls[0].book, 7011);
        // The filter is compared as exact text, leading space included. It leaves out only the
        // unit being edited, so longer loops through other units have to be caught on OK.
        EXPECT_EQ(ui.chooserCalls[0].filter, QStringLiteral(" ediz_id <> %1").arg(g));
        EXPECT_EQ(d.edpBase->lineEdit()->text(), QStringLiteral("кг"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(column(g, "ed_iz_base_id").toLongLong(), kg);

    // т as base of т's own base unit кг: refused, the dialog stays open.
    editUnit(w.get(), t, [&](TFormEDIZDlg &d) {
        // The first half of the test made кг the base of г, and SetUp made т the base of кг.
        // Choosing г for т would close the loop т → г → кг → т. The chooser's filter lets this
        // through, since г is not т itself.
        ui.choices = {QVariant::fromValue<qint64>(g)};
        d.edpBase->click(0);
        // Clearing the script here leaves in messages() only what the click on OK brings up.
        ui.clear();
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Единица измерения не может быть базовой для самой себя, "
                                                            "в том числе через цепочку базовых единиц.")});
        EXPECT_TRUE(d.isVisible());
        // Delete empties the base unit; then the unit saves.
        d.edpBase->lineEdit()->setFocus();
        QTest::keyClick(d.edpBase->lineEdit(), Qt::Key_Delete);
        EXPECT_TRUE(d.edpBase->lineEdit()->text().isEmpty());
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(column(t, "ed_iz_base_id").isNull());
}

// Tabbing into an empty base unit opens the chooser at once; into a filled
// one, or back from the chooser, it does not.
TEST_F(UnitWindows, EnteringAnEmptyBaseUnitOpensTheChooser)
{
    ScriptedUi ui;
    auto w = testfx::openNode<TFormEDIZ>(7011);
    ASSERT_TRUE(w);
    // т is used because SetUp gives it no base unit, so its field is empty on the first entry.
    editUnit(w.get(), t, [&](TFormEDIZDlg &d) {
        // Qt reports a focus widget only for the active window, so the dialog is made active
        // before focus is moved by Tab.
        QApplication::setActiveWindow(&d);
        // An empty QVariant stands for a chooser closed without a choice.
        ui.choices = {QVariant()};
        d.edNameFull->setFocus();
        QTest::keyClick(d.edNameFull, Qt::Key_Tab);
        // Lets whatever the focus change has queued run before the chooser calls are counted.
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), d.edpBase->lineEdit());
        // Exactly one call also shows that focus coming back from the chooser into the still empty
        // field does not open it again.
        ASSERT_EQ(ui.chooserCalls.size(), 1) << "the empty base unit was entered";
        EXPECT_EQ(ui.chooserCalls[0].book, 7011);
        EXPECT_EQ(ui.chooserCalls[0].filter, QStringLiteral(" ediz_id <> %1").arg(t));
        EXPECT_TRUE(d.edpBase->lineEdit()->text().isEmpty()) << "nothing chosen";

        // Leaving and entering again offers the chooser again; a choice fills it.
        ui.choices = {QVariant::fromValue<qint64>(kg)};
        // Backtab goes back to the full name and Tab enters the base unit a second time. The
        // script is not cleared in this test, so chooserCalls keeps growing: 1 after the first
        // entry, 2 after this one.
        QTest::keyClick(d.edpBase->lineEdit(), Qt::Key_Backtab);
        QTest::keyClick(d.edNameFull, Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_EQ(ui.chooserCalls.size(), 2);
        EXPECT_EQ(d.edpBase->lineEdit()->text(), QStringLiteral("кг"));
        QTest::keyClick(d.edpBase->lineEdit(), Qt::Key_Backtab);
        QTest::keyClick(d.edNameFull, Qt::Key_Tab);
        QApplication::processEvents();
        // This is the third entry, but the field now holds кг, so the count stays at 2.
        EXPECT_EQ(ui.chooserCalls.size(), 2) << "a filled base unit is only entered";
        ui.answers = {UiButton::No};
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
}

// A unit another user is changing is not opened for editing.
TEST_F(UnitWindows, UnitLockedByAnotherUserIsNotEdited)
{
    ScriptedUi ui;
    auto w = testfx::openNode<TFormEDIZ>(7011);
    ASSERT_TRUE(w);
    // The other user is a second session on the same database. Its update stays uncommitted until
    // the Rollback below, and the row stays locked for that long.
    std::unique_ptr<TSDSession> other(BooksTest::open());
    other->CheckTransaction();
    ASSERT_TRUE(QSqlQuery(other->DataConnection())
                    .exec(QStringLiteral("update ediz set name_full = 'тонна (меняется)' where ediz_id = %1").arg(t)));
    ASSERT_TRUE(w->LocateValue(QStringLiteral("ID"), QVariant::fromValue<qint64>(t)));
    bool opened = false;
    // No dialog is expected, so a timer is used in place of driveModal. Should one open after all,
    // the timer fires inside its modal loop and closes it, and the test fails without hanging. The
    // qualified QDialog::done call goes past an override in the dialog class.
    QTimer::singleShot(0, [&opened] {
        if (auto *d = qobject_cast<TFormEDIZDlg *>(QApplication::activeModalWidget())) {
            opened = true;
            d->QDialog::done(0);
        }
    });
    ui.clear();
    w->aEdit->trigger();
    // If no modal loop has run, the timer is still waiting. It fires here, while the captured
    // opened is certain to exist, and finds no dialog.
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(ui.messages().contains(QStringLiteral("Запись заблокирована другим пользователем")))
        << ui.messages().join(QLatin1Char('|')).toStdString();
    // The rollback frees the row and drops the changed name, so the same edit can be tried again
    // on the unit as it was.
    other->Rollback();
    other->Disconnect();

    // Free again: the dialog opens.
    testfx::driveModal<TFormEDIZDlg>([&](TFormEDIZDlg &d) {
        opened = true;
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    w->aEdit->trigger();
    EXPECT_TRUE(opened);
}

TEST_F(UnitWindows, RoundingThatIsNoNumberKeepsTheOldOneAndRatiosFollowDivisible)
{
    ScriptedUi ui;
    auto w = testfx::openNode<TFormEDIZ>(7011);
    ASSERT_TRUE(w);
    // кг starts with a rounding of 3 and is not divisible, as unit() stores it, which is what the
    // first three checks read.
    editUnit(w.get(), kg, [&](TFormEDIZDlg &d) {
        EXPECT_EQ(d.edRoundTo->text(), QStringLiteral("3"));
        EXPECT_FALSE(d.chDel->isChecked());
        EXPECT_TRUE(d.ListReadOnly()) << "no ratios for a unit that is not divisible";
        d.edRoundTo->setFocus();
        d.edRoundTo->selectAll();
        ui.clear();
        // With all text selected, one Backspace empties the field, and the message comes at that
        // keystroke, not on OK.
        QTest::keyClick(d.edRoundTo, Qt::Key_Backspace);
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("'' is not a valid integer value")});
        // The digit goes into the emptied field, so the text is 2, which the check of round_to
        // after OK finds in the table.
        QTest::keyClick(d.edRoundTo, Qt::Key_2);

        QTest::mouseClick(d.chDel, Qt::LeftButton);
        EXPECT_TRUE(d.chDel->isChecked());
        EXPECT_FALSE(d.ListReadOnly());
        // The insert is possible only because the box was checked just before. It puts the dataset
        // into editing on a new row, which stays open until Post.
        d.aInsert->trigger();
        ASSERT_TRUE(d.FDataset->Editing());
        auto *r = qobject_cast<TpdEDIZRecalc *>(d.FDataset->CurrentObject());
        ASSERT_TRUE(r);
        // For a ratio row the choice is a list of id and name, unlike the single id the base unit
        // takes.
        ui.choices = {QVariantList{QVariant::fromValue<qint64>(t), QStringLiteral("тонна")}};
        // This call fills the denominator: the numerator is set to кг by hand below, and the
        // stored row is later found with т as its denominator.
        d.ChooseRowUnit(false);
        r->SetNominatorID(kg);
        // The ratio reads 1000 кг to 1 т.
        r->SetNom(1000);
        r->SetDeNom(1);
        d.FDataset->Post();
        // Unchecking locks the list but does not drop the row already posted. Once the box is
        // checked again and OK is pressed, the one row is in the table.
        QTest::mouseClick(d.chDel, Qt::LeftButton);
        EXPECT_TRUE(d.ListReadOnly()) << "unchecked: read-only at once";
        QTest::mouseClick(d.chDel, Qt::LeftButton);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(column(kg, "round_to").toInt(), 2);
    EXPECT_EQ(column(kg, "flag_del").toString(), QStringLiteral("1"));
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from ediz_recalc where nominator_id = %1 and denominator_id = %2")
                          .arg(kg)
                          .arg(t))
                  .toInt(),
              1);

    // The conversion list of the unit (mode 1).
    ui.choices = {QVariant()};
    QVariant chosen;
    EXPECT_FALSE(ChooseFromRefBook(QStringLiteral("ID"), chosen, 7012, 1, QVariant::fromValue<qint64>(kg)));
    // The first call came from ChooseRowUnit in the dialog and this is the second; the script was
    // last cleared before either. With nothing chosen, ChooseFromRefBook returned false.
    ASSERT_EQ(ui.chooserCalls.size(), 2);
    EXPECT_EQ(ui.chooserCalls[1].form, QStringLiteral("TFormEdizRecalc"));
}

// Two mirrored rows are stored, т to кг and кг to т. Mode 1 with кг as its value has to show only
// the one whose numerator is кг.
TEST_F(UnitWindows, ConversionListShowsTheRowsOfOneNumeratorInModeOne)
{
    {
        TpdEDIZRecalc r(session);
        r.SetNominatorID(t);
        r.SetDeNominatorID(kg);
        r.SetNom(1);
        r.SetDeNom(1000);
        r.Save();
        TpdEDIZRecalc back(session);
        back.SetNominatorID(kg);
        back.SetDeNominatorID(t);
        back.SetNom(1000);
        back.SetDeNom(1);
        back.Save();
    }
    session->Commit();
    // The window is built directly, without its tree node, so mode and value are handed over here.
    // The parameters are declared before the window and passed by pointer, so they outlive it.
    TParamsDBGrid params;
    params.Session = session;
    params.ListMode = 1;
    params.ModeValue = QVariant::fromValue<qint64>(kg);
    TFormEdizRecalc w(nullptr, QStringLiteral("DEF"));
    w.SetParams(&params);
    w.show();
    QApplication::processEvents();
    ASSERT_EQ(w.Grid->controller()->dataRowCount(), 1);
    // The row count alone would not tell which of the two mirrored rows was shown; the numerator's
    // name does.
    EXPECT_EQ(w.FDataset->FieldValue(0, w.FDataset->FieldByName(QStringLiteral("NomName"))).toString(),
              QStringLiteral("килограмм"));
}

// The unit names and the ratio's two numbers stand under their own bands,
// in the ratio list as in the unit dialog.
TEST_F(UnitWindows, RatioColumnsStandUnderTheirBands)
{
    // Returns the caption of the band a field's column stands under. A missing field gives "no
    // column", so the comparison fails with a readable text and no column is looked up at index
    // -1.
    const auto bandOf = [](GridView *Grid, const char *Field) {
        GridColumnSet *cols = Grid->columns();
        const int i = cols->indexOfField(QLatin1String(Field));
        return i < 0 ? QStringLiteral("no column") : cols->band(cols->at(i).bandIndex).caption;
    };
    const QString names = QStringLiteral("Наименование ед. изм."), ratio = QStringLiteral("Коэфициент деления");
    const std::pair<const char *, QString> expected[] = {
        {"NomName", names}, {"DeNomName", names}, {"Nom", ratio}, {"DeNom", ratio}};

    ScriptedUi ui;
    // The windows' own layouts, not ones the user saved before.
    for (const char *form : {"TFormEdizRecalc", "TFormEDIZDlg"})
        QDir(GetFormSettingsFile(QLatin1String(form))).removeRecursively();
    // The list is opened only after the stored layouts are removed, because a saved one could have
    // moved columns to other bands.
    auto list = testfx::openNode<TFormEdizRecalc>(7012);
    ASSERT_TRUE(list);
    for (const auto &[field, band] : expected)
        EXPECT_EQ(bandOf(list->Grid, field), band) << "list: " << field;
    // These two columns are checked only in the list, not in the dialog.
    for (const char *field : {"Kod", "LinkID"})
        EXPECT_EQ(bandOf(list->Grid, field), QStringLiteral("Прочее")) << field;

    auto w = testfx::openNode<TFormEDIZ>(7011);
    ASSERT_TRUE(w);
    editUnit(w.get(), t, [&](TFormEDIZDlg &d) {
        for (const auto &[field, band] : expected)
            EXPECT_EQ(bandOf(d.Grid, field), band) << "dialog: " << field;
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
}

} // namespace
