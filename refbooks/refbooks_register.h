#pragma once
// Registers the reference-book module's classes. Called once by the program
// and by every test program, in link order.
void registerRefbooksModule();
