#include "refbooks_ui_register.h"
#include "form_registry.h"
#include "sprstd_constants_bso.h"
#include "sprstd_constants_global.h"
#include "sprstd_employes.h"
#include "sprstd_pdr.h"
#include "sprstd_sequences.h"

void registerRefbooksUiModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterFormClass(TFormClassOf<TFormConstantsGlobal>(), QStringLiteral("Общие настройки"));
    RegisterFormClass(TFormClassOf<TFormConstantsBso>(), QStringLiteral("Настройки пользователя"));
    RegisterFormClass(TFormClassOf<TFormEmployesq>(), QStringLiteral("Сотрудники"));
    RegisterFormClass(TFormClassOf<TFormPdr>(), QStringLiteral("Подразделения"));
    RegisterFormClass(TFormClassOf<TFormSequences>(), QStringLiteral("Нумераторы"));
}
