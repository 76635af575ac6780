// The money turnover on Firebird: balance snapshots, the turnover statement
// with its three sections, movements that would change a snapshot already
// taken, and what a row shows of its line and document.
#include "fin_money_fixture.h"
#include "fin_dm_sql_money_oborot.h"
#include "sql_recording_driver.h"

namespace {

using finfx::MoneyTest;

// Builds a small history of money movements on one account and checks the balances taken from it.
// move() stores a movement, MakeBalanceSnapshot() stores balance rows in the same table, told
// apart by pr_oborot, and statement() adds up the returned rows by section. Later movements,
// changes and deletions are tried against a snapshot already taken. The last test needs no
// Firebird: it compares the statement's Oracle text through a recording driver.
class Turnover : public MoneyTest
{
protected:
    // Currency 0 means roubles here, while in statement() it means every currency. The sums are
    // stored as given, and the new row's identifier is returned.
    TObjectID move(int Day, double In, double Out, TObjectID Currency = 0, TObjectID Doc = 1)
    {
        TpdFinMoneyOborot m(session);
        m.SetPrOborot(TpdFinMoneyOborot::poMovement);
        m.SetDat(day(Day));
        m.SetPsumIn(In);
        m.SetPsumOut(Out);
        m.SetCurrencyID(Currency ? Currency : rub);
        m.SetBankRaccId(account);
        m.SetDocId(Doc);
        m.Save();
        return m.GetID();
    }
    // Sums of the statement's rows by section, with the rows' count.
    QMap<QString, QPair<double, int>> statement(TDateTime Beg, TDateTime End, TObjectID Currency)
    {
        std::unique_ptr<TpdFinMoneyOborotList> l(
            TpdFinMoneyOborotList::CreateStatement(session, QString(), Beg, End, Currency));
        QMap<QString, QPair<double, int>> r;
        for (int i = 0; i < l->Count(); ++i) {
            TpdFinMoneyOborot *row = l->Items(i);
            // The first row of a section inserts a pair of zeros, so the additions need no
            // separate start.
            auto &s = r[row->TypeDoc()];
            // Balance rows carry their net amount in the incoming sum with 0 going out, so one
            // subtraction serves balances and movements alike.
            s.first += row->PsumIn() - row->PsumOut();
            ++s.second;
        }
        return r;
    }
    // Rows with pr_oborot 0 are balances and rows with 1 are movements.
    int snapshots() { return value(QStringLiteral("select count(*) from fin_money_oborot where pr_oborot = 0")).toInt(); }

    void SetUp() override
    {
        MoneyTest::SetUp();
        account = bankAcc(own, rub, QStringLiteral("40702"));
    }
    TObjectID account = 0;
};

// These titles must match the typedoc texts of the statement letter for letter, since statement()
// uses those as its keys.
const QString kOpening = QStringLiteral("1.Остатки на начало периода");
const QString kMoves = QStringLiteral("2.Обороты");
const QString kClosing = QStringLiteral("3.Остатки на конец периода");

TEST_F(Turnover, ASnapshotIsTheBalanceAtTheStartOfItsDay)
{
    // Date 0 stands for no snapshot at all.
    EXPECT_DOUBLE_EQ(LastBalanceDate(session), 0);
    move(1, 100, 0);
    move(3, 50, 20);
    // Day 3 itself is left out: the snapshot holds the 100 of day 1 and not the 50 - 20 that came
    // on day 3.
    MakeBalanceSnapshot(session, day(3));
    EXPECT_DOUBLE_EQ(LastBalanceDate(session), day(3));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select psum_in from fin_money_oborot where pr_oborot = 0")).toDouble(), 100)
        << "the movements of the day itself are not in it";
    // Taken again: replaced, not doubled.
    MakeBalanceSnapshot(session, day(3));
    EXPECT_EQ(snapshots(), 1);
    // A date before every row: no snapshot, and the later ones are gone.
    MakeBalanceSnapshot(session, day(1));
    EXPECT_EQ(snapshots(), 0);
    EXPECT_DOUBLE_EQ(LastBalanceDate(session), 0);
}

TEST_F(Turnover, StatementOpeningMovementsAndClosingInEveryCurrencyOrOne)
{
    // For days 3 to 5 the opening is 100 - 30 = 70 roubles and 7 dollars, the movements are 50 and
    // -5, and the closing is 120 and 2. With every currency asked for, the test adds the figures
    // up unconverted: 77, 45 and 122.
    move(1, 100, 0);
    move(2, 0, 30);
    move(2, 7, 0, usd);
    move(4, 50, 0);
    move(4, 0, 5, usd);
    move(9, 1000, 0); // after the period

    struct Case
    {
        const char *what;
        bool snapshot;
        TObjectID currency;
        double opening, moves, closing;
        int movesRows;
    };
    // The cases with a snapshot come last, because once taken it stays for the cases after it. The
    // expected figures are the same with it and without it.
    const Case cases[] = {
        {"every currency, no snapshot", false, 0, 77, 45, 122, 2},
        {"roubles only", false, rub, 70, 50, 120, 1},
        {"every currency through a snapshot", true, 0, 77, 45, 122, 2},
        {"roubles through a snapshot", true, rub, 70, 50, 120, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The snapshot of day 2 holds the 100 of day 1. The statement has to start from it and add
        // the movements of day 2. Counting day 1 again would open the roubles at 170.
        if (c.snapshot)
            MakeBalanceSnapshot(session, day(2));
        const auto s = statement(day(3), day(5), c.currency);
        // value() gives a pair of zeros for a section with no rows, so a missing section fails
        // here too.
        EXPECT_DOUBLE_EQ(s.value(kOpening).first, c.opening);
        EXPECT_DOUBLE_EQ(s.value(kMoves).first, c.moves);
        EXPECT_EQ(s.value(kMoves).second, c.movesRows);
        EXPECT_DOUBLE_EQ(s.value(kClosing).first, c.closing);
        EXPECT_EQ(s.value(kClosing).second, c.currency ? 1 : 2) << "one closing row per currency held";
    }
}

TEST_F(Turnover, AMovementThatWouldChangeASnapshotIsRefused)
{
    // Both rows are stored before the snapshot of day 5 exists, one on each side of it, so neither
    // is refused.
    const TObjectID early = move(2, 100, 0);
    const TObjectID late = move(6, 10, 0);
    MakeBalanceSnapshot(session, day(5));
    // The date of the offending movement appears twice, and one arg() call fills both places.
    const QString refused = QStringLiteral("Остатки денежных средств сформированы на 05.03.2024: движение от %1 "
                                           "изменило бы их. Удалите остатки с %1 и сформируйте их заново.");
    EXPECT_EQ(errorOf([&] { move(3, 5, 0); }), refused.arg(QStringLiteral("03.03.2024")));
    TpdFinMoneyOborot row(session);
    row.Load(early);
    // Deleting counts as a change too, since the snapshot already contains the 100 of day 2.
    EXPECT_EQ(errorOf([&] { row.Delete(); }), refused.arg(QStringLiteral("02.03.2024")));
    row.Load(late);
    // The old date, day 6, is after the snapshot. Moving the row to day 4 puts it under the
    // balance, so the new date must be checked as well as the stored one.
    row.SetDat(day(4));
    EXPECT_EQ(errorOf([&] { row.Save(); }), refused.arg(QStringLiteral("04.03.2024")));
    EXPECT_EQ(errorOf([&] { move(5, 1, 0); }), QString()) << "the snapshot's own day is after it";
    EXPECT_EQ(errorOf([&] { move(7, 1, 0); }), QString());
    // Left are the two early rows and those of days 5 and 7. None of the refused changes added or
    // removed one.
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_money_oborot where pr_oborot = 1")).toInt(), 4);
}

TEST_F(Turnover, ARowShowsItsLineDocumentAndRates)
{
    TpdFinMoneyDoc d(session);
    d.SetCurrencyId(usd);
    d.SetOrgId(buyer);
    d.SetRem(QStringLiteral("Оплата по счёту"));
    // The document is saved twice: first for the identifier that the movement stores, then again
    // with a line that needs the movement's identifier.
    d.Save();
    const TObjectID id = move(3, 10, 0, usd, d.GetID());
    auto *line = static_cast<TpdFinMoneyDocContract *>(d.MoneyDocContractList()->New());
    line->SetMoneyOborotID(id);
    line->SetPsumIn(10);
    d.Save();

    session->ClearCache();
    TpdFinMoneyOborot row(session);
    row.Load(id);
    EXPECT_EQ(row.Rem(), QStringLiteral("Оплата по счёту"));
    EXPECT_EQ(row.OrgName(), QStringLiteral("ПОКУПАТЕЛЬ"));
    // A missing rate is no error: the rate and the national amount are simply 0.
    EXPECT_DOUBLE_EQ(row.KursNDE(), 0) << "no rate of the currency up to its date";
    EXPECT_DOUBLE_EQ(row.PSumInNDE(), 0);
    row.SetStatusMol(2);
    // Status 2 has no name to show and gives an empty text.
    EXPECT_EQ(row.StatusMolName(), QString());

    rate(usd, 1, 90);
    // Loaded anew after the rate was added. The rate of day 1 holds on day 3 as well, so 10 * 90 =
    // 900.
    TpdFinMoneyOborot rated(session);
    rated.Load(id);
    EXPECT_DOUBLE_EQ(rated.PSumInNDE(), 900);
}

TEST(TurnoverTexts, TheOracleStatementKeepsItsValuesAndJoinsWithPlus)
{
    // No fixture is used here, so the modules are registered by hand before the session is asked
    // for a data object.
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerFinanceModule();
    auto log = std::make_shared<testfx::RecordingLog>();
    std::unique_ptr<TSDSession> ora(static_cast<TSDSession *>(TSDOraObjectFactory::Instance()->CreateSession()));
    ora->Params = {QStringLiteral("USER NAME=u"), QStringLiteral("PASSWORD=p"), QStringLiteral("REMOTE DATABASE=db")};
    // Must come before Connect(), so that the connection is made through the recording driver.
    ora->UseDriver([log] { return new testfx::RecordingDriver(log); });
    ora->Connect();
    auto *m = dynamic_cast<IdmFinMoneyOborot *>(ora->GetDMObject(&TpdFinMoneyOborot::staticMetaObject));
    // Currency 7, a period of 3 to 5 March, and 1 March as the date of the last snapshot. The
    // opening adds up rows from 1 March to before 3 March without a pr_oborot condition, so
    // snapshot rows count as the starting balance. Within the period only rows with pr_oborot 1
    // are taken.
    const QString sql = m->StatementSQL(QString(), dt::encodeDate(2024, 3, 3), dt::encodeDate(2024, 3, 5), 7,
                                        dt::encodeDate(2024, 3, 1));
    // The text is compared whole, spacing included. Values stand in it as literals, and the (+)
    // join keeps rows whose bank account has no match.
    EXPECT_EQ(sql,
              QStringLiteral(
                  " select 0 money_oborot_id, 0 pr_oborot, TO_DATE('30.12.1899') dat,    l.pdr_id pdr_id, 0 doc_id, '' "
                  "owner, max(l.dat) changetime,    l.bank_racc_id , l.currency_id currency_id,    l.mol_id mol_id, "
                  "l.status_mol status_mol, Sum(l.psum_in - l.psum_out) psum_in, 0 psum_out,   '1.Остатки на начало "
                  "периода' typedoc  from fin_money_oborot l, org_bank_acc a where l.currency_id=7 and "
                  "l.bank_racc_id = a.bank_acc_id(+) and   l.dat<'03.03.2024' and   l.dat >='01.03.2024' group by "
                  "l.pdr_id, l.bank_racc_id, l.currency_id, l.mol_id, l.status_mol  union  select l.money_oborot_id "
                  "money_oborot_id, 1 pr_oborot,  l.dat dat, l.pdr_id pdr_id, l.doc_id doc_id, l.owner owner,  "
                  "l.changetime changetime, l.bank_racc_id bank_racc_id,  l.currency_id, l.mol_id mol_id, l.status_mol "
                  "status_mol,  l.psum_in psumin, l.psum_out psumout , '2.Обороты' typedoc  from fin_money_oborot l , "
                  "org_bank_acc a where 0=0  and l.bank_racc_id = a.bank_acc_id(+) and l.currency_id=7 and "
                  "l.dat<='05.03.2024' and l.dat>='03.03.2024' and l.pr_oborot=1 union  select 0 money_oborot_id, 0 "
                  "pr_oborot, TO_DATE('31.12.1899') dat,     l.pdr_id pdr_id, 0 doc_id, '' owner, max(l.dat) changetime, "
                  "    l.bank_racc_id bank_racc_id, l.currency_id currency_id,     l.mol_id mol_id, l.status_mol "
                  "status_mol, Sum(l.psum_in - l.psum_out) psum_in, 0 psum_out,     '3.Остатки на конец периода' "
                  "typedoc  from fin_money_oborot l , org_bank_acc a where l.currency_id=7 and l.bank_racc_id = "
                  "a.bank_acc_id(+) and  ((l.dat<'03.03.2024' and    l.dat >='01.03.2024') or   (l.dat<='05.03.2024' "
                  "and    l.dat>='03.03.2024' and    l.pr_oborot=1))  group by l.pdr_id, l.bank_racc_id, "
                  "l.currency_id, l.mol_id, l.status_mol"));
    ora->Disconnect();
}

} // namespace
