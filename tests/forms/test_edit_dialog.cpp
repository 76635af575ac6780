// Edit dialogs over a domain object of the embedded database: the copy, the
// modes and their captions, the question on Cancel and the modal results.
#include "form_base_db.h"
#include "forms_fixture.h"
#include "modal_driver.h"
#include "conventions.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "qdl_controls.h"
#include <QApplication>
#include <QFormLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// Gives the tests a small edit dialog whose editors are bound by name to the fields of a
// TpdFormTItem. Each test fills a TParamsEdit with the object and the mode, and run() opens the
// dialog modally while a lambda plays the user. The dialog hands its edits to the object only when
// it is accepted; storing and committing stay with the caller. ScriptedUi answers the questions
// and records them, so a test must set the answers before the key or click that raises one.
class TFormTItemDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormTItemDlg)
public:
    TFormTItemDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
    {
        setWindowTitle(QStringLiteral("Запись"));
        auto *lay = new QFormLayout(ClientArea);
        edName = new TqdlDBEdit(ClientArea);
        edSumma = new TqdlDBEdit(ClientArea);
        edDat = new TqdlDBDateEdit(ClientArea);
        edGroup = new TqdlDBButtonEdit(ClientArea);
        edGroup->SelectFieldID = QStringLiteral("GroupID");
        edInfo = new TqdlDBMemo(ClientArea);
        // The tag sets the memo apart from the other editors: SetReadOnly(true) leaves it
        // editable, while ReadOnly in the parameters locks it as well.
        edInfo->setProperty("Tag", 1);
        lay->addRow(QStringLiteral("Название"), edName);
        lay->addRow(QStringLiteral("Сумма"), edSumma);
        lay->addRow(QStringLiteral("Дата"), edDat);
        lay->addRow(QStringLiteral("Группа"), edGroup);
        lay->addRow(QStringLiteral("Описание"), edInfo);
        Bind(edName, QStringLiteral("Name"));
        Bind(edSumma, QStringLiteral("Summa"));
        Bind(edDat, QStringLiteral("Dat"));
        Bind(edGroup, QStringLiteral("GroupID"));
        Bind(edInfo, QStringLiteral("Info"));
        resize(420, 260);
    }
    // Returning false stops the save and keeps the dialog open. The warning goes through Ui(), so
    // a test finds it in ui.messages().
    bool CheckBeforeSave() override
    {
        if (!RefuseSave)
            return true;
        Ui().message(QStringLiteral("Название не заполнено"), UiMessageKind::Warning);
        return false;
    }
    // Static because ShowEditDialog creates the dialog from its class, so a test has no instance
    // to set up beforehand. The value outlives a test, hence the reset in SetUp.
    inline static bool RefuseSave = false;
    TqdlDBEdit *edName, *edSumma;
    TqdlDBDateEdit *edDat;
    TqdlDBButtonEdit *edGroup;
    TqdlDBMemo *edInfo;
};

// Runs the dialog for Params; Act drives it as a user would. A dialog that
// Act leaves open fails the test and is closed.
int run(TParamsEdit &Params, const std::function<void(TFormTItemDlg &)> &Act)
{
    // Has to come first: ShowEditDialog blocks until the dialog is closed, so Act must already be
    // waiting for it.
    testfx::driveModal<TFormTItemDlg>(Act);
    return ShowEditDialog(TFormClassOf<TFormTItemDlg>(), &Params);
}

// Types Text key by key (Cyrillic included) into the focused editor.
void type(QWidget *Editor, const QString &Text)
{
    Editor->setFocus();
    for (const QChar c : Text) {
        // Digits get their real key code, '3' becoming Qt::Key_0 + 3, which is Key_3. Other
        // characters go as Key_unknown and reach the editor through the event's text, which is
        // what lets Cyrillic through.
        QKeyEvent press(QEvent::KeyPress, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_unknown, Qt::NoModifier,
                        QString(c));
        QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(c));
        // sendEvent delivers at once, so the editor has handled the text when type() returns and a
        // test can check it on the next line.
        QApplication::sendEvent(Editor, &press);
        QApplication::sendEvent(Editor, &release);
    }
}

class EditDialogTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        TFormTItemDlg::RefuseSave = false;
        id = formsfx::addItem(QStringLiteral("Склад"), 7, 12.5);
        item.reset(TPDObject::CreateById<TpdFormTItem>(MainSession(), id));
        // A plain pointer; item keeps the ownership and must live as long as params is used for a
        // run.
        params.Object = item.get();
        params.EditMode = emEdit;
    }
    // The object works on the main session, so it is released before the base class tears down.
    // Left to the destructor, it would outlive TearDown.
    void TearDown() override
    {
        item.reset();
        FormsTest::TearDown();
    }
    // Reads through a connection of its own, so it shows what was committed and not what the main
    // session merely holds. It looks up whichever record id names at the moment.
    QString storedName()
    {
        std::unique_ptr<TSDSession> s(formsfx::connect());
        std::unique_ptr<TpdFormTItem> o(TPDObject::CreateById<TpdFormTItem>(s.get(), id));
        return o->Name();
    }
    TObjectID id = 0;
    std::unique_ptr<TpdFormTItem> item;
    TParamsEdit params;
    ScriptedUi ui;
};

} // namespace

// With nothing changed, OK returns mrCancel, so a caller that saves on mrOk does no needless
// write. No question is asked either.
TEST_F(EditDialogTest, UnchangedOkIsCancelAndTheObjectStaysAsItWas)
{
    EXPECT_EQ(run(params, [](TFormTItemDlg &d) {
                  EXPECT_EQ(d.edName->text(), QStringLiteral("Склад"));
                  EXPECT_EQ(d.windowTitle(), QStringLiteral("Запись [изменение]"));
                  d.btnOk->click();
              }),
              mrCancel);
    EXPECT_TRUE(ui.questions().isEmpty());
    EXPECT_EQ(item->Name(), QStringLiteral("Склад"));
    EXPECT_FALSE(item->Modified());
}

TEST_F(EditDialogTest, EscapeAfterAChangeAsksAndNoLeavesTheObject)
{
    EXPECT_EQ(run(params, [this](TFormTItemDlg &d) {
                  type(d.edName, QStringLiteral(" 2"));
                  // Set before each Escape, because the question is asked and answered inside
                  // keyClick. Cancel returns to the dialog, No then closes it and drops the edit,
                  // which makes two questions in all.
                  ui.answers = {UiButton::Cancel};
                  QTest::keyClick(&d, Qt::Key_Escape);
                  EXPECT_TRUE(d.isVisible()) << "Cancel keeps the dialog";
                  ui.answers = {UiButton::No};
                  QTest::keyClick(&d, Qt::Key_Escape);
              }),
              mrCancel);
    EXPECT_EQ(ui.questions(), QStringList(2, QStringLiteral("Сохранить изменения?")));
    EXPECT_EQ(ui.records.first().caption, QStringLiteral("Вопрос"));
    EXPECT_EQ(item->Name(), QStringLiteral("Склад"));
    EXPECT_EQ(storedName(), QStringLiteral("Склад"));
}

TEST_F(EditDialogTest, YesSavesAndTheCallerWritesTheObject)
{
    EXPECT_EQ(run(params, [this](TFormTItemDlg &d) {
                  type(d.edName, QStringLiteral(" 2"));
                  ui.answers = {UiButton::Yes};
                  d.close();
              }),
              mrOk);
    // The typed " 2" lands behind the loaded "Склад". Summa was not edited and must come through
    // the round trip unchanged.
    EXPECT_EQ(item->Name(), QStringLiteral("Склад 2"));
    EXPECT_EQ(item->Summa(), 12.5);
    // The dialog changed the object in memory only. Without both Save and Commit, storedName()
    // would still read the old name.
    item->Save();
    MainSession()->Commit();
    EXPECT_EQ(storedName(), QStringLiteral("Склад 2"));
}

// "Да" while the dialog refuses to save must not close it: the edits would be lost.
TEST_F(EditDialogTest, YesWithARefusedSaveKeepsTheDialogOpen)
{
    TFormTItemDlg::RefuseSave = true;
    EXPECT_EQ(run(params, [this](TFormTItemDlg &d) {
                  type(d.edName, QStringLiteral(" 2"));
                  ui.answers = {UiButton::Yes};
                  QTest::keyClick(&d, Qt::Key_Escape);
                  EXPECT_TRUE(d.isVisible());
                  EXPECT_EQ(d.edName->text(), QStringLiteral("Склад 2"));
                  // Lifts the refusal so that Ctrl+Enter, which accepts the dialog, can save. The
                  // single message expected below shows that the second attempt was not refused.
                  TFormTItemDlg::RefuseSave = false;
                  QTest::keyClick(d.edName, Qt::Key_Return, Qt::ControlModifier);
              }),
              mrOk);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Название не заполнено")});
    EXPECT_EQ(item->Name(), QStringLiteral("Склад 2"));
}

TEST_F(EditDialogTest, CancelAfterTheDialogSavedItselfIsNine)
{
    EXPECT_EQ(run(params, [this](TFormTItemDlg &d) {
                  // Set while the dialog is open: it works with the caller's parameters through
                  // the pointer, so Cancel sees the flag. The separate result tells the caller
                  // that data was already saved although the dialog was cancelled.
                  params.SavedInDialog = true;
                  d.btnCancel->click();
              }),
              mrSavedCancel);
}

TEST_F(EditDialogTest, ViewModeIsReadOnlyAndNeverAsks)
{
    params.EditMode = emView;
    EXPECT_EQ(run(params, [this](TFormTItemDlg &d) {
                  EXPECT_EQ(d.windowTitle(), QStringLiteral("Запись [просмотр]"));
                  // Editors in view mode take the tooltip background as their base colour, so the
                  // expected value comes from the current palette and not from a fixed colour.
                  const QColor tip = QApplication::palette().color(QPalette::ToolTipBase);
                  for (QWidget *w : std::initializer_list<QWidget *>{d.edName, d.edSumma, d.edInfo}) {
                      EXPECT_EQ(w->palette().color(QPalette::Base), tip) << w->metaObject()->className();
                      // Tests the Tab bit alone; an editor may still take the focus by a click.
                      EXPECT_FALSE(w->focusPolicy() & Qt::TabFocus) << w->metaObject()->className();
                  }
                  EXPECT_TRUE(d.edName->isReadOnly());
                  EXPECT_FALSE(d.edGroup->button(0)->isVisible());
                  formsfx::look(&d, QStringLiteral("edit_dialog_view"));
                  // The key must have no effect. If it counted as a change, Escape would ask and
                  // the list of questions would not be empty.
                  type(d.edName, QStringLiteral("x"));
                  QTest::keyClick(&d, Qt::Key_Escape);
              }),
              mrCancel);
    EXPECT_TRUE(ui.questions().isEmpty());
    EXPECT_EQ(item->Name(), QStringLiteral("Склад"));
}

// The caption is built as title, " - ", the parameters' text and the mode in brackets. Three
// keystrokes in two editors must still put just one star in front.
TEST_F(EditDialogTest, CaptionTakesTheParametersTextAndOneStar)
{
    params.Caption = QStringLiteral("Проверка");
    run(params, [this](TFormTItemDlg &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Запись - Проверка [изменение]"));
        type(d.edName, QStringLiteral("ab"));
        type(d.edInfo, QStringLiteral("c"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("*Запись - Проверка [изменение]"));
        formsfx::look(&d, QStringLiteral("edit_dialog_changed"));
        // The dialog is changed at this point, so Cancel asks first; No lets it close without
        // saving.
        ui.answers = {UiButton::No};
        d.btnCancel->click();
    });
}

TEST_F(EditDialogTest, TaggedControlsStayEditableUnlessTheParametersAreReadOnly)
{
    TpdFormTItem fresh(MainSession());
    params.Object = &fresh;
    params.EditMode = emInsert;
    run(params, [](TFormTItemDlg &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Запись [добавление]"));
        // Locks the dialog from code, which spares the tagged memo. The second run sets ReadOnly
        // in the parameters instead, and there the memo is locked too.
        d.SetReadOnly(true);
        EXPECT_TRUE(d.edName->isReadOnly());
        EXPECT_FALSE(d.edInfo->isReadOnly());
        // The qualified call skips any override of done() in the form classes, so the dialog
        // closes without their checks.
        d.QDialog::done(0);
    });
    params.ReadOnly = true;
    run(params, [](TFormTItemDlg &d) {
        EXPECT_TRUE(d.edName->isReadOnly());
        EXPECT_TRUE(d.edInfo->isReadOnly());
        d.QDialog::done(0);
    });
}

TEST_F(EditDialogTest, ANewObjectTakesTheTypedValuesIncludingTheDecimalKey)
{
    TFormatSettingsSaver saved;
    // With a comma as separator, the point typed in "3.25" must turn into a comma: the editor
    // shows "3,25" and the object receives the number 3.25.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    TpdFormTItem fresh(MainSession());
    params.Object = &fresh;
    params.EditMode = emInsert;
    EXPECT_EQ(run(params, [](TFormTItemDlg &d) {
                  type(d.edName, QStringLiteral("Новая"));
                  // Typing then replaces what the editor shows for the new object instead of being
                  // added to it.
                  d.edSumma->selectAll();
                  type(d.edSumma, QStringLiteral("3.25"));
                  EXPECT_EQ(d.edSumma->text(), QStringLiteral("3,25"));
                  d.btnOk->click();
              }),
              mrOk);
    EXPECT_EQ(fresh.Name(), QStringLiteral("Новая"));
    EXPECT_EQ(fresh.Summa(), 3.25);
    fresh.Save();
    MainSession()->Commit();
    // Points the fixture at the new record, since storedName() would otherwise read the one made
    // in SetUp.
    id = fresh.GetID();
    EXPECT_EQ(storedName(), QStringLiteral("Новая"));
}

#include "test_edit_dialog.moc"
