#pragma once
// Run-time modules: shared libraries in the "plugins" folder beside the
// executable, each with the registration entry extern "C" void
// veltraModuleInit(). Both the modules of login.ini and those named by
// task-tree nodes come through here, so a library registers its classes once
// whoever asks for it first. Names come from files and database rows: only
// bare names are accepted, never paths.
#include <QString>

class QLibrary;

// Letters, digits, "_", "-" and "." only, no "..", no path.
bool IsBareModuleName(const QString &Name);
// "<Folder>/plugins/lib<name>.so": a leading "lib" and a trailing ".so" or
// ".bpl" of Name are dropped first ("fin_.bpl" -> "libfin_.so").
QString ModuleLibraryPath(const QString &Folder, const QString &Name);
bool IsModuleLoaded(const QString &Name);
// Loads the module of Folder's plugins folder and runs its registration entry
// the first time; later calls give the same library. Raises EVeltraError with
// "Недопустимое имя модуля: <name>" or the loader's text.
QLibrary *LoadModuleLibrary(const QString &Folder, const QString &Name);
