/*
 * Keeps one process-wide list of module names, trimmed and lower-cased on both adding and lookup,
 * so repeated registration adds nothing.
 */
#include "sys_modules.h"

namespace {
QStringList &names()
{
    static QStringList n;
    return n;
}
} // namespace

void RegisterModuleName(const QString &Name)
{
    if (!IsModuleNameRegistered(Name))
        names() << Name.trimmed().toLower();
}

bool IsModuleNameRegistered(const QString &Name) { return names().contains(Name.trimmed().toLower()); }

QStringList RegisteredModuleNames() { return names(); }
