#pragma once
// Registers the finance module's windows. Called once by the program and by the
// window tests, after the finance module's domain classes.
void registerFinanceUiModule();

// Each group of finance windows registers its own classes.
void registerFinanceRefWindows();
void registerFinanceMoneyWindows();
void registerFinanceOffsetWindows();
void registerFinanceAccountingWindows();
