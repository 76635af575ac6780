#pragma once
// The exchange and update procedures run by name from scheduler jobs
// (TFlowUpdateFactory): what they share. Each tells its user what happened
// (a tray balloon, or an internal message to the job's user or group), may
// mail a report to the job's mailing list, runs long work behind the wait
// window with its own progress, and talks to the exchange web service with
// the logged-in user's server login.
#include "flow_proc_factory.h"
#include "flow_service.h"
#include "fw_dm_object.h"
#include "fw_types.h"
#include <QString>
#include <memory>

class TpdUserGroup;

// Registers the sixteen procedures in the order the job dialog lists them.
void registerExchangeProcs();

// "Ошибка." (or "Ошибка обновления.") + Url + the lines saying the service is
// not available now.
QString ExchangeUnreachableText(const QString &Url, bool Update = false);

// NotifyID 0: a balloon under Title (information or error). Else an internal
// message to that user or group (kind 0 success, 1 failure) received at
// ReceiveDate; saved in the current transaction, not committed.
void ExchangeTell(const TFlowTimerArgs &Args, const QString &Title, const QString &Text, bool Ok,
                  TDateTime ReceiveDate);

// Mails Text to the job's mailing list, Attachment when that file exists: a
// success only when OnlyError is off, a failure always; nothing without a
// list. Sending failures are not shown; a missing list raises the load error.
void ExchangeMailReport(const TFlowTimerArgs &Args, bool Ok, const QString &Text,
                        const QString &Attachment = QString());

// The end of a mailed report: "Время: <now>" and the sender's organisation,
// office, address and employee on lines of their own.
QString ExchangeReportTail(const QString &Org, const QString &Office, const QString &Address,
                           const QString &Employee);

// The logged-in user; raises when nobody is logged in.
TpdUserGroup *ExchangeUser();

// The client of the exchange service at Url in the installation's namespace;
// raises when the address is not one the program may send credentials to.
std::unique_ptr<ServiceXmlData> ExchangeService(const QString &Url);

// Raises EVeltraError with the readable text of Answer when it is an error
// answer of the service.
void CheckServiceAnswer(const QString &Answer);

// The wait window and the session's progress while a procedure works: the
// session's own progress callback is taken off (statements run meanwhile
// report nothing) and the procedure reports through Progress. The callback
// is put back, called once with an empty text, and the window hidden when
// the guard ends, after an error as well.
class TExchangeProgress
{
public:
    explicit TExchangeProgress(TDMSession *Session);
    ~TExchangeProgress();
    TExchangeProgress(const TExchangeProgress &) = delete;
    TExchangeProgress &operator=(const TExchangeProgress &) = delete;
    // Text with Index × 100 ÷ Count per cent.
    void Progress(const QString &Text, int Index, int Count);

private:
    TDMSession *m_session;
    TProgressEvent m_saved;
};
