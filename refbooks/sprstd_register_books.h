#pragma once
// Registers the staff, bank, unit, building, numerator and message books and
// their mappers; called by the module's registration function.
void registerSprstdBooks();
