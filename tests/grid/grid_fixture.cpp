/*
 * Supplies the grid tests with their data: ten fixed rows with chosen oddities, the columns over
 * them, a ready grid whose records are named by ID, and a separate model that holds texts and
 * hands out its rows in batches. GridFixture fills its model and column set and then attaches both
 * to the controller, so a test changes the model or the columns and reads the outcome from the
 * controller. Its helpers turn visible rows, view positions and source rows into IDs and back,
 * which keeps expectations readable when rows move.
 */
#include "grid_fixture.h"
#include <QDate>

MemTable sampleTable()
{
    MemTable t({{QStringLiteral("ID"), FieldType::LargeInt, 0, true},
                {QStringLiteral("NAME"), FieldType::String, 40, false},
                {QStringLiteral("ORG"), FieldType::String, 40, false},
                {QStringLiteral("SUMMA"), FieldType::Currency, 0, false},
                {QStringLiteral("QTY"), FieldType::Integer, 0, false},
                {QStringLiteral("DAT"), FieldType::Date, 0, false}});
    // A default QVariant is stored as an empty cell: ID 6 has no sum and no date, ID 10 no
    // organisation. ID 9 has an empty name but a sum of 0, so blank and zero can be told apart.
    const QVariant null;
    auto d = [](int y, int m, int day) { return QVariant(QDate(y, m, day)); };
    t.appendRow({1, QStringLiteral("Иванов"), QStringLiteral("Альфа"), 100.5, 3, d(2024, 1, 10)});
    // The small first letter here and in the "бета" of ID 5 would give another order, and a fourth
    // named group, if a comparison minded case.
    t.appendRow({2, QStringLiteral("петров"), QStringLiteral("Бета"), 200, 1, d(2024, 2, 1)});
    t.appendRow({3, QStringLiteral("Сидоров"), QStringLiteral("Альфа"), 50.25, 7, d(2024, 1, 15)});
    t.appendRow({4, QStringLiteral("Абрамов"), QStringLiteral("Гамма"), 300, 2, d(2024, 3, 5)});
    t.appendRow({5, QStringLiteral("Ёлкин"), QStringLiteral("бета"), 10, 5, d(2024, 2, 1)});
    t.appendRow({6, QStringLiteral("Яковлев"), QStringLiteral("Альфа"), null, 4, null});
    t.appendRow({7, QStringLiteral("Борисов"), QStringLiteral("Гамма"), 75, 6, d(2024, 3, 20)});
    t.appendRow({8, QStringLiteral("Иваненко"), QStringLiteral("Бета"), 25.5, 8, d(2024, 2, 14)});
    t.appendRow({9, QString(), QStringLiteral("Альфа"), 0, 0, d(2024, 1, 1)});
    t.appendRow({10, QStringLiteral("Клименко"), null, 1000, 10, d(2024, 4, 1)});
    return t;
}

void addSampleColumns(GridColumnSet &set)
{
    auto add = [&](const char *name, const char *field, const char *caption, int width) {
        GridColumn c;
        c.name = QString::fromLatin1(name);
        c.fieldName = QString::fromLatin1(field);
        c.caption = QString::fromUtf8(caption);
        c.width = width;
        return set.addColumn(c);
    };
    set.beginUpdate();
    add("colID", "ID", "Код", 50);
    add("colName", "NAME", "Фамилия", 120);
    add("colOrg", "ORG", "Организация", 110);
    // addColumn returns the column's index, which edit() takes. The format groups thousands and
    // keeps two decimals, so 1000 shows as 1 000,00.
    const int s = add("colSumma", "SUMMA", "Сумма", 90);
    set.edit(s).displayFormat = QStringLiteral(",0.00");
    add("colQty", "QTY", "Кол-во", 60);
    add("colDat", "DAT", "Дата", 80);
    set.endUpdate();
}

void addFieldColumns(GridColumnSet &set, const QList<DataField> &fields, const QString &prefix)
{
    set.beginUpdate();
    for (const DataField &f : fields) {
        GridColumn c;
        c.name = prefix + f.name;
        c.fieldName = f.name;
        set.addColumn(c);
    }
    set.endUpdate();
}

// The controller is given the addresses of the two members beside it, which are declared before it
// and so are destroyed after it.
GridFixture::GridFixture()
{
    model.setTable(sampleTable());
    addSampleColumns(columns);
    controller.setColumns(&columns);
    controller.setSourceModel(&model);
}

qint64 GridFixture::idOfSource(int sourceRow) const
{
    // Field 0 is ID. An empty ID, as in a row just inserted, reads as 0.
    return model.table().value(sourceRow, 0).toLongLong();
}

QList<qint64> GridFixture::visibleIds() const
{
    QList<qint64> out;
    // Group rows and group footers are skipped, and the records of a collapsed group are missing
    // because they are no visible rows; orderedIds() lists those too.
    for (int r = 0; r < controller.visibleRowCount(); ++r)
        if (controller.rowKind(r) == GridDataController::RowKind::Data)
            out << idOfSource(controller.sourceRow(r));
    return out;
}

QList<qint64> GridFixture::orderedIds() const
{
    QList<qint64> out;
    for (int p = 0; p < controller.dataRowCount(); ++p)
        out << idOfSource(controller.sourceRowAt(p));
    return out;
}

QList<qint64> GridFixture::ids(const QList<int> &sourceRows) const
{
    QList<qint64> out;
    for (int r : sourceRows)
        out << idOfSource(r);
    return out;
}

int GridFixture::sourceOfId(qint64 id) const
{
    // Searched afresh on each call, because removing or inserting rows shifts the source rows; an
    // unknown ID gives -1.
    for (int r = 0; r < model.rowCount(); ++r)
        if (idOfSource(r) == id)
            return r;
    return -1;
}

int GridFixture::groupRow(const QString &textStart) const
{
    for (int r = 0; r < controller.visibleRowCount(); ++r)
        if (controller.rowKind(r) == GridDataController::RowKind::Group
            && controller.groupText(r).startsWith(textStart, Qt::CaseInsensitive))
            return r;
    return -1;
}

// All rows are made here, but only the first batch counts as fetched: with 600 rows and a batch of
// 256 the model shows 256, then 512, then 600.
TextTableModel::TextTableModel(int rows, int batch, QObject *parent) : QAbstractTableModel(parent), m_batch(batch)
{
    const QDate start(2024, 1, 1);
    for (int i = 0; i < rows; ++i) {
        const QDate d = start.addDays(i);
        m_rows << QStringList{QString::number(i + 1),
                              QString::number(i + 1),
                              QStringLiteral("Имя %1").arg(i + 1),
                              QString::number((i + 1) * 1.5),
                              d.toString(QStringLiteral("dd.MM.yyyy")),
                              d.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" 10:30:00"),
                              i % 2 == 0 ? QString() : QStringLiteral("08:15")};
    }
    m_fetched = std::min(rows, m_batch);
}

QList<DataField> TextTableModel::fields()
{
    return {{QStringLiteral("ID"), FieldType::LargeInt, 0, true},
            {QStringLiteral("N"), FieldType::Integer, 0, false},
            {QStringLiteral("NAME"), FieldType::String, 40, false},
            {QStringLiteral("SUMMA"), FieldType::Currency, 0, false},
            {QStringLiteral("DAT"), FieldType::Date, 0, false},
            {QStringLiteral("DT"), FieldType::DateTime, 0, false},
            {QStringLiteral("TM"), FieldType::Time, 0, false}};
}

int TextTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_fetched; }

int TextTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 7; }

QVariant TextTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QString &t = m_rows.at(index.row()).at(index.column());
    // An empty text is handed over as no value, so a missing time reads as null.
    return t.isEmpty() ? QVariant() : QVariant(t);
}

bool TextTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() == 0)
        return false;
    ++writes;
    m_rows[index.row()][index.column()] = value.toString();
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TextTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() > 0)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TextTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= 7)
        return {};
    return dataFieldHeader(fields().at(section), role);
}

bool TextTableModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_fetched < m_rows.size();
}

void TextTableModel::fetchMore(const QModelIndex &parent)
{
    // Without this check a call with nothing left would announce an insertion whose last row lies
    // before its first.
    if (!canFetchMore(parent))
        return;
    const int n = std::min(m_batch, int(m_rows.size()) - m_fetched);
    beginInsertRows(QModelIndex(), m_fetched, m_fetched + n - 1);
    m_fetched += n;
    endInsertRows();
}

void TextTableModel::appendRow(const QStringList &texts)
{
    // While rows are still waiting, the new one joins their end in silence and comes out with a
    // later fetchMore(); announcing it now would put it on view ahead of those before it.
    const bool allFetched = m_fetched == m_rows.size();
    if (!allFetched) {
        m_rows << texts;
        return;
    }
    beginInsertRows(QModelIndex(), m_fetched, m_fetched);
    m_rows << texts;
    ++m_fetched;
    endInsertRows();
}
