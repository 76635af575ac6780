#pragma once
// Registers the finance module's classes. Called once by the program and by
// every test program, in link order (after the reference books).
void registerFinanceModule();
