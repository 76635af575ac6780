/*
 * Maps the register's number, date, period and note on top of what the flow document base sets up.
 */
#include "fin_dm_sql_doc_reestr.h"

TdmFinDocReestr::TdmFinDocReestr(TDMSession *Session) : TSQLpdFlowDoc3(Session)
{
    const QMetaObject *c = &TpdFinDocReestr::staticMetaObject;
    // GetNumColumn and GetDatColumn in the header repeat these two column names, so change them
    // together.
    MapProperty(c, QStringLiteral("Num"), 6, 18, QString(), QStringLiteral("Num"));
    MapProperty(c, QStringLiteral("Dat"), 0, 0, QString(), QStringLiteral("Dat"));
    MapProperty(c, QStringLiteral("DatBegin"), 0, 0, QString(), QStringLiteral("dat_begin"));
    MapProperty(c, QStringLiteral("DatEnd"), 0, 0, QString(), QStringLiteral("dat_end"));
    MapProperty(c, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
}
