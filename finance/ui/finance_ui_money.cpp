#include "finance_ui_register.h"

// The money-document dialogs, cash dialogs and currency conversions.
void registerFinanceMoneyWindows()
{
}
