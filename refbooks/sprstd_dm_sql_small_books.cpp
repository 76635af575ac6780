/*
 * Ties the properties of five domain classes to the columns of their tables, one constructor per
 * table. A property is named as text against the domain class's meta-object, then paired with a
 * size, a linked table where one is given, and a column. The mapping is complete once construction
 * ends, so queries can rely on it. TdmTypeDostavka alone adds a query here, a look-up by code.
 */
#include "sprstd_dm_sql_small_books.h"
#include "codepage.h"

namespace {
// Adds the owner and change-time pair for four of the five mappers. A caller that needs another
// owner size must spell out the column too, because the size comes last: TdmTypeDostavka passes
// "owner" and 250 in place of 32.
void mapStamps(TSQLObject3 *m, const QMetaObject *c, const QString &OwnerColumn = QStringLiteral("owner"),
               int OwnerSize = 32)
{
    m->MapProperty(c, QStringLiteral("Owner"), 0, OwnerSize, QString(), OwnerColumn);
    m->MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
}
} // namespace

TdmCurrier::TdmCurrier(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdCurrier::staticMetaObject;
    mapStamps(this, c);
    MapProperty(c, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
    MapProperty(c, QStringLiteral("Num"), 0, 32, QString(), QStringLiteral("num"));
    MapProperty(c, QStringLiteral("OwnerAuto"), 0, 250, QString(), QStringLiteral("owner_auto"));
    // The identifier names the table it points to, ORG; OwnerAuto above is plain text and names
    // none.
    MapProperty(c, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    MapProperty(c, QStringLiteral("BaseNsiCurrierTypeID"), 0, 0, QStringLiteral("BASE_NSI"),
                QStringLiteral("base_nsi_currier_type_id"));
    MapProperty(c, QStringLiteral("Auto"), 0, 250, QString(), QStringLiteral("fauto"));
}

TdmTypeDostavka::TdmTypeDostavka(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdTypeDostavka::staticMetaObject;
    mapStamps(this, c, QStringLiteral("owner"), 250);
    MapProperty(c, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("name"));
    MapProperty(c, QStringLiteral("Kod"), 0, 250, QString(), QStringLiteral("kod"));
}

// Upper-cases both sides, so "ab1" finds a row stored as "Ab1". The text travels as a parameter
// and never becomes part of the statement. The where clause is appended, so SelectSQL() must not
// end in one already.
void TdmTypeDostavka::SelectByKod(const QString &Kod)
{
    Params().ParamByName(QStringLiteral("kod"))->Value = upperWin1251(Kod);
    RunSQL(SelectSQL() + QStringLiteral(" where upper(kod)=:kod"), nullptr, QStringLiteral("SelectByKod"));
}

TdmObjectPriobretenia::TdmObjectPriobretenia(TDMSession *Session)
    : TdmBaseNsi(Session, QStringLiteral("object_priobretenia"), QStringLiteral("object_priobretenia_id"))
{
    const QMetaObject *c = &TpdObjectPriobretenia::staticMetaObject;
    // Maps its owner directly instead of through mapStamps, so this constructor adds no
    // ChangeTime.
    MapProperty(c, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("Owner"));
    MapProperty(c, QStringLiteral("Kod"), 0, 10, QString(), QStringLiteral("Kod"));
    MapProperty(c, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    MapProperty(c, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
    MapProperty(c, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
}

TdmOwnerAuto::TdmOwnerAuto(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdOwnerAuto::staticMetaObject;
    mapStamps(this, c);
    MapProperty(c, QStringLiteral("Automobile"), 0, 250, QString(), QStringLiteral("Automobile"));
    MapProperty(c, QStringLiteral("OrgOwnerAuto"), 0, 250, QString(), QStringLiteral("org_owner_auto"));
    MapProperty(c, QStringLiteral("OrgPoluhId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_poluh_id"));
}

TdmCourseTypeTask::TdmCourseTypeTask(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdCourseTypeTask::staticMetaObject;
    mapStamps(this, c, QStringLiteral("Owner"));
    MapProperty(c, QStringLiteral("KursTypeId"), 0, 0, QStringLiteral("KURS_TYPES"), QStringLiteral("kurs_types_id"));
    MapProperty(c, QStringLiteral("Task"), 0, 250, QString(), QStringLiteral("Task"));
    // The dotted name reaches ValueIndex inside TypeOper, so the column stores that index.
    MapProperty(c, QStringLiteral("TypeOper.ValueIndex"), 0, 18, QString(), QStringLiteral("type_oper"));
}
