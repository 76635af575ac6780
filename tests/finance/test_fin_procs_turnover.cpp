// The finance close and open procedures on Firebird, run by the engine from
// a document's process: the turnover rows of cash documents written once
// however often they close, the cashier-report entry taken back on reopen,
// the prepayment line, the checks of allocation lines and the release of an
// invoice's debt record.
#include "error_of.h"
#include "fin_alloc_fixture.h"
#include "fin_pd_credit_check.h"
#include "fin_pd_money_oborot.h"
#include "fin_pd_process_in.h"
#include "fin_settings.h"
#include "flow_pd_processes.h"
#include "refbooks_constants.h"
#include "sys_condition.h"

namespace {

using finfx::AllocTest;

// Adds two employees and helpers that build a process from procedure names, close and reopen
// documents under it, and print turnover rows as text. A test names the procedures it needs,
// closes a document through the engine and compares what is stored.
class FinProcs : public AllocTest
{
protected:
    void SetUp() override
    {
        AllocTest::SetUp();
        cashier = employee(QStringLiteral("Кассир"));
        taker = employee(QStringLiteral("Подотчётный"));
    }
    // A process with the close and open procedures named.
    TObjectID procProcess(const QStringList &Closes, const QStringList &Opens, const QString &PDClass = QString())
    {
        TpdFinProcessIn p(session);
        // The counter gives each process of a test its own code, P1, P2 and so on, so one test can
        // build as many as it likes.
        p.SetKod(QStringLiteral("P%1").arg(++processes));
        p.SetName(p.Kod());
        if (!PDClass.isEmpty())
            p.SetPDSClass(PDClass);
        // Closes become close entries and Opens open entries, added in list order. An empty list
        // adds none, so a document can be given a procedure on one side only.
        for (int kind : {int(ekClose), int(ekOpen)})
            for (const QString &name : kind == ekClose ? Closes : Opens) {
                TpdProcessOut *e = p.ProcessList()->New();
                e->TypeObject()->SetValueIndex(kind);
                e->SetProcExport(name);
                e->SetName(name);
            }
        p.Save();
        return p.GetID();
    }
    // "in/out mol" of the document's turnover rows, by row.
    QString rows(TObjectID Doc)
    {
        std::unique_ptr<TpdFinMoneyOborotList> l(TpdFinMoneyOborotList::CreateByDoc(nullptr, session, Doc));
        // Ordered by ID so that the text can be compared with a fixed string whatever order the
        // rows were loaded in.
        l->Sort(QStringLiteral("ID"));
        QStringList out;
        for (int i = 0; i < l->Count(); ++i) {
            TpdFinMoneyOborot *r = l->Items(i);
            // A row of 100 in and 0 out held by the cashier prints as "100/0 c"; "t" is the taker
            // and "-" anyone else or nobody. No rows give an empty string, which is how the tests
            // see that a reopen removed them.
            out << QStringLiteral("%1/%2 %3").arg(r->PsumIn()).arg(r->PsumOut()).arg(r->MolId() == cashier ? "c" : r->MolId() == taker ? "t" : "-");
        }
        return out.join(QLatin1Char(' '));
    }
    // Closes D, asserting the engine took it.
    void closeIt(TpdFlowDoc *D)
    {
        // Tells two failures apart: an error raised by Close comes back as text, while a plain
        // false result fails the inner assertion.
        ASSERT_EQ(errorOf([&] { ASSERT_TRUE(D->Close()); }), QString());
        session->Commit();
    }
    void reopen(TpdFlowDoc *D)
    {
        ASSERT_EQ(errorOf([&] { D->Open(); }), QString());
        session->Commit();
    }

    TObjectID cashier = 0, taker = 0;
    int processes = 0;
};

// Runs pairs of close and open procedures through close, reopen and close. The rows must appear,
// vanish and appear again unchanged, so a reopen that left some behind would show them twice.
TEST_F(FinProcs, ATurnoverRowIsWrittenOnceHoweverOftenTheCashDocumentCloses)
{
    struct Case
    {
        const char *close, *open;
        // In and out amounts of the document's lines. Where there are lines, each gives one row
        // for the cashier; where there are none, the row takes the document's own sum of 70.
        QList<std::pair<double, double>> lines;
        // With 1 the taker gets a mirror row, so 70 paid out by the cashier ("0/70 c") is also 70
        // received by the taker ("70/0 t"). With 0 only the cashier's row is written.
        int takerStatus;
        const char *rows;
    } cases[] = {
        {"CloseKassaInOrg", "OpenFinDoc", {{100, 0}, {50, 0}}, 0, "100/0 c 50/0 c"},
        {"CloseKassaOutOrg", "OpenFinDoc", {{0, 30}}, 0, "0/30 c"},
        {"CloseSalaryOut", "OpenFinDoc", {{0, 12}, {0, 8}}, 0, "0/12 c 0/8 c"},
        {"CloseKassaOutMol", "OpenKassaDocMol", {}, 1, "0/70 c 70/0 t"},
        {"CloseKassaOutMol", "OpenKassaDocMol", {}, 0, "0/70 c"},
        {"CloseKassaInMol", "OpenKassaDocMol", {}, 1, "70/0 c 0/70 t"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.close) + " " + std::to_string(k.takerStatus));
        TpdFinMoneyDoc d(session);
        d.SetFlowProcessInID(procProcess({QString::fromLatin1(k.close)}, {QString::fromLatin1(k.open)}));
        d.SetProcessStatusID(TpdFlowDoc::psInWork);
        d.SetCurrencyId(rub);
        d.SetDat(day(4));
        d.SetDatWire(day(4));
        d.SetNum(1);
        // Differs from the line totals of 150, 30 and 20, so the expected rows show whether the
        // lines or the document's sum were used.
        d.SetPsum(70);
        d.SetMolSrcId(cashier);
        d.SetMolTgtId(taker);
        d.SetMolTgtStatus(k.takerStatus);
        for (const auto &[in, out] : k.lines) {
            TpdFinMoneyDocContract *l = d.MoneyDocContractList()->New();
            l->SetPsumIn(in);
            l->SetPsumOut(out);
        }
        d.Save();
        session->Commit();
        closeIt(&d);
        EXPECT_EQ(rows(d.GetID()), QString::fromLatin1(k.rows));
        reopen(&d);
        // The joined text of no rows compares equal to a null QString.
        EXPECT_EQ(rows(d.GetID()), QString());
        closeIt(&d);
        EXPECT_EQ(rows(d.GetID()), QString::fromLatin1(k.rows)) << "closed again: the same rows, once";
        // The lines point at their rows.
        std::unique_ptr<TpdFinMoneyOborotList> l(TpdFinMoneyOborotList::CreateByDoc(nullptr, session, d.GetID()));
        // Run after the second close, so a line still pointing at a row removed by the reopen
        // would fail here. The cases without lines have nothing to check.
        for (int i = 0; i < d.MoneyDocContractList()->Count(); ++i)
            EXPECT_TRUE(l->LocateByID(d.MoneyDocContractList()->Items(i)->MoneyOborotID()));
    }
}

// A single process both turns the free amount into a prepayment line and enters the document in a
// cashier report. The test compares the report's figures after each step and counts the lines
// after each close.
TEST_F(FinProcs, ReopeningTakesTheDocumentOutOfTheCashierReportAndAPrepaymentIsMadeOnce)
{
    SetKassirPeriod(session, 0);
    TpdFinProcessIn r(session);
    r.SetKod(QStringLiteral("KR"));
    r.SetName(QStringLiteral("Отчёт кассира"));
    r.SetPDSClass(QStringLiteral("TpdFinKassirDoc"));
    r.Save();
    TpdFinProcessIn p(session);
    // The process built by the helper is loaded again to add an export entry, which the helper
    // cannot make.
    p.Load(procProcess({QStringLiteral("CreatePrepayment")}, {QStringLiteral("OpenFinMoneyDoc2ToKassirDoc")},
                       QStringLiteral("TpdFinMoneyDoc2")));
    TpdProcessOut *e = p.ProcessList()->New();
    e->TypeObject()->SetValueIndex(ekExport);
    e->SetProcExport(QStringLiteral("ExportFinMoneyDoc2ToKassirDoc"));
    e->SetName(QStringLiteral("В отчёт"));
    e->SetInExt(1);
    // Names the report process by the code saved above.
    e->SetKodNextProcess(QStringLiteral("KR"));
    // The report is not made from the document: a reopen leaves it.
    e->SetNotStartAntiExport(1);
    p.Save();

    std::unique_ptr<TpdFinMoneyDoc2> d = doc<TpdFinMoneyDoc2>(QStringLiteral("F"), 0, 120, 5);
    d->SetMolTgtId(cashier);
    d->SetFlowProcessInID(p.GetID());
    // The whole sum is left free and no line is added by hand, so the one line counted after the
    // close can come only from the close.
    d->SetPSumOst(120);
    d->CalcSums();
    d->Save();
    session->Commit();
    // Whole roubles here: "in/turnover in/out" of the report's lines.
    auto figures = [&] {
        return value(QStringLiteral("select list(cast(psum_curr_in as integer) || '/' || cast(psum_curr_oborot_in as "
                                    "integer) || '/' || cast(psum_curr_out as integer)) from fin_kassir_line"))
            .toString();
    };
    closeIt(d.get());
    const QString once = figures();
    // Nothing at the start, 120 received, so 0 + 120 = 120 at the end.
    EXPECT_EQ(once, QStringLiteral("0/120/120")) << once.toStdString();
    EXPECT_EQ(count(QStringLiteral("fin_money_doc_contract"), QStringLiteral("money_doc_id = %1").arg(d->GetID())), 1)
        << "the free amount became a prepayment line";
    reopen(d.get());
    // The report's line itself stays, with zero figures; had it been deleted the text would be
    // empty.
    EXPECT_EQ(figures(), QStringLiteral("0/0/0"));
    // The document no longer points at a report line. A null column also reads as 0 here.
    EXPECT_EQ(value(QStringLiteral("select fin_kassir_line_id from fin_money_doc where money_doc_id = %1").arg(d->GetID()))
                  .toLongLong(),
              0);
    // The second close starts from the stored document and not from the object that went through
    // the first round. The new object is created before reset frees the old one, so reading the ID
    // from d is still valid.
    session->ClearCache();
    d.reset(TPDObject::CreateById<TpdFinMoneyDoc2>(session, d->GetID()));
    closeIt(d.get());
    EXPECT_EQ(figures(), once) << "close, reopen, close: the same figures";
    // A prepayment made anew on the second close, beside one already there, would make this 2.
    EXPECT_EQ(count(QStringLiteral("fin_money_doc_contract"), QStringLiteral("money_doc_id = %1").arg(d->GetID())), 1);
}

// Two halves with one rule: a refusal must bring its exact message and leave the stored state as
// it was. The first half closes documents with checks on their lines, the second reopens invoices
// with a debt record.
TEST_F(FinProcs, TheChecksAndTheInvoiceReleaseRefuseWithAMessageAndChangeNothing)
{
    const TObjectID c = rubContract(QStringLiteral("5"));
    struct Case
    {
        const char *proc;
        QList<std::pair<double, TObjectID>> lines; // amount, contract
        // Empty when the close must succeed; the choice between Commit and Rollback and the
        // expected status both follow from it.
        const char *error;
    } cases[] = {
        {"CheckSumInLines", {{60, c}, {40, c}}, ""},
        {"CheckSumInLines", {{60, c}, {39.99, c}}, "Сумма по линиям не совпадает с суммой документа!"},
        {"CheckSumInLines", {{60.001, c}, {39.999, c}}, ""},
        {"CheckContract", {{60, c}, {40, 0}}, "Не заполнен договор в линии"},
    };
    // The document's sum is 100. Lines of 60 and 39.99 make 99.99 and are refused, while 60.001
    // and 39.999 make exactly 100 and pass, so the fractions below a kopeck must not be rounded
    // away line by line into a mismatch. A contract of 0 counts as not filled in.
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.proc) + " " + k.error);
        std::unique_ptr<TpdFinMoneyDoc2> d = doc<TpdFinMoneyDoc2>(QStringLiteral("F"), 1, 100);
        d->SetFlowProcessInID(procProcess({QString::fromLatin1(k.proc)}, {}));
        for (const auto &[sum, contract] : k.lines) {
            TpdFinMoneyLine2Org *l = d->NewLine();
            l->SetPsumIn(sum);
            l->SetContractId(contract);
        }
        d->Save();
        session->Commit();
        EXPECT_EQ(errorOf([&] { d->Close(); }), QString::fromUtf8(k.error));
        // Undoes what the refused close had begun, so the status read next is the committed one.
        if (*k.error)
            session->Rollback();
        else
            session->Commit();
        EXPECT_EQ(value(QStringLiteral("select status from fin_money_doc where money_doc_id = %1").arg(d->GetID())).toInt(),
                  *k.error ? TpdFlowDoc::psInWork : TpdFlowDoc::psClosed);
    }

    // An invoice releases its debt record on reopen, unless it was paid.
    const TObjectID proc = procProcess({}, {QStringLiteral("OpenAccountDoc")});
    for (bool paid : {true, false}) {
        SCOPED_TRACE(paid ? "paid" : "unpaid");
        std::unique_ptr<TpdFinTestInvoice> inv(invoice(buyer, proc));
        const TObjectID record = invoiceDebt(c, 100);
        inv->SetMoneyControlId(record);
        // The status is set directly and not through Close, since the process has only an open
        // procedure to run.
        inv->SetProcessStatusID(TpdFlowDoc::psClosed);
        inv->Save();
        // A part payment of 30 against 100 is enough to forbid the reopen.
        if (paid)
            pay(record, 30);
        session->Commit();
        // Taken with the new record included. The paid case runs first and its record stays, so
        // the contract's total is compared with this figure and not with a constant.
        const double total = invoiced(c);
        EXPECT_EQ(errorOf([&] { inv->Open(); }),
                  paid ? QStringLiteral("По счёту была оплата. Возобновить работу с документом невозможно") : QString());
        if (paid)
            session->Rollback();
        else
            session->Commit();
        // On success the link is cleared in the invoice object too, the record is deleted and the
        // contract's total falls by its 100. On refusal all three stay.
        EXPECT_EQ(inv->MoneyControlId(), paid ? record : 0);
        EXPECT_EQ(count(QStringLiteral("money_control"), QStringLiteral("money_control_id = %1").arg(record)), paid ? 1 : 0);
        EXPECT_EQ(value(QStringLiteral("select status from fin_test_invoice where id = %1").arg(inv->GetID())).toInt(),
                  paid ? TpdFlowDoc::psClosed : TpdFlowDoc::psInWork);
        EXPECT_DOUBLE_EQ(invoiced(c), paid ? total : total - 100);
    }
}

// Two procedures for card payments: one splits VAT and commission off a check into extra lines,
// the other finds the debt a statement line pays by its transaction number.
TEST_F(FinProcs, ACardCheckGetsItsVatAndCommissionLinesOnceAndAStatementLineFindsItsTransaction)
{
    TpdArticle vat(session), kom(session);
    vat.SetKod(QStringLiteral("НДС"));
    vat.Save();
    kom.SetKod(QStringLiteral("КОМ"));
    kom.Save();
    // The articles are saved first and then entered in the settings, before any check is closed.
    ASSERT_TRUE(SetFinArticleNdsIn(session, &vat));
    ASSERT_TRUE(SetArticleBankKom(session, &kom));
    std::unique_ptr<TpdFinMoneyDoc2CrCheck> d = doc<TpdFinMoneyDoc2CrCheck>(QStringLiteral("F"), 1, 100);
    d->SetFlowProcessInID(procProcess({QStringLiteral("CloseCreditCheckNds")}, {QStringLiteral("OpenCreditCheckNds")}));
    TpdFinMoneyLine2Org *l = d->NewLine();
    // The extra lines carry the VAT and commission with a minus sign: 100 in, 20 VAT and 3
    // commission give "100 -20 -3".
    l->SetPsumIn(100);
    l->SetPsumNds(20);
    l->SetPsumBankPercent(3);
    d->Save();
    session->Commit();
    // The inner query orders the lines by ID before they are joined, so the original line comes
    // first and the extra ones after it.
    auto lines = [&] {
        return value(QStringLiteral("select list(cast(psum_in as integer), ' ') from (select psum_in from "
                                    "fin_money_doc_contract where money_doc_id = %1 order by money_doc_contract_id)")
                         .arg(d->GetID()))
            .toString();
    };
    closeIt(d.get());
    EXPECT_EQ(lines(), QStringLiteral("100 -20 -3"));
    reopen(d.get());
    EXPECT_EQ(lines(), QStringLiteral("100"));
    closeIt(d.get());
    EXPECT_EQ(lines(), QStringLiteral("100 -20 -3")) << "close, reopen, close: the extra lines once";

    // A card statement: each line's transaction number names its debt.
    const TObjectID record = invoiceDebt(0, 100);
    const TObjectID web = procProcess({QStringLiteral("CloseWebPay")}, {});
    // The unknown number goes first; its rollback must leave the debt untouched for the second,
    // which is expected to find it.
    for (const QString &number : {QStringLiteral("С-999"), QStringLiteral("С-100")}) {
        SCOPED_TRACE(number.toStdString());
        std::unique_ptr<TpdFinMoneyDoc2> s = doc<TpdFinMoneyDoc2>(QStringLiteral("F"), 1, 40);
        s->SetFlowProcessInID(web);
        TpdFinMoneyLine2Org *w = s->NewLine();
        w->SetPsumIn(40);
        w->SetInfo(number);
        s->Save();
        session->Commit();
        const QString error = errorOf([&] { s->Close(); });
        if (number == QStringLiteral("С-999")) {
            EXPECT_EQ(error, QStringLiteral("Не найдены данные в таблице баланса транз №С-999"));
            session->Rollback();
            continue;
        }
        ASSERT_EQ(error, QString());
        session->Commit();
        // The statement has one line, so selecting by document gives a single value.
        auto stored = [&](const char *Column) {
            return value(QStringLiteral("select %1 from fin_money_doc_contract where money_doc_id = %2")
                             .arg(QLatin1String(Column))
                             .arg(s->GetID()));
        };
        EXPECT_EQ(stored("money_control_id").toLongLong(), record);
        // The balance is negative while money is owed: -100 + 40 = -60. The line keeps the -100
        // from before its own payment was added.
        EXPECT_DOUBLE_EQ(rest(record), -60);
        EXPECT_DOUBLE_EQ(stored("psum_money_control_in").toDouble(), -100) << "the balance the line met";
    }
}

// A card statement books its transactions: a line whose transaction exists
// marks itself found and adds to it (a refund subtracts); one without makes
// a marked transaction and says so in the statement. Closing again after a
// reopen counts no line twice.
TEST_F(FinProcs, ACardStatementBooksItsTransactionsOnceHoweverOftenItCloses)
{
    // IDs of the conditions by setting name, kept to build the expected marks of the lines below.
    std::map<QString, TObjectID> states;
    for (const char *name : {"FIN_LINE_OK", "FIN_LINE_BAD", "FIN_CREDIT_CHECK_BAD"}) {
        TpdCondition c(session);
        c.SetName(QString::fromLatin1(name));
        c.Save();
        states[QString::fromLatin1(name)] = c.GetID();
        // The setting holds the condition's ID as text, so the condition has to be saved first.
        ASSERT_TRUE(SetConstValue(QString::fromLatin1(name), QString::number(c.GetID())));
    }
    TpdScsSpCreditCheck sale(session);
    sale.SetNumCreditCheck(QStringLiteral("T-1"));
    sale.SetApprovalCode(QStringLiteral("A1"));
    sale.SetDatOper(day(5));
    sale.SetCurrencyId(rub);
    sale.SetPsumCurr(10);
    sale.Save();
    session->Commit();
    struct Line
    {
        const char *number, *code;
        double in, out;
    };
    // Two lines share the transaction T-1, a payment of 30 and a refund of 5, and T-2 has no
    // transaction. For T-1 starting at 10 that makes 10 + 30 - 5 = 35, and T-2 is created with 20.
    const QList<Line> lines = {{"T-1", "A1", 30, 0}, {"T-1", "A1", 0, 5}, {"T-2", "B7", 20, 0}};
    struct Case
    {
        const char *proc;
        double sale, made;
        const char *rem;
    } cases[] = {
        {"CreateCCChecksWithoutMoney", 35, 20, "Не найдено продажи по ид транзакции T-2 карта B7"},
        {"CreateChecksFullInfo", 35, 20, "Не найдено продажи по номеру T-2 код автор.B7"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.proc);
        // Removes the T-2 transaction made by the previous case, which the next procedure would
        // otherwise find, and then sets the sale back to 10.
        exec(QStringLiteral("delete from scs_sp_credit_check where num_credit_check <> 'T-1'"));
        exec(QStringLiteral("update scs_sp_credit_check set psum_curr = 10, psum_ost_curr = 10"));
        std::unique_ptr<TpdFinMoneyDoc2> d = doc<TpdFinMoneyDoc2>(QStringLiteral("F"), 1, 45);
        d->SetFlowProcessInID(procProcess({QString::fromLatin1(k.proc)}, {}));
        for (const Line &l : lines) {
            TpdFinMoneyLine2Org *w = d->NewLine();
            w->SetDat(day(5));
            w->SetInfo(QString::fromUtf8(l.number));
            w->SetAddInfo(QString::fromUtf8(l.code));
            w->SetPsumIn(l.in);
            w->SetPsumOut(l.out);
        }
        d->Save();
        session->Commit();
        // The checks follow the second close. Were the lines counted again, T-1 would stand at 10
        // + 25 + 25 = 60.
        closeIt(d.get());
        reopen(d.get());
        closeIt(d.get());
        // Sums over all rows with the number, so a second T-2 transaction would show as 40.
        auto sum = [&](const char *Num) {
            return value(QStringLiteral("select sum(psum_curr) from scs_sp_credit_check where num_credit_check = '%1'")
                             .arg(QLatin1String(Num)))
                .toDouble();
        };
        const bool found = QLatin1String(k.proc) == QLatin1String("CreateCCChecksWithoutMoney");
        // CreateChecksFullInfo marks the T-1 lines as found but leaves the transaction at 10, so
        // the 35 is expected of the other procedure alone.
        EXPECT_DOUBLE_EQ(sum("T-1"), found ? k.sale : 10) << "only the first procedure adds to a found transaction";
        EXPECT_DOUBLE_EQ(sum("T-2"), k.made);
        EXPECT_EQ(value(QStringLiteral("select condition_id from scs_sp_credit_check where num_credit_check = 'T-2'")).toLongLong(),
                  states[QStringLiteral("FIN_CREDIT_CHECK_BAD")]);
        // In line order: both T-1 lines marked found, the T-2 line marked as not found.
        EXPECT_EQ(value(QStringLiteral("select list(line_condition_id, ' ') from (select line_condition_id from fin_money_doc_contract "
                                       "where money_doc_id = %1 order by money_doc_contract_id)")
                            .arg(d->GetID()))
                      .toString(),
                  QStringLiteral("%1 %1 %2").arg(states[QStringLiteral("FIN_LINE_OK")]).arg(states[QStringLiteral("FIN_LINE_BAD")]));
        // Compared as a whole, so a note added again by the second close would fail the check.
        EXPECT_EQ(value(QStringLiteral("select rem from fin_money_doc where money_doc_id = %1").arg(d->GetID())).toString(),
                  QString::fromUtf8(k.rem))
            << "noted once";
    }
}

} // namespace
