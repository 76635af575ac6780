// The page dialog with OK, Cancel and Apply, which ends the session's
// transaction itself, and the message window.
#include "form_base_details.h"
#include "forms_fixture.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Edits the name of a record; saving stores it in the main session.
class TDetailsItem : public TdlgBaseDetails
{
public:
    // Only edName is tied to SetModified, and through textEdited, which fires for typing but not
    // for setText. Text typed into edKod would leave the dialog unchanged.
    TDetailsItem()
    {
        auto *lay = new QVBoxLayout;
        edName = new QLineEdit(tabMain);
        edKod = new QLineEdit(tabMain);
        lay->addWidget(edName);
        lay->addWidget(edKod);
        static_cast<QVBoxLayout *>(tabMain->layout())->addLayout(lay);
        connect(edName, &QLineEdit::textEdited, this, [this] { SetModified(true); });
    }
    // Nothing is loaded, so edName starts empty even when item has a name; what a test types is
    // the whole new name.
    void LoadData() override {}
    bool SaveData() override
    {
        // Counted before the check for item, so saves holds the attempts, including those that
        // return false.
        ++saves;
        if (!item)
            return false;
        item->SetName(edName->text());
        item->Save();
        return true;
    }
    // Not owned. The test sets it before run() and keeps the object alive longer than the dialog;
    // while it is null, SaveData refuses.
    TpdFormTItem *item = nullptr;
    int saves = 0;
    QLineEdit *edName, *edKod;
};

class DetailDialogTest : public FormsTest
{
protected:
    // Shows the dialog modally; Act drives it.
    int run(TDetailsItem &D, const std::function<void()> &Act)
    {
        // Queued before exec() because exec() blocks: the timer fires once the dialog's own event
        // loop is running. D can be captured by reference since run() does not return before the
        // dialog is closed.
        QTimer::singleShot(0, [&D, Act] {
            // Qt gives keyboard focus only inside the active window, so without this setFocus()
            // and focusWidget() in Act would not work.
            QApplication::setActiveWindow(&D);
            Act();
            // An open dialog would keep exec() from returning and hang the test, so it is reported
            // and then closed.
            if (D.isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                D.done(QDialog::Rejected);
            }
        });
        return D.exec();
    }
    static bool storedByOthers(TObjectID ID)
    {
        std::unique_ptr<TSDSession> s(formsfx::connect());
        std::unique_ptr<TpdFormTItem> o(new TpdFormTItem(s.get()));
        o->Load(ID);
        return o->GetID() != 0;
    }
    ScriptedUi ui;
};

// The pending record is saved but not committed, which makes it a probe for the transaction: if it
// can't be loaded after the dialog, the session was rolled back. The dialog has no item, and saves
// staying 0 shows that OK did not try to store anything.
TEST_F(DetailDialogTest, EnterInAFieldMovesOnAndOkOfAnUnchangedDialogRollsBack)
{
    TpdFormTItem pending(MainSession());
    pending.SetName(QStringLiteral("черновик"));
    pending.Save();
    const TObjectID id = pending.GetID();
    TDetailsItem d;
    QWidget *afterEnter = nullptr;
    EXPECT_EQ(run(d,
                  [&] {
                      d.edName->setFocus();
                      QTest::keyClick(d.edName, Qt::Key_Return);
                      afterEnter = QApplication::focusWidget();
                      // If Enter closed the dialog there is nothing left to drive; the comparison
                      // with afterEnter below then reports the failure.
                      if (!d.isVisible())
                          return;
                      d.btnOK->setFocus();
                      QTest::keyClick(d.btnOK, Qt::Key_Return);
                  }),
              QDialog::Accepted);
    EXPECT_EQ(afterEnter, d.edKod) << "Enter in a field went on to the next one";
    EXPECT_EQ(d.saves, 0);
    TpdFormTItem again(MainSession());
    again.Load(id);
    EXPECT_EQ(again.GetID(), 0) << "the session was rolled back";
}

// Traces two saves: "Arkhiv" goes in with Apply, " 2" makes the dialog changed again, and OK saves
// "Arkhiv 2". Without the second edit OK would have nothing to save and saves would stay at 1.
TEST_F(DetailDialogTest, ApplyAndOkSaveAndCommitAChangedDialog)
{
    const TObjectID id = formsfx::addItem(QStringLiteral("Склад"), 3);
    std::unique_ptr<TpdFormTItem> item(TPDObject::CreateById<TpdFormTItem>(MainSession(), id));
    TDetailsItem d;
    d.item = item.get();
    // SaveData only saves within the main session. The name is checked at the end through another
    // connection, which needs the commit.
    d.CommitOnSave = true;
    bool applyBefore = true, applyAfter = true;
    QString okAfterApply;
    EXPECT_EQ(run(d,
                  [&] {
                      d.edName->setFocus();
                      // Latin letters on purpose: QTest::keyClicks passes each character through
                      // Latin-1, so Cyrillic would be lost.
                      QTest::keyClicks(d.edName, QStringLiteral("Arkhiv"));
                      applyBefore = d.btnApply->isEnabled();
                      d.btnApply->click();
                      applyAfter = d.btnApply->isEnabled();
                      okAfterApply = d.btnOK->text();
                      QTest::keyClicks(d.edName, QStringLiteral(" 2"));
                      d.btnOK->setFocus();
                      d.btnOK->click();
                  }),
              QDialog::Accepted);
    EXPECT_TRUE(applyBefore);
    EXPECT_FALSE(applyAfter);
    EXPECT_EQ(okAfterApply, QStringLiteral("Закрыть"));
    EXPECT_EQ(d.saves, 2);
    std::unique_ptr<TSDSession> s(formsfx::connect());
    std::unique_ptr<TpdFormTItem> stored(TPDObject::CreateById<TpdFormTItem>(s.get(), item->GetID()));
    EXPECT_EQ(stored->Name(), QStringLiteral("Arkhiv 2"));
}

// Escape sent to the dialog itself takes the cancel path. The uncommitted record serves as the
// probe again: loading its ID afterwards must leave an empty object with ID 0.
TEST_F(DetailDialogTest, CancelRollsBack)
{
    TpdFormTItem pending(MainSession());
    pending.SetName(QStringLiteral("черновик"));
    pending.Save();
    TDetailsItem d;
    EXPECT_EQ(run(d, [&] { QTest::keyClick(&d, Qt::Key_Escape); }), QDialog::Rejected);
    TpdFormTItem again(MainSession());
    again.Load(pending.GetID());
    EXPECT_EQ(again.GetID(), 0);
}

TEST_F(DetailDialogTest, MessageWindowSavesItsTextToTheChosenFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("message.txt"));
    TFormBaseMessage m(nullptr, QStringLiteral("DEF"));
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Сообщение"));
    m.mText->setPlainText(QStringLiteral("строка 1\nстрока 2"));
    // An empty name plays the user who cancels the file choice.
    ui.files = {QString()};
    m.qdlButton1->click();
    EXPECT_FALSE(QFile::exists(file)) << "cancelled: nothing written";
    ui.files = {file};
    m.qdlButton1->click();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is read as UTF-8, and a line break follows the last line too, although the window's
    // text has none there.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("строка 1\nстрока 2\n"));
}

} // namespace
