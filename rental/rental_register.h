#pragma once
// Registers the rental module's classes. Called once by the program and by
// every test program, in link order (after the finance module).
void registerRentalModule();
