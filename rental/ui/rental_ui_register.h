#pragma once
// Registers the rental module's windows. Called once by the program and by the
// window tests, after the rental module's domain classes.
void registerRentalUiModule();

// Each group of rental windows registers its own classes.
void registerRentalRefWindows();
void registerRentalDocWindows();
