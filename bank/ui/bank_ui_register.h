#pragma once
// Registers the bank module's windows. Called once by the program and by the
// window tests, after the bank module's domain classes.
void registerBankUiModule();
