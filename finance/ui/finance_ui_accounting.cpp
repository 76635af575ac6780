/*
 * Makes the estimate, calculation type, primary document and accounting report windows known to
 * the form registry. Each class goes in through one of three calls, for ordinary windows, base
 * dialogs or report forms, with a caption or an empty string.
 */
#include "finance_ui_register.h"
#include "fin_primary_doc.h"
#include "fin_rep_kassir_doc.h"
#include "fin_rep_balance2_int.h"
#include "fin_rep_mcosv.h"
#include "fin_rep_money_control.h"
#include "fin_rep_money_control_nde.h"
#include "fin_smeta.h"
#include "fin_type_calc.h"
#include "form_registry.h"

// Estimates, calculation types, primary documents and the accounting reports and print forms.
void registerFinanceAccountingWindows()
{
    RegisterFormClass(TFormClassOf<TFormSmeta>(), QString());
    RegisterBaseDialogForm(TFormClassOf<TFormSmetaDlg>(), QStringLiteral("Смета"));
    // Only the list is registered here. Its dialog, TFormTypeCalcDlg, is opened by the list
    // itself, which names the class directly when adding, editing or viewing.
    RegisterFormClass(TFormClassOf<TFormTypeCalc>(), QString());
    RegisterFormClass(TFormClassOf<TFormPrimaryDoc>(), QString());
    RegisterFormClass(TFormClassOf<TFormPrimaryDocArticle>(), QString());
    RegisterFormClass(TFormClassOf<TFormFinRepMCOSV>(), QString());
    RegisterFormClass(TFormClassOf<TFormFinRepKassirDoc>(), QStringLiteral("Кассовая книга"));
    RegisterReportForm(TFormClassOf<TFormFinRepMoneyDoc2CashMolDlg>(), QStringLiteral("Кассовый ордер"));
    RegisterFormClass(TFormClassOf<TFormFinRepMoneyControl>(), QString());
    RegisterFormClass(TFormClassOf<TFormFinRepMoneyControlNde>(), QString());
    RegisterFormClass(TFormClassOf<TFormFinBalanceRepInt>(), QString());
    RegisterFormClass(TFormClassOf<TFormFinBalanceRep2Int>(), QString());
}
