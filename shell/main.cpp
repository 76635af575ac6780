// Entry point of the program.
#include "fw_register.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Veltra - Аренда"));
    registerFrameworkModule();

    // The main window comes with the shell; until then the program reports
    // what its build holds and exits.
    std::printf("%s\n", QStringLiteral("Veltra - Аренда: собраны каркас объектов и хранилище ресурсов. "
                                       "Окна программы ещё не готовы.").toUtf8().constData());
    return 0;
}
