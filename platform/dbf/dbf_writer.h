#pragma once
// New DBF tables (dBase III, texts in WIN1251, language driver 201) written
// from rows of values. Every value is written exactly or refused: a number
// keeps all its digits, a text all its letters; what does not fit its field
// raises a message naming the value and the field, and then no file is
// written (an existing one stays as it was).
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlRecord;

struct TDbfField
{
    QString Name;    // at most ten characters
    char Type = 'C'; // C text, N number, D date, L logical
    int Width = 0;
    int Decimals = 0;
};

// A column of a result as the writer makes its field.
struct TDbfColumn
{
    enum TKind {
        Text,    // C, as wide as the longest value (at most 254)
        Integer, // N(20,0): every 64-bit number
        Decimal, // N(20,Scale): a NUMERIC column, its values exact decimal texts or numbers
        Float,   // N(20,d): double values with 15 significant digits, d as the values need
        Date,    // D
        Logical, // L
        DateTime // C(19), "dd.mm.yyyy hh:mm:ss"
    };
    QString Name;
    TKind Kind = Text;
    int Scale = 0;
};

// The columns of a query result. NUMERIC columns keep their digits only when
// the query reads them exactly (QSql::HighPrecision): they are Decimal then.
QList<TDbfColumn> DbfColumnsOf(const QSqlRecord &Record);

// Field names for the column names: upper case, cut to ten characters, and
// kept apart when cutting makes two equal ("AMOUNT_TOT", "AMOUNT_T_2").
QStringList DbfFieldNames(const QStringList &ColumnNames);

// The fields of Columns (names by DbfFieldNames), sized for Rows.
QList<TDbfField> DbfFieldsFor(const QList<TDbfColumn> &Columns, const QList<QVariantList> &Rows);

// The fields of an existing table (a structure template). Raises "Не могу
// открыть файл <name>" when it cannot be read.
QList<TDbfField> ReadDbfFields(const QString &FileName);

// Writes FileName anew with Fields and Rows (one value per field, in field
// order; a null value leaves the field empty). Nothing is written when a
// value does not fit its field: "Значение «...» не помещается в поле NAME
// (N(5,2)) файла <name>".
void WriteDbfFile(const QString &FileName, const QList<TDbfField> &Fields, const QList<QVariantList> &Rows);
