// The statement dialog's own work on its lines: a bank's DBF file loaded
// through the import template (other currencies and later dates dropped,
// the missing counterparties and accounts made only after the user agreed),
// the card index, and splitting a line.
#include "bank_money_doc_dlg.h"
#include "bank_ui_fixture.h"
#include "bank_statement_file.h"
#include "fin_pd_balance_article.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include <QTemporaryDir>

namespace {

using namespace bankuifx;
using StatementForm = TFormBankMoneyDocDlg;
using Card = TFormBankSummaKartoteka;

// Drives the statement dialog over stored statements and compares what the database holds
// afterwards. A test commits a statement through the fixture, opens it for editing, makes a line
// current by its amounts, and triggers an action whose answers were scripted beforehand. The
// stored lines are then read back as short text, including those that belong to no statement.
// Amounts in these tests identify lines, so lines of one statement need different ones.
class StatementLines : public BankUiTest
{
protected:
    void SetUp() override
    {
        BankUiTest::SetUp();
        proc = dialogProcess("TFormBankMoneyDocDlg", "TpdBankMoneyDoc");
    }
    // A stored statement of the own account on Day with lines of (debit, credit).
    TObjectID statement(int Day, std::initializer_list<std::pair<double, double>> Lines)
    {
        TpdBankMoneyDoc d(session);
        d.SetFlowProcessInID(proc);
        d.SetBankAccId(ownAcc);
        d.SetDat(day(Day));
        d.SetNumStr(QString::number(Day));
        d.SetProcessStatusID(TpdFlowDoc::psInWork);
        int n = 0;
        for (auto [in, out] : Lines) {
            auto *l = static_cast<TpdBankMoneyLine *>(d.Lines()->New());
            l->SetPsumObDt(in);
            l->SetPsumObKt(out);
            l->SetNum(QString::number(++n));
            l->SetDocDat(day(Day));
        }
        // The totals are calculated once all lines are in and before the save, so that the stored
        // statement carries them. For the card index the day 4 statement with a debit of 100 has
        // to give the next one its opening balance of 100.
        d.CalcSums();
        d.Save();
        session->Commit();
        return d.GetID();
    }
    // The line of the dialog with that amount made current.
    static TpdBankMoneyLine *pick(StatementForm &D, double In, double Out)
    {
        // The amounts are compared exactly, which works for the whole numbers used here, and the
        // first match wins. The row is an index into the dataset's list, not a position on screen,
        // hence the lookup by source row. Without a match the test is marked failed but goes on
        // with a null pointer, so a caller that uses the result has to check it.
        TPDList *list = D.FDataset->PDList();
        for (int row = 0; row < list->Count(); ++row) {
            auto *l = static_cast<TpdBankMoneyLine *>(list->Items(row));
            if (l->PsumObDt() == In && l->PsumObKt() == Out) {
                D.Grid->controller()->locateSourceRow(row);
                D.Grid->setFocus();
                return l;
            }
        }
        ADD_FAILURE() << "no line " << In << "/" << Out;
        return nullptr;
    }
    // "debit/credit/document sum" of the stored lines of the statement (0: the loose ones), by amount.
    QString lines(TObjectID Statement)
    {
        // The casts drop fractions and the inner ordering fixes the sequence by debit, then
        // credit. A line that passed 100 of a 150 credit reads "0/100/150". A missing statement id
        // counts as 0, which is how the loose lines are found, and no lines at all give an empty
        // string.
        return value(S("select list(cast(psum_ob_dt as integer) || '/' || cast(psum_ob_kt as integer) || '/' || "
                       "cast(psum_doc as integer), ' ') from (select * from fin_money_bank_line where "
                       "coalesce(fin_money_bank_doc_id, 0) = %1 order by psum_ob_dt, psum_ob_kt)")
                         .arg(Statement))
            .toString();
    }
    TObjectID proc = 0;
};

// ---- the file

class StatementFile : public StatementLines
{
protected:
    QString bankFile(const QList<QVariantList> &Rows)
    {
        const QString file = dir.filePath(S("vyp.dbf"));
        writeBankStatementFile(file, Rows);
        return file;
    }
    // The directory and the file in it are removed when the fixture object is destroyed, after
    // each test.
    QTemporaryDir dir;
};

TEST_F(StatementFile, WithoutATemplateTheLoadSaysSoAndNothingIsAsked)
{
    const TObjectID s = statement(5, {});
    ScriptedUi ui;
    run<StatementForm>(foEdit, proc, s, [&](StatementForm &D) {
        D.btLoadFromFile->trigger();
        EXPECT_EQ(ui.messages(), QStringList{S("Не заполнен справочник загрузки из Excel 6061")});
        // The qualified call closes the dialog through QDialog itself, bypassing any override of
        // done() in the form.
        D.QDialog::done(mrCancel);
    });
    for (const ScriptedUi::Record &r : ui.records)
        EXPECT_NE(r.what, S("open")) << "no file is asked for";
}

TEST_F(StatementFile, TheKeptLinesComeInByCreditAndTheMissingBooksAreMadeOnlyAfterYes)
{
    bankStatementTemplate(session);
    // Its code is the one in the second row of the file, so the line made from that row must end
    // up with this article.
    TpdBalanceArticle kor(session);
    kor.SetKod(S("60.1"));
    kor.Save();
    const TObjectID buyerAcc = bankAcc(buyer, rub, S("BY33BUY"));
    const TObjectID banks[] = {bankOfKod(session, S("153001749")), bankOfKod(session, S("153001795"))};
    // Puts the buyer's account at the bank named in the buyer's rows, so that the account agrees
    // with the file in both number and bank.
    exec(S("update org_bank_acc set bank_id = %1 where bank_acc_id = %2").arg(banks[0]).arg(buyerAcc));
    session->Commit();
    const QDate d5 = dt::toDate(day(5)), d6 = dt::toDate(day(6));
    // Rows 1, 2 and 5 are kept. Row 3 is in another currency and row 4 is dated a day after the
    // statement. That leaves a debit of 500 and credits of 120 and 15, 135 together.
    const QString file = bankFile({
        {S("1"), d5, S("RUB"), S("Покупатель"), S("153001749"), S("BY33BUY"), S("62"), 500.0, 0.0, S("Оплата аренды")},
        {S("2"), d5, S("RUB"), S("ООО Новый поставщик"), S("153001795"), S("BY77NEW"), S("60.1"), 0.0, 120.0, S("Оплата услуг")},
        {S("3"), d5, S("USD"), S("Покупатель"), S("153001749"), S("BY33BUY"), QString(), 70.0, 0.0, S("В валюте")},
        {S("4"), d6, S("RUB"), S("Покупатель"), S("153001749"), S("BY33BUY"), QString(), 0.0, 40.0, S("Завтрашняя")},
        {S("5"), d5, S("RUB"), S("Покупатель"), S("153001749"), S("BY33BUY"), QString(), 0.0, 15.0, S("Комиссия")},
    });
    const TObjectID s = statement(5, {});
    // Counted before the dialog opens: a refusal must leave the organizations at this number, and
    // the later agreement must add exactly one organization and one account.
    const int orgs = count(S("org")), accs = count(S("org_bank_acc"));
    ScriptedUi ui;
    run<StatementForm>(foEdit, proc, s, [&](StatementForm &D) {
        // "Нет": the file leaves nothing behind.
        ui.files = {file};
        ui.answers = {UiButton::No};
        D.btLoadFromFile->trigger();
        ASSERT_EQ(ui.questions().size(), 1);
        EXPECT_EQ(ui.questions().at(0), S("В справочнике нет организаций:\r\nООО Новый поставщик\r\nВ справочнике нет "
                                          "счетов:\r\nBY77NEW (ООО Новый поставщик)\r\nСоздать их и загрузить линии?"));
        EXPECT_EQ(D.Grid->controller()->dataRowCount(), 0);
        EXPECT_EQ(count(S("org")), orgs);
        EXPECT_EQ(count(S("fin_money_bank_line")), 0);

        // Clearing drops the first round's question and messages, so the checks below see the
        // second load alone. The file and the answer are scripted anew for it.
        ui.clear();
        ui.files = {file};
        ui.answers = {UiButton::Yes};
        D.btLoadFromFile->trigger();
        EXPECT_EQ(ui.messages(), QStringList());
        EXPECT_EQ(amounts(D.FDataset, "PsumObKt"), (QList<double>{0, 15, 120})) << "in ascending credit";
        TpdBankMoneyDoc *doc = D.Statement();
        EXPECT_DOUBLE_EQ(doc->PsumObDt(), 500);
        EXPECT_DOUBLE_EQ(doc->PsumObKt(), 135);
        EXPECT_EQ(doc->ImpLog(), S("Создана организация ООО НОВЫЙ ПОСТАВЩИК\r\nСоздан счет BY77NEW организации ООО Новый поставщик"));
        ok(D);
    });
    EXPECT_EQ(count(S("org")), orgs + 1);
    EXPECT_EQ(count(S("org_bank_acc")), accs + 1);
    // The new organization is stored under its name in capitals, so it is looked up that way,
    // although the file and the log entry for the account keep the mixed case.
    const TObjectID made = value(S("select org_id from org where name = 'ООО НОВЫЙ ПОСТАВЩИК'")).toLongLong();
    const TObjectID madeAcc = value(S("select bank_acc_id from org_bank_acc where bank_acc = 'BY77NEW'")).toLongLong();
    EXPECT_EQ(value(S("select org_id || ':' || currency_id || ':' || bank_id from org_bank_acc where bank_acc = 'BY77NEW'")).toString(),
              S("%1:%2:%3").arg(made).arg(rub).arg(banks[1]));
    // Ordered by credit, the lines are 0, 15 and 120: two of the buyer without an article, then
    // the one of the new organization with its new account and the 60.1 article.
    EXPECT_EQ(value(S("select list(org_id || ':' || coalesce(bank_acc_org_id, 0) || ':' || coalesce(fin_balance_article_id, 0), ',') "
                      "from (select * from fin_money_bank_line where fin_money_bank_doc_id = %1 order by psum_ob_kt)")
                        .arg(s))
                  .toString(),
              S("%1:%2:0,%1:%2:0,%3:%4:%5").arg(buyer).arg(buyerAcc).arg(made).arg(madeAcc).arg(kor.GetID()));
    EXPECT_EQ(count(S("fin_money_bank_line")), 3) << "the dropped lines are not kept";
}

// ---- the card index and the split

TEST_F(StatementLines, TheCardIndexPassesWhatTheBalanceAllowsAndKeepsTheRestOutsideAnyStatement)
{
    // The statement before leaves 100 on the account.
    statement(4, {{100, 0}});
    struct Case
    {
        // The line under test has the first credit; the second belongs to another line, and 0
        // means there is none. A typed 0 accepts the offered amount. The two strings are the
        // expected lines of the statement and the loose ones.
        double credit, other, offered, typed;
        const char *left, *loose;
    };
    const Case cases[] = {
        // 150 asked, 100 there: 100 offered and passed, 50 waits.
        {150, 0, 100, 0, "0/100/150", "0/50/150"},
        // The user passes less than offered.
        {150, 0, 100, 60, "0/60/150", "0/90/150"},
        // Another line took more than there was: the credit is offered as it is.
        {80, 130, 80, 0, "0/80/80 0/130/130", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.credit);
        // The case before may have left its waiting remainder, such as 0/50/150, outside any
        // statement, where it would show up among this case's loose lines.
        exec(S("delete from fin_money_bank_line where coalesce(fin_money_bank_doc_id, 0) = 0"));
        session->Commit();
        const TObjectID s = c.other ? statement(5, {{0, c.credit}, {0, c.other}}) : statement(5, {{0, c.credit}});
        ScriptedUi ui;
        // No case expects -1, so a card dialog that never opened fails the comparison below.
        double offered = -1;
        run<StatementForm>(foEdit, proc, s, [&](StatementForm &D) {
            // The opening balance is recalculated first, because the offered amount depends on it:
            // 100 from the day before.
            QTest::mouseClick(D.btRecalc, Qt::LeftButton);
            ASSERT_DOUBLE_EQ(D.Statement()->PsumOstIn(), 100);
            pick(D, 0, c.credit);
            // The handler is set up ahead of the trigger, which does not return until the modal
            // card dialog is closed.
            testfx::driveModal<Card>([&](Card &K) {
                offered = K.edPsumObKt->text().remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
                EXPECT_EQ(QApplication::focusWidget(), K.edPsumObKt);
                if (c.typed)
                    type(K.edPsumObKt, QString::number(c.typed));
                ok(K);
            });
            D.pmKartoteka->trigger();
            ok(D);
        });
        EXPECT_DOUBLE_EQ(offered, c.offered);
        EXPECT_EQ(lines(s), S(c.left));
        EXPECT_EQ(lines(0), S(c.loose));
        // Lines go before the statement they refer to. With both gone, the next case again has
        // only the day 4 statement before its own.
        exec(S("delete from fin_money_bank_line where fin_money_bank_doc_id = %1").arg(s));
        exec(S("delete from fin_money_bank_doc where fin_money_bank_doc_id = %1").arg(s));
        session->Commit();
    }
}

TEST_F(StatementLines, SplittingGivesTheRestOfTheAmountToANewLineOnTheSameSide)
{
    // One side is zero in each case, and the typed amount is the part the current line keeps. Of a
    // debit of 300 with 200 typed, 100 goes to the new line; both stay on the debit side and keep
    // the document sum of 300.
    struct Case
    {
        double in, out, typed;
        const char *after;
    };
    const Case cases[] = {
        {300, 0, 200, "100/0/300 200/0/300"},
        {0, 90, 30, "0/30/90 0/60/90"},
        // Not reduced: no new line.
        {300, 0, 300, "300/0/300"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in + c.out);
        const TObjectID s = statement(5, {{c.in, c.out}});
        ScriptedUi ui;
        run<StatementForm>(foEdit, proc, s, [&](StatementForm &D) {
            pick(D, c.in, c.out);
            testfx::driveModal<Card>([&](Card &K) {
                // The same credit field takes the amount for a debit line too, so the test types
                // into it for both sides.
                type(K.edPsumObKt, QString::number(c.typed));
                ok(K);
            });
            D.pm->trigger();
            // Adding both sides gives one check for debit and credit cases: a split must not
            // change the statement's total.
            EXPECT_DOUBLE_EQ(D.Statement()->PsumObDt() + D.Statement()->PsumObKt(), c.in + c.out);
            ok(D);
        });
        EXPECT_EQ(ui.messages(), QStringList());
        EXPECT_EQ(lines(s), S(c.after));
        exec(S("delete from fin_money_bank_line where fin_money_bank_doc_id = %1").arg(s));
        exec(S("delete from fin_money_bank_doc where fin_money_bank_doc_id = %1").arg(s));
        session->Commit();
    }
}

} // namespace

namespace {

// ---- the bank-service rule

TEST_F(StatementLines, ALineBecomesABankServiceRuleOnceAndWhatItLacksIsTold)
{
    const TObjectID kor = account(S("60.1"));
    const TObjectID buyerAcc = bankAcc(buyer, rub, S("BY33BUY"));
    session->Commit();
    const TObjectID s = statement(5, {{0, 40}});
    ScriptedUi ui;
    QStringList said;
    run<StatementForm>(foEdit, proc, s, [&](StatementForm &D) {
        TpdBankMoneyLine *l = pick(D, 0, 40);
        // The steps below write through this pointer, so a line that was not found has to stop the
        // lambda here.
        ASSERT_TRUE(l);
        // Each step supplies one more field and the rule is tried after it, so the order here is
        // the order of the expected messages. The first step empties the currency to provoke the
        // first error. The last changes nothing: the rule was added one step earlier, and the
        // repeat must be refused as a duplicate.
        const std::function<void()> steps[] = {
            [&] { l->SetCurrencyID(0); },     [&] { l->SetCurrencyID(rub); }, [&] { l->SetOrgId(buyer); },
            [&] { l->SetBankAccOrgId(buyerAcc); }, [&] { l->SetFinBalanceId(kor); }, [] {},
        };
        for (const auto &step : steps) {
            step();
            ui.clear();
            D.pmBankServ->trigger();
            // Only balloons with this caption are collected, each prefixed by its kind, so an
            // error and a notice with the same text would still differ.
            for (const ScriptedUi::Record &r : ui.records)
                if (r.what == S("balloon") && r.caption == S("Добавление"))
                    said << S("%1:%2").arg(r.kind == int(BalloonKind::Error) ? S("ошибка") : S("инфо"), r.text);
        }
        ok(D);
    });
    EXPECT_EQ(said, (QStringList{S("ошибка:Валюта не заполнена"), S("ошибка:Организация не заполнена"),
                                 S("ошибка:Счет не заполнен"), S("ошибка:Бух. счет не заполнен"),
                                 S("инфо:Настройка добавлена"), S("ошибка:Такая настройка уже существует")}));
    // A second rule would add a comma and another group to the list, so equality also proves that
    // the repeated attempt stored nothing.
    EXPECT_EQ(value(S("select list(org_id || ':' || bank_acc_id || ':' || currency_id || ':' || balance_article_id) "
                      "from bank_service"))
                  .toString(),
              S("%1:%2:%3:%4").arg(buyer).arg(buyerAcc).arg(rub).arg(kor));
}

} // namespace
