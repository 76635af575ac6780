/*
 * Builds the widget that edits a grid cell, loads a value into it and reads it back, all steered
 * by one GridEditorOptions. createGridEditor settles the editor kind by the field type and makes
 * the widget; setGridEditorValue then fills it and notes its state in a property on the widget,
 * which gridEditorChanged later compares with the current one. gridEditorValue and gridEditorText
 * read the result as a value and as text. These functions recognise an editor by its widget class,
 * so a new editor class needs a branch in each chain whose fallback does not suit it. The
 * remaining functions deal with check values, hidden texts and links.
 */
#include "grid_editors.h"
#include "grid_data_controller.h"
#include "grid_format.h"
#include "grid_popup_editors.h"
#include <QCalendarWidget>
#include <QComboBox>
#include <QDesktopServices>
#include <QUrl>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {
// Name of the dynamic property that links setGridEditorValue, which writes it, with
// gridEditorChanged, which reads it.
const char kStartState[] = "gridEditorStart";

// Declared ahead because numberEditText uses it before its definition below.
bool isNullValue(const QVariant &v);

bool isWholeNumberField(FieldType type) { return type == FieldType::Integer || type == FieldType::LargeInt; }

// A number as an editor shows it: whole numbers with every digit (an
// identifier above 2^53 has no double of its own), others in the short form
// with the program's decimal separator.
QString numberEditText(const QVariant &value, FieldType type)
{
    if (isNullValue(value))
        return QString();
    QVariant number;
    // An Integer field is coerced as LargeInt too, so one path prints all digits: 9007199254740993
    // would come out as another number if it passed through a double.
    if (isWholeNumberField(type) && coerceToField(DataField{QString(), FieldType::LargeInt, 0, false}, value, number))
        return QString::number(number.toLongLong());
    if (coerceToField(DataField{QString(), FieldType::Float, 0, false}, value, number))
        return FloatToStr(number.toDouble());
    // What converts to neither form is shown as its own text, so the user sees the value he is
    // about to replace.
    return value.toString();
}

// The whole number typed, as a 64-bit integer: blanks between the digits are
// thousand separators. Null for an empty text; false in ok for a text that is
// no whole number or one past 64 bits.
QVariant wholeNumberOf(const QString &text, bool *ok)
{
    QString digits = text;
    // The no-break space is named besides \s because \s covers only the ASCII blanks unless
    // Unicode properties are switched on. "1 234 567" becomes "1234567" with either kind of blank.
    digits.remove(QRegularExpression(QStringLiteral("[\\s\u00A0]")));
    if (digits.startsWith(QLatin1Char('+')))
        digits.remove(0, 1);
    // A lone "+" has become empty by now and so counts as no value, while a lone "-" goes on and
    // fails the conversion. Success never writes to ok, so the caller has to set it to true
    // beforehand, as gridEditorValue does.
    if (digits.isEmpty())
        return QVariant();
    bool read = false;
    const qlonglong n = digits.toLongLong(&read);
    if (!read) {
        if (ok)
            *ok = false;
        return QVariant();
    }
    return n;
}

// What a number editor accepts: digits, sign and, for fractions, the
// decimal separator.
QValidator *numberValidator(FieldType type, QObject *parent)
{
    // Both patterns also match an empty text and a bare sign, so the validator lets them through
    // and the reading side has to deal with them. A fraction may be typed with a point or a comma,
    // whichever the program's separator is.
    const QString pattern = isWholeNumberField(type) ? QStringLiteral("[-+]?[0-9\\s\u00A0]*")
                                                     : QStringLiteral("[-+]?[0-9\\s\u00A0]*[.,]?[0-9]*");
    return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}

// An empty string counts as null here, but a string of blanks does not. Callers for which an empty
// text is a value of its own, such as gridValuesEqual with text fields, have to test for that
// themselves.
bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// What the user can change in an editor, to tell later whether he did.
QString editorState(QWidget *editor)
{
    // The index tells apart two items with the same text. The separator keeps the two parts from
    // running together: without it index 1 with "2x" and index 12 with "x" would both read "12x".
    if (auto *cb = qobject_cast<QComboBox *>(editor))
        return QString::number(cb->currentIndex()) + QChar(0x1F) + cb->currentText();
    if (auto *de = qobject_cast<GridDateEdit *>(editor))
        return de->lineEdit()->text();
    // The key goes through keyText, so the same key held as 42 or as "42" does not look like a
    // change.
    if (auto *lk = qobject_cast<GridLookupEdit *>(editor))
        return GridDataController::keyText(lk->value()) + QChar(0x1F) + lk->lineEdit()->text();
    return gridEditorText(editor);
}

// The first button of an editor moves to the left of its text.
void placeFirstButtonLeft(QWidget *editor)
{
    // Editors without a box layout of their own, such as a plain line edit, are left as they are.
    auto *box = qobject_cast<QBoxLayout *>(editor->layout());
    if (!box)
        return;
    for (int i = 0; i < box->count(); ++i)
        if (auto *b = qobject_cast<QToolButton *>(box->itemAt(i)->widget())) {
            // Taking the widget out of the layout neither deletes nor reparents it, so it can go
            // straight back in at the front. The return is needed as the item positions have
            // shifted and the loop would go on over a changed layout.
            box->removeWidget(b);
            box->insertWidget(0, b);
            return;
        }
}
} // namespace

// Text acts as the general kind that gives way to the field type; any other kind that was set
// stands, apart from the Date case below. Numeric fields stay Text, and createGridEditor gives
// their line edit the number validator.
GridEditorKind gridEditorKindFor(GridEditorKind kind, FieldType type)
{
    if (kind == GridEditorKind::Text) {
        switch (type) {
        case FieldType::Date: return GridEditorKind::Date;
        case FieldType::DateTime: return GridEditorKind::DateTime;
        case FieldType::Time: return GridEditorKind::Time;
        case FieldType::Memo: return GridEditorKind::Memo;
        case FieldType::Boolean: return GridEditorKind::Check;
        default: break;
        }
    }
    // With the plain Date editor the value read back would be a bare QDate, and the time of the
    // record would be lost on saving.
    if (kind == GridEditorKind::Date && type == FieldType::DateTime)
        return GridEditorKind::DateTime;
    return kind;
}

namespace {
// The editor's fixed-width form of a date by the program's short date format
// (day, month and year in its order, two, two and four digits, its
// separator) and of a time ("hh:nn" or "hh:nn:ss" with its separator), as
// FormatDateTime writes it; the input mask has a digit wherever it has one.
QString dateEditFormat(GridEditorKind kind, bool seconds)
{
    QString date;
    if (kind != GridEditorKind::Time) {
        const QString order = FormatSettings().ShortDateFormat.toLower();
        QList<QPair<int, QString>> parts{{int(order.indexOf(QLatin1Char('d'))), QStringLiteral("dd")},
                                          {int(order.indexOf(QLatin1Char('m'))), QStringLiteral("mm")},
                                          {int(order.indexOf(QLatin1Char('y'))), QStringLiteral("yyyy")}};
        // The order comes from where each letter first stands in the format: in "yyyy-mm-dd" y is
        // at 0, m at 5 and d at 8, which gives "yyyy/mm/dd". The "/" is only a placeholder; maskOf
        // and FormatDateTime put the real separator there.
        std::stable_sort(parts.begin(), parts.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        date = parts.at(0).second + QLatin1Char('/') + parts.at(1).second + QLatin1Char('/') + parts.at(2).second;
    }
    const QString time = seconds ? QStringLiteral("hh:nn:ss") : QStringLiteral("hh:nn");
    if (kind == GridEditorKind::Time)
        return time;
    return kind == GridEditorKind::DateTime ? date + QLatin1Char(' ') + time : date;
}

// Turns the format into a Qt input mask of the same length, so that a text written by
// FormatDateTime fits it place by place. With "." and ":" as separators "dd/mm/yyyy hh:nn" becomes
// "00\.00\.0000 00\:00;_". The backslash keeps a separator from being taken for a mask character;
// "0" allows a digit without demanding it, and "_" marks the empty places.
QString maskOf(const QString &format)
{
    QString mask;
    const TFormatSettings &fs = FormatSettings();
    for (QChar c : format) {
        if (c == QLatin1Char('/'))
            mask += QStringLiteral("\\") + fs.DateSeparator;
        else if (c == QLatin1Char(':'))
            mask += QStringLiteral("\\") + fs.TimeSeparator;
        else if (c == QLatin1Char(' '))
            mask += c;
        else
            mask += QLatin1Char('0');
    }
    return mask + QStringLiteral(";_");
}
} // namespace

GridDateEdit::GridDateEdit(GridEditorKind kind, bool seconds, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_seconds(seconds)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setInputMask(maskOf(dateEditFormat(kind, seconds)));
    lay->addWidget(m_edit, 1);
    // A time has no calendar, so its editor gets no button and showCalendar is not reached from
    // it.
    if (kind != GridEditorKind::Time) {
        m_button = new QToolButton(this);
        m_button->setText(QStringLiteral("▾"));
        // The button takes no focus, so a click on it does not move the focus out of the text.
        m_button->setFocusPolicy(Qt::NoFocus);
        connect(m_button, &QToolButton::clicked, this, &GridDateEdit::showCalendar);
        lay->addWidget(m_button);
    }
    // Focus given to the editor as a whole lands in the line edit, so the user can type at once.
    setFocusProxy(m_edit);
}

void GridDateEdit::setValue(const QVariant &value)
{
    QDateTime dt;
    if (!isNullValue(value)) {
        switch (value.typeId()) {
        case QMetaType::QDate: dt = QDateTime(value.toDate(), QTime(0, 0)); break;
        // A bare time needs some day to become a QDateTime; this one is day zero of TDateTime, so
        // the time keeps the value it has there.
        case QMetaType::QTime: dt = QDateTime(QDate(1899, 12, 30), value.toTime()); break;
        default: dt = value.toDateTime(); break;
        }
    }
    // Null and unreadable values both clear the text, which leaves just the separators of the mask
    // in view.
    m_edit->setText(dt.isValid() ? FormatDateTime(dateEditFormat(m_kind, m_seconds), dt) : QString());
}

QString GridDateEdit::text() const
{
    // A line edit with a mask returns the separators even when nothing is typed, for example "..",
    // so only a digit shows that there is an entry. Without this test value() would try to parse
    // an empty editor and report an error.
    const QString t = m_edit->text();
    return t.contains(QRegularExpression(QStringLiteral("\\d"))) ? t : QString();
}

// An empty editor gives a null with ok true, an unreadable text a null with ok false, so the
// caller needs ok to tell clearing the field from a typing error. Both nulls carry the type of the
// editor kind: QTime, QDateTime or QDate.
QVariant GridDateEdit::value(bool *ok) const
{
    if (ok)
        *ok = true;
    const QMetaType type = m_kind == GridEditorKind::Time ? QMetaType::fromType<QTime>()
        : m_kind == GridEditorKind::DateTime               ? QMetaType::fromType<QDateTime>()
                                                           : QMetaType::fromType<QDate>();
    const QString t = text().trimmed();
    if (t.isEmpty())
        return QVariant(type);
    TDateTime v = 0;
    const bool read = m_kind == GridEditorKind::Time ? TryStrToTime(t, v) : TryStrToDate(t, v);
    if (!read) {
        if (ok)
            *ok = false;
        return QVariant(type);
    }
    // The variable does not hide the namespace of the same name, because a name before "::" is
    // looked up among namespaces and types only.
    const QDateTime dt = dt::toDateTime(v);
    if (m_kind == GridEditorKind::Time)
        return dt.time();
    if (m_kind == GridEditorKind::DateTime)
        return dt;
    return dt.date();
}

void GridDateEdit::showCalendar()
{
    auto *popup = new QFrame(this, Qt::Popup);
    // Each click makes a new popup, which deletes itself when closed, whether by choosing a day or
    // by clicking elsewhere.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::Box);
    auto *lay = new QVBoxLayout(popup);
    lay->setContentsMargins(1, 1, 1, 1);
    auto *cal = new QCalendarWidget(popup);
    cal->setGridVisible(true);
    bool ok = false;
    const QVariant v = value(&ok);
    const QDate current = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    // An empty or unreadable text opens the calendar on today. Setting the date here does not fill
    // the editor, since only the clicked signal is connected.
    cal->setSelectedDate(ok && current.isValid() ? current : QDate::currentDate());
    lay->addWidget(cal);
    connect(cal, &QCalendarWidget::clicked, this, [this, popup](const QDate &d) {
        bool ok = false;
        const QVariant old = value(&ok);
        // Choosing another day keeps the time already typed: 14:30 stays 14:30. When the text is
        // empty or cannot be read, the time becomes 00:00.
        if (m_kind == GridEditorKind::DateTime)
            setValue(QDateTime(d, ok && !old.isNull() ? old.toDateTime().time() : QTime(0, 0)));
        else
            setValue(d);
        popup->close();
        m_edit->setFocus();
    });
    popup->adjustSize();
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    cal->setFocus();
}

GridButtonEdit::GridButtonEdit(int buttons, QWidget *parent) : QWidget(parent)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    lay->addWidget(m_edit, 1);
    // There is at least one button, even for a count of 0 or less. The number sent with
    // buttonClicked is the order of creation, so it stays the same when createGridEditor moves the
    // first button to the left.
    for (int i = 0; i < std::max(1, buttons); ++i) {
        auto *b = new QToolButton(this);
        b->setText(i == 0 ? QStringLiteral("…") : QStringLiteral("▾"));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
        connect(b, &QToolButton::clicked, this, [this, i] { emit buttonClicked(i); });
        lay->addWidget(b);
        m_buttons << b;
    }
    setFocusProxy(m_edit);
}

// Translates a Delphi style edit mask into a Qt input mask, character by character. The mask has
// up to three sections divided by ";": the first is translated, the second is not used and the
// third gives the blank character. For example "!00/00;1;_" becomes "99/99;_": "!" is dropped,
// each "0" turns into "9", and "/" stays as it is.
QString editMaskToInputMask(const QString &mask)
{
    const QStringList parts = mask.split(QLatin1Char(';'));
    const QString body = parts.value(0);
    QString out;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        switch (c.unicode()) {
        case '!': break;
        // The two notations use these digits the other way round: "0" demands a digit in the
        // settings and "9" does so in Qt. Copying them unchanged would make required digits
        // optional and optional ones required.
        case '0': out += QLatin1Char('9'); break;
        case '9': out += QLatin1Char('0'); break;
        case '#': out += QLatin1Char('#'); break;
        case 'L': out += QLatin1Char('A'); break;
        case 'l': out += QLatin1Char('a'); break;
        case 'A': out += QLatin1Char('N'); break;
        case 'a': out += QLatin1Char('n'); break;
        case 'C': out += QLatin1Char('X'); break;
        case 'c': out += QLatin1Char('x'); break;
        case '>':
        case '<': out += c; break;
        case '\\':
            // The escaped character is taken along with its backslash and skipped, so it is not
            // translated as a mask character. A backslash at the very end has nothing to escape
            // and is dropped.
            if (i + 1 < body.size()) {
                out += QLatin1Char('\\');
                out += body.at(++i);
            }
            break;
        case '_': out += QLatin1Char(' '); break;
        default:
            // Qt's mask characters that are plain text in the settings' masks.
            if (QStringLiteral("AaNnXx90Dd#HhBb").contains(c))
                out += QLatin1Char('\\');
            out += c;
        }
    }
    // Only the first character is taken, because Qt allows a single blank character after the ";".
    if (parts.size() > 2 && !parts.at(2).isEmpty())
        out += QLatin1Char(';') + parts.at(2).left(1);
    return out;
}

// The number of marks is fixed, so the display does not give away the length of the text; an empty
// value stays visibly empty.
QString maskedText(const QVariant &value)
{
    return isNullValue(value) || value.toString().isEmpty() ? QString() : QStringLiteral("••••••••");
}

// Returns nullptr for the kinds that have no editor widget, so callers have to test the result.
// The widget is still empty; setGridEditorValue has to follow, as it also records the state that
// gridEditorChanged compares with.
QWidget *createGridEditor(const GridEditorOptions &opts, QWidget *parent)
{
    QWidget *w = nullptr;
    const GridEditorKind kind = gridEditorKindFor(opts.editorKind, opts.type);
    switch (kind) {
    case GridEditorKind::Check:
    case GridEditorKind::RowNumber:
    case GridEditorKind::Picture:
        return nullptr;
    case GridEditorKind::Pick: {
        auto *cb = new QComboBox(parent);
        cb->addItems(opts.pickItems);
        w = cb;
        break;
    }
    case GridEditorKind::Image: {
        auto *cb = new QComboBox(parent);
        // The value of each item travels as its item data: setGridEditorValue finds the item by
        // it, and gridEditorValue returns it instead of the description.
        for (const GridImageItem &it : opts.imageItems)
            cb->addItem(opts.images.value(it.imageIndex), it.description, it.value);
        w = cb;
        break;
    }
    case GridEditorKind::Date:
    case GridEditorKind::DateTime:
    case GridEditorKind::Time:
        w = new GridDateEdit(kind, opts.seconds, parent);
        break;
    case GridEditorKind::Memo: {
        auto *pe = new QPlainTextEdit(parent);
        // Tab moves on to the next widget instead of putting a tab character into the memo.
        pe->setTabChangesFocus(true);
        w = pe;
        break;
    }
    case GridEditorKind::Button: {
        w = new GridButtonEdit(opts.buttonCount, parent);
        break;
    }
    case GridEditorKind::Lookup:
        w = new GridLookupEdit(opts.lookup, parent);
        break;
    case GridEditorKind::Calc:
        w = new GridCalcEdit(parent);
        break;
    case GridEditorKind::Number:
    case GridEditorKind::Currency: {
        auto *le = new QLineEdit(parent);
        le->setValidator(numberValidator(opts.type, le));
        le->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        w = le;
        break;
    }
    case GridEditorKind::Text:
    case GridEditorKind::Hyperlink: {
        auto *le = new QLineEdit(parent);
        if (opts.password)
            le->setEchoMode(QLineEdit::Password);
        if (opts.maxLength > 0)
            le->setMaxLength(opts.maxLength);
        if (!opts.editMask.isEmpty())
            le->setInputMask(editMaskToInputMask(opts.editMask));
        // A numeric field whose kind is still Text gets the same input check and alignment as the
        // Number kind.
        if (isNumericField(opts.type)) {
            le->setValidator(numberValidator(opts.type, le));
            le->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        w = le;
        break;
    }
    }
    if (w && opts.firstButtonLeft)
        placeFirstButtonLeft(w);
    // Editors with a reachable line edit are only made read-only, so their text can still be
    // selected and copied. The others, such as combo boxes and memos, are disabled as a whole.
    if (w && opts.readOnly) {
        if (auto *le = qobject_cast<QLineEdit *>(w))
            le->setReadOnly(true);
        else if (auto *ce = qobject_cast<GridCalcEdit *>(w))
            ce->lineEdit()->setReadOnly(true);
        else if (auto *be = qobject_cast<GridButtonEdit *>(w))
            be->lineEdit()->setReadOnly(true);
        else if (auto *de = qobject_cast<GridDateEdit *>(w))
            de->lineEdit()->setReadOnly(true);
        else
            w->setEnabled(false);
    }
    return w;
}

void setGridEditorValue(QWidget *editor, const GridEditorOptions &opts, const QVariant &value)
{
    if (auto *cb = qobject_cast<QComboBox *>(editor)) {
        if (opts.editorKind == GridEditorKind::Image) {
            // The value is looked for as text first and then in its own type, so a number finds
            // its item when the item values are texts. When neither is found the index is -1 and
            // no item is shown as chosen.
            const int i = cb->findData(value.toString());
            cb->setCurrentIndex(i >= 0 ? i : cb->findData(value));
        } else {
            int i = cb->findText(value.toString());
            if (i < 0 && !isNullValue(value)) {
                // A value outside the list is shown as it is and stays unless another is chosen.
                cb->insertItem(0, value.toString());
                i = 0;
            }
            // A null that is not in the list leaves the index at -1, which gridEditorValue reads
            // back as null.
            cb->setCurrentIndex(i);
        }
    } else if (auto *de = qobject_cast<GridDateEdit *>(editor)) {
        de->setValue(value);
    } else if (auto *lk = qobject_cast<GridLookupEdit *>(editor)) {
        lk->setValue(value);
        lk->lineEdit()->selectAll();
    } else if (auto *ce = qobject_cast<GridCalcEdit *>(editor)) {
        ce->lineEdit()->setText(numberEditText(value, opts.type));
        ce->lineEdit()->selectAll();
    } else if (auto *pe = qobject_cast<QPlainTextEdit *>(editor)) {
        pe->setPlainText(value.toString());
    } else if (auto *be = qobject_cast<GridButtonEdit *>(editor)) {
        be->lineEdit()->setText(value.toString());
    } else if (auto *le = qobject_cast<QLineEdit *>(editor)) {
        if (isNumericField(opts.type) || opts.editorKind == GridEditorKind::Number || opts.editorKind == GridEditorKind::Currency) {
            le->setText(numberEditText(value, opts.type));
        } else {
            le->setText(value.toString());
        }
        le->selectAll();
    }
    // This has to come last: the state is taken from what the editor shows, after masks, number
    // formats and added list items have had their effect. Rewriting a value for display therefore
    // does not count as a change by the user.
    editor->setProperty(kStartState, editorState(editor));
}

// An editor that was never filled by setGridEditorValue has no recorded state and counts as
// changed.
bool gridEditorChanged(QWidget *editor)
{
    const QVariant start = editor->property(kStartState);
    return !start.isValid() || start.toString() != editorState(editor);
}

bool gridValuesEqual(const QVariant &a, const QVariant &b, FieldType type)
{
    // In a text field, and in one of unknown type, an empty text and a null are two different
    // values. In the other fields an empty text holds nothing and equals null.
    const bool textField = isTextField(type) || type == FieldType::Unknown;
    const bool na = !a.isValid() || a.isNull() || (!textField && isNullValue(a));
    const bool nb = !b.isValid() || b.isNull() || (!textField && isNullValue(b));
    // Two nulls are equal, and a null equals nothing else.
    if (na || nb)
        return na == nb;
    if (textField)
        return a.toString() == b.toString();
    const DataField field{QString(), type, 0, false};
    QVariant ta, tb;
    // Both sides are brought to the field type first, so that "10" and 10 in an Integer field are
    // compared as numbers. If either does not convert, the texts decide.
    if (!coerceToField(field, a, ta) || !coerceToField(field, b, tb))
        return a.toString() == b.toString();
    return ta == tb;
}

// With ok false the returned null means an entry that could not be read, not an emptied field, and
// must not be stored. Only date editors and whole number fields report this; the other editors
// leave ok true.
QVariant gridEditorValue(QWidget *editor, const GridEditorOptions &opts, bool *ok)
{
    if (ok)
        *ok = true;
    if (auto *cb = qobject_cast<QComboBox *>(editor)) {
        // No item chosen is null, which differs from a chosen item with an empty text.
        if (cb->currentIndex() < 0)
            return QVariant();
        return opts.editorKind == GridEditorKind::Image ? cb->currentData() : QVariant(cb->currentText());
    }
    if (auto *de = qobject_cast<GridDateEdit *>(editor))
        return de->value(ok);
    if (auto *lk = qobject_cast<GridLookupEdit *>(editor))
        return lk->value();
    if (auto *ce = qobject_cast<GridCalcEdit *>(editor)) {
        const QString s = ce->lineEdit()->text();
        // The calculator's entry is handed on as text, with blanks alone meaning null; turning it
        // into a number is left to the caller.
        return s.trimmed().isEmpty() ? QVariant() : QVariant(s);
    }
    if (auto *pe = qobject_cast<QPlainTextEdit *>(editor))
        return pe->toPlainText();
    if (auto *be = qobject_cast<GridButtonEdit *>(editor))
        return be->lineEdit()->text();
    if (auto *le = qobject_cast<QLineEdit *>(editor)) {
        const QString s = le->text();
        // Blanks are a value in a text field but mean null in any other.
        if (s.trimmed().isEmpty() && !isTextField(opts.type))
            return QVariant();
        // With an edit mask the text may contain the mask's fixed characters, so it is returned as
        // text and not parsed as a number. Fractions come back as text as well.
        if (isWholeNumberField(opts.type) && opts.editMask.isEmpty())
            return wholeNumberOf(s, ok);
        return s;
    }
    return QVariant();
}

bool openGridHyperlink(const QString &text)
{
    // Only web and mail links leave the program; a text without a scheme is a web address.
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // A mail link has no "://" and needs its own test, or it would be turned into a web address.
    if (!t.contains(QStringLiteral("://")) && !t.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        t.prepend(QStringLiteral("http://"));
    const QUrl url(t, QUrl::StrictMode);
    static const QStringList allowed = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                        QStringLiteral("mailto")};
    if (!url.isValid() || !allowed.contains(url.scheme().toLower()))
        return false;
    return QDesktopServices::openUrl(url);
}

// Gives the text the editor would show for a value, by filling a temporary editor that is never
// displayed and is deleted on return. Kinds without an editor fall back to the display text.
QString gridEditText(const GridEditorOptions &opts, const QVariant &value, const QString &displayText)
{
    const std::unique_ptr<QWidget> editor(createGridEditor(opts, nullptr));
    if (!editor)
        return displayText;
    setGridEditorValue(editor.get(), opts, value);
    return gridEditorText(editor.get());
}

QString gridEditorText(QWidget *editor)
{
    if (auto *cb = qobject_cast<QComboBox *>(editor))
        return cb->currentText();
    if (auto *de = qobject_cast<GridDateEdit *>(editor))
        return de->text();
    // This is the text as typed, which need not belong to the value that the lookup currently
    // holds.
    if (auto *lk = qobject_cast<GridLookupEdit *>(editor))
        return lk->lineEdit()->text();
    if (auto *ce = qobject_cast<GridCalcEdit *>(editor))
        return ce->lineEdit()->text();
    if (auto *pe = qobject_cast<QPlainTextEdit *>(editor))
        return pe->toPlainText();
    if (auto *be = qobject_cast<GridButtonEdit *>(editor))
        return be->lineEdit()->text();
    if (auto *le = qobject_cast<QLineEdit *>(editor))
        return le->text();
    return QString();
}

// Two booleans are compared with each other, so a column whose checked value is false works the
// other way round. With a checked value of another type the texts are compared, so the number 1
// matches the text "1". Null is never checked.
bool isCheckedValue(const GridEditorOptions &opts, const QVariant &value)
{
    if (isNullValue(value))
        return false;
    if (opts.checkedValue.typeId() == QMetaType::Bool && value.typeId() == QMetaType::Bool)
        return value.toBool() == opts.checkedValue.toBool();
    if (opts.checkedValue.typeId() == QMetaType::Bool)
        return value.toBool();
    return value.toString() == opts.checkedValue.toString();
}

QVariant toggledCheckValue(const GridEditorOptions &opts, const QVariant &current)
{
    // Whatever is not the checked value counts as unchecked, null and unknown values included, so
    // the first toggle of an empty cell gives the checked value.
    return isCheckedValue(opts, current) ? opts.uncheckedValue : opts.checkedValue;
}
