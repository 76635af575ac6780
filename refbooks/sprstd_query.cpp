/*
 * Looks up captions without regard to letter case and quotes dates for SQL.
 */
#include "sprstd_query.h"
#include "fw_dm_object.h"

bool CaptionFromTable(const QList<QPair<QString, QString>> &Captions, const QString &PropName, QString &Caption)
{
    for (const auto &c : Captions)
        if (PropName.compare(c.first, Qt::CaseInsensitive) == 0) {
            Caption = c.second;
            return true;
        }
    // Caption is left untouched here, so the caller can fall back on another source.
    return false;
}

QString SqlDateLiteral(TDMSession *Session, TDateTime Date)
{
    return QLatin1Char('\'') + Session->FormatSQLDate(Date) + QLatin1Char('\'');
}
