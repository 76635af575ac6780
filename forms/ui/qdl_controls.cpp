/*
 * Binds a family of editors to fields of a TFormBinder through the shared base TqdlDataControl.
 * Values come in through LoadValue, on binding and when the binder reports a change, and go out
 * through Post and PostField, which put the record's value back when a write is refused. Watch
 * routes focus changes to Entered and Exited; leaving an editor first posts what is still pending,
 * then refreshes dependent fields and restores the keyboard layout. m_loading marks the time an
 * editor is being filled, so that its own signals are not taken for user input. Choosers, lookup
 * lists and layout switching are reached through process-wide hooks, and without a hook the step
 * is skipped.
 */
#include "qdl_controls.h"
#include <limits>
#include "conventions.h"
#include "veltra_error.h"
#include "ui_service.h"
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPalette>
#include <QToolButton>

namespace {
// One value for the whole process is enough, since one control at a time has the keyboard focus.
QString &rememberedLayout()
{
    static QString l;
    return l;
}

void setBackground(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

// Calls the handlers of the editor when its inner control gains or loses the focus.
class TFocusWatcher : public QObject
{
public:
    TFocusWatcher(QObject *Parent, std::function<void()> In, std::function<void()> Out)
        : QObject(Parent), m_in(std::move(In)), m_out(std::move(Out))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::FocusIn)
            m_in();
        else if (Event->type() == QEvent::FocusOut)
            m_out();
        // The event is only observed; returning true would keep the control from handling its own
        // focus change.
        return false;
    }

private:
    std::function<void()> m_in, m_out;
};
} // namespace

QColor ReadOnlyColor(bool ReadOnly)
{
    return QApplication::palette().color(ReadOnly ? QPalette::ToolTipBase : QPalette::Base);
}

TKeyboardLayoutHooks &KeyboardLayoutHooks()
{
    static TKeyboardLayoutHooks h;
    return h;
}

void SwitchToEnglishLayout() { RestoreKeyboardLayout(QStringLiteral("00000409")); }

void RestoreKeyboardLayout(const QString &Layout)
{
    if (KeyboardLayoutHooks().Activate && !Layout.isEmpty())
        KeyboardLayoutHooks().Activate(Layout);
}

void EditEnterLayout(QWidget *Sender, IFormDataSource *DataSource, bool IsEnglish)
{
    if (!IsEnglish || !DataSource || !DataSource->IsEditing())
        return;
    // Remembered before the switch, or the English layout itself would be restored later. Without
    // a Current hook the value is empty and nothing is restored on exit.
    rememberedLayout() = KeyboardLayoutHooks().Current ? KeyboardLayoutHooks().Current() : QString();
    SwitchToEnglishLayout();
}

void EditExitRefresh(QWidget *Sender, IFormDataSource *DataSource, const QString &SelectFieldRefresh,
                     const QString &RefreshField, bool IsEnglish)
{
    // The layout switched on entry comes back whatever happens below.
    struct RestoreLayout
    {
        bool on;
        ~RestoreLayout()
        {
            if (!on || rememberedLayout().isEmpty())
                return;
            // A copy is needed, because the next line empties the shared string. Clearing it keeps
            // a second exit from activating an old layout again.
            const QString layout = rememberedLayout();
            rememberedLayout().clear();
            RestoreKeyboardLayout(layout);
        }
    } restore{IsEnglish};
    if (!DataSource || !DataSource->IsEditing())
        return;
    // The field gets its own value back; the data does not change, so the call matters only for
    // what the data source does on a write.
    if (!RefreshField.isEmpty() && DataSource->HasField(RefreshField))
        DataSource->SetFieldValue(RefreshField, DataSource->FieldValue(RefreshField));
    RefreshFields(DataSource, SelectFieldRefresh);
}

// ---- TqdlDataControl

TqdlDataControl::TqdlDataControl(QWidget *Self) : m_self(Self) {}

TqdlDataControl::~TqdlDataControl() = default;

void TqdlDataControl::SetDataSource(TFormBinder *DataSource, const QString &DataField)
{
    // The old connections go first, or an editor bound a second time would still reload on changes
    // of its former binder.
    QObject::disconnect(m_changed);
    QObject::disconnect(m_editing);
    m_binder = DataSource;
    m_field = DataField;
    if (m_binder) {
        m_changed = QObject::connect(m_binder, &TFormBinder::Changed, m_self, [this](QObject *Source) {
            // Changes this editor posted itself are skipped: reloading a line edit on each
            // keystroke would throw the cursor to the end of the text.
            if (Source != m_self)
                LoadValue();
        });
        m_editing = QObject::connect(m_binder, &TFormBinder::EditingChanged, m_self, [this] { LoadValue(); });
    }
    LoadValue();
}

// For a composite editor this is the inner control that really gets the focus, such as the combo
// box of TqdlDBLookupEdit.
QWidget *TqdlDataControl::FocusTarget() const
{
    QWidget *w = m_self;
    while (w->focusProxy())
        w = w->focusProxy();
    return w;
}

void TqdlDataControl::SetReadOnly(bool Value)
{
    QWidget *target = FocusTarget();
    // Read before the policy is changed below, since the freeze needs to know whether Tab reached
    // the editor until now.
    const bool wasTabStop = target->focusPolicy() & Qt::TabFocus;
    m_readOnly = Value;
    ApplyReadOnly(Value);
    // The tab stop is the opposite of read-only; a frozen editor made
    // editable keeps the tab stop it has.
    if (!Value && TabStopFreeze && HonoursTabStopFreeze() && !wasTabStop)
        return;
    // ClickFocus leaves a read-only editor reachable by mouse, for instance to copy its text,
    // while Tab passes over it.
    const Qt::FocusPolicy policy = Value ? Qt::ClickFocus : Qt::StrongFocus;
    m_self->setFocusPolicy(policy);
    target->setFocusPolicy(policy);
}

QVariant TqdlDataControl::FieldValue() const
{
    return m_binder && !m_field.isEmpty() ? m_binder->FieldValue(m_field) : QVariant();
}

// m_loading is part of the test so that signals fired while LoadValue fills the control cannot
// write the value back to the record.
bool TqdlDataControl::Editable() const { return !m_readOnly && m_binder && m_binder->IsEditing() && !m_loading; }

void TqdlDataControl::Post(const QVariant &Value) { PostField(m_field, Value); }

void TqdlDataControl::PostField(const QString &Field, const QVariant &Value)
{
    if (!Editable() || Field.isEmpty())
        return;
    try {
        // m_self goes along as the source of the change, the same pointer the Changed handler
        // compares with. An editor that needs to show the result of its own write must therefore
        // call LoadValue itself.
        m_binder->Post(m_self, Field, Value);
    } catch (const EAbort &) {
        // A silent refusal (a typed key that names no record) says nothing.
        LoadValue();
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
        LoadValue();
    }
}

void TqdlDataControl::Entered()
{
    // A handler replaces the standard work completely, including the switch to the English layout.
    if (OnEnter) {
        OnEnter();
        return;
    }
    if (UsesLayout() && IsEnglish)
        FocusTarget()->setInputMethodHints(FocusTarget()->inputMethodHints() | Qt::ImhLatinOnly);
    if (UsesLayout())
        EditEnterLayout(m_self, m_binder, IsEnglish);
}

void TqdlDataControl::Exited()
{
    // This runs inside an event filter, and exceptions must not travel through Qt's event
    // dispatch, so both kinds end here.
    try {
        // What is still typed goes to the record before anything is refreshed.
        PostPending();
        // A handler takes the place of EditExitRefresh, which also restores the layout; one that
        // still wants the refresh or the layout has to call it.
        if (OnExit)
            OnExit();
        else
            EditExitRefresh(m_self, m_binder, SelectFieldRefresh, RefreshField(), UsesLayout() && IsEnglish);
    } catch (const EAbort &) {
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
    }
}

void TqdlDataControl::Watch(QWidget *FocusWidget)
{
    // The watcher is a child of the editor and is destroyed with it, so the captured this does not
    // outlive the object.
    m_watcher = new TFocusWatcher(m_self, [this] { Entered(); }, [this] { Exited(); });
    FocusWidget->installEventFilter(m_watcher);
}

// ---- TqdlDBEdit

TqdlDBEdit::TqdlDBEdit(QWidget *Parent) : QLineEdit(Parent), TqdlDataControl(this)
{
    Watch(this);
    // textEdited reports typing but not setText, so loading a value does not come through here.
    // Strings are posted at each keystroke.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &Text) {
        if (!m_binder)
            return;
        switch (m_binder->FieldKind(m_field)) {
        case TFieldKind::String:
            Post(Text);
            break;
        default:
            // Numbers are written when the editor is done, or at once by the newer editors.
            if (ImmediatePost)
                postNumber(true);
            break;
        }
    });
    // Leaving the editor brings both this signal and Exited to PostPending; the modified flag lets
    // just the first of them post. For strings, already written while typing, the call merely
    // clears the flag.
    connect(this, &QLineEdit::editingFinished, this, &TqdlDBEdit::PostPending);
}

void TqdlDBEdit::PostPending()
{
    if (!m_binder || !isModified())
        return;
    if (postNumber(false))
        setModified(false);
}

// Returns false when the text was refused and nothing was posted. Quiet leaves the text alone;
// otherwise the user gets a message and the record's value comes back.
bool TqdlDBEdit::postNumber(bool Quiet)
{
    const QString t = text().trimmed();
    switch (m_binder->FieldKind(m_field)) {
    case TFieldKind::Integer:
    case TFieldKind::Identifier: {
        bool ok = false;
        // Empty text counts as 0. ok stays false in that case, which is why the test below asks
        // for the empty text separately.
        const qint64 v = t.isEmpty() ? 0 : t.toLongLong(&ok);
        QString refusal;
        if (!t.isEmpty() && !ok)
            refusal = QStringLiteral("\"%1\" не является целым числом").arg(t);
        // A 32-bit field would keep another number than the one typed.
        else if (m_binder->FieldKind(m_field) == TFieldKind::Integer &&
                 (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()))
            refusal = QStringLiteral("Число %1 вне допустимых границ: от %2 до %3")
                          .arg(t)
                          .arg(std::numeric_limits<int>::min())
                          .arg(std::numeric_limits<int>::max());
        if (!refusal.isEmpty()) {
            if (!Quiet) {
                // Cleared before the message: a message window takes the focus, which calls
                // PostPending again, and the same text would be reported twice.
                setModified(false);
                Ui().message(refusal, UiMessageKind::Error);
                LoadValue();
            }
            return false;
        }
        Post(v);
        break;
    }
    case TFieldKind::Float: {
        double v = 0;
        // Thousand separators are removed first, so a number shown in groups, as in the currency
        // editor, can be edited and read back.
        if (!t.isEmpty() && !TryStrToFloat(QString(t).remove(FormatSettings().ThousandSeparator), v)) {
            if (!Quiet) {
                setModified(false);
                Ui().message(QStringLiteral("\"%1\" не является числом").arg(t), UiMessageKind::Error);
                LoadValue();
            }
            return false;
        }
        Post(v);
        // The number is shown in its own format once typing is over.
        if (!Quiet)
            LoadValue();
        break;
    }
    default:
        break;
    }
    return true;
}

bool TqdlDBEdit::IsFloatField() const { return m_binder && m_binder->FieldKind(m_field) == TFieldKind::Float; }

QString TqdlDBEdit::FormatValue(const QVariant &Value) const
{
    // A null field shows as blank, not as 0, so a missing number differs from a zero.
    if (!Value.isValid() || Value.isNull())
        return QString();
    if (Value.typeId() == QMetaType::Double)
        return FloatToStr(Value.toDouble());
    return Value.toString();
}

void TqdlDBEdit::LoadValue()
{
    m_loading = true;
    setText(FormatValue(FieldValue()));
    setModified(false);
    m_loading = false;
}

void TqdlDBEdit::ApplyReadOnly(bool Value)
{
    setReadOnly(Value);
    setBackground(this, ReadOnlyColor(Value));
}

TqdlDBCurrencyEdit::TqdlDBCurrencyEdit(QWidget *Parent) : TqdlDBEdit(Parent) { setAlignment(Qt::AlignRight); }

QString TqdlDBCurrencyEdit::FormatValue(const QVariant &Value) const
{
    if (!Value.isValid() || Value.isNull())
        return QString();
    return FormatFloat(QStringLiteral(",0.00"), Value.toDouble());
}

// ---- TqdlDBMemo

TqdlDBMemo::TqdlDBMemo(QWidget *Parent) : QPlainTextEdit(Parent), TqdlDataControl(this)
{
    Watch(this);
    // Tab moves on to the next control, as in the other editors.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Unlike textEdited of a line edit, textChanged also fires for setPlainText, so loading
        // has to be told apart from typing.
        if (!m_loading)
            Post(toPlainText());
    });
}

void TqdlDBMemo::LoadValue()
{
    m_loading = true;
    const QString t = FieldValue().toString();
    // Equal text is not set again, because setPlainText resets the cursor and the undo history.
    if (t != toPlainText())
        setPlainText(t);
    m_loading = false;
}

void TqdlDBMemo::ApplyReadOnly(bool Value)
{
    setReadOnly(Value);
    setBackground(this, ReadOnlyColor(Value));
}

// ---- TqdlDBPickEdit

TqdlDBPickEdit::TqdlDBPickEdit(QWidget *Parent) : QComboBox(Parent), TqdlDataControl(this)
{
    Watch(this);
    connect(this, &QComboBox::activated, this, [this](int i) { Post(itemText(i)); });
}

void TqdlDBPickEdit::LoadValue()
{
    m_loading = true;
    // A value that is not among the items gives -1 and a blank box; the record keeps its value,
    // since activated fires for a user's choice only.
    setCurrentIndex(findText(FieldValue().toString()));
    m_loading = false;
}

void TqdlDBPickEdit::ApplyReadOnly(bool Value) { setEnabled(!Value); }

// ---- TqdlDBDateEdit

TqdlDBDateEdit::TqdlDBDateEdit(QWidget *Parent) : GridDateEdit(GridEditorKind::Date, false, Parent), TqdlDataControl(this)
{
    Watch(lineEdit());
    lineEdit()->installEventFilter(this);
    // textChanged is used because a date chosen with the button is set by code, which textEdited
    // would not report; m_loading filters out LoadValue.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        m_pending = true;
        // The newer editor writes a date (typed or chosen) once every digit is there.
        bool ok = false;
        // displayText() is asked because text() leaves out the unfilled places of an input mask.
        if (m_immediatePost && !lineEdit()->displayText().contains(QLatin1Char('_')) && !value(&ok).isNull() && ok)
            PostPending();
    });
}

TDateTime TqdlDBDateEdit::Date() const
{
    bool ok = false;
    const QVariant v = value(&ok);
    // Zero stands for "no date": an empty and an unreadable entry both return it, and LoadValue
    // shows a stored 0 as blank.
    return ok && !v.isNull() ? dt::fromDate(v.toDate()) : 0;
}

void TqdlDBDateEdit::LoadValue()
{
    m_loading = true;
    const double v = FieldValue().toDouble();
    setValue(v != 0 ? QVariant(dt::toDate(v)) : QVariant());
    m_pending = false;
    m_loading = false;
}

void TqdlDBDateEdit::PostPending()
{
    if (!m_pending || !m_binder)
        return;
    // Cleared before the message below can take the focus, or leaving the editor would enter this
    // method again with the same text.
    m_pending = false;
    bool ok = false;
    const QVariant v = value(&ok);
    if (!ok) {
        const QString typed = text();
        // The handler judges text that is not a valid date and does its own reporting; the
        // standard message appears only when there is no handler.
        const bool accepted = OnDateValidateInput ? OnDateValidateInput(typed) : false;
        if (!accepted && !OnDateValidateInput)
            Ui().message(QStringLiteral("Неверный формат даты!"), UiMessageKind::Error);
        if (!accepted) {
            LoadValue();
            return;
        }
    }
    TDateTime d = ok && !v.isNull() ? dt::fromDate(v.toDate()) : 0;
    // With a handler the date is left to it; without one a negative day number is posted as 0,
    // meaning no date.
    if (OnDateChange)
        OnDateChange(d);
    else if (d < 0)
        d = 0;
    Post(d);
    // Reloading shows what the record now holds, also when the write was refused or the form is
    // not being edited.
    LoadValue();
}

bool TqdlDBDateEdit::eventFilter(QObject *Object, QEvent *Event)
{
    if (Object == lineEdit() && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        // The date is posted before the key is passed on, so whatever reacts to Enter finds the
        // record up to date.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            PostPending();
    }
    return GridDateEdit::eventFilter(Object, Event);
}

void TqdlDBDateEdit::ApplyReadOnly(bool Value)
{
    lineEdit()->setReadOnly(Value);
    if (button())
        button()->setVisible(!Value);
    setBackground(lineEdit(), ReadOnlyColor(Value));
}

// ---- TqdlDBCheckEdit

TqdlDBCheckEdit::TqdlDBCheckEdit(QWidget *Parent) : QCheckBox(Parent), TqdlDataControl(this)
{
    Watch(this);
    connect(this, &QCheckBox::clicked, this, [this](bool On) {
        // The box has already toggled itself when clicked arrives, so a click that may not be
        // written has to be undone by reloading.
        if (!Editable()) {
            LoadValue();
            return;
        }
        if (m_binder->FieldKind(m_field) == TFieldKind::Boolean)
            Post(On);
        else
            Post(On ? 1 : 0);
    });
}

void TqdlDBCheckEdit::LoadValue()
{
    m_loading = true;
    setChecked(FieldValue().toBool());
    m_loading = false;
}

// The box is not disabled and so keeps its normal look. The space bar can still toggle it, but the
// clicked handler finds it not editable and puts the tick back.
void TqdlDBCheckEdit::ApplyReadOnly(bool Value) { setAttribute(Qt::WA_TransparentForMouseEvents, Value); }

// ---- TqdlDBButtonEdit

TqdlDBButtonEdit::TqdlDBButtonEdit(QWidget *Parent) : GridButtonEdit(1, Parent), TqdlDataControl(this)
{
    lineEdit()->setFrame(true);
    // The text cannot be typed: it shows DataField, while clearing writes the key to
    // SelectFieldID.
    lineEdit()->setReadOnly(true);
    Watch(lineEdit());
    lineEdit()->installEventFilter(this);
    connect(this, &GridButtonEdit::buttonClicked, this, [this] { ChooseRecord(); });
}

void TqdlDBButtonEdit::LoadValue()
{
    const QVariant v = FieldValue();
    lineEdit()->setText(v.typeId() == QMetaType::Double ? FloatToStr(v.toDouble()) : v.toString());
}

void TqdlDBButtonEdit::ChooseRecord()
{
    if (m_readOnly || !m_binder)
        return;
    TChooseRefBookToFieldProc &hook = ChooserHook();
    if (!hook)
        return;
    try {
        hook(m_binder, SelectTreeNum, SelectFieldID, SelectFieldRefresh, SelectPDListNum, SelectPDListValue,
             SelectTitle, SelectReadOnly);
    } catch (const EAbort &) {
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
    }
}

void TqdlDBButtonEdit::clearRecord()
{
    if (m_readOnly || SelectFieldID.isEmpty())
        return;
    // Key 0 means no record. Exited is then called by hand so that dependent fields are refreshed
    // at once, not when the focus leaves.
    PostField(SelectFieldID, 0);
    Exited();
}

bool TqdlDBButtonEdit::eventFilter(QObject *Object, QEvent *Event)
{
    if (Object == lineEdit() && Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        if (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)) {
            ChooseRecord();
            // Returning true stops the key here, so the line edit does not act on it as well;
            // Delete with a modifier still passes through.
            return true;
        }
        if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::NoModifier) {
            clearRecord();
            return true;
        }
    }
    return GridButtonEdit::eventFilter(Object, Event);
}

void TqdlDBButtonEdit::ApplyReadOnly(bool Value)
{
    for (int i = 0; i < buttonCount(); ++i)
        button(i)->setVisible(!Value);
    setBackground(lineEdit(), ReadOnlyColor(Value));
}

// ---- TqdlDBNsiEdit

TqdlDBNsiEdit::TqdlDBNsiEdit(QWidget *Parent) : QComboBox(Parent), TqdlDataControl(this)
{
    Watch(this);
    connect(this, &QComboBox::activated, this, [this](int i) {
        // Item i of the box belongs to m_ids[i], so both lists must have the same length and
        // order.
        if (i >= 0 && i < m_ids.size())
            PostField(SelectFieldID, m_ids.at(i).toLongLong());
    });
}

void TqdlDBNsiEdit::FillNsiItems(const QStringList &IDs, const QStringList &Names, TFormBinder *DataSource)
{
    ClearItems();
    m_ids = IDs;
    addItems(Names);
    // Binding comes last, because it loads the value and needs the filled m_ids to find it.
    // SelectFieldID must be set before this method is called.
    SetDataSource(DataSource, SelectFieldID);
}

void TqdlDBNsiEdit::ClearItems()
{
    m_loading = true;
    clear();
    m_ids.clear();
    m_loading = false;
}

void TqdlDBNsiEdit::LoadValue()
{
    m_loading = true;
    int index = -1;
    if (m_binder && m_binder->HasField(SelectFieldID)) {
        const QVariant v = m_binder->FieldValue(SelectFieldID);
        if (!v.isNull())
            index = int(m_ids.indexOf(QString::number(v.toLongLong())));
    }
    setCurrentIndex(index);
    m_loading = false;
}

void TqdlDBNsiEdit::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Delete && !m_readOnly) {
        PostField(SelectFieldID, 0);
        // The binder's Changed signal is ignored for the editor's own writes, so the box has to be
        // reloaded here to show the cleared key.
        LoadValue();
        Exited();
        return;
    }
    QComboBox::keyPressEvent(Event);
}

void TqdlDBNsiEdit::ApplyReadOnly(bool Value) { setEnabled(!Value); }

// ---- TqdlDBLookupEdit

TLookupSetupProc &LookupSetupProc()
{
    // A static inside the function exists from the first call on, so the hook can be set even
    // during another unit's static initialisation.
    static TLookupSetupProc p;
    return p;
}

TLookupButtonProc &LookupButtonProc()
{
    static TLookupButtonProc p;
    return p;
}

TLoadLookupEditList &LoadLookupEditListProc()
{
    static TLoadLookupEditList p;
    return p;
}

TqdlDBLookupEdit::TqdlDBLookupEdit(QWidget *Parent) : QWidget(Parent), TqdlDataControl(this)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(1);
    m_combo = new QComboBox(this);
    lay->addWidget(m_combo, 1);
    m_edit = new QToolButton(this);
    m_add = new QToolButton(this);
    m_edit->setText(QStringLiteral("Редактировать"));
    m_edit->setToolTip(QStringLiteral("Редактировать"));
    m_add->setText(QStringLiteral("Добавить"));
    m_add->setToolTip(QStringLiteral("Добавить"));
    for (QToolButton *b : {m_edit, m_add}) {
        // The buttons take no focus, so clicking one does not run the combo box's exit handling
        // first.
        b->setFocusPolicy(Qt::NoFocus);
        lay->addWidget(b);
    }
    // Through the proxy FocusTarget finds the combo box, which is also the control being watched.
    setFocusProxy(m_combo);
    Watch(m_combo);
    m_combo->installEventFilter(this);
    connect(m_combo, &QComboBox::activated, this, [this](int i) {
        // Item and list row share one index; column 0 holds the key that is posted, column 1 the
        // text shown.
        if (i >= 0 && i < m_list.rowCount())
            Post(m_list.value(i, 0).toLongLong());
    });
    auto button = [this](int Index) {
        // Index 1 is editing and 2 is adding, the same numbers that Button and HiddenButtons use.
        if (m_readOnly || !LookupButtonProc())
            return;
        try {
            LookupButtonProc()(this, Index);
        } catch (const EAbort &) {
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
        }
    };
    connect(m_edit, &QToolButton::clicked, this, [button] { button(1); });
    connect(m_add, &QToolButton::clicked, this, [button] { button(2); });
}

QToolButton *TqdlDBLookupEdit::Button(int Index) const { return Index == 1 ? m_edit : (Index == 2 ? m_add : nullptr); }

void TqdlDBLookupEdit::SetupLookup()
{
    if (LookupSetupProc())
        LookupSetupProc()(this);
}

void TqdlDBLookupEdit::fillCombo()
{
    m_loading = true;
    m_combo->clear();
    for (int r = 0; r < m_list.rowCount(); ++r)
        m_combo->addItem(m_list.fieldCount() > 1 ? m_list.value(r, 1).toString() : QString());
    m_loading = false;
}

void TqdlDBLookupEdit::ReloadList()
{
    if (LoadLookupEditListProc())
        LoadLookupEditListProc()(this);
    // Filled without comparing counts: LoadValue refills only when the number of rows differs and
    // would miss a list of equal length with other contents.
    fillCombo();
    LoadValue();
}

void TqdlDBLookupEdit::LoadValue()
{
    if (m_combo->count() != m_list.rowCount())
        fillCombo();
    m_loading = true;
    // A null field reads as 0, so it selects a row with key 0 if the list has one, otherwise
    // nothing. Among equal keys the first row wins.
    const qint64 id = FieldValue().toLongLong();
    int index = -1;
    for (int r = 0; r < m_list.rowCount(); ++r)
        if (m_list.value(r, 0).toLongLong() == id) {
            index = r;
            break;
        }
    m_combo->setCurrentIndex(index);
    m_loading = false;
}

bool TqdlDBLookupEdit::eventFilter(QObject *Object, QEvent *Event)
{
    // Opening the drop-down reloads the list.
    if (Object == m_combo && Event->type() == QEvent::MouseButtonPress && LoadLookupEditListProc())
        ReloadList();
    // The press goes on to the combo box, which then opens with the reloaded items.
    return QWidget::eventFilter(Object, Event);
}

void TqdlDBLookupEdit::ApplyReadOnly(bool Value)
{
    m_combo->setEnabled(!Value);
    // A button listed in HiddenButtons stays hidden when the editor becomes editable again.
    m_edit->setVisible(!Value && !HiddenButtons.contains(1));
    m_add->setVisible(!Value && !HiddenButtons.contains(2));
}
