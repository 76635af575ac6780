#include "shell_archive.h"
#include "veltra_error.h"
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <zip.h>
#include <memory>

bool IsSafeArchiveEntry(const QString &Name)
{
    QString n = Name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')))
        return false;
    if (n.size() >= 2 && n[1] == QLatin1Char(':'))
        return false;
    for (const QString &part : n.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return false;
    return true;
}

namespace {
struct ZipCloser
{
    void operator()(zip_t *z) const { zip_discard(z); }
};
} // namespace

QStringList UnpackArchive(const QString &ZipFile, const QString &Folder)
{
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> z(zip_open(QFile::encodeName(ZipFile).constData(), ZIP_RDONLY, &error));
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString text = QString::fromLocal8Bit(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        raiseError(QStringLiteral("Не могу открыть архив ") + ZipFile + QStringLiteral(": ") + text);
    }
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    const QString root = QDir(Folder).absolutePath();
    QList<QPair<zip_uint64_t, QString>> plan;
    // Every name is checked before anything is written.
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(z.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString name = QString::fromUtf8(raw ? raw : "");
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')));
        if (!IsSafeArchiveEntry(name) || !(target + QLatin1Char('/')).startsWith(root + QLatin1Char('/')))
            raiseError(QStringLiteral("Архив ") + ZipFile + QStringLiteral(" содержит недопустимое имя файла: ") + name);
        plan.append({zip_uint64_t(i), target});
    }
    QStringList written;
    for (const auto &[index, target] : plan) {
        if (target.endsWith(QLatin1Char('/')) || QString::fromUtf8(zip_get_name(z.get(), index, 0)).endsWith(QLatin1Char('/'))) {
            QDir().mkpath(target);
            continue;
        }
        QDir().mkpath(QFileInfo(target).absolutePath());
        zip_file_t *zf = zip_fopen_index(z.get(), index, 0);
        if (!zf)
            raiseError(QStringLiteral("Не могу прочитать архив ") + ZipFile + QStringLiteral(": ")
                       + QString::fromLocal8Bit(zip_strerror(z.get())));
        QSaveFile out(target);
        bool ok = out.open(QIODevice::WriteOnly);
        char buf[65536];
        zip_int64_t n = 0;
        while (ok && (n = zip_fread(zf, buf, sizeof buf)) > 0)
            ok = out.write(buf, n) == n;
        zip_fclose(zf);
        if (!ok || n < 0 || !out.commit())
            raiseError(QStringLiteral("Не могу распаковать ") + target);
        written << target;
    }
    return written;
}
