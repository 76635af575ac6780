// Card payments booked from the acquiring, settlement-system and payment
// service files of a folder, run by name as the scheduler runs them, on a
// real database: one document per process, day and currency, files archived
// or set aside, bad files rolled back whole, nothing booked twice.
#include "bank_card_imports.h"
#include "bank_fixture.h"
#include "error_of.h"
#include "fin_pd_money_doc2_kinds.h"
#include "refbooks_constants.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_form_base_nsi.h"
#include "utf8_text.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Drives the card payment imports end to end: a test writes files into a temporary folder, starts
// an import by its name, then counts documents and lines in the database and looks at what became
// of the files. SetUp ties the three imports to four business processes through stored constants,
// with terminals T1 and T2 carrying the two kinds of BPS sale, so booked() can tell the imports
// apart by process id. The order is put(), run(), then the checks, since an import moves the files
// it has handled. The folder lasts for one test.
class CardImports : public bankfx::BankTest
{
protected:
    // The constants must hold the process ids before an import runs: with one of them empty the
    // BPS import throws, as SetUpFaultsAreRefusedBeforeAnyFileIsTouched shows. The commit at the
    // end keeps these rows out of the rollback that a bad file causes.
    void SetUp() override
    {
        BankTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        procCK = bankProcess(S("CK"), S("TpdFinMoneyDoc2CrCheck"));
        procCC = bankProcess(S("CC"), S("TpdFinMoneyDoc2CrCheck"));
        procErip = bankProcess(S("ERIP"), S("TpdFinMoneyDoc2CrCheck"));
        procWeb = bankProcess(S("WEB"), S("TpdFinMoneyDoc2CrCheck"));
        // An id of 0 is stored as an empty string, so FIN_MONEY_DOC_BPS_USD_DB_ID stays unset. The
        // three ORG_ACCOUNT_INET constants name one organisation, which the first test then
        // expects as OrgId of the BPS document.
        const std::pair<const char *, TObjectID> constants[] = {
            {"FIN_MONEY_DOC_FLOW_PROC_BPS_ID", procCK},   {"FIN_MONEY_DOC_FLOW_PROC_BPS_CC_ID", procCC},
            {"FIN_MONEY_DOC_FLOW_PROC_ERIP_ID", procErip}, {"FIN_MONEY_DOC_FLOW_PROC_WEBPAY_ID", procWeb},
            {"ORG_ACCOUNT_INET", buyer},                   {"ORG_ACCOUNT_INET2", buyer},
            {"ORG_ACCOUNT_INET3", buyer},                  {"FIN_MONEY_DOC_BPS_USD_DB_ID", 0},
        };
        for (const auto &c : constants)
            StoreConstValue(QLatin1String(c.first), c.second ? QString::number(c.second) : QString());
        terminal(S("T1"), S("CK"));
        terminal(S("T2"), S("CC"));
        // T9 has a kind that belongs to neither BPS process; wrong_kind.xml needs a terminal that
        // is found and still refused.
        terminal(S("T9"), S("XX"));
        std::unique_ptr<TpdCurrency> u(TPDObject::CreateById<TpdCurrency>(session, usd));
        // The ERIP header names its currency by this number, 840, while the XML files of the other
        // two imports write USD.
        u->SetKodDigital(840);
        u->Save();
        session->Commit();
    }
    void TearDown() override
    {
        // FIN_MONEY_DOC_BPS_USD_DB_ID is left out because SetUp stored it empty. A test that
        // stores a further constant has to clear it itself, as the ERIP test does with its
        // percent.
        for (const char *c : {"FIN_MONEY_DOC_FLOW_PROC_BPS_ID", "FIN_MONEY_DOC_FLOW_PROC_BPS_CC_ID",
                              "FIN_MONEY_DOC_FLOW_PROC_ERIP_ID", "FIN_MONEY_DOC_FLOW_PROC_WEBPAY_ID", "ORG_ACCOUNT_INET",
                              "ORG_ACCOUNT_INET2", "ORG_ACCOUNT_INET3"})
            StoreConstValue(QLatin1String(c), QString());
        BankTest::TearDown();
    }

    // A terminal is a row of a shared reference table: the table name picks the book, Kod is the
    // TERM_ID found in the file, and the first filter holds the kind of sale.
    void terminal(const QString &Kod, const QString &Kind)
    {
        TpdFormBaseNsi t(session);
        t.SetTableName(S("FIN_MONEY_DOC_CONTRACT_INFO"));
        t.SetKod(Kod);
        t.SetName(S("Терминал ") + Kod);
        t.SetNsiFilter1(Kind);
        t.Save();
    }

    // The file is closed when f goes out of scope, so the import that runs next reads it complete.
    // A failed ASSERT leaves put() only; the test itself goes on.
    void put(const QString &Name, const QByteArray &Bytes)
    {
        QFile f(QDir(folder.path()).filePath(Name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
    bool has(const QString &Name) const { return QFileInfo::exists(QDir(folder.path()).filePath(Name)); }

    // Gives the import the fixture's session and folder. The result is false both for a bad file
    // and for a folder with nothing to take.
    bool run(const char *Proc)
    {
        TFlowTimerArgs a;
        a.Session = session;
        a.Path = folder.path();
        return TFlowUpdateFactory::Instance()->RunProc(QString::fromLatin1(Proc), a);
    }

    // Documents of Process: count, lines, their sum.
    struct Booked
    {
        int docs = 0, lines = 0;
        double psum = 0;
    };
    // psum adds up the totals kept in the document rows, not the lines, so checking it beside the
    // line count shows a header that has drifted from its lines. Without documents sum() gives
    // null, which coalesce turns into 0.
    Booked booked(TObjectID Process)
    {
        Booked b;
        b.docs = value(S("select count(*) from fin_money_doc where flow_process_in_id = %1").arg(Process)).toInt();
        b.lines = value(S("select count(*) from fin_money_doc_contract l join fin_money_doc d on d.money_doc_id = "
                          "l.money_doc_id where d.flow_process_in_id = %1")
                            .arg(Process))
                      .toInt();
        b.psum = value(S("select coalesce(sum(psum), 0) from fin_money_doc where flow_process_in_id = %1").arg(Process))
                     .toDouble();
        return b;
    }

    // One operation in dollars at one terminal. Rows are the inner parts made by rn() and get
    // their RN tags here. Both totals are written as 0 and the tests still expect the sum of the
    // rows, so the booked amount has to come from the rows.
    static QByteArray bps(const char *Date, const char *Terminal, const QList<QByteArray> &Rows, const char *Percent = "2")
    {
        QByteArray rn;
        for (const QByteArray &r : Rows)
            rn += "<RN>" + r + "</RN>";
        return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><FILE><DATE>") + Date +
               "</DATE><OPER><VAL>USD</VAL><SUMM_VAL>0</SUMM_VAL><TERM_ID TERM_ID=\"" + Terminal +
               "\"><SUMM_TERM>0</SUMM_TERM><PROC_DOM>" + Percent + "</PROC_DOM>" + rn + "</TERM_ID></OPER></FILE>";
    }
    // Sum is text because the tests pass both decimal signs, 100.00 and 50,50. An empty Auth is
    // what gives the line N/A as its add_info.
    static QByteArray rn(const char *Card, const char *Sum, const char *Auth = "A1", const char *Day = "2024-03-05")
    {
        return QByteArray("<TRAN_DT>") + Day + "</TRAN_DT><SUMM>" + Sum + "</SUMM><CRD>" + Card + "</CRD><AUT_COD>" +
               Auth + "</AUT_COD>";
    }

    QTemporaryDir folder;
    TObjectID procCK = 0, procCC = 0, procErip = 0, procWeb = 0;
};

// Three rows from two files meet in one document: 100.00 + 50.50 + 200 = 350.50, and the 2 percent
// of PROC_DOM makes a commission of 7.01.
TEST_F(CardImports, TwoBpsFilesOfOneDayAndCurrencyFillOneDocumentAndAFileFedAgainBooksNothing)
{
    put(S("a.xml"), bps("2024-03-05", "T1", {rn("4255190012345678", "100.00"), rn("4255190012349999", "50,50", "")}));
    put(S("b.xml"), bps("2024-03-05", "T1", {rn("5100000000001111", "200")}));
    EXPECT_TRUE(run("ImportMoneyDocFromBPS"));

    const Booked b = booked(procCK);
    EXPECT_EQ(b.docs, 1);
    EXPECT_EQ(b.lines, 3);
    EXPECT_DOUBLE_EQ(b.psum, 350.5);
    // A booked file moves to Archive with .loaded added to its full name.
    EXPECT_TRUE(has(S("Archive/a.xml.loaded")) && has(S("Archive/b.xml.loaded")));
    EXPECT_FALSE(has(S("a.xml")));
    // Card numbers are kept masked, in the lines and in the stored file.
    EXPECT_EQ(value(S("select count(*) from fin_money_doc_contract where info = '************5678'")).toInt(), 1);
    EXPECT_EQ(value(S("select count(*) from fin_money_doc_contract where add_info = 'N/A'")).toInt(), 1);
    EXPECT_EQ(value(S("select count(*) from flow_doc_in where file_in containing '4255190012345678'")).toInt(), 0);
    EXPECT_EQ(value(S("select count(*) from flow_doc_in")).toInt(), 2);
    std::unique_ptr<TpdFinMoneyDoc2CrCheck> doc(TPDObject::CreateById<TpdFinMoneyDoc2CrCheck>(
        session, value(S("select money_doc_id from fin_money_doc where flow_process_in_id = %1").arg(procCK)).toLongLong()));
    EXPECT_EQ(doc->ProcessStatusID(), TpdFlowDoc::psImported);
    EXPECT_DOUBLE_EQ(doc->BankCom(), 2);
    EXPECT_DOUBLE_EQ(doc->PSumBankCom(), 7.01);
    EXPECT_EQ(doc->OrgId(), buyer);
    EXPECT_GT(doc->Num(), 0);

    // The same file again (its archive name is taken): nothing is booked twice.
    put(S("a.xml"), bps("2024-03-05", "T1", {rn("4255190012345678", "100.00"), rn("4255190012349999", "50,50", "")}));
    // True means handled: a file whose rows are known already is archived, not set aside as bad.
    EXPECT_TRUE(run("ImportMoneyDocFromBPS"));
    const Booked again = booked(procCK);
    EXPECT_EQ(again.lines, 3);
    EXPECT_DOUBLE_EQ(again.psum, 350.5);
    EXPECT_FALSE(has(S("a.xml")));
    // Two files from the first run and the repeated one: the second a.xml is kept beside the first
    // instead of replacing it.
    EXPECT_EQ(QDir(folder.filePath(S("Archive"))).entryList(QDir::Files).size(), 3);
}

// The cases share one folder and one database. That works because a bad file is renamed and leaves
// no rows; a leftover would be picked up by the next run or counted in the next case.
TEST_F(CardImports, ABadFileIsRolledBackWholeAndSetAsideWithItsMessage)
{
    const struct
    {
        const char *proc, *name;
        QByteArray bytes;
        // The name after the failure: .bad takes the place of the extension, where .loaded is
        // appended to it.
        const char *bad;
    } cases[] = {
        {"ImportMoneyDocFromBPS", "wrong_kind.xml",
         QByteArray("<FILE><DATE>2024-03-05</DATE><OPER><VAL>USD</VAL><TERM_ID TERM_ID=\"T1\"><PROC_DOM>1</PROC_DOM>") +
             "<RN>" + rn("1111222233334444", "10") + "</RN></TERM_ID><TERM_ID TERM_ID=\"T9\"><RN>" +
             rn("1111222233335555", "20") + "</RN></TERM_ID></OPER></FILE>",
         "wrong_kind.bad"},
        {"ImportMoneyDocFromBPS", "cut.xml", "<FILE><DATE>2024-03-05</DATE><OPER><VAL>US", "cut.bad"},
        {"ImportMoneyDocFromBPS", "unknown_terminal.xml", bps("2024-03-05", "T7", {rn("1", "1")}), "unknown_terminal.bad"},
        {"ImportMoneyDocFromBPS", "no_file_tag.xml", "<LIST/>", "no_file_tag.bad"},
        {"ImportMoneyDocFromErip", "short.210",
         "x^x^x^x^x^x^x^x^x^x^20240305^840\nx^x^T1^x^x^x^10^x^9^20240305^x^x^x^x^x^P\nx^x^T2^x^x^x^10\n", "short.bad"},
        {"ImportMoneyDocFromErip", "currency.210", "x^x^x^x^x^x^x^x^x^x^20240305^999\n", "currency.bad"},
        {"ImportMoneyDocFromWebPay", "nothing.xml", "<report><other/></report>", "nothing.bad"},
    };
    // wrong_kind.xml and short.210 have a complete row before the faulty one (the last row of
    // short.210 stops after 7 fields of 16), so for them a count of 0 proves that work already
    // begun was undone.
    const QMap<QString, TObjectID> process{{S("ImportMoneyDocFromBPS"), procCK},
                                           {S("ImportMoneyDocFromErip"), procErip},
                                           {S("ImportMoneyDocFromWebPay"), procWeb}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        put(QString::fromLatin1(c.name), c.bytes);
        EXPECT_FALSE(run(c.proc));
        EXPECT_TRUE(has(QString::fromLatin1(c.bad)));
        EXPECT_FALSE(has(QString::fromLatin1(c.name)));
        EXPECT_EQ(booked(process.value(QString::fromLatin1(c.proc))).lines, 0);
        EXPECT_EQ(value(S("select count(*) from fin_money_doc")).toInt(), 0) << "the first good rows went with the rollback";
        EXPECT_EQ(value(S("select count(*) from flow_doc_in")).toInt(), 0);
    }
    // Nothing to take: false, nothing written.
    EXPECT_FALSE(run("ImportMoneyDocFromBPS"));
}

TEST_F(CardImports, SetUpFaultsAreRefusedBeforeAnyFileIsTouched)
{
    put(S("a.xml"), bps("2024-03-05", "T1", {rn("1", "1")}));
    // a.xml holds a T1 sale only, so this file would not need the CC process. The missing constant
    // is refused all the same, and the file stays where it was.
    StoreConstValue(S("FIN_MONEY_DOC_FLOW_PROC_BPS_CC_ID"), QString());
    EXPECT_EQ(errorOf([&] { run("ImportMoneyDocFromBPS"); }),
              S("Не установлена константа \"Бизнес-процесс выписки БПС по СС-продаже\""));
    EXPECT_TRUE(has(S("a.xml")));
    // Path is empty at first and then names a folder that does not exist; each has its own
    // message.
    TFlowTimerArgs a;
    a.Session = session;
    EXPECT_EQ(errorOf([&] { ImportMoneyDocFromErip(a); }), S("Не указана директория."));
    a.Path = folder.filePath(S("missing"));
    EXPECT_EQ(errorOf([&] { ImportMoneyDocFromErip(a); }), S("Директория ") + a.Path + S(" не существует"));
}

TEST_F(CardImports, EripKeepsTheCommissionItsFileStatesAndBooksATransactionNumberOnce)
{
    StoreConstValue(S("FIN_MONEY_DOC_ERIP_PERCENT"), S("3"));
    // Fields are split by ^. In the header the 12th is the currency number. In a row the 3rd is
    // the transaction number, the 7th and 9th the two amounts whose difference is the commission,
    // the 10th the day and the 16th the payer. The spaces round 7001 and the first payer check the
    // trimming.
    const QByteArray file = "h^h^h^h^h^h^h^h^h^h^20240306^840\n"
                            "a^b^ 7001 ^c^d^e^100.00^f^98.50^20240305^g^h^i^j^k^ Иванов И.И. \n"
                            "a^b^7002^c^d^e^40^f^39^20240306^g^h^i^j^k^Петров\n";
    put(S("e1.210"), file);
    EXPECT_TRUE(run("ImportMoneyDocFromErip"));
    Booked b = booked(procErip);
    EXPECT_EQ(b.docs, 2) << "one document per transaction day";
    EXPECT_EQ(b.lines, 2);
    EXPECT_DOUBLE_EQ(b.psum, 140);
    // 100.00 - 98.50 = 1.50 and 40 - 39 = 1.00, together 2.50. The stored 3 percent would have
    // given 3.00 + 1.20 = 4.20.
    EXPECT_DOUBLE_EQ(value(S("select sum(summa_bank_percent) from fin_money_doc_contract")).toDouble(), 2.5);
    EXPECT_EQ(value(S("select add_info from fin_money_doc_contract where info = '7001'")).toString(), S("Иванов И.И."));
    // Dollars have no balance accounts of their own.
    EXPECT_EQ(value(S("select count(*) from fin_money_doc where balance_article_id is not null")).toInt(), 0);

    // The same rows under a new file name: the repeat has to be known by its transaction numbers
    // 7001 and 7002.
    put(S("e2.210"), file);
    EXPECT_TRUE(run("ImportMoneyDocFromErip"));
    b = booked(procErip);
    EXPECT_EQ(b.lines, 2);
    EXPECT_DOUBLE_EQ(b.psum, 140);
    StoreConstValue(S("FIN_MONEY_DOC_ERIP_PERCENT"), QString());
}

TEST_F(CardImports, WebPayIgnoresARepeatedPaymentAndRefusesAPostedDocument)
{
    auto transaction = [](const char *Invoice, const char *Amount, const char *Pan) {
        return QByteArray("<transaction><PaymentDate>05.03.2024 10:11</PaymentDate><Currency>USD</Currency><Ammount>") +
               Amount + "</Ammount><PaymentMethod>card</PaymentMethod><CardType>VISA</CardType><MaskedPan>" + Pan +
               "</MaskedPan><Invoice><InvoiceName>" + Invoice +
               "</InvoiceName><OrderDate>04.03.2024</OrderDate></Invoice></transaction>";
    };
    // The first two payments agree in everything, the third differs by its card alone, so the
    // invoice number is not enough to call a payment a repeat. Two lines of 25.00 make 50.
    put(S("w1.xml"), "<report><transactions>" + transaction("INV-1", "25.00", "4255xxxx1234") +
                         transaction("INV-1", "25.00", "4255xxxx1234") + transaction("INV-1", "25.00", "5100xxxx9876") +
                         "</transactions></report>");
    EXPECT_TRUE(run("ImportMoneyDocFromWebPay"));
    Booked b = booked(procWeb);
    EXPECT_EQ(b.docs, 1);
    EXPECT_EQ(b.lines, 2) << "a repeat is one payment, another card is another";
    EXPECT_DOUBLE_EQ(b.psum, 50);
    EXPECT_EQ(value(S("select count(*) from fin_money_doc_contract where add_info = '1234 card/VISA'")).toInt(), 1);

    {
        std::unique_ptr<QSqlQuery> q(session->CreateQuery());
        session->ExecSQL(q.get(), S("update fin_money_doc set status = 6"), nullptr, nullptr);
        // release() lets the unique_ptr go of the query before the session takes it back; until
        // then the pointer covers an exception from ExecSQL.
        session->ReleaseQuery(q.release());
        // Committed, so that the rollback of the refused file cannot undo the changed status.
        session->Commit();
    }
    // INV-2 is a new payment of the same day and currency, so it belongs to the document whose
    // status was just changed. The whole file is refused and the old 2 lines and 50 stay.
    put(S("w2.xml"), "<report><transactions>" + transaction("INV-2", "10", "4255xxxx4321") + "</transactions></report>");
    EXPECT_FALSE(run("ImportMoneyDocFromWebPay"));
    EXPECT_TRUE(has(S("w2.bad")));
    b = booked(procWeb);
    EXPECT_EQ(b.lines, 2);
    EXPECT_DOUBLE_EQ(b.psum, 50);
}

} // namespace
