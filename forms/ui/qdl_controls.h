#pragma once
// The program's own data-aware editors. Each is bound to a field (a property
// path) of a record (TFormBinder) and adds a uniform read-only look, the
// refreshing of dependent fields when the user leaves it, an optional switch
// to the English keyboard layout while typing, and the choosing of a
// referenced record. The plain classes at the end have no behaviour of their
// own: the filter builders create and recognise editors by these classes.
#include "form_binder.h"
#include "grid_editors.h"
#include "mem_table.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimeEdit>
#include <functional>
#include <memory>

class QToolButton;

// ---- shared routines

// The tool-tip background for read-only editors, the window colour otherwise.
QColor ReadOnlyColor(bool ReadOnly);
// The keyboard layout switch. This platform offers no portable way to change
// the layout, so both hooks start empty (nothing happens); a desktop that can
// switch installs them.
struct TKeyboardLayoutHooks
{
    std::function<QString()> Current;
    std::function<void(const QString &Layout)> Activate;
};
TKeyboardLayoutHooks &KeyboardLayoutHooks();
void SwitchToEnglishLayout();
void RestoreKeyboardLayout(const QString &Layout);
// Entering an editor of a record in edit state with IsEnglish: the layout is
// remembered (one value for the whole program) and English switched on.
void EditEnterLayout(QWidget *Sender, IFormDataSource *DataSource, bool IsEnglish);
// Leaving an editor of a record in edit state: RefreshField is assigned again;
// then SelectFieldRefresh ("1" reopens the record, else fields assigned
// again; nothing when empty). With IsEnglish the layout remembered on entry
// comes back however the refresh ends, an empty SelectFieldRefresh and an
// error included.
void EditExitRefresh(QWidget *Sender, IFormDataSource *DataSource, const QString &SelectFieldRefresh,
                     const QString &RefreshField, bool IsEnglish);

// ---- the common part of the data-aware editors

class TqdlDataControl
{
public:
    explicit TqdlDataControl(QWidget *Self);
    virtual ~TqdlDataControl();

    void SetDataSource(TFormBinder *DataSource, const QString &DataField);
    TFormBinder *DataSource() const { return m_binder; }
    QString DataField() const { return m_field; }
    void SetDataField(const QString &Field) { SetDataSource(m_binder, Field); }

    bool ReadOnly() const { return m_readOnly; }
    // Read-only state, colour, tab stop (kept off with TabStopFreeze) and buttons.
    void SetReadOnly(bool Value);

    QString SelectFieldRefresh;
    bool IsEnglish = false;
    bool TabStopFreeze = false;
    // A window's own handlers of entering and leaving the editor; when set
    // they replace the built-in layout switch and refresh.
    std::function<void()> OnEnter, OnExit;

    // Shows the field's value.
    virtual void LoadValue() = 0;
    // Hands a value still being typed to the record (the window is about to close).
    virtual void PostPending() {}

protected:
    virtual void ApplyReadOnly(bool Value) = 0;
    // Whether TabStopFreeze keeps a frozen editor out of the tab order when
    // it becomes editable; editors that do not publish it ignore it.
    virtual bool HonoursTabStopFreeze() const { return true; }
    // The field assigned again when the editor is left (the identifier field of choosers).
    virtual QString RefreshField() const { return QString(); }
    virtual bool UsesLayout() const { return true; }
    // Writes the editor's value; errors are shown and the field shown again.
    void Post(const QVariant &Value);
    void PostField(const QString &Field, const QVariant &Value);
    void Entered();
    void Exited();
    QVariant FieldValue() const;
    bool Editable() const;
    void Watch(QWidget *FocusWidget);
    // The widget that takes the focus for the editor (its inner line of a composite one).
    QWidget *FocusTarget() const;

    QWidget *m_self;
    QPointer<TFormBinder> m_binder;
    QString m_field;
    bool m_readOnly = false;
    bool m_loading = false;

private:
    QMetaObject::Connection m_changed, m_editing;
    QObject *m_watcher = nullptr;
};

#define QDL_DATA_PROPERTIES                                                                                  \
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)                                          \
    Q_PROPERTY(QString SelectFieldRefresh MEMBER SelectFieldRefresh)                                         \
    Q_PROPERTY(bool IsEnglish MEMBER IsEnglish)                                                              \
    Q_PROPERTY(bool TabStopFreeze MEMBER TabStopFreeze)                                                      \
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)

// Text, whole numbers, identifiers and floats in one line.
class TqdlDBEdit : public QLineEdit, public TqdlDataControl
{
    Q_OBJECT
    QDL_DATA_PROPERTIES
public:
    explicit TqdlDBEdit(QWidget *Parent = nullptr);
    void LoadValue() override;
    // Numbers are written when the editor is done with them.
    void PostPending() override;
    // True when the field holds a floating-point number (the decimal key goes there).
    bool IsFloatField() const;

protected:
    void ApplyReadOnly(bool Value) override;
    virtual QString FormatValue(const QVariant &Value) const;
    // The newer editors write a number as soon as the typed text is one.
    bool ImmediatePost = false;

private:
    // Writes the typed number; false (with a message unless Quiet) when it is none.
    bool postNumber(bool Quiet);
};

class TqdlDBCurrencyEdit : public TqdlDBEdit
{
    Q_OBJECT
public:
    explicit TqdlDBCurrencyEdit(QWidget *Parent = nullptr);

protected:
    QString FormatValue(const QVariant &Value) const override;
    bool HonoursTabStopFreeze() const override { return false; }
};

class TqdlDBMemo : public QPlainTextEdit, public TqdlDataControl
{
    Q_OBJECT
    QDL_DATA_PROPERTIES
public:
    explicit TqdlDBMemo(QWidget *Parent = nullptr);
    void LoadValue() override;

protected:
    void ApplyReadOnly(bool Value) override;
    bool HonoursTabStopFreeze() const override { return false; }
};

// A drop-down of fixed texts; the chosen text is the value.
class TqdlDBPickEdit : public QComboBox, public TqdlDataControl
{
    Q_OBJECT
    QDL_DATA_PROPERTIES
public:
    explicit TqdlDBPickEdit(QWidget *Parent = nullptr);
    void LoadValue() override;

protected:
    void ApplyReadOnly(bool Value) override;
    bool UsesLayout() const override { return false; }
    bool HonoursTabStopFreeze() const override { return false; }
};

// A date typed over the mask of the short date format (or chosen in the
// calendar of its button) and written when the editor is left or Enter is
// pressed; an empty box is no date (0).
class TqdlDBDateEdit : public GridDateEdit, public TqdlDataControl
{
    Q_OBJECT
    QDL_DATA_PROPERTIES
public:
    explicit TqdlDBDateEdit(QWidget *Parent = nullptr);
    void LoadValue() override;
    void PostPending() override;
    // The date the box shows; 0 when empty or not a date.
    TDateTime Date() const;

    // A window's own handlers replace the built-in ones: the date about to
    // be written (one before 30.12.1899 becomes 0), and a text that is no
    // date (refused with "Неверный формат даты!"; true accepts it as no date).
    std::function<void(TDateTime &Date)> OnDateChange;
    std::function<bool(const QString &Text)> OnDateValidateInput;

protected:
    void ApplyReadOnly(bool Value) override;
    bool UsesLayout() const override { return false; }
    bool HonoursTabStopFreeze() const override { return false; }
    bool eventFilter(QObject *Object, QEvent *Event) override;
    // The newer editor writes every complete date at once.
    bool m_immediatePost = false;

private:
    bool m_pending = false;
};

class TqdlDBCheckEdit : public QCheckBox, public TqdlDataControl
{
    Q_OBJECT
    QDL_DATA_PROPERTIES
public:
    explicit TqdlDBCheckEdit(QWidget *Parent = nullptr);
    void LoadValue() override;

protected:
    // Out of the tab order only: a check box keeps its colour.
    void ApplyReadOnly(bool Value) override;
    bool UsesLayout() const override { return false; }
    bool HonoursTabStopFreeze() const override { return false; }
};

// A referenced record chosen from a reference book: the text shows DataField
// (such as "Org.Name"), the button (or Alt+Down) writes the chosen identifier
// into SelectFieldID, Delete clears it.
class TqdlDBButtonEdit : public GridButtonEdit, public TqdlDataControl
{
    Q_OBJECT
    QDL_DATA_PROPERTIES
    Q_PROPERTY(QString SelectFieldID MEMBER SelectFieldID)
    Q_PROPERTY(int SelectTreeNum MEMBER SelectTreeNum)
    Q_PROPERTY(int SelectPDListNum MEMBER SelectPDListNum)
    Q_PROPERTY(QString SelectPDListValue MEMBER SelectPDListValue)
    Q_PROPERTY(QString SelectTitle MEMBER SelectTitle)
    Q_PROPERTY(bool SelectReadOnly MEMBER SelectReadOnly)
public:
    explicit TqdlDBButtonEdit(QWidget *Parent = nullptr);
    void LoadValue() override;
    // The button: the installed chooser, nothing without one.
    void ChooseRecord();

    QString SelectFieldID;
    int SelectTreeNum = 0;
    int SelectPDListNum = 0;
    QString SelectPDListValue;
    QString SelectTitle;
    bool SelectReadOnly = false;

protected:
    void ApplyReadOnly(bool Value) override;
    QString RefreshField() const override { return SelectFieldID; }
    virtual TChooseRefBookToFieldProc &ChooserHook() const { return ChooseRefBookToFieldHook(); }
    bool eventFilter(QObject *Object, QEvent *Event) override;
    void clearRecord();
};

// A drop-down of the distinct names of a reference book that writes the
// identifier of the chosen name into SelectFieldID.
class TqdlDBNsiEdit : public QComboBox, public TqdlDataControl
{
    Q_OBJECT
    Q_PROPERTY(QString SelectFieldRefresh MEMBER SelectFieldRefresh)
    Q_PROPERTY(bool IsEnglish MEMBER IsEnglish)
    Q_PROPERTY(bool TabStopFreeze MEMBER TabStopFreeze)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QString SelectFieldID MEMBER SelectFieldID)
    Q_PROPERTY(QString SelectFieldName MEMBER SelectFieldName)
    Q_PROPERTY(QString SelectPDClass MEMBER SelectPDClass)
    Q_PROPERTY(QString SelectFilter MEMBER SelectFilter)
    Q_PROPERTY(QString SelectFilterOrder MEMBER SelectFilterOrder)
public:
    explicit TqdlDBNsiEdit(QWidget *Parent = nullptr);
    // Items and identifiers from the rows (names that are null are left
    // out by the caller), then bound to DataSource.
    void FillNsiItems(const QStringList &IDs, const QStringList &Names, TFormBinder *DataSource);
    void ClearItems();
    QStringList IDList() const { return m_ids; }
    void LoadValue() override;

    QString SelectFieldID, SelectFieldName, SelectPDClass, SelectFilter, SelectFilterOrder;

protected:
    void ApplyReadOnly(bool Value) override;
    QString RefreshField() const override { return SelectFieldID; }
    void keyPressEvent(QKeyEvent *Event) override;

private:
    QStringList m_ids;
};

// A lookup over its own list of a reference book (ID and the fields of
// SelectFieldList) with the buttons "Редактировать" and "Добавить".
class TqdlDBLookupEdit : public QWidget, public TqdlDataControl
{
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QString SelectFieldRefresh MEMBER SelectFieldRefresh)
    Q_PROPERTY(bool TabStopFreeze MEMBER TabStopFreeze)
    Q_PROPERTY(QString SelectPDClass MEMBER SelectPDClass)
    Q_PROPERTY(QString SelectFieldList MEMBER SelectFieldList)
    Q_PROPERTY(QString SelectFieldCaptionList MEMBER SelectFieldCaptionList)
    Q_PROPERTY(QString SelectNameList MEMBER SelectNameList)
    Q_PROPERTY(QString SelectWithList MEMBER SelectWithList)
    Q_PROPERTY(QString SelectFilter MEMBER SelectFilter)
    Q_PROPERTY(QString SelectDlgFormName MEMBER SelectDlgFormName)
    Q_PROPERTY(QString DataFieldID READ DataField WRITE SetDataField)
    Q_PROPERTY(QString DataFieldName MEMBER DataFieldName)
public:
    explicit TqdlDBLookupEdit(QWidget *Parent = nullptr);
    // Makes the editor's own list through the installed set-up procedure.
    void SetupLookup();
    void LoadValue() override;
    // Reloads the own list (LoadLookupEditList) and shows the value again.
    void ReloadList();
    QComboBox *Combo() const { return m_combo; }
    QToolButton *Button(int Index) const;
    // The editor's own list: "ID" and the fields of SelectFieldList.
    MemTable &List() { return m_list; }

    QString SelectPDClass, SelectFieldList, SelectFieldCaptionList, SelectNameList, SelectWithList, SelectFilter,
        SelectDlgFormName, DataFieldName;
    // What the owning form gives the dialog of a record added by button 2 (its Value).
    QVariant InsertValue;
    // Buttons (1, 2) that stay hidden whether the editor is read-only or not.
    QList<int> HiddenButtons;

protected:
    void ApplyReadOnly(bool Value) override;
    QString RefreshField() const override { return m_field; }
    bool UsesLayout() const override { return false; }
    bool eventFilter(QObject *Object, QEvent *Event) override;

private:
    void fillCombo();
    QComboBox *m_combo;
    QToolButton *m_edit, *m_add;
    MemTable m_list;
};

// The procedures the reference-book chooser module installs for the lookup
// editors (form_services_ui.cpp installs the framework's own at start).
using TLookupSetupProc = std::function<void(TqdlDBLookupEdit *Edit)>;
using TLookupButtonProc = std::function<void(TqdlDBLookupEdit *Edit, int Button)>;
TLookupSetupProc &LookupSetupProc();
TLookupButtonProc &LookupButtonProc();
// Fills the lookup editor's own list from the main session.
using TLoadLookupEditList = std::function<void(TqdlDBLookupEdit *Edit)>;
TLoadLookupEditList &LoadLookupEditListProc();

// ---- the newer generation: the same editors, posting at once

class TqdlcxDBMemo : public TqdlDBMemo
{
    Q_OBJECT
public:
    using TqdlDBMemo::TqdlDBMemo;
};

class TqdlcxDBCurrencyEdit : public TqdlDBCurrencyEdit
{
    Q_OBJECT
public:
    using TqdlDBCurrencyEdit::TqdlDBCurrencyEdit;
};

class TqdlcxDBButtonEdit : public TqdlDBButtonEdit
{
    Q_OBJECT
public:
    using TqdlDBButtonEdit::TqdlDBButtonEdit;

protected:
    TChooseRefBookToFieldProc &ChooserHook() const override { return CxChooseRefBookToFieldHook(); }
};

class TqdlcxDBNsiEdit : public TqdlDBNsiEdit
{
    Q_OBJECT
public:
    using TqdlDBNsiEdit::TqdlDBNsiEdit;
};

// ---- plain classes the filter builders create and recognise

#define QDL_PLAIN_CLASS(Name, Base)                                                                          \
    class Name : public Base                                                                                 \
    {                                                                                                        \
        Q_OBJECT                                                                                             \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
    };

QDL_PLAIN_CLASS(TqdlEdit, QLineEdit)
QDL_PLAIN_CLASS(TqdlMaskEdit, QLineEdit)
QDL_PLAIN_CLASS(TqdlMemo, QPlainTextEdit)
QDL_PLAIN_CLASS(TqdlDateEdit, QDateEdit)
QDL_PLAIN_CLASS(TqdlCheckEdit, QCheckBox)
QDL_PLAIN_CLASS(TqdlTimeEdit, QTimeEdit)
QDL_PLAIN_CLASS(TqdlCurrencyEdit, QLineEdit)
QDL_PLAIN_CLASS(TqdlcxEdit, QLineEdit)
QDL_PLAIN_CLASS(TqdlcxMaskEdit, QLineEdit)
QDL_PLAIN_CLASS(TqdlcxDateEdit, QDateEdit)
QDL_PLAIN_CLASS(TqdlcxCheckEdit, QCheckBox)
QDL_PLAIN_CLASS(TqdlcxTimeEdit, QTimeEdit)

class TqdlButtonEdit : public GridButtonEdit
{
    Q_OBJECT
public:
    explicit TqdlButtonEdit(QWidget *Parent = nullptr, int Buttons = 1) : GridButtonEdit(Buttons, Parent) {}
};

class TqdlcxButtonEdit : public TqdlButtonEdit
{
    Q_OBJECT
public:
    using TqdlButtonEdit::TqdlButtonEdit;
};
