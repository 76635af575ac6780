/*
 * Ties people, employees and salary freezes to their tables and builds the employee lookups. An
 * employee row refers to a person, a department and a post by identifier, so personal data lives
 * in the people table. The employee searches pass a condition to selectWhere, which runs it over
 * the mapped columns; personnel numbers are bound as parameters, while identifiers and dates are
 * written into the text. TabNumExists uses the same path but closes the result after reading its
 * answer.
 */
#include "sprstd_dm_sql_employes.h"
#include "codepage.h"
#include "refbooks_constants.h"
#include "sprstd_query.h"
#include <QSqlQuery>

TdmPeople::TdmPeople(TDMSession *Session) : TdmBaseNsi(Session, QStringLiteral("people"), QStringLiteral("id"))
{
    const QMetaObject *c = &TpdPeople::staticMetaObject;
    // These names go without a column, which is left to MapProperty's default.
    for (const char *p : {"Name", "Address", "Passport", "Surname", "FirstName", "SecondName", "DocType", "DocIssue",
                          "NameTo"})
        MapProperty(c, QString::fromLatin1(p), 0, 250);
    MapProperty(c, QStringLiteral("Telephone"), 0, 100, QString(), QStringLiteral("telephone"));
    MapProperty(c, QStringLiteral("OrgID"), 0, 0, QStringLiteral("org"), QStringLiteral("org_id"));
    MapProperty(c, QStringLiteral("Sex"), 0, 0);
    MapProperty(c, QStringLiteral("DocDat"), 0, 0);
    MapProperty(c, QStringLiteral("Rem"), 0, 500, QString(), QStringLiteral("Rem"));
    MapProperty(c, QStringLiteral("Email"), 0, 50, QString(), QStringLiteral("email"));
}

TSQLpdEmployes::TSQLpdEmployes(TDMSession *Session)
    : TdmBaseNsi(Session, QStringLiteral("employes"), QStringLiteral("id"))
{
    const QMetaObject *c = &TpdEmployes::staticMetaObject;
    MapProperty(c, QStringLiteral("PeopleID"), 0, 0, QStringLiteral("PEOPLE"), QStringLiteral("people_id"));
    MapProperty(c, QStringLiteral("TabNum"), 0, 20, QString(), QStringLiteral("tabnum"));
    MapProperty(c, QStringLiteral("PdrID"), 0, 0, QStringLiteral("PDR"), QStringLiteral("pdr_id"));
    MapProperty(c, QStringLiteral("PostID"), 0, 0, QStringLiteral("POST"), QStringLiteral("post_id"));
    MapProperty(c, QStringLiteral("DatIn"), 0, 0, QString(), QStringLiteral("dat_in"));
    MapProperty(c, QStringLiteral("DatOut"), 0, 0, QString(), QStringLiteral("dat_out"));
    // The dotted name maps the ValueIndex inside IsMol, not IsMol itself. The searches below test
    // is_mol for NULL rather than for a value, so a stored 0 would count as marked.
    MapProperty(c, QStringLiteral("IsMol.ValueIndex"), 0, 1, QString(), QStringLiteral("is_mol"));
    MapProperty(c, QStringLiteral("ImageFile"), 0, 250, QString(), QStringLiteral("image_file"));
    MapProperty(c, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("Owner"));
    MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("ChangeTime"));
    // The link names another employee without a foreign key.
    MapProperty(c, QStringLiteral("LinkID"), 0, 0, QString(), QStringLiteral("link_id"));
}

void TSQLpdEmployes::selectWhere(const QString &Where, const QString &Name)
{
    // Nothing is added to the condition, so a caller must state every restriction it needs.
    RunSQL(SelectSQL() + QStringLiteral(" where ") + Where, nullptr, Name);
}

void TSQLpdEmployes::SelectAll() { RunSQL(SelectSQL(), nullptr, QStringLiteral("SelectAll")); }

void TSQLpdEmployes::SelectMol() { selectWhere(QStringLiteral("is_mol is not null"), QStringLiteral("SelectMol")); }

void TSQLpdEmployes::SelectByTabNum(const QString &TabNum, bool InPeriod)
{
    // The number is compared exactly, letter case included, unlike in SelectByTabNumAndPdr.
    Params().ParamByName(QStringLiteral("tabnum"))->Value = TabNum;
    QString where = QStringLiteral("tabnum=:tabnum");
    if (InPeriod) {
        // A bound counts only when it is a date; dates made by the program go
        // into the text.
        const TDateTime b = GetDateWPeriodBegin(), e = GetDateWPeriodEnd();
        // An unset bound becomes "0=0", which holds for every row and leaves that side of the
        // period open. The condition below thus keeps one shape whichever bounds are set.
        const QString afterBegin =
            b > 0 ? QStringLiteral("dat_out>=") + SqlDateLiteral(Session(), b) : QStringLiteral("0=0");
        // Together the two tests pick employment that overlaps the period, with a missing date
        // taken as open. For March, someone employed from 10 January to 5 March is found; one who
        // left on 20 February fails the dat_out test, and one who starts on 2 April fails the
        // dat_in test. The separate NULL cases are needed because a comparison with NULL does not
        // hold.
        const QString beforeEnd =
            e > 0 ? QStringLiteral("dat_in<=") + SqlDateLiteral(Session(), e) : QStringLiteral("0=0");
        where += QStringLiteral(" and ((dat_in is null and dat_out is null)"
                                " or (dat_in is null and %1)"
                                " or (dat_out is null and %2)"
                                " or (%2 and %1))")
                     .arg(afterBegin, beforeEnd);
    }
    selectWhere(where, QStringLiteral("SelectByTabNum"));
}

void TSQLpdEmployes::SelectByTabNumAndPdr(const QString &TabNum, TObjectID PdrID)
{
    // Both sides are upper-cased, so letter case does not matter here.
    Params().ParamByName(QStringLiteral("tabnum"))->Value = upperWin1251(TabNum);
    // The department is compared as given; 0 does not mean any department, as it does in
    // SelectMolByPdr.
    selectWhere(QStringLiteral("upper(tabnum)=:tabnum and pdr_id=") + QString::number(PdrID),
                QStringLiteral("SelectByTabNumAndPdr"));
}

void TSQLpdEmployes::SelectMolByPdr(TObjectID PdrID)
{
    QString where = QStringLiteral("is_mol is not null");
    // A zero department drops the condition and gives the marked employees of all departments.
    if (PdrID != 0)
        where += QStringLiteral(" and pdr_id=") + QString::number(PdrID);
    selectWhere(where, QStringLiteral("SelectMolByPdr"));
}

void TSQLpdEmployes::SelectMolByPdrPost(TObjectID PdrID, TObjectID PostID)
{
    // Both identifiers are required to match, and a zero is compared like any other value.
    selectWhere(QStringLiteral("is_mol is not null and pdr_id=%1 and post_id=%2").arg(PdrID).arg(PostID),
                QStringLiteral("SelectMolByPdrPost"));
}

void TSQLpdEmployes::SelectWithSalaryOfOrg(TObjectID OrgID)
{
    // One salary row of the organisation is enough, and an employee with several such rows still
    // appears once.
    selectWhere(QStringLiteral("id in (select employes_id from employes_salary where org_id=%1)").arg(OrgID),
                QStringLiteral("SelectWithSalaryOfOrg"));
}

bool TSQLpdEmployes::TabNumExists(const QString &TabNum, TObjectID ExceptID)
{
    Params().ParamByName(QStringLiteral("tabnum"))->Value = TabNum;
    // ExceptID leaves out the record being checked, which would otherwise find its own number and
    // be reported as a duplicate.
    selectWhere(QStringLiteral("tabnum=:tabnum and id<>") + QString::number(ExceptID), QStringLiteral("TabNumExists"));
    // The position is read before finish, because closing the result would lose it.
    const bool found = DataSet()->isValid();
    DataSet()->finish();
    return found;
}

TdmEmployesSalaryFrez::TdmEmployesSalaryFrez(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdEmployesSalaryFrez::staticMetaObject;
    MapProperty(c, QStringLiteral("EmployesId"), 0, 0, QStringLiteral("EMPLOYES"), QStringLiteral("employes_id"));
    MapProperty(c, QStringLiteral("DatBeg"), 0, 0, QString(), QStringLiteral("dat_beg"));
    MapProperty(c, QStringLiteral("DatEnd"), 0, 0, QString(), QStringLiteral("dat_end"));
    MapProperty(c, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
    MapProperty(c, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
}

void TdmEmployesSalaryFrez::SelectForPeriod(TObjectID EmployesID, TDateTime DateFrom, TDateTime DateTo)
{
    // The literals are placed into the text without further quotes, so SqlDateLiteral has to give
    // them complete.
    const QString from = SqlDateLiteral(Session(), DateFrom), to = SqlDateLiteral(Session(), DateTo);
    // A freeze with employee 0 or NULL applies to everyone, so it is returned for any EmployesID
    // along with the employee's own; the brackets keep these alternatives under the date
    // condition. The identifier fills %1 first, and the next call fills %2 and %3 with the two
    // dates, each used twice.
    RunSQL(SelectSQL() + QStringLiteral(" where (employes_id=%1 or employes_id=0 or employes_id is null)"
                                        " and (dat_beg between %2 and %3 or dat_end between %2 and %3)")
                             .arg(EmployesID)
                             .arg(from, to),
           nullptr, QStringLiteral("SelectForPeriod"));
}
