// "Карточка договора" inside the insert operation of its process: the new
// card's defaults and the checks of its save, one after another.
#include "fin_ent_contract_dlg.h"
#include "money_dlg_fixture.h"
#include "qdl_controls.h"

namespace {

using namespace finfx;
using ContractForm = TFormFinEntContractDlg;

// Fixture for the contract card: each test gets a process that opens the card and works on it
// inside the insert operation. The card is modal, so a test does its steps in a callback, stores
// what it saw in local variables and compares them after the card has closed. ScriptedUi supplies
// the answers to questions and records the texts shown.
class ServiceContractCard : public MoneyDlgTest
{
protected:
    TObjectID contractProcess() { return dialogProcess("TFormFinEntContractDlg", "TpdFinEntContract"); }
};

TEST_F(ServiceContractCard, SaveChecksComeInOrderAndStopTheSave)
{
    const TObjectID process = contractProcess();
    {
        // A contract already holding the number the numerator gives next.
        TpdFinEntContract taken(session);
        taken.SetFlowProcessInID(process);
        taken.SetProcessStatusID(TpdFlowDoc::psInWork);
        // The numerator starts at 1, so the new card is offered the same number and its first save
        // must run into the duplicate.
        taken.SetNum(1);
        taken.SetDatBeg(day(1));
        taken.SetDatReg(day(1));
        taken.SetInfoContact(S("тел. 1"));
        taken.Save();
        session->Commit();
    }
    ScriptedUi ui;
    QList<QStringList> said;
    QList<bool> open;
    double num = 0, datBeg = 0, datReg = 0, numAfterYes = 0;
    TObjectID id = 0;
    ASSERT_TRUE(insert<ContractForm>(process, [&](ContractForm &D) {
        TpdFinEntContract *c = qobject_cast<TpdFinEntContract *>(D.EditObject);
        num = c->Num();
        datBeg = c->DatBeg();
        datReg = c->DatReg();
        id = c->GetID();
        // One attempt to save: queues the answer, presses OK and records the texts and whether the
        // card is still open. Questions are put before messages, so the second attempt reads as
        // the duplicate question followed by the date error.
        const auto press = [&](UiButton Answer = UiButton::Yes) {
            ui.clear();
            ui.answers = {Answer};
            ok(D);
            QApplication::processEvents();
            QStringList all = ui.questions();
            all += ui.messages();
            said << all;
            open << D.isVisible();
        };
        // Chosen as a user does, by the arrow keys.
        const auto pick = [&](int Index) {
            // Moves only downwards and stops at Index, so Index has to be an existing item at or
            // below the current one.
            D.edReasonContract->setFocus();
            while (D.edReasonContract->currentIndex() < Index)
                QTest::keyClick(D.edReasonContract, Qt::Key_Down);
        };
        // Changes the contract object directly and then refreshes the binder, so that the controls
        // show the new value before the next save.
        const auto set = [&](const std::function<void()> &Change) {
            Change();
            D.Binder->Refresh();
        };
        set([&] { c->SetDatReg(day(6)); });
        // No leaves the number as it is and ends the save at the first check. Yes replaces it, so
        // the next attempt goes on to the date check, and the question does not come back later.
        press(UiButton::No);
        press(UiButton::Yes);
        numAfterYes = c->Num();
        set([&] { c->SetDatReg(0); });
        press();
        set([&] { c->SetDatReg(day(5)); });
        // Item 1 is a basis other than the charter, which makes the basis number, its date and its
        // start date required. Each following attempt fills one of them and meets the next check.
        pick(1);
        press();
        type(D.edDocOsnNum, S("12-к"));
        press();
        set([&] { c->SetDocOsnDat(day(1)); });
        press();
        set([&] { c->SetDocOsnDatBeg(day(1)); });
        press();
        D.edInfoContact->setFocus();
        D.edInfoContact->setPlainText(S("Иванов, 555-01-02"));
        // Tab leaves the field instead of being typed into it: the text read back at the end has
        // no tab character.
        QTest::keyClick(D.edInfoContact, Qt::Key_Tab);
        ui.clear();
        // Ctrl+Enter presses OK.
        D.edName->setFocus();
        QTest::keyClick(D.edName, Qt::Key_Return, Qt::ControlModifier);
        QApplication::processEvents();
        said << ui.messages();
        open << D.isVisible();
    }));
    EXPECT_EQ(datBeg, GetDateWork());
    EXPECT_EQ(datReg, GetDateWork());
    EXPECT_EQ(num, 1) << "the numerator's next number";
    EXPECT_NE(numAfterYes, 1) << "Yes takes the next free number";
    const QString dup = S("Номер документа не уникален. Подобрать следующий?");
    // One entry for each attempt, in the order of the checks. The empty last entry goes with the
    // false in the list below: only the eighth attempt saves and closes the card.
    EXPECT_EQ(said, (QList<QStringList>{{dup},
                                        {dup, S("Дата регистрации должна быть меньше начальной даты!")},
                                        {S("Не указана дата регистрации!")},
                                        {S("Не указан Документ №!")},
                                        {S("Не указана дата основания!")},
                                        {S("Не указана дата начала действия основания!")},
                                        {S("Не указаны данные для контакта!")},
                                        {}}));
    EXPECT_EQ(open, (QList<bool>{true, true, true, true, true, true, true, false}));
    EXPECT_EQ(value(S("select doc_osn_num || ' / ' || info_contact from fin_ent_contract where fin_ent_contract_id = %1").arg(id))
                  .toString(),
              S("12-к / Иванов, 555-01-02"));
}

TEST_F(ServiceContractCard, TheBasisFieldsAreTheUsersOnlyBesideAnotherDocumentThanTheCharter)
{
    const TObjectID process = contractProcess();
    ScriptedUi ui;
    bool charterLocked = false, orderOpen = false;
    QString afterEnterCharter, afterEnterOrder;
    // This card is cancelled and insert() still has to return true, so here its result does not
    // mean that a contract was saved.
    ASSERT_TRUE(insert<ContractForm>(process, [&](ContractForm &D) {
        D.edReasonContract->setFocus();
        QTest::keyClick(D.edReasonContract, Qt::Key_Return);
        // A new card stands on the charter, whose basis fields are locked, so Enter must pass over
        // them to the contact field.
        afterEnterCharter = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        charterLocked = D.edDocOsnNum->ReadOnly() && D.edDocOsnNum->focusPolicy() == Qt::NoFocus;
        D.edReasonContract->setFocus();
        // Two steps down reach item 2, another document than the charter; Enter must now stop at
        // the basis number, which has become editable.
        QTest::keyClick(D.edReasonContract, Qt::Key_Down);
        QTest::keyClick(D.edReasonContract, Qt::Key_Down);
        QTest::keyClick(D.edReasonContract, Qt::Key_Return);
        afterEnterOrder = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        orderOpen = !D.edDocOsnNum->ReadOnly() && D.edDocOsnNum->focusPolicy() != Qt::NoFocus;
        // Leaving without saving.
        ui.answers = {UiButton::No};
        QTest::mouseClick(D.btnCancel, Qt::LeftButton);
    }));
    // Cancelling the changed card asks once, and the queued No lets it close.
    EXPECT_EQ(ui.questions().size(), 1);
    EXPECT_TRUE(charterLocked);
    EXPECT_TRUE(orderOpen);
    EXPECT_EQ(afterEnterCharter, S("edInfoContact"));
    EXPECT_EQ(afterEnterOrder, S("edDocOsnNum"));
}

} // namespace
