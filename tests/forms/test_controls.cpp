// The own data-aware controls bound to a record: read-only look, refreshing
// of dependent fields on leaving, the keyboard layout, pickers and choosers.
#include "form_binder.h"
#include "form_services_ui.h"
#include "forms_fixture.h"
#include "fw_main_session.h"
#include "qdl_controls.h"
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// A record whose Kod setter fills Info, so that assigning Kod again shows.
class TpdFormTCounted : public TpdFormTItem
{
    Q_OBJECT
    Q_PROPERTY(int Counted READ Counted WRITE SetCounted)
public:
    // Q_INVOKABLE makes the constructor reachable through the meta-object, so code that knows the
    // class just by its QMetaObject can create an instance.
    Q_INVOKABLE explicit TpdFormTCounted(TFWObject *AOwner = nullptr) : TpdFormTItem(AOwner) {}
    int Counted() const { return m_counted; }
    // Stores one more than it is given, so reading the property and writing the same value back
    // changes it. That makes a repeated assignment countable: writing 4 stores 5, and one read and
    // write back stores 6.
    void SetCounted(int v) { m_counted = v + 1; }

private:
    int m_counted = 0;
};

class ControlsTest : public FormsTest
{
protected:
    // The base SetUp runs first because the record is created on MainSession(). The binder gets a
    // plain pointer, the fixture keeps ownership, and each test starts in edit state.
    void SetUp() override
    {
        FormsTest::SetUp();
        record = std::make_unique<TpdFormTCounted>(MainSession());
        record->SetName(QStringLiteral("Склад"));
        binder.SetObject(record.get());
        binder.SetEditing(true);
    }
    // The record goes before its session.
    void TearDown() override
    {
        record.reset();
        FormsTest::TearDown();
    }
    std::unique_ptr<TpdFormTCounted> record;
    TFormBinder binder;
};

} // namespace

TEST_F(ControlsTest, ReadOnlyLookAndTabStopFreeze)
{
    TqdlDBEdit edit;
    edit.SetDataSource(&binder, QStringLiteral("Name"));
    EXPECT_EQ(edit.text(), QStringLiteral("Склад"));
    edit.SetReadOnly(true);
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_EQ(edit.palette().color(QPalette::Base), ReadOnlyColor(true));
    // Tab focus is one bit of the focus policy, so the test masks it instead of comparing the
    // whole policy.
    EXPECT_FALSE(edit.focusPolicy() & Qt::TabFocus);
    edit.SetReadOnly(false);
    EXPECT_TRUE(edit.focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(edit.palette().color(QPalette::Base), ReadOnlyColor(false));
    // With TabStopFreeze an editor kept out of the tab order stays out when made editable.
    edit.TabStopFreeze = true;
    // The same round trip as above, now with the flag set. Without the flag it brought
    // Qt::TabFocus back, so the different result below comes from TabStopFreeze.
    edit.SetReadOnly(true);
    edit.SetReadOnly(false);
    EXPECT_FALSE(edit.isReadOnly());
    EXPECT_FALSE(edit.focusPolicy() & Qt::TabFocus);
    TqdlDBButtonEdit button;
    button.SetReadOnly(true);
    // isHidden() is used because the editor is never shown here: isVisible() would be false in
    // both states, while isHidden() follows the explicit hiding of the button.
    EXPECT_TRUE(button.button(0)->isHidden());
    button.SetReadOnly(false);
    EXPECT_FALSE(button.button(0)->isHidden());
}

TEST_F(ControlsTest, LeavingAnEditorAssignsItsRefreshFieldsAgain)
{
    TqdlDBEdit name, kod;
    name.SetDataSource(&binder, QStringLiteral("Name"));
    kod.SetDataSource(&binder, QStringLiteral("Kod"));
    // The list is separated by semicolons. Counted reveals the write-back through its changed
    // value.
    name.SelectFieldRefresh = QStringLiteral("Counted;Kod");
    record->SetCounted(4);
    // Typing reaches the record at once, before the editor is left, so the Name check below needs
    // no focus event.
    QTest::keyClicks(&name, QStringLiteral("!"));
    EXPECT_EQ(record->Name(), QStringLiteral("Склад!"));
    // Leaving: each field of the list is read and written back.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(&name, &out);
    // SetCounted(4) stored 5. Leaving read 5 and assigned it again, which stored 6.
    EXPECT_EQ(record->Counted(), 6);
    // "1" reopens the record: every editor shows it again, editing goes on.
    record->SetKod(42);
    EXPECT_EQ(kod.text(), QStringLiteral("0"));
    name.SelectFieldRefresh = QStringLiteral("1");
    QApplication::sendEvent(&name, &out);
    EXPECT_EQ(kod.text(), QStringLiteral("42"));
    EXPECT_TRUE(binder.IsEditing());
    // Outside edit state nothing is assigned.
    binder.SetEditing(false);
    name.SelectFieldRefresh = QStringLiteral("Counted");
    QApplication::sendEvent(&name, &out);
    // A further assignment would have made this 7.
    EXPECT_EQ(record->Counted(), 6);
}

TEST_F(ControlsTest, EnglishLayoutOnlyWhileEditing)
{
    QStringList switched;
    // Both hooks are replaced, so the test never touches the real keyboard. Current supplies the
    // layout to return to and Activate records each switch.
    KeyboardLayoutHooks().Current = [] { return QStringLiteral("00000419"); };
    KeyboardLayoutHooks().Activate = [&](const QString &l) { switched.append(l); };
    TqdlDBEdit edit;
    edit.SetDataSource(&binder, QStringLiteral("Name"));
    edit.IsEnglish = true;
    edit.SelectFieldRefresh = QStringLiteral("Name");
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason), out(QEvent::FocusOut, Qt::OtherFocusReason);
    binder.SetEditing(false);
    QApplication::sendEvent(&edit, &in);
    EXPECT_TRUE(switched.isEmpty()) << "a browsed record keeps the layout";
    binder.SetEditing(true);
    QApplication::sendEvent(&edit, &in);
    QApplication::sendEvent(&edit, &out);
    // Entering switches to 00000409 and leaving returns to 00000419, the value Current reported.
    // The earlier FocusIn, sent while browsing, added nothing.
    EXPECT_EQ(switched, QStringList({QStringLiteral("00000409"), QStringLiteral("00000419")}));
    // Activate holds a reference to the local list, so the hooks must be cleared before the test
    // ends.
    KeyboardLayoutHooks() = {};
}

TEST_F(ControlsTest, PickerListsTheBookAndWritesTheChosenIdentifier)
{
    const TObjectID a = formsfx::addItem(QStringLiteral("Альфа"), 101);
    const TObjectID b = formsfx::addItem(QStringLiteral("Бета"), 102);
    TqdlDBNsiEdit picker;
    picker.SelectPDClass = QStringLiteral("TpdFormTItem");
    picker.SelectFieldName = QStringLiteral("a.name");
    picker.SelectFieldID = QStringLiteral("GroupID");
    picker.SelectFilter = QStringLiteral("a.kod in (101, 102)");
    // The record refers to b before the list is filled, so filling must also find and select the
    // current identifier.
    record->SetGroupID(b);
    FillNsiEditList(MainSession(), &picker, &binder);
    EXPECT_EQ(picker.IDList(), QStringList({QString::number(a), QString::number(b)}));
    EXPECT_EQ(picker.currentText(), QStringLiteral("Бета"));
    picker.setFocus();
    // Moves from the second entry to the first, and the new identifier is written to the record
    // without leaving the picker.
    QTest::keyClick(&picker, Qt::Key_Up);
    EXPECT_EQ(record->GroupID(), a);
    // Delete writes 0 as "no reference" and leaves no entry selected.
    QTest::keyClick(&picker, Qt::Key_Delete);
    EXPECT_EQ(record->GroupID(), 0);
    EXPECT_EQ(picker.currentIndex(), -1);
    record->SetGroupID(999999);
    binder.Refresh();
    EXPECT_EQ(picker.currentIndex(), -1) << "an identifier not in the list selects nothing";
}

TEST_F(ControlsTest, ButtonEditCallsTheInstalledChooserAndDeleteClears)
{
    TqdlDBButtonEdit edit;
    edit.SelectFieldID = QStringLiteral("GroupID");
    edit.SelectTreeNum = 6001;
    edit.SelectFieldRefresh = QStringLiteral("Name");
    edit.SetDataSource(&binder, QStringLiteral("GroupID"));
    edit.ChooseRecord(); // no chooser installed: nothing happens
    EXPECT_EQ(record->GroupID(), 0);
    int calls = 0;
    ChooseRefBookToFieldHook() = [&](IFormDataSource *d, int Num, const QString &Field, const QString &Refresh, int,
                                     const QString &, const QString &, bool) {
        ++calls;
        EXPECT_EQ(Num, 6001);
        EXPECT_EQ(Refresh, QStringLiteral("Name"));
        d->SetFieldValue(Field, 77);
        return true;
    };
    QTest::keyClick(edit.lineEdit(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(record->GroupID(), 77);
    EXPECT_EQ(edit.lineEdit()->text(), QStringLiteral("77"));
    QTest::keyClick(edit.lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(record->GroupID(), 0);
    ChooseRefBookToFieldHook() = nullptr;
}

#include "test_controls.moc"
