// The login core on an embedded database: refusals, password migration,
// identifier settings, developer mode.
#include "fw_main_session.h"
#include "sys_fixture.h"
#include "sys_register.h"
#include "ui_service.h"
#include "sys_functions.h"
#include "sys_login.h"
#include "veltra_error.h"
#include <QPointer>
#include <QSqlQuery>

namespace {
// Logs in with a new session; returns the refusal text, empty on success.
QString tryLogin(const QString &path, const QString &name, const QString &password, QPointer<TDMSession> &session)
{
    // The session goes back through a QPointer, which turns null when the object is deleted, so a
    // caller can see that a refused login freed it. After a successful login the caller has to
    // call Logout and delete the session.
    session = sysfx::connect(path);
    try {
        LoginUser(session, name, password);
    } catch (const EVeltraError &e) {
        return e.message();
    }
    return QString();
}

// Reads the column by SQL, past the objects and whatever they hold in memory. A missing row gives
// an empty string, just as an empty column does.
QString storedPassword(TSDSession *s, TObjectID id)
{
    QSqlQuery q(s->DataConnection());
    q.exec(QStringLiteral("select fpassword from user_groups where group_id=") + QString::number(id));
    q.next();
    return q.value(0).toString();
}
} // namespace

using SysLogin = SysDatabaseTest;

// Each account is refused for a different reason, and the last part logs in properly to show that
// the refusals left nothing behind.
TEST_F(SysLogin, RefusalsGiveTheirTextsAndFreeTheSession)
{
    sysfx::addUser(admin.get(), QStringLiteral("ANNA"), QStringLiteral("pw"));
    sysfx::addUser(admin.get(), QStringLiteral("NOPASS"));
    sysfx::addUser(admin.get(), QStringLiteral("BLOCKED8"), QStringLiteral("pw"), QStringLiteral("8"));
    TpdUserGroup *deleted = sysfx::addUser(admin.get(), QStringLiteral("GONE"), QStringLiteral("pw"));
    // The login of a deleted user must answer that he is blocked, and not as for a name that was
    // never there.
    deleted->Delete();
    TpdUserGroup *locked = sysfx::addUser(admin.get(), QStringLiteral("LOCKED"), QStringLiteral("pw"));
    // BLOCKED8 and LOCKED come to the same refusal in two ways: the first by the value 8 given to
    // addUser, the second by its status.
    locked->Status()->SetValueIndex(TpdUserGroup::stBlocked);
    locked->Save();
    // The group gets a password and the case below gives the right one, so the refusal can only
    // come from its being a group.
    TpdUserGroup *grp = sysfx::group(admin.get(), QStringLiteral("CASHIERS"));
    grp->SetPasswordText(QStringLiteral("pw"));
    grp->Save();
    // Every login uses a session of its own, which does not see these rows before they are
    // committed.
    admin->Commit();

    // An unknown name, a wrong password and a group share one text, so the answer does not tell
    // which of them it was. Only a missing password and a blocked user have texts of their own.
    struct Case { QString name, password, text; } cases[] = {
        {QStringLiteral("NOBODY"), QStringLiteral("pw"), kLoginRefusedText},
        {QStringLiteral("ANNA"), QStringLiteral("wrong"), kLoginRefusedText},
        {QStringLiteral("ANNA"), QString(), kLoginRefusedText},
        {QStringLiteral("NOPASS"), QString(), kNoPasswordText},
        {QStringLiteral("CASHIERS"), QStringLiteral("pw"), kLoginRefusedText},
        {QStringLiteral("BLOCKED8"), QStringLiteral("pw"), kUserBlockedText},
        {QStringLiteral("GONE"), QStringLiteral("pw"), kUserBlockedText},
        {QStringLiteral("LOCKED"), QStringLiteral("pw"), kUserBlockedText},
    };
    for (const Case &c : cases) {
        QPointer<TDMSession> s;
        EXPECT_EQ(tryLogin(path, c.name, c.password, s), c.text) << c.name.toStdString();
        EXPECT_TRUE(s.isNull()) << "the refused session is freed: " << c.name.toStdString();
        // A refused session must not stay registered either, as the global pointer would then lead
        // to a freed object.
        EXPECT_EQ(MainSession(), nullptr);
    }

    QPointer<TDMSession> s;
    // The case of both name and password is turned round against the stored ones: neither counts.
    // The session then carries the name as ANNA, not as typed.
    EXPECT_EQ(tryLogin(path, QStringLiteral("anna"), QStringLiteral("PW"), s), QString());
    ASSERT_FALSE(s.isNull());
    EXPECT_EQ(MainSession(), s.data());
    EXPECT_EQ(s->UserName, QStringLiteral("ANNA"));
    ASSERT_TRUE(LoginContext().User);
    EXPECT_EQ(LoginContext().User->Name(), QStringLiteral("ANNA"));
    // Logout comes before the deletion, so that the login context is cleared while the session
    // still exists.
    Logout();
    delete s.data();
}

TEST_F(SysLogin, OlderPasswordFormIsAcceptedOnceAndReplacedByTheHash)
{
    TpdUserGroup *u = sysfx::addUser(admin.get(), QStringLiteral("PETR"));
    // The older form encodes name, blank and password as one text. It is stored in mixed case and
    // the login below types small letters, so case must not matter for this form either.
    u->SetPassword(EncodePassword(QStringLiteral("PETR Secret")));
    u->Save();
    admin->Commit();

    QPointer<TDMSession> s;
    ASSERT_EQ(tryLogin(path, QStringLiteral("petr"), QStringLiteral("secret"), s), QString());
    // Read through the admin session, not the one that logged in, so the new value is seen only if
    // the login committed it.
    const QString stored = storedPassword(admin.get(), u->GetID());
    EXPECT_TRUE(IsPasswordHash(stored)) << stored.toStdString();
    // The hash covers the same text as the older form, but in capitals: PETR, a blank and SECRET.
    EXPECT_TRUE(VerifyPasswordHash(stored, QStringLiteral("PETR SECRET")));
    Logout();
    delete s.data();

    // The hash now logs him in; the older form no longer matches anything stored.
    ASSERT_EQ(tryLogin(path, QStringLiteral("PETR"), QStringLiteral("Secret"), s), QString());
    Logout();
    delete s.data();
    // Neither Logout nor delete follows, because a refused login frees its session itself.
    EXPECT_EQ(tryLogin(path, QStringLiteral("PETR"), QStringLiteral("other"), s), kLoginRefusedText);
}

TEST_F(SysLogin, IdentifierSettingsComeFromTheCommonRowsOnly)
{
    TpdUserGroup *u = sysfx::addUser(admin.get(), QStringLiteral("OLGA"), QStringLiteral("pw"));
    {
        // Both settings are stored twice: 7 and 1 in the common rows, 99 and 2 in the rows of
        // OLGA. Had the login read her own rows, the increment would be 99 and the mode 2.
        std::unique_ptr<TpdConstantsList> l(TpdConstantsList::CreateForUser(admin.get(), u->GetID()));
        ASSERT_TRUE(l->SetValue(QStringLiteral("INC_OBJECT_ID"), QStringLiteral("7"), 0, 0));
        ASSERT_TRUE(l->SetValue(QStringLiteral("USE_SEPARETE_ID"), QStringLiteral("1"), 0, 0));
        ASSERT_TRUE(l->SetValue(QStringLiteral("INC_OBJECT_ID"), QStringLiteral("99"), 1, 0));
        ASSERT_TRUE(l->SetValue(QStringLiteral("USE_SEPARETE_ID"), QStringLiteral("2"), 1, 0));
        admin->Commit();
    }
    QPointer<TDMSession> s;
    ASSERT_EQ(tryLogin(path, QStringLiteral("OLGA"), QStringLiteral("pw"), s), QString());
    // The increment is in place right after LoginUser; the mode is checked once LoginAndSetUp has
    // run too.
    EXPECT_EQ(IDAllocation().Increment, 7);
    LoginAndSetUp();
    EXPECT_EQ(IDAllocation().Mode, 1);
    Logout();
    delete s.data();
}

TEST_F(SysLogin, DeveloperModeIsOpenToAdministratorsOnlyAndItsPasswordIsStoredHashed)
{
    TpdUserGroup *boss = sysfx::addUser(admin.get(), QStringLiteral("BOSS"), QStringLiteral("pw"));
    TpdUserGroup *clerk = sysfx::addUser(admin.get(), QStringLiteral("CLERK"), QStringLiteral("pw"));
    // CLERK is a direct member of ACCOUNTANT. BOSS gets to ADMINISTRATORS only by way of SENIORS,
    // which separates the checks for direct membership from those that follow nested groups.
    sysfx::addMember(admin.get(), sysfx::group(admin.get(), QStringLiteral("ACCOUNTANT")), clerk);
    sysfx::addMember(admin.get(), sysfx::group(admin.get(), QStringLiteral("EVERYONE")), clerk);
    TpdUserGroup *inner = sysfx::group(admin.get(), QStringLiteral("SENIORS"));
    sysfx::addMember(admin.get(), sysfx::group(admin.get(), QStringLiteral("ADMINISTRATORS")), inner);
    sysfx::addMember(admin.get(), inner, boss);

    QPointer<TDMSession> s;
    ASSERT_EQ(tryLogin(path, QStringLiteral("CLERK"), QStringLiteral("pw"), s), QString());
    EXPECT_TRUE(IsAccountant());
    EXPECT_FALSE(IsAdministrator());
    try {
        SetDeveloperMode(true);
        // Without this line the test would pass when no error is raised at all, since the text is
        // compared only in the handler.
        ADD_FAILURE() << "a non-administrator turned the developer mode on";
    } catch (const EVeltraError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Режим разработчика доступен только администраторам."));
    }
    // A refused attempt must leave the mode off and the rights as they were.
    EXPECT_FALSE(DeveloperMode());
    EXPECT_FALSE(IsAdministrator());
    Logout();
    delete s.data();

    // BOSS is an administrator through a nested group only.
    ASSERT_EQ(tryLogin(path, QStringLiteral("BOSS"), QStringLiteral("pw"), s), QString());
    // Only direct membership counts here, so the answer is no for BOSS. Setting the developer
    // password and the mode still works for him, as these accept nested groups.
    EXPECT_FALSE(IsAdministrator());
    ASSERT_TRUE(SetDeveloperPassword(QStringLiteral("Dev-42")));
    QSqlQuery q(admin->DataConnection());
    q.exec(QStringLiteral("select fvalue from constants where kod='DEVELOPER_PASSWORD'"));
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(IsPasswordHash(q.value(0).toString()));
    EXPECT_FALSE(q.value(0).toString().contains(QStringLiteral("Dev-42")));
    try {
        // The last digit differs as well as the case, so the password is wrong whether or not case
        // counts.
        SetDeveloperMode(true, QStringLiteral("dev-41"));
        ADD_FAILURE() << "a wrong developer password was accepted";
    } catch (const EVeltraError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Неверный пароль."));
    }
    EXPECT_FALSE(DeveloperMode());
    SetDeveloperMode(true, QStringLiteral("Dev-42"));
    EXPECT_TRUE(DeveloperMode());
    // For BOSS this was false a few steps above. The developer mode makes the difference, and
    // Logout has to take it away again.
    EXPECT_TRUE(IsAdministrator());
    Logout();
    EXPECT_FALSE(DeveloperMode());
    delete s.data();
}

TEST_F(SysLogin, UnknownNameCostsAsMuchAsAWrongPassword)
{
    sysfx::addUser(admin.get(), QStringLiteral("ANNA"), QStringLiteral("pw"));
    // Takes the difference of a running counter around one login, so the derivations made while
    // the user was added do not count.
    auto derivationsOf = [&](const QString &name, const QString &password) {
        const int before = PasswordKeyDerivations();
        QPointer<TDMSession> s;
        EXPECT_EQ(tryLogin(path, name, password, s), kLoginRefusedText) << name.toStdString();
        return PasswordKeyDerivations() - before;
    };
    const int wrong = derivationsOf(QStringLiteral("ANNA"), QStringLiteral("nope"));
    EXPECT_EQ(wrong, 1);
    // An unknown name has no stored hash to compare with, and still one derivation must run;
    // otherwise a quicker answer would tell that the name does not exist.
    EXPECT_EQ(derivationsOf(QStringLiteral("NOBODY"), QStringLiteral("nope")), wrong);
    EXPECT_EQ(derivationsOf(QStringLiteral("EVERYONE"), QString()), wrong) << "a group without a password";
}

// Nobody claims a user who has no password by logging in first with his
// name, and an empty password opens no account, whatever is stored (the
// stored form of an empty password included).
TEST_F(SysLogin, NeitherAMissingNorAnEmptyPasswordLetsAnybodyIn)
{
    TpdUserGroup *u = sysfx::addUser(admin.get(), QStringLiteral("NEWBIE"));
    TpdUserGroup *e = sysfx::addUser(admin.get(), QStringLiteral("EMPTY"));
    // EMPTY has something stored, the form of an empty password, while NEWBIE has nothing. So the
    // first gets the usual refusal and the second the text about the missing password.
    e->SetPasswordText(QString());
    e->Save();
    admin->Commit();
    ScriptedUi ui;
    struct Case { QString name, password, text; } cases[] = {
        {QStringLiteral("newbie"), QString(), kNoPasswordText},
        {QStringLiteral("newbie"), QStringLiteral("whatever"), kNoPasswordText},
        {QStringLiteral("EMPTY"), QString(), kLoginRefusedText},
    };
    for (const Case &c : cases) {
        QPointer<TDMSession> s;
        EXPECT_EQ(tryLogin(path, c.name, c.password, s), c.text) << c.name.toStdString();
        EXPECT_EQ(MainSession(), nullptr);
    }
    EXPECT_TRUE(ui.records.isEmpty()) << "nobody is asked to set a password";
    // The two attempts with the name NEWBIE must not have stored a password for him, neither the
    // empty one nor the one typed.
    EXPECT_TRUE(storedPassword(admin.get(), u->GetID()).isEmpty());
    // The same rule on another way in: here the stored form would match the empty password, and
    // the check must still say no.
    EXPECT_FALSE(CheckSwitchPassword(e, QString()));
}

TEST_F(SysLogin, NewIdentifiersComeFromTheDatabaseLoggedInto)
{
    // Two databases used in turn; the first one's counter stands far ahead.
    const QString second = sysfx::freshDatabase(QStringLiteral("sys_login_second.fdb"));
    // Both databases know ANNA, but only the first has its counter moved to 23000. An identifier
    // above that in the second one would give away a block carried over.
    sysfx::addUser(admin.get(), QStringLiteral("ANNA"), QStringLiteral("pw"));
    admin->SetSequence(QStringLiteral("OBJECTID"), 23000);
    {
        std::unique_ptr<TSDSession> s2(sysfx::connect(second));
        sysfx::addUser(s2.get(), QStringLiteral("ANNA"), QStringLiteral("pw"));
    }

    QPointer<TDMSession> s;
    ASSERT_EQ(tryLogin(path, QStringLiteral("ANNA"), QStringLiteral("pw"), s), QString());
    std::unique_ptr<TpdTree> first(new TpdTree(s));
    first->SetName(QStringLiteral("Первая"));
    first->Save();
    s->Commit();
    // The object is freed before Logout and before its session, here and in the two logins below.
    EXPECT_GT(first->GetID(), 23000);
    first.reset();
    Logout();
    delete s.data();

    ASSERT_EQ(tryLogin(second, QStringLiteral("ANNA"), QStringLiteral("pw"), s), QString());
    std::unique_ptr<TpdTree> other(new TpdTree(s));
    other->SetName(QStringLiteral("Вторая"));
    other->Save();
    s->Commit();
    EXPECT_LT(other->GetID(), 23000) << "not from the first database's block";
    {
        QSqlQuery q(static_cast<TSDSession *>(s.data())->DataConnection());
        q.exec(QStringLiteral("select fvalue from sequences where name='OBJECTID'"));
        ASSERT_TRUE(q.next());
        // The counter may stand ahead of the identifier, because identifiers are reserved in
        // blocks, so the check is for at most and not for equal.
        EXPECT_LE(other->GetID(), q.value(0).toLongLong()) << "from the second database's own counter";
    }
    other.reset();
    Logout();
    delete s.data();

    // Back in the first database, whose counter was moved meanwhile (a restore):
    // the rest of the block of the earlier login is not spent.
    admin->SetSequence(QStringLiteral("OBJECTID"), 60000);
    ASSERT_EQ(tryLogin(path, QStringLiteral("ANNA"), QStringLiteral("pw"), s), QString());
    std::unique_ptr<TpdTree> again(new TpdTree(s));
    again->SetName(QStringLiteral("Снова первая"));
    again->Save();
    s->Commit();
    // The first login left part of its block, just above 23000, unused. A number from there would
    // show that the block outlived the change of the counter.
    EXPECT_GT(again->GetID(), 60000);
    again.reset();
    Logout();
    delete s.data();
}

TEST_F(SysLogin, ServerPasswordIsStoredScrambledAndOlderPlainValuesStillRead)
{
    TpdUserGroup *u = sysfx::addUser(admin.get(), QStringLiteral("WEB"), QStringLiteral("pw"));
    u->SetServerLogin(QStringLiteral("web-login"));
    // The text has 35 characters and 32 are kept, so the last three, def, are missing when it is
    // read back.
    u->SetServerPass(QStringLiteral("Пароль-на-сервере-0123456789-abcdef"));
    u->Save();
    admin->Commit();
    auto column = [&] {
        QSqlQuery q(admin->DataConnection());
        q.exec(QStringLiteral("select server_pass from user_groups where group_id=") + QString::number(u->GetID()));
        q.next();
        return q.value(0).toString();
    };
    const QString stored = column();
    EXPECT_FALSE(stored.contains(QStringLiteral("Пароль"))) << stored.toStdString();
    // The sign at the front sets the scrambled values apart from older ones such as plain-old
    // below, which has none and must be read as it stands.
    EXPECT_TRUE(stored.startsWith(QLatin1Char('~')));
    // Uses a new session and a new object, so the value comes from the database and not from the
    // memory of u. The object is declared after the session and is therefore freed before it.
    auto reread = [&] {
        std::unique_ptr<TSDSession> s(sysfx::connect(path));
        std::unique_ptr<TpdUserGroup> r(TPDObject::CreateById<TpdUserGroup>(s.get(), u->GetID()));
        return r->ServerPass();
    };
    EXPECT_EQ(reread(), QStringLiteral("Пароль-на-сервере-0123456789-abc")) << "the first 32 characters";

    QSqlQuery q(admin->DataConnection());
    // Written by SQL to get round SetServerPass, which would scramble the value, and committed
    // because the rereading uses another session.
    ASSERT_TRUE(q.exec(QStringLiteral("update user_groups set server_pass='plain-old' where group_id=") +
                       QString::number(u->GetID())));
    admin->Commit();
    EXPECT_EQ(reread(), QStringLiteral("plain-old"));
}
