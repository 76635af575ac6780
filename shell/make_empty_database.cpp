// Builds the empty database a first start copies, with the program's own
// modules and first-start code: make_empty_database <file> <resources folder>.
#include "conventions.h"
#include "fb_database.h"
#include "program_modules.h"
#include "shell_first_start.h"
#include "shell_init.h"
#include "veltra_error.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <database file> <resources folder>\n", argv[0]);
        return 2;
    }
    // Nothing of the developer's own settings, screen or engine locks shapes the file.
    QTemporaryDir own;
    qputenv("VELTRA_CONFIG_DIR", own.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", own.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitFormatSettings();
    registerProgramModules();
    const QString database = QFile::decodeName(argv[1]);
    TVeltraInit::SetProgramFolder(QFile::decodeName(argv[2]));
    try {
        fb::prepareEmbedded(own.filePath(QStringLiteral("lock")));
        // A file of an earlier build must not outlive a failed one.
        QFile::remove(database);
        BuildNewDatabase(database, TDbAccount());
    } catch (const EVeltraError &e) {
        QFile::remove(database);
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
