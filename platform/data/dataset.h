#pragma once
// The program's dataset: a cursor over records with typed fields, browse,
// edit and insert states, posting and cancelling, bookmarks and locating.
// A concrete dataset says where the records live (the adapter over object
// lists keeps them in the objects); calculated fields are kept here, in an
// in-memory table beside the records. Views see a dataset through
// TDataSetModel, which follows the signals below.
#include "data_field.h"
#include "mem_table.h"
#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;

enum class TDataSetState { Inactive, Browse, Edit, Insert, CalcFields };

// One field of a dataset. Fields declared before the dataset opens are its
// persistent fields (kept across open and close); without any, the dataset
// makes default fields from its field definitions when it opens.
class TField
{
public:
    TField(TDataSet *DataSet, const DataField &Def, int Tag, bool Calculated);

    TDataSet *DataSet() const { return m_dataSet; }
    const QString &FieldName() const { return m_def.name; }
    FieldType DataType() const { return m_def.type; }
    int Size() const { return m_def.size; }
    const DataField &Def() const { return m_def; }
    bool ReadOnly() const { return m_def.readOnly; }
    void SetReadOnly(bool Value) { m_def.readOnly = Value; }
    // As the field was declared; datasets may make it read-only when they open.
    bool DeclaredReadOnly() const { return m_declaredReadOnly; }
    int Tag() const { return m_tag; }
    bool Calculated() const { return m_calculated; }
    int Index() const;

    QString DisplayLabel() const { return m_label.isEmpty() ? m_def.name : m_label; }
    void SetDisplayLabel(const QString &Label) { m_label = Label; }

    // The value in the current record: null when empty (a date of 0 too).
    QVariant Value() const;
    // Writes the current record; the dataset must be in edit or insert
    // state (calculated fields: while the dataset calculates them).
    void SetValue(const QVariant &Value);
    void Clear() { SetValue(QVariant()); }
    bool IsNull() const;
    QString AsString() const;
    int AsInteger() const { return Value().toInt(); }
    qint64 AsLargeInt() const { return Value().toLongLong(); }
    double AsFloat() const { return Value().toDouble(); }
    bool AsBoolean() const { return Value().toBool(); }

    std::function<void(TField *Sender)> OnChange;

private:
    friend class TDataSet;
    TDataSet *m_dataSet;
    DataField m_def;
    int m_tag = 0;
    bool m_calculated = false;
    bool m_declaredReadOnly = false;
    QString m_label;
};

class TDataSet : public QObject
{
    Q_OBJECT
public:
    using TDataSetEvent = std::function<void(TDataSet *DataSet)>;

    explicit TDataSet(QObject *Parent = nullptr);
    // Concrete datasets close themselves in their own destructor: closing
    // calls into them.
    ~TDataSet() override;

    // ---- fields
    // Declares a persistent field; only while closed.
    TField *AddField(const QString &Name, FieldType Type, int Size = 0, int Tag = 0, bool Calculated = false,
                     bool ReadOnly = false);
    void ClearFields();
    bool HasPersistentFields() const { return m_persistent; }
    int FieldCount() const { return int(m_fields.size()); }
    TField *Fields(int Index) const { return m_fields.at(size_t(Index)).get(); }
    // Case-insensitive; null when missing.
    TField *FindField(const QString &Name) const;
    // Raises "<dataset class>: Field '<name>' not found" when missing.
    TField *FieldByName(const QString &Name) const;
    // What the records offer, built when the dataset opens.
    const QList<DataField> &FieldDefs() const { return m_fieldDefs; }

    // ---- opening
    void Open();
    void Close();
    bool Active() const { return m_state != TDataSetState::Inactive; }
    void SetActive(bool Value) { Value ? Open() : Close(); }
    TDataSetState State() const { return m_state; }
    bool Editing() const { return m_state == TDataSetState::Edit || m_state == TDataSetState::Insert; }

    // ---- the cursor
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    // The current record's row, -1 when there is none.
    int CurrentRow() const { return m_row; }
    virtual int RecNo() const;
    virtual void SetRecNo(int Value);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int Distance);

    // ---- changing records
    void Edit();
    void Insert();
    void Append() { Insert(); }
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit; nothing in browse state.
    void CheckBrowseMode();
    // Records may have changed outside the dataset: views read them again.
    virtual void Refresh();
    // Moves to the first record whose key fields (";"-separated) hold the
    // values (an array for several fields); false, and no move, when none does.
    virtual bool Locate(const QString &KeyFields, const QVariant &KeyValues) = 0;

    // ---- bookmarks: the record's row
    int Bookmark() const { return m_row; }
    virtual bool BookmarkValid(int Bookmark) const;
    void GotoBookmark(int Bookmark);
    // -1, 0 or 1 by row; 0 when either is missing (-1).
    static int CompareBookmarks(int A, int B);

    // ---- values of any row, for views that read without moving the cursor
    QVariant FieldValue(int Row, const TField *Field) const;
    // A key of the record at Row that stays with it while rows move.
    virtual QVariant RowKey(int Row) const { return Row; }
    // Lazily filled datasets: more records to read.
    virtual bool CanFetchMore() const { return false; }
    virtual void FetchMore() {}

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disabled > 0; }

    TDataSetEvent AfterOpen, BeforeClose, BeforeScroll, AfterScroll, BeforeEdit, AfterEdit, BeforeInsert,
        AfterInsert, OnNewRecord, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete,
        OnCalcFields;
    std::function<void(TField *Field)> OnFieldChange;

signals:
    // Told after the records changed; rows are rows of records.
    void recordsReset();
    void recordsInserted(int First, int Last);
    void recordsRemoved(int First, int Last);
    void recordsChanged(int First, int Last);
    void currentRowChanged(int Row);
    void stateChanged(TDataSetState State);

protected:
    // Builds FieldDefs() and checks the persistent fields against them.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() {}
    virtual int InternalRecordCount() const = 0;
    // The cursor stands on Row (-1 when the dataset is empty).
    virtual void InternalSetPosition(int Row) {}
    virtual QVariant InternalGetValue(int Row, const TField &Field) const = 0;
    virtual void InternalSetValue(int Row, const TField &Field, const QVariant &Value) = 0;
    virtual void InternalEdit() {}
    // Adds a record and returns its row.
    virtual int InternalInsert() = 0;
    virtual void InternalPost() = 0;
    // Insert state: the new record is removed by InternalDelete afterwards.
    virtual void InternalCancel() = 0;
    virtual void InternalDelete() = 0;

    QList<DataField> &fieldDefs() { return m_fieldDefs; }
    void setState(TDataSetState State);
    // Concrete datasets announce record changes they make themselves.
    void announceChanged(int First, int Last);
    void announceInserted(int First, int Last);
    // Records were added or removed behind the cursor: views read them anew
    // and the cursor stands on Row (clamped to the records).
    void announceReset(int Row);
    // Moves the cursor to Row, posting a pending edit first.
    void gotoRow(int Row);
    bool IsCalculating() const { return m_state == TDataSetState::CalcFields || m_settingValue; }
    void raiseError(const QString &Text) const;

private:
    friend class TField;
    void makeDefaultFields();
    void checkActive() const;
    void moveTo(int Row, bool Scroll);
    // The current record is deleted; the cursor stays at its row, or the last.
    void removeCurrent(bool Scroll);
    QVariant calculatedValue(int Row, const TField *Field) const;
    void dropCalculated(int Row);
    void setFieldValue(TField *Field, const QVariant &Value);
    int valueRow() const { return m_calcRow >= 0 ? m_calcRow : m_row; }

    std::vector<std::unique_ptr<TField>> m_fields;
    QList<DataField> m_fieldDefs;
    bool m_persistent = false;
    TDataSetState m_state = TDataSetState::Inactive;
    int m_row = -1;
    bool m_bof = true, m_eof = true;
    int m_disabled = 0;
    bool m_changedWhileDisabled = false;
    bool m_settingValue = false;
    // Calculated fields: one row per record, the first column telling
    // whether the row was calculated.
    mutable MemTable m_calc;
    mutable int m_calcRow = -1;
};
