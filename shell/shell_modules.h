#pragma once
// Run-time modules named in login.ini: shared libraries in the "plugins"
// folder beside the executable, each with a registration entry
// extern "C" void veltraModuleInit(). The loader is the form framework's
// (form_modules.h), which the modules of task-tree nodes share, so a library
// registers its classes once; IsBareModuleName and IsModuleLoaded come from there.
#include "form_modules.h"
#include <QString>

// "<program folder>/plugins/lib<name>.so" (the name may already carry "lib" and ".so").
QString ModuleLibraryPath(const QString &Name);
// Loads the library and runs its registration entry. Raises EVeltraError with
// the loader's text when the name is not bare or loading fails.
void LoadRuntimeModule(const QString &Name);
