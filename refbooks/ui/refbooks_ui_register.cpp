#include "refbooks_ui_register.h"
#include "form_registry.h"
#include "sprstd_currency_kurs.h"
#include "sprstd_form_org.h"
#include "sprstd_form_org_bank_acc.h"

void registerRefbooksUiModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterFormClass(TFormClassOf<TFormCurrencyKurs>(), QStringLiteral("Курсы валют"));
    RegisterFormClass(TFormClassOf<TFormCurrencyDetails>(), QStringLiteral("Курсы валют"));
    registerOrgForms();
    registerOrgBankAccForms();
}
