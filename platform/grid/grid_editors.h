#pragma once
// In-place editors of the grid kit: one per editor kind, shared by the grid,
// the tree list and the vertical grid.
#include "grid_types.h"
#include <QIcon>
#include <QWidget>

class QLineEdit;
class QToolButton;

struct GridEditorOptions
{
    GridEditorKind kind = GridEditorKind::Text;
    FieldType type = FieldType::Unknown;
    QStringList pickItems;
    QList<GridImageItem> imageItems;
    QList<QIcon> images;
    int maxLength = 0;
    int buttonCount = 1;
    QString editMask;   // the settings' mask syntax, e.g. "!9999999999;1;_"
    QVariant checkedValue = true;
    QVariant uncheckedValue = false;
    bool readOnly = false;
};

// A text box with buttons at its right (reference choosers, file choosers).
class GridButtonEdit : public QWidget
{
    Q_OBJECT
public:
    explicit GridButtonEdit(int buttons, QWidget *parent = nullptr);
    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *button(int i) const { return m_buttons.value(i); }
    int buttonCount() const { return m_buttons.size(); }
    void click(int i) { emit buttonClicked(i); }

signals:
    void buttonClicked(int index);

private:
    QLineEdit *m_edit;
    QList<QToolButton *> m_buttons;
};

// The settings' edit mask as a Qt input mask: "0" and "9" swap meaning
// (required and optional digits), "L"/"l" letters, "A"/"a" letters and
// digits, "C"/"c" any character; "!" is dropped, the blank character kept.
QString editMaskToInputMask(const QString &mask);

// Null for kinds that are edited without an editor (check boxes, numbering).
QWidget *createGridEditor(const GridEditorOptions &opts, QWidget *parent);
void setGridEditorValue(QWidget *editor, const GridEditorOptions &opts, const QVariant &value);
QVariant gridEditorValue(QWidget *editor, const GridEditorOptions &opts);
// The editor's own text, as the user sees it.
QString gridEditorText(QWidget *editor);
// The value a check box gets when clicked.
QVariant toggledCheckValue(const GridEditorOptions &opts, const QVariant &current);
bool isCheckedValue(const GridEditorOptions &opts, const QVariant &value);
