/*
 * Brings the structure of the database up to the program by running SQL scripts, either downloaded
 * from an update address or read from store files in the UPDATE folder. Both ways compare the
 * version constants kept in the database with the program's own, choose the scripts whose numbers
 * lie between, and run them in ascending order through RunUpdateScript. That function commits or
 * rolls back by itself, so a failure does not undo scripts that finished earlier. The new version
 * and build are recorded after the scripts of a run have ended without an error.
 */
#include "shell_db_update.h"
#include "codepage.h"
#include "flow_service.h"
#include "fw_bin.h"
#include "fw_sd_session.h"
#include "fw_sql_object.h"
#include "fw_sql_split.h"
#include "refbooks_constants.h"
#include "shell_init.h"
#include "sys_functions.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <memory>

// Compares part by part as numbers, so "1.10" is newer than "1.9". A missing part counts as 0,
// which makes "2.1" equal to "2.1.0", and so does a part that is not a number. The result is -1, 0
// or 1.
int CompareVersions(const QString &A, const QString &B)
{
    const QStringList a = A.split(QLatin1Char('.')), b = B.split(QLatin1Char('.'));
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        const qint64 x = a.value(i).trimmed().toLongLong(), y = b.value(i).trimmed().toLongLong();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Drops the dots and reads the rest as one number: "3.2.15" gives 3215. Empty text, other
// characters or an overflow give 0, which callers treat as "no usable version".
qint64 VersionNumber(const QString &Text)
{
    QString digits = Text.trimmed();
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    return ok ? v : 0;
}

// Writes the build's digits after the version's: version "3.2.15" and build "107" give 3215107,
// the form in which store files are named. It is 0 when either part is 0 or the joined digits do
// not fit into 64 bits.
qint64 PositionNumber(const QString &Version, const QString &Build)
{
    const qint64 v = VersionNumber(Version), b = VersionNumber(Build);
    if (v == 0 || b == 0)
        return 0;
    bool ok = false;
    const qint64 p = (QString::number(v) + QString::number(b)).toLongLong(&ok);
    return ok ? p : 0;
}

// Runs the statements one by one and commits at the end. On any exception it rolls back and throws
// on, so the caller reports the error. A COMMIT inside the script is final: a later failure undoes
// only the statements after it.
void RunUpdateScript(TSDSession *Session, const QString &Script)
{
    try {
        for (const QString &statement : SplitSqlScript(Script)) {
            if (SQLMonitorInstalled())
                NotifySQLMonitor(Session, statement);
            // Goes through the session instead of being sent as SQL, so that the session knows its
            // transaction has ended; CheckTransaction is called again before the next statement.
            if (statement.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0) {
                Session->Commit();
                continue;
            }
            Session->CheckTransaction();
            QSqlQuery q(Session->DataConnection());
            // The failing statement is added to the database's message, since the script as a
            // whole would not show where it stopped.
            if (!q.exec(statement))
                throw EVeltraError(q.lastError().text().trimmed() + QStringLiteral("\r\n") + statement);
        }
        Session->Commit();
    } catch (...) {
        Session->Rollback();
        throw;
    }
}

// ---- web

QString UpdateKeyFile() { return TVeltraInit::ProgramFilePath(QStringLiteral("update_key.pem")); }

// Checks a detached SHA-256 signature over the exact bytes of Data. Whatever is missing or
// unreadable, be it the signature, the key file or the key inside it, gives false and not an
// exception, so the caller must treat false as a refusal.
bool VerifyUpdateSignature(const QByteArray &Data, const QByteArray &Signature, const QString &PublicKeyFile)
{
    QFile f(PublicKeyFile);
    if (Signature.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    // The memory BIO reads from this buffer without copying it, so the buffer has to outlive the
    // BIO; being declared first, it is destroyed last.
    const QByteArray pem = f.readAll();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                            &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return false;
    // Compared with 1 on purpose: a mismatch returns 0, but other errors can return a negative
    // number, which would count as true in a plain test.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(Signature.constData()),
                            size_t(Signature.size()), reinterpret_cast<const unsigned char *>(Data.constData()),
                            size_t(Data.size())) == 1;
}

namespace {
// Splits at the first "=", so a value may contain more of them. "#URL315 = upd/315.sql" gives the
// key "#url315" and the value "upd/315.sql". Lines without "=" or with nothing before it are
// ignored, and of a repeated key the last value stays.
QMap<QString, QString> nameValues(const QByteArray &Text)
{
    QMap<QString, QString> r;
    for (const QString &raw : QString::fromUtf8(Text).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            r.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    return r;
}

QByteArray fetchQuietly(const TUpdateFetch &Fetch, const QString &Url)
{
    // A download that fails counts as a missing file.
    try {
        return Fetch(Url);
    } catch (const EVeltraError &) {
        return {};
    }
}
} // namespace

// Returns true only when at least one script ran and no error stopped the run. Nothing is executed
// before the list is read, both version comparisons pass and the user answers Yes.
bool CheckDatabaseUpdates(TSDSession *Session, const QString &BaseUrl, const TUpdateFetch &Fetch)
{
    const QString base = BaseUrl.trimmed();
    // Scripts change the structure of everybody's database: an administrator's choice.
    if (base.isEmpty() || !Session || !IsAdministrator())
        return false;
    QString list;
    if (Session->Kind() == TSqlDbKind::Oracle)
        list = QStringLiteral("upgrade_ora.inf");
    else if (Session->Kind() == TSqlDbKind::InterBase)
        list = QStringLiteral("upgrade_ib.inf");
    else
        return false;
    if (!IsSecureOrLocalUrl(base))
        raiseError(QStringLiteral("Адрес обновлений должен начинаться с https://: ") + base);
    // File names are appended to the address as they are, so the address has to end with its own
    // slash.
    const QByteArray listText = fetchQuietly(Fetch, base + list);
    if (listText.isEmpty())
        return false;
    const QMap<QString, QString> values = nameValues(listText);
    const QString target = values.value(QStringLiteral("#version"));
    const QString database = ConstValue(QStringLiteral("OLD_VER_NUM"));
    const QString program = TVeltraInit::GetProgramVersion();
    // The database must be older than the list's version and also older than the program. A
    // program that is itself behind the list still updates an older database, while a database
    // level with the program is left alone.
    if (!(CompareVersions(database, target) < 0 && CompareVersions(database, program) < 0))
        return false;
    UiQuestion q;
    q.text = QStringLiteral("Для версии ") + program +
             QStringLiteral(" изменилась структура базы данных. Желаете обновить?");
    q.withCancel = true;
    if (Ui().ask(q) != UiButton::Yes)
        return false;
    // The scripts between the two versions, in order of their numbers.
    const qint64 from = VersionNumber(database), to = VersionNumber(target);
    // The map sorts by number; the keys of the list are texts and would put 1000 before 999.
    QMap<qint64, QString> scripts;
    static const QRegularExpression key(QStringLiteral("^#url(\\d+)$"));
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QRegularExpressionMatch m = key.match(it.key());
        // Other keys, such as "#version", get 0. The lower bound is not negative for an ordinary
        // version, so 0 fails the test below.
        const qint64 n = m.hasMatch() ? m.captured(1).toLongLong() : 0;
        if (n > from && n <= to)
            scripts.insert(n, it.value());
    }
    bool ran = false;
    try {
        for (const QString &relative : std::as_const(scripts)) {
            const QString url = base + relative;
            // The joined address is checked again, not just the base, because the second half
            // comes from the downloaded list.
            if (!IsSecureOrLocalUrl(url) || relative.contains(QLatin1String("..")))
                raiseError(QStringLiteral("Недопустимый адрес скрипта обновления: ") + relative);
            const QByteArray script = fetchQuietly(Fetch, url);
            if (script.isEmpty())
                continue;
            // The check covers the downloaded bytes before they are decoded, and the same buffer
            // is run below. A signature file that cannot be fetched arrives empty and fails the
            // check, which stops the update.
            if (!VerifyUpdateSignature(script, fetchQuietly(Fetch, url + QStringLiteral(".sig")), UpdateKeyFile()))
                raiseError(QStringLiteral("Подпись скрипта обновления не подтверждена: ") + url);
            ShowTrayBalloon(QStringLiteral("Внимание!"), QStringLiteral("Идет обновление структуры базы данных. Подождите."),
                            BalloonKind::Warning);
            RunUpdateScript(Session, QString::fromUtf8(script));
            ran = true;
        }
    } catch (const EVeltraError &e) {
        // Also reached by the refusals raised in the loop, not just by SQL errors. The version
        // constants are not touched on this way out, and the result is false even if an earlier
        // script was committed.
        Session->Rollback();
        OutputMessage(QStringLiteral("Внимание! Произошла ошибка при обновлении структуры базы данных.\r\n") + e.message());
        return false;
    }
    // Version and build each in its own constant.
    StoreConstValue(QStringLiteral("OLD_VER_NUM"), program);
    StoreConstValue(QStringLiteral("OLD_VER_BUILD"), TVeltraInit::GetProgramBuild());
    Session->Commit();
    OutputMessage(QStringLiteral("База успешно обновлена до версии ") + program + QStringLiteral(" Сборка ") +
                  TVeltraInit::GetProgramBuild());
    return ran;
}

// ---- the UPDATE folder

namespace {
// Replaces the whole file, so callers collect the full text and pass all of it each time. The log
// is written in Windows-1251.
void writeLog(const QString &FileName, const QString &Text)
{
    QFile f(FileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        raiseError(QStringLiteral("Не удалось записать файл ") + FileName);
    f.write(toWin1251(Text));
}

// Runs every ".SQL" record of the store in store order; the log gets what ran.
void runStore(TSDSession *Session, const QString &Store, QString &Log)
{
    // Each record is run and committed separately, so records before a failing one stay applied.
    // Log is filled by reference: after an exception it still ends with the name of the record
    // that failed, with no OK behind it.
    for (const auto &[name, content] : ReadStoreRecords(Store)) {
        const QString recordName = fromWin1251(name);
        // Matches ".SQL" anywhere in the name and in any letter case; other records are passed
        // over.
        if (!recordName.contains(QLatin1String(".SQL"), Qt::CaseInsensitive))
            continue;
        Log += QStringLiteral("\r\n") + QFileInfo(Store).fileName() + QLatin1Char(' ') + recordName + QStringLiteral("\r\n");
        if (SQLMonitorInstalled())
            NotifySQLMonitor(Session, QFileInfo(Store).fileName() + QLatin1Char(' ') + recordName);
        RunUpdateScript(Session, fromWin1251(content));
        Log += QStringLiteral("OK\r\n");
    }
}
} // namespace

// Has two modes. With a FileName it runs just that store and leaves the version constants alone;
// without one it runs every store numbered between the recorded version and the program's, then
// records the new version.
bool ApplyLocalDatabaseUpdate(TSDSession *Session, const QString &FileName)
{
    // Only a Firebird database, and only an administrator runs scripts on it.
    if (!Session || Session->Kind() != TSqlDbKind::InterBase || !IsAdministrator())
        return false;
    const QString oldVersion = ConstValue(QStringLiteral("OLD_VER_NUM"));
    const QString oldBuild = ConstValue(QStringLiteral("OLD_VER_BUILD"));
    const QString newVersion = TVeltraInit::GetProgramVersion();
    const QString newBuild = TVeltraInit::GetProgramBuild();
    // An unchanged version and build end the automatic mode here; a named file is run even so.
    if (newVersion + newBuild == oldVersion + oldBuild && FileName.isEmpty())
        return false;
    const QString folder = TVeltraInit::ProgramFilePath(QStringLiteral("UPDATE"));
    const QString logFile = folder + QStringLiteral("/log.txt");
    if (!QFileInfo(folder).isDir())
        return false;
    QString log = QStringLiteral("Версия старая: %1\r\nСборка старая: %2\r\nВерсия новая: %3\r\nСборка новая: %4\r\n")
                      .arg(VersionNumber(oldVersion))
                      .arg(VersionNumber(oldBuild))
                      .arg(VersionNumber(newVersion))
                      .arg(VersionNumber(newBuild));
    // Written before any SQL runs, so a log that cannot be opened raises an error while the
    // database is still untouched.
    writeLog(logFile, log);
    const qint64 oldNumber = VersionNumber(oldVersion), newNumber = VersionNumber(newVersion);
    // The automatic mode needs two readable versions and refuses to go back to an older one. Equal
    // versions go on, because the build may differ.
    if (FileName.isEmpty() && (oldNumber == 0 || newNumber == 0 || CompareVersions(newVersion, oldVersion) < 0))
        return false;
    const QString failure = QStringLiteral("Ошибка запуска скриптов обновлений для версии ") + newVersion +
                            QStringLiteral(" сборка") + newBuild + QStringLiteral(" \r\n");
    const QString success = QStringLiteral("Скрипты обновлений для версии ") + newVersion + QStringLiteral(" сборка") +
                            newBuild + QStringLiteral(" успешно запущены");
    if (!FileName.isEmpty()) {
        if (!QFileInfo::exists(FileName))
            return false;
        // Stores run SQL on everybody's data: only those installed with the program.
        if (QFileInfo(FileName).canonicalPath() != QFileInfo(folder).canonicalFilePath())
            raiseError(QStringLiteral("Файл обновления должен лежать в папке ") + folder);
        // Errors end up in the log and the tray message, not with the caller: true is returned
        // whether the store succeeded or failed.
        try {
            runStore(Session, FileName, log);
            ShowTrayBalloon(QStringLiteral("Обновления БД"), success, BalloonKind::Info);
        } catch (const EVeltraError &e) {
            log += e.message() + QStringLiteral("\r\n");
            ShowTrayBalloon(QStringLiteral("Обновления БД"), failure + e.message(), BalloonKind::Error);
        }
        writeLog(logFile, log);
        return true;
    }
    const qint64 oldPosition = PositionNumber(oldVersion, oldBuild), newPosition = PositionNumber(newVersion, newBuild);
    // In the order of their numbers: each store leads on from the one before.
    QMap<qint64, QString> stores;
    for (const QFileInfo &f : QDir(folder).entryInfoList({QStringLiteral("*.bin")}, QDir::Files)) {
        bool ok = false;
        // The whole base name must be a number, so a file named "notes.bin" is ignored.
        const qint64 n = f.completeBaseName().toLongLong(&ok);
        // The old position is excluded, the new one included. From 321105 to 321110, "321105.bin"
        // is skipped while "321107.bin" and "321110.bin" run. If either position is 0, no store is
        // chosen.
        if (ok && n != 0 && oldPosition != 0 && newPosition != 0 && oldPosition < n && n <= newPosition)
            stores.insert(n, f.filePath());
    }
    bool ran = false;
    try {
        for (const QString &store : std::as_const(stores)) {
            runStore(Session, store, log);
            ran = true;
        }
    } catch (const EVeltraError &e) {
        // The old version stays recorded: the next start tries again.
        log += e.message() + QStringLiteral("\r\n");
        writeLog(logFile, log);
        ShowTrayBalloon(QStringLiteral("Обновления БД"), failure + e.message(), BalloonKind::Error);
        // True here means that at least one whole store finished before the one that failed.
        return ran;
    }
    writeLog(logFile, log);
    if (ran)
        ShowTrayBalloon(QStringLiteral("Обновления БД"), success, BalloonKind::Info);
    // Recorded even when no store matched, so the comparison of version and build at the top ends
    // the next start early.
    StoreConstValue(QStringLiteral("OLD_VER_NUM"), newVersion);
    StoreConstValue(QStringLiteral("OLD_VER_BUILD"), newBuild);
    Session->Commit();
    return ran;
}
