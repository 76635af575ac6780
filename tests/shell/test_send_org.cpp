// The counterparties' registration with the exchange service: the state
// filter handed to the installation's script, and which service answers may
// name a record state.
#include "shell_send_org.h"
#include <gtest/gtest.h>

TEST(SendOrg, TheStateFilterQuotesEveryNameAsAValue)
{
    // The list is split at commas and each name becomes its own quoted value. In the last case the
    // comma gives O'Neil and x') or (1=1; the quote inside each is doubled, so the closing bracket
    // stays text within the second value and cannot end the in-list. An empty list leaves the
    // neutral 0 = 0 alone, since an in-list without values is not valid SQL.
    const struct
    {
        const char *states, *filter;
    } cases[] = {
        {"A,B", "0 = 0 and name in ( 'A','B')"},
        {"Новый", "0 = 0 and name in ( 'Новый')"},
        {"", "0 = 0"},
        {"O'Neil,x') or (1=1", "0 = 0 and name in ( 'O''Neil','x'') or (1=1')"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SendOrgStateFilter(QString::fromUtf8(c.states)), QString::fromUtf8(c.filter)) << c.states;
}

TEST(SendOrg, OnlyAPlainRegistrationAnswerNamesARecordState)
{
    // The check is neither equality with true, as true_2024 passes, nor a search for that word, as
    // the XML refusal holds it in an attribute and still fails. An answer that begins with true
    // but goes on with a semicolon and spaces fails too, and so does an empty one.
    const struct
    {
        const char *answer;
        bool state;
    } cases[] = {
        {"true", true},
        {"true_2024", true},
        {"false", false},
        {"<error><message text=\"true\"/></error>", false},
        {"true; drop table org", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsRegistrationAnswer(QString::fromUtf8(c.answer)), c.state) << c.answer;
}

// ---- a run against the service on this machine

#include "../docflow/local_peer.h"
#include "login_frames.h"
#include "form_class_browser.h"
#include "main_form.h"
#include "modal_driver.h"
#include "flow_proc_factory.h"
#include "sprstd_form_org_dlg.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "refbooks_constants.h"
#include "shell_fixture.h"
#include "shell_first_start.h"
#include "shell_init.h"
#include "sprstd_pd_org.h"
#include "sys_condition.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTimer>
#include <QMutex>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <deque>

using namespace shellfx;

namespace {

// Answers HEAD with 200 and each SetData with the next answer of its queue.
struct ExchangeService
{
    // Held by the handler while it records a request and takes the matching answer, so the two
    // stay in step.
    QMutex lock;
    // Used from the front, one for each POST. Once it is empty, a further POST still gets a
    // well-formed envelope, with an empty result.
    std::deque<QString> answers;
    QList<QByteArray> posted;
    // Declared last and so destroyed first: the handler captures this and uses the members above,
    // which must still exist while the peer goes away.
    std::unique_ptr<flowfx::LocalPeer> peer;
    ExchangeService()
    {
        peer = std::make_unique<flowfx::LocalPeer>([this](QTcpSocket &S) {
            // The first word of the request line is the method; POST and HEAD are told apart
            // further down by this value.
            const QByteArray method = flowfx::LocalPeer::readLine(S).split(' ').value(0);
            qsizetype length = 0;
            // Header lines are read up to the blank one. Only the length matters here: the name is
            // compared in lower case, and mid(15) skips the 15 characters of "content-length:".
            // Without that header the length stays 0 and no body is read.
            for (QByteArray line = flowfx::LocalPeer::readLine(S); !line.isEmpty() && line != "\r\n";
                 line = flowfx::LocalPeer::readLine(S))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            QByteArray body;
            // The body may arrive in several pieces, so reading goes on until the announced length
            // is there. A sender that stays silent for 3000 ms ends the loop with whatever has
            // come so far.
            while (body.size() < length && (S.bytesAvailable() || S.waitForReadyRead(3000)))
                body += S.read(length - body.size());
            QByteArray reply;
            if (method == "POST") {
                QString answer;
                {
                    // The inner block limits the lock to the two containers; the reply is built
                    // after it is released.
                    QMutexLocker l(&lock);
                    posted << body;
                    if (!answers.empty()) {
                        answer = answers.front();
                        answers.pop_front();
                    }
                }
                // The ampersand has to be replaced first. In the other order the ampersand of each
                // escaped less-than sign would be escaped again, and the client would read the
                // entity as plain text instead of the refusal's XML.
                answer.replace(QLatin1Char('&'), QStringLiteral("&amp;")).replace(QLatin1Char('<'), QStringLiteral("&lt;"));
                reply = ("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                         "<soap:Body><SetDataResponse xmlns=\"http://tempuri.org/\"><SetDataResult>" +
                         answer + "</SetDataResult></SetDataResponse></soap:Body></soap:Envelope>")
                            .toUtf8();
            }
            // HEAD is answered with length 0 and no body, so a probe of the address takes nothing
            // from the queue and leaves nothing in posted.
            flowfx::LocalPeer::send(S, "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\n"
                                       "Content-Length: " +
                                           QByteArray::number(method == "HEAD" ? 0 : reply.size()) + "\r\n\r\n" +
                                           (method == "HEAD" ? QByteArray() : reply));
        });
    }
    // The port is asked from the running peer, so the address must be taken while this object is
    // alive.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/ServiceXmlData.asmx").arg(peer->port()); }
};

// Fixture for runs against a real database: it logs in on the shared installation, creates the
// main form and seeds the two states and the constants a run reads. The helpers commit what they
// save, because SendOrg works on the same session and may roll it back.
class SendOrgRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sharedInstallation();
        registerShellWindows();
        autologin(kAdmin, kAdminPassword);
        w = std::make_unique<TMainForm>();
        // A fatal failure here ends SetUp, and the test body is then not run, so no test meets a
        // null session.
        ASSERT_TRUE(w->FormCreate());
        session = MainSession();
        // messages() reads the whole table, so rows left by an earlier test would be mixed with
        // those of the current one.
        exec(QStringLiteral("delete from veltra_message_recipient"));
        exec(QStringLiteral("delete from veltra_message"));
        exec(QStringLiteral("delete from org where name starting with 'РЕГ '"));
        // The state named true is one that a run adds itself from the service's answer. It has to
        // go as well, or the next run would find it present and not report it as new.
        exec(QStringLiteral("delete from flow_condition where name in ('К отправке', 'REGISTERED', 'true')"));
        session->Commit();
        toSend = state(QStringLiteral("К отправке"), QStringLiteral("SEND"), 6001);
        registered = state(QStringLiteral("REGISTERED"), QStringLiteral("REGISTERED"), 6001);
        ASSERT_TRUE(SetConstValue(QStringLiteral("SN1"), QStringLiteral("ключ")));
        ASSERT_TRUE(SetConstValue(QStringLiteral("SYS_DB_NUM"), QStringLiteral("07")));
        // Must equal the name given to toSend above, as it tells the run which counterparties to
        // pick. The second test empties it to provoke the refusal.
        ASSERT_TRUE(SetConstValue(QStringLiteral("SPRSTD_NSI_SEND"), QStringLiteral("К отправке")));
        // Committed: a refused run rolls the session back, and the rows must outlive it.
        session->Commit();
        LoginContext().User->SetServerLogin(QStringLiteral("office7"));
        LoginContext().User->SetServerPass(QStringLiteral("pass7"));
    }
    void TearDown() override
    {
        // The rows are deleted while the login still holds; the form goes next and the logout
        // comes last. The installation is shared between tests, so its ini file is removed too.
        exec(QStringLiteral("delete from org where name starting with 'РЕГ '"));
        session->Commit();
        w.reset();
        logout();
        QFile::remove(sharedInstallation().exeIni());
    }
    // Runs one statement without parameters and leaves the commit to the caller. The unique_ptr
    // owns the query in case ExecSQL throws; release() then gives it up, so that it is not deleted
    // a second time after ReleaseQuery.
    void exec(const QString &Sql)
    {
        std::unique_ptr<QSqlQuery> q(static_cast<TSDSession *>(session)->CreateQuery());
        static_cast<TSDSession *>(session)->ExecSQL(q.get(), Sql, nullptr, nullptr);
        q->finish();
        static_cast<TSDSession *>(session)->ReleaseQuery(q.release());
    }
    TObjectID state(const QString &Name, const QString &Code, int TreeNum)
    {
        TpdCondition c(session);
        c.SetName(Name);
        c.SetCode(Code);
        c.SetTreeNum(TreeNum);
        c.Save();
        session->Commit();
        return c.GetID();
    }
    // Every counterparty starts in toSend, which makes it a candidate for the next run. An empty
    // Kod produces one that the run has to report instead of sending.
    TObjectID org(const QString &Name, const QString &Kod)
    {
        TpdOrg o(session);
        o.SetName(Name);
        o.SetKod(Kod);
        o.SetConditionID(toSend);
        o.Save();
        session->Commit();
        return o.GetID();
    }
    // Loads a new object from the id instead of keeping the one that was saved, so the result
    // shows what the run stored. Org must be the id of an existing row.
    TObjectID stateOf(TObjectID Org)
    {
        std::unique_ptr<TpdOrg> o(TPDObject::CreateById<TpdOrg>(session, Org));
        return o->ConditionID();
    }
    // Returns each message as info|content in order of id, the form the tests compare with.
    QStringList messages()
    {
        QStringList m;
        std::unique_ptr<QSqlQuery> q(static_cast<TSDSession *>(session)->CreateQuery());
        static_cast<TSDSession *>(session)->ExecSQL(q.get(), QStringLiteral("select info, content from veltra_message order by veltra_message_id"), nullptr, nullptr);
        // ExecSQL already leaves the query on its first row, so the loop starts from isValid();
        // calling next() first would lose that row. With an empty table the loop does not run.
        for (bool row = q->isValid(); row; row = q->next())
            m << q->value(0).toString() + QLatin1Char('|') + q->value(1).toString();
        q->finish();
        static_cast<TSDSession *>(session)->ReleaseQuery(q.release());
        return m;
    }
    std::unique_ptr<TMainForm> w;
    // Borrowed from MainSession() and not deleted here; it is usable between SetUp and the logout.
    TDMSession *session = nullptr;
    TObjectID toSend = 0, registered = 0;
};

} // namespace

// A counterparty with problems is reported and skipped; one the service takes
// is registered and its archive kept in Archive; one the service refuses
// (even with "true" somewhere in the refusal) keeps its state and its archive
// goes to Error.
TEST_F(SendOrgRun, EachCounterpartyEndsAsTheServiceAnswered)
{
    const TObjectID noKod = org(QStringLiteral("РЕГ БЕЗ КОДА"), QString());
    const TObjectID taken = org(QStringLiteral("РЕГ ПРИНЯТ"), QStringLiteral("K1"));
    const TObjectID refused = org(QStringLiteral("РЕГ ОТКАЗ"), QStringLiteral("K2"));
    ExchangeService service;
    // In name order: "РЕГ ОТКАЗ" is sent first.
    service.answers = {QStringLiteral("<error><message text=\"Код занят true\" code=\"5\"/></error>"), QStringLiteral("true")};
    QTemporaryDir folder;
    ScriptedUi ui;
    TFlowTimerArgs args;
    args.Session = session;
    args.URL = service.url();
    args.Path = folder.path();
    // The run as a whole succeeds although one counterparty was skipped and another refused; the
    // outcome of each is seen in its state, the folders and the messages.
    EXPECT_TRUE(SendOrg(args));

    EXPECT_EQ(stateOf(taken), registered);
    EXPECT_EQ(stateOf(refused), toSend);
    EXPECT_EQ(stateOf(noKod), toSend);
    // Three counterparties but two requests: the one without a code is dropped before anything is
    // posted.
    EXPECT_EQ(service.posted.size(), 2);
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("Archive"))).entryList(QDir::Files).size(), 1);
    const QStringList failed = QDir(folder.filePath(QStringLiteral("Error"))).entryList(QDir::Files);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].startsWith(QStringLiteral("Sendorg_")));
    // The working archive must not stay behind under its own name once both sendings are over.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("xml.zip"))));
    const QStringList m = messages();
    EXPECT_TRUE(m.contains(QStringLiteral("Ошибка отправки|Документ №РЕГ БЕЗ КОДА\r\nНе заполнен код"))) << m.join('\n').toStdString();
    // The text after the word for error is the message attribute of the refusal, so the escaped
    // XML came back whole and was parsed.
    EXPECT_TRUE(m.contains(QStringLiteral("Отправка предложений отелей|Ошибка Код занят true"))) << m.join('\n').toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("Изменение состояний организаций|Добавлено новое состояние \"true\"")))
        << m.join('\n').toStdString();
    EXPECT_TRUE(service.posted[0].contains("<dataType>ExpSpo</dataType>"));
}

// Missing settings end the run quietly with an internal message; an address
// that does not answer sends nothing and says so in a balloon.
TEST_F(SendOrgRun, MissingSettingsAndAnUnreachableServiceSendNothing)
{
    ExchangeService service;
    QTemporaryDir folder;
    ScriptedUi ui;
    TFlowTimerArgs args;
    args.Session = session;
    args.URL = service.url();
    // A folder that was never created inside an existing one; the run must stop at it and not
    // create it.
    args.Path = folder.filePath(QStringLiteral("нет такой"));
    EXPECT_THROW(SendOrg(args), EAbort);
    EXPECT_TRUE(messages().contains(QStringLiteral("Регистрация организаций|Ошибка Директория ") + args.Path +
                                    QStringLiteral(" не существует")));
    args.Path = folder.path();
    ASSERT_TRUE(SetConstValue(QStringLiteral("SPRSTD_NSI_SEND"), QString()));
    EXPECT_THROW(SendOrg(args), EAbort);
    EXPECT_TRUE(messages().contains(QStringLiteral("Регистрация организаций|Ошибка Не установлена константа SPRSTD_NSI_SEND")));
    // Both refusals came before any posting. HEAD requests are not recorded, so this says nothing
    // about probes.
    EXPECT_TRUE(service.posted.isEmpty());

    {
        // An address where nobody listens any more.
        ExchangeService gone;
        // The address is copied inside the block while the peer still has its port; the closing
        // brace then destroys the service.
        args.URL = gone.url();
    }
    // Drops the records of the two refused runs, so that the count below belongs to the last run
    // alone.
    ui.clear();
    EXPECT_FALSE(SendOrg(args));
    ASSERT_EQ(ui.records.size(), 1);
    EXPECT_EQ(ui.records[0].what, QStringLiteral("balloon"));
    EXPECT_EQ(ui.records[0].caption, QStringLiteral("Регистрация контрагента"));
}

// "FirstRun" opens the own organisation's card once for each user; a user
// whose FIRST_RUN is set sees nothing.
TEST_F(SendOrgRun, FirstRunShowsTheOwnOrganisationOnce)
{
    const TObjectID own = org(QStringLiteral("РЕГ Своя"), QStringLiteral("OWN1"));
    std::unique_ptr<TpdOrg> o(TPDObject::CreateById<TpdOrg>(session, own));
    ASSERT_TRUE(SetCurrentOrg(session, o.get()));
    // An empty value stands for a user who has not yet seen the card; the run itself then stores
    // False.
    ASSERT_TRUE(StoreUserConstValue(QStringLiteral("FIRST_RUN"), QString()));
    session->Commit();
    TFlowTimerArgs args;
    args.Session = session;
    // Stays 0 if no card opens and becomes -1 if one opens without an object, so both failures
    // differ from a wrong id.
    TObjectID shown = 0;
    // Has to be set up before RunProc, which does not return while the card is open. The card is
    // rejected on purpose: a cancelled one counts as shown too.
    testfx::driveModal<TFormOrgDlg>([&shown](TFormOrgDlg &D) {
        shown = D.EditObject ? D.EditObject->GetID() : -1;
        D.reject();
    });
    EXPECT_TRUE(TFlowUpdateFactory::Instance()->RunProc(QStringLiteral("FirstRun"), args));
    EXPECT_EQ(shown, own);
    EXPECT_EQ(GetUserConstValue(QStringLiteral("FIRST_RUN")), QStringLiteral("False"));

    // Once is enough: whatever comes up now is closed and counted.
    int modals = 0;
    // A modal dialog runs its own event loop, in which this timer still fires. An unexpected
    // dialog is therefore closed and counted instead of blocking the test.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&modals] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            ++modals;
            d->reject();
        }
    });
    closer.start(10);
    EXPECT_FALSE(TFlowUpdateFactory::Instance()->RunProc(QStringLiteral("FirstRun"), args));
    QApplication::processEvents();
    EXPECT_EQ(modals, 0);
    // The cancelled card left nothing for a later commit to keep.
    session->Commit();
    // Counts the links directly in the table after the commit, so anything the cancelled card had
    // left pending in the session would appear here.
    QSqlQuery links(static_cast<TSDSession *>(session)->DataConnection());
    ASSERT_TRUE(links.exec(QStringLiteral("select count(*) from org_tree_ref where org_id = %1").arg(own)) && links.next());
    EXPECT_EQ(links.value(0).toInt(), 0);
    links.finish();
}
