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
    QPointer<QObject> FilterObject;
    QString Filter;             // appended to the list's condition
    TpdTree *Tree = nullptr;    // the node the window is opened for
};

// The first node (a node before its children) whose Num is Num and, when
// FilterName is given, whose FilterName is that; null when none.
TpdTree *FindRefBookNode(int Num, const QString &FilterName = QString());

// Shows the list window of reference book RefBookNum modally as a chooser.
// True with the chosen key value(s) in Value when the user confirmed a
// non-empty choice. A node that is not in the tree raises "Не доступен
// справочник № <n>".
bool ChooseFromRefBook(const QString &KeyField, QVariant &Value, int RefBookNum, int ListMode = -100,
                       const QVariant &ModeValue = QVariant(), bool ReadOnly = false, bool MultiSelect = false,
                       const QString &Caption = QString(), bool AutoCommit = false, QObject *FilterObject = nullptr,
                       const QString &Filter = QString(), const QString &NodeFilterName = QString());

// Chooses a record of book RefBookNum with the field's value preselected and
// writes the chosen identifier into FieldName; then RefreshField is assigned
// again ("1" reopens the record). A book that is not in the tree raises
// "Недоступен справочник №<n>". False when nothing was chosen.
bool ChooseRefBookToField(IFormDataSource *Dataset, int RefBookNum, const QString &FieldName,
                          const QString &RefreshField, int ListMode, const QString &ModeField, const QString &Caption,
                          bool ReadOnly);

using TChooseRefBookToFieldProc =
    std::function<bool(IFormDataSource *Dataset, int RefBookNum, const QString &FieldName, const QString &RefreshField,
                       int ListMode, const QString &ModeField, const QString &Caption, bool ReadOnly)>;
// The chooser the button editors call: the older editors through the hook the
// filter builders install, the newer ones through the hook of the chooser
// module. Without an installed procedure a button click does nothing.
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
// Runs RefBookListSQL: names that are not null go to NameList, their
// identifiers as decimal text to IDList (both cleared first).
void FillRefBookList(TDMSession *Session, const QString &PDClassName, const QString &NameField, const QString &Filter,
                     QStringList &IDList, QStringList &NameList);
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
// by Order when given, else by name.
QString NsiEditListSQL(TDMSession *Session, const QString &PDClassName, const QString &NameField,
                       const QString &Filter, const QString &Order);
// Runs SQL through the mapper of PDClassName in Session and calls Row for every row.
void ForEachRefBookRow(TDMSession *Session, const QString &PDClassName, const QString &SQL,
                       const std::function<void(const QSqlQuery &Row)> &Row);
