#pragma once
// A DBF table read record by record. Texts are converted from the code page
// the file names (its language driver, or a .cpg file beside it): CP866 for
// DOS files, WIN1251 otherwise.
#include <QString>
#include <QVariant>

class TDbfTable
{
public:
    // Raises "Не могу открыть файл <name>" when the table cannot be read, and
    // "Файл <name> повреждён: ..." when its header claims more records than
    // the file holds.
    explicit TDbfTable(const QString &FileName);
    ~TDbfTable();
    TDbfTable(const TDbfTable &) = delete;
    TDbfTable &operator=(const TDbfTable &) = delete;

    int RecordCount() const;
    int FieldCount() const;
    QString FieldName(int Field) const;
    // Case-insensitive; -1 when there is no such field.
    int FieldIndex(const QString &Name) const;
    bool IsDeleted(int Record) const;
    bool IsCp866() const { return m_cp866; }

    // Null for an empty value; else by the field's type: text (trailing
    // blanks removed), whole number (qint64), number with decimals (double),
    // date (QDate), logical (bool).
    QVariant Value(int Record, int Field) const;
    // The value as stored, decoded and trimmed.
    QString Text(int Record, int Field) const;

private:
    void *m_handle = nullptr;
    bool m_cp866 = false;
};
