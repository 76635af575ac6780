/*
 * Registers the rental reference windows and the rental settings with the form registry.
 * registerRentalUiModule calls it once, after naming the module and before the document windows;
 * of the classes here, only the contract dialog is registered with a caption.
 */
#include "rental_ui_register.h"
#include "flow_dialog_forms.h"
#include "form_registry.h"
#include "jkk_building_forms.h"
#include "jkk_constants.h"
#include "jkk_contract_doc_forms.h"

// Buildings, rooms, rented objects, rent contracts and the rental settings.
void registerRentalRefWindows()
{
    RegisterFormClass(TFormClassOf<TFormJkkBuilding>(), QString());
    RegisterFormClass(TFormClassOf<TFormJKKRoom>(), QString());
    RegisterFormClass(TFormClassOf<TFormJkkServiceRabot>(), QString());
    RegisterFormClass(TFormClassOf<TFormJkkObjectRent>(), QString());
    RegisterFormClass(TFormClassOf<TFormJkkContractDoc>(), QString());
    RegisterFormClass(TFormClassOf<TFormJkkConstants>(), QString());
    RegisterDialogForm(TFormClassOf<TFormJkkContractDocDlg>(), QStringLiteral("Договор на аренду"));
}
