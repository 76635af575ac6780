#pragma once
// Registers the reports' script-function modules (the report functions and
// those of the user's working context). Called once by the program and by
// every test program that runs report scripts, in link order.
void registerReportsModule();
