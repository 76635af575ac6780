#pragma once
// The embedded database and the CPU clock of the benchmarks that time the
// program's path against the raw statements it writes.
#include "bench_measure.h"
#include "fb_database.h"
#include "fb_driver.h"
#include "program_folder.h"
#include <QTemporaryDir>
#include <ctime>

namespace benchm {

// CPU seconds of the whole process (the embedded engine works in it too).
inline double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// A new embedded database "bench.fdb" in Dir, with the program's
// configuration and folder there too; its path.
inline QString embeddedDatabase(const QTemporaryDir &Dir)
{
    qputenv("VELTRA_CONFIG_DIR", Dir.filePath(QStringLiteral("config")).toUtf8());
    fb::prepareEmbedded(Dir.filePath(QStringLiteral("lock")));
    const QString path = Dir.filePath(QStringLiteral("bench.fdb"));
    fb::createDatabase(path, QStringLiteral("SYSDBA"), QString(), QStringLiteral("WIN1251"));
    SetProgramFolder(Dir.path());
    fb::registerDriver();
    return path;
}

} // namespace benchm
