// Messages between users on a real database: who a message reaches and who
// becomes the owner of a recipient row.
#include "books_fixture.h"
#include "fw_sql_script.h"
#include "sprstd_pd_veltra_message.h"

namespace {

// The fixture for messages. The base brings the database, the session and the book users; this
// class adds the message tables and helpers that build groups and read back who received a
// message.
class Messages : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdVeltraMessage::staticMetaObject, &TpdVeltraMessageRecipient::staticMetaObject,
                      &TpdUserMessage::staticMetaObject});
    }

    // The base goes first because wipe works on what it sets up. Recipient rows are deleted before
    // the messages they point to; users and groups are not wiped here.
    void SetUp() override
    {
        BooksTest::SetUp();
        wipe({"veltra_message_recipient", "veltra_message", "user_message"});
    }

    // Finds a user or group by name and creates it only when it is absent, so a repeated name
    // makes no duplicate. The group flag has no effect on an entry that already exists. The result
    // is borrowed from the list, which has to outlive it.
    TpdUserGroup *user(TpdUserGroupList *all, const QString &name, bool group = false)
    {
        TpdUserGroup *u = all->FindByName(name);
        if (!u) {
            u = all->New();
            u->SetName(name);
            if (group)
                u->SetGType(QStringLiteral("1"));
            u->Save();
        }
        return u;
    }

    // A member may itself be a group, which is how nesting is built. The row is saved but not
    // committed.
    void addMember(TpdUserGroup *group, TpdUserGroup *member)
    {
        TpdUserGroupMember m(session);
        m.SetGroupID(group->GetID());
        m.SetMemberID(member->GetID());
        m.Save();
    }

    // Follows the recipient rows of one message to the users' names. Sorting makes the result
    // independent of the order in which the rows were written.
    QStringList recipientsOf(TObjectID message)
    {
        std::unique_ptr<TpdVeltraMessageRecipientList> l(TPDListCreate<TpdVeltraMessageRecipientList>::Where(
            session, QStringLiteral("veltra_message_id=%1").arg(message)));
        QStringList names;
        for (int i = 0; i < l->Count(); ++i)
            names << l->Items(i)->UserRecipient()->Name();
        names.sort();
        return names;
    }
};

TEST_F(Messages, GroupMessageReachesItsActiveUsersThroughNestedGroups)
{
    std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(session));
    TpdUserGroup *cashiers = user(all.get(), QStringLiteral("Кассиры"), true);
    TpdUserGroup *seniors = user(all.get(), QStringLiteral("Старшие"), true);
    TpdUserGroup *active = user(all.get(), QStringLiteral("Вера"));
    TpdUserGroup *gone = user(all.get(), QStringLiteral("Уволенный"));
    TpdUserGroup *nested = user(all.get(), QStringLiteral("Глеб"));
    // The user stays a member of the group below, so only this status can keep the message from
    // reaching him.
    gone->Status()->SetValueIndex(TpdUserGroup::stDeleted);
    gone->Save();
    addMember(cashiers, active);
    addMember(cashiers, gone);
    addMember(cashiers, seniors);
    // Глеб belongs to Старшие alone, so a message to Кассиры reaches him only through the inner
    // group.
    addMember(seniors, nested);
    session->Commit();

    const TObjectID toGroup = SendGroupMessage(session, QStringLiteral("Экспорт"), QStringLiteral("Готово"), 0,
                                               cashiers->GetID(), dt::encodeDate(2024, 5, 6), 3);
    const TObjectID toUser = SendGroupMessage(session, QStringLiteral("Лично"), QString(), 1, active->GetID(), 0, 0);
    const TObjectID toNobody = SendGroupMessage(session, QStringLiteral("Никому"), QString(), 1, 987654, 0, 0);
    session->Commit();

    // The groups themselves get no recipient row, and neither does the deleted user.
    EXPECT_EQ(recipientsOf(toGroup), (QStringList{QStringLiteral("Вера"), QStringLiteral("Глеб")}));
    EXPECT_EQ(recipientsOf(toUser), QStringList{QStringLiteral("Вера")});
    std::unique_ptr<TpdVeltraMessage> m(TPDObject::CreateById<TpdVeltraMessage>(session, toGroup));
    EXPECT_EQ(m->Info(), QStringLiteral("Экспорт"));
    EXPECT_EQ(m->Content(), QStringLiteral("Готово"));
    EXPECT_EQ(m->DatReceive(), dt::encodeDate(2024, 5, 6));
    EXPECT_EQ(m->Sign(), 3);
    // No sending time was passed: SendGroupMessage fills it in.
    EXPECT_GT(m->Dat(), 0.0);
    // The message keeps the addressee it was sent to, the group, while the people are in the
    // recipient rows.
    EXPECT_EQ(m->UserGet()->Name(), QStringLiteral("Кассиры"));
    std::unique_ptr<TpdVeltraMessage> lost(TPDObject::CreateById<TpdVeltraMessage>(session, toNobody));
    EXPECT_EQ(lost->UserGetId(), -1) << "an unknown addressee: the user -1";
}

TEST_F(Messages, ReaderBecomesTheOwnerAndReadMessagesAreNotFoundAgain)
{
    std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(session));
    TpdUserGroup *ann = all->FindByName(QStringLiteral("Ann"));
    SendGroupMessage(session, QStringLiteral("Первое"), QStringLiteral("текст 1"), 2, ann->GetID(), 0, 0);
    SendGroupMessage(session, QStringLiteral("Второе"), QStringLiteral("текст 2"), 0, ann->GetID(), 0, 0);
    session->Commit();

    // Lists the titles that the FindMessage script returns for Ann. The query comes back already
    // on its first row, so isValid() is tested before next().
    auto unread = [&] {
        QStringList r;
        QSqlQuery *q = OpenSQLScript(session, &TpdVeltraMessageRecipient::staticMetaObject,
                                     QStringLiteral("FindMessage"), QStringLiteral("UserID"), ann->GetID());
        for (; q->isValid(); q->next())
            r << q->value(QStringLiteral("INFO")).toString();
        q->finish();
        return r;
    };
    ASSERT_EQ(unread(), (QStringList{QStringLiteral("Первое"), QStringLiteral("Второе")}));
    // Both a null and an empty owner count as none.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from veltra_message_recipient where owner is not null "
                                     "and owner<>''"))
                  .toInt(),
              0)
        << "unread rows have no owner";

    std::unique_ptr<TpdVeltraMessageRecipientList> rows(TPDListCreate<TpdVeltraMessageRecipientList>::All(session));
    // The ID decides when both messages have the same time, so that row 0 is the first one sent.
    rows->Sort(QStringLiteral("VeltraMessage.Dat;ID"));
    TpdVeltraMessageRecipient *first = rows->Items(0);
    // Setting the date of the recipient row is what marks it as read; after this FindMessage no
    // longer returns it.
    first->SetDat(dt::now());
    first->Save();
    session->Commit();
    EXPECT_EQ(unread(), QStringList{QStringLiteral("Второе")});
    // Loaded anew by ID, so the owner is checked on a second object and not on the one just saved.
    std::unique_ptr<TpdVeltraMessageRecipient> again(
        TPDObject::CreateById<TpdVeltraMessageRecipient>(session, first->GetID()));
    EXPECT_EQ(again->GetOwner(), ann->Name());
    // Without this the comparison above would also pass with two empty names.
    EXPECT_FALSE(ann->Name().isEmpty());
    EXPECT_EQ(again->VeltraMessage()->Gtype(), 2);
}

TEST_F(Messages, UserMessageRoundTrips)
{
    TpdUserMessage m(session);
    m.SetUserName(QStringLiteral("Bob"));
    m.SetInfo(QStringLiteral("Тема"));
    m.SetContent(QStringLiteral("Текст"));
    m.SetGtype(1);
    m.Save();
    session->Commit();
    // The values are compared on a second object loaded by ID, not on the one they were set in.
    std::unique_ptr<TpdUserMessage> again(TPDObject::CreateById<TpdUserMessage>(session, m.GetID()));
    EXPECT_EQ(again->UserName(), QStringLiteral("Bob"));
    EXPECT_EQ(again->Info(), QStringLiteral("Тема"));
    EXPECT_EQ(again->Content(), QStringLiteral("Текст"));
    EXPECT_EQ(again->Gtype(), 1);
}

} // namespace
