#pragma once
// Writing DBF tables (level 1, texts in the system's code page): a new table
// with the fields a result set needs, or rows appended to an existing table,
// each value put into the field of its column's name.
#include <QList>
#include <QString>
#include <QVariant>

struct TDbfField
{
    QString Name;  // at most 10 characters are kept
    char Type = 'C'; // C text, N number, D date, L logical
    int Width = 0;
    int Decimals = 0;
};

class TDbfWriter
{
public:
    // Creates FileName (an existing file is replaced) with Fields.
    TDbfWriter(const QString &FileName, const QList<TDbfField> &Fields);
    // Opens the existing table FileName to append to it.
    explicit TDbfWriter(const QString &FileName);
    ~TDbfWriter();
    TDbfWriter(const TDbfWriter &) = delete;
    TDbfWriter &operator=(const TDbfWriter &) = delete;

    int FieldCount() const;
    // The fields as declared in the table.
    QList<TDbfField> Fields() const;
    QString FieldName(int Field) const;
    // Case-insensitive; -1 when there is no such field.
    int FieldIndex(const QString &Name) const;
    // A new empty record; its number.
    int AppendRecord();
    // A null value leaves the field empty; dates go as dates, date-times as
    // text "dd.mm.yyyy hh:mm:ss", numbers by the field's decimals.
    void SetValue(int Record, int Field, const QVariant &Value);

private:
    void *m_handle = nullptr;
    QString m_fileName;
};

// The field a column of values of Type needs (texts: width of the longest, at least 1, at most 254).
TDbfField DbfFieldFor(const QString &Name, int Type, int MaxTextLength);
