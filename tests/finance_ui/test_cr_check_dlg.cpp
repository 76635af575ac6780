// The card-payment dialogs inside their insert operation: the bank's
// commission on the document and its lines, the day's statement loaded from
// the acquiring bank's and the settlement system's files, the rate of the
// payment service following the currency.
#include "error_of.h"
#include "fin_money_doc3_cr_check_dlg.h"
#include "form_base_details.h"
#include "modal_driver.h"
#include "money_dlg_fixture.h"
#include "refbooks_constants.h"
#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

using namespace finfx;
using CrCheckForm = TFormFinMoneyDoc3OrgDlgCrCheck;

class CrCheckDlg : public MoneyDlgTest
{
protected:
    // The tests store process IDs and rates in constants, so these are emptied before the base
    // class cleans up. Left in place, they could carry one test's process or rate into the next.
    void TearDown() override
    {
        for (const char *c : {"FIN_MONEY_DOC_FLOW_PROC_BPS_ID", "FIN_MONEY_DOC_FLOW_PROC_ERIP_ID",
                              "FIN_MONEY_DOC_FLOW_PROC_WEBPAY_ID", "FIN_MONEY_DOC_WEBPAY_PERCENT",
                              "FIN_MONEY_DOC_BANK_PERCENT"})
            StoreConstValue(QLatin1String(c), QString());
        MoneyDlgTest::TearDown();
    }
    // The processes made here have the same dialog and document class. What tells the acquiring
    // bank, the settlement system and the payment service apart is the constant that holds the
    // process ID, so it must be stored and committed before the dialog opens.
    TObjectID cardProcess(const char *Constant)
    {
        const TObjectID p = dialogProcess("TFormFinMoneyDoc3OrgDlgCrCheck", "TpdFinMoneyDoc2CrCheck");
        StoreConstValue(QLatin1String(Constant), QString::number(p));
        session->Commit();
        return p;
    }
    // The QFile is closed, and its data written out, when the function returns, so the dialog can
    // read the file by the returned path. The directory goes with the fixture.
    QString file(const QString &Name, const QByteArray &Bytes)
    {
        const QString path = dir.filePath(Name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(Bytes);
        return path;
    }
    void withCashier(CrCheckForm &D, ScriptedUi &ui)
    {
        ui.choices = {QVariant(qint64(cashier))};
        D.edpMol->click(0);
    }
    // The text of the message window the load ends with, closed as a user closes it.
    static void readMessages(QString &Text)
    {
        // Must be called before the action that opens the window, because that action does not
        // return until the window is closed. Text is filled by reference at that moment, with the
        // title on its first line.
        testfx::driveModal<TFormBaseMessage>([&Text](TFormBaseMessage &M) {
            Text = M.windowTitle() + QLatin1Char('\n') + M.mText->toPlainText();
            M.close();
        });
    }
    // A line of the acquiring bank's file: card part, sum, currency, authorisation.
    static QByteArray bpsLine(const char *Card, const char *Sum, const char *Currency, const char *Auth)
    {
        // The sum is padded on the left to 15 characters, so "10.00" gets ten spaces before it and
        // the fields after it keep their positions.
        return QByteArray("01") + Card + QByteArray(Sum).rightJustified(15, ' ') + Currency + Auth + "\r\n";
    }
    QTemporaryDir dir;
};

TEST_F(CrCheckDlg, TheCommissionRateGivesTheDocumentAndEachLineTheirShare)
{
    const TObjectID p = cardProcess("FIN_MONEY_DOC_FLOW_PROC_BPS_ID");
    // Written with a decimal comma and expected as 1.5; the payment service's test stores its rate
    // with a point.
    StoreConstValue(S("FIN_MONEY_DOC_BANK_PERCENT"), S("1,5"));
    session->Commit();
    ScriptedUi ui;
    QString sumShown;
    TObjectID id = 0;
    ASSERT_TRUE(insert<CrCheckForm>(p, [&](CrCheckForm &D) {
        EXPECT_DOUBLE_EQ(D.CrCheck()->BankCom(), 1.5) << "the acquiring bank's rate of a new document";
        withCashier(D, ui);
        type(D.Psum, S("1000"));
        // The two lines are set to 600 and 400, which together make the document's 1000, so the
        // save has no rest to ask about.
        D.aInsert->trigger();
        D.FDataset->Edit();
        D.FDataset->FieldByName(S("PsumIn"))->SetValue(600.0);
        D.FDataset->Post();
        D.aInsert->trigger();
        D.FDataset->Edit();
        D.FDataset->FieldByName(S("PsumIn"))->SetValue(400.0);
        D.FDataset->Post();
        // At 1.5 percent the document's commission is 15, of which the line of 600 bears 9 and the
        // line of 400 bears 6.
        QTest::mouseClick(D.btReclacCom, Qt::LeftButton);
        sumShown = D.edPSumBankCom->text();
        id = D.CrCheck()->GetID();
        ok(D);
    }));
    EXPECT_EQ(sumShown, S("15"));
    EXPECT_EQ(ui.messages(), QStringList());
    // Without this the object below could come from the session's cache instead of showing what
    // was saved.
    session->ClearCache();
    std::unique_ptr<TpdFinMoneyDoc2CrCheck> d(TPDObject::CreateById<TpdFinMoneyDoc2CrCheck>(session, id));
    EXPECT_DOUBLE_EQ(d->PSumBankCom(), 15);
    QList<double> shares;
    for (int i = 0; i < d->Lines()->Count(); ++i)
        shares << static_cast<TpdFinMoneyLine2Org *>(d->Lines()->Items(i))->PsumBankPercent();
    // Sorted because the order of the lines after reading is not part of the test.
    std::sort(shares.begin(), shares.end());
    EXPECT_EQ(shares, (QList<double>{6, 9}));
}

TEST_F(CrCheckDlg, TheAcquiringBanksFileOfTheDocumentsDayLoadsItsLinesInTheDocumentsCurrency)
{
    const TObjectID p = cardProcess("FIN_MONEY_DOC_FLOW_PROC_BPS_ID");
    // The header has the 6th of March while the document is of the 5th, so the file must be
    // refused as a whole although its line is well formed.
    const QString otherDay = file(S("a.bps"), "XX20240306\r\n" + bpsLine("1111", "10.00", "RUB", "A00001"));
    // Of the three lines, the dollar one is left out because the document is in roubles. The one
    // with "abc" for a sum is loaded with 0, which gives 100.5 and 0, two of three records.
    const QString good = file(S("b.bps"), "XX20240305\r\n" + bpsLine("1111", "100.50", "RUB", "A00001") +
                                              bpsLine("2222", "7", "USD", "A00002") +
                                              bpsLine("3333", "abc", "RUB", "A00003"));
    ScriptedUi ui;
    QString summary;
    QList<double> amountsLoaded;
    double psum = -1;
    ASSERT_TRUE(insert<CrCheckForm>(p, [&](CrCheckForm &D) {
        withCashier(D, ui);
        EXPECT_TRUE(D.pmLoadLines->isVisible());
        ui.files = {otherDay};
        D.pmLoadLines->trigger();
        EXPECT_EQ(D.FDataset->RecordCount(), 0);
        ui.files = {good};
        // Set up just for the second file: the first is refused with a plain message and does not
        // reach the closing window.
        readMessages(summary);
        D.pmLoadLines->trigger();
        amountsLoaded = amounts(D.FDataset, "PsumIn");
        psum = D.MoneyDoc()->Psum();
        ok(D);
    }));
    EXPECT_EQ(ui.messages().value(0), S("Дата док-та не совпадает с датой выписки 06.03.2024"));
    EXPECT_EQ(amountsLoaded, (QList<double>{100.5, 0}));
    // No sum was typed; the document takes it from the loaded lines, 100.5 + 0.
    EXPECT_DOUBLE_EQ(psum, 100.5);
    EXPECT_TRUE(summary.startsWith(S("Загрузка выписки из файла b.bps\n")));
    EXPECT_TRUE(summary.contains(S("Номер-1111 Cумма- 100.50 Валюта- RUB код автор.- A00001")));
    EXPECT_TRUE(summary.endsWith(S("Всего записей в файле 3. Загружено записей 2")));
}

TEST_F(CrCheckDlg, TheSettlementSystemsFileGivesOnlyTheOperationsOfTheDocumentsDay)
{
    const TObjectID p = cardProcess("FIN_MONEY_DOC_FLOW_PROC_ERIP_ID");
    std::unique_ptr<TpdCurrency> r(TPDObject::CreateById<TpdCurrency>(session, rub));
    // The header of the file names its currency by number, so the rouble needs the code 643 to be
    // found. The file with 840 is there to be refused.
    r->SetKodDigital(643);
    r->Save();
    session->Commit();
    // The header gives the transfer date, the 7th, and the currency code. In the operations the
    // commission is the paid sum less the transferred one: 100 - 98 = 2 and 20 - 19.6 = 0.4. The
    // operation of the 6th is skipped and, as the summary shows, not counted among the file's
    // records either.
    const QString erip = file(S("e.210"), "h^h^h^h^h^h^h^h^h^h^20240307^643\n"
                                          "a^b^ 501 ^c^d^e^100^f^98^20240305^g\n"
                                          "a^b^502^c^d^e^50^f^49^20240306^g\n"
                                          "a^b^503^c^d^e^20^f^19.6^20240305^g\n");
    const QString foreign = file(S("f.210"), "h^h^h^h^h^h^h^h^h^h^20240307^840\n");
    ScriptedUi ui;
    QString summary;
    QList<double> in, commission;
    double wire = 0;
    ASSERT_TRUE(insert<CrCheckForm>(p, [&](CrCheckForm &D) {
        withCashier(D, ui);
        ui.files = {foreign};
        D.pmLoadLines->trigger();
        ui.files = {erip};
        readMessages(summary);
        D.pmLoadLines->trigger();
        in = amounts(D.FDataset, "PsumIn");
        commission = amounts(D.FDataset, "PsumBankPercent");
        wire = D.MoneyDoc()->DatWire();
        ok(D);
    }));
    EXPECT_EQ(ui.messages().value(0), S("Валюта с цифровым кодом 840 не найдена!"));
    EXPECT_EQ(in, (QList<double>{100, 20}));
    ASSERT_EQ(commission.size(), 2);
    EXPECT_DOUBLE_EQ(commission[0], 2);
    // 19.6 has no exact binary form, so the difference is compared with a tolerance.
    EXPECT_NEAR(commission[1], 0.4, 1e-9);
    EXPECT_DOUBLE_EQ(wire, dt::encodeDate(2024, 3, 7));
    EXPECT_TRUE(summary.contains(S("Всего записей в файле 2. Загружено записей 2")));
    EXPECT_TRUE(summary.contains(S("Дата перечисления средств 07.03.2024")));
}

TEST_F(CrCheckDlg, ThePaymentServicesRateFollowsTheDocumentsCurrency)
{
    const TObjectID p = cardProcess("FIN_MONEY_DOC_FLOW_PROC_WEBPAY_ID");
    StoreConstValue(S("FIN_MONEY_DOC_WEBPAY_PERCENT"), S("2.5"));
    session->Commit();
    ScriptedUi ui;
    double national = -1, foreign = -1, back = -1;
    // Starts as true, so the final check passes just when the dialog was opened and the action was
    // seen hidden.
    bool loadOffered = true;
    insert<CrCheckForm>(p, [&](CrCheckForm &D) {
        national = D.CrCheck()->BankCom();
        loadOffered = D.pmLoadLines->isVisible();
        // Switching to dollars must drop the rate to 0, and switching back must bring 2.5 again,
        // so the rate is looked up anew at each change of currency.
        ui.choices = {QVariant(qint64(usd))};
        D.edpCurrency->click(0);
        foreign = D.CrCheck()->BankCom();
        ui.choices = {QVariant(qint64(rub))};
        D.edpCurrency->click(0);
        back = D.CrCheck()->BankCom();
        // The cancel button is used here instead of QDialog::done, so the form's own cancelling
        // runs; the No is ready for the question it may ask.
        ui.answers = {UiButton::No};
        D.btnCancel->click();
    });
    // Counts the whole table, which works because this test saves no other document.
    EXPECT_EQ(value(S("select count(*) from fin_money_doc")).toInt(), 0) << "a cancelled document is not kept";
    EXPECT_DOUBLE_EQ(national, 2.5);
    EXPECT_DOUBLE_EQ(foreign, 0);
    EXPECT_DOUBLE_EQ(back, 2.5);
    EXPECT_FALSE(loadOffered) << "the payment service has no statement file";
}

} // namespace
