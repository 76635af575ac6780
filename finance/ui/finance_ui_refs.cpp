#include "finance_ui_register.h"

// Charts of accounts, the finance reference books, contracts and the balance table.
void registerFinanceRefWindows()
{
}
