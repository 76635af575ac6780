// The payment orders as the accountant handles them: entered in their dialog
// inside the insert operation (numbered, with the payer's account, refused
// without transfer costs, the number given back on Cancel), printed to PDF
// through the process's print form, and written into the client-bank files
// from the payment-order list.
#include "bank_doc_dlg.h"
#include "bank_pd_doc_forms.h"
#include "bank_rep_pp.h"
#include "bank_ui_fixture.h"
#include "error_of.h"
#include "flow_pd_processes.h"
#include "frx_preview.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_pd_org.h"
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

using namespace bankuifx;
using BankDocForm = TFormBankDocDlg;

// Each group of figures is followed by a blank, then come the comma and the decimals. When the
// whole part fills its groups exactly, a blank also stands in front: 123.45 gives " 123 ,45",
// while 12.5 gives "12 ,50". With 0 decimals the comma goes but the last blank stays, so 1000
// reads "1 000 ".
TEST(BankSummaCur, GroupsOfThreeFiguresThenTheDecimalsAfterABlank)
{
    struct Case
    {
        double sum;
        int decimals;
        const char *text;
    };
    const Case cases[] = {
        {1234567.89, 2, "1 234 567 ,89"}, {123.45, 2, " 123 ,45"}, {12.5, 2, "12 ,50"},
        {1000, 2, "1 000 ,00"},          {1000, 0, "1 000 "},     {999999, 0, " 999 999 "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BankSummaCur(c.sum, c.decimals), S(c.text)) << c.sum;
}

// The tests here share one process for TpdBankPdDoc and enter orders through its dialog. Those
// that end in Cancel queue the answer No beforehand, because the click raises the question at
// once.
class PaymentOrders : public BankUiTest
{
protected:
    void SetUp() override
    {
        BankUiTest::SetUp();
        proc = dialogProcess("TFormBankDocDlg", "TpdBankPdDoc");
    }
    // Counts the whole table without a filter, so the expected figures include orders a test has
    // seeded itself.
    int orders() { return value(S("select count(*) from bank_pd_doc")).toInt(); }
    TObjectID proc = 0;
};

TEST_F(PaymentOrders, ANewOrderIsNumberedTakesThePayersOnlyAccountAndCancelGivesTheNumberBack)
{
    QString first, second;
    ScriptedUi ui;
    insert<BankDocForm>(proc, [&](BankDocForm &D) {
        TpdBankPdDoc *o = D.Order();
        // The number is copied out while the dialog is open, because after Cancel there is no
        // stored order to read it from.
        first = o->Num();
        EXPECT_EQ(o->OrgCurrentId(), own);
        // At this point the payer has a single rouble account, so the dialog fills it in unasked;
        // the last part of the test adds a second one and expects 0 instead.
        EXPECT_EQ(o->BankSrcId(), ownAcc);
        EXPECT_EQ(o->CurrencyId(), rub);
        EXPECT_EQ(o->PerevodZaShet(), 1);
        EXPECT_EQ(D.edpSrcOrgAccount->lineEdit()->text(), S("BY00RUB"));
        ui.answers = {UiButton::No};
        QTest::mouseClick(D.btnCancel, Qt::LeftButton);
    });
    // Cancel must leave no row behind, and the next dialog then has to offer the same number, 1,
    // again.
    EXPECT_EQ(orders(), 0);
    insert<BankDocForm>(proc, [&](BankDocForm &D) {
        second = D.Order()->Num();
        ui.answers = {UiButton::No};
        QTest::mouseClick(D.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(first, S("1"));
    EXPECT_EQ(second, first);

    // With a second rouble account the payer's account is left to the user.
    bankAcc(own, rub, S("BY22RUB"));
    session->Commit();
    insert<BankDocForm>(proc, [&](BankDocForm &D) {
        EXPECT_EQ(D.Order()->BankSrcId(), 0);
        ui.answers = {UiButton::No};
        QTest::mouseClick(D.btnCancel, Qt::LeftButton);
    });
}

TEST_F(PaymentOrders, WithoutTransferCostsTheOrderIsRefusedAndADuplicateNumberOnlyWarns)
{
    // This closed order occupies number 1 for the duplicate check further down, and it is why the
    // final count is 2 and not 1.
    order(proc, S("1"), 10, TpdFlowDoc::psClosed);
    session->Commit();
    ScriptedUi ui;
    TObjectID saved = 0;
    ASSERT_TRUE(insert<BankDocForm>(proc, [&](BankDocForm &D) {
        ui.choices = {QVariant(qint64(payee))};
        D.edpOrgName->click(0);
        EXPECT_EQ(D.Order()->BankTgtId(), payeeAcc);
        type(D.edSumma, S("150"));
        if (const QByteArray dir = qgetenv("VELTRA_GRAB_DIR"); !dir.isEmpty())
            D.grab().save(QString::fromLocal8Bit(dir) + S("/order_dlg.png"));
        D.edPerevodZaShet->setCurrentIndex(0);
        // Setting the index from code does not emit activated(), the signal Qt keeps for a user's
        // choice, so it is raised by hand to make the dialog react as it would to the user.
        D.edPerevodZaShet->activated(0);
        // The first OK is refused and the dialog stays open, so the same handler can correct the
        // field and press OK again.
        ok(D);
        EXPECT_TRUE(D.isVisible());
        EXPECT_TRUE(ui.messages().contains(S("Необходимо указать 'Расходы по переводу'"))) << ui.messages().join(S("|")).toStdString();
        // The refusal is wiped from the record, so that the exact comparison after the second OK
        // sees the duplicate-number warning alone.
        ui.clear();
        D.edPerevodZaShet->setCurrentIndex(1);
        D.edPerevodZaShet->activated(1);
        EXPECT_EQ(D.Order()->PerevodZaShet(), 1);
        // The first order already has number 1: a warning, and the order is kept.
        D.Order()->SetNum(S("1"));
        ok(D);
        EXPECT_EQ(ui.messages(),
                  QStringList{S("Документ с этим номером в этом нумераторе за контрольный период уже существует")});
        saved = D.Order()->GetID();
    }));
    // The sum is read back from the table and not from the dialog's object, which shows that the
    // order was really stored despite the warning.
    EXPECT_EQ(value(S("select summa from bank_pd_doc where pd_doc_id = %1").arg(saved)).toDouble(), 150);
    EXPECT_EQ(orders(), 2);
}

TEST_F(PaymentOrders, ThePurposeIsCutToTheLengthOfItsConstant)
{
    // With a limit of 10 the text is cut after "Оплата по ", which is six letters, a blank, two
    // letters and a blank; the blank at the end counts and is kept.
    StoreConstValue(S("DescriptionLenght"), S("10"));
    session->Commit();
    ScriptedUi ui;
    insert<BankDocForm>(proc, [&](BankDocForm &D) {
        D.edDescription->setPlainText(S("Оплата по договору 15"));
        EXPECT_EQ(D.Order()->Description(), S("Оплата по "));
        EXPECT_EQ(D.edDescription->toolTip(), S("Назначение платежа (макс. размер 10 символов)"));
        ui.answers = {UiButton::No};
        QTest::mouseClick(D.btnCancel, Qt::LeftButton);
    });
    StoreConstValue(S("DescriptionLenght"), QString());
    session->Commit();
    // Once the constant is cleared, the length falls back to 2000.
    EXPECT_EQ(TFormBankDocDlg::PurposeLength(S("DescriptionLenght")), 2000);
}

TEST_F(PaymentOrders, PrintedFromTheDialogTheAmountReadsInWordsInTheOrdersCurrency)
{
    std::unique_ptr<TpdProcessIn> p(TPDObject::CreateById<TpdProcessIn>(session, proc));
    // The dialog's print button works through the routes of its process, so the process needs an
    // ekPrint entry naming the print form before the order is opened.
    TpdProcessOut *e = p->ProcessList()->New();
    e->TypeObject()->SetValueIndex(ekPrint);
    e->SetProcExport(S("TFormBankRepPP"));
    e->SetName(S("Платежное поручение"));
    p->Save();
    const TObjectID o = order(proc, S("7"), 1234.5, TpdFlowDoc::psClosed, [&](TpdBankPdDocCur &O) {
        O.SetCurrencyId(usd);
    });
    std::unique_ptr<TpdCurrency> dollar(TPDObject::CreateById<TpdCurrency>(session, usd));
    // The currency holds three word forms for whole units and three for hundredths, as Russian
    // needs for counts such as 1, 3 and 5. They are saved before printing so that the form can
    // load them.
    dollar->SetInword1(S("доллар"));
    dollar->SetInword3(S("доллара"));
    dollar->SetInword5(S("долларов"));
    dollar->SetInword1_100(S("цент"));
    dollar->SetInword3_100(S("цента"));
    dollar->SetInword5_100(S("центов"));
    dollar->Save();
    session->Commit();
    std::unique_ptr<TpdCurrency> rouble(TPDObject::CreateById<TpdCurrency>(session, rub));
    const QString words = dollar->PSumToText(1234.5, false, false, S(" "));
    // If both currencies spelled the sum alike, the check on the PDF could not tell which of them
    // the form had used.
    ASSERT_NE(words, rouble->PSumToText(1234.5, false, false, S(" ")));

    ScriptedUi ui;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(S("order.pdf"));
    // Set inside the nested handler, so the test fails plainly if the print form never opened.
    bool printed = false;
    run<BankDocForm>(foEdit, proc, o, [&](BankDocForm &D) {
        // The handler for the print form is armed inside that of the dialog, before the click that
        // opens the form. The answer for Cancel is queued only after printing is over.
        testfx::driveModal<TFormBankRepPP>([&](TFormBankRepPP &R) {
            printed = true;
            ui.files = {pdf};
            R.frPreview->exportAs(S("pdf"), false);
            R.close();
        });
        QTest::mouseClick(D.BitBtnPrint, Qt::LeftButton);
        ui.answers = {UiButton::No};
        QTest::mouseClick(D.btnCancel, Qt::LeftButton);
    });
    ASSERT_TRUE(printed);
    ASSERT_TRUE(QFile::exists(pdf));
    // The skip comes after the checks that the form opened and the PDF exists, so those hold even
    // where the text cannot be read.
    if (QStandardPaths::findExecutable(S("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(S("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № 7"))) << text.toStdString();
    // The figures follow the grouping of BankSummaCur: 1234.5 is printed as "1 234 ,50".
    EXPECT_TRUE(text.contains(S("1 234 ,50"))) << text.toStdString();
    EXPECT_TRUE(text.contains(words.simplified())) << text.toStdString();
    EXPECT_TRUE(text.contains(S("ООО ПОЛУЧАТЕЛЬ"))) << text.toStdString();
}

TEST_F(PaymentOrders, TheFormAsksTheRecipientForORGSRCAndThePayerForORGTGT)
{
    // The two organisations get different values, so a mix-up of recipient and payer would show in
    // the checks below.
    orgParam(payee, S("UNN"), S("190000001"));
    orgParam(own, S("UNN"), S("100000009"));
    const TObjectID o = order(proc, S("8"), 10, TpdFlowDoc::psClosed);
    session->Commit();
    TFormBankRepPP form(nullptr, S("DEF"));
    // The form is used without being shown: the document id and the run mode are set first, then
    // FillPrintList loads the order, and only after that can Resolve answer from it.
    form.DocIds = QVariant::fromValue<qint64>(o);
    form.RunMode = 1;
    form.FillPrintList();
    QVariant v;
    ASSERT_TRUE(form.Resolve(S("ORGSRC_UNN"), v));
    EXPECT_EQ(v.toString(), S("190000001"));
    // The prefix may be written in lower case and joined by a dot as well as by an underscore.
    ASSERT_TRUE(form.Resolve(S("orgtgt.UNN"), v));
    EXPECT_EQ(v.toString(), S("100000009"));
    // An unknown parameter behind a known prefix still counts as resolved and gives an empty text.
    // A name without such a prefix returns false, which keeps "not mine" apart from "blank".
    ASSERT_TRUE(form.Resolve(S("ORGSRC_NOSUCH"), v));
    EXPECT_EQ(v.toString(), QString());
    EXPECT_FALSE(form.Resolve(S("Summa"), v));
}

// ---- the client-bank export from the payment-order list

class PaymentOrderExport : public BankUiTest
{
protected:
    void SetUp() override
    {
        BankUiTest::SetUp();
        // Unlike the tests above, these run on the process for TpdBankPdDocCur, and the list is
        // opened on that process's node.
        proc = dialogProcess("TFormBankDocCurrDlg", "TpdBankPdDocCur");
    }
    void TearDown() override
    {
        // The node was created on the session, so it and the parameters are let go before the base
        // class takes its turn.
        m_node.reset();
        m_params.reset();
        BankUiTest::TearDown();
    }
    // Builds the list window by hand for the process's node. The parameters hold plain pointers to
    // the session and the node, so the fixture keeps both alive while the caller owns the window.
    // A second call replaces them, so the earlier window must be gone by then.
    std::unique_ptr<TFormBankDocPP> openList()
    {
        m_node.reset(TPDObject::CreateById<TpdTree>(session, m_processNodes.value(proc)));
        m_params = std::make_unique<TParamsCxGrid>();
        m_params->Session = session;
        m_params->Tree = m_node.get();
        auto w = std::make_unique<TFormBankDocPP>(nullptr, S("DEF"));
        w->SetParams(m_params.get());
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Gives the grid the focus before selecting, then lets pending events run so that the
    // selection is settled when the export starts.
    static void selectAll(TFormBankDocPP *W)
    {
        W->Grid->setFocus();
        W->aSelectAll->trigger();
        QApplication::processEvents();
    }
    TObjectID proc = 0;
    std::unique_ptr<TpdTree> m_node;
    std::unique_ptr<TParamsCxGrid> m_params;
};

TEST_F(PaymentOrderExport, OneOrderInWorkRefusesTheWholeSelectionAndNoFileIsMade)
{
    const TObjectID a = order(proc, S("1"), 10, TpdFlowDoc::psClosed);
    const TObjectID b = order(proc, S("2"), 20, TpdFlowDoc::psInWork);
    session->Commit();
    auto w = openList();
    ASSERT_EQ(w->Grid->controller()->dataRowCount(), 2);
    selectAll(w.get());
    ScriptedUi ui;
    QTemporaryDir dir;
    // A file name is queued although none should be asked for; the missing file is then due to the
    // refusal and not to an unanswered question.
    ui.files = {dir.filePath(S("bps.txt"))};
    w->pmBpsExp->trigger();
    EXPECT_EQ(ui.messages(), QStringList{S("Документы не могут быть экспортированы. \r\nРабота с док-том не "
                                           "завершена либо док-т включен в выписку!")});
    EXPECT_FALSE(QFile::exists(dir.filePath(S("bps.txt"))));
    // The closed order could have been exported alone, yet it keeps its status too: the selection
    // is taken whole or not at all.
    EXPECT_EQ(statusOf(a), TpdFlowDoc::psClosed);
    EXPECT_EQ(statusOf(b), TpdFlowDoc::psInWork);
}

TEST_F(PaymentOrderExport, AWriterFailureLeavesNoFileAndNoOrderMarkedExported)
{
    const TObjectID a = order(proc, S("1"), 10, TpdFlowDoc::psClosed);
    const TObjectID b = order(proc, S("2"), 20, TpdFlowDoc::psClosed,
                              [](TpdBankPdDocCur &O) { O.SetInfo1(S("a\nb")); });
    session->Commit();
    auto w = openList();
    selectAll(w.get());
    ScriptedUi ui;
    QTemporaryDir dir;
    const QString file = dir.filePath(S("bps.txt"));
    ui.files = {file};
    w->pmBpsExp->trigger();
    ASSERT_EQ(ui.messages().size(), 1);
    // Only the end of the message is compared, which leaves the wording of the reason before it
    // free.
    EXPECT_TRUE(ui.messages().at(0).endsWith(S("Файл для банка не записан."))) << ui.messages().at(0).toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(statusOf(a), TpdFlowDoc::psClosed);
    EXPECT_EQ(statusOf(b), TpdFlowDoc::psClosed);
    bool balloon = false;
    // Balloons are kept in the records but not counted by messages(), so they are searched for
    // separately, here by kind and by a text that names the file.
    for (const ScriptedUi::Record &r : ui.records)
        balloon |= r.what == QLatin1String("balloon") && r.kind == int(BalloonKind::Error) &&
                   r.text == S("Файл не сохранён: ") + file;
    EXPECT_TRUE(balloon);
}

TEST_F(PaymentOrderExport, TheSelectedOrdersGoIntoTheChosenFileAndBecomeExported)
{
    const TObjectID a = order(proc, S("1"), 10, TpdFlowDoc::psClosed);
    const TObjectID b = order(proc, S("2"), 20, TpdFlowDoc::psClosed);
    session->Commit();
    auto w = openList();
    selectAll(w.get());
    // The same two orders go through two export commands in turn, each with its own script and
    // folder, so nothing left by the first round can satisfy the second.
    for (int kind : {0, 18}) {
        SCOPED_TRACE(kind);
        ScriptedUi ui;
        QTemporaryDir dir;
        const QString file = dir.filePath(S("out.txt"));
        ui.files = {file};
        if (kind == 0)
            w->pmBpsExp->trigger();
        else
            w->N182->trigger();
        EXPECT_EQ(ui.messages(), QStringList());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_GT(f.size(), 0);
        EXPECT_EQ(statusOf(a), TpdFlowDoc::psExported);
        EXPECT_EQ(statusOf(b), TpdFlowDoc::psExported);
        // The second command puts a heading line before the path in its balloon, the first gives
        // the path alone.
        const QString expected = (kind == 0 ? S("Сохранено в ") : S("Экспорт платежных поручений (Приорбанк) \r\nСохранено в ")) + file;
        bool balloon = false;
        for (const ScriptedUi::Record &r : ui.records)
            balloon |= r.what == QLatin1String("balloon") && r.text == expected && r.caption == S("Veltra3");
        EXPECT_TRUE(balloon);
        // Puts both orders back to status 2, so that psExported in the next round can only come
        // from that round's own export.
        exec(S("update bank_pd_doc set status_id = 2, status = 2"));
        session->Commit();
        // The update went past the loaded list, so the list is refreshed and the rows selected
        // anew before the next command.
        w->RefreshExecute(true);
        selectAll(w.get());
    }
}

} // namespace
