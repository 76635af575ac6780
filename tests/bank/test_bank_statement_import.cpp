// Statements coming back from the banks: the BPS XML file and the Priorbank
// text file on a real database, and a table of hostile files that must each
// end with a message and leave nothing written.
#include "bank_bps_xml_import.h"
#include "bank_client_file.h"
#include "bank_files_fixture.h"
#include "bank_prior_txt_import.h"
#include "codepage.h"
#include "error_of.h"
#include "fin_pd_bank_serv.h"
#include "refbooks_constants.h"
#include "sys_condition.h"
#include "ui_service.h"
#include "utf8_text.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using bankfx::BankFilesTest;

// Template filled in by xml(), which replaces %UNN%, %CLOSING%, %DEBIT% and %GROUND%. The header
// declares windows-1251, so the text must be converted to those bytes before it is written. The
// number forms are mixed on purpose for the parser: "1 000,00" with a space and a comma stands
// beside "1000.00" and "1000", and the BIC is wrapped in apostrophes.
const char *kStatement = R"(<?xml version="1.0" encoding="windows-1251"?>
<Statements>
  <UNN>%UNN%</UNN>
  <Statement>
    <Account>BY20BPSB30120000000009330000</Account>
    <CurrCodeISO>RUB</CurrCodeISO>
    <OpeningBalance>0</OpeningBalance>
    <OpeningBalanceNat>0</OpeningBalanceNat>
    <DatePrevious>14.03.2024</DatePrevious>
    <ClosingBalance>%CLOSING%</ClosingBalance>
    <ClosingBalanceNat>%CLOSING%</ClosingBalanceNat>
    <DateClosing>15.03.2024</DateClosing>
    %DEBIT%
    <CreditDocuments>
      <Turnover>1 000,00</Turnover>
      <CreditTurnoverNat>1000.00</CreditTurnoverNat>
      <Document>
        <DocumentNumber>7</DocumentNumber>
        <Amount>1 000,00</Amount>
        <AmountNat>1000</AmountNat>
        <Payer><Account>BY99UNKN0000</Account><BIC>'UNBSBY2X'</BIC><UNN>555</UNN><NameBIC>Неизвестный банк</NameBIC>
          <Name>ИП Петров</Name><Ground>%GROUND%</Ground></Payer>
      </Document>
    </CreditDocuments>
  </Statement>
</Statements>
)";

// The turnover is the sum of both documents, 250 + 100,5 = 350.5. Document 101 names account 4070,
// which SetUp does not register. Document 102 names the registered counterparty account with "/01"
// added, so it matches only when the part after the slash is dropped.
const char *kDebit = R"(<DebetDocuments>
      <Turnover>350.5</Turnover>
      <DebetTurnoverNat>350.5</DebetTurnoverNat>
      <Document>
        <DocumentNumber>101</DocumentNumber>
        <Amount>250</Amount>
        <AmountNat>250</AmountNat>
        <Beneficiar><Account>4070</Account><BIC>044525225</BIC><UNN>7701234567</UNN><NameBIC>АО Банк Москва</NameBIC>
          <Name>ООО Получатель</Name><Ground>Оплата заказа</Ground></Beneficiar>
      </Document>
      <Document>
        <DocumentNumber>102</DocumentNumber>
        <Amount>100,5</Amount>
        <AmountNat>100,5</AmountNat>
        <Beneficiar><Account>BY55ALFA30120000000000000001/01</Account><BIC>'044525225'</BIC><UNN>7701234567</UNN>
          <NameBIC>АО Банк Москва</NameBIC><Name>ООО Получатель</Name><Ground>Аренда за март</Ground></Beneficiar>
      </Document>
    </DebetDocuments>)";

// Fixture that adds what an import looks up on top of the base bank data: a business process for
// statements, a balance account, a bank service per own account and currency, and one known
// counterparty account.
class StatementImport : public BankFilesTest
{
protected:
    void SetUp() override
    {
        // The session and the ids used below are inherited, so the base set-up has to run first.
        BankFilesTest::SetUp();
        statementProcess = bankProcess(S("VB"), S("TpdBankMoneyDoc"));
        balance = account(S("51"));
        // Each own account is tied to its currency and to the balance account. The first test
        // expects this balance account back as the statement's BalArtId. The account id doubles as
        // the code, which keeps the two codes different.
        for (auto [acc, cur] : {std::pair{ownAcc, rub}, std::pair{ownUsdAcc, usd}}) {
            TpdBankServ s(session);
            s.SetKod(QString::number(acc));
            s.SetBankAccId(acc);
            s.SetCurrencyID(cur);
            s.SetBalanceArticleId(balance);
            s.Save();
        }
        // The buyer's account is stored without a suffix. Debit 102 and the Priorbank documents 11
        // and 31 are expected to resolve to this organisation through it.
        TpdOrgBankAcc a(session);
        a.SetOrgId(buyer);
        a.SetCurrencyId(rub);
        a.SetBankId(payeeBank);
        a.SetBankAcc(S("BY55ALFA30120000000000000001"));
        a.Save();
        counterpartyAcc = a.GetID();
        // Tests call session->Rollback() to drop unsaved work, so the set-up must be committed or
        // it would vanish with it.
        session->Commit();
    }
    void TearDown() override
    {
        // The last test stores "1" here and commits it. Without this reset, later tests that write
        // their text files in the OEM code page would have them read as windows-1251.
        StoreUserConstValue(S("BANK_IMP_USE_WIN"), QString());
        session->Commit();
        exec(S("delete from flow_condition where tree_num = 12057"));
        session->Commit();
        BankFilesTest::TearDown();
    }

    // Puts the bytes into this test's own temporary folder. Writing the same name again replaces
    // the old content, which the reimport tests rely on. The file is closed when f goes out of
    // scope, so the importer opens it with all bytes flushed.
    QString write(const QString &Name, const QByteArray &Bytes)
    {
        QFile f(dir.filePath(Name));
        f.open(QIODevice::WriteOnly);
        f.write(Bytes);
        return f.fileName();
    }
    // The defaults make a file that agrees with itself: opening 0, credits 1000, debits 350.5,
    // closing 649,5. A caller that leaves the debits out has to pass "1000" as Closing, or the
    // balance check would add a difference to the log.
    static QByteArray xml(const QString &Unn = S("190000001"), bool Debits = true, const QString &Ground = S("Возврат"),
                          const QString &Closing = S("649,5"))
    {
        QString t = QString::fromUtf8(kStatement);
        t.replace(S("%UNN%"), Unn).replace(S("%DEBIT%"), Debits ? QString::fromUtf8(kDebit) : QString());
        t.replace(S("%GROUND%"), Ground).replace(S("%CLOSING%"), Closing);
        return toWin1251(t);
    }
    // The table name is joined into the SQL as it stands, so pass literals only. After
    // session->Rollback() the count shows committed rows alone.
    int count(const char *Table) { return value(S("select count(*) from ") + QLatin1String(Table)).toInt(); }
    // A loose line made from a payment order of Num, as closing the order leaves it.
    TObjectID orderLine(const QString &Num, double Sum, int Day = 15)
    {
        // The BankTest:: prefix is needed because the variable being declared is also called order
        // and would hide the method in its own initializer. Each order gets a process named after
        // its number, such as "P101", so two orders in one test do not share a name.
        const TObjectID order = BankTest::order(Num, Sum, bankProcess(S("P") + Num, S("TpdBankPdDoc")));
        TpdBankMoneyLine l(session);
        l.SetBankAccId(ownAcc);
        l.SetCurrencyID(rub);
        l.SetNum(Num);
        l.SetDocDat(day(Day));
        // Money going out is kept in PsumObKt, the same side on which the debits of an imported
        // file arrive. Number, date, account and amount have to equal those in the file for the
        // import to take this line instead of adding one.
        l.SetPsumObKt(Sum);
        l.SetParentID(order);
        l.Save();
        return order;
    }
    // Loads the statement with the highest id, so after a second import it returns the newer one.
    // A test that needs the first statement must fetch it before importing again. The caller owns
    // the result.
    std::unique_ptr<TpdBankMoneyDoc> onlyStatement()
    {
        const TObjectID id = value(S("select max(fin_money_bank_doc_id) from fin_money_bank_doc")).toLongLong();
        return std::unique_ptr<TpdBankMoneyDoc>(TPDObject::CreateById<TpdBankMoneyDoc>(session, id));
    }
    // Returns the error text, or an empty string when the import raised none. Loaded is set by the
    // importer and has to be checked separately, since some refusals are shown to the user and not
    // raised. Current is the statement the user stands on; its process is used when it is given.
    QString importXml(const QByteArray &Bytes, bool &Loaded, TpdBankMoneyDoc *Current = nullptr)
    {
        const QString file = write(S("statement.xml"), Bytes);
        return errorOf([&] { ImportBpsStatement(session, file, Current, Loaded); });
    }
    // The counterpart for text files. The bytes are taken as OEM text unless BANK_IMP_USE_WIN is
    // set, so callers encode Cyrillic to match.
    QString importText(const QByteArray &Bytes, bool &Loaded, TpdBankMoneyDoc *Current = nullptr)
    {
        const QString file = write(S("statement.txt"), Bytes);
        return errorOf([&] { ImportPriorStatement(session, file, Current, Loaded); });
    }

    // Google Test builds a new fixture object for each test, so every test gets an empty folder
    // that is removed with the object.
    QTemporaryDir dir;
    TObjectID statementProcess = 0, balance = 0, counterpartyAcc = 0;
};

TEST_F(StatementImport, BpsStatementBringsDebitsCreditsCounterpartiesAndItsChecks)
{
    // This order matches debit 101 of the file in number, day, account and sum, so the import must
    // attach its line to the statement and post the order.
    const TObjectID order = orderLine(S("101"), 250);
    session->Commit();
    ScriptedUi ui;
    // One answer is queued for the process chooser, and the test then checks that it was asked
    // exactly once.
    ui.choices.push_back(QVariant::fromValue<qint64>(statementProcess));
    bool loaded = false;
    EXPECT_EQ(importXml(xml(), loaded), QString());
    EXPECT_TRUE(loaded);
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls[0].book, 6032);
    EXPECT_EQ(ui.chooserCalls[0].listMode, 19);
    EXPECT_EQ(ui.chooserCalls[0].modeValue.toString(), S("TpdBankMoneyDoc"));
    EXPECT_EQ(ui.records.last().text, S("Выписка успешно загружена"));
    EXPECT_EQ(ui.waitDepth, 0);

    // Anything the import left uncommitted disappears here, so the checks below read what it
    // really saved.
    session->Rollback(); // what was committed only
    std::unique_ptr<TpdBankMoneyDoc> doc(onlyStatement());
    EXPECT_EQ(doc->ProcessStatusID(), TpdFlowDoc::psImported);
    EXPECT_EQ(doc->FlowProcessInID(), statementProcess);
    EXPECT_EQ(doc->BankAccId(), ownAcc);
    EXPECT_EQ(doc->BalArtId(), balance);
    EXPECT_EQ(doc->Dat(), day(15));
    // Debits land in PsumObKt: 250 + 100.5 = 350.5. The single credit lands in PsumObDt.
    EXPECT_DOUBLE_EQ(doc->PsumObKt(), 350.5);
    EXPECT_DOUBLE_EQ(doc->PsumObDt(), 1000);
    EXPECT_EQ(doc->Lines()->Count(), 3) << "the order's line is taken in";
    EXPECT_EQ(value(S("select status_id from bank_pd_doc where pd_doc_id = %1").arg(order)).toLongLong(),
              TpdFlowDoc::psPosted);
    EXPECT_EQ(value(S("select org_id from fin_money_bank_line where num = '102'")).toLongLong(), buyer)
        << "found again without the part after the slash";
    EXPECT_EQ(value(S("select bank_acc_org_id from fin_money_bank_line where num = '102'")).toLongLong(), counterpartyAcc);
    EXPECT_EQ(value(S("select rem from fin_money_bank_line where num = '7'")).toString(), S("Возврат"));
    // Notes are joined with CRLF, debits before credits. Document 102 has none because its account
    // was found. The apostrophes around UNBSBY2X are gone. No balance note follows, since 0 + 1000
    // - 350.5 equals the closing 649,5.
    EXPECT_EQ(doc->ImpLog(), S("Для док-та №101 не найден р/с №4070 код банка - 044525225 АО Банк Москва УНП - 7701234567 "
                               "ООО Получатель\r\n"
                               "Для док-та №7 не найден р/с №BY99UNKN0000 код банка - UNBSBY2X Неизвестный банк УНП - 555 "
                               "ИП Петров"))
        << "the file's balances agree with the statement";
}

TEST_F(StatementImport, DifferencesAreLoggedAndAReimportAddsNoLineTwice)
{
    const TObjectID order = orderLine(S("101"), 250);
    session->Commit();
    ScriptedUi ui;
    // Neither import is given a current statement, so each one asks for the process and needs its
    // own answer.
    ui.choices = {QVariant::fromValue<qint64>(statementProcess), QVariant::fromValue<qint64>(statementProcess)};
    bool loaded = false;
    // The file claims a closing balance of 700 while its documents give 649,5. The import still
    // succeeds and only logs the difference, once for the account currency and once for the
    // national one.
    ASSERT_EQ(importXml(xml(S("190000001"), true, S("Возврат"), S("700")), loaded), QString());
    // Must be read before the second import, because onlyStatement() picks the highest id.
    std::unique_ptr<TpdBankMoneyDoc> first(onlyStatement());
    EXPECT_TRUE(first->ImpLog().endsWith(S("\r\nИсх. остаток не равен загруженому: 649,5 загружено 700\r\n"
                                           "Исх. остаток в НДЕ не равен загруженому: 649,5 загружено 700")))
        << first->ImpLog().toStdString();
    const int lines = count("fin_money_bank_line");
    EXPECT_EQ(lines, 3);

    // The same documents again, now with the right closing balance. The second statement is
    // created, but the line count stays at 3.
    ASSERT_EQ(importXml(xml(), loaded), QString());
    EXPECT_EQ(count("fin_money_bank_line"), lines) << "debits and credits found again by number, date, account and amount";
    std::unique_ptr<TpdBankMoneyDoc> second(onlyStatement());
    EXPECT_NE(second->GetID(), first->GetID());
    EXPECT_TRUE(second->ImpLog().contains(S("Не найдена либо не проведена платежка №102"))) << second->ImpLog().toStdString();
    EXPECT_FALSE(second->ImpLog().contains(S("платежка №101"))) << "the order's line is known";
    EXPECT_EQ(value(S("select status_id from bank_pd_doc where pd_doc_id = %1").arg(order)).toLongLong(),
              TpdFlowDoc::psPosted);
}

TEST_F(StatementImport, CreditsAreKeptWithoutDebitsAndTheCurrentStatementGivesItsProcess)
{
    // A statement for the day before, with the process already set. Passing it as Current is what
    // keeps the chooser closed.
    std::unique_ptr<TpdBankMoneyDoc> current(statement(ownAcc, 14));
    current->SetFlowProcessInID(statementProcess);
    current->Save();
    session->Commit();
    ScriptedUi ui;
    bool loaded = false;
    // With the debit block removed the balance is 0 + 1000, so the closing is passed as 1000.
    ASSERT_EQ(importXml(xml(S("190000001"), false, S("Возврат"), S("1000")), loaded, current.get()), QString());
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(ui.chooserCalls.isEmpty());
    // The imported statement is a new one with a higher id than current, so this loads the
    // import's result.
    std::unique_ptr<TpdBankMoneyDoc> doc(onlyStatement());
    EXPECT_EQ(doc->FlowProcessInID(), statementProcess);
    EXPECT_EQ(doc->Lines()->Count(), 1);
    EXPECT_DOUBLE_EQ(doc->PsumObDt(), 1000);
}

TEST_F(StatementImport, ProcessAndCurrencyRefusalsLeaveNothing)
{
    ScriptedUi ui;
    // An empty answer plays a user who closes the chooser without picking a process.
    ui.choices.push_back(QVariant());
    // Starts as true so that the check below proves the import resets the flag on failure.
    bool loaded = true;
    EXPECT_EQ(importXml(xml(), loaded), S("Ошибка обработки \r\nНе указан бизнес-процесс"));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(ui.waitDepth, 0);

    // The file is in RUB while the current statement belongs to the USD account. Its process is
    // set, so the refusal can only come from the currency check.
    std::unique_ptr<TpdBankMoneyDoc> dollars(statement(ownUsdAcc, 14));
    dollars->SetFlowProcessInID(statementProcess);
    dollars->Save();
    session->Commit();
    EXPECT_EQ(importXml(xml(), loaded, dollars.get()),
              S("Ошибка обработки \r\nНевозможно загрузить выписку руб. банка в валютный банк!"));
    // The one row is the dollar statement committed above; the refused import added neither a
    // statement nor a line.
    EXPECT_EQ(count("fin_money_bank_doc"), 1) << "only the current statement";
    EXPECT_EQ(count("fin_money_bank_line"), 0);
}

// One row of the table below: a label for the trace, which importer reads the bytes, the bytes,
// and the exact message expected.
struct Hostile
{
    const char *what;
    bool text;
    QByteArray bytes;
    QString message;
};

TEST_F(StatementImport, HostileFilesEndWithAMessageAndWriteNothing)
{
    const QByteArray good = xml();
    // Nested entities: lol1 holds ten times lol, lol2 ten times lol1, and so on up to lol8.
    // Expanding &lol8; would give 10^8 copies of three letters, about 300 million characters from
    // a short file. The expected message names the DTD, so the file is refused for the declaration
    // itself.
    QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    for (int i = 1; i < 9; ++i)
        bomb += "<!ENTITY lol" + QByteArray::number(i) + " \"" +
                QByteArray("&lol").append(i > 1 ? QByteArray::number(i - 1) : QByteArray()).append(";").repeated(10) + "\">";
    bomb += "]><Statements><UNN>&lol8;</UNN></Statements>";
    // Only the declared encoding changes. The Cyrillic bytes stay windows-1251 and are not valid
    // UTF-8.
    QByteArray utf8Declared = good;
    utf8Declared.replace("windows-1251", "UTF-8");
    QByteArray otherAccount = good;
    otherAccount.replace("BY20BPSB30120000000009330000", "BY00OTHER");
    // The date has the right shape but names a day that does not exist, so checking the pattern
    // alone would let it through.
    QByteArray badDate = good;
    badDate.replace("<DateClosing>15.03.2024", "<DateClosing>31.02.2024");

    // The header and the document are pure ASCII, and doc stops before its purpose, so each case
    // can append a Nazn of its own.
    const QByteArray header = "***** ^Type=3^\r\n^Date=15.03.2024^\r\n^Header4=BY20 BPSB 3012 0000 0000 0933 0000^\r\n"
                              "^Header7=RUB^\r\n^CrIn=0^\r\n^DebIn=10^\r\n";
    const QByteArray doc = "^DocDate=15.03.2024^\r\n^Num=5^\r\n^Db=0^\r\n^Credit=10^\r\n^Acc=BY55^\r\n";
    // A zero byte after each ASCII character gives UTF-16 little endian without a byte order mark.
    // The type cannot be read from it, hence the blank in the expected message.
    QByteArray utf16;
    for (char c : header + doc)
        utf16.append(c).append('\0');
    // The word is encoded as OEM text, the default for text files, so the message can quote it
    // back in readable form.
    QByteArray txtBadDate = header;
    txtBadDate.replace("^Date=15.03.2024^", "^Date=" + ClientCodePage::ToOem(S("сегодня")) + "^");

    const QString cut = S("Файл выписки обрезан: текст Nazn не закончен. Выписка не загружена.");
    // The long fields hold 3000 characters against the limit of 2000 that the messages name. In
    // the unknown account case the text message shows digits only: "BY77 XXXX 3012 0000 0000 0933
    // 0000" becomes 7730120000000009330000. The truncated purpose is missing its closing caret,
    // which is how the cut is noticed.
    const Hostile cases[] = {
        {"truncated XML", false, good.left(good.size() / 2), S("Формат файла не распознан")},
        {"UTF-8 declared, windows-1251 bytes", false, utf8Declared, S("Формат файла не распознан")},
        {"entity bomb", false, bomb, S("Файл выписки содержит объявление типа документа (DTD) и не загружен")},
        {"error answer", false, "<error><message text=\"Сервис недоступен\"/></error>", S("Сервис недоступен")},
        {"another organisation", false, xml(S("999")), S("Ошибка обработки УНП не совпадают!")},
        {"unknown own account", false, otherAccount,
         S("Ошибка обработки \r\nСчёт BY00OTHER в валюте RUB не найден среди счетов банка организации. Выписка не загружена.")},
        {"huge field", false, xml(S("190000001"), true, QString(3000, QLatin1Char('x'))),
         S("Ошибка обработки \r\nВыписка 1, документ №7, элемент Ground: значение длиннее 2000 символов. Выписка не загружена.")},
        {"bad statement date", false, badDate, S("Ошибка обработки \r\nВыписка 1: неверная дата выписки \"31.02.2024\"")},
        {"text of type 4", true, "***** ^Type=4^\r\n", S("загрузка типа выписки 4 не поддерживается")},
        {"UTF-16 text", true, utf16, S("загрузка типа выписки  не поддерживается")},
        {"text cut inside a purpose", true, header + doc + "^Nazn=Оплата по счёту", cut},
        {"text huge purpose", true, header + doc + "^Nazn=" + QByteArray(3000, 'x') + "^\r\n",
         S("Документ №5, Nazn: значение длиннее 2000 символов. Выписка не загружена.")},
        {"text unknown own account", true, QByteArray(header).replace("BY20 BPSB", "BY77 XXXX") + doc + "^Nazn=x^\r\n",
         S("Счёт 7730120000000009330000 в валюте RUB не найден среди счетов банка организации. Выписка не загружена.")},
        {"text bad header date", true, txtBadDate + doc + "^Nazn=x^\r\n",
         S("Неверная дата выписки: \"сегодня\". Выписка не загружена.")},
        {"text for a period", true, "***** ^Type=3^\r\n^Date1=14.03.2024^\r\n^Date2=15.03.2024^\r\n",
         S("Загрузка выписки за период не возможна.\r\nЗагрузка выписки возможна только за день")},
    };
    for (const Hostile &c : cases) {
        SCOPED_TRACE(c.what);
        // A new ScriptedUi for each case keeps a message recorded by one case from being taken for
        // the next one's.
        ScriptedUi ui;
        // An answer is ready in every case, so a missing process cannot hide the refusal under
        // test.
        ui.choices = {QVariant::fromValue<qint64>(statementProcess)};
        bool loaded = true;
        QString message = c.text ? importText(c.bytes, loaded) : importXml(c.bytes, loaded);
        // Some refusals are shown as a balloon and raise nothing. When no error text came back,
        // the last balloon is the message to compare.
        if (message.isEmpty() && !ui.records.isEmpty() && ui.records.last().what == S("balloon"))
            message = ui.records.last().text;
        EXPECT_EQ(message, c.message);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(ui.waitDepth, 0);
        // Pending writes are dropped first, so a count above 0 would mean the import had committed
        // part of the file.
        session->Rollback();
        EXPECT_EQ(count("fin_money_bank_doc"), 0);
        EXPECT_EQ(count("fin_money_bank_line"), 0);
    }
}

TEST_F(StatementImport, PriorbankSectionsGiveAStatementPerCurrency)
{
    // Two sections for one account, USD and then EUR. In the first, 100 in and 10 out agree with
    // the closing 90, and 300 and 30 with 270 in national currency. Document 13 is in EUR but
    // stands in the USD section. The purpose of document 11 runs over three lines.
    const QByteArray file = ClientCodePage::ToOem(QString::fromUtf8(
        "***** ^Type=5^\r\n^Date=15.03.2024^\r\n^Header4=BY86 BPSB 3012 0000 0000 0840 0000^\r\n"
        "^InCreQ=0^\r\n^InCre=0^\r\n^InDebQ=90^\r\n^InDeb=270^\r\n^I1=USD^\r\n"
        "^DocDate=15.03.2024^\r\n^Num=11^\r\n^I2=USD^\r\n^DebQ=0^\r\n^Deb=0^\r\n^CreQ=100^\r\n^Cre=300^\r\n"
        "^Acc=BY55ALFA30120000000000000001^\r\n^Nazn=Оплата по\r\n договору\r\n № 5^\r\n"
        "^DocDate=15.03.2024^\r\n^Num=12^\r\n^I2=USD^\r\n^DebQ=10^\r\n^Deb=30^\r\n^CreQ=0^\r\n^Cre=0^\r\n"
        "^Acc=BY00NONE^\r\n^Nazn=Комиссия^\r\n"
        "^DocDate=15.03.2024^\r\n^Num=13^\r\n^I2=EUR^\r\n^DebQ=0^\r\n^Deb=0^\r\n^CreQ=5^\r\n^Cre=16^\r\n"
        "^Acc=BY00NONE^\r\n^Nazn=Евро^\r\n"
        "^InCreQ=0^\r\n^InCre=0^\r\n^InDebQ=5^\r\n^InDeb=16^\r\n^I1=EUR^\r\n"
        "^DocDate=15.03.2024^\r\n^Num=21^\r\n^I2=EUR^\r\n^DebQ=0^\r\n^Deb=0^\r\n^CreQ=5^\r\n^Cre=16^\r\n"
        "^Acc=BY00NONE^\r\n^Nazn=Евро^\r\n"));
    {
        // SetUp gives this account a service in USD only. The EUR section needs one as well.
        TpdBankServ s(session);
        s.SetKod(S("eur"));
        s.SetBankAccId(ownUsdAcc);
        s.SetCurrencyID(eur);
        s.SetBalanceArticleId(balance);
        s.Save();
        session->Commit();
    }
    ScriptedUi ui;
    ui.choices = {QVariant::fromValue<qint64>(statementProcess), QVariant::fromValue<qint64>(statementProcess)};
    bool loaded = false;
    ASSERT_EQ(importText(file, loaded), QString());
    EXPECT_TRUE(loaded);
    session->Rollback();
    // The always true condition is there only to carry the order by, which puts the USD statement,
    // created first, at index 0.
    std::unique_ptr<TpdBankMoneyDocList> docs(TPDListCreate<TpdBankMoneyDocList>::Where(session, S("0=0 order by fin_money_bank_doc_id")));
    ASSERT_EQ(docs->Count(), 2);
    auto *usdDoc = static_cast<TpdBankMoneyDoc *>(docs->Items(0));
    auto *eurDoc = static_cast<TpdBankMoneyDoc *>(docs->Items(1));
    EXPECT_EQ(usdDoc->CurrencyId(), usd);
    EXPECT_EQ(eurDoc->CurrencyId(), eur);
    EXPECT_EQ(usdDoc->Dat(), day(15));
    EXPECT_EQ(eurDoc->Dat(), day(15));
    // Documents 11 and 12; the EUR document 13 is left out.
    EXPECT_EQ(usdDoc->Lines()->Count(), 2);
    EXPECT_DOUBLE_EQ(usdDoc->PsumObDt(), 100);
    // The national sum comes from Deb of document 12, not from DebQ, which is 10.
    EXPECT_DOUBLE_EQ(usdDoc->PsumObKtNde(), 30);
    EXPECT_EQ(eurDoc->Lines()->Count(), 1) << "a section starts after its own I1 line: the stray EUR document of the first is in neither";
    // The line breaks are removed and the space that starts each following line is kept, which
    // leaves one space between the words.
    EXPECT_EQ(value(S("select rem from fin_money_bank_line where num = '11'")).toString(), S("Оплата по договору № 5"));
    EXPECT_EQ(value(S("select org_id from fin_money_bank_line where num = '11'")).toLongLong(), buyer);
    // Only document 12 is noted: 11 has a known account and 13 was never loaded. Bank and tax
    // number are absent from the text file, so their places stay blank.
    EXPECT_EQ(usdDoc->ImpLog(), S("Для док-та №12 не найден р/с №BY00NONE код банка -   УНП -  "));
    // The closing message gathers one block per statement in file order, each with its own
    // account.
    EXPECT_EQ(ui.records.last().text, S("Выписка Приорбанк успешно загружена\r\nДок № от 15.03.2024 счет 51\r\n р/с ") +
                                          usdDoc->BankAcc()->BankAcc() +
                                          S("\r\nВыписка Приорбанк успешно загружена\r\nДок № от 15.03.2024 счет 51\r\n р/с ") +
                                          eurDoc->BankAcc()->BankAcc());
}

TEST_F(StatementImport, PriorbankReimportTakesTheOrdersLineOnceAndReadsWindowsTextWhenAsked)
{
    const TObjectID order = orderLine(S("31"), 40);
    ASSERT_TRUE(StoreUserConstValue(S("BANK_IMP_USE_WIN"), S("1")));
    session->Commit();
    // Windows-1251 bytes to suit the constant set above. Opening 0 less the debit of 40 gives the
    // closing -40, so no difference is logged.
    const QByteArray file = toWin1251(QString::fromUtf8(
        "***** ^Type=3^\r\n^Date=15.03.2024^\r\n^Header4=BY20 BPSB 3012 0000 0000 0933 0000^\r\n^Header7=RUB^\r\n"
        "^CrIn=0^\r\n^DebIn=-40^\r\n"
        "^DocDate=15.03.2024^\r\n^Num=31^\r\n^Db=40^\r\n^Credit=0^\r\n^Acc=BY55ALFA30120000000000000001^\r\n"
        "^Nazn=Оплата^\r\n"));
    ScriptedUi ui;
    ui.choices = {QVariant::fromValue<qint64>(statementProcess), QVariant::fromValue<qint64>(statementProcess)};
    bool loaded = false;
    ASSERT_EQ(importText(file, loaded), QString());
    ASSERT_EQ(importText(file, loaded), QString());
    // One line after two imports: the first takes over the order's line, the second recognises it.
    EXPECT_EQ(count("fin_money_bank_line"), 1);
    EXPECT_EQ(value(S("select status_id from bank_pd_doc where pd_doc_id = %1").arg(order)).toLongLong(),
              TpdFlowDoc::psPosted);
    EXPECT_EQ(value(S("select org_id from fin_money_bank_line where num = '31'")).toLongLong(), buyer);
    // The lowest id is the statement of the first import, the one that should hold the line;
    // onlyStatement() would return the second.
    const TObjectID first = value(S("select min(fin_money_bank_doc_id) from fin_money_bank_doc")).toLongLong();
    std::unique_ptr<TpdBankMoneyDoc> doc(TPDObject::CreateById<TpdBankMoneyDoc>(session, first));
    EXPECT_EQ(doc->ImpLog(), QString()) << "the file's closing balance agrees";
    EXPECT_EQ(doc->Lines()->Count(), 1);
}

} // namespace
