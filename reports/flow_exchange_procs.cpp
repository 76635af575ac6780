/*
 * Registers the data exchange jobs with the update factory and holds the helpers such jobs share.
 * The helpers turn a missing login, an unsupported address or an error answer from the service
 * into an EVeltraError, and report an outcome by tray balloon, group message or mail.
 * TExchangeProgress brackets a piece of work with the wait window and takes over the session's
 * progress handler meanwhile.
 */
#include "flow_exchange_procs.h"
#include "flow_pd_mail_export.h"
#include "flow_web_xml_procs.h"
#include "fw_dm_object.h"
#include "fw_pd_object.h"
#include "sprstd_pd_veltra_message.h"
#include "sys_helpers.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QFileInfo>
#include "flow_web_messages.h"
#include "flow_nb_rates.h"
#include "flow_xml_import.h"
#include "flow_xml_send.h"
#include "flow_program_procs.h"

namespace {

struct ExchangeProc
{
    const char *Name;
    TFlowTimerProc Proc;
    const char *Caption;
};

} // namespace

void registerExchangeProcs()
{
    // The job dialog lists them in this order.
    const ExchangeProc procs[] = {
        {"LoadObjectFromXml", LoadObjectFromXml, "Получение XML-документов от Web-сервиса"},
        {"LoadObjectFromXmlProc", LoadObjectFromXmlProc, "Получение XML-документов от Web-сервиса новый"},
        {"GetCountObjectFromXml", GetCountObjectFromXml, "Получение кол-ва XML-документов от Web-сервиса"},
        {"SendXml", SendXml, "Отправка XML"},
        {"RunDocExport", RunDocExport, "Выполнение процедур экспорта"},
        {"RunCurrencyRatesImportDailyWorkDat", RunCurrencyRatesImportDailyWorkDat,
         "Импорт курсов валют устан. ежедневно (на рабочую дату)"},
        {"RunCurrencyRatesImportDailySystemDat", RunCurrencyRatesImportDailySystemDat,
         "Импорт курсов валют устан. ежедневно (на системную дату)"},
        {"RunCurrencyRatesImportMonthly", RunCurrencyRatesImportMonthly, "Импорт курсов валют устан. ежемесячно"},
        {"RunBatchFile", RunBatchFile, "Запуск приложений"},
        {"RunScriptUpdate", RunScriptUpdate, "Обновление БД"},
        {"RunCurrencyImport", RunCurrencyImport, "Загрузка справочника валют"},
        {"CreateXMLFileFromWeb", CreateXMLFileFromWeb, "Создание XML файлов из web"},
        {"SendHtml", SendHtml, "Отправка по протоколу HTML(метод POST)"},
        {"GetWebMessages", GetWebMessages, "Получение Web-сообщений"},
        {"GetSprStdNsi", GetSprStdNsi, "Обновление справочников"},
        {"ChangeDateWork", ChangeDateWork, "Изменение рабочей даты"},
    };
    TFlowUpdateFactory *f = TFlowUpdateFactory::Instance();
    // Captions hold Cyrillic text and need UTF-8, while the names are plain Latin. All jobs are
    // registered for the base class TPDObject.
    for (const ExchangeProc &p : procs)
        f->RegisterProc(QString::fromLatin1(p.Name), p.Proc, QString::fromUtf8(p.Caption), &TPDObject::staticMetaObject,
                        QStringLiteral("$Revision:1.21$"));
}

QString ExchangeUnreachableText(const QString &Url, bool Update)
{
    return (Update ? QStringLiteral("Ошибка обновления.") : QStringLiteral("Ошибка.")) + Url +
           QStringLiteral("\nWeb-сервис в настоящий момент не доступен.\nПовторите попытку позже.");
}

void ExchangeTell(const TFlowTimerArgs &Args, const QString &Title, const QString &Text, bool Ok, TDateTime ReceiveDate)
{
    // Without a NotifyID the result is shown on this computer only and ReceiveDate is not used;
    // otherwise it goes out as a group message marked 0 for success or 1 for failure.
    if (Args.NotifyID == 0) {
        ShowTrayBalloon(Title, Text, Ok ? BalloonKind::Info : BalloonKind::Error);
        return;
    }
    SendGroupMessage(Args.Session, Title, Text, Ok ? 0 : 1, Args.NotifyID, ReceiveDate, 0);
}

void ExchangeMailReport(const TFlowTimerArgs &Args, bool Ok, const QString &Text, const QString &Attachment)
{
    // With OnlyError set, successes are not mailed; failures go out whenever a mail list is given.
    if (Args.MailListID == 0 || (Ok && Args.OnlyError))
        return;
    std::unique_ptr<TpdFlowMailExport> list(TPDObject::CreateById<TpdFlowMailExport>(Args.Session, Args.MailListID));
    // An attachment whose file does not exist is left out, and the text is still sent.
    list->SendMail(Text, !Attachment.isEmpty() && QFileInfo::exists(Attachment) ? Attachment : QString(), false);
}

QString ExchangeReportTail(const QString &Org, const QString &Office, const QString &Address, const QString &Employee)
{
    return QStringLiteral("Время: ") + dt::dateTimeToStr(dt::now()) + QStringLiteral("\nОрганизация: ") + Org +
           QStringLiteral("\nОфис: ") + Office + QStringLiteral("\nАдрес: ") + Address + QStringLiteral("\nСотрудник: ") +
           Employee;
}

// Throws when nobody is logged in, so callers get a user that is not null.
TpdUserGroup *ExchangeUser()
{
    TpdUserGroup *user = LoginContext().User;
    if (!user)
        throw EVeltraError(QStringLiteral("Пользователь не вошёл в программу"));
    return user;
}

// A null service becomes an exception here, so callers need not test the result.
std::unique_ptr<ServiceXmlData> ExchangeService(const QString &Url)
{
    std::unique_ptr<ServiceXmlData> service = GetServiceXmlData(Url, WebServiceNamespace());
    if (!service)
        throw EVeltraError(QStringLiteral("Web-сервис ") + Url + QStringLiteral(" не поддерживается: нужен адрес https"));
    return service;
}

void CheckServiceAnswer(const QString &Answer)
{
    if (IsServiceErrorAnswer(Answer))
        throw EVeltraError(GetServiceErrorText(Answer));
}

TExchangeProgress::TExchangeProgress(TDMSession *Session) : m_session(Session)
{
    ShowWaitWindow();
    // The handler is set aside for this object's lifetime, so other work in the session does not
    // report through it; only Progress does. A nested object on the same session finds it already
    // null and stays quiet.
    if (m_session) {
        m_saved = m_session->OnProgress;
        m_session->OnProgress = nullptr;
    }
}

TExchangeProgress::~TExchangeProgress()
{
    if (m_session) {
        // Put back before the closing call, whose empty text and zeros clear the display.
        m_session->OnProgress = m_saved;
        bool cancel = false;
        if (m_saved)
            m_saved(nullptr, QString(), 0, 0, cancel);
    }
    HideWaitWindow();
}

void TExchangeProgress::Progress(const QString &Text, int Index, int Count)
{
    if (!m_saved)
        return;
    // The handler gets the total and a whole percentage: Index 3 of 8 gives 300 / 8 = 37. A Count
    // of 0 gives 0 instead of dividing by it.
    bool cancel = false;
    m_saved(nullptr, Text, Count, Count > 0 ? Index * 100 / Count : 0, cancel);
}
