#pragma once
// The rest of the own data-aware editor family (qdl_controls.h holds the
// bases): the masked and time editors of the older line, the four editors of
// the newer line, which write every change to the record at once, and the
// labelled editors, whose caption label follows the editor.
#include "qdl_controls.h"
#include <QPointer>

// ---- the older line

// Text typed over an edit mask (EditMask in the settings' notation: "0" and
// "9" optional and required digits, see editMaskToInputMask).
class TqdlDBMaskEdit : public TqdlDBEdit
{
    Q_OBJECT
    Q_PROPERTY(QString EditMask READ EditMask WRITE SetEditMask)
public:
    explicit TqdlDBMaskEdit(QWidget *Parent = nullptr);
    QString EditMask() const { return m_mask; }
    void SetEditMask(const QString &Mask);

private:
    QString m_mask;
};

// A time of day in hours and minutes (the fraction of a TDateTime).
class TqdlDBTimeEdit : public QTimeEdit, public TqdlDataControl
{
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(QString SelectFieldRefresh MEMBER SelectFieldRefresh)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
public:
    explicit TqdlDBTimeEdit(QWidget *Parent = nullptr);
    void LoadValue() override;

protected:
    void ApplyReadOnly(bool Value) override;
    bool UsesLayout() const override { return false; }
    bool HonoursTabStopFreeze() const override { return false; }
    // Tab leaves the editor; the cursor keys move between hours and minutes.
    bool focusNextPrevChild(bool Next) override { return QWidget::focusNextPrevChild(Next); }
};

// ---- the newer line: every change goes to the record at once

class TqdlcxDBEdit : public TqdlDBEdit
{
    Q_OBJECT
public:
    explicit TqdlcxDBEdit(QWidget *Parent = nullptr);
};

class TqdlcxDBMaskEdit : public TqdlDBMaskEdit
{
    Q_OBJECT
public:
    explicit TqdlcxDBMaskEdit(QWidget *Parent = nullptr);
};

class TqdlcxDBCheckEdit : public TqdlDBCheckEdit
{
    Q_OBJECT
public:
    using TqdlDBCheckEdit::TqdlDBCheckEdit;
};

// IsEnglish is kept with the editor's settings but switches nothing.
class TqdlcxDBDateEdit : public TqdlDBDateEdit
{
    Q_OBJECT
public:
    explicit TqdlcxDBDateEdit(QWidget *Parent = nullptr);
};

// ---- labelled editors

// The caption of a labelled editor; it takes the size of its caption.
class TBoundLabel2 : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE SetCaption)
public:
    explicit TBoundLabel2(QWidget *Parent = nullptr) : QLabel(Parent) {}
    void SetCaption(const QString &Text);
};

enum TLabelPosition : int { lpAbove = 0, lpBelow = 1, lpLeft = 2, lpRight = 3 };

// The label of one editor: made with the editor, placed beside it at
// LabelSpacing pixels and moved with it, in the editor's parent, enabled,
// shown and laid out in the editor's direction as the editor is. The editor
// frees it; freed elsewhere, it is forgotten.
class TEditLabelFollower : public QObject
{
public:
    explicit TEditLabelFollower(QWidget *Editor);
    ~TEditLabelFollower() override;
    TBoundLabel2 *Label() const { return m_label; }
    TLabelPosition Position() const { return m_position; }
    void SetPosition(TLabelPosition Value);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int Value);
    // Moves the label to its place, keeping its size.
    void Place();

protected:
    bool eventFilter(QObject *Object, QEvent *Event) override;

private:
    void followParent();
    QWidget *m_editor;
    QPointer<TBoundLabel2> m_label;
    TLabelPosition m_position = lpAbove;
    int m_spacing = 3;
};

#define QDL_LABELED_CLASS(Name, Base)                                                                        \
    class Name : public Base                                                                                 \
    {                                                                                                        \
        Q_OBJECT                                                                                             \
        Q_PROPERTY(TBoundLabel2 *EditLabel READ EditLabel)                                                   \
        Q_PROPERTY(int LabelPosition READ LabelPositionValue WRITE SetLabelPositionValue)                    \
        Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)                                 \
    public:                                                                                                  \
        explicit Name(QWidget *Parent = nullptr) : Base(Parent), m_follower(new TEditLabelFollower(this)) {} \
        TBoundLabel2 *EditLabel() const { return m_follower->Label(); }                                      \
        TLabelPosition LabelPosition() const { return m_follower->Position(); }                              \
        void SetLabelPosition(TLabelPosition Value) { m_follower->SetPosition(Value); }                      \
        int LabelPositionValue() const { return m_follower->Position(); }                                    \
        void SetLabelPositionValue(int Value) { m_follower->SetPosition(TLabelPosition(Value)); }            \
        int LabelSpacing() const { return m_follower->Spacing(); }                                           \
        void SetLabelSpacing(int Value) { m_follower->SetSpacing(Value); }                                   \
                                                                                                             \
    private:                                                                                                 \
        TEditLabelFollower *m_follower;                                                                      \
    };

QDL_LABELED_CLASS(TqdlDBEditLabeled, TqdlDBEdit)
QDL_LABELED_CLASS(TqdlDBButtonEditLabeled, TqdlDBButtonEdit)
QDL_LABELED_CLASS(TqdlDBCurrencyEditLabeled, TqdlDBCurrencyEdit)
QDL_LABELED_CLASS(TqdlDBMaskEditLabeled, TqdlDBMaskEdit)
QDL_LABELED_CLASS(TqdlDBMemoLabeled, TqdlDBMemo)
QDL_LABELED_CLASS(TqdlDBPickEditLabeled, TqdlDBPickEdit)
QDL_LABELED_CLASS(TqdlDBTimeEditLabeled, TqdlDBTimeEdit)
QDL_LABELED_CLASS(TqdlDBDateEditLabeled, TqdlDBDateEdit)
