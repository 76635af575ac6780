// Debts and money turnover on an embedded Firebird database, each through
// the program's own path against one hand-written SQL statement that fetches
// the same figures:
//   - the debt balances of 10,000 counterparties over 200,000 debt records
//     and their payment lines: the program lists the open debt records
//     (TpdMoneyControlList::CreateForPeriod, the records with their balance
//     as the database keeps it from the payment lines) and adds up each
//     counterparty's balances; the statement adds up the records and their
//     payment lines themselves;
//   - the turnover statement of a month over 200,000 movements: the program
//     opens the statement (opening balances, the month's movements, closing
//     balances) into turnover rows; the statement fetches the same sections.
// The figures of both sides are compared. Rounds alternate which side goes
// first; each figure is the median wall time and the process's CPU time
// (the embedded engine runs in-process), and the ratio program/statement is
// set against the goal of 1.5 (judged on CPU time). VELTRA_BENCH_SCALE
// divides the counts for a quick look.
#include "bench_finance_database.h"
#include "conventions.h"
#include "fb_database.h"
#include "fb_driver.h"
#include "fin_pd_money_control.h"
#include "fin_pd_money_doc.h"
#include "fin_pd_money_oborot.h"
#include "fin_pd_process_in.h"
#include "fin_pd_type_calc.h"
#include "finance_register.h"
#include "flow_pd_process_status.h"
#include "flow_pd_program.h"
#include "flow_pd_task.h"
#include "flow_pd_type.h"
#include "fw_register.h"
#include "fw_schema_objects.h"
#include "fw_sd_session.h"
#include "mapper_tables.h"
#include "refbooks_register.h"
#include "sprstd_pd_country.h"
#include "sprstd_pd_currency_kurs.h"
#include "sprstd_pd_kurs_type.h"
#include "sprstd_pd_form_base_nsi.h"
#include "sprstd_pd_people.h"
#include "sprstd_pd_sequences.h"
#include "sys_register.h"
#include <QCoreApplication>
#include <QHash>
#include <QSqlError>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// A divisor of 20 leaves 500 counterparties, 10,000 debts and 10,000 movements, still twenty debts
// per counterparty. The accounts and the 1,000 payments are not divided.
const int kScale = qEnvironmentVariableIsSet("VELTRA_BENCH_SCALE") ? qEnvironmentVariableIntValue("VELTRA_BENCH_SCALE") : 1;
const int kOrgs = 10000 / kScale;
const int kDebts = 200000 / kScale;
const int kMovements = 200000 / kScale;
// Accounts get the ids 100 to 139, and the movements are dealt out to them in turn.
constexpr int kAccounts = 40;
constexpr int kRounds = 5;
constexpr double kGoal = 1.5;

TSDSession *g_session = nullptr;

using benchm::Timing;
// [measure][side][round]: measure 0 debts, 1 turnover; side 0 program, 1 statement.
Timing g_times[2][2][kRounds];
// Cleared by either benchmark when its two sides differ and never set again, so main sees a
// difference from any round.
bool g_figuresAgree = true;

using benchm::cpuSeconds;

using benchm::timed;

using benchm::fail;

TDateTime march(int Day) { return dt::encodeDate(2024, 3, Day); }

// ---- the debt balances

using Balances = QHash<TObjectID, double>;

// Adds up the listed records by counterparty. A counterparty without a listed record gets no entry
// at all, which statementBalances has to match.
Balances programBalances()
{
    std::unique_ptr<TpdMoneyControlList> open(TpdMoneyControlList::CreateForPeriod(g_session, true, 0, 0, 0));
    Balances b;
    for (int i = 0; i < open->Count(); ++i) {
        // The records belong to the list, so they are used only while it lives. The first access
        // by operator[] starts a counterparty at 0.
        TpdMoneyControl *r = open->Items(i);
        b[r->OrgID()] += r->PsumOst();
    }
    g_session->Commit();
    return b;
}

// Payments are summed per debt before the join, so a debt with several lines still counts its own
// amount once. Debts are negative and payments positive: -117 with 59 paid leaves -58. The
// coalesce keeps debts without any payment, whose sum would otherwise be null.
const char *kBalancesSQL =
    "select m.org_id, sum(m.psum_account + coalesce(p.paid, 0)) from money_control m "
    "left join (select money_control_id, sum(psum_in - psum_out) paid from fin_money_doc_contract "
    "group by money_control_id) p on p.money_control_id = m.money_control_id group by m.org_id";

Balances statementBalances()
{
    Balances b;
    g_session->CheckTransaction();
    QSqlQuery q(g_session->DataConnection());
    // The rows are read once from first to last, so Qt need not keep them.
    q.setForwardOnly(true);
    if (!q.exec(QString::fromLatin1(kBalancesSQL)))
        fail(q.lastError().text());
    // The statement returns settled counterparties too, with a sum of zero. They are skipped, as
    // the program's map has no entry for them and the comparison starts with the sizes.
    while (q.next())
        if (const double v = q.value(1).toDouble(); std::abs(v) > 0.000001)
            b[q.value(0).toLongLong()] = v;
    q.finish();
    g_session->Commit();
    return b;
}

// ---- the turnover statement of March

struct Statement
{
    // Sums of the three sections together with their row counts. The counts catch rows lost or
    // doubled whose amounts would cancel out in the sums.
    double opening = 0, in = 0, out = 0, closing = 0;
    int openingRows = 0, moves = 0, closingRows = 0;
    bool operator==(const Statement &o) const
    {
        // Amounts may differ by less than half a hundredth, because the two sides can add doubles
        // in a different order. Row counts must be equal.
        auto same = [](double a, double b) { return std::abs(a - b) < 0.005; };
        return same(opening, o.opening) && same(in, o.in) && same(out, o.out) && same(closing, o.closing) &&
               openingRows == o.openingRows && moves == o.moves && closingRows == o.closingRows;
    }
};

// Reduces the program's rows to the totals handStatement builds, so that the two can be compared
// directly.
Statement programStatement()
{
    std::unique_ptr<TpdFinMoneyOborotList> rows(
        TpdFinMoneyOborotList::CreateStatement(g_session, QString(), march(1), march(31), 0));
    Statement s;
    for (int i = 0; i < rows->Count(); ++i) {
        TpdFinMoneyOborot *r = rows->Items(i);
        // The first character of the type tells the section: 1 for opening balances, 2 for
        // movements, and whatever else is taken as closing.
        const QString section = r->TypeDoc();
        if (section.startsWith(QLatin1Char('1'))) {
            // An opening balance is one net figure held in PsumIn, as the SQL returns it in its
            // second column with 0 in the third.
            s.opening += r->PsumIn();
            ++s.openingRows;
        } else if (section.startsWith(QLatin1Char('2'))) {
            s.in += r->PsumIn();
            s.out += r->PsumOut();
            ++s.moves;
        } else {
            s.closing += r->PsumIn();
            ++s.closingRows;
        }
    }
    g_session->Commit();
    return s;
}

// Three sections joined by union all, told apart by the number in the first column. Opening takes
// what lies before 1 March and closing what lies up to 31 March, both net per account and
// currency; the middle part returns the single movements of the month. Firebird reads dates
// written with dots as day, month, year.
const char *kStatementSQL =
    "select 1, sum(psum_in - psum_out), 0, bank_racc_id, currency_id from fin_money_oborot "
    "where dat < '01.03.2024' group by bank_racc_id, currency_id "
    "union all select 2, psum_in, psum_out, bank_racc_id, currency_id from fin_money_oborot "
    "where dat >= '01.03.2024' and dat <= '31.03.2024' and pr_oborot = 1 "
    "union all select 3, sum(psum_in - psum_out), 0, bank_racc_id, currency_id from fin_money_oborot "
    "where dat <= '31.03.2024' group by bank_racc_id, currency_id";

// Fetches the three sections and adds them up on the client, so the work includes moving every
// row, as it does for the program.
Statement handStatement()
{
    Statement s;
    g_session->CheckTransaction();
    QSqlQuery q(g_session->DataConnection());
    q.setForwardOnly(true);
    if (!q.exec(QString::fromLatin1(kStatementSQL)))
        fail(q.lastError().text());
    while (q.next()) {
        // The number of the section comes first in the row, and 3 is handled by the default
        // branch.
        switch (q.value(0).toInt()) {
        case 1:
            s.opening += q.value(1).toDouble();
            ++s.openingRows;
            break;
        case 2:
            s.in += q.value(1).toDouble();
            s.out += q.value(2).toDouble();
            ++s.moves;
            break;
        default:
            s.closing += q.value(1).toDouble();
            ++s.closingRows;
        }
    }
    q.finish();
    g_session->Commit();
    return s;
}

// ---- the rounds

void DebtBalances(benchmark::State &state)
{
    const int round = int(state.range(0));
    for (auto _ : state) {
        // Both results outlive the timed calls, so they can be compared after the clocks have
        // stopped.
        Balances program, statement;
        for (int k = 0; k < 2; ++k) {
            // The order is swapped in odd rounds: in round 1 the statement goes first, in round 2
            // the program again.
            const int side = round % 2 == 0 ? k : 1 - k;
            if (side == 0)
                g_times[0][0][round] = timed([&] { program = programBalances(); });
            else
                g_times[0][1][round] = timed([&] { statement = statementBalances(); });
        }
        // With equal sizes it is enough to walk one map. A counterparty the program lacks reads as
        // 0 there and shows up as a difference when its balance is 0.005 or more.
        bool same = program.size() == statement.size();
        for (auto it = statement.cbegin(); same && it != statement.cend(); ++it)
            same = std::abs(program.value(it.key()) - it.value()) < 0.005;
        if (!same) {
            std::fprintf(stderr, "debt balances differ: program %lld counterparties, statement %lld\n",
                         qlonglong(program.size()), qlonglong(statement.size()));
            g_figuresAgree = false;
        }
    }
}

// Times the two ways to build the March statement in one round and compares the totals once both
// are done.
void TurnoverStatement(benchmark::State &state)
{
    const int round = int(state.range(0));
    for (auto _ : state) {
        Statement program, statement;
        for (int k = 0; k < 2; ++k) {
            const int side = round % 2 == 0 ? k : 1 - k;
            if (side == 0)
                g_times[1][0][round] = timed([&] { program = programStatement(); });
            else
                g_times[1][1][round] = timed([&] { statement = handStatement(); });
        }
        // Only the row counts are printed, so equal counts in this message mean that the sums are
        // what differs.
        if (!(program == statement)) {
            std::fprintf(stderr, "statement figures differ: program %d/%d/%d rows, statement %d/%d/%d\n",
                         program.openingRows, program.moves, program.closingRows, statement.openingRows,
                         statement.moves, statement.closingRows);
            g_figuresAgree = false;
        }
    }
}

// ---- the database

using benchm::exec;

// Fills the database with figures computed from the loop index, so every run at the same scale
// works on the same data. Counterparties, accounts and payments are committed before the debts,
// lines and movements that carry their ids.
void setUp(const QString &Path)
{
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerFinanceModule();
    g_session = benchm::financeSession(Path, {});

    QSqlDatabase db = g_session->DataConnection();
    g_session->CheckTransaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into currency (currency_id, kod, round_to) values (?, ?, 2)"));
    for (int c : {1, 2}) {
        q.addBindValue(qint64(c));
        q.addBindValue(c == 1 ? QStringLiteral("RUB") : QStringLiteral("USD"));
        exec(q);
    }
    q.prepare(QStringLiteral("insert into org (org_id, kod, name) values (?, ?, ?)"));
    for (int i = 0; i < kOrgs; ++i) {
        q.addBindValue(qint64(1000 + i));
        q.addBindValue(QStringLiteral("K%1").arg(i));
        q.addBindValue(QStringLiteral("Контрагент %1").arg(i));
        exec(q);
    }
    // All accounts belong to counterparty 1000, the first one. Even accounts are in currency 1,
    // odd ones in currency 2.
    q.prepare(QStringLiteral("insert into org_bank_acc (bank_acc_id, org_id, currency_id, bank_acc) values (?, 1000, ?, ?)"));
    for (int a = 0; a < kAccounts; ++a) {
        q.addBindValue(qint64(100 + a));
        q.addBindValue(qint64(1 + a % 2));
        q.addBindValue(QStringLiteral("40702%1").arg(a));
        exec(q);
    }
    q.prepare(QStringLiteral("insert into fin_money_doc (money_doc_id, num, dat, dat_wire, org_id, currency_id, psum) "
                             "values (?, ?, ?, ?, ?, 1, 0)"));
    // The payments that debt lines refer to. The remainder matters when the scale leaves fewer
    // than 1,000 counterparties: with 500 of them, payment 500 goes back to the first.
    for (int d = 0; d < 1000; ++d) {
        q.addBindValue(qint64(500000 + d));
        q.addBindValue(double(d + 1));
        q.addBindValue(dt::toDateTime(march(1)));
        q.addBindValue(dt::toDateTime(march(1)));
        q.addBindValue(qint64(1000 + d % kOrgs));
        exec(q);
    }
    g_session->Commit();

    // Debts through the year: most paid, some in part, some not at all.
    g_session->CheckTransaction();
    QSqlQuery debt(db), line(db);
    debt.prepare(QStringLiteral("insert into money_control (money_control_id, org_id, currency_id, type_dk, "
                                "psum_account, dat_invoice, num_doc, x, doc_type) values (?, ?, 1, 1, ?, ?, ?, 0, 2)"));
    line.prepare(QStringLiteral("insert into fin_money_doc_contract (money_doc_contract_id, money_doc_id, "
                                "money_control_id, org_id, currency_id, psum_in, psum_out, psum_cur, dat) "
                                "values (?, ?, ?, ?, 1, ?, 0, ?, ?)"));
    // Line ids start well above the debt ids, and the movements begin at 20,000,000, so the three
    // ranges do not meet.
    qint64 lineID = 10000000;
    for (int i = 0; i < kDebts; ++i) {
        const qint64 id = 1000000 + i;
        // At full size a counterparty owns the debts i, i + 10,000 and so on. As 10,000 is a
        // multiple of 20, they all share one kind, so 17 of 20 counterparties are settled and
        // 1,500 keep a balance.
        const qint64 org = 1000 + i % kOrgs;
        const double amount = 100 + i % 900;
        // The day stays within 1 to 28, so the date exists in any month.
        const QDateTime invoiced = dt::toDateTime(dt::encodeDate(2024, 1 + i % 12, 1 + i % 28));
        debt.addBindValue(id);
        debt.addBindValue(org);
        debt.addBindValue(-amount);
        debt.addBindValue(invoiced);
        debt.addBindValue(QString::number(i));
        exec(debt);
        // Kinds 0 to 16 are paid in full, 17 and 18 by half, and 19 gets no line. Debt 17 has the
        // amount 117, is paid round(58.5) = 59 and keeps -58.
        const int kind = i % 20;
        if (kind < 19) {
            const double paid = kind < 17 ? amount : std::round(amount / 2);
            line.addBindValue(++lineID);
            line.addBindValue(qint64(500000 + i % 1000));
            line.addBindValue(id);
            line.addBindValue(org);
            line.addBindValue(paid);
            line.addBindValue(paid);
            line.addBindValue(invoiced.addDays(10));
            exec(line);
        }
        // Commits in batches of 10,000 and readies the next transaction, since the prepared
        // inserts go on being used.
        if (i % 10000 == 9999)
            g_session->Commit(), g_session->CheckTransaction();
    }
    // Movements of the year on the own accounts.
    QSqlQuery move(db);
    move.prepare(QStringLiteral("insert into fin_money_oborot (money_oborot_id, pr_oborot, dat, psum_in, psum_out, "
                                "bank_racc_id, currency_id, status_mol, doc_id) values (?, 1, ?, ?, ?, ?, ?, 0, ?)"));
    for (int i = 0; i < kMovements; ++i) {
        const int a = i % kAccounts;
        move.addBindValue(qint64(20000000 + i));
        // 7 and 366 have no common factor, so the movements fall on all days of the leap year
        // 2024. About 17,000 of the 200,000 land in March.
        move.addBindValue(dt::toDateTime(dt::encodeDate(2024, 1, 1) + (i * 7) % 366));
        // Every third movement is outgoing and the rest incoming, with the other side at zero.
        // Movement 3 pays out 8, movement 4 brings in 14.
        move.addBindValue(i % 3 == 0 ? 0.0 : double(10 + i % 500));
        move.addBindValue(i % 3 == 0 ? double(5 + i % 300) : 0.0);
        move.addBindValue(qint64(100 + a));
        // Computed as for the account itself, so an account has movements in its own currency only
        // and yields one balance row.
        move.addBindValue(qint64(1 + a % 2));
        move.addBindValue(qint64(500000 + i % 1000));
        exec(move);
        if (i % 10000 == 9999)
            g_session->Commit(), g_session->CheckTransaction();
    }
    // The last rows are committed before the statistics are computed over the indexes.
    g_session->Commit();
    // The statistics of the indexes, as a database in use has them.
    for (const QString &index : {QStringLiteral("FIN_MONEY_OBOROT_DAT"), QStringLiteral("MONEY_CONTROL_ID_ACCOUNT")})
        g_session->ExecDDL(QStringLiteral("set statistics index ") + index);
}

using benchm::median;

// Prints one measure; true when it is within the goal.
bool report(int Measure, const char *What)
{
    // Gathers the rounds of one measure by side, so that each median is taken over the same kind
    // of run.
    std::vector<double> wall[2], cpu[2];
    for (int side = 0; side < 2; ++side)
        for (int r = 0; r < kRounds; ++r) {
            wall[side].push_back(g_times[Measure][side][r].wall);
            cpu[side].push_back(g_times[Measure][side][r].cpu);
        }
    const double pw = median(wall[0]), sw = median(wall[1]), pc = median(cpu[0]), sc = median(cpu[1]);
    // Above 1 the program is slower. A CPU median of 0.9 s against 0.6 s gives 1.5, which still
    // meets the goal.
    const double ratio = pw / sw, cpuRatio = pc / sc;
    // Judged on CPU time: wall time on a shared machine also counts the others' work.
    const bool met = cpuRatio <= kGoal;
    std::printf("%s: program %.3f s wall / %.3f s CPU, statement %.3f s wall / %.3f s CPU; ratio %.2f wall, %.2f CPU "
                "(goal %.1f): %s\n",
                What, pw, pc, sw, sc, ratio, cpuRatio, kGoal, met ? "met" : "MISSED");
    return met;
}

} // namespace

// Each round is a benchmark of its own with a single iteration, because the round number decides
// the order of the sides and the cell for the times.
BENCHMARK(DebtBalances)->DenseRange(0, kRounds - 1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(TurnoverStatement)->DenseRange(0, kRounds - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitFormatSettings();
    QTemporaryDir dir;
    const QString path = benchm::embeddedDatabase(dir);
    // Covers setUp alone, so the printed loading time leaves out the creation of the database
    // file.
    const auto t0 = std::chrono::steady_clock::now();
    setUp(path);
    std::printf("%d debt records of %d counterparties, %d movements loaded in %.0f s\n", kDebts, kOrgs, kMovements,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());

    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    // Both reports are run before their results are combined. Calling them inside the return
    // expression would skip the second line whenever the first goal is missed.
    const bool debts = report(0, "debt balances of the counterparties");
    const bool turnover = report(1, "turnover statement of a month");
    if (!g_figuresAgree)
        std::printf("the program's figures differ from the statement's\n");
    // The session has to end while the temporary folder with its database is still there; dir
    // removes it when main returns.
    g_session->Disconnect();
    delete g_session;
    return debts && turnover && g_figuresAgree ? 0 : 1;
}
