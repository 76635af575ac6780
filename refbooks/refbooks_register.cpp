#include "refbooks_register.h"
#include "fw_sd_session.h"
#include "fw_sql_object.h"
#include "refbooks_constants.h"
#include "sprstd_dm_sql_excel_import.h"
#include "sprstd_dm_base_nsi.h"
#include "sprstd_register_books.h"
#include "sprstd_dm_sql_currency.h"
#include "sprstd_dm_sql_currency_kurs.h"
#include "sprstd_dm_sql_country.h"
#include "sprstd_dm_sql_org.h"
#include "fw_schema_objects.h"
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
    // The rate of a currency on a date, asked of the database.
    RegisterSchemaObject(QStringLiteral("GETCOURSE"), QStringLiteral("GetCourse.sql"));
    RegisterPDClass<TpdKursType>(QStringLiteral("Вид курса"));
    RegisterFactory<TpdKursTypeList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdKursType, TSQLpdKursType>();
    RegisterPDClass<TpdCurrencyKurs>(QStringLiteral("Курсы валют"));
    RegisterFactory<TpdCurrencyKursList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdCurrencyKurs, TSQLpdCurrencyKurs>();
    // Registered without a caption only so that the first start makes its table.
    RegisterPDClass<TpdCurrencyKursMonth>(QString());
    RegisterFactory<TpdCurrencyKursMonthList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdCurrencyKursMonth, TSQLpdCurrencyKursMonth>();
    RegisterPDClass<TpdCountry>(QStringLiteral("Страна"));
    RegisterFactory<TpdCountryList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdCountry, TSQLpdCountry>();
    RegisterPDClass<TpdCity>(QStringLiteral("Города"));
    RegisterFactory<TpdCityList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdCity, TdmCity>();
    RegisterPDClass<TpdOrgParams>(QStringLiteral("Параметры организаций"));
    RegisterFactory<TpdOrgParamsList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdOrgParams, TdmOrgParams>();
    RegisterPDClass<TpdOrgTree>(QString());
    RegisterFactory<TpdOrgTreeList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdOrgTree, TSQLpdOrgTree>();
    RegisterPDClass<TpdOrg>(QStringLiteral("Организация"));
    RegisterFactory<TpdOrgList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdOrg, TSQLpdOrg>();
    // Pickers resolve a typed code or the beginning of a name.
    RegisterSchemaObject(QStringLiteral("ORG_KOD_UPPER"), QStringLiteral("OrgKodUpper.sql"), QStringLiteral("ORG"));
    RegisterSchemaObject(QStringLiteral("ORG_NAME_UPPER"), QStringLiteral("OrgNameUpper.sql"), QStringLiteral("ORG"));
    // Registered without a caption only so that the first start makes its table.
    RegisterPDClass<TpdOrgTreeRef>(QString());
    RegisterFactory<TpdOrgTreeRefList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdOrgTreeRef, TSQLpdOrgTreeRef>();
    RegisterPDClass<TpdOrgParamsAndTree>(QStringLiteral("Настройка параметров организации"));
    RegisterFactory<TpdOrgParamsAndTreeList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdOrgParamsAndTree, TdmOrgParamsAndTree>();
    RegisterPDClass<TpdOrgParamsValues>(QString());
    RegisterFactory<TpdOrgParamsValuesList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdOrgParamsValues, TdmOrgParamsValues>();
    // The accounts of one organisation: the documents look them up whenever
    // their organisation or currency changes.
    RegisterSchemaObject(QStringLiteral("ORG_BANK_ACC_ORG"), QStringLiteral("OrgBankAccOrg.sql"),
                         QStringLiteral("ORG_BANK_ACC"));
}
