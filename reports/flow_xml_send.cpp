/*
 * Exports queued documents, sends the XML files waiting in a folder to the exchange web service as
 * one archive, and asks that service how many reports are waiting. Sending is all or nothing: the
 * files are checked as one package, zipped with a password, handed over, copied to the archive
 * folder and only then deleted. SendXml and GetCountObjectFromXml turn failures into a notice,
 * commit it on the session from Args and return false, while EAbort passes through to the caller.
 * RunDocExport works on the main session and lets its exceptions out. A false result can also mean
 * that there was nothing to do.
 */
#include "flow_xml_send.h"
#include "flow_exchange_procs.h"
#include "flow_pd_export.h"
#include "flow_pd_mail_export.h"
#include "flow_xml_export.h"
#include "fw_main_session.h"
#include "fw_pd_list.h"
#include "path_resolver.h"
#include "refbooks_constants.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_pdr.h"
#include "sys_helpers.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kSendTitle = QStringLiteral("Отправка документов на Web-сервис");
const QString kExportTitle = QStringLiteral("Экспорт данных");
const QString kImportTitle = QStringLiteral("Импорт данных");

// Lets callers append a bare file name. Either kind of slash at the end is accepted, so "C:/out"
// becomes "C:/out/" and "C:\out\" stays as it is. An empty string comes back as "/".
QString withSlash(const QString &Folder)
{
    return Folder.endsWith(QLatin1Char('/')) || Folder.endsWith(QLatin1Char('\\')) ? Folder : Folder + QLatin1Char('/');
}

QString messageOf(const std::exception &E)
{
    // EVeltraError carries its text as a QString, taken as it is; other exceptions offer only the
    // bytes of what(), which are read as UTF-8.
    if (const auto *v = dynamic_cast<const EVeltraError *>(&E))
        return v->message();
    return QString::fromUtf8(E.what());
}

// The sender's details closing a mailed report: the own organisation, the
// department of the user's responsible person and that person.
QString senderTail(TDMSession *Session)
{
    const QString org = GetCurrentOrg(Session)->property("Name").toString();
    auto *mol = qobject_cast<TpdEmployes *>(GetCurrentMol(Session));
    // With no responsible person, or an object of another class, the cast gives null and the
    // department, address and name are passed as empty strings.
    return ExchangeReportTail(org, mol ? mol->Pdr()->Name() : QString(), mol ? mol->Pdr()->Address() : QString(),
                              mol ? mol->Name() : QString());
}

// The exchange files of one package, checked against the names the export
// writes: "ExportDocToXml_<number>_<recipient>.xml", one recipient for all.
struct TOutgoingPackage
{
    QStringList Files;      // full paths, in listing order
    QString Recipient;
    QString TransactNum;    // the export numbers, one blank between them
    QString ArchiveName;    // "<first>.zip" or "<first>__<last>.zip"
};

// Folder must end in a slash and Names must not be empty. One name that doesn't fit throws, so the
// whole batch is refused. For example, "ExportDocToXml_17_004.xml" alone gives recipient "004",
// number "17" and archive "ExportDocToXml_17_004.zip".
TOutgoingPackage packageOf(const QString &Folder, const QStringList &Names)
{
    TOutgoingPackage p;
    QStringList numbers;
    QString first, last;
    for (const QString &name : Names) {
        const QString full = Folder + name;
        const QStringList parts = name.left(name.size() - 4).split(QLatin1Char('_'));
        // Recipient is still null at the first file, which therefore sets it; each later file must
        // repeat it exactly.
        if (parts.size() != 3 || (!p.Recipient.isNull() && parts.at(2) != p.Recipient))
            throw EVeltraError(QStringLiteral("Неверное имя файла ") + full);
        p.Recipient = parts.at(2);
        numbers << parts.at(1);
        p.Files << full;
        QString base = name;
        base.remove(base.indexOf(QLatin1String(".xml"), 0, Qt::CaseInsensitive), 4);
        if (first.isNull())
            first = base;
        last = base;
    }
    p.TransactNum = numbers.join(QLatin1Char(' '));
    // First and last follow the order of Names, which SendXml sorts as text. Numbers 9 and 10 for
    // recipient 004 thus give "10 9" as TransactNum and
    // "ExportDocToXml_10_004__ExportDocToXml_9_004.zip" as the archive name.
    p.ArchiveName = (Names.size() == 1 ? first : first + QStringLiteral("__") + last) + QStringLiteral(".zip");
    return p;
}

} // namespace

bool RunDocExport(TFlowTimerArgs &)
{
    TDMSession *main = MainSession();
    // The list is created from the TpdExportList meta-object, which is what makes the static_cast
    // below valid; keep the two in step.
    std::unique_ptr<TPDList> queue(TPDList::CreateAll(&TpdExportList::staticMetaObject, main, &TpdExport::staticMetaObject));
    if (queue->Count() == 0)
        return false;
    // Run by the scheduler: nobody is asked about archives that exist.
    RunQueuedExports(static_cast<TpdExportList *>(queue.get()), true);
    // The queue was loaded through the main session, so the commit goes there and not to the
    // session in Args.
    main->Commit();
    return true;
}

bool SendXml(TFlowTimerArgs &Args)
{
    TDMSession *session = Args.Session;
    // Declared outside the try so that the failure report can pass it on; it stays empty if the
    // error came before the package was named.
    QString archived;
    try {
        if (!QFileInfo(resolveFile(Args.Path)).isDir())
            throw EVeltraError(QStringLiteral("Директория ") + Args.Path + QStringLiteral(" не существует"));
        const QString archiveConst = GetConstValue(QStringLiteral("XML_ARHIV"));
        if (archiveConst.isEmpty())
            throw EVeltraError(QStringLiteral("Не установлена константа \"Архив XML\""));
        if (!QFileInfo(resolveFile(archiveConst)).isDir())
            throw EVeltraError(QStringLiteral("Директория ") + archiveConst + QStringLiteral(" не существует"));
        const QString password = GetUserConstValueOrCommon(QStringLiteral("SN1"));
        if (password.isEmpty())
            throw EVeltraError(QStringLiteral("Не установлена константа \"Ключ1\""));
        const QString folder = withSlash(resolveFile(Args.Path));
        const QString archiveFolder = withSlash(resolveFile(archiveConst));

        // An unreachable service gives only a tray balloon: no exception, no mail and no log
        // entry. The files stay in the folder for a later run.
        if (!IsUrlReachable(Args.URL, 5)) {
            ShowTrayBalloon(kExportTitle, ExchangeUnreachableText(Args.URL), BalloonKind::Error);
            return false;
        }
        const QStringList names =
            QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
        if (names.isEmpty())
            return false;
        const TOutgoingPackage package = packageOf(folder, names);
        archived = archiveFolder + package.ArchiveName;

        // A failed run can leave its xml.zip behind, so any old one is removed before packing. The
        // "*.xml" filter doesn't pick it up as a document.
        const QString zip = folder + QStringLiteral("xml.zip");
        QFile::remove(zip);
        ZipFileList(zip, package.Files, password);
        QFile f(zip);
        if (!f.open(QIODevice::ReadOnly))
            throw EVeltraError(QStringLiteral("Не удалось открыть файл %1: %2").arg(zip, f.errorString()));
        // SetData takes the archive as text, hence Base64. The file is closed straight after,
        // because Windows doesn't delete a file that is still open.
        const QString data = EncodeBase64(f.readAll());
        f.close();

        TpdUserGroup *user = ExchangeUser();
        const QString answer = ExchangeService(Args.URL)->SetData(user->ServerLogin(), user->ServerPass(), data,
                                                                  package.Recipient, package.TransactNum,
                                                                  QStringLiteral("SetRprts"));
        // An error answer joins the common failure path here, before anything is archived or
        // deleted, so the documents remain in the folder.
        if (IsServiceErrorAnswer(answer))
            throw EVeltraError(answer);

        // The copy is in the archive before the files it holds are deleted.
        QFile::remove(archived);
        // QFile::copy doesn't overwrite, which is why a file of the same name is removed first.
        if (!QFile::copy(zip, archived))
            throw EVeltraError(QStringLiteral("Не удалось сохранить копию ") + archived);
        // Each run takes every XML file in the folder, so files left here would be sent again.
        for (const QString &file : package.Files)
            QFile::remove(file);
        QFile::remove(zip);

        ExchangeTell(Args, kSendTitle,
                     Args.NotifyID == 0 ? QStringLiteral("Документы успешно отправлены")
                                        : QStringLiteral("Документы успешно отправлены."),
                     true, GetDateWork());
        TpdExportLog log(session);
        log.SetFilePath(archived);
        log.SetDescription(QStringLiteral("Отправка документов на Web-сервис.Документы успешно отправлены."));
        log.Save();
        ExchangeMailReport(Args, true, QStringLiteral("Отправка документов\n\n") + senderTail(session), archived);
        session->Commit();
        return true;
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &e) {
        const QString message = messageOf(e);
        // The order matters: the rollback drops the unfinished work first, so the commit at the
        // end stores only what the failure report itself writes.
        session->Rollback();
        ExchangeTell(Args, kSendTitle, QStringLiteral("Ошибка отправления документов. ") + message, false, GetDateWork());
        ExchangeMailReport(Args, false,
                           QStringLiteral("Ошибка отправки документов\nПроизошла ошибка:\n") + message +
                               QLatin1Char('\n') + senderTail(session),
                           archived);
        session->Commit();
        return false;
    }
}

bool GetCountObjectFromXml(TFlowTimerArgs &Args)
{
    if (Args.URL.isEmpty())
        return false;
    // Kept outside the try so that the failure notice can show what the service answered, if
    // anything arrived.
    QString answer;
    try {
        TpdUserGroup *user = ExchangeUser();
        QString transactNum;
        ExchangeService(Args.URL)->GetData(user->ServerLogin(), user->ServerPass(), QStringLiteral("GetRprtsCount"),
                                           answer, transactNum);
        CheckServiceAnswer(answer);
        if (answer.isEmpty())
            return false;
        // "0" is a successful run with nothing to announce; any other accepted answer, such as
        // "3", is shown to the user unchanged. An empty answer has already returned false.
        if (answer != QLatin1String("0"))
            ExchangeTell(Args, kImportTitle, answer, true, GetDateWork());
        return true;
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &e) {
        ExchangeTell(Args, kImportTitle, answer + QLatin1Char('\n') + messageOf(e), false, GetDateWork());
        // The scheduler commits no failed run: the notice is stored here or never.
        Args.Session->Commit();
        return false;
    }
}
