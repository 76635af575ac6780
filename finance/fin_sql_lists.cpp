/*
 * Builds an SQL membership test for an identifier list of any length; an empty list becomes a test
 * against 0.
 */
#include "fin_sql_lists.h"
#include <QStringList>

QString IDListCondition(const QString &Column, const QList<TObjectID> &IDs, bool In)
{
    constexpr qsizetype kPiece = 1000; // the server takes 1500 values in one list
    const QString op = In ? QStringLiteral(" in (") : QStringLiteral(" not in (");
    if (IDs.isEmpty())
        return Column + op + QStringLiteral("0)");
    QStringList pieces;
    for (qsizetype from = 0; from < IDs.size(); from += kPiece) {
        QStringList values;
        for (qsizetype i = from; i < qMin(from + kPiece, IDs.size()); ++i)
            values << QString::number(IDs.at(i));
        pieces << Column + op + values.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    // 2500 identifiers give three pieces; "not in" pieces need "and", because a value must be
    // absent from all. The brackets keep "or" from mixing with surrounding conditions.
    return QLatin1Char('(') + pieces.join(In ? QStringLiteral(" or ") : QStringLiteral(" and ")) + QLatin1Char(')');
}
