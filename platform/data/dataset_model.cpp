/*
 * Connects Qt views to a dataset in both directions. Reads turn a cell index into a row and field,
 * and writes go through the dataset's cursor and edit state. The dataset's signals come back as
 * model notifications. After construction the held row and column counts change only inside those
 * notifications, so views keep a consistent table although the dataset has already moved on.
 */
#include "dataset_model.h"

TDataSetModel::TDataSetModel(TDataSet *DataSet, QObject *Parent) : QAbstractTableModel(Parent), m_dataSet(DataSet)
{
    connect(DataSet, &TDataSet::recordsReset, this, &TDataSetModel::onReset);
    connect(DataSet, &TDataSet::recordsInserted, this, &TDataSetModel::onInserted);
    connect(DataSet, &TDataSet::recordsRemoved, this, &TDataSetModel::onRemoved);
    connect(DataSet, &TDataSet::recordsChanged, this, &TDataSetModel::onChanged);
    // When destroyed arrives, the TDataSet part is gone and the QPointer is cleared, so onReset(),
    // which calls into the dataset, cannot serve here.
    connect(DataSet, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_rows = m_columns = 0;
        endResetModel();
    });
    m_rows = DataSet->RecordCount();
    m_columns = DataSet->Active() ? DataSet->FieldCount() : 0;
}

TField *TDataSetModel::FieldOf(int Column) const
{
    if (!m_dataSet || Column < 0 || Column >= m_columns || Column >= m_dataSet->FieldCount())
        return nullptr;
    return m_dataSet->Fields(Column);
}

int TDataSetModel::ColumnOfField(const QString &Name) const
{
    const TField *f = m_dataSet ? m_dataSet->FindField(Name) : nullptr;
    const int c = f ? f->Index() : -1;
    return c < m_columns ? c : -1;
}

int TDataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

int TDataSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_columns; }

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataSet || index.row() >= m_rows)
        return {};
    // The dataset may already hold fewer records than m_rows until its signal is handled, so a key
    // is asked for only while the row exists.
    if (role == DataRole::RowKey)
        return index.row() < m_dataSet->RecordCount() ? m_dataSet->RowKey(index.row()) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return m_dataSet->FieldValue(index.row(), FieldOf(index.column()));
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !m_dataSet || index.row() >= m_dataSet->RecordCount())
        return false;
    TField *f = FieldOf(index.column());
    if (!f || f->ReadOnly() || f->Calculated())
        return false;
    // SetValue() writes the current record, so the cursor must reach the edited row first; row 4
    // is record number 5. Without a move, further cells of the same row join the pending edit.
    if (m_dataSet->CurrentRow() != index.row())
        m_dataSet->SetRecNo(index.row() + 1);
    // The field takes a value only in edit or insert state. Views hear of the change through
    // onChanged(), not from here.
    m_dataSet->Edit();
    f->SetValue(value);
    return true;
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags r = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const TField *f = FieldOf(index.column());
    if (f && !f->ReadOnly() && !f->Calculated())
        r |= Qt::ItemIsEditable;
    return r;
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole && section >= 0 && section < m_rows ? QVariant(section + 1) : QVariant();
    const TField *f = FieldOf(section);
    if (!f)
        return {};
    switch (role) {
    case Qt::DisplayRole: return f->DisplayLabel();
    case DataRole::FieldName: return f->FieldName();
    case DataRole::FieldType: return int(f->DataType());
    case DataRole::FieldSize: return f->Size();
    case DataRole::FieldReadOnly: return f->ReadOnly() || f->Calculated();
    default: return {};
    }
}

bool TDataSetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_dataSet && m_dataSet->CanFetchMore();
}

void TDataSetModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && m_dataSet)
        m_dataSet->FetchMore();
}

bool TDataSetModel::submit()
{
    if (m_dataSet && m_dataSet->Editing())
        m_dataSet->Post();
    return true;
}

void TDataSetModel::revert()
{
    if (m_dataSet)
        m_dataSet->Cancel();
}

void TDataSetModel::onReset()
{
    beginResetModel();
    m_rows = m_dataSet->RecordCount();
    m_columns = m_dataSet->Active() ? m_dataSet->FieldCount() : 0;
    endResetModel();
}

void TDataSetModel::onInserted(int First, int Last)
{
    // First may equal m_rows, which appends: with 5 rows, 5 to 6 gives 7. A range starting at 7
    // would leave a gap, so the counts are read anew.
    if (First < 0 || First > m_rows || Last < First) {
        onReset();
        return;
    }
    beginInsertRows(QModelIndex(), First, Last);
    m_rows += Last - First + 1;
    endInsertRows();
}

void TDataSetModel::onRemoved(int First, int Last)
{
    if (First < 0 || Last >= m_rows || Last < First) {
        onReset();
        return;
    }
    beginRemoveRows(QModelIndex(), First, Last);
    m_rows -= Last - First + 1;
    endRemoveRows();
}

void TDataSetModel::onChanged(int First, int Last)
{
    // With 10 rows, 8 to 12 is cut to 8 to 9, while 12 to 12 becomes empty and is dropped. Without
    // columns there is no valid corner index.
    Last = qMin(Last, m_rows - 1);
    if (First < 0 || Last < First || m_columns == 0)
        return;
    emit dataChanged(index(First, 0), index(Last, m_columns - 1), {Qt::DisplayRole, Qt::EditRole});
}
