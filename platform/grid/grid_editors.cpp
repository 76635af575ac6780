#include "grid_editors.h"
#include "grid_format.h"
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTimeEdit>
#include <QToolButton>

namespace {
const QDate kNoDate(1899, 12, 30); // shown as an empty box

bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}
} // namespace

GridButtonEdit::GridButtonEdit(int buttons, QWidget *parent) : QWidget(parent)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    lay->addWidget(m_edit, 1);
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

QString editMaskToInputMask(const QString &mask)
{
    const QStringList parts = mask.split(QLatin1Char(';'));
    const QString body = parts.value(0);
    QString out;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        switch (c.unicode()) {
        case '!': break;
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
    if (parts.size() > 2 && !parts.at(2).isEmpty())
        out += QLatin1Char(';') + parts.at(2).left(1);
    return out;
}

QWidget *createGridEditor(const GridEditorOptions &opts, QWidget *parent)
{
    QWidget *w = nullptr;
    switch (opts.kind) {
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
        for (const GridImageItem &it : opts.imageItems)
            cb->addItem(opts.images.value(it.imageIndex), it.description, it.value);
        w = cb;
        break;
    }
    case GridEditorKind::Date: {
        auto *de = new QDateEdit(parent);
        de->setCalendarPopup(true);
        de->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        de->setMinimumDate(kNoDate);
        de->setSpecialValueText(QStringLiteral(" "));
        w = de;
        break;
    }
    case GridEditorKind::Time: {
        auto *te = new QTimeEdit(parent);
        te->setDisplayFormat(QStringLiteral("HH:mm"));
        w = te;
        break;
    }
    case GridEditorKind::Memo: {
        auto *pe = new QPlainTextEdit(parent);
        pe->setTabChangesFocus(true);
        w = pe;
        break;
    }
    case GridEditorKind::Button: {
        w = new GridButtonEdit(opts.buttonCount, parent);
        break;
    }
    case GridEditorKind::Number:
    case GridEditorKind::Currency: {
        auto *le = new QLineEdit(parent);
        // Digits, sign and the decimal separator only.
        le->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[-+]?[0-9\\s\u00A0]*[.,]?[0-9]*")), le));
        le->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        w = le;
        break;
    }
    case GridEditorKind::Text:
    case GridEditorKind::Hyperlink: {
        auto *le = new QLineEdit(parent);
        if (opts.maxLength > 0)
            le->setMaxLength(opts.maxLength);
        if (!opts.editMask.isEmpty())
            le->setInputMask(editMaskToInputMask(opts.editMask));
        if (isNumericField(opts.type)) {
            le->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[-+]?[0-9\\s\u00A0]*[.,]?[0-9]*")), le));
            le->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        w = le;
        break;
    }
    }
    if (w && opts.readOnly) {
        if (auto *le = qobject_cast<QLineEdit *>(w))
            le->setReadOnly(true);
        else if (auto *be = qobject_cast<GridButtonEdit *>(w))
            be->lineEdit()->setReadOnly(true);
        else
            w->setEnabled(false);
    }
    return w;
}

void setGridEditorValue(QWidget *editor, const GridEditorOptions &opts, const QVariant &value)
{
    if (auto *cb = qobject_cast<QComboBox *>(editor)) {
        if (opts.kind == GridEditorKind::Image)
            cb->setCurrentIndex(cb->findData(value.toString()) >= 0 ? cb->findData(value.toString())
                                                                    : cb->findData(value));
        else
            cb->setCurrentIndex(cb->findText(value.toString()));
    } else if (auto *de = qobject_cast<QDateEdit *>(editor)) {
        const QDate d = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        de->setDate(isNullValue(value) || !d.isValid() ? kNoDate : d);
    } else if (auto *te = qobject_cast<QTimeEdit *>(editor)) {
        const QTime t = value.typeId() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        te->setTime(t.isValid() ? t : QTime(0, 0));
    } else if (auto *pe = qobject_cast<QPlainTextEdit *>(editor)) {
        pe->setPlainText(value.toString());
    } else if (auto *be = qobject_cast<GridButtonEdit *>(editor)) {
        be->lineEdit()->setText(value.toString());
    } else if (auto *le = qobject_cast<QLineEdit *>(editor)) {
        if (isNumericField(opts.type) || opts.kind == GridEditorKind::Number || opts.kind == GridEditorKind::Currency) {
            le->setText(isNullValue(value) ? QString() : FloatToStr(value.toDouble()));
        } else {
            le->setText(value.toString());
        }
        le->selectAll();
    }
}

QVariant gridEditorValue(QWidget *editor, const GridEditorOptions &opts)
{
    if (auto *cb = qobject_cast<QComboBox *>(editor)) {
        if (cb->currentIndex() < 0)
            return QVariant();
        return opts.kind == GridEditorKind::Image ? cb->currentData() : QVariant(cb->currentText());
    }
    if (auto *de = qobject_cast<QDateEdit *>(editor))
        return de->date() == kNoDate ? QVariant(QMetaType::fromType<QDate>()) : QVariant(de->date());
    if (auto *te = qobject_cast<QTimeEdit *>(editor))
        return te->time();
    if (auto *pe = qobject_cast<QPlainTextEdit *>(editor))
        return pe->toPlainText();
    if (auto *be = qobject_cast<GridButtonEdit *>(editor))
        return be->lineEdit()->text();
    if (auto *le = qobject_cast<QLineEdit *>(editor)) {
        const QString s = le->text();
        if (s.trimmed().isEmpty() && !isTextField(opts.type))
            return QVariant();
        return s;
    }
    return QVariant();
}

QString gridEditorText(QWidget *editor)
{
    if (auto *cb = qobject_cast<QComboBox *>(editor))
        return cb->currentText();
    if (auto *de = qobject_cast<QDateEdit *>(editor))
        return de->date() == kNoDate ? QString() : de->text();
    if (auto *te = qobject_cast<QTimeEdit *>(editor))
        return te->text();
    if (auto *pe = qobject_cast<QPlainTextEdit *>(editor))
        return pe->toPlainText();
    if (auto *be = qobject_cast<GridButtonEdit *>(editor))
        return be->lineEdit()->text();
    if (auto *le = qobject_cast<QLineEdit *>(editor))
        return le->text();
    return QString();
}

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
    return isCheckedValue(opts, current) ? opts.uncheckedValue : opts.checkedValue;
}
