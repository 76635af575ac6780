#include "rental_ui_register.h"

// Buildings, rooms, rented objects, rent contracts and the rental settings.
void registerRentalRefWindows()
{
}
