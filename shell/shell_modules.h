#pragma once
// Run-time modules named in login.ini: shared libraries in the "plugins"
// folder beside the executable, each with a registration entry
// extern "C" void veltraModuleInit().
#include <QString>

// A bare module name: letters, digits, "_", "-" and "." only, no path, no "..".
bool IsBareModuleName(const QString &Name);
// "<program folder>/plugins/lib<name>.so" (the name may already carry "lib" and ".so").
QString ModuleLibraryPath(const QString &Name);
// Whether a module of that name was loaded by this process already.
bool IsModuleLoaded(const QString &Name);
// Loads the library and runs its registration entry. Raises EVeltraError with
// the loader's text when the name is not bare or loading fails.
void LoadRuntimeModule(const QString &Name);
