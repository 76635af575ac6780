// The payment-order files for the two banks' client programs, compared byte
// for byte with files in the DOS code page, and their refusals.
#include "bank_bps_file.h"
#include "bank_files_fixture.h"
#include "bank_pd_doc_cur_details.h"
#include "bank_prior_file.h"
#include "codepage.h"
#include "conventions.h"
#include "error_of.h"
#include "refbooks_constants.h"
#include "ui_service.h"
#include "utf8_text.h"
#include <QBuffer>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using bankfx::BankFilesTest;

// Only the empty piece after the closing CR LF is removed: "a", an empty line and "b" give three
// entries. Blank lines inside a record stay, because the tests address fields by line index.
QStringList linesOf(const QByteArray &Bytes, bool Windows = false)
{
    QStringList l = ClientCodePage(Windows).Decode(Bytes).split(S("\r\n"));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

class BankClientFiles : public BankFilesTest
{
protected:
    // The tests change these user constants, so they are blanked for the next one. The commit
    // comes first because the base TearDown opens with a rollback.
    void TearDown() override
    {
        for (const char *c : {"BANK_BPS_DECIMAL_SEP", "BANK_PRIOR_TXT_FORMAT", "BANK_PRIOR_USE_48_FOR_ABROAD"})
            StoreUserConstValue(QLatin1String(c), QString());
        session->Commit();
        BankFilesTest::TearDown();
    }
    // Reads the table and not the order object, so a status changed only in memory does not pass.
    // It runs in the test's session and therefore sees uncommitted rows too.
    qint64 storedStatus(TObjectID ID)
    {
        return value(S("select status_id from bank_pd_doc where pd_doc_id = %1").arg(ID)).toLongLong();
    }
};

// Compares the table with a separate conversion helper over the upper 128 byte values, in both
// directions. A character that the code page lacks becomes "?", so the text keeps its length.
TEST(ClientCodePage, TheFixedTableIsCodePage866BothWays)
{
    QByteArray all;
    // The counter is an int because an 8-bit one could not pass 0xFF and the loop would not end.
    for (int b = 0x80; b <= 0xFF; ++b)
        all.append(char(b));
    EXPECT_EQ(ClientCodePage::FromOem(all), fromCp866(all));
    EXPECT_EQ(ClientCodePage::ToOem(fromCp866(all)), all);
    EXPECT_EQ(ClientCodePage::ToOem(S("Ёж № 5, ёлка")), toCp866(S("Ёж № 5, ёлка")));
    EXPECT_EQ(ClientCodePage::ToOem(S("a€b")), QByteArray("a?b")) << "what 866 cannot hold";
    EXPECT_EQ(ClientCodePage(true).Encode(S("Ёж")), toWin1251(S("Ёж")));
}

// national picks rub or usd for the order, and docType goes to currencyOrder, which sets the
// conversion fields from it.
struct RecordCase
{
    const char *golden;
    bool national;
    int docType;
};

TEST_F(BankClientFiles, EachBpsRecordKindMatchesItsFileByteForByte)
{
    for (const RecordCase &c : {RecordCase{"bps_paydocby.txt", true, 0}, RecordCase{"bps_paydoccur.txt", false, 0},
                                RecordCase{"bps_paydocsell.txt", false, 1}, RecordCase{"bps_paydocbuy.txt", false, 3},
                                RecordCase{"bps_paydocconv.txt", false, 4}}) {
        SCOPED_TRACE(c.golden);
        std::unique_ptr<TpdBankPdDocCur> o(currencyOrder(c.national ? rub : usd, c.docType));
        // Record numbers are passed from 0 and written from 1, so 0 here gives "#1" in the file.
        const QByteArray written = BpsPayDocRecord(o.get(), 0, QLatin1Char('.'));
        EXPECT_EQ(written, golden(QLatin1String(c.golden)));
        // On a mismatch the same data is compared again as decoded lines, since the raw bytes are
        // hard to read in a failure message.
        if (written != golden(QLatin1String(c.golden)))
            EXPECT_EQ(linesOf(written).join(S("\n")), linesOf(golden(QLatin1String(c.golden))).join(S("\n")));
    }
    // Sale of currency with DocType 2 is the same record as DocType 1.
    std::unique_ptr<TpdBankPdDocCur> stock(currencyOrder(usd, 1));
    // The record is built from the object in memory, so the change needs no Save.
    stock->SetDocType(2);
    EXPECT_EQ(BpsPayDocRecord(stock.get(), 0, QLatin1Char('.')), golden(S("bps_paydocsell.txt")));
}

// asked is the type handed to the writer, which can differ from the type written: a Russian rouble
// order asked as 18 or 9 must still give the type 49 file.
struct PriorCase
{
    const char *golden;
    int currency; // 0 rub, 1 usd, 2 rur, 3 usd sold for rub
    int asked;
};

TEST_F(BankClientFiles, EachPriorDocumentTypeMatchesItsFileByteForByte)
{
    for (const PriorCase &c : {PriorCase{"prior_type9.txt", 0, 9}, PriorCase{"prior_type18.txt", 1, 18},
                               PriorCase{"prior_type48.txt", 1, 48}, PriorCase{"prior_type49.txt", 2, 49},
                               PriorCase{"prior_type62.txt", 3, 62},
                               PriorCase{"prior_type49.txt", 2, 18}, PriorCase{"prior_type49.txt", 2, 9}}) {
        SCOPED_TRACE((QString::fromLatin1(c.golden) + S(" asked ") + QString::number(c.asked)).toStdString());
        // Value 3 falls through to usd and differs from value 1 only by DocType 1, which makes the
        // order a sale of currency.
        std::unique_ptr<TpdBankPdDocCur> o(
            currencyOrder(c.currency == 0 ? rub : c.currency == 2 ? rur : usd, c.currency == 3 ? 1 : 0));
        const QByteArray written = WritePriorPayDoc(o.get(), c.asked, ClientCodePage());
        EXPECT_EQ(written, golden(QLatin1String(c.golden)));
        if (written != golden(QLatin1String(c.golden)))
            EXPECT_EQ(linesOf(written).join(S("\n")), linesOf(golden(QLatin1String(c.golden))).join(S("\n")));
    }
}

// Exports five orders that differ only in status. Closed, queued and already exported ones are
// written and end as exported; those in work or posted are skipped and keep their status.
TEST_F(BankClientFiles, ExportRunNumbersRecordsSkipsOrdersInWorkAndMarksTheWrittenOnesExported)
{
    ASSERT_TRUE(StoreUserConstValue(S("BANK_BPS_DECIMAL_SEP"), S(",")));
    // The export uses the user's separator for its own output, and the program-wide setting must
    // be the same afterwards.
    const QChar before = FormatSettings().DecimalSeparator;
    const qint64 statuses[] = {TpdFlowDoc::psClosed, TpdFlowDoc::psInWork, TpdFlowDoc::psQueued, TpdFlowDoc::psPosted,
                               TpdFlowDoc::psExported};
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    QList<TObjectID> ids;
    for (int i = 0; i < 5; ++i) {
        std::unique_ptr<TpdBankPdDocCur> o(currencyOrder(usd));
        o->SetProcessStatusID(statuses[i]);
        o->Save();
        ids << o->GetID();
        // The number comes from the caller's loop, so a skipped order still uses one up: the
        // written records are 1, 3 and 5.
        BpsExportPayDoc(session, o.get(), &file, i);
    }
    session->Commit();
    const QStringList lines = linesOf(file.data());
    EXPECT_EQ(lines.filter(QRegularExpression(S("^#\\d+\\|"))),
              (QStringList{S("#1|PayDocCur"), S("#3|PayDocCur"), S("#5|PayDocCur")}));
    EXPECT_EQ(lines.count(S(";end")), 3);
    // Indexes 12 and 32 fall in the first record. The same 1500.5 is padded to two decimals as the
    // order's sum and left unpadded in the detail row.
    EXPECT_EQ(lines.at(12), S("1500,50")) << "the fixed amount with the user's separator";
    EXPECT_EQ(lines.at(32), S("1500,5")) << "the detail's amount in the general form";
    EXPECT_EQ(FormatSettings().DecimalSeparator, before);
    const qint64 after[] = {TpdFlowDoc::psExported, TpdFlowDoc::psInWork, TpdFlowDoc::psExported, TpdFlowDoc::psPosted,
                            TpdFlowDoc::psExported};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(storedStatus(ids[i]), after[i]) << i;
}

// Each case takes a fresh dollar order, makes one change and checks one line. The fixture's values
// are Express "T", charges 3 and a commission account, so the cases cover the other branches.
TEST_F(BankClientFiles, BpsLinesFollowTheOrdersLanguageChargesExpressAndCodes)
{
    struct Case
    {
        const char *what;
        std::function<void(TpdBankPdDocCur *)> change;
        int line; // 0-based line of the PayDocCur record
        QString expected;
    };
    // An index counts from the "#1|" header line and holds only for an order with its one detail
    // row, as the rows of the nested table shift what follows.
    const Case cases[] = {
        {"English form: the bank's SWIFT", [](TpdBankPdDocCur *o) { o->SetDocLang(1); }, 9, S("BMOSRUMM")},
        {"English bank text", [](TpdBankPdDocCur *o) { o->SetDocLang(1); }, 11, S("Bank Moscow JSC, Tverskaya str. 1, Moscow, Russia")},
        {"English payee text", [](TpdBankPdDocCur *o) { o->SetDocLang(1); }, 6, S("Receiver LLC, ул. Ленина, 1, Moscow, Russia")},
        {"charges 4 are 3", [](TpdBankPdDocCur *o) { o->SetPerevodZaShet(4); }, 40, S("3")},
        {"charges 1", [](TpdBankPdDocCur *o) { o->SetPerevodZaShet(1); }, 40, S("1")},
        {"no charges", [](TpdBankPdDocCur *o) { o->SetPerevodZaShet(0); }, 40, QString()},
        {"Express F", [](TpdBankPdDocCur *o) { o->SetExpress(S("F")); }, 15, S("0")},
        {"Express blank", [](TpdBankPdDocCur *o) { o->SetExpress(QString()); }, 15, S("0")},
        {"no commission account: no code", [](TpdBankPdDocCur *o) { o->SetAccTransferId(0); }, 27, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TpdBankPdDocCur> o(currencyOrder(usd));
        c.change(o.get());
        const QStringList lines = linesOf(BpsPayDocRecord(o.get(), 0, QLatin1Char('.')));
        // An ASSERT and not an EXPECT, because at() with an index past the end is not allowed.
        ASSERT_GT(lines.size(), c.line);
        EXPECT_EQ(lines.at(c.line), c.expected);
    }
}

// An empty detail table keeps its opening and closing markers, here at 28 and 29. The second table
// drops the payment code and keeps the region code. It opens at 40, the index that holds the
// charges when the detail row is present, because the missing row moves later lines up.
TEST_F(BankClientFiles, NestedTablesWithoutDetailsOrPaymentCode)
{
    std::unique_ptr<TpdBankPdDocCur> o(currencyOrder(usd));
    o->DetailList()->Clear();
    o->SetBaseNsiPaymenCodeID(0);
    const QStringList lines = linesOf(BpsPayDocRecord(o.get(), 0, QLatin1Char('.')));
    ASSERT_EQ(lines.size(), 47);
    EXPECT_EQ(lines.mid(28, 2), (QStringList{S(";NestedTable"), S(";EndNestedTable")}));
    EXPECT_EQ(lines.mid(40, 4), (QStringList{S(";NestedTable"), S("vRGCodeId"), S("RG7"), S(";EndNestedTable")}));
}

// Both formats depend on separators: BPS has one value per line, and Priorbank puts fields between
// carets. "20^Acc=1" in KodPlat would read as a further field Acc, so the exporter has to throw
// before it writes a byte or changes the status.
TEST_F(BankClientFiles, AValueThatWouldShiftTheFieldsIsRefusedAndNothingIsWritten)
{
    struct Case
    {
        const char *what;
        std::function<void(TpdBankPdDocCur *)> change;
        bool prior;
    };
    // The flag at the end of a case selects the exporter: true for Priorbank, false for BPS.
    const Case cases[] = {
        {"line break in Info1 (BPS)", [](TpdBankPdDocCur *o) { o->SetInfo1(S("a\nb")); }, false},
        {"CR in the payee's name (BPS)", [](TpdBankPdDocCur *o) { o->Org()->SetParamValue(S("ORGNAME"), S("ООО\rX")); }, false},
        {"caret in KodPlat (Priorbank)", [](TpdBankPdDocCur *o) { o->SetKodPlat(S("20^Acc=1")); }, true},
        {"line break in NumPlat (Priorbank)", [](TpdBankPdDocCur *o) { o->SetNumPlat(S("2\r\n2")); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TpdBankPdDocCur> o(currencyOrder(usd));
        c.change(o.get());
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        const QString error = errorOf([&] {
            if (c.prior)
                PriorExportPayDoc(session, o.get(), &file, 18, 0);
            else
                BpsExportPayDoc(session, o.get(), &file, 0);
        });
        // Only the start and end are compared, as the middle of the message varies with the case.
        EXPECT_TRUE(error.startsWith(S("Платёжное поручение №17: значение \""))) << error.toStdString();
        EXPECT_TRUE(error.endsWith(S("Файл для банка не записан."))) << error.toStdString();
        EXPECT_TRUE(file.data().isEmpty());
        EXPECT_EQ(storedStatus(o->GetID()), TpdFlowDoc::psClosed);
        // The order was never committed, so this removes it before the next case.
        session->Rollback();
    }
}

// The proposed type follows from the order: 9 for national currency, 62 for a conversion, 18 for a
// payment abroad. The writer may then override the type it is asked for when Russian roubles are
// involved.
TEST_F(BankClientFiles, PriorTypeChoiceAndTheRoubleOverride)
{
    std::unique_ptr<TpdBankPdDocCur> national(currencyOrder(rub));
    EXPECT_EQ(PriorDocumentType(national.get()), 9);
    std::unique_ptr<TpdBankPdDocCur> sale(currencyOrder(usd, 3));
    EXPECT_EQ(PriorDocumentType(sale.get()), 62);
    std::unique_ptr<TpdBankPdDocCur> abroad(currencyOrder(usd));
    EXPECT_EQ(PriorDocumentType(abroad.get()), 18);
    ASSERT_TRUE(StoreUserConstValue(S("BANK_PRIOR_USE_48_FOR_ABROAD"), S("1")));
    // The same object is asked again, so the user constant has to take effect without reloading
    // the order.
    EXPECT_EQ(PriorDocumentType(abroad.get()), 48);

    // Roubles to a 20-character account, or without one but through a correspondent, are type 49.
    std::unique_ptr<TpdBankPdDocCur> roubles(currencyOrder(rur));
    // Without the correspondent, only the account number can turn this order into type 49, and its
    // 24 stored characters do not.
    roubles->SetBankAccCorrID(0);
    EXPECT_TRUE(linesOf(WritePriorPayDoc(roubles.get(), 18, ClientCodePage())).first().contains(S("^Type=18^")))
        << "24 characters as stored and no correspondent";
    std::unique_ptr<TpdOrgBankAcc> acc(TPDObject::CreateById<TpdOrgBankAcc>(session, payeeAcc));
    acc->SetBankAcc(S("40702810100000000001"));
    acc->Save();
    std::unique_ptr<TpdBankPdDocCur> twenty(TPDObject::CreateById<TpdBankPdDocCur>(session, roubles->GetID()));
    // The correspondent is cleared again because the earlier change to roubles was not saved, and
    // the loaded row still has it.
    twenty->SetBankAccCorrID(0);
    EXPECT_TRUE(linesOf(WritePriorPayDoc(twenty.get(), 9, ClientCodePage())).first().contains(S("^Type=49^")));
    std::unique_ptr<TpdBankPdDocCur> konv(currencyOrder(usd, 3));
    // Here the currency bought is the Russian rouble while the order itself is in dollars, and
    // type 62 still gives way to 49.
    konv->SetCurrencyKonvID(rur);
    konv->SetBankTgtId(payeeAcc);
    EXPECT_TRUE(linesOf(WritePriorPayDoc(konv.get(), 62, ClientCodePage())).first().contains(S("^Type=49^")));
}

TEST_F(BankClientFiles, PriorPurposeSplitsCutsAndDetailLines)
{
    // The scripted interface must exist before the export, since it collects the warning that is
    // checked below.
    ScriptedUi ui;
    std::unique_ptr<TpdBankPdDocCur> o(currencyOrder(rub));
    o->SetDescription(QString(100, QLatin1Char('a')));
    o->SetDescriptionAdd(QString(50, QLatin1Char('b')));
    // The two texts are joined with nothing between them and split at 140 characters: 100 "a" and
    // 40 "b" go to the first field, the remaining 10 "b" to the second.
    QStringList lines = linesOf(WritePriorPayDoc(o.get(), 9, ClientCodePage()));
    EXPECT_TRUE(lines.contains(S("^NaznText=") + QString(100, QLatin1Char('a')) + QString(40, QLatin1Char('b')) + S("^")));
    EXPECT_TRUE(lines.contains(S("^NaznText2=") + QString(10, QLatin1Char('b')) + S("^")));
    lines = linesOf(WritePriorPayDoc(o.get(), 18, ClientCodePage()));
    EXPECT_TRUE(lines.filter(S("^OrderOfPayment2=")).isEmpty()) << "1500 characters fit in type 18";

    o->SetDescriptionAdd(QString(200, QLatin1Char('c')));
    // 200 characters are cut to the 192 that the field holds. The user gets exactly one warning,
    // and the export goes on.
    lines = linesOf(WritePriorPayDoc(o.get(), 48, ClientCodePage()));
    EXPECT_TRUE(lines.contains(S("^AddInfo201=") + QString(192, QLatin1Char('c')) + S("^")));
    EXPECT_EQ(ui.messages(), QStringList{S("Внимание! Поле Доп. информация (AddInfo201) превышает макс. допустимую длину 192 символа. "
                                           "Значение будет обрезано!")});

    // The order now has two detail rows, and a type 9 document still contains no PSP lines.
    TpdBankPdDocCurDetails *second = o->DetailList()->New();
    second->SetPsNumber(S("ПС-2"));
    lines = linesOf(WritePriorPayDoc(o.get(), 9, ClientCodePage()));
    EXPECT_TRUE(lines.filter(S("^PSP")).isEmpty());
}

// Charges 4 are written as SHA, and just that box is marked. DocType 2 sets the stock rate flag
// and leaves the national bank one at 0. The converted sum is the fixture's 4876.63 in currency
// 933.
TEST_F(BankClientFiles, PriorExchangeBlockNamesTheChargesAndTheRates)
{
    std::unique_ptr<TpdBankPdDocCur> o(currencyOrder(usd, 2));
    o->SetPerevodZaShet(4);
    const QStringList lines = linesOf(WritePriorPayDoc(o.get(), PriorDocumentType(o.get()), ClientCodePage()));
    EXPECT_TRUE(lines.first().startsWith(S("***** ^Type=62^")));
    for (const QString &l : {S("^E=SHA^"), S("^OUR=[ ]^"), S("^BEN=[ ]^"), S("^SHA=[X]^"), S("^Course=0^"), S("^Conv=1^"),
                             S("^CurrConv=933^"), S("^AmConv=4876.63^"), S("^IsStockRate=1^"), S("^IsNBRate=0^")})
        EXPECT_TRUE(lines.contains(l)) << l.toStdString();
    EXPECT_TRUE(lines.contains(S("^ABW= Одна тысяча пятьсот долларов 50 центов^"))) << "above 1000 the words alone";
}

// The constant switches Priorbank output to the Windows code page. The expected bytes are the DOS
// file decoded and encoded anew, so one stored file serves both. The BPS export runs under the
// same setting and must ignore it.
TEST_F(BankClientFiles, TheWindowsCodePageOfPriorbankStaysInItsOwnFile)
{
    ASSERT_TRUE(StoreUserConstValue(S("BANK_PRIOR_TXT_FORMAT"), S("1")));
    std::unique_ptr<TpdBankPdDocCur> prior(currencyOrder(rub));
    std::unique_ptr<TpdBankPdDocCur> bps(currencyOrder(rub));
    QBuffer priorFile, bpsFile;
    priorFile.open(QIODevice::WriteOnly);
    bpsFile.open(QIODevice::WriteOnly);
    // A type of 0 leaves the choice to the exporter, which takes 9 for this national-currency
    // order.
    PriorExportPayDoc(session, prior.get(), &priorFile, 0, 0);
    BpsExportPayDoc(session, bps.get(), &bpsFile, 0);
    EXPECT_EQ(priorFile.data(), toWin1251(ClientCodePage::FromOem(golden(S("prior_type9.txt")))));
    EXPECT_EQ(bpsFile.data(), golden(S("bps_paydocby.txt"))) << "the BPS file keeps the DOS page";
    // The order object itself carries the new status after the export, with no reload.
    EXPECT_EQ(prior->ProcessStatusID(), TpdFlowDoc::psExported);
}

} // namespace
