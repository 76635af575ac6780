#include "rental_ui_register.h"

// Rent invoices and their generator, building costs and cost invoices, print forms.
void registerRentalDocWindows()
{
}
