#pragma once
// Registers the bank module's classes. Called once by the program and by
// every test program, in link order (after the finance model).
void registerBankModule();
