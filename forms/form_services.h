#pragma once
// What other parts of the program ask of the form framework: choosing a record
// from a reference book (the list windows implement the choosing itself through
// TFormClass::Choose), writing a chosen identifier into a bound field, and the
// queries that fill drop-down lists from a reference book.
#include "fw_types.h"
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>

class QSqlQuery;
class TDMSession;
class TpdTree;
struct TFormClass;

// The record the own data-aware controls and the choosers work on: the edited
// object of a dialog (through property paths) or the current row of a list.
class IFormDataSource
{
public:
    virtual ~IFormDataSource() = default;
    virtual bool HasRecord() const = 0;
    virtual bool HasField(const QString &Field) const = 0;
    virtual QVariant FieldValue(const QString &Field) const = 0;
    // Writes the value as a user's change would (the record's own change handling runs).
    virtual void SetFieldValue(const QString &Field, const QVariant &Value) = 0;
    // Whether the record is being edited (edit or insert state).
    virtual bool IsEditing() const = 0;
    // Closes and opens the record again and leaves it in edit state.
    virtual void Reopen() = 0;
    // Makes the record whose Field holds Value current; false when none
    // does. A source of one record can only stay on it.
    virtual bool Locate(const QString &Field, const QVariant &Value)
    {
        return HasRecord() && FieldValue(Field) == Value;
    }
};

// What a list window is asked for when it serves as a chooser.
struct TChooseRequest
{
    QString KeyField;           // ";"-separated key fields
    QVariant Value;             // in: the value to preselect; out: the chosen value(s)
    int ListMode = -100;        // -100 keeps the window's own
    QVariant ModeValue;
    bool ReadOnly = false;
    bool MultiSelect = false;
    QString Caption;
    bool AutoCommit = false;
    // The caller's owner component (newer list windows) or filter object (older ones).
    QPointer<QObject> FilterObject;
    QString Filter;             // appended to the list's condition
    TpdTree *Tree = nullptr;    // the node the window is opened for
    TDMSession *Session = nullptr; // null: the main session
};

// The first node (a node before its children) whose Num is Num and, when
// FilterName is given, whose FilterName is that; null when none.
TpdTree *FindRefBookNode(int Num, const QString &FilterName = QString());

// ---- choosers
// Each returns true with the chosen key value in Value (an array of them
// when MultiSelect) when the user closed the book's window with OK over a
// list that is not empty. The window is shown through the Ui service
// (Ui().chooseRecord), so that a test can answer in its place.

// The node of RefBookNum (and NodeFilterName when given), then
// ChooseFromRefBookNode; no such node raises "Не доступен справочник № <n>",
// a node whose window class cannot be found "Класс <name> не найден".
bool ChooseFromRefBook(const QString &KeyField, QVariant &Value, int RefBookNum, int ListMode = -100,
                       const QVariant &ModeValue = QVariant(), bool ReadOnly = false, bool MultiSelect = false,
                       const QString &Caption = QString(), bool AutoCommit = false, QObject *FilterObject = nullptr,
                       const QString &Filter = QString(), const QString &NodeFilterName = QString());
// False, without a message, when the node's window class cannot be found;
// else ChooseFromFormClass in the current session.
bool ChooseFromRefBookNode(const QString &KeyField, QVariant &Value, TpdTree *Tree, int ListMode,
                           const QVariant &ModeValue, bool ReadOnly, bool MultiSelect, const QString &Caption,
                           bool AutoCommit, QObject *Owner, const QString &Filter);
// Shows a list window of FormClass (a descendant of TFormBaseCxGrid or
// TFormBaseDBGrid, else false) as a chooser opened for Tree.
bool ChooseFromFormClass(const TFormClass *FormClass, const QString &KeyField, QVariant &Value, TpdTree *Tree,
                         int ListMode, const QVariant &ModeValue, const QString &Caption, bool ReadOnly,
                         bool MultiSelect, const QString &Filter, TDMSession *Session, bool AutoCommit,
                         QObject *Owner);

// ---- choosing into a field of a record
// Book 0 does nothing. A book without node or window class raises
// "Недоступен справочник №<n>". The field's value is preselected; the
// chosen identifier (the first of several) is written into FieldName; then
// RefreshField: empty does nothing more, "1" reopens the record, any other
// field is assigned its own value, so that its change handling runs.

// ModeField names the field whose value is the mode value (none: an empty
// text). The book's window must be a data-bound window, else "Некорректная
// форма справочника <class>". True when a record was chosen.
bool ChooseRefBookToField(IFormDataSource *Dataset, int RefBookNum, const QString &FieldName,
                          const QString &RefreshField, int ListMode, const QString &ModeField, const QString &Caption,
                          bool ReadOnly);
// The mode value given. For the generic reference book (TFormBaseNSI2) the
// mode value as text also names the node's filter; none raises
// "Недоступен справочник №<n> Фильтр <mode value>".
void ChooseRefBookToFieldEx(IFormDataSource *Dataset, int RefBookNum, const QString &FieldName,
                            const QString &RefreshField, int ListMode, const QVariant &ModeValue,
                            const QString &Caption, bool ReadOnly);
// The keyed forms write the chosen value as it comes (KeyField may name
// several fields); reopening ("1") keeps the record of the same "ID"
// current. True only when a record was chosen and RefreshField is not empty.
bool ChooseRefBookToFieldByKey(IFormDataSource *Dataset, int RefBookNum, const QString &KeyField,
                               const QString &FieldName, const QString &RefreshField, int ListMode,
                               const QString &ModeField, const QString &Caption, bool ReadOnly);
bool ChooseRefBookToFieldFiltered(IFormDataSource *Dataset, int RefBookNum, const QString &KeyField,
                                  const QString &FieldName, const QString &RefreshField, int ListMode,
                                  const QString &ModeText, const QString &Caption, const QString &Filter,
                                  bool ReadOnly);

using TChooseRefBookToFieldProc =
    std::function<bool(IFormDataSource *Dataset, int RefBookNum, const QString &FieldName, const QString &RefreshField,
                       int ListMode, const QString &ModeField, const QString &Caption, bool ReadOnly)>;
// The chooser the button editors call: the older editors through the hook the
// filter builders install, the newer ones through the hook of the chooser
// module (both ChooseRefBookToField, installed by registerFormsModule). Without
// an installed procedure a button click does nothing.
TChooseRefBookToFieldProc &ChooseRefBookToFieldHook();
TChooseRefBookToFieldProc &CxChooseRefBookToFieldHook();

// Writes the value of each field of Fields (";"-separated) back, so that the
// record's change handling runs; "1" reopens the record instead. Nothing
// outside edit state or for an empty text.
void RefreshFields(IFormDataSource *Dataset, const QString &Fields);

// ---- drop-down lists filled from a reference book

// "select MAX(ID) ID, name from ( select <key> ID, <NameField> Name  from
// <table> a [ where <Filter>] ) group by name order by name " for the mapper of
// the domain class PDClassName in Session. Filter is SQL text of the program's
// settings, never a user's input.
QString RefBookListSQL(TDMSession *Session, const QString &PDClassName, const QString &NameField, const QString &Filter);
// Runs RefBookListSQL: the names that are not null into Names (cleared
// first), their identifiers as decimal text appended to IDs (the caller
// clears it).
void FillListFromRefBook(TDMSession *Session, const QString &PDClassName, const QString &NameField,
                         const QString &Filter, QStringList &IDs, QStringList &Names);
// The query of a lookup row: SourceFields, ListFields, Captions and Widths
// are ";" lists; the first three must have equal counts, else "Количество
// полей не совпадает".
QString LookupRowSQL(TDMSession *Session, const QString &PDClassName, const QString &SourceFields,
                     const QString &ListFields, const QString &Captions, const QString &Filter);
// The list of a lookup editor: the key as ID and the fields of the comma list
// FieldList, ordered by the second column.
QString LookupEditListSQL(TDMSession *Session, const QString &PDClassName, const QString &FieldList,
                          const QString &Filter);
// The names of a picker: the distinct names with their identifiers, ordered
// by Order when given (the order's expressions are selected and grouped
// with the name), else by name.
QString NsiEditListSQL(TDMSession *Session, const QString &PDClassName, const QString &NameField,
                       const QString &Filter, const QString &Order);
// Runs SQL through the mapper of PDClassName in Session and calls Row for every row.
void ForEachRefBookRow(TDMSession *Session, const QString &PDClassName, const QString &SQL,
                       const std::function<void(const QSqlQuery &Row)> &Row);
