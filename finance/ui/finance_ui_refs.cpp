/*
 * Makes the charts of accounts, finance reference books, contract windows and balance table known
 * to the form registry. Ordinary windows and the single dialog, that of the contract, use
 * different registration calls.
 */
#include "finance_ui_register.h"
#include "fin_article.h"
#include "fin_balance_article.h"
#include "fin_contract_parented.h"
#include "fin_debt.h"
#include "fin_ref_books.h"
#include "fin_service_books.h"
#include "fin_wire_windows.h"
#include "form_registry.h"

// Charts of accounts, the finance reference books, contracts and the balance table.
void registerFinanceRefWindows()
{
    RegisterFormClass(TFormClassOf<TFormFinDebt>(), QStringLiteral("Таблица баланса"));
    RegisterFormClass(TFormClassOf<TFormFinContractParented>(), QString());
    RegisterFormClass(TFormClassOf<TFormBalanceArticle>(), QString());
    // This class derives from TFormBalanceArticle but is a window of its own with tree number
    // 12002, so registering the base does not cover it.
    RegisterFormClass(TFormClassOf<TFormWireBalanceArticle>(), QString());
    // The position buttons of the chart for postings ask for this dictionary by its tree number,
    // 1249, and not by class, so that number must stay in step with GetTreeNum().
    RegisterFormClass(TFormClassOf<TFormWireNSIDict>(), QStringLiteral("Аналитики "));
    RegisterFormClass(TFormClassOf<TFormFinArticle>(), QString());
    RegisterFormClass(TFormClassOf<TFormFinRaboty>(), QStringLiteral("Полученные услуги"));
    RegisterFormClass(TFormClassOf<TFormFinAnalytics>(), QString());
    RegisterFormClass(TFormClassOf<TFormFinAnalitica>(), QString());
    RegisterFormClass(TFormClassOf<TFormBankService>(), QStringLiteral("Настройка банка"));
    RegisterFormClass(TFormClassOf<TFormFinUslugi>(), QStringLiteral("Оказанные услуги"));
    RegisterFormClass(TFormClassOf<TFormScsSpUslugi>(), QString());
    RegisterFormClass(TFormClassOf<TFormFinFoundation>(), QStringLiteral("Основания"));
    RegisterFormClass(TFormClassOf<TFormTypePay>(), QString());
    RegisterFormClass(TFormClassOf<TFormMainOrg>(), QStringLiteral("Собственные организации"));
    RegisterFormClass(TFormClassOf<TFormTmc>(), QStringLiteral("ТМЦ"));
    RegisterFormClass(TFormClassOf<TFormFinDiscountType>(), QString());
    RegisterBaseDialogForm(TFormClassOf<TFormFinContractParentedDlg>(), QStringLiteral("Договор"));
}
