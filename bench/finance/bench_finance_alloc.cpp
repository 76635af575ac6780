// Closing allocation documents on an embedded Firebird database: 1,000
// payments, each allocated by ten lines against 10,000 open debts, closed
// through the program's own path (the document as the user has it open, read
// by its identifier with its lines, closed by the flow engine) against the
// statements such a close writes (the document's status and change time).
// The read is timed on its own, against the same rows read by plain selects
// (every column of the document and its lines), and judged with the close as
// a second figure. Between rounds the documents go back to work. Rounds alternate which side goes first; each
// figure is the median wall time and the process's CPU time (the embedded
// engine runs in-process), and the ratio program/statements is set against
// the goal of 2 (judged on CPU time). After every program round the debts'
// balances must be what they were. VELTRA_BENCH_SCALE divides the counts.
#include "bench_finance_database.h"
#include "bench_measure.h"
#include "conventions.h"
#include "fb_database.h"
#include "fb_driver.h"
#include "fin_pd_kassir_doc.h"
#include "fin_pd_money_doc.h"
#include "fin_pd_money_oborot.h"
#include "fin_pd_money_doc2_kinds.h"
#include "fin_pd_process_in.h"
#include "fin_pd_type_calc.h"
#include "finance_register.h"
#include "flow_pd_address.h"
#include "flow_pd_export.h"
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
#include "sprstd_pd_form_base_nsi.h"
#include "sprstd_pd_kurs_type.h"
#include "sprstd_pd_people.h"
#include "sprstd_pd_sequences.h"
#include "sys_register.h"
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Without the variable the divisor is 1. A value of 10 gives 100 payments and 1,000 debts; the
// division is whole, so 3 gives 333 payments and 3,330 debts.
const int kScale = qEnvironmentVariableIsSet("VELTRA_BENCH_SCALE") ? qEnvironmentVariableIntValue("VELTRA_BENCH_SCALE") : 1;
const int kDocs = 1000 / kScale;
constexpr int kLinesPerDoc = 10;
// Each line pays a debt of its own, so debts and lines are equal in number.
const int kDebts = kDocs * kLinesPerDoc;
constexpr int kRounds = 5;
constexpr double kGoal = 2.0;
// Payment ids run without gaps from here, which lets both sides reach payment d as kFirstDoc + d
// without a lookup.
constexpr qint64 kFirstDoc = 500000;

TSDSession *g_session = nullptr;

using benchm::Timing;
// Closes fills one cell per side and round, and report reads them after the last round. The close
// and the read are kept apart so that they can be judged separately and together.
Timing g_times[2][kRounds]; // [side][round]: 0 program, 1 statements
Timing g_reads[kRounds];    // the program's read of the documents before its closes
Timing g_rawReads[kRounds]; // the same rows read by plain selects
// Starts true and is only ever cleared, so one bad round is enough to make main return 1.
bool g_figuresAgree = true;
// The sum of the debts' balances at the end of setUp, before anything is closed. It is the figure
// program rounds are compared with.
double g_balances = 0;

using benchm::cpuSeconds;

using benchm::timed;

using benchm::fail;

using benchm::exec;

// Runs one statement in a transaction of its own and commits it, so the side timed next starts
// with the change in place.
void run(const QString &Sql)
{
    g_session->CheckTransaction();
    QSqlQuery q(g_session->DataConnection());
    if (!q.exec(Sql))
        fail(q.lastError().text());
    g_session->Commit();
}

// Returns the first column of the first row. A query without rows counts as a failure too, while
// an SQL null would come back as 0.
double scalar(const QString &Sql)
{
    g_session->CheckTransaction();
    QSqlQuery q(g_session->DataConnection());
    if (!q.exec(Sql) || !q.next())
        fail(q.lastError().text());
    const double v = q.value(0).toDouble();
    // The cursor is released before the transaction it belongs to is committed.
    q.finish();
    g_session->Commit();
    return v;
}

using Docs = std::vector<std::unique_ptr<TpdFinMoneyDoc2>>;

// The payments as the user has them open: each read by its identifier, its
// lines with it.
Docs readDocs()
{
    // The vector owns the documents, so the caller decides when they are freed and can keep that
    // out of the measured time.
    Docs docs;
    docs.reserve(size_t(kDocs));
    for (int d = 0; d < kDocs; ++d) {
        docs.emplace_back(TPDObject::CreateById<TpdFinMoneyDoc2>(g_session, kFirstDoc + d));
        // The result is dropped on purpose: asking for the lines here puts their cost into the
        // read and not into the close that follows.
        docs.back()->Lines();
    }
    // The commit falls inside the timed read, as it does in statementReads, so both sides pay for
    // it.
    g_session->Commit();
    return docs;
}

// Closes the documents already read, committing after every hundredth. With 333 payments that
// means commits after 100, 200 and 300, and the last commit takes the remaining 33.
// statementCloses uses the same batches, so the number of commits does not tilt the ratio.
void programCloses(const Docs &Open)
{
    int d = 0;
    for (const auto &doc : Open) {
        if (!doc->Close())
            fail(QStringLiteral("a close was refused"));
        if (++d % 100 == 0)
            g_session->Commit();
    }
    g_session->Commit();
}

// The rows the program reads, through plain selects: the document and its
// lines, every column taken out of the result.
void statementReads()
{
    g_session->CheckTransaction();
    QSqlQuery doc(g_session->DataConnection()), lines(g_session->DataConnection());
    // Forward-only results spare Qt from keeping rows it has already passed, so the plain side
    // carries no cost of scrolling back.
    doc.setForwardOnly(true);
    lines.setForwardOnly(true);
    doc.prepare(QStringLiteral("select * from fin_money_doc where money_doc_id = ?"));
    lines.prepare(QStringLiteral("select * from fin_money_doc_contract where money_doc_id = ?"));
    std::vector<QVariant> row;
    for (int d = 0; d < kDocs; ++d) {
        // Two selects per payment with the same id: the first yields the document's row, the
        // second its ten lines.
        for (QSqlQuery *q : {&doc, &lines}) {
            q->addBindValue(kFirstDoc + d);
            exec(*q);
            const int n = q->record().count();
            // The buffer is shared by both queries and fitted to the column count of the one just
            // run.
            row.resize(size_t(n));
            while (q->next()) {
                for (int i = 0; i < n; ++i)
                    row[size_t(i)] = q->value(i);
            }
            // Closes the result but keeps the statement prepared for the next payment.
            q->finish();
        }
    }
    g_session->Commit();
}

// The floor the program is measured against: one update by id per payment, with nothing read or
// checked.
void statementCloses()
{
    g_session->CheckTransaction();
    QSqlQuery q(g_session->DataConnection());
    q.prepare(QStringLiteral("update fin_money_doc set status = 2, changetime = ? where money_doc_id = ?"));
    for (int d = 0; d < kDocs; ++d) {
        // Taken anew for each payment, so the change time differs from row to row as it would with
        // separate closes.
        q.addBindValue(QDateTime::currentDateTime());
        q.addBindValue(kFirstDoc + d);
        exec(q);
        // True at d = 99, 199 and so on, after each hundredth update. The next transaction is
        // readied at once because the loop goes on with the same prepared query.
        if (d % 100 == 99)
            g_session->Commit(), g_session->CheckTransaction();
    }
    g_session->Commit();
}

// Runs one round with both sides in it. The round number comes from the benchmark's argument and
// selects the cell the times go to.
void Closes(benchmark::State &state)
{
    const int round = int(state.range(0));
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            // Even rounds run side 0 and then 1, odd rounds 1 and then 0, so neither side always
            // gains from what the other left in memory.
            const int side = round % 2 == 0 ? k : 1 - k;
            // Puts all payments back to status 1 before either side, outside the timed calls.
            // Without it the second side would find the payments already closed.
            run(QStringLiteral("update fin_money_doc set status = 1"));
            if (side == 0) {
                // Declared outside the lambdas because the read fills it and the close uses it,
                // and so that freeing the documents is not timed.
                Docs docs;
                g_reads[round] = timed([&] { docs = readDocs(); });
                g_times[side][round] = timed([&] { programCloses(docs); });
                // The documents are let go before the session's cache is cleared, and both steps
                // lie outside the timed calls.
                docs.clear();
                g_session->ClearCache();
            } else {
                g_rawReads[round] = timed(statementReads);
                g_times[side][round] = timed(statementCloses);
            }
            // Since all payments were at status 1 before the side ran, a count equal to kDocs
            // means that none was left out.
            if (scalar(QStringLiteral("select count(*) from fin_money_doc where status = 2")) != kDocs)
                g_figuresAgree = false;
            // The balances are compared only after the program's side, as the plain updates touch
            // just the status and change time of the payments. The tolerance is half of the
            // smallest unit of two decimals, so rounding in the sum does not count as a
            // difference.
            if (side == 0 && std::abs(scalar(QStringLiteral("select sum(psum_ost) from money_control")) - g_balances) > 0.005)
                g_figuresAgree = false;
        }
    }
}

// Loads the data once for all rounds: currency, statuses, counterparties, then payments with their
// debts and lines. The balance baseline is read last, when everything is committed.
void setUp(const QString &Path)
{
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerFinanceModule();
    g_session = benchm::financeSession(Path, {&TpdFlowAddress::staticMetaObject, &TpdProcessOut::staticMetaObject, &TpdExport::staticMetaObject, &TpdFinAnalytics::staticMetaObject, &TpdFinKassirDoc::staticMetaObject, &TpdFinKassirLine::staticMetaObject, &TpdFinMoneyDoc2::staticMetaObject, &TpdFinMoneyLine2Org::staticMetaObject});

    QSqlDatabase db = g_session->DataConnection();
    g_session->CheckTransaction();
    QSqlQuery q(db);
    q.exec(QStringLiteral("insert into currency (currency_id, kod, round_to) values (1, 'RUB', 2)"));
    for (int i = 1; i <= 6; ++i)
        q.exec(QStringLiteral("insert into process_status (ID, name) values (%1, 'С%1')").arg(i));
    // One counterparty per payment: payment d belongs to counterparty 1000 + d, and so do its
    // debts.
    q.prepare(QStringLiteral("insert into org (org_id, kod, name) values (?, ?, ?)"));
    for (int i = 0; i < kDocs; ++i) {
        q.addBindValue(qint64(1000 + i));
        q.addBindValue(QStringLiteral("K%1").arg(i));
        q.addBindValue(QStringLiteral("Контрагент %1").arg(i));
        exec(q);
    }
    // Each payment of a counterparty pays its ten open debts, the last one in part.
    QSqlQuery doc(db), debt(db), line(db);
    doc.prepare(QStringLiteral("insert into fin_money_doc (money_doc_id, num, dat, dat_wire, org_id, currency_id, "
                               "course, psum, psum_doc, distrib, type_opl, status, x) "
                               "values (?, ?, ?, ?, ?, 1, 1, ?, ?, 'T', 1, 1, 0)"));
    debt.prepare(QStringLiteral("insert into money_control (money_control_id, org_id, currency_id, type_dk, "
                                "psum_account, dat_invoice, num_doc, x, doc_type) values (?, ?, 1, 1, ?, ?, ?, 0, 2)"));
    line.prepare(QStringLiteral("insert into fin_money_doc_contract (money_doc_contract_id, money_doc_id, "
                                "money_control_id, org_id, currency_id, course, psum_in, psum_out, psum_cur, psum_ost, dat) "
                                "values (?, ?, ?, ?, 1, 1, ?, 0, ?, ?, ?)"));
    const QDateTime day = dt::toDateTime(dt::encodeDate(2024, 3, 5));
    // Both counters are raised before use, so the first ids are 1000001 and 2000001.
    qint64 debtID = 1000000, lineID = 2000000;
    for (int d = 0; d < kDocs; ++d) {
        double total = 0;
        for (int k = 0; k < kLinesPerDoc; ++k) {
            // Amounts run from 100 to 999 and then repeat. For payment 0 they are 100 to 109; the
            // last debt of 109 is paid with round(54.5) = 55, which makes the payment's total 936
            // + 55 = 991.
            const double amount = 100 + (d * kLinesPerDoc + k) % 900;
            const double paid = k == kLinesPerDoc - 1 ? std::round(amount / 2) : amount;
            total += paid;
            debt.addBindValue(++debtID);
            debt.addBindValue(qint64(1000 + d));
            // A debt is stored as a negative amount, while the payment lines carry positive ones.
            debt.addBindValue(-amount);
            // Invoice dates are 1 to 10 February, all before the payment date of 5 March.
            debt.addBindValue(dt::toDateTime(dt::encodeDate(2024, 2, 1 + k)));
            debt.addBindValue(QString::number(debtID));
            exec(debt);
            line.addBindValue(++lineID);
            line.addBindValue(kFirstDoc + d);
            line.addBindValue(debtID);
            line.addBindValue(qint64(1000 + d));
            // The same sum goes to psum_in, psum_cur and psum_ost, in the order of the insert's
            // columns.
            line.addBindValue(paid);
            line.addBindValue(paid);
            line.addBindValue(paid);
            line.addBindValue(day);
            // The payment's row is written once, ahead of its first line. Its sums are still zero
            // because the total is known only after the tenth line.
            if (k == 0) {
                doc.addBindValue(kFirstDoc + d);
                doc.addBindValue(double(d + 1));
                doc.addBindValue(day);
                doc.addBindValue(day);
                doc.addBindValue(qint64(1000 + d));
                doc.addBindValue(0.0);
                doc.addBindValue(0.0);
                exec(doc);
            }
            exec(line);
        }
        // Brings the payment's two sums into line with what its lines allocate, 991 for payment 0.
        QSqlQuery sum(db);
        sum.prepare(QStringLiteral("update fin_money_doc set psum = ?, psum_doc = ? where money_doc_id = ?"));
        sum.addBindValue(total);
        sum.addBindValue(total);
        sum.addBindValue(kFirstDoc + d);
        exec(sum);
        if (d % 100 == 99)
            g_session->Commit(), g_session->CheckTransaction();
    }
    g_session->Commit();
    g_balances = scalar(QStringLiteral("select sum(psum_ost) from money_control"));
}

// What one close runs, through the SQL monitor: the statements it writes are
// what the other side runs; the rest is what the program reads on top.
QStringList g_statements;
// Passed to the monitor along with the callback. Being static, it lives as long as the monitor is
// set.
QObject g_monitorOwner;
void monitor(QObject *, QObject *, const QString &Text, const QString &, const TSQLParams *, TPDObject *)
{
    g_statements << Text;
}

// Closes the first payment once before the rounds to show what a close costs in statements. The
// payment stays closed, which does no harm because Closes resets all statuses before each side.
void probeOneClose()
{
    SetSQLMonitor(&g_monitorOwner, &monitor);
    std::unique_ptr<TpdFinMoneyDoc2> doc(TPDObject::CreateById<TpdFinMoneyDoc2>(g_session, kFirstDoc));
    doc->Lines();
    // The monitor is already on during the read, so what the read produced is thrown away and the
    // count covers Close alone.
    g_statements.clear();
    if (!doc->Close())
        fail(QStringLiteral("a close was refused"));
    // Switched off before the commit, so that neither it nor the timed rounds go through the
    // callback.
    SetSQLMonitor(nullptr, nullptr);
    g_session->Commit();
    g_session->ClearCache();
    int writes = 0;
    for (const QString &s : std::as_const(g_statements)) {
        // The first word decides the kind, whatever its case and the blanks before it: "  update t
        // set" gives UPDATE.
        const QString head = s.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
        const bool write = head == QLatin1String("INSERT") || head == QLatin1String("UPDATE") ||
                           head == QLatin1String("DELETE");
        writes += write ? 1 : 0;
        // Writes are printed in any case, other statements only when VELTRA_BENCH_SHOW is set. The
        // text is put on one line and cut to 160 characters.
        if (write || qEnvironmentVariableIsSet("VELTRA_BENCH_SHOW"))
            std::printf("close %s: %s\n", write ? "writes" : "runs", qPrintable(s.simplified().left(160)));
    }
    std::printf("one close runs %d statements, %d of them writes\n", int(g_statements.size()), writes);
}

// Prints the spread of all four measures and returns true only if both the close alone and the
// read with the close stay within the goal.
bool report()
{
    std::vector<double> wall[2], cpu[2], readWall, readCpu, rawReadWall, rawReadCpu;
    for (int side = 0; side < 2; ++side)
        for (int r = 0; r < kRounds; ++r) {
            wall[side].push_back(g_times[side][r].wall);
            cpu[side].push_back(g_times[side][r].cpu);
        }
    for (int r = 0; r < kRounds; ++r) {
        readWall.push_back(g_reads[r].wall);
        readCpu.push_back(g_reads[r].cpu);
        rawReadWall.push_back(g_rawReads[r].wall);
        rawReadCpu.push_back(g_rawReads[r].cpu);
    }
    // Takes its argument by value, so sorting leaves the caller's vector alone. With five rounds
    // index 2 is the middle one.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    for (int side = 0; side < 2; ++side)
        std::printf("%-10s per round, min / median / max: wall %.3f / %.3f / %.3f s, CPU %.3f / %.3f / %.3f s\n",
                    side == 0 ? "program" : "statements", benchm::best(wall[side]), median(wall[side]),
                    benchm::worst(wall[side]), benchm::best(cpu[side]), median(cpu[side]), benchm::worst(cpu[side]));
    std::printf("%-10s per round, min / median / max: wall %.3f / %.3f / %.3f s, CPU %.3f / %.3f / %.3f s\n", "read",
                benchm::best(readWall), median(readWall), benchm::worst(readWall), benchm::best(readCpu),
                median(readCpu), benchm::worst(readCpu));
    std::printf("%-10s per round, min / median / max: wall %.3f / %.3f / %.3f s, CPU %.3f / %.3f / %.3f s\n",
                "selects", benchm::best(rawReadWall), median(rawReadWall), benchm::worst(rawReadWall),
                benchm::best(rawReadCpu), median(rawReadCpu), benchm::worst(rawReadCpu));
    const double pw = median(wall[0]), sw = median(wall[1]), pc = median(cpu[0]), sc = median(cpu[1]);
    // Judged on CPU time: wall time on a shared machine also counts the others' work.
    const double wholeCpu = (pc + median(readCpu)) / (sc + median(rawReadCpu));
    // The medians of read and close are added on each side before dividing. If the program took
    // 0.4 + 0.6 s and the plain side 0.2 + 0.3 s, the ratio would be 2.0, which still meets the
    // goal.
    const bool wholeMet = wholeCpu <= kGoal;
    std::printf("reading and closing %d payments: ratio %.2f wall, %.2f CPU against the selects and statements "
                "(goal %.1f): %s\n",
                kDocs, (pw + median(readWall)) / (sw + median(rawReadWall)), wholeCpu, kGoal,
                wholeMet ? "met" : "MISSED");
    // A fast close cannot make up for a slow read, nor the other way round, since both ratios have
    // to hold.
    const bool met = pc / sc <= kGoal && wholeMet;
    // The verdict printed here concerns the close alone, so it can say met while the function
    // returns false because of the combined figure.
    std::printf("closing %d payments of %d lines: program %.3f s wall / %.3f s CPU, statements %.3f s wall / %.3f s "
                "CPU; ratio %.2f wall, %.2f CPU (goal %.1f): %s\n",
                kDocs, kLinesPerDoc, pw, pc, sw, sc, pw / sw, pc / sc, kGoal, pc / sc <= kGoal ? "met" : "MISSED");
    return met;
}

} // namespace

// The arguments 0 to 4 are the round numbers, with one iteration each. The library's own time for
// a round includes resets and checks, so the verdict rests on the times taken inside.
BENCHMARK(Closes)->DenseRange(0, kRounds - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitFormatSettings();
    QTemporaryDir dir;
    const QString path = benchm::embeddedDatabase(dir);
    setUp(path);
    std::printf("%d payments against %d debts loaded\n", kDocs, kDebts);
    // Comes after the data is loaded and before the rounds, so its monitoring is not part of any
    // measurement.
    probeOneClose();
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    const bool met = report();
    if (!g_figuresAgree)
        std::printf("the closes left other figures than the statements\n");
    // Closed while dir still exists, because the temporary folder holds the database.
    g_session->Disconnect();
    delete g_session;
    // A missed goal and differing figures both give exit code 1, so a script can tell without
    // reading the output.
    return met && g_figuresAgree ? 0 : 1;
}
