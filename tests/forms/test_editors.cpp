// The own data-aware editors of both lines and their labelled variants, in a
// window driven by keys: the read-only look and tab order, the refresh and
// the keyboard layout when an editor is left, the date and time editors, the
// newer editors' immediate writing and the caption labels that follow.
#include "form_binder.h"
#include "forms_fixture.h"
#include "fw_main_session.h"
#include "qdl_editors.h"
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {

// A record with a time, and a property whose setter counts its assignments,
// so that a field assigned again on leaving an editor shows.
class TpdFormTEdited : public TpdFormTItem
{
    Q_OBJECT
    V_TIME(Tim)
    Q_PROPERTY(int Counted READ Counted WRITE SetCounted)
    Q_PROPERTY(QString Shown READ Shown)
public:
    Q_INVOKABLE explicit TpdFormTEdited(TFWObject *AOwner = nullptr) : TpdFormTItem(AOwner) {}
    int Counted() const { return m_counted; }
    void SetCounted(int v) { m_counted = v + 1; }
    QString Shown() const { return QStringLiteral("только для чтения"); }

private:
    int m_counted = 0;
};

struct EditorCase
{
    const char *name;
    std::function<QWidget *(QWidget *Parent)> make;
    QString field;
    bool colour;      // read-only shows the read-only colour
    bool freeze;      // TabStopFreeze keeps it out of the tab order
    bool layout;      // IsEnglish switches the keyboard layout
};

template <class T> std::function<QWidget *(QWidget *)> maker()
{
    return [](QWidget *Parent) -> QWidget * { return new T(Parent); };
}

const QList<EditorCase> &editorCases()
{
    static const QList<EditorCase> cases = {
        {"TqdlDBMaskEdit", maker<TqdlDBMaskEdit>(), QStringLiteral("Name"), true, true, true},
        {"TqdlDBCheckEdit", maker<TqdlDBCheckEdit>(), QStringLiteral("Kod"), false, false, false},
        {"TqdlDBTimeEdit", maker<TqdlDBTimeEdit>(), QStringLiteral("Tim"), true, false, false},
        {"TqdlDBDateEdit", maker<TqdlDBDateEdit>(), QStringLiteral("Dat"), true, false, false},
        {"TqdlcxDBEdit", maker<TqdlcxDBEdit>(), QStringLiteral("Name"), true, true, true},
        {"TqdlcxDBCheckEdit", maker<TqdlcxDBCheckEdit>(), QStringLiteral("Kod"), false, false, false},
        {"TqdlcxDBMaskEdit", maker<TqdlcxDBMaskEdit>(), QStringLiteral("Name"), true, true, true},
        {"TqdlcxDBDateEdit", maker<TqdlcxDBDateEdit>(), QStringLiteral("Dat"), true, false, false},
        {"TqdlDBEditLabeled", maker<TqdlDBEditLabeled>(), QStringLiteral("Name"), true, true, true},
        {"TqdlDBMaskEditLabeled", maker<TqdlDBMaskEditLabeled>(), QStringLiteral("Name"), true, true, true},
        {"TqdlDBTimeEditLabeled", maker<TqdlDBTimeEditLabeled>(), QStringLiteral("Tim"), true, false, false},
        {"TqdlDBDateEditLabeled", maker<TqdlDBDateEditLabeled>(), QStringLiteral("Dat"), true, false, false},
        {"TqdlDBMemoLabeled", maker<TqdlDBMemoLabeled>(), QStringLiteral("Info"), true, false, true},
        {"TqdlDBCurrencyEditLabeled", maker<TqdlDBCurrencyEditLabeled>(), QStringLiteral("Summa"), true, false, true},
    };
    return cases;
}

TDateTime dayFraction(int Hours, int Minutes) { return (Hours * 60 + Minutes) / 1440.0; }

TqdlDataControl *control(QWidget *W) { return dynamic_cast<TqdlDataControl *>(W); }

// The widget that takes the focus and shows the colour of an editor.
QWidget *inner(QWidget *W)
{
    while (W->focusProxy())
        W = W->focusProxy();
    return W;
}

// A window with a line before and after the editor under test.
class EditorWindow
{
public:
    explicit EditorWindow(const EditorCase &C, TFormBinder *Binder)
    {
        window.resize(400, 300);
        before = new QLineEdit(&window);
        before->setGeometry(10, 10, 120, 21);
        editor = C.make(&window);
        editor->setGeometry(150, 60, 160, 24);
        after = new QLineEdit(&window);
        after->setGeometry(10, 200, 120, 21);
        control(editor)->SetDataSource(Binder, C.field);
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }
    // Tab from the line before: the widget that has the focus then.
    QWidget *tabFromBefore()
    {
        before->setFocus();
        QApplication::processEvents();
        QTest::keyClick(before, Qt::Key_Tab);
        QApplication::processEvents();
        return QApplication::focusWidget();
    }
    // Into the editor, then Tab on to the next line.
    void enterAndLeave()
    {
        inner(editor)->setFocus();
        QApplication::processEvents();
        QTest::keyClick(inner(editor), Qt::Key_Tab);
        QApplication::processEvents();
    }
    QWidget window;
    QLineEdit *before, *after;
    QWidget *editor;
};

class EditorsTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        record = std::make_unique<TpdFormTEdited>(MainSession());
        record->SetName(QStringLiteral("Склад"));
        binder.SetObject(record.get());
        binder.SetEditing(true);
    }
    void TearDown() override
    {
        KeyboardLayoutHooks() = {};
        record.reset();
        FormsTest::TearDown();
    }
    std::unique_ptr<TpdFormTEdited> record;
    TFormBinder binder;
};

} // namespace

// Read-only gives the tool-tip colour (check boxes keep theirs) and takes the
// editor out of the tab order; made editable, it is back in the tab order
// unless it honours TabStopFreeze and was frozen.
TEST_F(EditorsTest, ReadOnlyLookAndTabOrderOfEveryMember)
{
    for (const EditorCase &c : editorCases()) {
        SCOPED_TRACE(c.name);
        EditorWindow w(c, &binder);
        TqdlDataControl *e = control(w.editor);
        const QColor plain = inner(w.editor)->palette().color(QPalette::Base);
        ASSERT_EQ(w.tabFromBefore(), inner(w.editor));

        e->SetReadOnly(true);
        EXPECT_TRUE(e->ReadOnly());
        EXPECT_EQ(w.editor->property("ReadOnly").toBool(), true);
        EXPECT_EQ(inner(w.editor)->palette().color(QPalette::Base), c.colour ? ReadOnlyColor(true) : plain);
        EXPECT_EQ(w.tabFromBefore(), w.after) << "a read-only editor is passed over";

        e->SetReadOnly(false);
        EXPECT_EQ(inner(w.editor)->palette().color(QPalette::Base), c.colour ? ReadOnlyColor(false) : plain);
        EXPECT_EQ(w.tabFromBefore(), inner(w.editor));

        e->TabStopFreeze = true;
        e->SetReadOnly(true);
        e->SetReadOnly(false);
        EXPECT_FALSE(e->ReadOnly());
        EXPECT_EQ(w.tabFromBefore(), c.freeze ? static_cast<QWidget *>(w.after) : inner(w.editor))
            << (c.freeze ? "a frozen editor stays out of the tab order" : "the member ignores TabStopFreeze");
    }
}

// Leaving an editor while the record is edited assigns its refresh fields
// again ("1" reopens the record, which stays in edit state); while the record
// is only browsed nothing happens, whatever SelectFieldRefresh holds.
TEST_F(EditorsTest, LeavingRefreshesOnlyWhileTheRecordIsEdited)
{
    for (const EditorCase &c : editorCases()) {
        SCOPED_TRACE(c.name);
        binder.SetEditing(true);
        EditorWindow w(c, &binder);
        TqdlDataControl *e = control(w.editor);
        record->SetCounted(10);
        e->SelectFieldRefresh = QStringLiteral("Counted");
        w.enterAndLeave();
        EXPECT_EQ(record->Counted(), 12) << "assigned again";
        EXPECT_EQ(QApplication::focusWidget(), w.after);

        // "1": a value changed behind the editors shows in them again.
        TqdlDBEdit other(&w.window);
        other.SetDataSource(&binder, QStringLiteral("Kod"));
        record->SetKod(77);
        EXPECT_EQ(other.text(), QStringLiteral("0"));
        e->SelectFieldRefresh = QStringLiteral("1");
        w.enterAndLeave();
        EXPECT_EQ(other.text(), QStringLiteral("77"));
        EXPECT_TRUE(binder.IsEditing()) << "reopened in edit state";
        record->SetKod(0);

        binder.SetEditing(false);
        for (const char *refresh : {"Counted", "1", ""}) {
            e->SelectFieldRefresh = QString::fromLatin1(refresh);
            record->SetCounted(10);
            w.enterAndLeave();
            EXPECT_EQ(record->Counted(), 11) << "browsed: nothing assigned for \"" << refresh << "\"";
        }
    }
}

// IsEnglish switches to the US layout on entering an edited record and
// restores the previous one on leaving, also when nothing is to be refreshed
// (once the silent end of the refresh skipped it) and when the refresh fails;
// the members without the switch leave the layout alone.
TEST_F(EditorsTest, EnglishLayoutComesBackHoweverTheEditorIsLeft)
{
    QStringList switched;
    KeyboardLayoutHooks().Current = [] { return QStringLiteral("00000419"); };
    KeyboardLayoutHooks().Activate = [&](const QString &l) { switched.append(l); };
    const QStringList both{QStringLiteral("00000409"), QStringLiteral("00000419")};
    ScriptedUi ui;
    for (const EditorCase &c : editorCases()) {
        SCOPED_TRACE(c.name);
        EditorWindow w(c, &binder);
        TqdlDataControl *e = control(w.editor);
        e->IsEnglish = true;
        for (const char *refresh : {"", "Counted", "NoSuchField.Name"}) {
            switched.clear();
            e->SelectFieldRefresh = QString::fromLatin1(refresh);
            w.enterAndLeave();
            EXPECT_EQ(switched, c.layout ? both : QStringList()) << "refresh \"" << refresh << "\"";
        }
    }
    // A refresh that fails (a field the record cannot take): the layout comes
    // back all the same and the error is shown.
    EditorWindow w(editorCases().first(), &binder);
    TqdlDataControl *e = control(w.editor);
    e->IsEnglish = true;
    e->SelectFieldRefresh = QStringLiteral("Shown");
    switched.clear();
    ui.clear();
    w.enterAndLeave();
    EXPECT_EQ(switched, both);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Поле Shown не может быть изменено")});
}

// A date before 30.12.1899 becomes no date; a text that is no date is refused
// with its message and leaves the record's date; the older editor writes
// when left, the newer one as soon as the date is complete.
TEST_F(EditorsTest, DateEditorsTakeTypedDates)
{
    ScriptedUi ui;
    for (const bool newer : {false, true}) {
        SCOPED_TRACE(newer ? "TqdlcxDBDateEdit" : "TqdlDBDateEdit");
        EditorCase c{"date", newer ? maker<TqdlcxDBDateEdit>() : maker<TqdlDBDateEdit>(), QStringLiteral("Dat"), true,
                     false, false};
        record->SetDat(dt::fromDate(QDate(2024, 3, 5)));
        EditorWindow w(c, &binder);
        auto *date = static_cast<TqdlDBDateEdit *>(w.editor);
        EXPECT_EQ(date->lineEdit()->text(), QStringLiteral("05.03.2024"));
        const struct
        {
            const char *typed;
            QDate stored; // invalid: no date (0)
            const char *message;
        } cases[] = {
            {"07.04.2024", QDate(2024, 4, 7), nullptr},
            {"01.01.1899", QDate(), nullptr},
            {"31.02.2024", QDate(2024, 3, 5), "Неверный формат даты!"},
            {"", QDate(), nullptr},
        };
        for (const auto &t : cases) {
            SCOPED_TRACE(t.typed);
            record->SetDat(dt::fromDate(QDate(2024, 3, 5)));
            binder.Refresh();
            ui.clear();
            date->lineEdit()->setFocus();
            date->lineEdit()->selectAll();
            QTest::keyClick(date->lineEdit(), Qt::Key_Delete);
            QTest::keyClicks(date->lineEdit(), QString::fromUtf8(t.typed).remove(QLatin1Char('.')));
            if (newer && t.stored.isValid() && !t.message)
                EXPECT_EQ(record->Dat(), dt::fromDate(t.stored)) << "written before leaving";
            QTest::keyClick(date->lineEdit(), Qt::Key_Tab);
            EXPECT_EQ(record->Dat(), t.stored.isValid() ? dt::fromDate(t.stored) : 0.0);
            EXPECT_EQ(ui.messages(), t.message ? QStringList{QString::fromUtf8(t.message)} : QStringList());
        }
        // A window's own date-change handler replaces the built-in one.
        date->OnDateChange = [](TDateTime &d) { d = dt::fromDate(QDate(2000, 1, 1)); };
        date->lineEdit()->setFocus();
        date->lineEdit()->selectAll();
        QTest::keyClicks(date->lineEdit(), QStringLiteral("01011899"));
        QTest::keyClick(date->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(record->Dat(), dt::fromDate(QDate(2000, 1, 1)));
    }
}

TEST_F(EditorsTest, TimeEditorShowsHoursAndMinutes)
{
    record->SetTim(dayFraction(9, 30));
    EditorWindow w(editorCases().at(2), &binder);
    auto *time = static_cast<TqdlDBTimeEdit *>(w.editor);
    EXPECT_EQ(time->text(), QStringLiteral("09:30"));
    time->setFocus();
    time->setCurrentSection(QDateTimeEdit::HourSection);
    QTest::keyClick(time, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(record->Tim(), dayFraction(10, 30));
    time->setCurrentSection(QDateTimeEdit::MinuteSection);
    QTest::keyClick(time, Qt::Key_Down);
    EXPECT_DOUBLE_EQ(record->Tim(), dayFraction(10, 29));
    EXPECT_EQ(time->text(), QStringLiteral("10:29"));
}

// The newer editors write a number as soon as it is typed; the older ones
// when they are left, refusing a text that is no number there.
TEST_F(EditorsTest, NewerEditorsWriteNumbersAtOnce)
{
    ScriptedUi ui;
    for (const bool newer : {false, true}) {
        SCOPED_TRACE(newer ? "TqdlcxDBEdit" : "TqdlDBEdit");
        EditorCase c{"edit", newer ? maker<TqdlcxDBEdit>() : maker<TqdlDBEdit>(), QStringLiteral("Kod"), true, true,
                     true};
        record->SetKod(0);
        EditorWindow w(c, &binder);
        auto *edit = static_cast<QLineEdit *>(w.editor);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("42"));
        EXPECT_EQ(record->Kod(), newer ? 42 : 0);
        QTest::keyClicks(edit, QStringLiteral("x"));
        EXPECT_EQ(record->Kod(), newer ? 42 : 0) << "no number: nothing written while typing";
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(record->Kod(), newer ? 42 : 0);
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("\"42x\" не является целым числом")});
        EXPECT_EQ(edit->text(), newer ? QStringLiteral("42") : QStringLiteral("0"));
        ui.clear();
    }
}

// The label keeps its size and stands at LabelSpacing pixels from the editor
// on the chosen side, centred on the editor's height at the sides; it follows
// the editor's moves, parent, enabled state and visibility.
TEST_F(EditorsTest, LabelFollowsTheEditor)
{
    QWidget window, other;
    window.resize(400, 300);
    window.show();
    auto *edit = new TqdlDBEditLabeled(&window);
    edit->show();
    ASSERT_TRUE(edit->EditLabel());
    EXPECT_EQ(edit->LabelPosition(), lpAbove);
    EXPECT_EQ(edit->LabelSpacing(), 3);
    EXPECT_EQ(edit->EditLabel()->parentWidget(), &window);
    EXPECT_EQ(edit->EditLabel()->buddy(), edit);
    edit->EditLabel()->SetCaption(QStringLiteral("Наименование"));
    edit->EditLabel()->resize(70, 13);
    edit->setGeometry(100, 50, 120, 21);
    const struct
    {
        TLabelPosition position;
        int spacing;
        QPoint at;
    } cases[] = {
        {lpAbove, 3, {100, 34}},   // 50 - 13 - 3
        {lpBelow, 3, {100, 74}},   // 50 + 21 + 3
        {lpLeft, 3, {27, 54}},     // 100 - 70 - 3, 50 + (21 - 13) / 2
        {lpRight, 3, {223, 54}},   // 100 + 120 + 3
        {lpLeft, 10, {20, 54}},
    };
    for (const auto &c : cases) {
        edit->SetLabelSpacing(c.spacing);
        edit->SetLabelPosition(c.position);
        EXPECT_EQ(edit->EditLabel()->pos(), c.at) << int(c.position) << " " << c.spacing;
        EXPECT_EQ(edit->EditLabel()->size(), QSize(70, 13));
    }
    edit->setProperty("LabelPosition", int(lpBelow));
    edit->setProperty("LabelSpacing", 3);
    edit->move(10, 10);
    EXPECT_EQ(edit->EditLabel()->pos(), QPoint(10, 34));
    // A longer caption widens the label, which keeps its side.
    edit->SetLabelPosition(lpLeft);
    edit->EditLabel()->resize(90, 13);
    EXPECT_EQ(edit->EditLabel()->pos(), QPoint(10 - 90 - 3, 14));

    QApplication::processEvents();
    EXPECT_TRUE(edit->EditLabel()->isVisible());
    edit->setEnabled(false);
    EXPECT_FALSE(edit->EditLabel()->isEnabled());
    edit->hide();
    EXPECT_FALSE(edit->EditLabel()->isVisible());
    edit->show();
    EXPECT_TRUE(edit->EditLabel()->isVisible());
    edit->setParent(&other);
    EXPECT_EQ(edit->EditLabel()->parentWidget(), &other);
    // A label freed elsewhere is forgotten; the editor goes on without one.
    delete edit->EditLabel();
    EXPECT_EQ(edit->EditLabel(), nullptr);
    edit->move(5, 5);
    edit->SetLabelPosition(lpAbove);
    delete edit;
    // The editor frees its label.
    auto *date = new TqdlDBDateEditLabeled(&other);
    EXPECT_EQ(other.findChildren<TBoundLabel2 *>().size(), 1);
    delete date;
    EXPECT_TRUE(other.findChildren<TBoundLabel2 *>().isEmpty());
}

#include "test_editors.moc"
