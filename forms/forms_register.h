#pragma once
// Registers the form framework's domain classes (the report-settings records).
// Called once by the program and by every test program, in link order.
void registerFormsModule();
