// Messages and reference books taken from the exchange service on this
// machine, run by name as the scheduler runs them, on the books' database.
#include "flow_pd_update.h"
#include "flow_proc_factory.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include "reports_fixture.h"
#include "soap_service_fake.h"
#include "sprstd_pd_country.h"
#include "sprstd_pd_form_base_nsi.h"
#include "sprstd_pd_veltra_message.h"
#include "sys_condition.h"
#include "sys_register.h"
#include "sys_rights.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>

using exchfx::SoapAnswer;
using exchfx::SoapCall;
using exchfx::SoapServiceFake;

namespace {

// Fixture for the procedures fetched by name from the flow factory. A test starts a
// SoapServiceFake with a prepared reply, hands its address to run(), and then looks at four
// outcomes: the calls the service recorded, the database rows, the files in the temporary folder
// and the balloons the scripted interface noted. WebDictionary below builds on the same helpers.
class WebExchange : public reportsfx::ReportsTest
{
protected:
    static void SetUpTestSuite()
    {
        ReportsTest::SetUpTestSuite();
        // The message, recipient and job tables are made once for the suite, so SetUp has to empty
        // them before a test counts rows.
        makeDatabase({&TpdVeltraMessage::staticMetaObject, &TpdVeltraMessageRecipient::staticMetaObject,
                      &TpdVeltraUpdate::staticMetaObject});
    }

    void SetUp() override
    {
        ReportsTest::SetUp();
        // The state scripts and the job's scripts as the program ships them.
        useShippedStore();
        // Rows that hold links are listed ahead of the rows they point at: country carries
        // base_nsi ids. The tests compare whole-table counts, so leftovers from an earlier test
        // would break them.
        wipe({"veltra_message_recipient", "veltra_message", "veltra_update", "country", "base_nsi"});
        // The procedures send this login and password as the service arguments "login" and
        // "password". With an empty login they return false without calling the service, so a test
        // that expects traffic depends on these two lines.
        LoginContext().User->SetServerLogin(QStringLiteral("office7"));
        LoginContext().User->SetServerPass(QStringLiteral("secret"));
        bob = valueOf(QStringLiteral("select group_id from user_groups where name = 'Bob'")).toLongLong();
        ann = LoginContext().User->GetID();
        ASSERT_GT(bob, 0);
        // This constant names the user the fetched messages go to. Bob is chosen rather than the
        // logged-in Ann, so a message stored for the current user by mistake would show up in the
        // checks on user_get_id.
        ASSERT_TRUE(SetConstValue(QStringLiteral("VELTRA_MESSAGE_USER_GET_ID"), QString::number(bob)));
        // A fixed working date lets the tests compare DatReceive with 10 March 2024 whatever day
        // they run on.
        ASSERT_TRUE(SetDateWork(dt::encodeDate(2024, 3, 10)));
        // Committing ends the setup's transaction, so a rollback inside a failed run cannot take
        // the constant and the working date with it.
        session->Commit();
    }

    void TearDown() override
    {
        // The login is put back to empty while the fixture is still up, before the base class
        // takes its part down.
        LoginContext().User->SetServerLogin(QString());
        ReportsTest::TearDown();
    }

    // Runs a procedure the way a timer would, with its settings packed into TFlowTimerArgs. A
    // false result covers both a reported failure and a quiet refusal, such as an empty login. A
    // missing folder or an unset recipient constant comes out as an exception instead, which
    // callers catch with errorOf().
    bool run(const QString &Name, const QString &Url, const QString &Path, const QString &Params = QString(),
             TObjectID NotifyID = 0)
    {
        TFlowTimerArgs a;
        a.Session = session;
        a.URL = Url;
        a.Path = Path;
        a.Params = Params;
        // Decides where a failure notice goes: with 0 it appears as a balloon, with a user's id it
        // is stored as a message to that user and no balloon is shown.
        a.NotifyID = NotifyID;
        return TFlowUpdateFactory::Instance()->RunProc(Name, a);
    }

    static int count(const QString &Sql) { return valueOf(Sql).toInt(); }
    // Returns bare file names without the folder, so a caller that opens one must join it to
    // files.path() again.
    QStringList savedReplies() const
    {
        return QDir(files.path()).entryList({QStringLiteral("VeltrasMessage_*.xml")}, QDir::Files);
    }
    // Flattens a balloon to "caption|kind|text". The text comes last on purpose: section('|', 2)
    // then returns all of it, even if the text itself contains a bar.
    QStringList balloons() const
    {
        QStringList out;
        for (const ScriptedUi::Record &r : ui->records)
            if (r.what == QLatin1String("balloon"))
                out << r.caption + QLatin1Char('|') + QString::number(r.kind) + QLatin1Char('|') + r.text;
        return out;
    }

    // Ids read anew in SetUp: ann is the logged-in user, bob the recipient set in the constant.
    TObjectID ann = 0, bob = 0;
};

// Answers by the data type of the call: "GetMsgs" gets the prepared reply with status 200, and
// whatever else arrives, the confirmation included, gets "ok" with ConfirmStatus. Passing 500
// therefore breaks the confirmation while the fetch still succeeds. Both values are captured by
// copy, so the responder does not depend on the caller's strings.
SoapServiceFake::Responder messagesService(const QString &Reply, int ConfirmStatus = 200)
{
    return [Reply, ConfirmStatus](const SoapCall &C) {
        if (C.dataType() == QLatin1String("GetMsgs"))
            return SoapAnswer{Reply, QString(), 200};
        return SoapAnswer{QStringLiteral("ok"), QString(), ConfirmStatus};
    };
}

// The three ICON_TYPE values cover a number, a non-number and an empty string. The first is stored
// as kind 2, and the other two fall back to kind 1.
const QString kThreeMessages = QStringLiteral(
    "<root>"
    "<Messages ID=\"1\" MESSAGE_TYPE=\"Курсы\" MESSAGE_TEXT=\"Курсы обновлены\" ICON_TYPE=\"2\"/>"
    "<Messages ID=\"2\" MESSAGE_TYPE=\"Сервис\" MESSAGE_TEXT=\"Работы в субботу\" ICON_TYPE=\"x\"/>"
    "<Messages ID=\"3\" MESSAGE_TYPE=\"Итоги\" MESSAGE_TEXT=\"Месяц закрыт\" ICON_TYPE=\"\"/>"
    "</root>");

} // namespace

TEST_F(WebExchange, ThreeMessagesReachTheRecipientAndAreConfirmedTogether)
{
    SoapServiceFake service(messagesService(kThreeMessages));
    // The name is in lower case here and in mixed case elsewhere, which shows that the lookup
    // ignores case. The path ends with a slash, while the other tests pass it without one; both
    // forms must work.
    ASSERT_TRUE(run(QStringLiteral("getwebmessages"), service.url(), files.path() + QLatin1Char('/')));

    // Committed by the procedure itself, before the confirmation.
    EXPECT_EQ(count(QStringLiteral("select count(*) from veltra_message")), 3);
    std::unique_ptr<TpdVeltraMessageList> got(TPDListCreate<TpdVeltraMessageList>::All(session));
    // Sorting by Info gives a fixed order that does not depend on ids: Итоги, Курсы, Сервис. The
    // expected array below follows this order, not the order of the reply.
    got->Sort(QStringLiteral("Info"));
    ASSERT_EQ(got->Count(), 3);
    const struct
    {
        const char *info, *content;
        int kind;
    } expected[] = {{"Итоги", "Месяц закрыт", 1}, {"Курсы", "Курсы обновлены", 2}, {"Сервис", "Работы в субботу", 1}};
    for (int i = 0; i < 3; ++i) {
        TpdVeltraMessage *m = got->Items(i);
        EXPECT_EQ(m->Info(), QString::fromUtf8(expected[i].info));
        EXPECT_EQ(m->Content(), QString::fromUtf8(expected[i].content));
        // The kind follows ICON_TYPE: "2" gives 2 for Курсы, while "" for Итоги and "x" for Сервис
        // both give 1.
        EXPECT_EQ(m->Gtype(), expected[i].kind) << expected[i].info;
        EXPECT_EQ(m->UserGetId(), bob);
        EXPECT_EQ(m->DatReceive(), dt::encodeDate(2024, 3, 10));
        EXPECT_EQ(m->Sign(), 0);
    }
    // Besides the message itself, a recipient row must exist for it; three messages to one user
    // make three rows.
    EXPECT_EQ(count(QStringLiteral("select count(*) from veltra_message_recipient where user_recipient_id = %1").arg(bob)), 3);

    const QList<SoapCall> confirms = service.callsOf(QStringLiteral("ConfGetMsgs"));
    // One call confirms the whole batch, with the service's own ids joined by commas in the order
    // of the reply. Three separate confirmations would fail here.
    ASSERT_EQ(confirms.size(), 1);
    EXPECT_EQ(confirms.first().Operation, QStringLiteral("ConfirmGetData"));
    EXPECT_EQ(confirms.first().Args.value(QStringLiteral("data")), QStringLiteral("1,2,3"));
    EXPECT_EQ(confirms.first().Args.value(QStringLiteral("login")), QStringLiteral("office7"));
    EXPECT_EQ(service.callsOf(QStringLiteral("GetMsgs")).first().Args.value(QStringLiteral("password")),
              QStringLiteral("secret"));

    const QStringList saved = savedReplies();
    ASSERT_EQ(saved.size(), 1);
    // The stamp is four digits followed by five groups of an underscore and two digits, so
    // VeltrasMessage_2024_03_10_09_05_00.xml would match. The name is matched by shape because it
    // differs from run to run.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^VeltrasMessage_\\d{4}(_\\d\\d){5}\\.xml$")).match(saved.first()).hasMatch())
        << saved.first().toStdString();
    QFile f(QDir(files.path()).filePath(saved.first()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file must hold the reply unchanged in UTF-8; the Cyrillic text would reveal a wrong
    // encoding on the way in or out.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), kThreeMessages);
    EXPECT_TRUE(balloons().isEmpty());
}

// An empty but well-formed reply counts as success: the run returns true and the file is written.
// With no ids to send, the confirmation call is left out altogether.
TEST_F(WebExchange, AReplyWithoutMessagesIsKeptAndNothingIsConfirmed)
{
    SoapServiceFake service(messagesService(QStringLiteral("<root/>")));
    EXPECT_TRUE(run(QStringLiteral("GetWebMessages"), service.url(), files.path()));
    EXPECT_TRUE(service.callsOf(QStringLiteral("ConfGetMsgs")).isEmpty());
    EXPECT_EQ(savedReplies().size(), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from veltra_message")), 0);
}

TEST_F(WebExchange, ABadMessagesReplyLeavesNothingAndIsNotConfirmed)
{
    // Longer than the message content can hold, so storing it fails after the first message of the
    // same reply has been accepted.
    const QString huge(3000, QLatin1Char('x'));
    // An empty error means that the wording of the reason is not pinned down. startsWith() is true
    // for an empty string, so such a case relies on the later check that the last line is not
    // empty.
    const struct
    {
        const char *name;
        QString reply;
        QString error; // the start of the error line of the notice
    } cases[] = {
        {"invalid XML", QStringLiteral("<root><Messages ID=\"1\""), QStringLiteral("Ошибка разбора ответа Web-сервиса")},
        {"error answer", QStringLiteral("<error><message text=\"Нет доступа\" code=\"5\"/></error>"),
         QStringLiteral("Нет доступа")},
        // The first message is fine; the second does not fit, and the first must go with it.
        {"huge text",
         QStringLiteral("<root><Messages ID=\"1\" MESSAGE_TYPE=\"a\" MESSAGE_TEXT=\"b\"/><Messages ID=\"2\" MESSAGE_TYPE=\"a\" "
                        "MESSAGE_TEXT=\"%1\"/></root>")
             .arg(huge),
         QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the balloons of the previous case must go before this
        // one's are counted.
        ui->clear();
        SoapServiceFake service(messagesService(c.reply));
        EXPECT_FALSE(run(QStringLiteral("GetWebMessages"), service.url(), files.path()));
        EXPECT_EQ(count(QStringLiteral("select count(*) from veltra_message")), 0);
        EXPECT_TRUE(service.callsOf(QStringLiteral("ConfGetMsgs")).isEmpty());
        // A refused reply leaves no file either, unlike the empty reply, which is kept.
        EXPECT_TRUE(savedReplies().isEmpty());
        const QStringList told = balloons();
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told.first().startsWith(QStringLiteral("Получение Web-сообщений|3|"))) << told.first().left(200).toStdString();
        // The reply so far, then the reason, on a line of its own.
        const QString text = told.first().section(QLatin1Char('|'), 2);
        // The notice quotes the reply but has to shorten it: the "huge text" reply alone is over
        // 3000 characters, and the whole text must stay under 2000.
        EXPECT_LT(text.size(), 2000);
        EXPECT_TRUE(text.startsWith(c.reply.left(20))) << text.left(100).toStdString();
        // section() with -1 takes what follows the last line break, which is where the reason
        // stands after the quoted reply.
        EXPECT_TRUE(text.section(QLatin1Char('\n'), -1).startsWith(c.error)) << text.section(QLatin1Char('\n'), -1).toStdString();
        EXPECT_FALSE(text.section(QLatin1Char('\n'), -1).isEmpty());
    }
}

// The service delivers the messages but answers the confirmation with status 500. The run reports
// failure, yet Bob's messages stay, because undoing them is no longer possible after their commit.
TEST_F(WebExchange, AFailedConfirmationKeepsTheStoredMessagesAndTellsTheJobsUser)
{
    SoapServiceFake service(messagesService(kThreeMessages, 500));
    EXPECT_FALSE(run(QStringLiteral("GetWebMessages"), service.url(), files.path(), QString(), ann));
    // A failed confirmation is attempted once and not repeated within the run.
    EXPECT_EQ(service.callsOf(QStringLiteral("ConfGetMsgs")).size(), 1);
    // Stored before the confirmation was asked for; the notice to Ann is the fourth.
    EXPECT_EQ(count(QStringLiteral("select count(*) from veltra_message where user_get_id = %1").arg(bob)), 3);
    // The notice lands in the same table as the fetched messages, so the filter on the receiving
    // user is what tells it apart from Bob's three.
    std::unique_ptr<TpdVeltraMessageList> told(
        TPDListCreate<TpdVeltraMessageList>::ByFilterValues(session, QStringLiteral("UserGetId"), ann));
    ASSERT_EQ(told->Count(), 1);
    EXPECT_EQ(told->Items(0)->Info(), QStringLiteral("Получение Web-сообщений"));
    EXPECT_EQ(told->Items(0)->Gtype(), 1);
    EXPECT_EQ(told->Items(0)->DatReceive(), dt::encodeDate(2024, 3, 10));
    EXPECT_TRUE(told->Items(0)->Content().startsWith(kThreeMessages.left(30)));
    EXPECT_TRUE(balloons().isEmpty());
}

// Takes away one precondition after another without restoring the earlier ones in between, so the
// order of the steps matters. The single service at the top must end with no calls at all, since
// the checks have to come before any request.
TEST_F(WebExchange, MessagesNeedAFolderARecipientAndAServerLogin)
{
    SoapServiceFake service(messagesService(kThreeMessages));
    const QString missing = files.filePath(QStringLiteral("нет"));
    EXPECT_EQ(errorOf([&] { run(QStringLiteral("GetWebMessages"), service.url(), missing); }),
              QStringLiteral("Директория ") + missing + QStringLiteral(" не существует"));
    // An empty address is a quiet false, not an exception, unlike the missing folder above it.
    EXPECT_FALSE(run(QStringLiteral("GetWebMessages"), QString(), files.path()));
    ASSERT_TRUE(SetConstValue(QStringLiteral("VELTRA_MESSAGE_USER_GET_ID"), QString()));
    EXPECT_EQ(errorOf([&] { run(QStringLiteral("GetWebMessages"), service.url(), files.path()); }),
              QStringLiteral("Не задана константа VELTRA_MESSAGE_USER_GET_ID"));
    LoginContext().User->SetServerLogin(QString());
    // The recipient constant is still empty from the previous step, yet this run returns false
    // instead of throwing. The login is therefore looked at before the constant.
    EXPECT_FALSE(run(QStringLiteral("GetWebMessages"), service.url(), files.path()));
    EXPECT_TRUE(service.calls().isEmpty());
    EXPECT_TRUE(savedReplies().isEmpty());
}

// ---- reference books from the service's dictionary

namespace {

// Gives the same body and status 200 to whatever is called, so a case that needs a service error
// has to put it into the XML.
SoapServiceFake::Responder dictionaryService(const QString &Reply)
{
    return [Reply](const SoapCall &) { return SoapAnswer{Reply, QString(), 200}; };
}

// Starts the dictionary tests from a known book: one country, BY, with an outdated name, and one
// generic row of a different book with code EU. It also loads two distinct states, so a test can
// tell an added record from an updated one by its condition_id.
class WebDictionary : public WebExchange
{
protected:
    void SetUp() override
    {
        WebExchange::SetUp();
        auto *by = new TpdCountry(session);
        by->SetKod(QStringLiteral("BY"));
        by->SetName(QStringLiteral("Беларусь (старое)"));
        by->Save();
        // The id is taken after Save() and before the delete; later it proves that BY was updated
        // in place and not deleted and added again.
        byID = by->GetID();
        delete by;
        // A row of another generic book with the code the reply uses.
        TpdFormBaseNsi location(session);
        // The row shares code EU with the part-of-world value in the reply but belongs to another
        // book. A lookup by code alone, without table_name, would wrongly link to it.
        location.SetTableName(QStringLiteral("SPRSTD_LOCATION"));
        location.SetKod(QStringLiteral("EU"));
        location.SetName(QStringLiteral("Евразия"));
        location.Save();
        locationID = location.GetID();
        // The common states of new and of imported reference records.
        exec(QStringLiteral("delete from flow_condition where tree_num = 0 and type_object = 2 and type_condition in (2, 4)"));
        const QString states = files.filePath(QStringLiteral("states.txt"));
        QFile f(states);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first line names the columns and each further line is one state. Both states use
        // tree 0, the same value passed to the two lookups below.
        f.write("TreeNum;Name;TypeCondition;TypeObject\n0;Добавлен;2;2\n0;Импортирован;4;2\n");
        f.close();
        LoadConditionsFile(session, states);
        QFile::remove(states);
        session->Commit();
        const TpdCondition *inserted = TpdCondition::CreateForNsiInsert(session, 0);
        const TpdCondition *imported = TpdCondition::CreateForNsiImport(session, 0);
        ASSERT_TRUE(inserted && imported);
        insertedState = inserted->GetID();
        importedState = imported->GetID();
        // If the two ids were equal, the condition_id checks could not tell an added country from
        // an updated one.
        ASSERT_NE(insertedState, importedState);
    }

    static QString table(const QString &Fields) { return QStringLiteral("<Table>") + Fields + QStringLiteral("</Table>"); }
    static QString dataSet(const QString &Tables) { return QStringLiteral("<NewDataSet>") + Tables + QStringLiteral("</NewDataSet>"); }
    static QString field(const QString &Name, const QString &Text)
    {
        // The two-argument arg() fills both places in one pass, so a "%1" inside the text is left
        // alone. Escaping keeps the reply well-formed when the text contains "&" or "<".
        return QStringLiteral("<%1>%2</%1>").arg(Name, Text.toHtmlEscaped());
    }
    static QString countryName(const QString &Kod)
    {
        return valueOf(QStringLiteral("select name from country where kod = '%1'").arg(Kod)).toString();
    }

    // Ids from SetUp that the checks compare with what the run left in the tables.
    TObjectID byID = 0, locationID = 0, insertedState = 0, importedState = 0;
};

} // namespace

TEST_F(WebDictionary, RecordsFoundByCodeAreUpdatedAndTheOthersAdded)
{
    // Three records, three outcomes: BY exists and is updated, the one without Kod is passed over,
    // and PL is added. Both countries name part of the world EU, and PL also names location EU.
    const QString reply = dataSet(
        table(field(QStringLiteral("Kod"), QStringLiteral("BY")) + field(QStringLiteral("Name"), QStringLiteral("Беларусь")) +
              field(QStringLiteral("KodDigital"), QStringLiteral("112")) +
              field(QStringLiteral("BaseNsiPartOfWorld"), QStringLiteral("EU"))) +
        table(field(QStringLiteral("Name"), QStringLiteral("Без кода"))) +
        table(field(QStringLiteral("Kod"), QStringLiteral("PL")) + field(QStringLiteral("Name"), QStringLiteral("Польша")) +
              field(QStringLiteral("NameLat"), QStringLiteral("Poland")) +
              field(QStringLiteral("BaseNsiPartOfWorld"), QStringLiteral("EU")) +
              field(QStringLiteral("BaseNsiLocation"), QStringLiteral("EU"))));
    SoapServiceFake service(dictionaryService(reply));
    QList<QPair<QString, int>> progress;
    // The handler writes to a local list by reference. It is removed right after the run, so the
    // repeated run below neither adds to the list nor leaves the session holding a reference to
    // it.
    session->OnProgress = [&progress](TFWObject *, const QString &Text, int, int Percent, bool &) {
        progress << qMakePair(Text, Percent);
    };
    ASSERT_TRUE(run(QStringLiteral("GetSprStdNsi"), service.url(), QString(), QStringLiteral("TpdCountry")));
    session->OnProgress = nullptr;

    const QList<SoapCall> calls = service.callsOf(QStringLiteral("Dict"));
    ASSERT_EQ(calls.size(), 1);
    // The book is requested by its class name, which travels in "data" and comes from the job's
    // Params.
    EXPECT_EQ(calls.first().Operation, QStringLiteral("SetData"));
    EXPECT_EQ(calls.first().Args.value(QStringLiteral("data")), QStringLiteral("TpdCountry"));
    EXPECT_EQ(calls.first().Args.value(QStringLiteral("recipient")), QString());

    // Committed: another user sees the book as the service has it.
    EXPECT_EQ(count(QStringLiteral("select count(*) from country")), 2);
    // An unchanged id shows that the existing row was updated, so links to it from other tables
    // stay valid.
    EXPECT_EQ(valueOf(QStringLiteral("select country_id from country where kod = 'BY'")).toLongLong(), byID);
    EXPECT_EQ(countryName(QStringLiteral("BY")), QStringLiteral("Беларусь"));
    EXPECT_EQ(valueOf(QStringLiteral("select kod_digital from country where kod = 'BY'")).toString(), QStringLiteral("112"));
    // BY was found by its code and gets the imported state; PL, checked below, was created and
    // gets the state of a new record.
    EXPECT_EQ(valueOf(QStringLiteral("select condition_id from country where kod = 'BY'")).toLongLong(), importedState);
    EXPECT_EQ(countryName(QStringLiteral("PL")), QStringLiteral("Польша"));
    EXPECT_EQ(valueOf(QStringLiteral("select name_lat from country where kod = 'PL'")).toString(), QStringLiteral("Poland"));
    EXPECT_EQ(valueOf(QStringLiteral("select condition_id from country where kod = 'PL'")).toLongLong(), insertedState);

    // One new row of the part-of-world book serves both; the location row of the same code is the existing one.
    const TObjectID world = valueOf(QStringLiteral("select base_nsi_id from base_nsi where table_name = 'SPRSTD_PART_OF_WORLD' "
                                                   "and kod = 'EU' and name = 'EU'"))
                                .toLongLong();
    ASSERT_GT(world, 0);
    // The location row from SetUp plus the one new part-of-world row. A third would mean that PL
    // did not find the row made for BY a moment earlier.
    EXPECT_EQ(count(QStringLiteral("select count(*) from base_nsi")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from country where base_nsi_part_world_id = %1").arg(world)), 2);
    EXPECT_EQ(valueOf(QStringLiteral("select base_nsi_location_id from country where kod = 'PL'")).toLongLong(), locationID);
    // Being linked to does not change the existing location row: its own name stays and is not
    // replaced by the code.
    EXPECT_EQ(valueOf(QStringLiteral("select name from base_nsi where base_nsi_id = %1").arg(locationID)).toString(),
              QStringLiteral("Евразия"));

    // Each record element by its place among the three, then the last code at 100 %, then the reset.
    const QList<QPair<QString, int>> expected = {{QStringLiteral("Обновление справочника Страны"), 0},
                                                 {QStringLiteral("Обновление справочника Страны"), 66},
                                                 {QStringLiteral("Обновление справочника PL"), 100},
                                                 {QString(), 0}};
    // Percentages are whole numbers: index 0 of 3 gives 0, and index 2 gives 200 / 3 = 66. The
    // record without a code would be 33, but it is skipped and reports nothing.
    EXPECT_EQ(progress, expected);
    EXPECT_EQ(ui->waitDepth, 0);
    EXPECT_TRUE(balloons().isEmpty());

    // The same reply again changes nothing more.
    ASSERT_TRUE(run(QStringLiteral("GetSprStdNsi"), service.url(), QString(), QStringLiteral("TpdCountry")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from country")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from base_nsi")), 2);
}

// Each case pairs a reply with the start of the reason the user is told. Afterwards the book has
// to look exactly as SetUp left it, including in the cases where a good record comes before the
// bad one.
TEST_F(WebDictionary, AHostileReplyIsRefusedWholeAndTold)
{
    // Carries a new name for BY, so a partly applied reply would show as a changed name even
    // though the row count stays at 1.
    const QString by = field(QStringLiteral("Kod"), QStringLiteral("BY")) + field(QStringLiteral("Name"), QStringLiteral("Беларусь"));
    const QString pl = field(QStringLiteral("Kod"), QStringLiteral("PL"));
    // Used both as the reply and as the expected reason: for an error answer the notice contains
    // the service's raw XML.
    const QString errorReply = QStringLiteral("<error><message text=\"Нет справочника\" code=\"2\"/></error>");
    const struct
    {
        const char *name;
        QString book, reply, error;
    } cases[] = {
        {"invalid XML", QStringLiteral("TpdCountry"), QStringLiteral("<NewDataSet><Table><Kod>BY</Kod>"),
         QStringLiteral("Ошибка разбора ответа Web-сервиса")},
        {"the key", QStringLiteral("TpdCountry"), dataSet(table(by + field(QStringLiteral("ID"), QStringLiteral("5")))),
         QStringLiteral("Поле ID справочника TpdCountry не обновляется из Web-сервиса")},
        {"the owner", QStringLiteral("TpdCountry"), dataSet(table(by + field(QStringLiteral("Owner"), QStringLiteral("ADMIN")))),
         QStringLiteral("Поле Owner справочника TpdCountry не обновляется из Web-сервиса")},
        {"the state", QStringLiteral("TpdCountry"), dataSet(table(by + field(QStringLiteral("ConditionID"), QStringLiteral("1")))),
         QStringLiteral("Поле ConditionID справочника TpdCountry не обновляется из Web-сервиса")},
        {"a link", QStringLiteral("TpdCountry"), dataSet(table(by + field(QStringLiteral("CurrencyID"), QStringLiteral("1")))),
         QStringLiteral("Поле CurrencyID справочника TpdCountry не обновляется из Web-сервиса")},
        {"no such field", QStringLiteral("TpdCountry"), dataSet(table(by + field(QStringLiteral("Colour"), QStringLiteral("red")))),
         QStringLiteral("Поле Colour справочника TpdCountry не обновляется из Web-сервиса")},
        {"no such generic book", QStringLiteral("TpdCountry"),
         dataSet(table(by + field(QStringLiteral("BaseNsiColour"), QStringLiteral("red")))),
         QStringLiteral("Поле BaseNsiColour справочника TpdCountry не обновляется из Web-сервиса")},
        // The first record is fine: the bad second one takes it along.
        {"a huge name", QStringLiteral("TpdCountry"),
         dataSet(table(by) + table(pl + field(QStringLiteral("Name"), QString(300, QLatin1Char('x'))))),
         QStringLiteral("Значение поля Name записи PL длиннее 250 символов")},
        {"a huge generic code", QStringLiteral("TpdCountry"),
         dataSet(table(by) + table(pl + field(QStringLiteral("BaseNsiPartOfWorld"), QString(300, QLatin1Char('x'))))),
         QString()},
        {"an error answer", QStringLiteral("TpdCountry"), errorReply, errorReply},
        {"no such class", QStringLiteral("TpdNoSuchBook"), dataSet(table(by)), QStringLiteral("Справочник TpdNoSuchBook не найден")},
        {"no reference book", QStringLiteral("TpdVeltraMessage"), dataSet(table(by)),
         QStringLiteral("Справочник TpdVeltraMessage не найден")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ui->clear();
        SoapServiceFake service(dictionaryService(c.reply));
        // The last two cases vary the book instead of the reply. An unknown class and an existing
        // class that is no reference book are refused with the same words.
        EXPECT_FALSE(run(QStringLiteral("GetSprStdNsi"), service.url(), QString(), c.book));
        EXPECT_EQ(countryName(QStringLiteral("BY")), QStringLiteral("Беларусь (старое)"));
        EXPECT_EQ(count(QStringLiteral("select count(*) from country")), 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from base_nsi")), 1);
        // The wait indicator must be released on the failure path too, or the interface would stay
        // in its waiting state.
        EXPECT_EQ(ui->waitDepth, 0);
        const QStringList told = balloons();
        ASSERT_EQ(told.size(), 1);
        const QString head = QStringLiteral("Обновление справочников|3|Ошибка обновления.\n");
        EXPECT_TRUE(told.first().startsWith(head + c.error)) << told.first().left(300).toStdString();
        // Gives the case with an empty expected reason its meaning: something must follow the
        // heading, whatever the database says.
        EXPECT_GT(told.first().size(), head.size());
    }
}

TEST_F(WebDictionary, AnUnreachableServiceOrAMissingLoginUpdatesNothing)
{
    // Port 1 of this machine stands for a service that does not answer, so the test needs no
    // network.
    const QString closed = QStringLiteral("http://127.0.0.1:1/ServiceXmlData.asmx");
    EXPECT_FALSE(run(QStringLiteral("GetSprStdNsi"), closed, QString(), QStringLiteral("TpdCountry")));
    ASSERT_EQ(balloons().size(), 1);
    // Here the address follows "Ошибка обновления." directly, without the line break that the
    // refused replies have after it. The comparison is exact, so a change to either notice has to
    // keep this difference in mind.
    EXPECT_EQ(balloons().first(), QStringLiteral("Обновление справочников|3|Ошибка обновления.") + closed +
                                      QStringLiteral("\nWeb-сервис в настоящий момент не доступен.\nПовторите попытку позже."));

    // The balloon of the first half is dropped, because the second half expects none: a missing
    // login is refused without a notice.
    ui->clear();
    LoginContext().User->SetServerLogin(QString());
    SoapServiceFake service(dictionaryService(dataSet(table(field(QStringLiteral("Kod"), QStringLiteral("PL"))))));
    EXPECT_FALSE(run(QStringLiteral("GetSprStdNsi"), service.url(), QString(), QStringLiteral("TpdCountry")));
    EXPECT_TRUE(service.calls().isEmpty());
    EXPECT_TRUE(balloons().isEmpty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from country")), 1);
}

TEST_F(WebDictionary, AJobUpdatesTheBookAndTellsItsUserOfAFailure)
{
    // The responder holds this string by reference, so assigning it again later changes what the
    // same running service answers on the job's second run.
    QString reply = dataSet(table(field(QStringLiteral("Kod"), QStringLiteral("PL"))));
    SoapServiceFake service([&reply](const SoapCall &) { return SoapAnswer{reply, QString(), 200}; });
    // The job row carries the settings that run() otherwise passes by hand: name picks the
    // procedure, url the service and params the book. The user named in user_message receives the
    // notice of a failure.
    exec(QStringLiteral("insert into veltra_update (veltra_update_id, name, name_rus, url, params, user_message) "
                        "values (700, 'GetSprStdNsi', 'Страны', '%1', 'TpdCountry', 'Ann')")
             .arg(service.url()));
    session->Commit();
    std::unique_ptr<TpdVeltraUpdate> job(TPDObject::CreateById<TpdVeltraUpdate>(session, 700));
    ASSERT_TRUE(job->Run());
    EXPECT_EQ(count(QStringLiteral("select count(*) from country where kod = 'PL'")), 1);
    // An empty date_done would convert to 0 seconds, so a value above 0 proves that the successful
    // run was stamped.
    EXPECT_GT(valueOf(QStringLiteral("select date_done from veltra_update where veltra_update_id = 700")).toDateTime().toSecsSinceEpoch(), 0);

    // The ID field makes this reply refused, as in the case table above, so LT must not be stored.
    reply = dataSet(table(field(QStringLiteral("Kod"), QStringLiteral("LT")) + field(QStringLiteral("ID"), QStringLiteral("1"))));
    EXPECT_FALSE(job->Run());
    EXPECT_EQ(count(QStringLiteral("select count(*) from country where kod = 'LT'")), 0);
    EXPECT_TRUE(balloons().isEmpty());
    // The notice to the job's user outlives the failed run.
    EXPECT_EQ(count(QStringLiteral("select count(*) from veltra_message where user_get_id = %1 and gtype = 1 and info = "
                                   "'Обновление справочников' and content like 'Ошибка обновления.%Поле ID%'")
                        .arg(ann)),
              1);
}

// The job dialog offers the procedures in factory order, so this pins their places relative to
// SendHtml rather than their absolute numbers, which may shift as others are registered.
TEST_F(WebExchange, BothProceduresComeRightAfterTheWebPostInTheJobDialog)
{
    const TFlowUpdateFactory *f = TFlowUpdateFactory::Instance();
    // Stays at -1 if SendHtml is not registered, which the first assertion below turns into a
    // clear failure.
    int post = -1;
    for (int i = 0; i < f->Count(); ++i)
        if (f->Names(i) == QLatin1String("SendHtml"))
            post = i;
    ASSERT_GE(post, 0);
    // Both positions after post are read below, so the index post + 2 has to lie inside the list
    // before Names() and Items() are called with it.
    ASSERT_GT(f->Count(), post + 2);
    EXPECT_EQ(f->Names(post + 1), QStringLiteral("GetWebMessages"));
    EXPECT_EQ(f->Items(post + 1)->Caption, QStringLiteral("Получение Web-сообщений"));
    EXPECT_EQ(f->Names(post + 2), QStringLiteral("GetSprStdNsi"));
    EXPECT_EQ(f->Items(post + 2)->Caption, QStringLiteral("Обновление справочников"));
    EXPECT_EQ(f->Items(post + 2)->Revision, QStringLiteral("$Revision:1.21$"));
}
