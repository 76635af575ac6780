// How an exchange job tells what happened: a balloon when it names nobody,
// one internal message for the users of the group it names, and the report
// mailed to its mailing list, on success only when it asks for more than
// failures. Shown with the sending of exchange files, run from a job record.
#include "codepage.h"
#include "flow_pd_mail_export.h"
#include "smtp_peer.h"
#include "sprstd_pd_org.h"
#include "xml_send_fixture.h"

using namespace exchfx;

namespace {

// Adds users, groups, mailing lists and stored jobs to the sending fixture. Every user or group
// made here needs a name starting with 'Обмен ', because SetUp() finds leftovers by that prefix.
class ExchangeNotice : public XmlSendTest
{
protected:
    void SetUp() override
    {
        XmlSendTest::SetUp();
        const QString ours = QStringLiteral("(select group_id from user_groups where name starting with 'Обмен ')");
        // Memberships go first: they are found through the groups' names, and once the groups are
        // deleted the subquery would return no ids. Both the member and the group side are
        // covered, since a group can be a member too.
        exec(QStringLiteral("delete from user_group_members where member_id in %1 or group_id in %1").arg(ours));
        exec(QStringLiteral("delete from user_groups where name starting with 'Обмен '"));
        session->Commit();
    }
    // Makes a user, or a group when Group is true, and saves it at once so that addMember() can
    // link its id. The tests keep All alive for as long as they use the returned pointers.
    TpdUserGroup *user(TpdUserGroupList *All, const QString &Name, bool Group = false)
    {
        TpdUserGroup *u = All->New();
        u->SetName(Name);
        if (Group)
            u->SetGType(QStringLiteral("1"));
        u->Save();
        return u;
    }
    // Member may itself be a group, which is how the test nests one group in another.
    void addMember(TpdUserGroup *Group, TpdUserGroup *Member)
    {
        TpdUserGroupMember m(session);
        m.SetGroupID(Group->GetID());
        m.SetMemberID(Member->GetID());
        m.Save();
    }
    // A job of SendXml for this folder and service, stored as an administrator
    // keeps it; loaded back.
    std::unique_ptr<TpdVeltraUpdate> sendJob(const QString &Url, const QString &UserMessage, TObjectID MailList = 0,
                                             bool OnlyError = false)
    {
        // The id is fixed, so an earlier job row has to be deleted before this is called again.
        // The strings go into the SQL text as they are and must not contain an apostrophe.
        exec(QStringLiteral("insert into veltra_update (veltra_update_id, name, name_rus, ftype, type_proc, url, path, "
                            "user_message, mail_export_id, only_error) values (880001, 'SendXml', 'Отправка', 0, 2, '%1', "
                            "'%2', '%3', %4, %5)")
                 .arg(Url, out, UserMessage)
                 .arg(MailList)
                 .arg(OnlyError ? 1 : 0));
        session->Commit();
        return std::unique_ptr<TpdVeltraUpdate>(TPDObject::CreateById<TpdVeltraUpdate>(session, 880001));
    }
    // Stores a mailing list that points to the SMTP peer on Port and returns its id, which is all
    // a job needs to refer to it.
    TObjectID mailList(quint16 Port)
    {
        TpdFlowMailExport m(session);
        m.SetSmtpHost(QStringLiteral("127.0.0.1"));
        m.SetSmtpPort(Port);
        m.SetAddress(QStringLiteral("boss@firm.ru"));
        m.SetFromMail(QStringLiteral("robot@firm.ru"));
        m.SetSubject(QStringLiteral("Обмен"));
        m.SetAllowPlainText(1);
        m.SetTimeOut(5000);
        m.Save();
        session->Commit();
        return m.GetID();
    }
    // Reads through a second session, which does not see uncommitted rows, so the recipients are
    // found only if the job has committed its message.
    static QStringList recipientsOfMessages()
    {
        std::unique_ptr<TSDSession> other(open());
        std::unique_ptr<QSqlQuery> q(other->CreateQuery());
        other->ExecSQL(q.get(), QStringLiteral("select g.name from veltra_message_recipient r join user_groups g on "
                                               "g.group_id = r.user_recipient_id order by g.name"),
                       nullptr, nullptr);
        QStringList names;
        // The query already stands on its first row after ExecSQL(), so the loop tests that row
        // before moving on. With no rows the list stays empty.
        for (bool row = q->isValid(); row; row = other->NextRow(q.get()))
            names << q->value(0).toString();
        // The unique_ptr gives the query up here, so it is not deleted a second time; it would
        // delete it only if something above threw.
        other->ReleaseQuery(q.release());
        return names;
    }
};

} // namespace

// Runs the same kind of job twice, first with no group and then with one, and checks that each run
// uses one channel and leaves the other empty.
TEST_F(ExchangeNotice, AJobNamingNobodyShowsABalloonAndOneNamingAGroupLeavesOneMessageForItsUsers)
{
    useShippedStore(); // the scheduler's completion script
    SoapServiceFake service(answering(QStringLiteral("<ok/>")));
    exportFile(QStringLiteral("ExportDocToXml_1_AB.xml"));
    std::unique_ptr<TpdVeltraUpdate> job(sendJob(service.url(), QString()));
    EXPECT_TRUE(job->Run());
    EXPECT_EQ(balloons(), QStringList{QStringLiteral("Отправка документов на Web-сервис|Документы успешно отправлены|1")});
    EXPECT_EQ(storedMessages(), QStringList());
    // The successful run must also have stamped its job row as done.
    EXPECT_TRUE(valueOf(QStringLiteral("select date_done from veltra_update where veltra_update_id = 880001")).toDateTime().isValid());

    std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(session));
    TpdUserGroup *office = user(all.get(), QStringLiteral("Обмен Офис"), true);
    TpdUserGroup *night = user(all.get(), QStringLiteral("Обмен Ночь"), true);
    TpdUserGroup *vera = user(all.get(), QStringLiteral("Обмен Вера"));
    TpdUserGroup *gone = user(all.get(), QStringLiteral("Обмен Уволен"));
    TpdUserGroup *gleb = user(all.get(), QStringLiteral("Обмен Глеб"));
    // This user stays a member of the group but is marked deleted, and so must receive nothing.
    gone->Status()->SetValueIndex(TpdUserGroup::stDeleted);
    gone->Save();
    // The office group holds Вера, the deleted user and the night group, which in turn holds Глеб.
    // The expected recipients are thus Вера and Глеб: nested groups are opened, and neither group
    // is a recipient itself.
    addMember(office, vera);
    addMember(office, gone);
    addMember(office, night);
    addMember(night, gleb);
    session->Commit();
    // Makes room for the second job, which is inserted under the same id.
    exec(QStringLiteral("delete from veltra_update"));
    // Drops the first run's balloon, so that the empty list expected below speaks of the second
    // run alone.
    ui->clear();
    exportFile(QStringLiteral("ExportDocToXml_2_AB.xml"));
    job = sendJob(service.url(), QStringLiteral("Обмен Офис"));
    EXPECT_TRUE(job->Run());
    EXPECT_EQ(balloons(), QStringList());
    // The stored text ends with a full stop, unlike the balloon's. The last part is 0 for this
    // success and 1 for the failure below.
    EXPECT_EQ(storedMessages(), QStringList{QStringLiteral("Отправка документов на Web-сервис|Документы успешно отправлены.|0")});
    EXPECT_EQ(recipientsOfMessages(), (QStringList{QStringLiteral("Обмен Вера"), QStringLiteral("Обмен Глеб")}));

    // A failure is a message of its own kind, kept although the run failed.
    exportFile(QStringLiteral("ExportDocToXml_3_A_B.xml"));
    // The same job object runs again, now meeting a file name with one underscore too many: 3_A_B
    // where 1_AB and 2_AB were accepted.
    EXPECT_FALSE(job->Run());
    const QStringList stored = storedMessages();
    // The success message is still there, so the failure makes two. An ASSERT is used because
    // last() needs a list that is not empty.
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored.last().startsWith(QStringLiteral("Отправка документов на Web-сервис|Ошибка отправления документов. "
                                                        "Неверное имя файла ")));
    EXPECT_TRUE(stored.last().endsWith(QStringLiteral("|1")));
}

// Three runs against one SMTP peer: a success that must send nothing, a failure that must be
// mailed, and a success mailed because every report was asked for.
TEST_F(ExchangeNotice, OnlyErrorMailsTheFailureReportAndNotTheSuccess)
{
    // Declared before the peer that fills it, so it outlives the peer.
    flowfx::Heard heard;
    flowfx::LocalPeer smtp(flowfx::smtpServer(heard));
    const TObjectID list = mailList(smtp.port());
    SoapServiceFake service(answering(QStringLiteral("<ok/>")));
    std::unique_ptr<TpdOrg> own(TPDObject::CreateById<TpdOrg>(session, addOrg(QStringLiteral("ООО Ромашка"), QStringLiteral("RM"))));
    // An empty name would make the later check of the organisation line pass without proving
    // anything.
    ASSERT_FALSE(own->Name().isEmpty());
    ASSERT_TRUE(SetCurrentOrg(session, own.get()));
    session->Commit();

    exportFile(QStringLiteral("ExportDocToXml_1_AB.xml"));
    EXPECT_TRUE(run(QStringLiteral("SendXml"), service.url(), 0, list, true));
    // Not a single SMTP command was received, so the job did not even begin a mail conversation.
    EXPECT_TRUE(heard.commands.isEmpty());

    exportFile(QStringLiteral("ExportDocToXml_2_A_B.xml"));
    EXPECT_FALSE(run(QStringLiteral("SendXml"), service.url(), 0, list, true));
    ASSERT_FALSE(heard.data.isEmpty());
    // The letter is compared as windows-1251 bytes, the form in which it arrives. The expected
    // text stops after the time label because the time itself differs from run to run.
    const QByteArray failure = toWin1251(QStringLiteral("Ошибка отправки документов\r\nПроизошла ошибка:\r\nНеверное имя файла ") +
                                         QDir(out).filePath(QStringLiteral("ExportDocToXml_2_A_B.xml")) +
                                         QStringLiteral("\r\nВремя: "));
    EXPECT_TRUE(heard.data.contains(failure)) << heard.data.toStdString();
    EXPECT_TRUE(heard.data.contains(toWin1251(QStringLiteral("\r\nОрганизация: ") + own->Name() + QStringLiteral("\r\n"))));
    // Only the labels are checked for these three, not the values after them. The literals are
    // UTF-8 and are converted before the comparison.
    for (const char *line : {"\r\nОфис: ", "\r\nАдрес: ", "\r\nСотрудник: "})
        EXPECT_TRUE(heard.data.contains(toWin1251(QString::fromUtf8(line)))) << line;
    // No package was made this time: nothing is attached.
    EXPECT_FALSE(heard.data.contains("Content-Disposition: attachment"));

    // Asked for every report, a success mails the archived package.
    QFile::remove(QDir(out).filePath(QStringLiteral("ExportDocToXml_2_A_B.xml")));
    // Emptied in place, so the peer goes on filling the same object and the failure letter cannot
    // satisfy the checks below.
    heard = flowfx::Heard();
    exportFile(QStringLiteral("ExportDocToXml_3_AB.xml"));
    EXPECT_TRUE(run(QStringLiteral("SendXml"), service.url(), 0, list, false));
    EXPECT_TRUE(heard.data.contains(toWin1251(QStringLiteral("Отправка документов\r\n\r\nВремя: "))));
    // The attachment carries the exchange file's name with .zip in place of .xml, encoded the way
    // a mail header requires.
    EXPECT_TRUE(heard.data.contains("filename=\"" + EncodeHeaderWords(QStringLiteral("ExportDocToXml_3_AB.zip")) + "\""));
}
