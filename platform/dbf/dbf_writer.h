#pragma once
// A new DBF table written at once from columns and rows (WIN1251 texts).
#include <QList>
#include <QString>
#include <QVariant>

struct TDbfColumn
{
    enum TKind { Text, Integer, Number };
    QString Name; // cut to the ten characters a DBF field name may have
    TKind Kind = Text;
};

// Replaces the file. Text columns are as wide as their longest value (1 to
// 254 characters); a null value stays empty. Raises "Не могу создать файл
// <name>" when the file cannot be written.
void WriteDbfFile(const QString &FileName, const QList<TDbfColumn> &Columns, const QList<QVariantList> &Rows);
