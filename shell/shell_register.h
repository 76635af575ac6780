#pragma once
// Registers the shell's classes. Called once by the program and by every test
// program, in link order.
void registerShellModule();
