#pragma once
// Registers every module of the program in link order, as the program does at
// start: domain classes, mappers, windows, dialogs, procedures. Called once by
// the program and by the tests that stand for a whole installation.
void registerProgramModules();
