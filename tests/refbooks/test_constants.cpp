// The system-constant accessors over a real database.
#include "book_standins.h"
#include "books_fixture.h"
#include "fb_fixture.h"
#include "fw_main_session.h"
#include "fw_register.h"
#include "fw_sd_session.h"
#include "refbooks_constants.h"
#include "refbooks_folders.h"
#include "refbooks_register.h"
#include "sys_constants.h"
#include "sys_helpers.h"
#include "sys_login.h"
#include "sys_register.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include <QPointer>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Runs the constant accessors against one temporary database with the users Ann and Bob. login
// opens a session, logs the user in and loads the constants, and values once read are then served
// from a cache; logout frees them and rolls back. The rows outlive a test, so each test starts
// with wipe and commits whatever a later login has to see. The tests cover defaults, own rows
// against common ones, hooks, folders, constants that hold a record's identifier, and a conflict
// between two sessions.
class ConstantsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        registerFrameworkModule();
        registerSystemObjects();
        registerRefbooksModule();
        auto &fb = testfx::TempFirebird::shared();
        std::unique_ptr<TSDSession> s(open(fb.databasePath()));
        testfx::makeSystemDatabase(s.get(), {QStringLiteral("Ann"), QStringLiteral("Bob")});
        s->Disconnect();
    }

    // The caller owns the session. Each call makes a separate connection, which lets a test play a
    // second workstation beside m_session.
    static TSDSession *open(const QString &Path)
    {
        auto *s = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
        s->Params = {QStringLiteral("USER NAME=") + testfx::TempFirebird::user(),
                     QStringLiteral("PASSWORD=") + testfx::TempFirebird::password(),
                     QStringLiteral("REMOTE DATABASE=") + Path};
        s->Connect();
        return s;
    }

    // Ends the previous login first, which rolls back what the test has not committed. LoginUser
    // must precede LoadSessionConstants, as the user's identifier is read from LoginContext.
    // m_session is set between them, so TearDown can close the session if loading fails.
    void login(const QString &Name)
    {
        logout();
        TSDSession *s = open(testfx::TempFirebird::shared().databasePath());
        LoginUser(s, Name, QStringLiteral("pw"));
        m_session = s;
        LoadSessionConstants(s, LoginContext().User->GetID());
    }

    // May be called with nobody logged in, as the first login of a test does. The constants are
    // freed before the session, because the cached objects were made with it.
    void logout()
    {
        FreeSessionConstants();
        if (m_session) {
            Logout();
            m_session->Rollback();
            m_session->Disconnect();
            delete m_session;
            m_session = nullptr;
        }
    }

    void TearDown() override { logout(); }

    // Clears every constant row the test wrote.
    static void wipe()
    {
        // Uses a session of its own, since the tests call it before login, when m_session is still
        // null.
        std::unique_ptr<TSDSession> s(open(testfx::TempFirebird::shared().databasePath()));
        std::unique_ptr<TpdConstantsList> all(TPDListCreate<TpdConstantsList>::All(s.get()));
        // From the end, so the indexes still to visit stay valid even if Delete takes the item out
        // of the list.
        for (int i = all->Count() - 1; i >= 0; --i)
            all->Items(i)->Delete();
        s->Commit();
        s->Disconnect();
    }

    TSDSession *m_session = nullptr;
};
} // namespace

TEST_F(ConstantsTest, DefaultsWithoutRows)
{
    wipe();
    login(QStringLiteral("Ann"));
    EXPECT_EQ(GetDateWork(), 0.0);
    // Dates that are not set do not share one value: the work date gives 0.0, the period and the
    // closing date -700000.0.
    EXPECT_EQ(GetDateWPeriodBegin(), -700000.0);
    EXPECT_EQ(GetDateWPeriodEnd(), -700000.0);
    EXPECT_EQ(GetDateClose(), -700000.0);
    EXPECT_EQ(GetDefaultFont(), 8);
    EXPECT_EQ(GetBaseCurrencyID(), 0);
    EXPECT_EQ(GetConstValue(QStringLiteral("NO_SUCH")), QString());
    EXPECT_FALSE(GetConstBool(QStringLiteral("NO_SUCH")));
    FreeSessionConstants();
    EXPECT_EQ(ConstValue(QStringLiteral("DATE_WORK")), QString()) << "no list, no values";
}

TEST_F(ConstantsTest, OwnRowsComeBeforeCommonOnes)
{
    wipe();
    login(QStringLiteral("Ann"));
    // Writes the common row; the next line writes Ann's own row under the same code, and reading
    // prefers that one.
    ASSERT_TRUE(SetReportsFolder(QStringLiteral("/common/reports")));
    ASSERT_TRUE(SetUserConstValue(QStringLiteral("REPORTS_FOLDER"), QStringLiteral("/ann/reports")));
    EXPECT_EQ(GetReportsFolder(), QStringLiteral("/ann/reports"));
    ASSERT_TRUE(SetReportsFolder(QStringLiteral("/new/common")));
    EXPECT_EQ(GetReportsFolder(), QStringLiteral("/ann/reports")) << "the setter writes the common row only";
    // The work date and the font go to Ann's own rows, so Bob gets the defaults 0.0 and 8 below.
    ASSERT_TRUE(SetDateWork(dt::encodeDate(2024, 2, 15)));
    ASSERT_TRUE(SetDefaultFont(11));
    m_session->Commit();

    login(QStringLiteral("Bob"));
    EXPECT_EQ(GetReportsFolder(), QStringLiteral("/new/common"));
    EXPECT_EQ(GetDateWork(), 0.0) << "the work date is Ann's own";
    EXPECT_EQ(GetDefaultFont(), 8);

    login(QStringLiteral("Ann"));
    EXPECT_EQ(GetDateWork(), dt::encodeDate(2024, 2, 15));
    EXPECT_EQ(GetDefaultFont(), 11);
}

TEST_F(ConstantsTest, NumbersAndBooleansAsTheTableSays)
{
    wipe();
    login(QStringLiteral("Ann"));
    // GetOpenForms is true when the text reads as the number 1, so 01 passes while 2 and true do
    // not. GetConstBool also accepts 2 and true, and refuses 0.
    const struct { const char *text; bool openForms; bool asBool; } cases[] = {
        {"1", true, true}, {"01", true, true}, {"true", false, true}, {"2", false, true}, {"0", false, false}};
    for (const auto &c : cases) {
        ASSERT_TRUE(SetConstValue(QStringLiteral("OPEN_FORMS"), QString::fromLatin1(c.text)));
        EXPECT_EQ(GetOpenForms(), c.openForms) << c.text;
        EXPECT_EQ(GetConstBool(QStringLiteral("OPEN_FORMS")), c.asBool) << c.text;
    }
    // The identifier step is common: Ann's own row does not change her scheme.
    ASSERT_TRUE(SetIncObjectID(500));
    ASSERT_TRUE(SetUserConstValue(QStringLiteral("INC_OBJECT_ID"), QStringLiteral("7")));
    EXPECT_EQ(GetIncObjectID(), 500);
    // Only the modes the server knows reach the statement.
    EXPECT_FALSE(SetOptimizerMode(QStringLiteral("all_rows; drop table x")));
    EXPECT_TRUE(SetOptimizerMode(QStringLiteral("all_rows")));
    EXPECT_EQ(GetOptimizerMode(), QStringLiteral("ALL_ROWS"));
    // SetConstValue does not apply the check of SetOptimizerMode, so an unknown mode can be
    // stored; the getter then answers with an empty string.
    ASSERT_TRUE(SetConstValue(QStringLiteral("OPTIMIZER_MODE"), QStringLiteral("first rows")));
    EXPECT_EQ(GetOptimizerMode(), QString());
}

TEST_F(ConstantsTest, WorkDateHookAndCache)
{
    wipe();
    login(QStringLiteral("Ann"));
    // One counter serves both hooks: 1 for the work date and 10 for the period make 11. A period
    // hook called for each of its two dates would make 21.
    int calls = 0;
    ConstantHooks().OnWorkDateChanged = [&] { ++calls; };
    ConstantHooks().OnWorkPeriodChanged = [&] { calls += 10; };
    ASSERT_TRUE(SetDateWork(dt::encodeDate(2024, 3, 1)));
    ASSERT_TRUE(SetWorkPeriod(dt::encodeDate(2024, 1, 1), dt::encodeDate(2024, 1, 31)));
    EXPECT_EQ(calls, 11);
    // The hooks hold a reference to the local counter, so they are removed before it goes out of
    // scope.
    ConstantHooks() = {};
    EXPECT_EQ(GetDateWPeriodEnd(), dt::encodeDate(2024, 1, 31));
    // A value read once is cached: a change by another session is seen after the next login.
    EXPECT_EQ(GetDateClose(), -700000.0);
    {
        std::unique_ptr<TSDSession> other(open(testfx::TempFirebird::shared().databasePath()));
        std::unique_ptr<TpdConstantsList> list(TpdConstantsList::CreateCommon(other.get()));
        list->SetValue(QStringLiteral("DATE_CLOSE"), QStringLiteral("31.12.2023"), 0, 0);
        other->Commit();
        other->Disconnect();
    }
    EXPECT_EQ(GetDateClose(), -700000.0);
    m_session->Commit();
    login(QStringLiteral("Ann"));
    EXPECT_EQ(GetDateClose(), dt::encodeDate(2023, 12, 31));
}

TEST_F(ConstantsTest, FoldersStillEmptyAreFilledFromTheirConstants)
{
    wipe();
    login(QStringLiteral("Ann"));
    ASSERT_TRUE(SetReportsFolder(QStringLiteral("/common/reports")));
    ASSERT_TRUE(SetFormFolder(QStringLiteral("/ann/forms")));
    ASSERT_TRUE(SetReportsFolderSave(QStringLiteral("/common/saved")));
    m_session->Commit();
    FolderSettings() = {};
    // Set in advance although the constant holds /ann/forms, which must not replace it.
    FolderSettings().Forms = QStringLiteral("/already/set");
    InitFolderSettings();
    EXPECT_EQ(FolderSettings().Reports, QStringLiteral("/common/reports"));
    EXPECT_EQ(FolderSettings().Forms, QStringLiteral("/already/set")) << "a folder already set is kept";
    EXPECT_EQ(FolderSettings().ReportsSave, QStringLiteral("/common/saved"));

    login(QStringLiteral("Bob"));
    // The settings are global and outlive a login; without this reset Bob would be left with the
    // folders filled in for Ann.
    FolderSettings() = {};
    InitFolderSettings();
    EXPECT_EQ(FolderSettings().Reports, QStringLiteral("/common/reports"));
    EXPECT_EQ(FolderSettings().Forms, QString()) << "the form folder is Ann's own";
    FolderSettings() = {};
}

TEST_F(ConstantsTest, ObjectAccessorsFindTheirClassAndCacheAFreshCopy)
{
    wipe();
    const QMetaObject *mol = testfx::bookClass(QStringLiteral("TpdMol"));
    const QMetaObject *org = testfx::bookClass(QStringLiteral("TpdOrg"));
    TObjectID ivanov = 0, petrov = 0, firm = 0;
    {
        std::unique_ptr<TSDSession> s(open(testfx::TempFirebird::shared().databasePath()));
        ivanov = testfx::addBookRecord(s.get(), mol, QStringLiteral("Иванов"));
        petrov = testfx::addBookRecord(s.get(), mol, QStringLiteral("Петров"));
        firm = testfx::addBookRecord(s.get(), org, QStringLiteral("ООО Ромашка"));
        s->Disconnect();
    }
    login(QStringLiteral("Ann"));

    // Not set: an empty object, never null; the kind of the object is the registered class.
    TPDObject *none = GetCurrentMol(m_session);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->HasID());
    EXPECT_EQ(none->metaObject(), mol);

    std::unique_ptr<TPDObject> chosen(TPDObject::CreateById(mol, m_session, ivanov));
    ASSERT_TRUE(SetCurrentMol(m_session, chosen.get()));
    // Changes the object after it was set, without saving it: the name Иванов expected below shows
    // that the cached copy does not follow.
    SetPropPathValue(chosen.get(), QStringLiteral("Name"), QStringLiteral("changed later"));
    TPDObject *current = GetCurrentMol(m_session);
    EXPECT_NE(current, chosen.get()) << "the cache keeps a copy of its own";
    EXPECT_EQ(current->GetID(), ivanov);
    EXPECT_EQ(PropPathValue(current, QStringLiteral("Name")).toString(), QStringLiteral("Иванов"));
    EXPECT_EQ(GetCurrentMol(m_session), current) << "read once, then cached";

    // Common and own rows of different codes, with the same class.
    std::unique_ptr<TPDObject> boss(TPDObject::CreateById(mol, m_session, petrov));
    ASSERT_TRUE(SetBoss(m_session, boss.get()));
    std::unique_ptr<TPDObject> company(TPDObject::CreateById(org, m_session, firm));
    ASSERT_TRUE(SetCurrentOrg(m_session, company.get()));
    // The current person, of the same class, is already cached, so a cache kept by class would
    // return ivanov here.
    EXPECT_EQ(GetBoss(m_session)->GetID(), petrov);
    EXPECT_EQ(GetCurrentOrg(m_session)->GetID(), firm);
    EXPECT_EQ(UserConstValue(QStringLiteral("MOL"), LoginContext().User->GetID()), QString::number(ivanov));
    EXPECT_EQ(GetConstValue(QStringLiteral("BOSS")), QString::number(petrov));
    m_session->Commit();
    // These records were made with m_session, which the next login deletes, so they go first.
    chosen.reset();
    boss.reset();
    company.reset();

    // Another user sees the common organisation and not Ann's own person.
    login(QStringLiteral("Bob"));
    EXPECT_EQ(GetCurrentOrg(m_session)->GetID(), firm);
    EXPECT_FALSE(GetCurrentMol(m_session)->HasID());

    // A class that no module registered is a programming error.
    if (!FindPDClass(QStringLiteral("TpdKursType"))) {
        // The call has to throw; if it returns, ADD_FAILURE records that. Where the class is
        // registered this part is passed over.
        try {
            GetDefaultKursType(m_session);
            ADD_FAILURE() << "no error";
        } catch (const EVeltraError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("GetDefaultKursType: the domain class TpdKursType is not registered"));
        }
    }
}

TEST_F(ConstantsTest, EveryDisconnectEmptiesTheCache)
{
    wipe();
    const QMetaObject *org = testfx::bookClass(QStringLiteral("TpdOrg"));
    TObjectID firm = 0;
    {
        std::unique_ptr<TSDSession> s(open(testfx::TempFirebird::shared().databasePath()));
        firm = testfx::addBookRecord(s.get(), org, QStringLiteral("ООО Лютик"));
        std::unique_ptr<TpdConstantsList> l(TpdConstantsList::CreateCommon(s.get()));
        l->SetValue(QStringLiteral("ORG"), QString::number(firm), 0, 0);
        s->Commit();
        s->Disconnect();
    }
    login(QStringLiteral("Ann"));
    // QPointer turns null when its object is deleted, which lets the test see the cache being
    // emptied without touching freed memory.
    QPointer<TPDObject> cached = GetCurrentOrg(m_session);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->GetID(), firm);
    ASSERT_TRUE(SetDateWork(dt::encodeDate(2024, 5, 6)));
    m_session->Commit();

    // There is no logout and no FreeSessionConstants here: the disconnect alone has to empty the
    // cache.
    m_session->Disconnect();
    EXPECT_TRUE(cached.isNull()) << "the held object is freed";
    m_session->Connect();
    TPDObject *again = GetCurrentOrg(m_session);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(again->GetID(), firm);
    EXPECT_EQ(GetDateWork(), dt::encodeDate(2024, 5, 6)) << "read again from the list";
}

TEST_F(ConstantsTest, PeriodIsNotHalfWrittenWhenItsSecondRowIsTaken)
{
    wipe();
    login(QStringLiteral("Ann"));
    ASSERT_TRUE(SetWorkPeriod(dt::encodeDate(2024, 1, 1), dt::encodeDate(2024, 1, 31)));
    m_session->Commit();
    // The new login makes this session read the end as 31.01.2024 before the other one changes it.
    login(QStringLiteral("Ann"));
    // Puts the other workstation's write clearly later than the one already read.
    QThread::msleep(20);
    {
        // Ann at another workstation moves the end after this one read it.
        std::unique_ptr<TSDSession> other(open(testfx::TempFirebird::shared().databasePath()));
        // This session goes without LoginUser, so the user name is set by hand.
        other->UserName = QStringLiteral("Ann");
        std::unique_ptr<TpdConstantsList> l(TpdConstantsList::CreateForUser(other.get(), LoginContext().User->GetID()));
        ASSERT_TRUE(l->SetValue(QStringLiteral("DATE_WPERIOD_END"), QStringLiteral("29.02.2024"), 1, 0));
        other->Commit();
        other->Disconnect();
    }
    ScriptedUi ui;
    EXPECT_FALSE(SetWorkPeriod(dt::encodeDate(2024, 3, 1), dt::encodeDate(2024, 3, 31)));
    // Commits although the call was refused: a begin row already written and left in the
    // transaction would be stored now and show up after the next login.
    m_session->Commit();
    ASSERT_EQ(ui.records.size(), 1);
    EXPECT_EQ(ui.records[0].text,
              QStringLiteral("Невозможно сохранить константу DATE_WPERIOD_END\nКонстанта заблокирована другим пользователем"));
    EXPECT_EQ(GetDateWPeriodBegin(), dt::encodeDate(2024, 1, 1)) << "the begin is kept as well";
    login(QStringLiteral("Ann"));
    EXPECT_EQ(GetDateWPeriodBegin(), dt::encodeDate(2024, 1, 1)) << "nothing of the new period was stored";
    // The end is the one from the other workstation, neither the 31.01 read earlier nor the
    // refused 31.03.
    EXPECT_EQ(GetDateWPeriodEnd(), dt::encodeDate(2024, 2, 29));
}

