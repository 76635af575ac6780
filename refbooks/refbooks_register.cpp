#include "refbooks_register.h"
#include "fw_sd_session.h"
#include "fw_sql_object.h"
#include "refbooks_constants.h"
#include "sprstd_dm_sql_excel_import.h"
#include "sprstd_dm_base_nsi.h"
#include "sprstd_register_books.h"
#include "sprstd_dm_sql_currency.h"
#include "sys_modules.h"

void registerRefbooksModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterModuleName(QStringLiteral("sprstd"));
    // The cached constants belong to one database session.
    TSDSession::AddDisconnectHook([](TSDSession *) { ClearConstantsCache(); });
    // The reference books add their classes here. The base has no table of
    // its own: each book registers its mapper, derived from TdmBaseNsi.
    RegisterPDClass<TpdBaseNsi>(QStringLiteral("Cправочник")); // the first letter is a Latin C
    RegisterFactory<TpdBaseNsiList>();
    RegisterPDClass<TpdFormBaseNsi>(QStringLiteral("Базовый справочник"));
    RegisterFactory<TpdFormBaseNsiList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdFormBaseNsi, TdmBaseBaseNsi>();
    RegisterPDClass<TpdExcelImport>(QStringLiteral("Экспорт из Excel"));
    RegisterPDClass<TpdExcelImportLine>(QStringLiteral("Экспорт из Excel - линии"));
    TSQLObjectFactory::Instance()->RegisterClasses<TpdExcelImport, TdmExcelImport>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdExcelImportLine, TdmExcelImportLine>();
    registerSprstdBooks();
    RegisterPDClass<TpdCurrency>(QStringLiteral("Валюта"));
    RegisterFactory<TpdCurrencyList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdCurrency, TSQLpdCurrency>();
    RegisterCurrencyFunctionsModule();
}
