#pragma once
// The newer pick edit: a drop-down of fixed texts bound to a field, the
// picked text written into the field at once. Read-only it stays readable
// in the information colour, opens no list and is out of the tab order.
#include "qdl_controls.h"

class TqdlcxDBPickEdit : public TqdlDBPickEdit
{
    Q_OBJECT
public:
    explicit TqdlcxDBPickEdit(QWidget *Parent = nullptr);
    void showPopup() override;

protected:
    void ApplyReadOnly(bool Value) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;
};
