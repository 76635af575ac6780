/*
 * Adds mask and time input to the data-aware editors, switches the newer variants to immediate
 * posting and keeps caption labels beside their editors. A field's value reaches the widget
 * through LoadValue, and a time the user changes goes back through Post, with m_loading separating
 * the two directions. A label follower belongs to its editor while the label sits in the editor's
 * parent, so it watches both for events.
 */
#include "qdl_editors.h"
#include "conventions.h"
#include <QEvent>

// ---- TqdlDBMaskEdit

TqdlDBMaskEdit::TqdlDBMaskEdit(QWidget *Parent) : TqdlDBEdit(Parent) { TabStopFreeze = false; }

void TqdlDBMaskEdit::SetEditMask(const QString &Mask)
{
    m_mask = Mask;
    setInputMask(Mask.isEmpty() ? QString() : editMaskToInputMask(Mask));
    // Setting an input mask makes QLineEdit rework its text, so the field's value is shown again
    // under the new mask.
    LoadValue();
}

// ---- TqdlDBTimeEdit

TqdlDBTimeEdit::TqdlDBTimeEdit(QWidget *Parent) : QTimeEdit(Parent), TqdlDataControl(this)
{
    Watch(this);
    setDisplayFormat(QStringLiteral("HH:mm"));
    // The time is posted as a fraction of a day: 06:00 is 21600000 ms, divided by 86400000 gives
    // 0.25. Changes made by LoadValue are not posted back.
    connect(this, &QTimeEdit::timeChanged, this, [this](const QTime &t) {
        if (!m_loading)
            Post(t.msecsSinceStartOfDay() / 86400000.0);
    });
}

void TqdlDBTimeEdit::LoadValue()
{
    m_loading = true;
    setTime(dt::toDateTime(FieldValue().toDouble()).time());
    m_loading = false;
}

void TqdlDBTimeEdit::ApplyReadOnly(bool Value)
{
    setReadOnly(Value);
    setButtonSymbols(Value ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
    QPalette p = palette();
    p.setColor(QPalette::Base, ReadOnlyColor(Value));
    setPalette(p);
}

// ---- the newer line

TqdlcxDBEdit::TqdlcxDBEdit(QWidget *Parent) : TqdlDBEdit(Parent) { ImmediatePost = true; }

TqdlcxDBMaskEdit::TqdlcxDBMaskEdit(QWidget *Parent) : TqdlDBMaskEdit(Parent) { ImmediatePost = true; }

TqdlcxDBDateEdit::TqdlcxDBDateEdit(QWidget *Parent) : TqdlDBDateEdit(Parent) { m_immediatePost = true; }

// ---- labels

void TBoundLabel2::SetCaption(const QString &Text)
{
    setText(Text);
    adjustSize();
}

TEditLabelFollower::TEditLabelFollower(QWidget *Editor) : QObject(Editor), m_editor(Editor)
{
    m_label = new TBoundLabel2(Editor->parentWidget());
    m_label->setObjectName(QStringLiteral("SubLabel"));
    m_label->setBuddy(Editor);
    m_label->adjustSize();
    m_label->installEventFilter(this);
    Editor->installEventFilter(this);
    followParent();
}

// The editor's parent may have freed the label first; the QPointer is then null and nothing is
// deleted.
TEditLabelFollower::~TEditLabelFollower() { delete m_label; }

void TEditLabelFollower::SetPosition(TLabelPosition Value)
{
    if (!m_label)
        return;
    m_position = Value;
    Place();
}

void TEditLabelFollower::SetSpacing(int Value)
{
    m_spacing = Value;
    Place();
}

// Both widgets share the parent's coordinates. With the editor at (100, 50) sized 80 x 24, a label
// of 40 x 16 and spacing 3, lpAbove gives (100, 31) and lpLeft gives (57, 54).
void TEditLabelFollower::Place()
{
    if (!m_label)
        return;
    const QRect e = m_editor->geometry();
    const QSize l = m_label->size();
    QPoint at;
    switch (m_position) {
    case lpAbove: at = QPoint(e.left(), e.top() - l.height() - m_spacing); break;
    case lpBelow: at = QPoint(e.left(), e.top() + e.height() + m_spacing); break;
    case lpLeft: at = QPoint(e.left() - l.width() - m_spacing, e.top() + (e.height() - l.height()) / 2); break;
    case lpRight: at = QPoint(e.left() + e.width() + m_spacing, e.top() + (e.height() - l.height()) / 2); break;
    }
    m_label->move(at);
}

void TEditLabelFollower::followParent()
{
    if (!m_label)
        return;
    if (m_label->parentWidget() != m_editor->parentWidget())
        m_label->setParent(m_editor->parentWidget());
    // Must follow setParent, which hides the widget. isHidden stays false for an editor that is
    // merely waiting for its window to be shown.
    m_label->setVisible(m_editor->parentWidget() && !m_editor->isHidden());
    m_label->setEnabled(m_editor->isEnabled());
    m_label->setLayoutDirection(m_editor->layoutDirection());
    Place();
}

// Returns false throughout, so events still reach their receivers. Place only moves the label, so
// handling its Resize cannot trigger another one.
bool TEditLabelFollower::eventFilter(QObject *Object, QEvent *Event)
{
    if (!m_label)
        return false;
    if (Object == m_label) {
        // A label sized anew (its caption) keeps its place beside the editor.
        if (Event->type() == QEvent::Resize)
            Place();
        return false;
    }
    switch (Event->type()) {
    case QEvent::Move:
    case QEvent::Resize: Place(); break;
    case QEvent::ParentChange: followParent(); break;
    case QEvent::EnabledChange: m_label->setEnabled(m_editor->isEnabled()); break;
    case QEvent::ShowToParent: m_label->setVisible(m_editor->parentWidget() != nullptr); break;
    case QEvent::HideToParent: m_label->hide(); break;
    case QEvent::LayoutDirectionChange: m_label->setLayoutDirection(m_editor->layoutDirection()); break;
    default: break;
    }
    return false;
}
