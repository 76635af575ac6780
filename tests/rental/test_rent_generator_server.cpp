// Two users run the same rent-invoice generator at once, each in a program
// process of its own, on a database of the Firebird server the test starts:
// the month keeps one set of invoices, and no number is given twice.
#include "books_fixture.h"
#include "fb_server.h"
#include "fin_fixture.h"
#include "fin_pd_process_in.h"
#include "flow_pd_task.h"
#include "peer_process.h"
#include "rental_fixture.h"
#include "rental_register.h"
#include "sprstd_pd_sequences.h"
#include <QRegularExpression>

namespace {

// QStringLiteral needs a literal here, so the build has to define VELTRA_RENTAL_PEER_PATH as a
// quoted string.
class Peer : public testfx::PeerProcess
{
public:
    Peer() : PeerProcess(QStringLiteral(VELTRA_RENTAL_PEER_PATH)) {}
};

// The server, the database and the generator's id are static and shared by the suite, while each
// test gets its own pair of peers. Invoices that the peers commit stay in the database, so a test
// added here would start from what the previous one left.
class RentGeneratorOnServer : public ::testing::Test
{
protected:
    // A failure of the VELTRA kind is kept as text instead of escaping, and SetUp turns it into a
    // failed assertion with that message. The steps depend on each other: the server before the
    // database, the database before open(), and the tables before the rows of makeMonth.
    static void SetUpTestSuite()
    {
        registerFrameworkModule();
        registerSystemObjects();
        registerRefbooksModule();
        registerFinanceModule();
        registerRentalModule();
        try {
            s_server = std::make_unique<testfx::FirebirdServer>();
            s_database = s_server->createDatabase(QStringLiteral("rental.fdb"));
            std::unique_ptr<TSDSession> s(open());
            testfx::makeSystemDatabase(s.get(), {});
            finfx::createFinanceDatabase(s.get());
            rentfx::createRentalTables(s.get());
            s_generator = makeMonth(s.get());
            // The peers work through connections of their own, so they can see the tables and the
            // month only once this transaction is committed.
            s->Commit();
            s->Disconnect();
        } catch (const EVeltraError &e) {
            s_failure = e.message();
        }
    }
    // Resetting the pointer here ends the server object with the suite; otherwise it would live
    // until static objects are destroyed after main.
    static void TearDownTestSuite() { s_server.reset(); }

    // Each call makes a new connection to s_database, which must be set by then. The caller owns
    // the returned session.
    static TSDSession *open()
    {
        auto *s = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
        s->Params = {QStringLiteral("USER NAME=") + s_server->user(), QStringLiteral("PASSWORD=") + s_server->password(),
                     QStringLiteral("REMOTE DATABASE=") + s_database};
        s->Connect();
        return s;
    }

    // Three tenants renting in one building through May 2024, the process
    // of rent invoices with its numerator, and the month's generator.
    static TObjectID makeMonth(TSDSession *s)
    {
        auto exec = [&](const QString &Sql) {
            std::unique_ptr<QSqlQuery> q(s->CreateQuery());
            s->ExecSQL(q.get(), Sql, nullptr, nullptr);
            // The query is handed back through the session, so the unique_ptr has to give it up
            // first or it would be deleted a second time.
            s->ReleaseQuery(q.release());
        };
        // Matching on ID updates a status row that already exists instead of adding a duplicate.
        for (int i = 1; i <= 6; ++i)
            exec(QStringLiteral("update or insert into process_status (ID, name) values (%1, 'С%1') matching (ID)").arg(i));
        TpdCurrency rub(s);
        rub.SetKod(QStringLiteral("RUB"));
        rub.SetRoundTo(2);
        rub.Save();
        TpdSequences numerator(s);
        numerator.SetName(QStringLiteral("JKK_RENT"));
        numerator.TypeObject()->SetValueIndex(TpdSequences::ptYear);
        // The numerator's period has to cover the invoices' dates, here May 2024.
        numerator.SetDatBeg(dt::encodeDate(2024, 1, 1));
        numerator.SetDatEnd(dt::encodeDate(2024, 12, 31));
        numerator.Save();
        TpdFinProcessIn p(s);
        p.SetKod(QStringLiteral("JKK_RENT"));
        p.SetName(QStringLiteral("Счета за аренду"));
        p.SetPDSClass(QStringLiteral("TpdJkkAccountRentDoc"));
        p.SetSequenceID(numerator.GetID());
        p.Save();
        // The invoice dialog belongs to the rental windows, which these
        // programs do not load: the process names it as a stored one does.
        exec(QStringLiteral("update flow_process_in set form = 'TFormJkkAccountRentDocDlg' where id = %1").arg(p.GetID()));
        TpdJkkBuilding b(s);
        b.SetKod(QStringLiteral("B1"));
        b.SetAdress(QStringLiteral("ул. Садовая, 1"));
        b.SetKoefBuilding(1);
        b.Save();
        TpdJkkObjectRent office(s);
        office.SetKod(QStringLiteral("O"));
        office.SetName(QStringLiteral("Офис"));
        office.SetCost1m2(10);
        office.Save();
        // Tenant i rents room 100 + i under a contract of one line that runs all year. May is
        // therefore covered three times, which gives the three invoices and three lines the test
        // counts.
        for (int i = 1; i <= 3; ++i) {
            TpdOrg tenant(s);
            tenant.SetKod(QStringLiteral("T%1").arg(i));
            tenant.SetName(QStringLiteral("Арендатор %1").arg(i));
            tenant.Save();
            TpdJkkRoom r(s);
            r.SetNum(QString::number(100 + i));
            r.SetNormSpace(10 * i);
            r.SetJkkBuildingId(b.GetID());
            r.Save();
            TpdJkkContractDoc c(s);
            c.SetProcessStatusID(TpdFlowDoc::psInWork);
            c.SetNum(i);
            c.SetOrgId(tenant.GetID());
            c.SetDatBeg(dt::encodeDate(2024, 1, 1));
            c.SetDatEnd(dt::encodeDate(2024, 12, 31));
            c.SetCurrencyId(rub.GetID());
            c.SetJkkBuildingId(b.GetID());
            auto *line = static_cast<TpdJkkContractLine *>(c.Lines()->New());
            line->SetJkkRoomId(r.GetID());
            line->SetJkkObjectRentId(office.GetID());
            // The totals are computed once the line is in place and before the sync, so that the
            // finance contract receives the finished sum.
            c.RecalcTotals();
            c.SyncFinContract();
            c.Save();
        }
        TpdJkkGeneratorAccRentDoc g(s);
        g.SetProcessStatusID(TpdFlowDoc::psInWork);
        g.SetDat(dt::encodeDate(2024, 5, 1));
        g.SetJkkBuildingId(b.GetID());
        g.SetDatProv(dt::encodeDate(2024, 5, 2));
        g.Save();
        return g.GetID();
    }

    // A fresh connection per call reads what the peers have committed, not an older view held by a
    // long transaction. A query without a row gives an invalid QVariant, which toInt() turns into
    // 0.
    static QVariant valueOf(const QString &Sql)
    {
        std::unique_ptr<TSDSession> s(open());
        std::unique_ptr<QSqlQuery> q(s->CreateQuery());
        s->ExecSQL(q.get(), Sql, nullptr, nullptr);
        const QVariant v = q->isValid() ? q->value(0) : QVariant();
        s->ReleaseQuery(q.release());
        s->Disconnect();
        return v;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString();
        // The three-argument arg() replaces all places in one pass, so a percent sign inside the
        // password is not taken for a placeholder.
        const QString connect = QStringLiteral("connect %1 %2 %3").arg(s_server->user(), s_server->password(), s_database);
        // Both peers are connected before the test body starts, so the rounds overlap in
        // generating and not in connecting.
        for (Peer *peer : {&a, &b})
            ASSERT_EQ(peer->ask(connect), QStringLiteral("ok"));
    }

    static inline std::unique_ptr<testfx::FirebirdServer> s_server;
    static inline QString s_database, s_failure;
    static inline TObjectID s_generator = 0;
    Peer a, b;
};

TEST_F(RentGeneratorOnServer, TwoUsersGeneratingAtOnceLeaveOneSet)
{
    const QString run = QStringLiteral("generate %1").arg(s_generator);
    // The first round starts from a month without invoices; the later ones have a committed set to
    // replace.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Both commands go out before either answer is read. Using ask() here would make the
        // second run wait for the first, and nothing would compete.
        a.send(run);
        b.send(run);
        // Both users must succeed with three invoices each: the run that comes second may not fail
        // on a conflict with the other.
        EXPECT_EQ(a.answer(), QStringLiteral("ok 3"));
        EXPECT_EQ(b.answer(), QStringLiteral("ok 3"));
        EXPECT_EQ(valueOf(QStringLiteral("select count(*) from jkk_account_rent_doc")).toInt(), 3);
        // Three distinct numbers among three invoices means that no number was given twice.
        EXPECT_EQ(valueOf(QStringLiteral("select count(distinct num) from jkk_account_rent_doc")).toInt(), 3);
        EXPECT_EQ(valueOf(QStringLiteral("select count(*) from jkk_account_rent_line")).toInt(), 3);
    }
    // Each run gives back the numbers of the set it replaces: the month
    // keeps the numbers 1 to 3.
    EXPECT_EQ(valueOf(QStringLiteral("select max(num) from jkk_account_rent_doc")).toInt(), 3);
}

} // namespace
