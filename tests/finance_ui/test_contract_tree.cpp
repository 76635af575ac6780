// The contract tree (12003) and its dialog "Основание" on a real database:
// the contracts each list mode offers, a contract and its enclosure added
// from the task tree through the dialog, the refusal of a contract without
// counterparty, and the pick edit of the client's role.
#include "fin_contract_parented.h"
#include "fin_frame_contract.h"
#include "form_base_parent.h"
#include "fw_pd_list_dataset.h"
#include "qdl_cx_db_pick_edit.h"
#include "test_fin_ref_windows_fixture.h"
#include <QAction>
#include <QGroupBox>
#include <QTreeWidget>
#include <QKeyEvent>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTimer>

namespace {

// Gives each test a fresh set of four contracts: A, B and C in the root and A1 inside A. Tests
// that count rows or compare lists rely on exactly this set, so a contract added here changes
// their expected values.
class ContractTree : public finuifx::FinWindowsTest
{
protected:
    void SetUp() override
    {
        FinWindowsTest::SetUp();
        other = org(QStringLiteral("O2"), QStringLiteral("Другой"));
        // cA the buyer's without end, cB where the buyer is the own side,
        // cC the buyer's ended on the 9th; cA1 an enclosure of cA.
        cA = make(QStringLiteral("A"), buyer, own, 1, 0);
        cB = make(QStringLiteral("B"), other, buyer, 1, 9);
        cC = make(QStringLiteral("C"), buyer, own, 1, 9);
        make(QStringLiteral("A1"), buyer, own, 2, 0, cA);
        session->Commit();
    }

    // Beg and End are day numbers passed through day(); an End of 0 is stored as no end date. The
    // parent is set before InitNew, so it is already known when the new object is initialised, and
    // the remaining fields are set after it so that they overwrite its defaults. TypeZap is 1 for
    // a contract in the root and 0 for an enclosure.
    TObjectID make(const QString &Num, TObjectID Kontr, TObjectID Own, int Beg, int End, TObjectID Parent = 0)
    {
        TpdContract c(session);
        c.SetParentId(Parent);
        c.InitNew(QVariant());
        c.SetTypeZap(Parent ? 0 : 1);
        c.SetOrgKontrID(Kontr);
        c.SetOrgID(Own);
        c.SetNumContract(Num);
        c.SetDatBeg(day(Beg));
        c.SetDatEnd(End ? day(End) : 0);
        c.Save();
        return c.GetID();
    }

    // One key event per character, in any alphabet.
    static void typeText(QWidget *Editor, const QString &Text)
    {
        // The character travels as the event's text with Key_unknown as its code, so Cyrillic
        // needs no key mapping. sendEvent delivers at once, and the text is in the editor when the
        // function returns.
        Editor->setFocus();
        for (const QChar c : Text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(Editor, &press);
        }
    }

    // Works on its own copy, so a comparison does not depend on the order in which the window
    // lists its rows.
    static QStringList sorted(QStringList L)
    {
        L.sort();
        return L;
    }

    // Action opens the dialog, which Drive works in; one still open then is cancelled.
    static void throughDialog(QAction *Action, const std::function<void(TFormFinContractParentedDlg *)> &Drive)
    {
        // The timer is set before the trigger because a modal dialog holds trigger() until it
        // closes; the timer then fires inside the dialog's own event loop. If no such dialog is
        // active, the callback returns early, seen stays false and the expectation at the end
        // fails.
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<TFormFinContractParentedDlg *>(QApplication::activeModalWidget());
            if (!d)
                return;
            seen = true;
            Drive(d);
            if (d->isVisible()) {
                // Cancelling may ask a question, so a scripted No is ready before the click. This
                // also closes the dialog when an assertion made Drive return early; without it
                // trigger() would not come back.
                ScriptedUi close;
                close.answers.push_back(UiButton::No);
                QTest::mouseClick(d->btnCancel, Qt::LeftButton);
            }
        });
        Action->trigger();
        // If no dialog opened, the timer is still pending. It has to fire here, while the locals
        // it captured by reference still exist.
        QApplication::processEvents();
        EXPECT_TRUE(seen) << "the dialog opened";
    }

    // A1 has no field here, since the tests find it by its number or its parent.
    TObjectID other = 0, cA = 0, cB = 0, cC = 0;
};

TEST_F(ContractTree, EachModeOffersTheContractsOfItsOrganisationAndDate)
{
    const qint64 b = buyer;
    struct Case
    {
        int mode;
        QVariant value;
        QStringList expected;
    };
    // Mode 14 takes an organisation and a date. On the 9th B and C still count, because the last
    // day belongs to the contract; on the 10th both are gone and A, which has no end, remains.
    // Mode 5 for the other organisation gives B, where it is the counterparty.
    const Case cases[] = {
        {2, b, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},            // either party
        {3, QVariantList{b}, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
        {4, QVariantList{b}, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
        {5, b, {QStringLiteral("A"), QStringLiteral("C")}},                                 // the counterparty only
        {14, QVariantList{b, day(9)}, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
        {14, QVariantList{b, day(10)}, {QStringLiteral("A")}},                              // ended the day before
        {13, QVariant(), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
        {5, qint64(other), {QStringLiteral("B")}},
    };
    for (const Case &k : cases) {
        std::unique_ptr<TFormFinContractParented> w = openInMode<TFormFinContractParented>(12003, k.mode, k.value);
        EXPECT_EQ(sorted(column(w.get(), "NumContract")), k.expected) << "mode " << k.mode;
    }
    // Within a contract the list is its enclosures, narrowed alike.
    std::unique_ptr<TFormFinContractParented> w = openInMode<TFormFinContractParented>(12003, 5, b);
    // The row must be found before EnterFolder, which goes into the current one. The window is
    // still in mode 5 for the buyer, and A1 passes that filter because it has the same
    // counterparty as A.
    ASSERT_TRUE(w->LocateValue(QStringLiteral("ID"), qint64(cA)));
    w->Parent->EnterFolder();
    EXPECT_EQ(column(w.get(), "NumContract"), QStringList{QStringLiteral("A1")});
}

TEST_F(ContractTree, AContractAndItsEnclosureAreAddedFromTheTreeThroughTheDialog)
{
    // The links to parents are cleared first, so that no enclosure points to a contract while the
    // rows are deleted. The test then starts from an empty tree.
    exec(QStringLiteral("update fin_contract set parent_id = null"));
    exec(QStringLiteral("delete from fin_contract"));
    std::unique_ptr<TFormFinContractParented> w = testfx::openNode<TFormFinContractParented>(12003);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->Parent->pmAddRoute);
    ScriptedUi ui;
    ui.answers = {UiButton::Yes}; // a contract goes into the root
    throughDialog(w->Parent->pmAddRoute, [&](TFormFinContractParentedDlg *d) {
        EXPECT_TRUE(d->windowTitle().contains(QStringLiteral("Основание"))) << d->windowTitle().toStdString();
        typeText(d->edNumContract, QStringLiteral("Д-15"));
        typeText(d->edName, QStringLiteral("Аренда склада"));
        // Without a counterparty the dialog refuses and stays open.
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Организация не заполнена.")});
        // Queued before the button is clicked, because the chooser takes its answer during the
        // click.
        ui.choices = {QVariant(qint64(buyer))};
        d->edOrgKontr->button(0)->click();
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        EXPECT_EQ(ui.chooserCalls.at(0).book, 6001);
        EXPECT_EQ(d->edOrgKontr->lineEdit()->text(), QStringLiteral("ПОКУПАТЕЛЬ"));
        // The client's role is picked from the contract's list and written at once.
        d->edFormulaOrg->setFocus();
        // End jumps to the last entry of the role list, and the property is read before OK to show
        // that the document already has it.
        QTest::keyClick(d->edFormulaOrg, Qt::Key_End);
        EXPECT_EQ(d->EditObject->property("FormulaOrg").toString(), QStringLiteral("Покупатель"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        EXPECT_FALSE(d->isVisible());
    });
    // With no row found the conversion gives 0, so the assertion below stops the test before the
    // later queries run with a meaningless ID.
    const TObjectID contractId = valueOf(QStringLiteral("select contract_id from fin_contract where num_contract = 'Д-15'")).toLongLong();
    ASSERT_NE(contractId, 0);
    EXPECT_EQ(valueOf(QStringLiteral("select org_kontr_id from fin_contract where contract_id = %1").arg(contractId)).toLongLong(), buyer);
    EXPECT_EQ(valueOf(QStringLiteral("select formula_org from fin_contract where contract_id = %1").arg(contractId)).toString(),
              QStringLiteral("Покупатель"));
    EXPECT_EQ(valueOf(QStringLiteral("select type_zap from fin_contract where contract_id = %1").arg(contractId)).toInt(), 1);

    // Into the contract (Enter), where "Добавить" adds an enclosure that keeps the counterparty.
    ASSERT_TRUE(w->LocateValue(QStringLiteral("ID"), qint64(contractId)));
    // The window is made active and the grid given the focus, so that Enter arrives as it would
    // from a user.
    QApplication::setActiveWindow(w.get());
    w->Grid->setFocus();
    QTest::keyClick(w->Grid, Qt::Key_Return);
    QApplication::processEvents();
    // Makes sure Enter really went into the contract; otherwise the insert below would be tested
    // in the wrong folder.
    ASSERT_EQ(w->Parent->CurrentFolder(), contractId);
    // The refusal from the first dialog is still recorded and would fail the check for no messages
    // further down.
    ui.clear();
    throughDialog(w->aInsert, [&](TFormFinContractParentedDlg *d) {
        // An enclosure takes its counterparty from the contract and must not change it, so the
        // edit is locked.
        EXPECT_TRUE(d->edOrgKontr->ReadOnly());
        EXPECT_EQ(d->edOrgKontr->lineEdit()->text(), QStringLiteral("ПОКУПАТЕЛЬ"));
        typeText(d->edName, QStringLiteral("Приложение 1"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(ui.messages(), QStringList());
    // Both conditions must hold in one row: the new record lies in the contract and has the buyer
    // as counterparty, although nobody entered it in this dialog.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_contract where parent_id = %1 and org_kontr_id = %2")
                          .arg(contractId)
                          .arg(buyer))
                  .toInt(),
              1);
    EXPECT_EQ(column(w.get(), "Name"), QStringList{QStringLiteral("Приложение 1")});
}

TEST_F(ContractTree, ANewContractOfACounterpartysListStartsWithIt)
{
    // The list is opened for one counterparty, and that value is expected to prefill a new
    // contract.
    std::unique_ptr<TFormFinContractParented> w = openInMode<TFormFinContractParented>(12003, 5, qint64(other));
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    throughDialog(w->Parent->pmAddRoute, [&](TFormFinContractParentedDlg *d) {
        EXPECT_EQ(d->EditObject->property("OrgKontrID").toLongLong(), other);
        // The organisation was created as "Другой"; the edit is expected to show its name in
        // capitals.
        EXPECT_EQ(d->edOrgKontr->lineEdit()->text(), QStringLiteral("ДРУГОЙ"));
        // Unlike in an enclosure, the counterparty here is just a suggestion and stays open to
        // change.
        EXPECT_FALSE(d->edOrgKontr->ReadOnly());
    });
    // Cancelled: nothing is kept.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_contract")).toInt(), 4);

    // Ctrl+Enter in the contents saves, as OK does.
    ui.answers = {UiButton::Yes};
    throughDialog(w->Parent->pmAddRoute, [&](TFormFinContractParentedDlg *d) {
        QApplication::setActiveWindow(d);
        typeText(d->edContent, QStringLiteral("Поставка оборудования"));
        QTest::keyClick(d->edContent, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_FALSE(d->isVisible());
    });
    // One of the two is B from the set-up, so the next query leaves out cB to read the text of the
    // new contract.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_contract where org_kontr_id = %1").arg(other)).toInt(), 2);
    EXPECT_EQ(valueOf(QStringLiteral("select text from fin_contract where org_kontr_id = %1 and contract_id <> %2")
                          .arg(other)
                          .arg(cB))
                  .toString(),
              QStringLiteral("Поставка оборудования"));
}

TEST_F(ContractTree, TheContractFilterFrameKeepsTheChosenContractsByTheirNames)
{
    TFinFrameContract frame;
    EXPECT_EQ(frame.gbSpr->title(), QStringLiteral("Договора"));
    ScriptedUi ui;
    // This is a single choice holding a list of two IDs, as from a chooser with several rows
    // marked, not two choices in a row.
    ui.choices = {QVariantList{qint64(cA), qint64(cC)}};
    frame.pmInsert->trigger();
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls.at(0).book, 12003);
    // The list comes in brackets and in the order chosen, ready to stand after "in" in a query.
    EXPECT_EQ(frame.GetIDList(), QStringLiteral("(%1,%2)").arg(cA).arg(cC));
    std::unique_ptr<TpdContract> a(TPDObject::CreateById<TpdContract>(session, cA));
    ASSERT_EQ(frame.dxSpr->topLevelItemCount(), 2);
    EXPECT_EQ(frame.dxSpr->topLevelItem(0)->text(0), a->ContractName());
    // An invalid value stands for a chooser closed without a choice. The second call is made for
    // its filter, which must leave out the contracts already in the frame.
    ui.choices = {QVariant()};
    frame.pmInsert->trigger();
    EXPECT_EQ(ui.chooserCalls.at(1).filter, QStringLiteral("contract_id not in (%1,%2)").arg(cA).arg(cC));
}

TEST(PickEdit, ReadOnlyTakesTheInformationColourAndLeavesTheTabOrder)
{
    TqdlcxDBPickEdit e;
    e.addItems({QString(), QStringLiteral("Поставщик"), QStringLiteral("Покупатель")});
    const QColor info = QApplication::palette().color(QPalette::ToolTipBase);
    const QColor window = QApplication::palette().color(QPalette::Base);
    // Each state is set twice, so the colour and the tab order are also checked after a return
    // from the opposite state.
    for (bool on : {true, false, true, false}) {
        e.SetReadOnly(on);
        EXPECT_EQ(e.palette().color(QPalette::Base), on ? info : window) << on;
        EXPECT_EQ(bool(e.focusPolicy() & Qt::TabFocus), !on) << on;
        EXPECT_TRUE(e.isEnabled());
    }
    // The loop ended with read-only off, so it is switched on again. Starting at entry 0 leaves
    // entries below to move to, which gives the unchanged index its meaning.
    e.SetReadOnly(true);
    e.setCurrentIndex(0);
    QTest::keyClick(&e, Qt::Key_Down);
    EXPECT_EQ(e.currentIndex(), 0) << "a read-only edit picks nothing";
}

} // namespace
