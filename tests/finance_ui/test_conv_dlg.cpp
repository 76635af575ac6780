// The currency conversion dialogs inside their insert operation: both
// currencies are required, the sale shows the cash balance as the sum is
// left and asks before a negative one is saved, and the purchase maps its
// rows onto the document the other way round.
#include "fin_money_conv_dlg.h"
#include "money_dlg_fixture.h"

namespace {

using namespace finfx;

// Puts in place what the dialogs read when they open: a rate of 90 roubles for one dollar and the
// user's own responsible person. Both are committed before a test starts its insert operation.
class ConvDlg : public MoneyDlgTest
{
protected:
    void SetUp() override
    {
        MoneyDlgTest::SetUp();
        rate(usd, 1, 90);
        session->Commit();
        StoreUserConstValue(S("MOL"), QString::number(cashier));
        session->Commit();
    }
};

TEST_F(ConvDlg, OkIsRefusedUntilBothCurrenciesAreSet)
{
    const TObjectID conv = dialogProcess("TFormFinMoneyConvDlg", "TpdFinMoneyConv");
    ScriptedUi ui;
    QList<bool> open;
    QStringList said;
    TObjectID docID = 0;
    ASSERT_TRUE(insert<TFormFinMoneyConvDlg>(conv, [&](TFormFinMoneyConvDlg &D) {
        EXPECT_EQ(D.ConvDoc()->MolSrcId(), cashier) << "the user's responsible person";
        // The sum is entered while the target currency is still missing. The first OK is therefore
        // refused for the currency, not for an empty sum.
        type(D.edPsum, S("90"));
        ok(D);
        open << D.isVisible();
        said += ui.messages();
        ui.clear();
        ui.choices = {QVariant(qint64(usd))};
        D.edCurrTo->click(0);
        // Read before OK, since the accepted dialog is closed afterwards and the ID is needed for
        // the query.
        docID = D.ConvDoc()->GetID();
        ok(D);
        open << D.isVisible();
        said += ui.messages();
    }));
    EXPECT_EQ(open, (QList<bool>{true, false}));
    EXPECT_EQ(said, QStringList{S("Валюты не заполнены.")});
    // The 90 was typed before the dollar was chosen, so choosing the currency must work out the
    // arriving sum as well: 90 / 90 = 1.
    EXPECT_DOUBLE_EQ(valueOf(S("select psum_nds from fin_money_doc where money_doc_id = %1").arg(docID)).toDouble(), 1)
        << "90 roubles at 90 arrive as one dollar";
}

TEST_F(ConvDlg, ASaleShowsTheCashBalanceAndAsksBeforeANegativeOneIsSaved)
{
    const TObjectID sale = dialogProcess("TFormFinMoneyConvDlgOrg", "TpdFinMoneyConv");
    // The Yes round goes back to editing and is cancelled, so it leaves no sale behind. Running it
    // first lets the No round, which saves, start from the same cash balance.
    for (UiButton answer : {UiButton::Yes, UiButton::No}) {
        SCOPED_TRACE(answer == UiButton::Yes ? "Yes" : "No");
        ScriptedUi ui;
        QString balance;
        bool closed = false;
        QStringList questions;
        insert<TFormFinMoneyConvDlgOrg>(sale, [&](TFormFinMoneyConvDlgOrg &D) {
            EXPECT_TRUE(D.windowTitle().contains(S("Продажа валюты"))) << D.windowTitle().toStdString();
            EXPECT_EQ(D.ConvDoc()->OrgSobstvID(), own);
            ui.choices = {QVariant(qint64(usd))};
            D.edCurrTo->click(0);
            type(D.edPsum, S("180"));
            // No money was put into the cash desk, so a sale of 180 shows -180. It is read before
            // OK, as the balance has to appear when the sum is left.
            balance = D.edpSumInKassa->text();
            if (const QByteArray dir = qgetenv("VELTRA_GRAB_DIR"); !dir.isEmpty())
                D.grab().save(QString::fromLocal8Bit(dir) + S("/conv_dlg.png"));
            ui.clear();
            ui.answers = {answer, UiButton::Yes};
            ok(D);
            closed = !D.isVisible();
            questions = ui.questions();
            if (!closed)
                D.QDialog::done(mrCancel);
        });
        EXPECT_EQ(balance, S("-180"));
        EXPECT_EQ(questions.value(0), S("Остаток в кассе отрицательный!\nВернуться к редактированю?"));
        // The question asks whether to return to editing, so No is the answer that saves and
        // closes.
        EXPECT_EQ(closed, answer == UiButton::No);
    }
}

TEST_F(ConvDlg, APurchaseWritesTheSoldAmountIntoTheArrivingSum)
{
    const TObjectID buy = dialogProcess("TFormFinMoneyConvDlgOrgIn", "TpdFinMoneyConv");
    ScriptedUi ui;
    // Starting from -1 keeps a value that was not read from passing as the 0 expected for the
    // leaving sum.
    double arriving = -1, leaving = -1;
    QString soldCurrency;
    insert<TFormFinMoneyConvDlgOrgIn>(buy, [&](TFormFinMoneyConvDlgOrgIn &D) {
        // "Продали" holds the target currency.
        ui.choices = {QVariant(qint64(usd))};
        D.Cur->edCurrency->click(0);
        // The same edit that feeds the document's sum in the other dialogs is expected to write
        // PsumNds here, while Psum stays 0.
        type(D.edPsum, S("2"));
        arriving = D.ConvDoc()->PsumNds();
        leaving = D.ConvDoc()->Psum();
        soldCurrency = D.Cur->edCurrency->lineEdit()->text();
        D.QDialog::done(mrCancel);
    });
    EXPECT_EQ(soldCurrency, S("USD"));
    EXPECT_DOUBLE_EQ(arriving, 2);
    EXPECT_DOUBLE_EQ(leaving, 0) << "the document's own sum is the bought one, not yet typed";
}

} // namespace
