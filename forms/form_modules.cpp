/*
 * Loads plug-in libraries by bare name and runs the registration entry of each once. All lookups
 * go through moduleKey, so different spellings of one module share a single entry in loaded().
 */
#include "form_modules.h"
#include "sys_modules.h"
#include "veltra_error.h"
#include <QDir>
#include <QHash>
#include <QLibrary>
#include <QRegularExpression>
#include <memory>

namespace {
QHash<QString, QLibrary *> &loaded()
{
    static QHash<QString, QLibrary *> libs;
    return libs;
}

// Reduces a name to its lower-case core: "libFin_.bpl" loses ".bpl", then "lib", and becomes
// "fin_".
QString moduleKey(const QString &Name)
{
    QString n = Name.trimmed();
    for (const char *ext : {".so", ".bpl", ".dll"})
        if (n.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
            n.chop(int(qstrlen(ext)));
    if (n.startsWith(QLatin1String("lib")))
        n.remove(0, 3);
    return n.toLower();
}
} // namespace

bool IsBareModuleName(const QString &Name)
{
    // The first character must be a letter, digit or underscore, so a name cannot start with a dot
    // or a dash.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]*$"));
    return re.match(Name).hasMatch() && !Name.contains(QLatin1String(".."));
}

QString ModuleLibraryPath(const QString &Folder, const QString &Name)
{
    return QDir(Folder).filePath(QStringLiteral("plugins/lib") + moduleKey(Name) + QStringLiteral(".so"));
}

bool IsModuleLoaded(const QString &Name)
{
    // The modules linked into the program count as loaded.
    return IsModuleNameRegistered(moduleKey(Name)) || loaded().contains(moduleKey(Name));
}

QLibrary *LoadModuleLibrary(const QString &Folder, const QString &Name)
{
    const QString name = Name.trimmed();
    if (!IsBareModuleName(name))
        raiseError(QStringLiteral("Недопустимое имя модуля: ") + Name);
    const QString key = moduleKey(name);
    if (QLibrary *lib = loaded().value(key))
        return lib;
    // The unique_ptr frees the QLibrary object if loading or finding the entry fails; nothing is
    // recorded then, so a later call tries again.
    auto lib = std::make_unique<QLibrary>(ModuleLibraryPath(Folder, name));
    if (!lib->load())
        raiseError(lib->errorString());
    using Init = void (*)();
    auto init = reinterpret_cast<Init>(lib->resolve("veltraModuleInit"));
    if (!init)
        raiseError(lib->errorString());
    // Registered before the entry runs: a module whose registration fails is
    // not run a second time on the next request.
    QLibrary *handle = lib.release();
    loaded().insert(key, handle);
    init();
    return handle;
}
