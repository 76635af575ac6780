/*
 * Registers the bank windows with the form registry and connects the statement import with the
 * reference book that chooses its process.
 */
#include "bank_ui_register.h"
#include "bank_acc_corr.h"
#include "bank_doc_dlg.h"
#include "bank_pd_doc_forms.h"
#include "bank_rep_pp.h"
#include "bank_reestr_forms.h"
#include "bank_money_doc_forms.h"
#include "bank_money_doc_dlg.h"
#include "bank_statement_import.h"
#include "form_services.h"
#include "form_registry.h"
#include "sys_modules.h"

void registerBankUiModule()
{
    // Later calls return at once; the flag is set before the registrations, so a nested call does
    // nothing either.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The task tree names the bank windows' module by this name.
    RegisterModuleName(QStringLiteral("bank"));
    RegisterFormClass(TFormClassOf<TFormBankAccCorr>(), QString());
    // Captures nothing, so it can outlive this function.
    StatementProcessChooser() = [](QVariant &Value) {
        return ChooseFromRefBook(QStringLiteral("ID"), Value, 6032, 19, QStringLiteral("TpdBankMoneyDoc"));
    };
    registerBankPdDocForms();
    registerBankDocDialogs();
    registerBankRepPP();
    registerBankMoneyDocForms();
    registerBankMoneyDocDlg();
    registerBankReestrForms();
}
