// The upload of statements to the exchange service, against a SOAP peer on
// this machine: the statement's XML as its file, the archive opened with the
// key SN1, an accepted statement in the state the service names (made when
// new) and in status 6, a rejected one in the rejection state with the error,
// an answer that is neither refused, and nothing sent without a service login.
#include "bank_fixture.h"
#include "bank_upload.h"
#include "error_of.h"
#include "local_peer.h"
#include "mapper_tables.h"
#include "refbooks_constants.h"
#include "sprstd_pd_veltra_message.h"
#include "sys_condition.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "utf8_text.h"
#include "zip_archive.h"
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

namespace {

using bankfx::BankTest;
using flowfx::LocalPeer;

// The peer's answer, the upload call and param() must all use this same namespace. With a
// different one param() would find no element and return an empty string.
const QString kNs = QStringLiteral("http://veltra.test/exchange");

// Fixture with a service login, two statement states, the constants the upload reads and a
// temporary exchange folder. A test makes statements with sendable(), runs send() against a local
// peer, then inspects the posted bodies, the message table and the folder.
class BankUpload : public BankTest
{
protected:
    // This hides the base class's static method of the same name, so the base has to be called
    // explicitly or its tables would not be created.
    static void SetUpTestSuite()
    {
        BankTest::SetUpTestSuite();
        std::unique_ptr<TSDSession> s(open());
        testfx::createMapperTables(s.get(),
                                   {&TpdOrgParams::staticMetaObject, &TpdOrgParamsValues::staticMetaObject,
                                    &TpdVeltraMessage::staticMetaObject, &TpdVeltraMessageRecipient::staticMetaObject,
                                    &TpdCondition::staticMetaObject},
                                   false);
        s->Commit();
    }
    void SetUp() override
    {
        {
            // Rows left by an earlier test are removed through a separate short session before the
            // base set-up opens its own. Recipients are deleted before the messages they belong
            // to.
            std::unique_ptr<TSDSession> s(open());
            std::unique_ptr<QSqlQuery> q(s->CreateQuery());
            for (const char *t : {"org_params_values", "veltra_message_recipient", "veltra_message"})
                s->ExecSQL(q.get(), S("delete from ") + QLatin1String(t), nullptr, nullptr);
            // q.release() hands the query back to the session, so the smart pointer does not
            // delete it a second time.
            s->ReleaseQuery(q.release());
            s->Commit();
            s->Disconnect();
        }
        BankTest::SetUp();
        // Leaves this tree with just the two states created below. The rejection test relies on
        // that when it expects a count of 2.
        exec(S("delete from flow_condition where tree_num = 12057"));
        LoginContext().User->SetServerLogin(S("bank-login"));
        LoginContext().User->SetServerPass(S("s3cret"));
        // The loop carries pointers to the members so that each new id is written back to
        // sendState or rejectState. The name also serves as the state's code.
        for (auto [state, name] : {std::pair{&sendState, "К отправке"}, std::pair{&rejectState, "Отклонена"}}) {
            TpdCondition c(session);
            c.SetTreeNum(12057);
            c.SetName(S(name));
            c.SetCode(S(name));
            c.Save();
            *state = c.GetID();
        }
        // The password of the archive; the acceptance test opens the kept file with the same
        // value.
        StoreConstValue(S("SN1"), S("key-1"));
        StoreConstValue(S("BANK_MONEY_DOC_ERROR"), QString::number(rejectState));
        // The setting is a comma separated list. The entry "abc" is not a number and must not stop
        // statements in sendState from being found.
        StoreConstValue(S("BANK_MONEY_DOC_SEND"), QString::number(sendState) + S(",abc"));
        StoreConstValue(S("SYS_DB_NUM"), S("07"));
        session->Commit();
        folder = std::make_unique<QTemporaryDir>();
    }
    void TearDown() override
    {
        // The user is reached through a shared context, so the login is cleared here for whatever
        // runs next. The check covers a set-up that ended before there was a user.
        if (LoginContext().User)
            LoginContext().User->SetServerLogin(QString());
        BankTest::TearDown();
    }

    // A closed statement in the send state with a debit and a credit line.
    TObjectID sendable(int Day, TObjectID State)
    {
        // The statement must be both closed and in the given state. Passing rejectState makes one
        // that the upload should pass over.
        std::unique_ptr<TpdBankMoneyDoc> d(statement(ownAcc, Day));
        d->SetConditionID(State);
        d->SetProcessStatusID(TpdFlowDoc::psClosed);
        d->SetCourse(1.5);
        // One incoming line of 120.5 and one outgoing of 30.25. The first amount is searched for
        // later in the XML that was sent.
        for (auto [in, out, rem] : {std::tuple{120.5, 0.0, "Оплата счёта 7"}, std::tuple{0.0, 30.25, "Комиссия"}}) {
            auto *l = static_cast<TpdBankMoneyLine *>(d->Lines()->New());
            l->SetPsumObDt(in);
            l->SetPsumObKt(out);
            l->SetRem(S(rem));
            l->SetNum(S("41"));
            l->SetOrgId(buyer);
            l->SetDocDat(day(Day));
        }
        d->Save();
        return d->GetID();
    }
    // Answers HEAD and GET with 200, SetData with Answer; the posted bodies go to Posts.
    LocalPeer::Handler peer(QList<QByteArray> &Posts, const QString &Answer)
    {
        // The answer travels as text inside SetDataResult, so its markup is escaped. Unescaped, an
        // "<error>" answer would become child elements of the envelope.
        const QByteArray reply = (S("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                                    "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                                    "<SetDataResponse xmlns=\"") + kNs + S("\"><SetDataResult>") +
                                  Answer.toHtmlEscaped() + S("</SetDataResult></SetDataResponse></soap:Body></soap:Envelope>"))
                                     .toUtf8();
        // Posts is captured by reference and must outlive the peer, so tests declare the list
        // before the server. The reply is copied into the handler.
        return [&Posts, reply](QTcpSocket &Sock) {
            QByteArray headers, body;
            // Headers end at the blank line; an empty result means that no further line came, and
            // also ends the loop.
            for (QByteArray line = LocalPeer::readLine(Sock); !line.isEmpty() && line != "\r\n"; line = LocalPeer::readLine(Sock))
                headers += line;
            // Stays 0 for requests without a body, so the reading loop below is skipped for them.
            qsizetype length = 0;
            for (const QByteArray &h : headers.split('\n'))
                if (h.toLower().startsWith("content-length:"))
                    length = h.mid(15).trimmed().toLongLong();
            // A body may arrive in several pieces. Reading goes on until the announced length is
            // reached, or stops after three seconds without data.
            while (body.size() < length && (Sock.bytesAvailable() || Sock.waitForReadyRead(3000)))
                body += Sock.read(length - body.size());
            const bool post = headers.startsWith("POST");
            if (post)
                Posts << body;
            // HEAD and GET get an empty body with a length of 0; only POST receives the SOAP
            // reply.
            const QByteArray content = post ? reply : QByteArray();
            LocalPeer::send(Sock, "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\n"
                                  "Content-Length: " + QByteArray::number(content.size()) + "\r\n\r\n" + content);
        };
    }
    // The port belongs to the running peer, so the address has to be built from it each time.
    static QString url(const LocalPeer &P) { return S("http://127.0.0.1:%1/ServiceXmlData.asmx").arg(P.port()); }
    // True when the run ended with its silent abort, after reporting an error.
    bool send(const LocalPeer &P)
    {
        try {
            SendBankStatements(session, url(P), folder->path(), {}, kNs);
        } catch (const EAbort &) {
            return true;
        }
        return false;
    }
    // The element of the posted SetData call.
    static QString param(const QByteArray &Body, const char *Name)
    {
        QDomDocument doc;
        // The second argument turns on namespace processing, without which the lookup by namespace
        // below finds nothing. A missing element gives an empty string.
        doc.setContent(Body, true);
        return doc.elementsByTagNameNS(kNs, S(Name)).item(0).toElement().text();
    }
    // Each message is returned as "info|content" in the order of its id, so a test can compare the
    // whole list at once.
    QStringList messages()
    {
        return rows(S("select info || '|' || content from veltra_message order by veltra_message_id"));
    }
    QStringList rows(const QString &Sql)
    {
        QStringList out;
        std::unique_ptr<QSqlQuery> q(session->CreateQuery());
        // A failing query is reported as a test failure, and the list then comes back empty.
        EXPECT_TRUE(q->exec(Sql)) << Sql.toStdString();
        while (q->next())
            out << q->value(0).toString();
        session->ReleaseQuery(q.release());
        return out;
    }
    TObjectID sendState = 0, rejectState = 0;
    std::unique_ptr<QTemporaryDir> folder;
};

TEST_F(BankUpload, TheStatementsXmlIsItsFile)
{
    bankfx::orgParam(session, own, S("UNN"), S("190000001"), S("УНП"));
    // A code with a leading digit and a space cannot be an XML element name, and the value holds a
    // character that must be escaped. Both have to end up in well-formed output.
    bankfx::orgParam(session, own, S("1BAD CODE"), S("x<y"), S("Плохой код"));
    const TObjectID id = sendable(5, sendState);
    session->Commit();
    std::unique_ptr<TpdBankMoneyDoc> doc(TPDObject::CreateById<TpdBankMoneyDoc>(session, id));
    std::unique_ptr<TpdOrg> ownOrg(TPDObject::CreateById<TpdOrg>(session, own));
    QFile golden(QStringLiteral(VELTRA_BANK_DATA_DIR "/upload_statement.xml"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // The expected file has placeholders where the database assigns ids. They are filled in from
    // the saved statement before the whole text is compared.
    QString expected = QString::fromUtf8(golden.readAll());
    expected.replace(S("{DOC}"), QString::number(id));
    expected.replace(S("{LINE1}"), QString::number(doc->Lines()->Items(0)->GetID()));
    expected.replace(S("{LINE2}"), QString::number(doc->Lines()->Items(1)->GetID()));
    const QString made = QString::fromUtf8(BankStatementXml(doc.get(), ownOrg.get(), S("07")));
    EXPECT_EQ(made, expected);
}

TEST_F(BankUpload, AnAcceptedStatementTakesTheNamedStateNewIfNeedBeAndStatus6)
{
    const TObjectID id = sendable(5, sendState);
    // Closed like the other one, so only its state keeps it from being sent. It must still be
    // psClosed at the end.
    const TObjectID idle = sendable(6, rejectState); // not in a send state
    session->Commit();
    QList<QByteArray> posts;
    LocalPeer server(peer(posts, S("SENT_true")));
    EXPECT_FALSE(send(server)) << messages().join(S("\n")).toStdString();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(param(posts[0], "login"), S("bank-login"));
    EXPECT_EQ(param(posts[0], "dataType"), S("ExpBankMoney"));
    EXPECT_EQ(value(S("select status from fin_money_bank_doc where fin_money_bank_doc_id = %1").arg(id)).toInt(), 6);
    EXPECT_EQ(value(S("select status from fin_money_bank_doc where fin_money_bank_doc_id = %1").arg(idle)).toInt(),
              int(TpdFlowDoc::psClosed));
    // No state with this code exists after SetUp, so the one row was made from the service's
    // answer, and the statement must point to it.
    const QStringList made = rows(S("select flow_condition_id from flow_condition where tree_num = 12057 and code = 'SENT_true'"));
    ASSERT_EQ(made.size(), 1) << messages().join(S("\n")).toStdString();
    EXPECT_EQ(value(S("select condition_id from fin_money_bank_doc where fin_money_bank_doc_id = %1").arg(id)).toString(),
              made[0]);
    EXPECT_TRUE(messages().contains(S("Изменение состояний выписки банка|Добавлено новое состояние \"SENT_true\"")))
        << messages().join(S("\n")).toStdString();

    // The archive sent is the one kept: it opens with the key and holds the statement's XML alone.
    const QStringList kept = QDir(folder->filePath(S("Archive"))).entryList({S("SendBank_*.zip")});
    ASSERT_EQ(kept.size(), 1);
    const QString archive = folder->filePath(S("Archive/") + kept[0]);
    QFile zip(archive);
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    // The data parameter is the Base64 text of the archive, byte for byte the same as the copy
    // kept in the Archive folder.
    EXPECT_EQ(param(posts[0], "data").toLatin1(), zip.readAll().toBase64());
    QTemporaryDir out;
    // The wrong key is tried first, to show that the archive is really protected by SN1.
    EXPECT_FALSE(errorOf([&] { ExtractZip(archive, out.path(), {}, S("wrong")); }).isEmpty());
    const QStringList files = ExtractZip(archive, out.filePath(S("ok")), {}, S("key-1"));
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QFileInfo(files[0]).fileName().startsWith(S("tran_")));
    QFile xml(files[0]);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xml.readAll().contains("<PSUM>120.5</PSUM>"));
    // The working archive must be gone from the exchange folder once the upload ends.
    EXPECT_FALSE(QFile::exists(folder->filePath(S("xml.zip"))));
}

TEST_F(BankUpload, ARejectedOrUnreadableAnswerLeavesTheStatementInTheRejectionState)
{
    struct Case
    {
        const char *what;
        const char *answer;
        const char *error;
    };
    // The first answer is a well formed refusal, whose own text becomes the error. The other two
    // cannot be understood, so the raw answer is quoted after a fixed phrase.
    const Case cases[] = {
        {"the service refuses", "<error><message code=\"-1\" text=\"Неверный формат\"/></error>", "Неверный формат"},
        {"garbage", "<html>oops</html>", "ответ сервиса не распознан: <html>oops</html>"},
        {"a state code no state may have", "true; drop", "ответ сервиса не распознан: true; drop"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one database, and the message list is compared as a whole, so messages
        // from the case before must go first.
        exec(S("delete from veltra_message_recipient"));
        exec(S("delete from veltra_message"));
        const TObjectID id = sendable(5, sendState);
        session->Commit();
        QList<QByteArray> posts;
        {
            LocalPeer server(peer(posts, S(c.answer)));
            // A refused statement is not an abort: the run finishes normally and records the error
            // on the statement.
            EXPECT_FALSE(send(server));
            EXPECT_EQ(posts.size(), 1);
            // The statement's info holds the service address, a line break and the error. It is
            // built while the peer is alive because it needs the port.
            const QString info = url(server) + S("\r\n") + S(c.error);
            EXPECT_EQ(value(S("select info from fin_money_bank_doc where fin_money_bank_doc_id = %1").arg(id)).toString(), info);
        }
        EXPECT_EQ(value(S("select condition_id from fin_money_bank_doc where fin_money_bank_doc_id = %1").arg(id)).toLongLong(),
                  rejectState);
        EXPECT_EQ(value(S("select status from fin_money_bank_doc where fin_money_bank_doc_id = %1").arg(id)).toInt(),
                  int(TpdFlowDoc::psClosed));
        EXPECT_EQ(messages(), QStringList{S("Отправка выписки|Ошибка ") + S(c.error)});
        // Still the two states from SetUp, so an answer that was not understood created no new
        // one.
        EXPECT_EQ(rows(S("select count(*) from flow_condition where tree_num = 12057")), QStringList{S("2")});
        EXPECT_EQ(QDir(folder->filePath(S("Error"))).entryList({S("*.zip")}).size(), 1);
        // The folder is emptied so that the next case again finds exactly one archive.
        QDir(folder->filePath(S("Error"))).removeRecursively();
        // Lines are deleted before the statements that own them, and the next case then starts
        // with no other statement to send.
        exec(S("delete from fin_money_bank_line"));
        exec(S("delete from fin_money_bank_doc"));
        session->Commit();
    }
}

TEST_F(BankUpload, WithoutAServiceLoginNothingIsSentAndMissingSettingsAreReported)
{
    sendable(5, sendState);
    session->Commit();
    QList<QByteArray> posts;
    LocalPeer server(peer(posts, S("SENT_true")));
    // With an empty login the run ends quietly: no post, no message and no abort.
    LoginContext().User->SetServerLogin(QString());
    EXPECT_FALSE(send(server));
    EXPECT_TRUE(posts.isEmpty());
    EXPECT_EQ(messages(), QStringList());

    LoginContext().User->SetServerLogin(S("bank-login"));
    // The login is back but the archive key is empty. Now the run must abort and leave a message
    // naming the missing constant, before anything reaches the peer.
    StoreConstValue(S("SN1"), QString());
    session->Commit();
    EXPECT_TRUE(send(server));
    EXPECT_TRUE(posts.isEmpty());
    EXPECT_EQ(messages(), QStringList{S("Отправка выписки банка|Ошибка Не установлена константа \"Ключ1\"")});
}

} // namespace
