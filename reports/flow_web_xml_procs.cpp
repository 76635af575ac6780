/*
 * Writes the rows of a scripted query to an XML file and posts that file to a web address, with
 * the steps around both held in script files under the same base name. Both procedures go through
 * JobScripts, which keeps one script engine: Run leaves the script's variables in it and returns
 * SQL text, and Exec or Open binds those variables, so they must follow the Run of the same file.
 * When a statement fails, failed() tells the user and aborts. The XML file left by the first
 * procedure is the one the second posts.
 */
#include "flow_web_xml_procs.h"
#include "codepage.h"
#include "flow_report_files.h"
#include "flow_report_query.h"
#include "flow_report_xml.h"
#include "flow_service.h"
#include "fs_script.h"
#include "fw_bin.h"
#include "fw_pd_object.h"
#include "fw_sql_object.h"
#include "fw_types.h"
#include "list_sql_model.h"
#include "path_resolver.h"
#include "refbooks_constants.h"
#include "sprstd_pd_veltra_message.h"
#include "sys_functions.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kPrepareTitle = QStringLiteral("Подготовка к формированию файла");
const QString kSendPrepareTitle = QStringLiteral("Подготовка к отправке");
const QString kPostTitle = QStringLiteral("Отправка HTML(POST)");
const QString kCreateTitle = QStringLiteral("Создание XML файлов из web");
const QString kPrepared = QStringLiteral("Успешно подготовлено.");

// The script files are named by the kind of the job's session: "ib" for
// InterBase/Firebird, "ora" for every other kind.
QString kindOf(TDMSession *Session) { return ReportKindSuffix(Session) == QLatin1String("ib") ? QStringLiteral("ib") : QStringLiteral("ora"); }

bool onDisk(const QString &File) { return QFileInfo(resolveFile(File)).isFile(); }

QString readDisk(const QString &File)
{
    QFile f(resolveFile(File));
    if (!f.open(QIODevice::ReadOnly))
        throw EVeltraError(QStringLiteral("Файл %1 не найден!").arg(File));
    // Script files are read as Windows-1251; Cyrillic text saved in UTF-8 would come out garbled.
    return fromWin1251(f.readAll());
}

// The user hears of a run: a balloon when nobody is named, else an internal
// message to the user or group.
void tell(const TFlowTimerArgs &Args, const QString &Title, const QString &Text, bool Ok, int MessageKind)
{
    // MessageKind matters for internal messages only; a balloon takes its look from Ok.
    if (Args.NotifyID == 0) {
        ShowTrayBalloon(Title, Text, Ok ? BalloonKind::Info : BalloonKind::Error);
        return;
    }
    SendGroupMessage(Args.Session, Title, Text, MessageKind, Args.NotifyID, dt::fromDateTime(QDateTime::currentDateTime()), 0);
    // A failed run is not committed by the scheduler: the message must not go with it.
    Args.Session->Commit();
}

// Runs one script file of the job: the web variables, then its Result as
// text. A script that does not compile raises its engine error.
class JobScripts
{
public:
    // Keeps a reference to the job's arguments, which must outlive this object.
    explicit JobScripts(const TFlowTimerArgs &Args) : m_args(Args), m_script(fsGlobalUnit()) {}

    QString Run(const QString &File)
    {
        const QString text = readDisk(File);
        // Fetched again for every script: the page may change between them.
        TXPathSelection web;
        // With an address but no expression the page is still fetched, yet the script gets no
        // variables.
        const bool withWeb = !m_args.URL.trimmed().isEmpty() && !m_args.Params.trimmed().isEmpty();
        if (!m_args.URL.trimmed().isEmpty()) {
            if (!IsSecureOrLocalUrl(m_args.URL))
                throw EVeltraError(QStringLiteral("Адрес %1 не защищен: данные принимаются только по https").arg(m_args.URL));
            const QByteArray page = HttpGet(m_args.URL);
            if (withWeb)
                web = SelectXPath(page, m_args.Params);
        }
        return RunReportScript(m_script, text, File, [&](TfsScript &S) {
            if (!withWeb)
                return;
            S.addVariable(QStringLiteral("VarCount"), QStringLiteral("integer"), web.Count);
            // VarCount counts the selected nodes, not these lines: two nodes with three children
            // each give VarCount 2 and six lines.
            S.addVariable(QStringLiteral("ParamsList"), QStringLiteral("string"), web.ChildTexts.join(QStringLiteral("\r\n")));
        });
    }

    // Runs SQL (the Result of the last script) with its variables bound, and commits.
    void Exec(const QString &SQL, const QString &File) { ExecReportStatement(m_args.Session, m_script, SQL, File); }

    // Opens SQL into Model with the script's variables bound.
    void Open(TSqlListModel &Model, const QString &SQL, const QString &File)
    {
        TSQLParams params;
        BindScriptVariables(m_script, SQL, params);
        OpenReportQuery(m_args.Session, &Model, SQL, File, &params);
    }

private:
    const TFlowTimerArgs &m_args;
    TfsScript m_script;
};

// A step whose statement failed: the user is told and the run ends without
// a second message.
[[noreturn]] void failed(const TFlowTimerArgs &Args, const QString &Title, const QString &Message)
{
    // The abort that follows passes by the EVeltraError handlers, because the EAbort handlers
    // stand before them.
    tell(Args, Title, (Args.NotifyID == 0 ? QStringLiteral("Ошибка ") : QStringLiteral(" Ошибка ")) + Message, false, 1);
    raiseAbort();
}

void runStep(JobScripts &Scripts, const TFlowTimerArgs &Args, const QString &File, const QString &Title)
{
    // Outside the try on purpose of scope: an error in reading or running the script goes to the
    // caller, while an error of its SQL is told under Title.
    const QString sql = Scripts.Run(File);
    try {
        Scripts.Exec(sql, File);
    } catch (const EAbort &) {
        throw;
    } catch (const EVeltraError &e) {
        failed(Args, Title, e.message());
    }
}

} // namespace

// With Path "D:\out\rep" and prefix "E:\arc\" the copy is "E:\arc\rep.xml_<stamp>.xml"; without a
// prefix it is "D:\out\rep_<stamp>.xml".
QString SentXmlArchiveName(const QString &Path, const QString &ArchivePrefix, const QDateTime &Now)
{
    const QString stamp = Now.toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
    if (ArchivePrefix.isEmpty())
        return Path + QLatin1Char('_') + stamp + QStringLiteral(".xml");
    QString name = Path;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A name without a separator gives -1 + 1 = 0, so the whole of it is kept.
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    return ArchivePrefix + name + QStringLiteral(".xml_") + stamp + QStringLiteral(".xml");
}

bool CreateXMLFileFromWeb(TFlowTimerArgs &Args)
{
    const QString path = Args.Path;
    const QString kind = kindOf(Args.Session);
    JobScripts scripts(Args);
    const QString prepare = path + QStringLiteral(".prepare") + kind;
    if (onDisk(prepare)) {
        runStep(scripts, Args, prepare, kPrepareTitle);
        ShowTrayBalloon(kPrepareTitle, kPrepared, BalloonKind::Info);
    }

    // The query for the job's database kind wins over the common one: "<Path>.sqlib" is looked for
    // before "<Path>.sql".
    QString query = path + QStringLiteral(".sql") + kind;
    if (!StoreFileExists(query) && !onDisk(query))
        query = path + QStringLiteral(".sql");
    const QString sql = scripts.Run(query);
    TSqlListModel rows;
    try {
        scripts.Open(rows, sql, query);
    } catch (const EAbort &) {
        throw;
    } catch (const EVeltraError &e) {
        failed(Args, kCreateTitle, e.message());
    }
    // Leaving here keeps an XML file of an earlier run as it is; WriteQueryXml would have only a
    // null document to save.
    if (rows.rowCount() == 0)
        return false;
    // Run only after the query is open, because it loads another script into the engine whose
    // variables the query has bound.
    const QString info = path + QStringLiteral(".xmlinfo");
    const QString comment = onDisk(info) ? scripts.Run(info) : QString();
    SaveXmlDocument(WriteQueryXml(&rows, comment), resolveFile(path + QStringLiteral(".xml")));

    const QString upd = path + QStringLiteral(".upd") + kind;
    // Without a follow-up script the result is false although the XML file has been written.
    if (!onDisk(upd))
        return false;
    runStep(scripts, Args, upd, kSendPrepareTitle);
    ShowTrayBalloon(kSendPrepareTitle, kPrepared, BalloonKind::Info);
    return true;
}

bool SendHtml(TFlowTimerArgs &Args)
{
    const QString path = Args.Path;
    const QString xmlFile = resolveFile(path + QStringLiteral(".xml"));
    if (!QFileInfo(xmlFile).isFile())
        return false;
    if (!IsSecureOrLocalUrl(Args.URL))
        throw EVeltraError(QStringLiteral("Адрес %1 не защищен: данные отправляются только по https").arg(Args.URL));
    QFile f(xmlFile);
    if (!f.open(QIODevice::ReadOnly))
        throw EVeltraError(QStringLiteral("Не удалось открыть файл %1: %2").arg(xmlFile, f.errorString()));
    // The file is read whole and closed before the request, since it is to be deleted later and
    // Windows does not delete an open file.
    const QByteArray body = f.readAll();
    f.close();
    long status = 0;
    try {
        status = HttpPost(Args.URL, body, QStringLiteral("application/x-www-form-urlencoded"));
    } catch (const EVeltraError &e) {
        // No answer at all: the file stays for the next run.
        tell(Args, kPostTitle, e.message(), false, 1);
        return false;
    }
    // A busy server is only noted in the output; the file stays for another try.
    if (status == 503) {
        OutputMessage(QStringLiteral("Ошибка сервера. Код ответа 503"));
        return false;
    }
    // Just 200 counts as accepted. A 201 or a redirect is told as an unknown code, and the file
    // stays.
    if (status != 200) {
        tell(Args, kPostTitle, QStringLiteral("Неизвестная ошибка. Код  ") + QString::number(status), false, 1);
        return false;
    }
    const QString followUp = path + QStringLiteral(".sendupd") + kindOf(Args.Session);
    // Archiving depends on this script: without it the posted file stays in place and the result
    // is false.
    if (!onDisk(followUp))
        return false;
    JobScripts scripts(Args);
    const QString sql = scripts.Run(followUp);
    try {
        scripts.Exec(sql, followUp);
        const QString archive =
            resolveFile(SentXmlArchiveName(path, GetConstValue(QStringLiteral("SEND_XML_ARCHIVE")), QDateTime::currentDateTime()));
        // QFile::copy does not overwrite, so an older file of that name has to go first. The
        // original is deleted last, once its copy exists.
        QFile::remove(archive);
        if (!QFile::copy(xmlFile, archive))
            throw EVeltraError(QStringLiteral("Не удалось сохранить копию %1").arg(archive));
        if (!QFile::remove(xmlFile))
            throw EVeltraError(QStringLiteral("Не удалось удалить файл %1").arg(xmlFile));
    } catch (const EAbort &) {
        throw;
    } catch (const EVeltraError &e) {
        if (SQLMonitorInstalled())
            NotifySQLMonitor(Args.Session, e.message(), followUp);
        failed(Args, kPostTitle, e.message());
    }
    tell(Args, kPostTitle, QStringLiteral("Успешно отправлено"), true, 0);
    return true;
}
