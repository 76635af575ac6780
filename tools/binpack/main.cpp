// veltra-binpack <out.bin> <folder>
// Packs every file under the folder into one store file. Entry names are the
// paths relative to the folder with "\" separators; contents are taken as
// they are (files in the system's code page).
#include "codepage.h"
#include "fw_bin.h"
#include "veltra_error.h"
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace {
void fail(const QString &text)
{
    std::fprintf(stderr, "veltra-binpack: %s\n", text.toLocal8Bit().constData());
    std::exit(1);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: veltra-binpack <out.bin> <folder>\n");
        return 2;
    }
    const QString out = args.at(1);
    const QDir root(args.at(2));
    if (!root.exists())
        fail(QStringLiteral("folder %1 not found").arg(args.at(2)));

    QStringList files;
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    // A fixed order keeps the packed file the same from one build to the next.
    std::sort(files.begin(), files.end());

    const QString outAbs = QFileInfo(out).absoluteFilePath();
    QList<QPair<QByteArray, QByteArray>> records;
    for (const QString &path : std::as_const(files)) {
        if (QFileInfo(path).absoluteFilePath() == outAbs)
            continue;
        QString name = root.relativeFilePath(path);
        name.replace(QLatin1Char('/'), QLatin1Char('\\'));
        const QByteArray nameBytes = toWin1251(name);
        // A name the code page cannot hold would come back as another name.
        if (fromWin1251(nameBytes) != name)
            fail(QStringLiteral("file name %1 is not in the code page windows-1251").arg(name));
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
        records.append({nameBytes, f.readAll()});
    }
    try {
        WriteStoreRecords(out, records);
    } catch (const EVeltraError &e) {
        fail(e.message());
    }
    std::printf("%lld files packed into %s\n", static_cast<long long>(records.size()), out.toLocal8Bit().constData());
    return 0;
}
