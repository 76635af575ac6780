// A BPS XML statement of 10,000 documents (half incoming, half outgoing, to
// 100 known counterparty accounts) on an embedded Firebird database, through
// the program's own path against the raw inserts of the same rows through
// prepared statements:
//   - the import (ImportBpsStatement: the file read whole, the day's lines
//     and each counterparty account looked up once, every line saved through
//     its mapper, the statement recalculated and checked) against the inserts
//     of the statement and its lines;
//   - the import and the routing: the imported statement closed, its process's
//     In and Out routes making a bank money document of every line through the
//     engine (TpdBankMoneyLine.CreateMoneyDoc, the line marked exported),
//     against the same inserts and then one money document a line, the
//     lines' marks and the statement's status.
// The ratio program/raw inserts is set against the goal of 2 (judged on CPU
// time; the embedded engine runs in-process); each figure is the median of
// the rounds. VELTRA_BENCH_SCALE divides the count for a quick look.
#include "bench_finance_database.h"
#include "bank_bps_xml_import.h"
#include "bank_pd_doc.h"
#include "bank_pd_money_doc.h"
#include "bank_pd_money_line.h"
#include "bank_register.h"
#include "codepage.h"
#include "conventions.h"
#include "fb_database.h"
#include "fb_driver.h"
#include "fin_pd_bank_serv.h"
#include "fin_pd_analitica.h"
#include "fin_pd_contract.h"
#include "fin_pd_kassir_doc.h"
#include "fin_pd_money_control.h"
#include "fin_pd_money_doc.h"
#include "fin_pd_money_doc2_kinds.h"
#include "fin_pd_money_oborot.h"
#include "fin_pd_type_calc.h"
#include "flow_pd_export.h"
#include "flow_pd_processes.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_pdr.h"
#include "sprstd_pd_people.h"
#include "ui_service.h"
#include "fin_pd_process_in.h"
#include "flow_pd_address.h"
#include "flow_pd_process_status.h"
#include "flow_pd_program.h"
#include "flow_pd_task.h"
#include "flow_pd_type.h"
#include "fw_register.h"
#include "fw_schema_objects.h"
#include "fw_sd_session.h"
#include "mapper_tables.h"
#include "program_folder.h"
#include "refbooks_constants.h"
#include "refbooks_register.h"
#include "fw_bin.h"
#include "sprstd_pd_country.h"
#include "sprstd_pd_currency_kurs.h"
#include "sprstd_pd_form_base_nsi.h"
#include "sprstd_pd_kurs_type.h"
#include "sprstd_pd_sequences.h"
#include "sys_register.h"
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Divides the number of documents: 100 leaves 100 of the 10,000. It has to stand before kDocs,
// which is computed from it at start-up.
const int kScale = qEnvironmentVariableIsSet("VELTRA_BENCH_SCALE") ? qEnvironmentVariableIntValue("VELTRA_BENCH_SCALE") : 1;
const int kDocs = 10000 / kScale;
// Document i belongs to counterparty i % kParties. The raw inserts rely on the same rule: its
// organisation has the id 1000 + i % kParties and its account 2000 + i % kParties.
constexpr int kParties = 100;
constexpr int kRounds = 3;
constexpr double kGoal = 2.0;

TSDSession *g_session = nullptr;
// A statement saved once in setUp and handed to every import as the current one. clear() spares
// its row, and main deletes the object before the session.
TpdBankMoneyDoc *g_current = nullptr;
// Ids set by setUp and bound by the raw inserts, so that both sides refer to the same currency,
// account, processes and employee.
TObjectID g_rub = 0, g_acc = 0, g_process = 0, g_balance = 0, g_target = 0, g_mol = 0;
QString g_file;

using benchm::Timing;
enum Bench { bImport, bRoute };
Timing g_times[2][2][kRounds]; // [bench][side][round]: side 0 program, 1 raw inserts

using benchm::cpuSeconds;

using benchm::timed;

using benchm::fail;

using benchm::exec;

void run(const QString &Sql)
{
    // Run before each statement, as clear() and setUp commit between their calls.
    g_session->CheckTransaction();
    QSqlQuery q(g_session->DataConnection());
    if (!q.exec(Sql))
        fail(q.lastError().text() + QStringLiteral(" in ") + Sql);
}

// Gives 100 different accounts, numbered from 10: documents 0 and 100 both get
// BY10ALFA3012000000000000. setUp stores the accounts through this same function, which lets the
// import find them.
QString party(int I) { return QStringLiteral("BY%1ALFA3012000000000000").arg(10 + I % kParties, 2, 10, QLatin1Char('0')); }
bool incoming(int I) { return I % 2 == 0; }
// Runs from 10.25 to 106.25 and starts again at document 97. Quarters are exact in a double, so
// the turnovers add up without rounding errors and agree with the two decimals written to the
// file.
double amount(int I) { return 10 + I % 97 + 0.25; }

QByteArray statementFile()
{
    // The sides cross over: incoming documents go to the credit part of the file while their
    // amounts add to dt, and outgoing ones go to the debit part and add to kt. Two documents,
    // 10.25 in and 11.25 out, would give a credit turnover of 10.25, a debit turnover of 11.25 and
    // a closing balance of -1.00.
    QString debit, credit;
    double dt = 0, kt = 0;
    for (int i = 0; i < kDocs; ++i) {
        // The numbered markers repeat on purpose: %1 is both the number and part of the ground, %2
        // both amounts, and %3 the opening and the closing tag.
        const QString doc = QStringLiteral("<Document><DocumentNumber>%1</DocumentNumber><Amount>%2</Amount>"
                                           "<AmountNat>%2</AmountNat><%3><Account>%4</Account><BIC>044525225</BIC>"
                                           "<UNN>7701234567</UNN><NameBIC>Банк</NameBIC><Name>Контрагент %5</Name>"
                                           "<Ground>Оплата по договору %1</Ground></%3></Document>")
                                .arg(i + 1)
                                .arg(amount(i), 0, 'f', 2)
                                .arg(incoming(i) ? QStringLiteral("Payer") : QStringLiteral("Beneficiar"))
                                .arg(party(i))
                                .arg(i % kParties);
        (incoming(i) ? credit : debit) += doc;
        (incoming(i) ? dt : kt) += amount(i);
    }
    // Each arg() replaces the lowest marker still present, also within text inserted before. The
    // documents must therefore contain no percent sign followed by a digit by the time they are
    // put in here.
    const QString xml = QStringLiteral(
                            "<?xml version=\"1.0\" encoding=\"windows-1251\"?><Statements><UNN></UNN><Statement>"
                            "<Account>BY20BPSB30120000000009330000</Account><CurrCodeISO>RUB</CurrCodeISO>"
                            "<OpeningBalance>0</OpeningBalance><OpeningBalanceNat>0</OpeningBalanceNat>"
                            "<DatePrevious>14.03.2024</DatePrevious><ClosingBalance>%1</ClosingBalance>"
                            "<ClosingBalanceNat>%1</ClosingBalanceNat><DateClosing>15.03.2024</DateClosing>"
                            "<DebetDocuments><Turnover>%2</Turnover><DebetTurnoverNat>%2</DebetTurnoverNat>%3"
                            "</DebetDocuments><CreditDocuments><Turnover>%4</Turnover>"
                            "<CreditTurnoverNat>%4</CreditTurnoverNat>%5</CreditDocuments></Statement></Statements>")
                            .arg(dt - kt, 0, 'f', 2)
                            .arg(kt, 0, 'f', 2)
                            .arg(debit)
                            .arg(dt, 0, 'f', 2)
                            .arg(credit);
    // The bytes have to match the encoding declared in the XML header.
    return toWin1251(xml);
}

// ---- the two sides

const qint64 kRawStatement = 900000000;

void program()
{
    // A refused import would otherwise look like a very fast one, so the flag is checked inside
    // the measured run.
    bool loaded = false;
    ImportBpsStatement(g_session, g_file, g_current, loaded);
    if (!loaded)
        fail(QStringLiteral("the statement was not loaded"));
}

// The statement the import made, closed: its routes make the documents.
void route()
{
    g_session->CheckTransaction();
    QSqlQuery q(g_session->DataConnection());
    // The greatest id is taken as the statement just imported. This holds because clear() has
    // removed the raw statement with its far higher id, and because g_current was saved earlier.
    if (!q.exec(QStringLiteral("select max(fin_money_bank_doc_id) from fin_money_bank_doc")) || !q.next())
        fail(q.lastError().text());
    std::unique_ptr<TpdBankMoneyDoc> doc(TPDObject::CreateById<TpdBankMoneyDoc>(g_session, q.value(0).toLongLong()));
    // Ends the select before Close() starts its own work on the session.
    q.finish();
    // Has to exist before Close(), since it collects the messages that are counted below.
    ScriptedUi ui; // the balloons of the made documents
    if (!doc->Close())
        fail(QStringLiteral("the statement was not closed"));
    g_session->Commit();
    // One message is expected for each line. Fewer would mean that a route skipped lines and that
    // the time covers less work than the raw side does.
    if (ui.records.size() != kDocs)
        fail(QStringLiteral("%1 money documents made of %2 lines").arg(ui.records.size()).arg(kDocs));
}

// The same rows: the statement, then every line with its counterparty as
// the import finds it, then the statement's turnovers.
void statements()
{
    g_session->CheckTransaction();
    QSqlDatabase db = g_session->DataConnection();
    QSqlQuery doc(db), line(db), sums(db);
    // The three statements are prepared once and executed many times. Values are bound by
    // position, so the order of the addBindValue calls has to follow the question marks; after an
    // execution the binding starts again from the first.
    doc.prepare(QStringLiteral("insert into fin_money_bank_doc (fin_money_bank_doc_id, status, flow_process_in_id, "
                               "currency_id, dat, bank_acc_id, balance_article_id) values (?, 5, ?, ?, ?, ?, ?)"));
    line.prepare(QStringLiteral(
        "insert into fin_money_bank_line (fin_money_bank_line_id, fin_money_bank_doc_id, num, doc_dat, rem, org_id, "
        "bank_acc_org_id, bank_kod_org, bank_acc_id, psum_ob_dt, psum_ob_dt_nde, psum_ob_kt, psum_ob_kt_nde, psum_doc, "
        "currency_id) values (?, ?, ?, ?, ?, ?, ?, '044525225', ?, ?, ?, ?, ?, ?, ?)"));
    sums.prepare(QStringLiteral("update fin_money_bank_doc set psum_ob_dt = ?, psum_ob_dt_nde = ?, psum_ob_kt = ?, "
                                "psum_ob_kt_nde = ? where fin_money_bank_doc_id = ?"));
    // The statement has a fixed id and its lines the ids that follow: line i gets 900000001 + i.
    // moneyDocs() computes the same ids to find the lines again.
    const qint64 id = kRawStatement;
    const QDateTime dat = dt::toDateTime(dt::encodeDate(2024, 3, 15));
    doc.addBindValue(id);
    doc.addBindValue(qint64(g_process));
    doc.addBindValue(qint64(g_rub));
    doc.addBindValue(dat);
    doc.addBindValue(qint64(g_acc));
    doc.addBindValue(qint64(g_balance));
    exec(doc);
    double dt = 0, kt = 0;
    for (int i = 0; i < kDocs; ++i) {
        const double in = incoming(i) ? amount(i) : 0, out = incoming(i) ? 0 : amount(i);
        line.addBindValue(id + 1 + i);
        line.addBindValue(id);
        line.addBindValue(QString::number(i + 1));
        line.addBindValue(dat);
        line.addBindValue(QStringLiteral("Оплата по договору %1").arg(i + 1));
        line.addBindValue(qint64(1000 + i % kParties));
        line.addBindValue(qint64(2000 + i % kParties));
        line.addBindValue(qint64(g_acc));
        line.addBindValue(in);
        line.addBindValue(in);
        line.addBindValue(out);
        line.addBindValue(out);
        line.addBindValue(in + out);
        line.addBindValue(qint64(g_rub));
        exec(line);
        dt += in;
        kt += out;
    }
    // The turnovers are known only after the loop, hence an update of the statement row inserted
    // at the start.
    sums.addBindValue(dt);
    sums.addBindValue(dt);
    sums.addBindValue(kt);
    sums.addBindValue(kt);
    sums.addBindValue(id);
    exec(sums);
    // The commit belongs to the measured time, as it does in route().
    g_session->Commit();
}

// One money document a line as the routes make it, the line marked, the
// statement closed and marked exported.
void moneyDocs()
{
    g_session->CheckTransaction();
    QSqlDatabase db = g_session->DataConnection();
    QSqlQuery doc(db), mark(db), close(db);
    // Seventeen of the 23 columns are bound; the other six are constants in the text. A change to
    // the column list has to be repeated in the values and in the binding order below.
    doc.prepare(QStringLiteral(
        "insert into fin_money_doc (money_doc_id, num, dat, currency_id, course, psum, psum_curr, psum_doc, psum_ost, "
        "balance_article_id, balance_article_mol_id, flow_process_in_id, status, type_opl, org_sobstv_id, bank_acc_id, "
        "bank_acc_org_id, org_id, parent_doc_id, foundation, distrib, mol_tgt_id, rem) "
        "values (?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, 5, 1, 1, ?, ?, ?, ?, '', 'T', ?, ?)"));
    mark.prepare(QStringLiteral("update fin_money_bank_line set is_exported = 1 where fin_money_bank_line_id = ?"));
    close.prepare(QStringLiteral("update fin_money_bank_doc set status = 3, is_exported = 1 where fin_money_bank_doc_id = ?"));
    const QDateTime dat = dt::toDateTime(dt::encodeDate(2024, 3, 15));
    for (int i = 0; i < kDocs; ++i) {
        const bool in = incoming(i);
        const double sum = amount(i);
        // The id that statements() gave to line i. That function has to run first: without its
        // rows the update of the mark would match nothing and raise no error.
        const qint64 line = kRawStatement + 1 + i;
        doc.addBindValue(qint64(800000000 + i));
        doc.addBindValue(QString::number(i + 1));
        doc.addBindValue(dat);
        doc.addBindValue(qint64(g_rub));
        doc.addBindValue(sum);
        doc.addBindValue(sum);
        // Only this sum carries the direction. For document 1 it is -11.25, while the other three
        // sums are 11.25.
        doc.addBindValue(in ? sum : -sum);
        doc.addBindValue(sum);
        // The balance article goes into the first column for an incoming document and into the
        // second for an outgoing one. The other column gets a null that keeps the integer type of
        // the parameter.
        doc.addBindValue(in ? qint64(g_balance) : QVariant(QMetaType(QMetaType::LongLong)));
        doc.addBindValue(in ? QVariant(QMetaType(QMetaType::LongLong)) : qint64(g_balance));
        doc.addBindValue(qint64(g_target));
        doc.addBindValue(qint64(g_acc));
        doc.addBindValue(qint64(2000 + i % kParties));
        doc.addBindValue(qint64(1000 + i % kParties));
        // The statement line is the parent of the money document.
        doc.addBindValue(line);
        doc.addBindValue(qint64(g_mol));
        doc.addBindValue(QStringLiteral("Оплата по договору %1").arg(i + 1));
        exec(doc);
        mark.addBindValue(line);
        exec(mark);
    }
    close.addBindValue(kRawStatement);
    exec(close);
    g_session->Commit();
}

// Not measured: the imported statement, its lines and their documents go.
void clear()
{
    // Goes from the money documents through the lines to the statements, so that no row is left
    // pointing at a deleted one. It runs before each side, because both sides need tables without
    // the other's rows.
    run(QStringLiteral("delete from fin_money_doc"));
    run(QStringLiteral("delete from fin_money_bank_line"));
    run(QStringLiteral("delete from fin_money_bank_doc where fin_money_bank_doc_id <> %1").arg(g_current->GetID()));
    g_session->Commit();
}

template <class Program, class Raw> void rounds(benchmark::State &State, Bench B, Program P, Raw R)
{
    for (auto _ : State) {
        // The benchmark argument is the round number and also the index into g_times.
        const int round = int(State.range(0));
        // The sides take turns at going first: the program in rounds 0 and 2, the raw inserts in
        // round 1. A cache warmed by the first side thus does not favour the same one each time.
        const bool programFirst = round % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            const int side = programFirst ? k : 1 - k;
            clear();
            // The times are kept apart for main(). The figure the benchmark library prints itself
            // covers both sides and the clearing together.
            g_times[B][side][round] = timed([&] { side == 0 ? P() : R(); });
        }
    }
}

// The name is fixed, also when VELTRA_BENCH_SCALE lowers the number of documents.
void Import10000(benchmark::State &State) { rounds(State, bImport, program, statements); }

void ImportAndRoute10000(benchmark::State &State)
{
    // Each side repeats its import step first, as its second step works on the rows the first has
    // just made.
    rounds(
        State, bRoute,
        [] {
            program();
            route();
        },
        [] {
            statements();
            moneyDocs();
        });
}

// ---- the database

void setUp(const QString &Path)
{
    // The modules are registered before the session is made from their classes.
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerBankModule();
    g_session = benchm::financeSession(Path, {&TpdOrgParams::staticMetaObject, &TpdOrgParamsValues::staticMetaObject, &TpdBankServ::staticMetaObject, &TpdProcessIn::staticMetaObject, &TpdFlowAddress::staticMetaObject, &TpdProcessOut::staticMetaObject, &TpdBankMoneyDoc::staticMetaObject, &TpdBankMoneyLine::staticMetaObject, &TpdExport::staticMetaObject, &TpdFinAnalitica::staticMetaObject, &TpdFinAnalytics::staticMetaObject, &TpdFinKassirDoc::staticMetaObject, &TpdFinKassirLine::staticMetaObject, &TpdFinMoneyDoc2::staticMetaObject, &TpdFinMoneyDoc2Bank::staticMetaObject, &TpdFinMoneyLine2Org::staticMetaObject});
    LoadSessionConstants(g_session, 0);
    // The program's scripts, as the build packs them.
    const QString root = QStringLiteral(VELTRA_RESOURCES_DIR "/stores/veltra");
    for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile script(it.next());
        if (!script.open(QIODevice::ReadOnly))
            fail(script.fileName());
        // The key is the path relative to the root with backslashes: a file "a/b" is stored as
        // "a\b".
        VeltraStore().AddEntry(QDir(root).relativeFilePath(script.fileName()).replace(QLatin1Char('/'), QLatin1Char('\\')),
                               script.readAll());
    }

    for (int i = 1; i <= 6; ++i)
        run(QStringLiteral("insert into process_status (ID, name) values (%1, 'С%1')").arg(i));
    // The single rows of currency, organisation, bank, account and balance article all take the id
    // 1, which the assignments to g_rub, g_acc and g_balance below repeat.
    run(QStringLiteral("insert into currency (currency_id, kod, round_to) values (1, 'RUB', 2)"));
    run(QStringLiteral("insert into org (org_id, kod, name) values (1, 'OWN', 'Своя')"));
    run(QStringLiteral("insert into bank (bank_id, kod, name) values (1, '044525225', 'Банк')"));
    // The number is stored in groups of four, while the statement file has it without blanks. The
    // import has to see both as one account.
    run(QStringLiteral("insert into org_bank_acc (bank_acc_id, bank_acc, org_id, currency_id, bank_id) "
                       "values (1, 'BY20 BPSB 3012 0000 0000 0933 0000', 1, 1, 1)"));
    run(QStringLiteral("insert into fin_balance_article (balance_article_id, kod, name) values (1, '51', 'Счёт 51')"));
    run(QStringLiteral("insert into bank_service (bank_service_id, kod, bank_acc_id, currency_id, balance_article_id, "
                       "type_zap) values (1, 'B', 1, 1, 1, 0)"));
    // Organisation and account of counterparty p, under the ids the raw inserts compute.
    for (int p = 0; p < kParties; ++p) {
        run(QStringLiteral("insert into org (org_id, kod, name) values (%1, 'K%1', 'Контрагент %1')").arg(1000 + p));
        run(QStringLiteral("insert into org_bank_acc (bank_acc_id, bank_acc, org_id, currency_id, bank_id) "
                           "values (%1, '%2', %3, 1, 1)")
                .arg(2000 + p)
                .arg(party(p))
                .arg(1000 + p));
    }
    g_session->Commit();
    g_rub = 1;
    g_acc = 1;
    g_balance = 1;
    // The value is the id of the own organisation inserted above.
    StoreConstValue(QStringLiteral("ORG"), QStringLiteral("1"));
    SetCurrencyID(g_rub);
    // The money documents' process, and the statements' with its two routes.
    TpdFinProcessIn target(g_session);
    target.SetKod(QStringLiteral("MD"));
    target.SetName(QStringLiteral("Разноска банка"));
    target.SetPDSClass(QStringLiteral("TpdFinMoneyDoc2Bank"));
    target.Save();
    g_target = target.GetID();
    TpdProcessIn p(g_session);
    p.SetKod(QStringLiteral("VB"));
    p.SetName(QStringLiteral("Выписки"));
    p.SetPDSClass(QStringLiteral("TpdBankMoneyDoc"));
    // Two export routes, one for each direction. Both are added before p is saved, the only save
    // made here for the process and its routes.
    for (const char *proc : {"ExportBankToMoneyDoc2In", "ExportBankToMoneyDoc2Out"}) {
        TpdProcessOut *r = p.ProcessList()->New();
        r->TypeObject()->SetValueIndex(ekExport);
        r->SetProcExport(QString::fromLatin1(proc));
        r->SetName(QString::fromLatin1(proc));
        r->SetKodNextProcess(QStringLiteral("MD"));
        r->SetInExt(1);
    }
    p.Save();
    g_process = p.GetID();
    TpdEmployes mol(g_session);
    mol.SetTabNum(QStringLiteral("7"));
    mol.Save();
    SetCurrentMol(g_session, &mol);
    // The raw money documents name this employee in mol_tgt_id.
    g_mol = mol.GetID();
    g_current = new TpdBankMoneyDoc(g_session);
    g_current->SetFlowProcessInID(g_process);
    g_current->SetProcessStatusID(TpdFlowDoc::psImported);
    g_current->SetCurrencyId(g_rub);
    // Dated two weeks before the statement in the file, so it is a different day's statement.
    g_current->SetDat(dt::encodeDate(2024, 3, 1));
    g_current->Save();
    g_session->Commit();
}

using benchm::median;

// With three rounds the middle value counts, so one disturbed round does not decide the result. A
// benchmark that was not run leaves zeros, which main() recognises.
double medianOf(Bench B, int Side, bool Cpu)
{
    std::vector<double> v;
    for (int r = 0; r < kRounds; ++r)
        v.push_back(Cpu ? g_times[B][Side][r].cpu : g_times[B][Side][r].wall);
    return median(v);
}

} // namespace

// The arguments 0 to 2 are the rounds. One iteration each is needed, as another would overwrite
// the times of the same round.
BENCHMARK(Import10000)->DenseRange(0, kRounds - 1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportAndRoute10000)->DenseRange(0, kRounds - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitFormatSettings();
    // Removed with its contents when main() ends, after the session has been disconnected and
    // deleted.
    QTemporaryDir dir;
    const QString path = benchm::embeddedDatabase(dir);
    setUp(path);
    // Written once, before the benchmarks, so making the XML is not part of the measured time;
    // every import reads the same file.
    g_file = dir.filePath(QStringLiteral("statement.xml"));
    QFile f(g_file);
    f.open(QIODevice::WriteOnly);
    f.write(statementFile());
    f.close();

    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    bool met = true;
    for (Bench b : {bImport, bRoute}) {
        const double pc = medianOf(b, 0, true), sc = medianOf(b, 1, true);
        // Both medians are zero when the filter left this benchmark out; it then has no influence
        // on the exit code.
        if (pc == 0 && sc == 0)
            continue; // filtered out
        const char *what = b == bImport ? "import" : "import and routing";
        std::printf("%s of %d documents: program %.3f s wall / %.3f s CPU, raw inserts %.3f s wall / %.3f s CPU\n", what,
                    kDocs, medianOf(b, 0, false), pc, medianOf(b, 1, false), sc);
        // Judged on the CPU medians: 3.0 s against 2.0 s gives 1.50 and is met, 4.2 s against 2.0
        // s gives 2.10 and is missed.
        std::printf("%s, program/raw inserts: %.2f (goal %.1f): %s\n", what, pc / sc, kGoal, pc / sc <= kGoal ? "met" : "MISSED");
        met = met && pc / sc <= kGoal;
    }
    // The statement belongs to the session, so it is deleted while the session still exists.
    delete g_current;
    g_session->Disconnect();
    delete g_session;
    // A missed goal shows in the exit code, so a calling script can notice it without reading the
    // output.
    return met ? 0 : 1;
}
