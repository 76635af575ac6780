#pragma once
// Small services used across the program: zip archives with their progress
// shown through the main session, the local exchange database packed,
// restored and unpacked, the counted wait window, the limit on open
// windows and finding task-tree nodes.
#include "fw_dm_object.h"
#include <QString>
#include <QStringList>

class TDMSession;
class TpdTree;
struct ZipProgressInfo;

// ---- archives (deflated; a password gives traditional PKWARE encryption)

// A new archive of the files of BaseFolder that match Mask (";" between
// several), with their subfolders when Recurse. An existing Archive is
// refused with "Файл <archive> уже существует" and left as it is.
void ZipFiles(const QString &Archive, const QString &BaseFolder, const QString &Mask, const QString &Password,
              bool Recurse);
// A new archive (an existing one is replaced once the new one is complete)
// holding each file under its own name only.
void ZipFileList(const QString &Archive, const QStringList &Files, const QString &Password);
// Extracts the items matching Mask into Folder with their paths. Items gets
// the names of all items separated by ","; a missing archive extracts nothing.
void UnzipFiles(const QString &Archive, const QString &Folder, const QString &Mask, QString &Items,
                const QString &Password);
// An open-file dialog for zip archives; empty when cancelled.
QString ChooseZipFile();

// For the time of one archive operation it takes over the main session's
// progress event and reports the items through it; at the end it ends the
// display (an empty text) and gives the event back.
class THelper
{
public:
    THelper();
    ~THelper();
    THelper(const THelper &) = delete;
    THelper &operator=(const THelper &) = delete;
    void ArchiveItemProgress(const ZipProgressInfo &Info, bool &Abort);
    // The text shown for an item extracted with a compression method.
    static QString ExtractionText(int Method);

private:
    TDMSession *m_session;
    TProgressEvent m_saved;
};

// ---- the local exchange database (expimp.gdb in the exchange folder)

// The shell names the exchange session and its folder after login.
void SetExchangeDatabase(TDMSession *Session, const QString &Folder);
TDMSession *ExchangeDatabaseSession();
QString ExchangeDatabaseFolder();
// Packs expimp.gdb into an archive and deletes it once the archive holds it.
// Quiet: into Folder, as Name + ".zip" (asking before replacing an existing
// file) or as the user's name and the moment; failures are raised. Not
// quiet: into the file a save dialog gives, with a message either way.
// Returns the archive written (empty when nothing was).
QString SaveExchangeDatabase(const QString &Folder, bool Quiet, const QString &Name = QString());
// expimp.gdb from empty_db.zip beside the executable, then the exchange
// session connected as the logged-in user.
void RestoreEmptyExchangeDatabase();
// expimp.gdb taken from Archive; false (after a message) when it cannot be.
bool UnpackExchangeDatabase(const QString &Archive);

// ---- the wait window "Подождите идет выполнение операции"

// Nested uses: the window stays until the last HideWaitWindow.
void ShowWaitWindow();
void HideWaitWindow();

// ---- the folders of reports, forms and saved reports

// Empty until the login set-up fills them (InitFolderSettings, with the
// constants); the shell empties them before each login.
struct TFolderSettings
{
    QString Reports;
    QString Forms;
    QString ReportsSave;
};
TFolderSettings &FolderSettings();

// ---- the task tree

TpdTree *GetRootTree();
// Depth-first, a node before its children: the first node numbered Num (and
// with the filter name, when one is given).
TpdTree *FindTreeNode(qint64 Num, const QString &FilterName = QString());
TpdTree *FindTreeNodeFrom(TpdTree *Node, qint64 Num, const QString &FilterName = QString());
