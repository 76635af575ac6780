/*
 * Writes, lists and unpacks zip archives through libzip, turning its error codes into raised
 * messages. WriteZip queues the items, and libzip reads and compresses them inside zip_close,
 * calling back into a WriteState for progress and cancelling. ExtractZip first plans and checks
 * all entries, then writes them one by one. ZipReader keeps one archive open and reads single
 * entries into memory. Entry names and passwords pass through the same two helpers, so listing and
 * extracting agree on a name.
 */
#include "zip_archive.h"
#include "codepage.h"
#include "veltra_error.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUuid>
#include <cstdio>
#include <memory>
#include <zip.h>

namespace {

// Drops the handle without writing, so an exception during WriteZip cannot produce an archive by
// accident.
struct ZipDiscard
{
    void operator()(zip_t *z) const { zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

QString libzipError(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    // The text belongs to the error object, so it is copied before zip_error_fini frees it.
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

// Raises on failure, so callers need not test the handle for null.
ZipHandle openForReading(const QString &Archive)
{
    int code = 0;
    ZipHandle z(zip_open(QFile::encodeName(Archive).constData(), ZIP_RDONLY, &code));
    if (!z)
        raiseError(QStringLiteral("Не могу открыть архив ") + Archive + QStringLiteral(": ") + libzipError(code));
    return z;
}

// Names flagged as UTF-8 (and plain ASCII) read as UTF-8; others were written
// by Windows tools in the DOS code page.
QString entryName(zip_t *z, zip_uint64_t index)
{
    const char *raw = zip_get_name(z, index, ZIP_FL_ENC_RAW);
    // The strict reading converts unflagged names from code page 437 to UTF-8. Bytes equal to the
    // raw ones therefore mean nothing was converted: the name is flagged as UTF-8 or is plain
    // ASCII.
    const char *strict = zip_get_name(z, index, ZIP_FL_ENC_STRICT);
    if (!raw)
        return QString();
    const QByteArray bytes(raw);
    if (strict && bytes == QByteArray(strict))
        return QString::fromUtf8(bytes);
    // Some tools write UTF-8 without the flag, so that is tried before the DOS code page.
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8(bytes);
    return utf8.hasError() ? fromCp866(bytes) : asUtf8;
}

// Passwords travel as the other parties' tools type them: in the system's code page.
QByteArray passwordBytes(const QString &Password) { return toWin1251(Password); }

// Shared by the two callbacks while zip_close runs. Items and Progress point at WriteZip's own
// arguments, so the state must not outlive that call.
struct WriteState
{
    const QList<ZipItem> *Items = nullptr;
    QList<qint64> Ends; // cumulative sizes
    const ZipProgress *Progress = nullptr;
    bool Abort = false;
    QString Current;
};

void writeProgress(zip_t *, double fraction, void *data)
{
    auto *s = static_cast<WriteState *>(data);
    // Progress points at a std::function that may itself be empty, so both are tested.
    if (!s->Progress || !*s->Progress || s->Items->isEmpty())
        return;
    const qint64 total = s->Ends.last();
    const qint64 done = qint64(fraction * double(total));
    int item = 0;
    // libzip reports just a fraction of the whole, so the current item is found from the running
    // totals. With files of 100 and 300 bytes Ends is 100, 400; at 0.5 done is 200, which is past
    // 100, so item 1 is named. Stopping at the last index keeps fraction 1.0 within the list.
    while (item < s->Ends.size() - 1 && s->Ends.at(item) <= done)
        ++item;
    s->Current = s->Items->at(item).Name;
    ZipProgressInfo info;
    info.Item = s->Current;
    info.Adding = true;
    info.Method = ZIP_CM_DEFLATE;
    // Adding 0.5 rounds to the nearest percent: 0.126 gives 13.
    info.Percent = qBound(0, int(fraction * 100.0 + 0.5), 100);
    (*s->Progress)(info, s->Abort);
}

// A non-zero answer makes zip_close fail; WriteZip then finds Abort set and raises EAbort.
int writeCancelled(zip_t *, void *data) { return static_cast<WriteState *>(data)->Abort ? 1 : 0; }

// An archive with no entries: the end-of-directory record alone.
bool writeEmptyArchive(const QString &Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray eocd(22, '\0');
    eocd[0] = 'P';
    eocd[1] = 'K';
    eocd[2] = 5;
    eocd[3] = 6;
    // Flushed here so that a full disk is reported as a failure before the file is renamed into
    // place.
    return f.write(eocd) == eocd.size() && f.flush();
}

} // namespace

bool IsSafeZipEntry(const QString &Name)
{
    QString n = Name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')))
        return false;
    if (n.size() >= 2 && n.at(1) == QLatin1Char(':'))
        return false;
    // Whole parts are compared: "a..b/c" passes, while "a/../b" is refused even though it would
    // end up inside the folder.
    for (const QString &part : n.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return false;
    return true;
}

bool MatchesZipMask(const QString &Name, const QString &Mask)
{
    QString n = Name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString base = n.section(QLatin1Char('/'), -1);
    for (QString m : Mask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        m = m.trimmed();
        // "*.*" is taken as everything, in the Windows way; as a plain wildcard it would miss
        // names without a dot.
        if (m == QLatin1String("*") || m == QLatin1String("*.*"))
            return true;
        m.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(m),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(m.contains(QLatin1Char('/')) ? n : base).hasMatch())
            return true;
    }
    return false;
}

void WriteZip(const QString &Archive, const QList<ZipItem> &Items, const QString &Password, const ZipProgress &Progress,
              bool Replace)
{
    if (QFileInfo::exists(Archive) && !Replace)
        raiseError(QStringLiteral("Файл ") + Archive + QStringLiteral(" уже существует"));
    WriteState state;
    state.Items = &Items;
    state.Progress = &Progress;
    qint64 total = 0;
    // A missing or unreadable file is found here, before the temporary file exists. The running
    // totals serve writeProgress.
    for (const ZipItem &it : Items) {
        const QFileInfo fi(it.File);
        if (!fi.isFile() || !fi.isReadable())
            raiseError(QStringLiteral("Ошибка при обработке ") + it.Name);
        total += fi.size();
        state.Ends << total;
    }
    // In the same folder as the target, since a rename cannot cross file systems. The random part
    // keeps two writers of one archive apart.
    const QString temp = Archive + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128).left(12) +
                         QStringLiteral(".part");
    // Does not return: raiseError leaves WriteZip, and the open handle is discarded on the way
    // out.
    auto fail = [&](const QString &message) {
        QFile::remove(temp);
        raiseError(message);
    };
    // libzip leaves no file behind for an archive without entries, so that case is written by hand
    // and then joins the common rename.
    if (Items.isEmpty()) {
        if (!writeEmptyArchive(temp))
            fail(QStringLiteral("Ошибка при обработке ") + Archive);
    } else {
        int code = 0;
        ZipHandle z(zip_open(QFile::encodeName(temp).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
        if (!z)
            fail(QStringLiteral("Ошибка при обработке ") + Archive + QStringLiteral(": ") + libzipError(code));
        const QByteArray pw = passwordBytes(Password);
        for (const ZipItem &it : Items) {
            // Offset 0 and length -1 mean the whole file. It is read in zip_close, so the file
            // must still be there then.
            zip_source_t *src = zip_source_file(z.get(), QFile::encodeName(it.File).constData(), 0, -1);
            // Of two items with the same name the later one replaces the earlier.
            const zip_int64_t index =
                src ? zip_file_add(z.get(), it.Name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
            if (index < 0) {
                // zip_file_add takes over the source only when it succeeds; after a failure it is
                // still ours to free.
                if (src)
                    zip_source_free(src);
                fail(QStringLiteral("Ошибка при обработке ") + it.Name);
            }
            // The last 0 asks for the default compression level. Without a password the entry is
            // left unencrypted.
            if (zip_set_file_compression(z.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0 ||
                (!Password.isEmpty() &&
                 zip_file_set_encryption(z.get(), zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, pw.constData()) != 0))
                fail(QStringLiteral("Ошибка при обработке ") + it.Name);
        }
        // A step of 0.01 limits the reports to about one per percent.
        zip_register_progress_callback_with_state(z.get(), 0.01, &writeProgress, nullptr, &state);
        zip_register_cancel_callback_with_state(z.get(), &writeCancelled, nullptr, &state);
        // The data is read and compressed here.
        if (zip_close(z.get()) != 0) {
            const bool cancelled = state.Abort;
            // A failed zip_close leaves the handle open, so it is discarded before the temporary
            // file is removed.
            z.reset();
            QFile::remove(temp);
            if (cancelled)
                throw EAbort();
            raiseError(QStringLiteral("Ошибка при обработке ") + (state.Current.isEmpty() ? Archive : state.Current));
        }
        // A successful zip_close has freed the archive; without release the handle's deleter would
        // free it again.
        z.release(); // closed
    }
    // rename() replaces an existing archive in one step.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(Archive).constData()) != 0)
        fail(QStringLiteral("Ошибка при обработке ") + Archive);
}

QList<ZipEntry> ZipEntries(const QString &Archive)
{
    ZipHandle z = openForReading(Archive);
    QList<ZipEntry> entries;
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // Clears the valid flags, so that an entry whose data cannot be read is listed with size 0
        // and not with stray memory.
        zip_stat_init(&st);
        zip_stat_index(z.get(), zip_uint64_t(i), 0, &st);
        entries << ZipEntry{entryName(z.get(), zip_uint64_t(i)), (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0};
    }
    return entries;
}

QStringList ZipEntryNames(const QString &Archive)
{
    QStringList names;
    for (const ZipEntry &e : ZipEntries(Archive))
        names << e.Name;
    return names;
}

// Works in two passes over one open archive: the first fills the plan, the second writes. An error
// or abort in the second pass leaves the items already finished on disk.
QStringList ExtractZip(const QString &Archive, const QString &Folder, const std::function<bool(const QString &)> &Select,
                       const QString &Password, const ZipProgress &Progress)
{
    ZipHandle z = openForReading(Archive);
    const QString root = QDir(Folder).absolutePath();
    struct Planned
    {
        zip_uint64_t index;
        QString name, target;
        bool folder;
        qint64 size;
        int method;
    };
    QList<Planned> plan;
    qint64 total = 0;
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    // Every name is checked before anything is written: a hostile archive is
    // refused whole.
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = entryName(z.get(), zip_uint64_t(i));
        QString relative = name;
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // With root "/data/in", the name "sub\a.txt" gives "/data/in/sub/a.txt". The slash added
        // in the comparison below keeps a neighbour such as "/data/inside" from passing as part of
        // the root.
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + relative);
        if (!IsSafeZipEntry(name) || !(target + QLatin1Char('/')).startsWith(root + QLatin1Char('/')))
            raiseError(QStringLiteral("Архив ") + Archive + QStringLiteral(" содержит недопустимое имя файла: ") + name);
        // Asked after the name check, so a bad name refuses the archive even if Select would have
        // skipped it. Select sees the name as stored, backslashes included.
        if (Select && !Select(name))
            continue;
        zip_stat_t st;
        zip_stat_init(&st);
        zip_stat_index(z.get(), zip_uint64_t(i), 0, &st);
        const qint64 size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        plan.append({zip_uint64_t(i), name, target, relative.endsWith(QLatin1Char('/')), size,
                     (st.valid & ZIP_STAT_COMP_METHOD) ? int(st.comp_method) : 0});
        // Counts the selected entries alone, so the percentage runs over what is really extracted.
        total += size;
    }
    // Must come before the entries are opened, as zip_fopen_index uses this password. libzip keeps
    // its own copy.
    if (!Password.isEmpty())
        zip_set_default_password(z.get(), passwordBytes(Password).constData());
    QStringList written;
    qint64 done = 0;
    for (const Planned &p : plan) {
        if (p.folder) {
            QDir().mkpath(p.target);
            // Folders are created but not listed in the result.
            continue;
        }
        // An archive may hold "a/b.txt" without an entry for "a/", so the parent is made here too.
        if (!QDir().mkpath(QFileInfo(p.target).absolutePath()))
            raiseError(QStringLiteral("Ошибка при обработке ") + p.name);
        zip_file_t *zf = zip_fopen_index(z.get(), p.index, 0);
        if (!zf) {
            const int code = zip_error_code_zip(zip_get_error(z.get()));
            if (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD)
                raiseError(QStringLiteral("Неверный пароль архива ") + Archive);
            raiseError(QStringLiteral("Ошибка при обработке ") + p.name);
        }
        // Writes to a temporary file that replaces the target at commit, so a failed or cancelled
        // item leaves an older file untouched.
        QSaveFile out(p.target);
        bool ok = out.open(QIODevice::WriteOnly);
        bool abort = false;
        char buf[65536];
        zip_int64_t n = 0;
        while (ok && (n = zip_fread(zf, buf, sizeof buf)) > 0) {
            ok = out.write(buf, n) == n;
            done += n;
            if (Progress) {
                ZipProgressInfo info;
                info.Item = p.name;
                info.Method = p.method;
                // For example, 50000 of 200000 bytes gives 25. A total of 0 would divide by zero,
                // hence the fixed 100.
                info.Percent = total > 0 ? int(done * 100 / total) : 100;
                Progress(info, abort);
                if (abort)
                    break;
            }
        }
        // A wrong password that passed the check byte fails the checksum here.
        const int code = n < 0 ? zip_error_code_zip(zip_file_get_error(zf)) : 0;
        // Closed after its error code was read, and before the raises below, so none of them
        // leaves the entry open.
        zip_fclose(zf);
        if (abort) {
            out.cancelWriting();
            throw EAbort();
        }
        // Without a password a checksum error means damaged data, so the message names the item
        // instead of the password.
        if (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_CRC)
            raiseError(Password.isEmpty() ? QStringLiteral("Ошибка при обработке ") + p.name
                                          : QStringLiteral("Неверный пароль архива ") + Archive);
        // commit is reached only if all reads and writes went well; otherwise the QSaveFile drops
        // its temporary file when it goes out of scope.
        if (!ok || n < 0 || !out.commit())
            raiseError(QStringLiteral("Ошибка при обработке ") + p.name);
        written << p.target;
    }
    return written;
}

// The handle's ownership passes to m_zip, which the destructor discards. Copying is disabled
// because two readers would free the same archive.
ZipReader::ZipReader(const QString &Archive, const QString &Password)
    : m_zip(openForReading(Archive).release()), m_archive(Archive), m_password(!Password.isEmpty())
{
    if (m_password)
        zip_set_default_password(static_cast<zip_t *>(m_zip), passwordBytes(Password).constData());
}

ZipReader::~ZipReader() { zip_discard(static_cast<zip_t *>(m_zip)); }

bool ZipReader::Contains(const QString &Name) const
{
    // Letter case is ignored, as in Read, so a name found here is also found there.
    return zip_name_locate(static_cast<zip_t *>(m_zip), Name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

QByteArray ZipReader::Read(const QString &Name, qint64 MaxSize) const
{
    auto *z = static_cast<zip_t *>(m_zip);
    const zip_int64_t index = zip_name_locate(z, Name.toUtf8().constData(), ZIP_FL_NOCASE);
    zip_stat_t st;
    zip_stat_init(&st);
    if (index < 0 || zip_stat_index(z, zip_uint64_t(index), 0, &st) != 0)
        raiseError(QStringLiteral("Ошибка при обработке ") + Name);
    auto tooBig = [&] {
        const qint64 mb = 1024 * 1024;
        // A limit in whole megabytes is shown as such: 268435456 gives "256 МБ", while 1000 gives
        // "1000 байт".
        raiseError(QStringLiteral("Файл %1 архива %2 после распаковки больше %3")
                       .arg(Name, m_archive,
                            MaxSize % mb == 0 ? QStringLiteral("%1 МБ").arg(MaxSize / mb)
                                              : QStringLiteral("%1 байт").arg(MaxSize)));
    };
    // Checked before the reserve below, so a huge stated size cannot make it allocate more than
    // MaxSize.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(MaxSize))
        tooBig();
    // Several exits below raise; the destructor closes the entry on all of them.
    struct Closer
    {
        zip_file_t *f;
        ~Closer()
        {
            if (f)
                zip_fclose(f);
        }
    } file{zip_fopen_index(z, zip_uint64_t(index), 0)};
    // A checksum error points to the password only if one was given.
    const auto wrongPassword = [&](int Code) {
        return Code == ZIP_ER_WRONGPASSWD || Code == ZIP_ER_NOPASSWD || (m_password && Code == ZIP_ER_CRC);
    };
    if (!file.f) {
        if (wrongPassword(zip_error_code_zip(zip_get_error(z))))
            raiseError(QStringLiteral("Неверный пароль архива ") + m_archive);
        raiseError(QStringLiteral("Ошибка при обработке ") + Name);
    }
    QByteArray data;
    if (st.valid & ZIP_STAT_SIZE)
        data.reserve(qsizetype(st.size));
    char buf[65536];
    zip_int64_t n = 0;
    while ((n = zip_fread(file.f, buf, sizeof buf)) > 0) {
        // the stated size may lie: what is read counts
        if (data.size() + n > MaxSize)
            tooBig();
        // Reached with at most MaxSize bytes in all; an entry of exactly that size is accepted.
        data.append(buf, qsizetype(n));
    }
    if (n < 0) {
        // A wrong password that passed the check byte fails the checksum here.
        if (wrongPassword(zip_error_code_zip(zip_file_get_error(file.f))))
            raiseError(QStringLiteral("Неверный пароль архива ") + m_archive);
        raiseError(QStringLiteral("Ошибка при обработке ") + Name);
    }
    return data;
}
