/*
 * Sends counterparties, picked by the names of their record states, to a web service one archive
 * at a time, and moves those it registers to the state with code REGISTERED. SendOrg drives the
 * rest: it turns the state names into an SQL filter, lets a checking script hold a counterparty
 * back, builds its XML, zips and encodes it, and reads the outcome from the answer's text. The
 * caller's database session is committed or rolled back per counterparty, so an early success
 * survives a later failure. Messages to the user go through that same session and are committed
 * before they are announced.
 */
#include "shell_send_org.h"
#include "flow_pd_mail_export.h"
#include "flow_service.h"
#include "fw_dm_object.h"
#include "fw_pd_object.h"
#include "fw_sql_script.h"
#include "ini_file.h"
#include "refbooks_constants.h"
#include "shell_init.h"
#include "sprstd_pd_org.h"
#include "sprstd_pd_veltra_message.h"
#include "sys_condition.h"
#include "sys_helpers.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUuid>
#include <memory>

namespace {

// Fields run from year down to second with zero padding, so names carrying the stamp sort by time.
QString timeStamp() { return dt::toDateTime(dt::now()).toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss")); }

// Name in Folder, or Name with "_2", "_3" … before its extension when taken:
// two archives of one second must not overwrite each other.
QString freeName(const QDir &Folder, const QString &Base, const QString &Ext)
{
    QString name = Base + Ext;
    // The number is added to Base, not to the previous try: with X.zip and X_2.zip present the
    // result is X_3.zip.
    for (int n = 2; Folder.exists(name); ++n)
        name = Base + QStringLiteral("_%1").arg(n) + Ext;
    return Folder.filePath(name);
}

// Addresses the logged-in user, or id 0 when there is none. It does not commit: the caller does,
// and after a failure the rollback must come before this call, or the message would be undone with
// the failed work.
void messageToUser(TDMSession *Session, const QString &Info, const QString &Content, int Kind)
{
    TpdUserGroup *user = LoginContext().User;
    SendGroupMessage(Session, Info, Content, Kind, user ? user->GetID() : 0, dt::now(), 0);
}

void announce()
{
    // The hook is empty until the window layer sets it, and calling an empty std::function throws.
    if (AnnounceUserMessages())
        AnnounceUserMessages()();
}

// The problems "CheckBeforeSendWeb" finds with the counterparty, one a line.
QString problemsOf(TDMSession *Session, TObjectID OrgID)
{
    QSqlQuery *q = OpenSQLScript(Session, &TpdOrg::staticMetaObject, QStringLiteral("CheckBeforeSendWeb"),
                                 QStringLiteral("DocID"), OrgID);
    QStringList lines;
    // Starts from the current row when the query already stands on one, otherwise from the first.
    // No rows give an empty string, which SendOrg takes as leave to send.
    for (bool row = q->isValid() || q->first(); row; row = q->next())
        lines << q->value(0).toString();
    q->finish();
    return lines.join(QStringLiteral("\r\n"));
}

// The state of the counterparty book whose code is Code, made with that name when missing.
TpdCondition *stateByCode(TDMSession *Session, const QString &Code, bool Create, bool &Created)
{
    // The list serves only to find the id. The returned object is loaded separately, because the
    // list is freed on return, and it belongs to the caller.
    std::unique_ptr<TpdConditionList> found(TPDListCreate<TpdConditionList>::ByFilterValues(
        Session, QStringLiteral("TreeNum;Code"), QVariantList{22012, Code}));
    Created = false;
    if (found->Count() > 0)
        return TPDObject::CreateById<TpdCondition>(Session, found->Items(0)->GetID());
    // Without Create a missing code gives null, which such a caller must test for; SendOrg passes
    // true.
    if (!Create)
        return nullptr;
    auto *state = new TpdCondition(Session);
    state->SetTreeNum(22012);
    // The code is all that is known of a new state, so it serves as the name too. The commit is
    // left to SendOrg, so that the new state and the counterparty's change are committed together.
    state->SetName(Code);
    state->SetCode(Code);
    state->Save();
    Created = true;
    return state;
}

// Searches by code alone and takes the first hit; the caller owns the result. A missing state is
// raised, not created, which ends the whole SendOrg run through its catch block.
TpdCondition *registeredState(TDMSession *Session)
{
    std::unique_ptr<TpdConditionList> found(
        TPDListCreate<TpdConditionList>::ByFilterValues(Session, QStringLiteral("Code"), QStringLiteral("REGISTERED")));
    if (found->Count() == 0)
        throw EVeltraError(QStringLiteral("Не найдено состояние с кодом REGISTERED"));
    return TPDObject::CreateById<TpdCondition>(Session, found->Items(0)->GetID());
}

} // namespace

std::function<void()> &AnnounceUserMessages()
{
    // Returned by reference, so the setter and announce() share one object; it is built on first
    // use and can therefore be set at any point of the start-up.
    static std::function<void()> f;
    return f;
}

QString SendOrgStateFilter(const QString &StateNames)
{
    const QStringList names = StateNames.split(QLatin1Char(','));
    auto quoted = [](QString Name) { return QLatin1Char('\'') + Name.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
    QString filter = QStringLiteral("0 = 0");
    // For an empty list the filter stays "0 = 0", which restricts nothing. Names are not trimmed:
    // "A, O'B" gives ( 'A',' O''B').
    if (StateNames.isEmpty())
        return filter;
    filter += QStringLiteral(" and name in ( ") + quoted(names.first());
    for (int i = 1; i < names.size(); ++i)
        filter += QLatin1Char(',') + quoted(names.at(i));
    return filter + QLatin1Char(')');
}

QDomDocument BuildSendOrgDocument(TpdOrg *Org, const QString &DbNum)
{
    // Set on the object as well, so that the GUID sent and the one SendOrg saves after a
    // registration are the same.
    if (Org->GUID().isEmpty())
        Org->SetGUID(QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("ORGS"));
    doc.appendChild(root);
    QDomElement org = doc.createElement(QStringLiteral("ORG"));
    root.appendChild(org);
    // Joined as text, not added: id 15 with DbNum "07" gives "1507".
    org.setAttribute(QStringLiteral("ID"), IDToStr(Org->GetID()) + DbNum);
    org.setAttribute(QStringLiteral("GUID"), Org->GUID());
    org.setAttribute(QStringLiteral("KOD"), Org->Kod());
    org.setAttribute(QStringLiteral("COUNTRY"), Org->CountryName());
    org.setAttribute(QStringLiteral("CITY"), Org->CityName());
    org.appendChild(doc.createTextNode(Org->Name()));
    QDomElement params = doc.createElement(QStringLiteral("ORG_PARAMS"));
    org.appendChild(params);
    TpdOrgParamsValuesList *values = Org->ParamsValues();
    for (int i = 0; i < values->Count(); ++i) {
        TpdOrgParamsValues *v = values->Items(i);
        // Closed values are left out; when all are closed, ORG_PARAMS is still sent, empty.
        if (v->IsClosed())
            continue;
        QDomElement param = doc.createElement(QStringLiteral("PARAM"));
        auto child = [&doc, &param](const QString &Name, const QString &Text) {
            QDomElement e = doc.createElement(Name);
            e.appendChild(doc.createTextNode(Text));
            param.appendChild(e);
        };
        child(QStringLiteral("NAME_ENG"), v->OrgParams()->Kod());
        child(QStringLiteral("NAME_RUS"), v->OrgParams()->NameRus());
        child(QStringLiteral("P_VALUE"), v->Fvalue());
        params.appendChild(param);
    }
    return doc;
}

// SendOrg uses the answer as the code and name of a state, so wording or markup must not pass.
// "true_5" passes; "true: 5" fails on the colon and the space, and "True_5" because the search for
// "true" is case-sensitive.
bool IsRegistrationAnswer(const QString &Answer)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.-]{1,50}$"));
    return Answer.contains(QStringLiteral("true")) && plain.match(Answer).hasMatch();
}

bool SendOrg(TFlowTimerArgs &Args)
{
    TpdUserGroup *user = LoginContext().User;
    if (!user || user->ServerLogin().trimmed().isEmpty())
        return false;
    // An unreachable service costs only a balloon: no message is stored, the session is not
    // touched, and the result is false instead of an abort.
    if (!IsUrlReachable(Args.URL, 15)) {
        ShowTrayBalloon(QStringLiteral("Регистрация контрагента"),
                        QStringLiteral("Ошибка регистрации.\r\nWeb-сервис ") + Args.URL +
                            QStringLiteral(" в настоящий момент не доступен.\r\nПовторите попытку позже."),
                        BalloonKind::Error);
        return false;
    }
    TDMSession *session = Args.Session;
    // Nonzero exactly while the wait window is shown, so the catch blocks hide it only if this run
    // opened it.
    int waits = 0;
    try {
        const QDir folder(Args.Path);
        if (Args.Path.isEmpty() || !folder.exists())
            throw EVeltraError(QStringLiteral("Директория ") + Args.Path + QStringLiteral(" не существует"));
        folder.mkpath(QStringLiteral("Archive"));
        folder.mkpath(QStringLiteral("Error"));
        const QString password = GetUserConstValueOrCommon(QStringLiteral("SN1"));
        if (password.isEmpty())
            throw EVeltraError(QStringLiteral("Не установлена константа \"Ключ1\""));
        const QString dbNum = GetConstValue(QStringLiteral("SYS_DB_NUM"));
        const QString states = GetConstValue(QStringLiteral("SPRSTD_NSI_SEND"));
        // Stops here because SendOrgStateFilter would turn an empty constant into a condition that
        // holds for every row.
        if (states.isEmpty())
            throw EVeltraError(QStringLiteral("Не установлена константа SPRSTD_NSI_SEND"));
        std::unique_ptr<TPDList> orgs(CreateBySQLScript(&TpdOrgList::staticMetaObject, session, &TpdOrg::staticMetaObject,
                                                        QStringLiteral("CreateBySatusSent"), QStringLiteral("Filter"),
                                                        SendOrgStateFilter(states)));
        std::unique_ptr<ServiceXmlData> service;
        // The service is set up only when there is something to send. With an empty list it stays
        // null, and the loop that uses it is not entered.
        if (orgs->Count() > 0) {
            ShowWaitWindow();
            ++waits;
            service = GetServiceXmlData(Args.URL, WebServiceNamespace());
            if (!service)
                throw EVeltraError(QStringLiteral("Web-сервис ") + Args.URL + QStringLiteral(" не поддерживается: нужен адрес https"));
        }
        const QString zipName = folder.filePath(QStringLiteral("xml.zip"));
        for (int i = 0; i < orgs->Count(); ++i) {
            auto *org = static_cast<TpdOrg *>(orgs->Items(i));
            const QString problems = problemsOf(session, org->GetID());
            // The counterparty is skipped with its state unchanged, so a later run can pick it
            // again once the problems are gone. The message is committed at once and does not
            // depend on the next counterparty.
            if (!problems.isEmpty()) {
                messageToUser(session, QStringLiteral("Ошибка отправки"),
                              QStringLiteral("Документ №") + org->Name() + QStringLiteral("\r\n") + problems, 1);
                session->Commit();
                announce();
                continue;
            }
            const QString stamp = timeStamp();
            const QDomDocument doc = BuildSendOrgDocument(org, dbNum);
            // One working name serves every counterparty. A run broken off before the renames
            // below leaves its archive here, and the new one must not meet that old content.
            QFile::remove(zipName);
            const QString xmlName = folder.filePath(QStringLiteral("org_") + stamp + QStringLiteral(".xml"));
            {
                // The inner block closes the file, which flushes it to disk before ZipFileList
                // reads it.
                QFile xml(xmlName);
                if (!xml.open(QIODevice::WriteOnly) || xml.write(doc.toByteArray()) < 0)
                    throw EVeltraError(QStringLiteral("Не удалось записать файл ") + xmlName);
            }
            ZipFileList(zipName, {xmlName}, password);
            // Once packed, the readable copy goes, leaving only the archive made with the
            // password.
            QFile::remove(xmlName);
            QFile zip(zipName);
            if (!zip.open(QIODevice::ReadOnly))
                throw EVeltraError(QStringLiteral("Не удалось прочитать файл ") + zipName);
            const QString data = EncodeBase64(zip.readAll());
            // Closed before the renames below, since Windows refuses to rename an open file.
            zip.close();
            const QString answer = service->SetData(user->ServerLogin(), user->ServerPass(), data, QString(), QString(),
                                                    QStringLiteral("ExpSpo"));
            // Tested before "true", so an answer holding both words counts as a refusal.
            if (answer.contains(QStringLiteral("error"))) {
                // Refused: nothing of this counterparty changes, and the archive is kept to look into.
                session->Rollback();
                messageToUser(session, QStringLiteral("Отправка предложений отелей"),
                              QStringLiteral("Ошибка ") + GetServiceErrorText(answer), 1);
                session->Commit();
                QFile::rename(zipName, freeName(QDir(folder.filePath(QStringLiteral("Error"))),
                                                QStringLiteral("Sendorg_") + stamp, QStringLiteral(".zip")));
                announce();
                continue;
            }
            QFile::rename(zipName, freeName(QDir(folder.filePath(QStringLiteral("Archive"))),
                                            QStringLiteral("Sendorg_") + stamp, QStringLiteral(".zip")));
            // Neither a refusal nor a registration: the archive is already in Archive, and the
            // record keeps its state.
            if (!answer.contains(QStringLiteral("true")))
                continue;
            if (!IsRegistrationAnswer(answer)) {
                messageToUser(session, QStringLiteral("Регистрация организаций"),
                              QStringLiteral("Неожиданный ответ сервиса для ") + org->Name() + QStringLiteral(": ") +
                                  answer.left(200),
                              1);
                session->Commit();
                continue;
            }
            bool created = false;
            // The answer is itself a state's code: "true_5" finds or creates the state "true_5".
            // That state is only made sure to exist; the counterparty goes to REGISTERED.
            std::unique_ptr<TpdCondition> answerState(stateByCode(session, answer, true, created));
            if (created)
                messageToUser(session, QStringLiteral("Изменение состояний организаций"),
                              QStringLiteral("Добавлено новое состояние \"") + answerState->Name() + QLatin1Char('"'), 0);
            std::unique_ptr<TpdCondition> registered(registeredState(session));
            org->SetConditionID(registered->GetID());
            org->Save();
            // Each counterparty the service took stays registered, whatever the next one meets.
            session->Commit();
        }
        // The counter is reset so that a failure in the commit or the announcement below does not
        // hide the window a second time.
        if (waits) {
            HideWaitWindow();
            --waits;
        }
        session->Commit();
        // New states and unexpected answers were not announced inside the loop; this one call
        // covers them.
        announce();
        return true;
    } catch (const EAbort &) {
        // An abort is passed on without a message to the user.
        if (waits)
            HideWaitWindow();
        session->Rollback();
        throw;
    } catch (const EVeltraError &e) {
        if (waits)
            HideWaitWindow();
        // Undoes only the counterparty in progress, as earlier ones are committed. The text then
        // goes out as a message, and the caller gets an abort in place of the error already
        // reported.
        session->Rollback();
        messageToUser(session, QStringLiteral("Регистрация организаций"), QStringLiteral("Ошибка ") + e.message(), 1);
        session->Commit();
        announce();
        throw EAbort();
    }
}
