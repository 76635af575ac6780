/*
 * Keeps a cursor, an edit state and event hooks over rows that the Internal... methods fetch and
 * store. Opening builds the fields and puts the cursor on the first row; navigation posts a
 * pending edit, then moves the cursor through one common method. Writes to a field go through the
 * dataset, which checks the state, stores the value and tells the views. Calculated fields are
 * worked out when first read and cached by row, so inserting, deleting and changing rows must keep
 * that cache in step. While controls are disabled, signals are held back and replaced by one reset
 * at the end.
 */
#include "dataset.h"
#include "fw_types.h"
#include "veltra_error.h"

// ---- TField

TField::TField(TDataSet *DataSet, const DataField &Def, int Tag, bool Calculated)
    : m_dataSet(DataSet), m_def(Def), m_tag(Tag), m_calculated(Calculated), m_declaredReadOnly(Def.readOnly)
{
}

int TField::Index() const
{
    for (int i = 0; i < m_dataSet->FieldCount(); ++i)
        if (m_dataSet->Fields(i) == this)
            return i;
    return -1;
}

QVariant TField::Value() const { return m_dataSet->FieldValue(m_dataSet->valueRow(), this); }

void TField::SetValue(const QVariant &Value) { m_dataSet->setFieldValue(this, Value); }

bool TField::IsNull() const
{
    const QVariant v = Value();
    return !v.isValid() || v.isNull();
}

QString TField::AsString() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    // Fifteen significant digits hide the binary tail: 0.1 + 0.2 reads 0.3. From 1e15 on, the 'g'
    // format switches to an exponent.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

// ---- TDataSet

TDataSet::TDataSet(QObject *Parent) : QObject(Parent) {}

TDataSet::~TDataSet() = default;

// Does not return: callers rely on the throw to stop them and have no return of their own after
// it.
void TDataSet::raiseError(const QString &Text) const
{
    throw EVeltraError(QLatin1String(metaObject()->className()) + QStringLiteral(": ") + Text);
}

void TDataSet::checkActive() const
{
    if (!Active())
        raiseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// One field added here makes the list persistent: Open then no longer builds fields from the
// definitions, so the ones wanted must all be added. The dataset owns the field; the pointer
// returned lasts until ClearFields or the dataset's end.
TField *TDataSet::AddField(const QString &Name, FieldType Type, int Size, int Tag, bool Calculated, bool ReadOnly)
{
    if (Active())
        raiseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    if (FindField(Name))
        raiseError(QStringLiteral("Duplicate field name '%1'").arg(Name));
    DataField def;
    def.name = Name;
    def.type = Type;
    def.size = Size;
    def.readOnly = ReadOnly;
    m_fields.push_back(std::make_unique<TField>(this, def, Tag, Calculated));
    m_persistent = true;
    return m_fields.back().get();
}

void TDataSet::ClearFields()
{
    if (Active())
        raiseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    m_fields.clear();
    m_persistent = false;
}

TField *TDataSet::FindField(const QString &Name) const
{
    for (const auto &f : m_fields)
        if (f->FieldName().compare(Name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &Name) const
{
    TField *f = FindField(Name);
    if (!f)
        raiseError(QStringLiteral("Field '%1' not found").arg(Name));
    return f;
}

void TDataSet::makeDefaultFields()
{
    m_fields.clear();
    for (const DataField &d : m_fieldDefs)
        m_fields.push_back(std::make_unique<TField>(this, d, 0, false));
}

void TDataSet::setState(TDataSetState State)
{
    if (State == m_state)
        return;
    m_state = State;
    emit stateChanged(State);
}

void TDataSet::Open()
{
    if (Active())
        return;
    m_fieldDefs.clear();
    InternalOpen();
    if (!m_persistent)
        makeDefaultFields();
    m_calc = MemTable();
    m_row = -1;
    // RecordCount answers 0 for a closed dataset, so the state has to change before the rows are
    // counted.
    setState(TDataSetState::Browse);
    const int count = RecordCount();
    m_row = count > 0 ? 0 : -1;
    m_bof = true;
    m_eof = count == 0;
    // Needed here because announceReset sets the position only when the row differs, and m_row
    // already holds it.
    InternalSetPosition(m_row);
    announceReset(m_row);
    if (AfterOpen)
        AfterOpen(this);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(this);
    setState(TDataSetState::Inactive);
    InternalClose();
    // Fields built by Open are destroyed, so pointers to them must not be kept past Close;
    // persistent ones stay for the next Open.
    if (!m_persistent)
        m_fields.clear();
    m_fieldDefs.clear();
    m_calc = MemTable();
    m_row = -1;
    m_bof = m_eof = true;
    if (m_disabled > 0)
        m_changedWhileDisabled = true;
    else
        emit recordsReset();
}

int TDataSet::RecordCount() const { return Active() ? InternalRecordCount() : 0; }

int TDataSet::RecNo() const { return IsEmpty() ? 0 : m_row + 1; }

void TDataSet::SetRecNo(int Value)
{
    if (Value >= 1 && Value <= RecordCount())
        gotoRow(Value - 1);
}

// BeforeScroll runs while the old row is still current. Scroll is false when the caller fires the
// scroll events itself, as Insert and Delete do. Moving to the row already current does nothing
// and fires no event.
void TDataSet::moveTo(int Row, bool Scroll)
{
    if (Row == m_row)
        return;
    if (Scroll && BeforeScroll)
        BeforeScroll(this);
    m_row = Row;
    InternalSetPosition(Row);
    if (m_disabled == 0)
        emit currentRowChanged(Row);
    else
        m_changedWhileDisabled = true;
    if (Scroll && AfterScroll)
        AfterScroll(this);
}

// Takes the row as given: SetRecNo and GotoBookmark check the range first. Both end flags are
// cleared even on the first or last row, unlike in First and Last.
void TDataSet::gotoRow(int Row)
{
    checkActive();
    CheckBrowseMode();
    moveTo(Row, true);
    m_bof = m_eof = false;
}

void TDataSet::First()
{
    checkActive();
    CheckBrowseMode();
    const int count = RecordCount();
    moveTo(count > 0 ? 0 : -1, true);
    m_bof = true;
    m_eof = count == 0;
}

void TDataSet::Last()
{
    checkActive();
    CheckBrowseMode();
    const int count = RecordCount();
    moveTo(count - 1, true);
    m_eof = true;
    m_bof = count == 0;
}

void TDataSet::Next() { MoveBy(1); }

void TDataSet::Prior() { MoveBy(-1); }

int TDataSet::MoveBy(int Distance)
{
    checkActive();
    CheckBrowseMode();
    const int count = RecordCount();
    if (count == 0) {
        m_bof = m_eof = true;
        return 0;
    }
    // Eof is set when the cursor could not go the whole distance, not on reaching the last row.
    // With 5 rows, Next from row 3 lands on row 4 with Eof false; the following Next moves 0 of 1
    // and sets it, so a loop until Eof still handles the last row.
    const int target = qBound(0, m_row + Distance, count - 1);
    const int moved = target - m_row;
    if (Distance > 0) {
        m_bof = false;
        m_eof = moved < Distance;
    } else if (Distance < 0) {
        m_eof = false;
        m_bof = moved > Distance;
    }
    moveTo(target, true);
    return moved;
}

// If Post throws, the exception leaves the calling method too, so the cursor stays on the record
// that could not be saved.
void TDataSet::CheckBrowseMode()
{
    if (Editing())
        Post();
}

void TDataSet::Edit()
{
    checkActive();
    if (Editing())
        return;
    if (IsEmpty()) {
        Insert();
        return;
    }
    if (BeforeEdit)
        BeforeEdit(this);
    InternalEdit();
    setState(TDataSetState::Edit);
    if (AfterEdit)
        AfterEdit(this);
}

void TDataSet::Insert()
{
    checkActive();
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(this);
    if (BeforeScroll)
        BeforeScroll(this);
    const int row = InternalInsert();
    // Cached rows from here on shift down by one, and the new row's empty flag marks it as not
    // calculated. For a row added at the end nothing is inserted; calculatedValue sees the
    // differing count and rebuilds the cache.
    if (m_calc.rowCount() > row)
        m_calc.insertRow(row, {});
    announceInserted(row, row);
    m_bof = m_eof = false;
    moveTo(row, false);
    // Set before OnNewRecord, so that its handler may fill in fields: setFieldValue refuses writes
    // outside editing.
    setState(TDataSetState::Insert);
    if (OnNewRecord)
        OnNewRecord(this);
    if (AfterInsert)
        AfterInsert(this);
    if (AfterScroll)
        AfterScroll(this);
}

void TDataSet::Post()
{
    checkActive();
    if (!Editing())
        return;
    if (BeforePost)
        BeforePost(this);
    InternalPost(); // a failure keeps the edit state
    setState(TDataSetState::Browse);
    announceChanged(m_row, m_row);
    if (AfterPost)
        AfterPost(this);
}

void TDataSet::Cancel()
{
    if (!Editing())
        return;
    if (BeforeCancel)
        BeforeCancel(this);
    const bool inserting = m_state == TDataSetState::Insert;
    InternalCancel();
    if (inserting) {
        removeCurrent(true);
    } else {
        setState(TDataSetState::Browse);
        announceChanged(m_row, m_row);
    }
    if (AfterCancel)
        AfterCancel(this);
}

void TDataSet::removeCurrent(bool Scroll)
{
    const int row = m_row;
    InternalDelete();
    if (m_calc.rowCount() > row)
        m_calc.removeRows(row, 1);
    setState(TDataSetState::Browse);
    if (m_disabled == 0)
        emit recordsRemoved(row, row);
    else
        m_changedWhileDisabled = true;
    const int count = RecordCount();
    // No target equals -2, so moveTo cannot stop early when the index stays the same. Removing row
    // 2 of 5 leaves the cursor at 2, now on the next record; removing row 4 moves it to 3, and
    // removing the only row gives -1.
    m_row = -2; // the record is gone: the cursor takes whatever stands there now
    moveTo(row < count ? row : count - 1, Scroll);
}

void TDataSet::Delete()
{
    checkActive();
    if (m_state == TDataSetState::Insert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        raiseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (BeforeDelete)
        BeforeDelete(this);
    if (BeforeScroll)
        BeforeScroll(this);
    removeCurrent(false);
    if (AfterDelete)
        AfterDelete(this);
    if (AfterScroll)
        AfterScroll(this);
}

// Fetches no rows itself: it drops the calculated values and has the views read again, keeping the
// cursor's row where it still exists.
void TDataSet::Refresh()
{
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(this);
    announceReset(m_row);
    if (AfterScroll)
        AfterScroll(this);
}

void TDataSet::announceChanged(int First, int Last)
{
    if (m_disabled > 0) {
        // Views read everything again when the controls are enabled.
        m_calc = MemTable();
        m_changedWhileDisabled = true;
        return;
    }
    if (First < 0 || Last < First)
        return;
    for (int r = First; r <= Last; ++r)
        dropCalculated(r);
    emit recordsChanged(First, Last);
}

void TDataSet::announceInserted(int First, int Last)
{
    if (m_disabled > 0)
        m_changedWhileDisabled = true;
    else
        emit recordsInserted(First, Last);
}

void TDataSet::announceReset(int Row)
{
    m_calc = MemTable();
    const int count = RecordCount();
    // The wanted row is clamped to what is there: row 7 of 5 rows becomes 4.
    const int row = count == 0 ? -1 : qBound(0, Row, count - 1);
    if (row != m_row) {
        m_row = row;
        InternalSetPosition(row);
    }
    if (m_disabled > 0) {
        m_changedWhileDisabled = true;
        return;
    }
    emit recordsReset();
    emit currentRowChanged(m_row);
}

// A bookmark is a plain row index, so a valid one tells that the row exists, not that it still
// holds the same record after inserts or deletes.
bool TDataSet::BookmarkValid(int Bookmark) const { return Active() && Bookmark >= 0 && Bookmark < RecordCount(); }

void TDataSet::GotoBookmark(int Bookmark)
{
    if (!BookmarkValid(Bookmark))
        raiseError(QStringLiteral("Record not found"));
    gotoRow(Bookmark);
}

int TDataSet::CompareBookmarks(int A, int B)
{
    if (A < 0 || B < 0)
        return 0;
    return A < B ? -1 : (A > B ? 1 : 0);
}

QVariant TDataSet::FieldValue(int Row, const TField *Field) const
{
    if (!Field || Row < 0 || Row >= RecordCount())
        return QVariant();
    if (Field->Calculated())
        return calculatedValue(Row, Field);
    return InternalGetValue(Row, *Field);
}

QVariant TDataSet::calculatedValue(int Row, const TField *Field) const
{
    const int count = RecordCount();
    if (m_calc.fieldCount() == 0 || m_calc.rowCount() != count) {
        // Column 0 tells whether the row was calculated; then one column per
        // calculated field.
        QList<DataField> defs;
        DataField done;
        done.name = QStringLiteral(" done");
        done.type = FieldType::Boolean;
        defs << done;
        for (const auto &f : m_fields)
            if (f->Calculated())
                defs << f->Def();
        m_calc.setFields(defs);
        m_calc.reserve(count);
        for (int r = 0; r < count; ++r)
            m_calc.appendRow({});
    }
    const int column = m_calc.fieldIndex(Field->FieldName());
    // One call of OnCalcFields serves all calculated fields of the row. A calculated field read
    // from inside the handler does not start another calculation; it gets what the cache holds so
    // far.
    if (!m_calc.value(Row, 0).toBool() && m_calcRow < 0) {
        auto *self = const_cast<TDataSet *>(this);
        const TDataSetState saved = m_state;
        // Assigned directly, since setState would send stateChanged to the views for a mere read.
        self->m_state = TDataSetState::CalcFields;
        m_calcRow = Row;
        try {
            if (OnCalcFields)
                OnCalcFields(self);
        } catch (...) {
            // The row stays unmarked after an exception, so the next read tries again.
            m_calcRow = -1;
            self->m_state = saved;
            throw;
        }
        m_calcRow = -1;
        self->m_state = saved;
        m_calc.setValue(Row, 0, true);
    }
    return m_calc.value(Row, column);
}

// Clears just the flag; the old values stay in the cache until OnCalcFields overwrites them, so
// the handler has to set each calculated field on each call.
void TDataSet::dropCalculated(int Row)
{
    if (Row >= 0 && Row < m_calc.rowCount())
        m_calc.setValue(Row, 0, false);
}

void TDataSet::setFieldValue(TField *Field, const QVariant &Value)
{
    // Returns without announcing: announceChanged would drop the flag or, with controls disabled,
    // the whole cache while it is being filled.
    if (Field->Calculated()) {
        if (m_state != TDataSetState::CalcFields || m_calcRow < 0)
            raiseError(QStringLiteral("Field '%1' cannot be modified").arg(Field->FieldName()));
        m_calc.setValue(m_calcRow, m_calc.fieldIndex(Field->FieldName()), Value);
        return;
    }
    if (!Editing())
        raiseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (Field->ReadOnly())
        return;
    InternalSetValue(m_row, *Field, Value);
    // The change handlers run before the announcement, so views read the row with whatever the
    // handlers adjusted.
    if (!IsCalculating()) {
        if (Field->OnChange)
            Field->OnChange(Field);
        if (OnFieldChange)
            OnFieldChange(Field);
    }
    announceChanged(m_row, m_row);
}

void TDataSet::DisableControls() { ++m_disabled; }

// Calls nest, and only the one matching the first DisableControls sends signals, and then only if
// something changed. A surplus call is ignored.
void TDataSet::EnableControls()
{
    if (m_disabled == 0)
        return;
    if (--m_disabled > 0 || !m_changedWhileDisabled)
        return;
    m_changedWhileDisabled = false;
    emit recordsReset();
    emit currentRowChanged(m_row);
}
