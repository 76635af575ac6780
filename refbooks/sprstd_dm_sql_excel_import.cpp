/*
 * Maps import templates and their lines to two tables, and finds a template by name without regard
 * to case. The constructors tie each object property to its column, and the search binds its text
 * to the parameter of such a column before it runs the SQL. Lines carry the template's identifier
 * in excel_import_id, which is how the two tables join.
 */
#include "sprstd_dm_sql_excel_import.h"
#include "codepage.h"

TdmExcelImport::TdmExcelImport(TDMSession *Session) : TSQLObject3(Session)
{
    // Properties are named by strings, so renaming one in TpdExcelImport needs the same change
    // here; the compiler won't notice a mismatch.
    const QMetaObject *c = &TpdExcelImport::staticMetaObject;
    MapProperty(c, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    MapProperty(c, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
    MapProperty(c, QStringLiteral("PdName"), 0, 250, QString(), QStringLiteral("pd_name"));
    MapProperty(c, QStringLiteral("IgnoreFirst"), 0, 18, QString(), QStringLiteral("ignore_first"));
    MapProperty(c, QStringLiteral("IgnoreLast"), 0, 1, QString(), QStringLiteral("ignore_last"));
    MapProperty(c, QStringLiteral("IsDbf"), 0, 1, QString(), QStringLiteral("is_dbf"));
    MapProperty(c, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
}

void TdmExcelImport::SelectByName(const QString &Name)
{
    // The text is upper-cased here and the column by upper() in the SQL, so "Staff" finds a row
    // named "STAFF". Upper-casing only one side would lose such matches. The value must be set
    // before RunSQL, which executes with it.
    Params().ParamByName(QStringLiteral("Name"))->Value = upperWin1251(Name);
    RunSQL(SelectSQL() + QStringLiteral(" where upper(Name)=:Name"), nullptr, QStringLiteral("SelectByName"));
}

TdmExcelImportLine::TdmExcelImportLine(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdExcelImportLine::staticMetaObject;
    // The reference to the parent template: it names the EXCEL_IMPORT table as well as the column.
    MapProperty(c, QStringLiteral("ExcelImportId"), 0, 0, QStringLiteral("EXCEL_IMPORT"), QStringLiteral("excel_import_id"));
    MapProperty(c, QStringLiteral("PropName"), 0, 250, QString(), QStringLiteral("prop_name"));
    MapProperty(c, QStringLiteral("MainProp"), 0, 1, QString(), QStringLiteral("main_prop"));
    MapProperty(c, QStringLiteral("NumColumn"), 0, 18, QString(), QStringLiteral("num_column"));
    MapProperty(c, QStringLiteral("NameColumn"), 0, 32, QString(), QStringLiteral("name_column"));
    MapProperty(c, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
}
