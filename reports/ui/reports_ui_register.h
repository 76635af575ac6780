#pragma once
// Registers the report windows in the form-class registry (the pattern
// report opens report nodes of the task tree). Called once by the program
// and by every test program that opens report windows, after
// registerReportsModule.
void registerReportsUiModule();
