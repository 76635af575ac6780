#pragma once
// In-place editors of the grid kit: one per editor kind, shared by the grid,
// the tree list and the vertical grid.
#include "grid_popup_editors.h"
#include "grid_types.h"
#include <QIcon>
#include <QWidget>

class QLineEdit;
class QToolButton;

// The settings an in-place editor is made from. The vertical grid's rows
// carry them as they are.
struct GridEditorOptions
{
    GridEditorKind editorKind = GridEditorKind::Text;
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
    bool seconds = true;  // time editors: hours, minutes and seconds, else hours and minutes
    bool firstButtonLeft = false; // the first button at the left of the text
    bool password = false;        // a text typed and shown masked
    GridLookupSettings lookup;
};

// What a masked value shows: the same mask for every value that is not empty.
QString maskedText(const QVariant &value);

// The editor a kind opens on a field of a type: a text editor on a date,
// time, date-time, memo or boolean field becomes that field's editor, and a
// date editor on a date-time field a date-time editor (it keeps the time).
GridEditorKind gridEditorKindFor(GridEditorKind kind, FieldType type);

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

// Date, time and date-time: a masked text box ("dd.MM.yyyy", "HH:mm:ss",
// both) whose empty text is no value; dates have a calendar button.
class GridDateEdit : public QWidget
{
    Q_OBJECT
public:
    GridDateEdit(GridEditorKind kind, bool seconds, QWidget *parent = nullptr);
    GridEditorKind kind() const { return m_kind; }
    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *button() const { return m_button; }
    void setValue(const QVariant &value);
    // Null for an empty box; false in ok for a text that is no date or time.
    QVariant value(bool *ok = nullptr) const;
    QString text() const; // empty when no digit was typed
    void showCalendar();

private:
    GridEditorKind m_kind;
    bool m_seconds;
    QLineEdit *m_edit;
    QToolButton *m_button = nullptr;
};

// The settings' edit mask as a Qt input mask: "0" and "9" swap meaning
// (required and optional digits), "L"/"l" letters, "A"/"a" letters and
// digits, "C"/"c" any character; "!" is dropped, the blank character kept.
QString editMaskToInputMask(const QString &mask);

// Null for kinds that are edited without an editor (check boxes, numbering).
QWidget *createGridEditor(const GridEditorOptions &opts, QWidget *parent);
void setGridEditorValue(QWidget *editor, const GridEditorOptions &opts, const QVariant &value);
// The editor's value; false in ok when its text is no value of the kind
// (a date that does not exist).
QVariant gridEditorValue(QWidget *editor, const GridEditorOptions &opts, bool *ok = nullptr);
// The editor's own text, as the user sees it.
QString gridEditorText(QWidget *editor);
// The text an editor of the options would show for the value (the display
// text for kinds edited without an editor).
QString gridEditText(const GridEditorOptions &opts, const QVariant &value, const QString &displayText);
// Opens a hyperlink value: web and mail links only, a text without a scheme
// as a web address. False when it is no such link or cannot be opened.
bool openGridHyperlink(const QString &text);
// Whether the user changed anything since setGridEditorValue: an editor
// left alone writes nothing back.
bool gridEditorChanged(QWidget *editor);
// Two values of a field are the same value ("1234,50" and 1234.5 in a
// currency field; null and an empty text outside text fields).
bool gridValuesEqual(const QVariant &a, const QVariant &b, FieldType type);
// The value a check box gets when clicked.
QVariant toggledCheckValue(const GridEditorOptions &opts, const QVariant &current);
bool isCheckedValue(const GridEditorOptions &opts, const QVariant &value);
