/*
 * Hands the reference books' window classes to the form registry, so that windows can be created
 * from it. Part of the classes are registered directly with a Russian caption, the rest through
 * the register...Forms helpers, which group related windows. A process-wide flag makes repeated
 * calls do nothing.
 */
#include "refbooks_ui_register.h"
#include "form_registry.h"
#include "sprstd_browser_kurs.h"
#include "sprstd_currency_kurs.h"
#include "sprstd_form_org.h"
#include "sprstd_form_org_bank_acc.h"
#include "sprstd_form_org_dlg.h"
#include "sprstd_constants_bso.h"
#include "sprstd_constants_global.h"
#include "sprstd_ediz.h"
#include "sprstd_employes.h"
#include "sprstd_excel_import.h"
#include "sprstd_org_tree.h"
#include "sprstd_mol.h"
#include "sprstd_pdr.h"
#include "sprstd_people.h"
#include "sprstd_sequences.h"
#include "sprstd_std_books.h"
#include "sprstd_small_lists.h"

void registerRefbooksUiModule()
{
    // The flag lives as long as the process and is raised before the first registration, so
    // neither a later call nor one made from inside a helper registers a class twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    // This class and the next one share the same caption, so a caption alone does not tell which
    // form class is meant.
    RegisterFormClass(TFormClassOf<TFormCurrencyKurs>(), QStringLiteral("Курсы валют"));
    RegisterFormClass(TFormClassOf<TFormCurrencyDetails>(), QStringLiteral("Курсы валют"));
    registerOrgForms();
    registerOrgBankAccForms();
    RegisterFormClass(TFormClassOf<TFormConstantsGlobal>(), QStringLiteral("Общие настройки"));
    RegisterFormClass(TFormClassOf<TFormConstantsBso>(), QStringLiteral("Настройки пользователя"));
    RegisterFormClass(TFormClassOf<TFormEmployesq>(), QStringLiteral("Сотрудники"));
    RegisterFormClass(TFormClassOf<TFormPdr>(), QStringLiteral("Подразделения"));
    RegisterFormClass(TFormClassOf<TFormSequences>(), QStringLiteral("Нумераторы"));
    RegisterFormClass(TFormClassOf<TFormImportExcel>(), QStringLiteral("Загрузка из Excel"));
    registerStdBookForms();
    registerOrgDlgForms();
    registerOrgTreeForms();
    RegisterFormClass(TFormClassOf<TFormBrowserKurs>(), QStringLiteral("Браузер - курсы валют"));
    RegisterFormClass(TFormClassOf<TFormEDIZ>(), QStringLiteral("Единицы измерения"));
    RegisterFormClass(TFormClassOf<TFormEdizRecalc>(), QStringLiteral("Соотношение единиц измерения"));
    RegisterFormClass(TFormClassOf<TFormMol>(), QStringLiteral("МОЛы"));
    RegisterFormClass(TFormClassOf<TFormPeople>(), QStringLiteral("Физические лица"));
    registerSmallListForms();
}
