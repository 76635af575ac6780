/*
 * Binds the module loader's two folder-taking calls to the program's own folder.
 */
#include "shell_modules.h"
#include "shell_init.h"

QString ModuleLibraryPath(const QString &Name) { return ModuleLibraryPath(TVeltraInit::ProgramFolder(), Name); }

void LoadRuntimeModule(const QString &Name) { LoadModuleLibrary(TVeltraInit::ProgramFolder(), Name); }
