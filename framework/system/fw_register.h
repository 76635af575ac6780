#pragma once
// Registers the framework's domain classes, mappers and script modules.
// Called once by the program and by every test program, in link order.
void registerFrameworkModule();
