#include "sys_helpers.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "sys_constants.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include "zip_archive.h"
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QString kExchangeFile = QStringLiteral("expimp.gdb");

QPointer<TDMSession> g_exchange;
QString g_exchangeFolder;

QString loggedInUserName()
{
    if (TpdUserGroup *u = LoginContext().User)
        return u->Name();
    return MainSession() ? MainSession()->UserName : QString();
}

ZipProgress progressThrough(THelper &helper)
{
    return [&helper](const ZipProgressInfo &info, bool &abort) { helper.ArchiveItemProgress(info, abort); };
}

QString exchangeFile() { return QDir(g_exchangeFolder).filePath(kExchangeFile); }

// The file is about to be replaced: the identifiers this process reserved in
// it mean nothing to the next one, whose counter starts over.
void disconnectExchange()
{
    if (!g_exchange)
        return;
    if (g_exchange->Connected())
        g_exchange->Disconnect();
    g_exchange->ResetIDBlock();
}

bool isExchangeEntry(const QString &Name) { return Name.compare(kExchangeFile, Qt::CaseInsensitive) == 0; }

// The archive holds the whole database: only then may the file go.
void checkArchived(const QString &Archive, const QString &Database)
{
    const qint64 size = QFileInfo(Database).size();
    for (const ZipEntry &e : ZipEntries(Archive))
        if (isExchangeEntry(e.Name) && e.Size == size)
            return;
    raiseError(QStringLiteral("Ошибка при обработке ") + Database);
}

// Packs the exchange database into Target and deletes it afterwards.
void packExchange(const QString &Target, bool Replace)
{
    const QString db = exchangeFile();
    if (!QFileInfo::exists(db))
        raiseError(QStringLiteral("Файл ") + db + QStringLiteral(" не найден!"));
    if (QFileInfo::exists(Target) && !Replace)
        raiseError(QStringLiteral("Файл ") + Target + QStringLiteral(" уже существует"));
    {
        THelper helper;
        WriteZip(Target, {ZipItem{kExchangeFile, db}}, QString(), progressThrough(helper), Replace);
    }
    checkArchived(Target, db);
    if (!QFile::remove(db))
        raiseError(QStringLiteral("Не могу удалить ") + db);
}

} // namespace

// ---- archives

void ZipFiles(const QString &Archive, const QString &BaseFolder, const QString &Mask, const QString &Password,
              bool Recurse)
{
    if (QFileInfo::exists(Archive))
        raiseError(QStringLiteral("Файл ") + Archive + QStringLiteral(" уже существует"));
    const QDir base(BaseFolder);
    const QString archive = QFileInfo(Archive).absoluteFilePath();
    QList<ZipItem> items;
    QDirIterator it(base.absolutePath(), QDir::Files | QDir::Hidden,
                    Recurse ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString name = base.relativeFilePath(file);
        if (file != archive && MatchesZipMask(name, Mask))
            items << ZipItem{name, file};
    }
    std::sort(items.begin(), items.end(), [](const ZipItem &a, const ZipItem &b) { return a.Name < b.Name; });
    THelper helper;
    WriteZip(Archive, items, Password, progressThrough(helper));
}

void ZipFileList(const QString &Archive, const QStringList &Files, const QString &Password)
{
    QList<ZipItem> items;
    for (const QString &f : Files)
        items << ZipItem{QFileInfo(f).fileName(), f};
    THelper helper;
    WriteZip(Archive, items, Password, progressThrough(helper), true);
}

void UnzipFiles(const QString &Archive, const QString &Folder, const QString &Mask, QString &Items,
                const QString &Password)
{
    Items.clear();
    if (!QFileInfo::exists(Archive))
        return;
    THelper helper;
    ExtractZip(Archive, Folder, [&](const QString &Name) { return MatchesZipMask(Name, Mask); }, Password,
               progressThrough(helper));
    Items = ZipEntryNames(Archive).join(QLatin1Char(','));
}

QString ChooseZipFile() { return Ui().chooseOpenFile(QString(), QString(), QStringLiteral("Архивы (*.zip)|*.zip")); }

THelper::THelper() : m_session(MainSession())
{
    if (m_session) {
        m_saved = m_session->OnProgress;
        m_session->OnProgress = nullptr;
    }
}

THelper::~THelper()
{
    if (!m_session)
        return;
    bool cancel = false;
    if (m_saved)
        m_saved(nullptr, QString(), 0, 0, cancel);
    m_session->OnProgress = m_saved;
}

QString THelper::ExtractionText(int Method)
{
    switch (Method) {
    case 0: return QStringLiteral("UnStoring");
    case 1: return QStringLiteral("UnShrinking");
    case 2:
    case 3:
    case 4:
    case 5: return QStringLiteral("UnReducing");
    case 6: return QStringLiteral("Exploding");
    case 7: return QStringLiteral("DeTokenizing");
    case 8: return QStringLiteral("Inflating");
    case 9: return QStringLiteral("Enhanced Inflating");
    case 10: return QStringLiteral("DCL Exploding");
    default: return QStringLiteral("Извлечение");
    }
}

void THelper::ArchiveItemProgress(const ZipProgressInfo &Info, bool &Abort)
{
    if (!m_saved)
        return;
    const QString text = Info.Adding ? QStringLiteral("Добавление  ") : ExtractionText(Info.Method);
    m_saved(nullptr, text, 0, Info.Percent, Abort);
}

// ---- the exchange database

void SetExchangeDatabase(TDMSession *Session, const QString &Folder)
{
    g_exchange = Session;
    g_exchangeFolder = Folder;
}

TDMSession *ExchangeDatabaseSession() { return g_exchange; }

QString ExchangeDatabaseFolder() { return g_exchangeFolder; }

QString SaveExchangeDatabase(const QString &Folder, bool Quiet, const QString &Name)
{
    disconnectExchange();
    const QString defaultName =
        loggedInUserName() + QLatin1Char('_') + QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
    if (Quiet) {
        QString folder = Folder;
        if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        QString target = folder + (Name.isEmpty() ? defaultName : Name) + QStringLiteral(".zip");
        bool replace = false;
        if (!Name.isEmpty() && QFileInfo::exists(target)) {
            UiQuestion q;
            q.text = QStringLiteral("Файл ") + target + QStringLiteral(" существует. Перетереть?");
            q.caption = QStringLiteral("Вопрос");
            if (Ui().ask(q) == UiButton::Yes)
                replace = true; // replaced only by a complete new archive
            else
                target = folder + defaultName + QStringLiteral(".zip");
        }
        packExchange(target, replace);
        return target;
    }
    QString file = Ui().chooseSaveFile(QString(), QDir(Folder).filePath(defaultName + QStringLiteral(".zip")),
                                       QStringLiteral("Zip файлы (*.zip)|*.zip"));
    if (file.isEmpty())
        return QString();
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".zip");
    try {
        // The save dialog asked before an existing file is replaced.
        packExchange(file, true);
    } catch (const EAbort &) {
        throw;
    } catch (const EVeltraError &) {
        Ui().message(QStringLiteral("Ошибка при сохранении базы в ") + file, UiMessageKind::Error);
        return QString();
    }
    Ui().message(QStringLiteral("База сохранена в файл ") + file);
    return file;
}

void RestoreEmptyExchangeDatabase()
{
    disconnectExchange();
    const QString empty = QDir(ProgramFolder()).filePath(QStringLiteral("empty_db.zip"));
    try {
        // Extracted over the old file in one step: a failure leaves it in place.
        THelper helper;
        if (ExtractZip(empty, g_exchangeFolder, &isExchangeEntry, QString(), progressThrough(helper)).isEmpty())
            raiseError(empty);
    } catch (const EAbort &) {
        throw;
    } catch (const EVeltraError &) {
        raiseError(QStringLiteral("Ошибка при восстановлении пустой базы"));
    }
    if (!g_exchange)
        return;
    try {
        g_exchange->Connect();
        g_exchange->UserName = loggedInUserName();
    } catch (const EVeltraError &e) {
        raiseError(QStringLiteral("Ошибка при подключении к базе данных в каталоге ") + g_exchangeFolder +
                   QStringLiteral("\r\n") + e.message());
    }
}

bool UnpackExchangeDatabase(const QString &Archive)
{
    disconnectExchange();
    try {
        // Only the database is taken from an archive that came from outside.
        THelper helper;
        if (ExtractZip(Archive, g_exchangeFolder, &isExchangeEntry, QString(), progressThrough(helper)).isEmpty())
            raiseError(Archive);
    } catch (const EAbort &) {
        throw;
    } catch (const EVeltraError &) {
        Ui().message(QStringLiteral("Не могу разархивировать ") + Archive + QStringLiteral(" в каталог ") +
                         g_exchangeFolder,
                     UiMessageKind::Error);
        return false;
    }
    return true;
}

// ---- the wait window

void ShowWaitWindow() { Ui().showWait(QStringLiteral("Подождите идет выполнение операции")); }

void HideWaitWindow() { Ui().hideWait(); }

// ---- the folders

TFolderSettings &FolderSettings()
{
    static TFolderSettings folders;
    return folders;
}

// ---- the task tree

TpdTree *GetRootTree() { return LoginContext().Root; }

TpdTree *FindTreeNode(qint64 Num, const QString &FilterName) { return FindTreeNodeFrom(GetRootTree(), Num, FilterName); }

TpdTree *FindTreeNodeFrom(TpdTree *Node, qint64 Num, const QString &FilterName)
{
    return FindTreeNodeWhere(Node, [&](TpdTree *n) {
        return n->Num() == Num && (FilterName.isEmpty() || n->FilterName() == FilterName);
    });
}
