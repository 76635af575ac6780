#pragma once
// Names of the modules linked into the program ("fw", "sprstd", "veltra" ...).
// Each module's registration function adds its name; task-tree nodes name the
// module of their window in Dll, and a registered module is never loaded from
// a library.
#include <QString>
#include <QStringList>

void RegisterModuleName(const QString &Name);
// Compared without regard to letter case.
bool IsModuleNameRegistered(const QString &Name);
QStringList RegisteredModuleNames();
