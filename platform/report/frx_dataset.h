#pragma once
// The data a data band runs over. A data source is a named table of rows
// addressed by number; the engine keeps its current row, which the [DS."Field"]
// parts of texts read. A detail source may be tied to a master: it then shows
// for each master row only the rows whose detail field equals the master
// field (PARENT_ID = ID).
#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVector>

class MemTable;
class QAbstractItemModel;

class TfrxDataSource
{
public:
    explicit TfrxDataSource(const QString &name) : m_name(name) {}
    virtual ~TfrxDataSource() = default;
    TfrxDataSource(const TfrxDataSource &) = delete;
    TfrxDataSource &operator=(const TfrxDataSource &) = delete;

    const QString &name() const { return m_name; }

    virtual int fieldCount() const = 0;
    virtual QString fieldName(int field) const = 0;
    virtual int rowCount() = 0;
    virtual QVariant value(int row, int field) = 0;
    // Called before a report runs over the source: sources that read lazily
    // read everything now.
    virtual void open() {}

    // Case-insensitive; -1 when there is no such field.
    int fieldIndex(const QString &name) const;

    void setMaster(TfrxDataSource *master, const QString &masterField, const QString &detailField);
    TfrxDataSource *master() const { return m_master; }
    // The rows to print: all of them, or those of the master's current row.
    QVector<int> rowsToPrint();

    // The row the texts read now; -1 before the first and after the last.
    int current() const { return m_current; }
    void setCurrent(int row) { m_current = row; }
    QVariant currentValue(int field);

private:
    QString m_name;
    TfrxDataSource *m_master = nullptr;
    QString m_masterField, m_detailField;
    bool m_indexed = false;
    QHash<QString, QVector<int>> m_index; // detail key → rows
    int m_current = -1;
};

// Rows of the program's in-memory table (not owned).
class TfrxMemTableDataSource : public TfrxDataSource
{
public:
    TfrxMemTableDataSource(const QString &name, const MemTable *table) : TfrxDataSource(name), m_table(table) {}
    int fieldCount() const override;
    QString fieldName(int field) const override;
    int rowCount() override;
    QVariant value(int row, int field) override;

private:
    const MemTable *m_table;
};

// Rows of any item model (not owned); field names come from the header's
// field-name role, else from its display text. Lazily fetching models are read
// to the end when the report opens them.
class TfrxModelDataSource : public TfrxDataSource
{
public:
    TfrxModelDataSource(const QString &name, QAbstractItemModel *model) : TfrxDataSource(name), m_model(model) {}
    int fieldCount() const override;
    QString fieldName(int field) const override;
    int rowCount() override;
    QVariant value(int row, int field) override;
    void open() override;

private:
    QAbstractItemModel *m_model;
};

// The result of an executed query, read once into memory (the query may be
// forward-only).
class TfrxQueryDataSource : public TfrxDataSource
{
public:
    TfrxQueryDataSource(const QString &name, QSqlQuery query);
    int fieldCount() const override { return m_fields.size(); }
    QString fieldName(int field) const override { return m_fields.at(field); }
    int rowCount() override;
    QVariant value(int row, int field) override;
    void open() override;

private:
    QSqlQuery m_query;
    QStringList m_fields;
    QVector<QVector<QVariant>> m_rows;
    bool m_read = false;
};
