/*
 * Narrows the base pick edit for read-only use: the background colour follows the state, and
 * popup, keys and wheel reach the base class just when a change is allowed.
 */
#include "qdl_cx_db_pick_edit.h"
#include <QKeyEvent>
#include <QWheelEvent>


TqdlcxDBPickEdit::TqdlcxDBPickEdit(QWidget *Parent) : TqdlDBPickEdit(Parent) { ApplyReadOnly(false); }

void TqdlcxDBPickEdit::ApplyReadOnly(bool Value)
{
    QPalette p = palette();
    // Both roles are set, so a style painting with either shows the colour.
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button})
        p.setColor(role, ReadOnlyColor(Value));
    setPalette(p);
}

void TqdlcxDBPickEdit::showPopup()
{
    if (!ReadOnly())
        TqdlDBPickEdit::showPopup();
}

void TqdlcxDBPickEdit::keyPressEvent(QKeyEvent *Event)
{
    // A read-only edit lets Tab and Escape through and changes nothing.
    if (ReadOnly() && Event->key() != Qt::Key_Tab && Event->key() != Qt::Key_Backtab && Event->key() != Qt::Key_Escape) {
        Event->ignore();
        return;
    }
    TqdlDBPickEdit::keyPressEvent(Event);
}

void TqdlcxDBPickEdit::wheelEvent(QWheelEvent *Event)
{
    if (ReadOnly()) {
        // Ignored, the event passes to the parent widget, which can scroll.
        Event->ignore();
        return;
    }
    TqdlDBPickEdit::wheelEvent(Event);
}
