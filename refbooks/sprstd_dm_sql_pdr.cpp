/*
 * Reads departments and posts from their tables and finds them by name or, for departments, by
 * number. The constructors map properties to columns, and the searches set the parameters of those
 * columns before RunSQL executes the statement. Selections leave their rows open for the caller,
 * while the check for a taken number closes its query and returns only the answer.
 */
#include "sprstd_dm_sql_pdr.h"
#include "codepage.h"
#include <QSqlQuery>

TSQLpdPdr::TSQLpdPdr(TDMSession *Session) : TdmBaseNsi(Session, QStringLiteral("pdr"), QStringLiteral("pdr_id"))
{
    const QMetaObject *c = &TpdPdr::staticMetaObject;
    MapProperty(c, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("Owner"));
    MapProperty(c, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("name"));
    MapProperty(c, QStringLiteral("Num"), 0, 0, QString(), QStringLiteral("num"));
    MapProperty(c, QStringLiteral("Address"), 0, 250, QString(), QStringLiteral("address"));
    MapProperty(c, QStringLiteral("NameFull"), 0, 250, QString(), QStringLiteral("full_name"));
    MapProperty(c, QStringLiteral("Rem"), 0, 250, QString(), QStringLiteral("rem"));
    // Ties a department to its organisation; the organisation mapper reads the same column when it
    // selects by department.
    MapProperty(c, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    MapProperty(c, QStringLiteral("IsFiscal"), 0, 0, QString(), QStringLiteral("is_fiscal"));
}

void TSQLpdPdr::SelectByNum(const QString &Num)
{
    // The column is numeric, so the text is converted first: " 12 " searches for 12. Text that
    // isn't a whole number converts to 0 and so searches for department number 0.
    Params().ParamByName(QStringLiteral("num"))->Value = Num.trimmed().toInt();
    RunSQL(SelectSQL() + QStringLiteral(" where num=:num"), nullptr, QStringLiteral("SelectByNum"));
}

void TSQLpdPdr::SelectByName(const QString &Name)
{
    // Surrounding blanks are cut off before the comparison, so " Stores " finds "STORES".
    Params().ParamByName(QStringLiteral("name"))->Value = upperWin1251(Name.trimmed());
    RunSQL(SelectSQL() + QStringLiteral(" where upper(name)=:name"), nullptr, QStringLiteral("SelectByName"));
}

bool TSQLpdPdr::NumExists(int Num, TObjectID ExceptID)
{
    Params().ParamByName(QStringLiteral("num"))->Value = Num;
    // The department ExceptID doesn't count, so one that keeps its number isn't reported as a
    // duplicate of itself.
    RunSQL(SelectSQL() + QStringLiteral(" where num=:num and pdr_id<>") + QString::number(ExceptID), nullptr,
           QStringLiteral("NumExists"));
    // The position must be read before finish(), which resets it; without the close, the query
    // would stay open with nobody to read it.
    const bool found = DataSet()->isValid();
    DataSet()->finish();
    return found;
}

TSQLpdPost::TSQLpdPost(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdPost::staticMetaObject;
    MapProperty(c, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    MapProperty(c, QStringLiteral("NameFull"), 0, 250, QString(), QStringLiteral("full_name"));
    MapProperty(c, QStringLiteral("Rem"), 0, 250, QString(), QStringLiteral("Rem"));
    MapProperty(c, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("owner"));
    MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
}

void TSQLpdPost::SelectByName(const QString &Name)
{
    // Unlike the department search, this one binds the text with its blanks, so the name must
    // match apart from case.
    Params().ParamByName(QStringLiteral("Name"))->Value = upperWin1251(Name);
    RunSQL(SelectSQL() + QStringLiteral(" where upper(Name)=:Name"), nullptr, QStringLiteral("SelectByName"));
}
