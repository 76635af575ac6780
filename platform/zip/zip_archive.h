#pragma once
// Zip archives: exchange files, database back-ups, packed updates.
// Writing: the archive is written whole into a temporary file beside the
// target and renamed into place only when complete, so a failure leaves no
// half archive and never harms an existing one. Passwords use the
// traditional PKWARE encryption that other parties' tools read.
// Reading: every entry name is checked before anything is extracted; an
// entry that would land outside the folder refuses the whole archive.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct ZipItem
{
    QString Name; // inside the archive, "/" between folders
    QString File; // on disk
};

struct ZipProgressInfo
{
    QString Item;
    bool Adding = false;
    int Method = 0;  // compression method of an item extracted (0 stored, 8 deflated)
    int Percent = 0; // of the whole archive
};
// Called as items are written or extracted; setting Abort stops the work
// (EAbort is raised, and nothing of a written archive is left).
using ZipProgress = std::function<void(const ZipProgressInfo &Info, bool &Abort)>;

// True for a name that stays inside the target folder: relative, no drive
// letter, no ".." part ("\" counts as a separator).
bool IsSafeZipEntry(const QString &Name);

// Writes the items (deflated) to Archive. An existing Archive is replaced
// only when Replace is set, and only by a complete new archive; otherwise it
// is an error. An item that cannot be read raises "Ошибка при обработке "
// and its name.
void WriteZip(const QString &Archive, const QList<ZipItem> &Items, const QString &Password = QString(),
              const ZipProgress &Progress = {}, bool Replace = false);

struct ZipEntry
{
    QString Name;
    qint64 Size = 0; // uncompressed
};
// The archive's entries, in order.
QList<ZipEntry> ZipEntries(const QString &Archive);
QStringList ZipEntryNames(const QString &Archive);

// Extracts the entries Select accepts (every entry without Select) into
// Folder, restoring their paths and creating folders; returns the paths
// written.
QStringList ExtractZip(const QString &Archive, const QString &Folder,
                       const std::function<bool(const QString &Name)> &Select = {}, const QString &Password = QString(),
                       const ZipProgress &Progress = {});

// An archive opened for reading single entries into memory (the parts of
// office files, exchange packages). Raises when the archive cannot be
// opened; entries are decrypted with Password when one is given.
class ZipReader
{
public:
    explicit ZipReader(const QString &Archive, const QString &Password = QString());
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;
    bool Contains(const QString &Name) const;
    // The entry's bytes; raises when it is missing or unreadable, or when it
    // unpacks to more than MaxSize bytes: the size the archive states is
    // checked first, and reading stops at MaxSize whatever it states.
    QByteArray Read(const QString &Name, qint64 MaxSize = kMaxReadSize) const;
    static constexpr qint64 kMaxReadSize = 256LL * 1024 * 1024;

private:
    void *m_zip = nullptr;
    QString m_archive;
    bool m_password = false;
};

// "*.gdb", "a?c.*": the file-name wildcards of the archive masks, compared
// without regard to letter case; several masks may be separated by ";".
bool MatchesZipMask(const QString &Name, const QString &Mask);
