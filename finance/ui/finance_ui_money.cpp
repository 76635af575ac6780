/*
 * Registers the money windows by calling six functions, one from each group's own header, so a new
 * window of an existing group is added there.
 */
#include "finance_ui_register.h"
#include "fin_money_conv_dlg.h"
#include "fin_money_doc2_cash_dlg.h"
#include "fin_money_doc2_org_dlg.h"
#include "fin_money_doc3_cr_check_dlg.h"
#include "fin_money_lists.h"
#include "fin_money_move_mol_dlg.h"

// The money-document dialogs, cash dialogs and currency conversions.
void registerFinanceMoneyWindows()
{
    registerFinMoneyDoc2OrgDialogs();
    registerFinMoneyDoc2CashDialogs();
    registerFinMoneyConvDialogs();
    registerFinMoneyListWindows();
    registerFinMoneyMoveMolDialogs();
    registerFinCrCheckDialogs();
}
