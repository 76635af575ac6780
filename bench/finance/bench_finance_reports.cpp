// The balance sheet per organisation and the account analysis on an
// embedded Firebird database, each through the program's own path against
// one hand-written SQL statement that gives the same figures:
//   - the balance sheet of a month over 200,000 debt records and payment
//     lines of 1,000 counterparties (TpdFinRepMCOSVList::CreateReport: the
//     opening, debit and credit columns of every counterparty); the
//     statement sums the same columns in one pass;
//   - the analysis of one account over 200,000 balance records of 1,000
//     counterparties (TpdRepAnalysisList::CreateAnalysis: opening balances,
//     the month's turnover per correspondent account, closing balances);
//     the statement sums the opening and the turnover per counterparty.
// The figures of both sides are compared. Rounds alternate which side goes
// first; each figure is the median wall time and the process's CPU time
// (the embedded engine runs in-process), and the ratio program/statement is
// set against the goal of 1.5 (judged on CPU time). VELTRA_BENCH_SCALE
// divides the counts for a quick look.
#include "bench_finance_database.h"
#include "bench_measure.h"
#include "conventions.h"
#include "fb_database.h"
#include "fb_driver.h"
#include "fin_pd_analitica.h"
#include "fin_pd_balance.h"
#include "fin_pd_kassir_doc.h"
#include "fin_pd_money_doc.h"
#include "fin_pd_money_doc2_kinds.h"
#include "flow_pd_address.h"
#include "flow_pd_export.h"
#include "fin_pd_rep_analysis.h"
#include "fin_pd_rep_mcosv.h"
#include "finance_register.h"
#include "flow_pd_process_status.h"
#include "flow_pd_program.h"
#include "flow_pd_task.h"
#include "flow_pd_type.h"
#include "fin_pd_process_in.h"
#include "fin_pd_type_calc.h"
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

// Loads a generated set of finance records into an embedded database, computes two reports over it
// by two routes, and returns success only if the figures match and the CPU goal is met. main runs
// the steps in a fixed order: setUp fills the tables and leaves the open session in g_session, the
// benchmark rounds run Reports, and report then reads the timings. Each round writes its own slot
// of g_times and may clear g_figuresAgree, so the result passes through these globals, not through
// the benchmark library's output. Both routes deliver the same Figures map, which lets one
// comparison serve both reports.
const int kScale = qEnvironmentVariableIsSet("VELTRA_BENCH_SCALE") ? qEnvironmentVariableIntValue("VELTRA_BENCH_SCALE") : 1;
const int kOrgs = 1000 / kScale;
// Used twice: once for debt records and payment lines together, half of each, and once for the
// balance records. At scale 1 that is 100,000 debts, 100,000 lines and 200,000 balance records.
const int kRecords = 200000 / kScale;
constexpr int kRounds = 5;
constexpr double kGoal = 1.5;
// The account number 62 is also written out in the SQL text of statementAnalysis, so a change here
// has to be made there too.
constexpr qint64 kAccount = 62, kSales = 90, kBank = 51;

// Set by setUp, used by every query function, and disconnected and deleted by main.
TSDSession *g_session = nullptr;

using benchm::Timing;
// Cases is the number of reports: it sizes g_times and bounds the loops, so it must stay last.
enum Case { Sheet, Analysis, Cases };
Timing g_times[Cases][2][kRounds]; // [case][side][round]: side 0 program, 1 statement
// Starts true and is only ever cleared, so a single disagreement in any round makes the program
// return 1.
bool g_figuresAgree = true;

// Per counterparty: opening, debit, credit.
using Figures = QHash<qint64, std::array<double, 3>>;

using benchm::cpuSeconds;

using benchm::timed;

using benchm::fail;

using benchm::exec;

// The year is fixed at 2024, and the date literals in both SQL statements rely on it.
TDateTime day(int Month, int Day) { return dt::encodeDate(2024, Month, Day); }

// Compares two result sets whatever the order of their rows. Amounts may differ by up to 0.005,
// half of the smallest unit at two decimals, which absorbs the rounding of sums of doubles.
bool sameFigures(const Figures &A, const Figures &B)
{
    // With equal sizes, finding each key of A in B proves that the key sets are the same, so B
    // needs no pass of its own. It also means that a counterparty whose figures are all zero must
    // appear on both sides or on neither.
    if (A.size() != B.size())
        return false;
    for (auto i = A.cbegin(); i != A.cend(); ++i) {
        const auto j = B.find(i.key());
        if (j == B.end())
            return false;
        for (int k = 0; k < 3; ++k)
            if (std::abs(i.value()[k] - j.value()[k]) > 0.005)
                return false;
    }
    return true;
}

// Expects four columns in a fixed order: counterparty, opening, debit, credit. A later row would
// replace an earlier one with the same counterparty, so the statement has to group by it.
Figures statementFigures(const QString &Sql)
{
    g_session->CheckTransaction();
    QSqlQuery q(g_session->DataConnection());
    // Has to be set before exec; the rows are read once in order, so the driver need not keep
    // those already passed.
    q.setForwardOnly(true);
    if (!q.exec(Sql))
        fail(q.lastError().text());
    Figures f;
    while (q.next())
        f.insert(q.value(0).toLongLong(), {q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble()});
    // Ends the active result set before the transaction under it is committed.
    q.finish();
    g_session->Commit();
    return f;
}

// ---- the balance sheet of March in roubles

Figures programSheet()
{
    // Currency 1 and the March bounds have to match the literals in statementSheet, or the two
    // sides would total different records.
    TpdFinRepMCOSVWork w(g_session);
    w.SetCurrencyID(1);
    w.SetDatBeg(day(3, 1));
    w.SetDatEnd(day(3, 31));
    w.SetTypeX(2);
    // The caller owns the returned list. Its destruction falls inside the timed call, so the
    // program's side also pays for freeing its rows.
    std::unique_ptr<TpdFinRepMCOSVList> rows(TpdFinRepMCOSVList::CreateReport(g_session, &w));
    Figures f;
    for (int i = 0; i < rows->Count(); ++i)
        f.insert(rows->Items(i)->OrgID(), {rows->Items(i)->PSumBeg(), rows->Items(i)->PSumDebet(),
                                           rows->Items(i)->PSumCredit()});
    g_session->Commit();
    return f;
}

// Groups debts and payments separately, then adds the two partial rows of a counterparty in the
// outer query. "union all" matters: a plain union would drop a partial row identical to another.
// Payments are dated and assigned by their document, not by their line. Record 2, for example, is
// a debt of 102 dated March 3 and gives counterparty 1002 a debit of 102; its payment of 51
// belongs to document 3000000 of January 1, and so lowers the opening of counterparty 1000 by 51.
Figures statementSheet()
{
    return statementFigures(QStringLiteral(
        "select org_id, sum(beg), sum(deb), sum(cre) from ("
        " select org_id,"
        "  sum(case when dat_invoice < '2024-03-01' then -psum_account else 0 end) beg,"
        "  sum(case when dat_invoice >= '2024-03-01' and type_dk = 1 then -psum_account else 0 end) deb,"
        "  sum(case when dat_invoice >= '2024-03-01' and type_dk = 2 then psum_account else 0 end) cre"
        " from money_control where currency_id = 1 and dat_invoice <= '2024-03-31' group by org_id"
        " union all"
        " select b.org_id,"
        "  sum(case when b.dat < '2024-03-01' then (case when a.psum_in = 0 then a.psum_cur else 0 end)"
        "   - (case when a.psum_out = 0 then a.psum_cur else 0 end) else 0 end),"
        "  sum(case when b.dat >= '2024-03-01' and a.psum_in = 0 then a.psum_cur else 0 end),"
        "  sum(case when b.dat >= '2024-03-01' and a.psum_out = 0 then a.psum_cur else 0 end)"
        " from fin_money_doc_contract a join fin_money_doc b on a.money_doc_id = b.money_doc_id"
        " where a.money_control_id is not null and a.currency_id = 1 and b.dat <= '2024-03-31' group by b.org_id)"
        " group by org_id"));
}

// ---- the analysis of account 62 for March, all currencies

Figures programAnalysis()
{
    // The later date is passed before the earlier one. The empty string and the zero go with a run
    // over all currencies, which is why the statement has no currency condition.
    std::unique_ptr<TpdRepAnalysisList> rows(
        TpdRepAnalysisList::CreateAnalysis(g_session, QString(), 0, kAccount, day(3, 31), day(3, 1)));
    Figures f;
    for (int i = 0; i < rows->Count(); ++i) {
        TpdRepAnalysis *r = rows->Items(i);
        // Opening debit and credit are separate values here, while the statement yields one signed
        // number, so they are netted before the comparison.
        f.insert(r->OrgID(), {r->SNDNDE() - r->SNCNDE(), r->ODNDE(), r->OCNDE()});
    }
    g_session->Commit();
    return f;
}

// An entry counts as debit when the account is in balance_article_sr_id and as credit when it is
// in balance_article_ob_id. The psum_*_nde columns are summed, so dollar entries come in at their
// converted amount: entry 7, an invoice of 17 dollars in February, adds 17 * 90 = 1530 to the
// opening of counterparty 1007.
Figures statementAnalysis()
{
    // The account is either-sided and every amount positive: the opening is debit less credit.
    return statementFigures(QStringLiteral(
        "select org_id,"
        " sum(case when dat < '2024-03-01' then (case when balance_article_sr_id = 62 then psum_sr_nde else 0 end)"
        "  - (case when balance_article_ob_id = 62 then psum_ob_nde else 0 end) else 0 end),"
        " sum(case when dat >= '2024-03-01' and balance_article_sr_id = 62 then psum_sr_nde else 0 end),"
        " sum(case when dat >= '2024-03-01' and balance_article_ob_id = 62 then psum_ob_nde else 0 end)"
        " from fin_balance where dat <= '2024-03-31' and (balance_article_sr_id = 62 or balance_article_ob_id = 62)"
        " group by org_id"));
}

void Reports(benchmark::State &state)
{
    // The benchmark argument is the round number and indexes g_times directly.
    const int round = int(state.range(0));
    for (auto _ : state) {
        for (int c = 0; c < Cases; ++c) {
            Figures figures[2];
            for (int k = 0; k < 2; ++k) {
                // Even rounds run the program first, odd rounds the statement, so neither side
                // always finds the database cache warmed by the other. In round 1, k = 0 gives
                // side 1, the statement.
                const int side = round % 2 == 0 ? k : 1 - k;
                g_times[c][side][round] = timed([&] {
                    figures[side] = c == Sheet ? (side == 0 ? programSheet() : statementSheet())
                                               : (side == 0 ? programAnalysis() : statementAnalysis());
                });
            }
            // Compared outside the timed calls, so the check costs neither side anything.
            if (!sameFigures(figures[0], figures[1])) {
                std::printf("%s: the program and the statement disagree (%lld and %lld rows)\n",
                            c == Sheet ? "balance sheet" : "analysis", qlonglong(figures[0].size()),
                            qlonglong(figures[1].size()));
                g_figuresAgree = false;
            }
        }
    }
}

void setUp(const QString &Path)
{
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerFinanceModule();
    // The inserts below are plain SQL, so the tables they name must exist once this call returns.
    g_session = benchm::financeSession(Path, {&TpdFinAnalitica::staticMetaObject, &TpdFinAnalytics::staticMetaObject, &TpdFlowAddress::staticMetaObject, &TpdProcessOut::staticMetaObject, &TpdExport::staticMetaObject, &TpdFinKassirDoc::staticMetaObject, &TpdFinKassirLine::staticMetaObject, &TpdFinMoneyDoc2::staticMetaObject, &TpdFinMoneyLine2Org::staticMetaObject, &TpdBalanceSetting::staticMetaObject, &TpdPrimaryDocArticle::staticMetaObject, &TpdPrimaryDoc::staticMetaObject, &TpdPrimaryDocDetail::staticMetaObject, &TpdBalance::staticMetaObject});

    QSqlDatabase db = g_session->DataConnection();
    g_session->CheckTransaction();
    QSqlQuery q(db);
    q.exec(QStringLiteral("insert into currency (currency_id, kod, round_to) values (1, 'RUB', 2)"));
    q.exec(QStringLiteral("insert into currency (currency_id, kod, round_to) values (2, 'USD', 2)"));
    for (int i = 1; i <= 6; ++i)
        q.exec(QStringLiteral("insert into process_status (ID, name) values (%1, 'С%1')").arg(i));
    // The first arg() replaces all four %1 marks with the account number, the second fills %2 with
    // the account's type: 0 for account 62, 1 for 51 and 2 for 90.
    for (qint64 id : {kAccount, kSales, kBank})
        q.exec(QStringLiteral("insert into fin_balance_article (balance_article_id, kod, short_name, name, type_bal) "
                              "values (%1, '%1', '%1', 'Счёт %1', %2)")
                   .arg(id)
                   .arg(id == kAccount ? 0 : id == kBank ? 1 : 2));
    q.prepare(QStringLiteral("insert into org (org_id, kod, name) values (?, ?, ?)"));
    for (int i = 0; i < kOrgs; ++i) {
        q.addBindValue(qint64(1000 + i));
        q.addBindValue(QStringLiteral("K%1").arg(i));
        q.addBindValue(QStringLiteral("Контрагент %1").arg(i, 5, 10, QLatin1Char('0')));
        exec(q);
    }
    // Half debt records (one in ten a credit one), half payment lines of
    // documents of ten lines, over January to March.
    QSqlQuery debt(db), doc(db), line(db), entry(db);
    // Values are bound by position in all four prepared inserts, so the order of the addBindValue
    // calls below must follow the question marks.
    debt.prepare(QStringLiteral("insert into money_control (money_control_id, org_id, currency_id, type_dk, "
                                "psum_account, dat_invoice, num_doc, x, doc_type) values (?, ?, 1, ?, ?, ?, ?, 0, 2)"));
    doc.prepare(QStringLiteral("insert into fin_money_doc (money_doc_id, num, dat, dat_wire, org_id, currency_id, course, "
                               "psum, psum_doc, distrib, type_opl, status, x) values (?, ?, ?, ?, ?, 1, 1, 0, 0, 'T', 1, 2, 0)"));
    line.prepare(QStringLiteral("insert into fin_money_doc_contract (money_doc_contract_id, money_doc_id, "
                                "money_control_id, org_id, currency_id, course, psum_in, psum_out, psum_cur, dat) "
                                "values (?, ?, ?, ?, 1, 1, ?, ?, ?, ?)"));
    const int debts = kRecords / 2;
    for (int i = 0; i < debts; ++i) {
        // With 1,000 counterparties the last digit of i is also that of the counterparty's number,
        // so those ending in 9 get only credit records.
        const bool credit = i % 10 == 9;
        const double amount = 100 + i % 900;
        // Days stop at 28, so each date is valid in February too. Months cycle through January,
        // February and March: two thirds of the records feed the openings, one third the turnover.
        const QDateTime when = dt::toDateTime(day(1 + i % 3, 1 + i % 28));
        debt.addBindValue(qint64(1000000 + i));
        debt.addBindValue(qint64(1000 + i % kOrgs));
        debt.addBindValue(credit ? 2 : 1);
        // Debts are stored negative and credits positive; the statement turns the sign so that a
        // debt raises the opening.
        debt.addBindValue(credit ? amount : -amount);
        debt.addBindValue(when);
        debt.addBindValue(QString::number(i));
        exec(debt);
        if (i % 10 == 0) {
            doc.addBindValue(qint64(3000000 + i / 10));
            doc.addBindValue(double(i / 10 + 1));
            doc.addBindValue(when);
            doc.addBindValue(when);
            doc.addBindValue(qint64(1000 + i % kOrgs));
            exec(doc);
        }
        line.addBindValue(qint64(2000000 + i));
        line.addBindValue(qint64(3000000 + i / 10));
        line.addBindValue(qint64(1000000 + i));
        line.addBindValue(qint64(1000 + i % kOrgs));
        // Each line pays half of its debt record. Exactly one of psum_in and psum_out is zero, and
        // the statement tells the direction by which one it is; a line with both at zero would
        // count on both sides.
        line.addBindValue(credit ? 0.0 : amount / 2);
        line.addBindValue(credit ? amount / 2 : 0.0);
        line.addBindValue(amount / 2);
        line.addBindValue(when);
        exec(line);
        // Commits every 1,000 records to keep transactions short. A remainder at a smaller scale
        // is committed later, at the latest by the final Commit.
        if (i % 1000 == 999)
            g_session->Commit(), g_session->CheckTransaction();
    }
    // Balance records of account 62: invoices (62 to 90) and payments (51 to 62), a tenth in dollars.
    entry.prepare(QStringLiteral("insert into fin_balance (balance_id, balance_article_sr_id, balance_article_ob_id, "
                                 "currency_id, org_id, dat, psum_sr, psum_ob, psum_sr_nde, psum_ob_nde) "
                                 "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < kRecords; ++i) {
        // Kind and month both follow from i % 3: payments fall in January, invoices in February
        // and March, so the March turnover of account 62 is all debit.
        const bool invoice = i % 3 != 0;
        const bool dollars = i % 10 == 7;
        const double amount = 10 + i % 500;
        entry.addBindValue(qint64(5000000 + i));
        entry.addBindValue(invoice ? kAccount : kBank);
        entry.addBindValue(invoice ? kSales : kAccount);
        entry.addBindValue(dollars ? 2 : 1);
        entry.addBindValue(qint64(1000 + i % kOrgs));
        entry.addBindValue(dt::toDateTime(day(1 + i % 3, 1 + i % 28)));
        entry.addBindValue(amount);
        entry.addBindValue(amount);
        // Dollar entries are converted at a fixed rate of 90; rouble entries carry the same amount
        // in both pairs of columns.
        entry.addBindValue(dollars ? amount * 90 : amount);
        entry.addBindValue(dollars ? amount * 90 : amount);
        exec(entry);
        if (i % 1000 == 999)
            g_session->Commit(), g_session->CheckTransaction();
    }
    g_session->Commit();
}

// Takes medians, so one disturbed round out of five does not decide the result. A ratio equal to
// the goal still passes: 3 s against 2 s gives 1.5 and is met. Both reports must pass for a true
// result.
bool report()
{
    bool met = true;
    for (int c = 0; c < Cases; ++c) {
        std::vector<double> wall[2], cpu[2];
        for (int side = 0; side < 2; ++side)
            for (int r = 0; r < kRounds; ++r) {
                wall[side].push_back(g_times[c][side][r].wall);
                cpu[side].push_back(g_times[c][side][r].cpu);
            }
        using benchm::median;
        const double pw = median(wall[0]), sw = median(wall[1]), pc = median(cpu[0]), sc = median(cpu[1]);
        // Judged on CPU time: wall time on a shared machine also counts the others' work.
        const bool ok = pc / sc <= kGoal;
        met = met && ok;
        std::printf("%s over %d records of %d counterparties: program %.3f s wall / %.3f s CPU, statement %.3f s "
                    "wall / %.3f s CPU; ratio %.2f wall, %.2f CPU (goal %.1f): %s\n",
                    c == Sheet ? "balance sheet" : "account analysis", kRecords, kOrgs, pw, pc, sw, sc, pw / sw,
                    pc / sc, kGoal, ok ? "met" : "MISSED");
    }
    return met;
}

} // namespace

// The range must cover every round from 0 to kRounds - 1, because report reads all the slots of
// g_times. One iteration per round keeps a slot from being overwritten by a repeat.
BENCHMARK(Reports)->DenseRange(0, kRounds - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitFormatSettings();
    // Declared before the session is opened and destroyed when main returns, so the database files
    // are removed only after the session has been disconnected and deleted.
    QTemporaryDir dir;
    const QString path = benchm::embeddedDatabase(dir);
    setUp(path);
    std::printf("%d debt records and payment lines, %d balance records loaded\n", kRecords, kRecords);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    const bool met = report();
    if (!g_figuresAgree)
        std::printf("the program and the statements gave different figures\n");
    g_session->Disconnect();
    delete g_session;
    return met && g_figuresAgree ? 0 : 1;
}
