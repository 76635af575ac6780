// System constants, common and per user, on an embedded database.
#include "sys_fixture.h"
#include "sys_functions.h"
#include "ui_service.h"
#include <QSqlQuery>
#include <QThread>

using SysConstants = SysDatabaseTest;

namespace {
// Reads the table with plain SQL, past the constants classes, so the checks see what was really
// stored. Each row becomes "indication/user_id/fvalue": a common value 10 reads "0/0/10". A NULL
// user_id would read as 0 too.
QStringList rows(TSDSession *s, const QString &kod)
{
    QSqlQuery q(s->DataConnection());
    // Indication 0 sorts before 1, so a common row comes ahead of a user's own. Own rows of two
    // users under one kod would have no fixed order.
    q.prepare(QStringLiteral("select indication, user_id, fvalue from constants where kod=:k order by indication"));
    q.bindValue(QStringLiteral(":k"), kod);
    q.exec();
    QStringList r;
    while (q.next())
        r << QStringLiteral("%1/%2/%3").arg(q.value(0).toInt()).arg(q.value(1).toLongLong()).arg(q.value(2).toString());
    s->Commit();
    return r;
}
} // namespace

TEST_F(SysConstants, CommonAndOwnValuesAndDeletionByAnEmptyValue)
{
    TSDSession *s = admin.get();
    TpdUserGroup *u = sysfx::addUser(s, QStringLiteral("VERA"));
    std::unique_ptr<TpdConstantsList> l(TpdConstantsList::CreateForUser(s, u->GetID()));
    // The third argument is the indication: 0 stores a common row with user 0, 1 a row of the
    // list's own user. A fourth argument of 1 stores the text scrambled.
    ASSERT_TRUE(l->SetValue(QStringLiteral("DATE_WORK"), QStringLiteral("01.02.2024"), 0, 0));
    ASSERT_TRUE(l->SetValue(QStringLiteral("DATE_WORK"), QStringLiteral("05.02.2024"), 1, 0));
    ASSERT_TRUE(l->SetValue(QStringLiteral("SECRET"), QStringLiteral("Тайна"), 0, 1));
    s->Commit();
    const QString uid = QString::number(u->GetID());
    EXPECT_EQ(rows(s, QStringLiteral("DATE_WORK")),
              (QStringList{QStringLiteral("0/0/01.02.2024"), QStringLiteral("1/") + uid + QStringLiteral("/05.02.2024")}));
    EXPECT_EQ(rows(s, QStringLiteral("SECRET")), QStringList{QStringLiteral("0/0/") + ScrambleText(QStringLiteral("Тайна"))});

    // A second list is used so that the values cannot come from what the first one holds in
    // memory. The lookup ignores the case of the name, and SECRET comes back readable.
    std::unique_ptr<TpdConstantsList> mine(TpdConstantsList::CreateForUser(s, u->GetID()));
    EXPECT_EQ(mine->GetValue(QStringLiteral("date_work"), 1), QStringLiteral("05.02.2024"));
    EXPECT_EQ(mine->GetValue(QStringLiteral("DATE_WORK"), 0), QStringLiteral("01.02.2024"));
    EXPECT_EQ(mine->GetValue(QStringLiteral("SECRET"), 0), QStringLiteral("Тайна"));
    std::unique_ptr<TpdConstantsList> common(TpdConstantsList::CreateCommon(s));
    // A common list does not answer for indication 1 with the common value 01.02.2024; the result
    // is empty.
    EXPECT_EQ(common->GetValue(QStringLiteral("DATE_WORK"), 1), QString());

    // Only own rows of another user: CreateByKod makes a new object.
    std::unique_ptr<TpdConstantsList> other(TpdConstantsList::CreateForUser(s, u->GetID()));
    ASSERT_TRUE(other->SetValue(QStringLiteral("OWN_ONLY"), QStringLiteral("x"), 1, 0));
    s->Commit();
    std::unique_ptr<TpdConstants> byKod(TpdConstants::CreateByKod(s, QStringLiteral("own_only")));
    EXPECT_FALSE(byKod->HasID());
    EXPECT_EQ(byKod->Value(), QString());
    // DATE_WORK has both kinds of row, and the common one is returned, not VERA's 05.02.2024.
    std::unique_ptr<TpdConstants> common2(TpdConstants::CreateByKod(s, QStringLiteral("date_work")));
    EXPECT_EQ(common2->Value(), QStringLiteral("01.02.2024"));

    // The date 00.00.0000 counts as empty, so it deletes VERA's own row and leaves the common one.
    ASSERT_TRUE(mine->SetValue(QStringLiteral("DATE_WORK"), QStringLiteral("00.00.0000"), 1, 0));
    // An empty value for a name that has no row succeeds and adds nothing.
    ASSERT_TRUE(mine->SetValue(QStringLiteral("NEVER"), QString(), 0, 0));
    s->Commit();
    EXPECT_EQ(rows(s, QStringLiteral("DATE_WORK")), QStringList{QStringLiteral("0/0/01.02.2024")});
    EXPECT_EQ(rows(s, QStringLiteral("NEVER")), QStringList());
}

TEST_F(SysConstants, RowTakenByAnotherUserIsReportedAndKeepsTheOldValue)
{
    TSDSession *s = admin.get();
    {
        std::unique_ptr<TpdConstantsList> l(TpdConstantsList::CreateCommon(s));
        ASSERT_TRUE(l->SetValue(QStringLiteral("MAX_MDIWINDOWS"), QStringLiteral("10"), 0, 0));
        s->Commit();
    }
    // This list has to be created before the other session writes, because the refusal below
    // depends on it still holding 10.
    std::unique_ptr<TpdConstantsList> mine(TpdConstantsList::CreateCommon(s));
    QThread::msleep(20);
    {
        // Another user changes the row after this one read it.
        std::unique_ptr<TSDSession> other(sysfx::connect(path, QStringLiteral("OTHER")));
        std::unique_ptr<TpdConstantsList> theirs(TpdConstantsList::CreateCommon(other.get()));
        ASSERT_TRUE(theirs->SetValue(QStringLiteral("MAX_MDIWINDOWS"), QStringLiteral("7"), 0, 0));
        // The change is committed, so the refusal below comes from the row having changed since it
        // was read, not from a transaction still open.
        other->Commit();
    }

    // Has to exist before the refused save, as the message is looked for in its records.
    ScriptedUi ui;
    EXPECT_FALSE(mine->SetValue(QStringLiteral("MAX_MDIWINDOWS"), QStringLiteral("5"), 0, 0));
    // After the refusal the list keeps the 10 it read: neither the rejected 5 nor the other
    // session's 7.
    EXPECT_EQ(mine->GetValue(QStringLiteral("MAX_MDIWINDOWS"), 0), QStringLiteral("10"));
    ASSERT_EQ(ui.records.size(), 1);
    EXPECT_EQ(ui.records[0].caption, QStringLiteral("Сохранение констант"));
    EXPECT_EQ(ui.records[0].text,
              QStringLiteral("Невозможно сохранить константу MAX_MDIWINDOWS\nКонстанта заблокирована другим пользователем"));
    // Deleting by an empty value is refused in the same way. It comes after the check of the
    // record count, which a further message would upset.
    EXPECT_FALSE(mine->SetValue(QStringLiteral("MAX_MDIWINDOWS"), QString(), 0, 0));
    // Must come before rows(), which ends with a commit.
    s->Rollback();
    EXPECT_EQ(rows(s, QStringLiteral("MAX_MDIWINDOWS")), QStringList{QStringLiteral("0/0/7")});

    // A fresh list starts from the current 7, so the same save of 5 now passes.
    std::unique_ptr<TpdConstantsList> again(TpdConstantsList::CreateCommon(s));
    EXPECT_TRUE(again->SetValue(QStringLiteral("MAX_MDIWINDOWS"), QStringLiteral("5"), 0, 0));
    s->Commit();
    EXPECT_EQ(rows(s, QStringLiteral("MAX_MDIWINDOWS")), QStringList{QStringLiteral("0/0/5")});
}
