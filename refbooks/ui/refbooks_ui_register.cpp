#include "refbooks_ui_register.h"
#include "form_registry.h"
#include "sprstd_currency_kurs.h"

void registerRefbooksUiModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterFormClass(TFormClassOf<TFormCurrencyKurs>(), QStringLiteral("Курсы валют"));
    RegisterFormClass(TFormClassOf<TFormCurrencyDetails>(), QStringLiteral("Курсы валют"));
}
