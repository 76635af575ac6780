#include "refbooks_register.h"
#include "fw_sql_object.h"
#include "sprstd_dm_sql_excel_import.h"

void registerRefbooksModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The constant accessors need no registration; the reference books add theirs here.
    RegisterPDClass<TpdExcelImport>(QStringLiteral("Экспорт из Excel"));
    RegisterPDClass<TpdExcelImportLine>(QStringLiteral("Экспорт из Excel - линии"));
    TSQLObjectFactory::Instance()->RegisterClasses<TpdExcelImport, TdmExcelImport>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdExcelImportLine, TdmExcelImportLine>();
}
