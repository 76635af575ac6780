/*
 * Maps the columns that reference books share and looks records up by code. A derived mapper hands
 * its table and key to the constructor, and the key also serves the duplicate check. SelectByKod
 * leaves its result open for reading, while KodExists takes a yes or no from the query and closes
 * it.
 */
#include "sprstd_dm_base_nsi.h"
#include "codepage.h"
#include <QSqlQuery>

TdmBaseNsi::TdmBaseNsi(TDMSession *Session, const QString &Table, const QString &KeyField)
    : TSQLObject3(Session), m_table(Table), m_keyField(KeyField)
{
    const QMetaObject *c = &TpdBaseNsi::staticMetaObject;
    MapProperty(c, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("Owner"));
    MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("ChangeTime"));
    MapProperty(c, QStringLiteral("Kod"), 0, 0, QString(), QStringLiteral("Kod"));
    MapProperty(c, QStringLiteral("GUID"), 0, 50, QString(), QStringLiteral("fguid"));
    MapProperty(c, QStringLiteral("ConditionID"), 0, 0, QStringLiteral("flow_condition"), QStringLiteral("condition_id"));
    // Passes the book's own table where ConditionID passes flow_condition, so a link refers to a
    // row of the same book.
    MapProperty(c, QStringLiteral("LinkID"), 0, 0, Table, QStringLiteral("link_id"));
}

void TdmBaseNsi::SelectByKod(const QString &Kod)
{
    // Both sides of the comparison are in upper case, so ab1 also finds AB1.
    Params().ParamByName(QStringLiteral("Kod"))->Value = upperWin1251(Kod);
    RunSQL(SelectSQL() + QStringLiteral(" where upper(Kod)=:Kod"), nullptr, QStringLiteral("SelectByKod"));
}

// ExceptID leaves out the record being edited, which would otherwise clash with its own code: 15
// adds "<>15" on the key field.
bool TdmBaseNsi::KodExists(const QString &Kod, TObjectID ExceptID)
{
    Params().ParamByName(QStringLiteral("Kod"))->Value = upperWin1251(Kod);
    // The identifier is a number: it cannot change what the statement does.
    RunSQL(SelectSQL() + QStringLiteral(" where upper(Kod)=:Kod and ") + m_keyField + QStringLiteral("<>") +
               QString::number(ExceptID),
           nullptr, QStringLiteral("KodExists"));
    // The query is valid only while it stands on a row, so this must be read before finish().
    const bool found = DataSet()->isValid();
    DataSet()->finish();
    return found;
}

QString TdmBaseNsi::NotDeletedFilter()
{
    // The text starts with "and", so it can only follow an existing condition. The null test is
    // separate because in SQL a null is neither in nor not in a non-empty set, and rows without a
    // condition would drop out.
    return QStringLiteral(" and (condition_id is null  or condition_id not in (select flow_condition_id ID from "
                          "flow_condition where type_condition = 1 and type_object=2))");
}

TdmBaseBaseNsi::TdmBaseBaseNsi(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFormBaseNsi::staticMetaObject;
    MapProperty(c, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("Owner"));
    MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("ChangeTime"));
    MapProperty(c, QStringLiteral("Info"), 0, 0, QString(), QStringLiteral("Info"));
    MapProperty(c, QStringLiteral("Name"), 0, 0, QString(), QStringLiteral("Name"));
    MapProperty(c, QStringLiteral("TableName"), 0, 0, QString(), QStringLiteral("table_name"));
    MapProperty(c, QStringLiteral("Kod"), 0, 0, QString(), QStringLiteral("Kod"));
    MapProperty(c, QStringLiteral("GUID"), 0, 50, QString(), QStringLiteral("GUID"));
    MapProperty(c, QStringLiteral("NsiName"), 0, 0, QString(), QStringLiteral("nsi_name"));
    // For i = 1 this maps NsiFilter1 to nsi_filter_1, and so on up to 5.
    for (int i = 1; i <= 5; ++i)
        MapProperty(c, QStringLiteral("NsiFilter%1").arg(i), 0, 0, QString(), QStringLiteral("nsi_filter_%1").arg(i));
    MapProperty(c, QStringLiteral("NsiID"), 0, 0, QString(), QStringLiteral("nsi_id"));
    MapProperty(c, QStringLiteral("IconIndex"), 0, 0, QString(), QStringLiteral("icon_index"));
}
