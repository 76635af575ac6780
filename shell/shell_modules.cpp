#include "shell_modules.h"
#include "shell_init.h"
#include "veltra_error.h"
#include <QLibrary>
#include <QRegularExpression>
#include <QSet>

namespace {
QSet<QString> &loadedModules()
{
    static QSet<QString> names;
    return names;
}

QString moduleKey(const QString &Name)
{
    QString n = Name.trimmed();
    if (n.endsWith(QLatin1String(".so")))
        n.chop(3);
    if (n.startsWith(QLatin1String("lib")))
        n.remove(0, 3);
    return n.toLower();
}
} // namespace

bool IsBareModuleName(const QString &Name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]*$"));
    return re.match(Name).hasMatch() && !Name.contains(QLatin1String(".."));
}

QString ModuleLibraryPath(const QString &Name)
{
    return TVeltraInit::ProgramFilePath(QStringLiteral("plugins/lib") + moduleKey(Name) + QStringLiteral(".so"));
}

bool IsModuleLoaded(const QString &Name) { return loadedModules().contains(moduleKey(Name)); }

void LoadRuntimeModule(const QString &Name)
{
    if (!IsBareModuleName(Name))
        raiseError(QStringLiteral("Недопустимое имя модуля: ") + Name);
    QLibrary lib(ModuleLibraryPath(Name));
    if (!lib.load())
        raiseError(lib.errorString());
    using Init = void (*)();
    auto init = reinterpret_cast<Init>(lib.resolve("veltraModuleInit"));
    if (!init)
        raiseError(lib.errorString());
    init();
    loadedModules().insert(moduleKey(Name));
}
