// "Договор" inside the insert operation of its process: the advance payment,
// the finance contract's close date, a typed counterparty and the role fixed
// by the agreed prices.
#include "fin_ent_contract_new_dlg.h"
#include "fw_pd_list_dataset.h"
#include "money_dlg_fixture.h"
#include "qdl_controls.h"
#include <QTabWidget>

namespace {

using namespace finfx;

// Adds nothing to MoneyDlgTest; the type of its own only gives these tests their own suite name.
class ServiceContractDlg : public MoneyDlgTest
{
};

TEST_F(ServiceContractDlg, AnAdvancePaymentDayWantsTheAdvanceAndTheFinanceContractClosesOnTheRegistrationDate)
{
    const TObjectID process = dialogProcess("TFormFinEntContractNewDlg", "TpdFinEntContract");
    ScriptedUi ui;
    QStringList said;
    QList<bool> open;
    TObjectID id = 0;
    QString stored;
    ASSERT_TRUE(insert<TFormFinEntContractNewDlg>(process, [&](TFormFinEntContractNewDlg &D) {
        id = D.Contract()->GetID();
        D.Contract()->SetDatReg(day(3));
        D.Binder->Refresh();
        // A payment day of -1 with no advance typed is what the first OK must refuse; the advance
        // of 100 typed afterwards lets the second OK through.
        type(D.edDayPay, S("-1"));
        // Cleared just before OK, so that only messages raised by this press reach said.
        ui.clear();
        ok(D);
        said << ui.messages();
        open << D.isVisible();
        type(D.edPSumOpl, S("100"));
        ui.clear();
        ok(D);
        said << ui.messages();
        open << D.isVisible();
        // As the dialog stored it, before the operation closes the new document.
        stored = value(S("select extract(day from c.dat_close) || ' ' || cast(c.psum_opl as integer) || ' ' || c.type_zap "
                         "from fin_ent_contract e join fin_contract c on c.contract_id = e.contract_id "
                         "where e.fin_ent_contract_id = %1")
                           .arg(id))
                     .toString();
    }));
    EXPECT_EQ(said, QStringList{S("Не заполнен авансовый платеж")});
    // The refused OK leaves the dialog on screen and the accepted one hides it, hence true and
    // then false.
    EXPECT_EQ(open, (QList<bool>{true, false}));
    // Day 3 is the registration date set above, now the close date of the finance contract; 100 is
    // the advance, and 1 is the type_zap stored with it.
    EXPECT_EQ(stored, S("3 100 1"));
}

TEST_F(ServiceContractDlg, ATypedCounterpartyNotFoundAndNotAddedLeavesTheCounterpartyButTheFinanceContractFollowsIt)
{
    const TObjectID process = dialogProcess("TFormFinEntContractNewDlg", "TpdFinEntContract");
    ScriptedUi ui;
    // Neither value can pass for buyer, so the checks below fail if the callback never gets to
    // read the two objects.
    TObjectID org = -1, kontr = -1;
    insert<TFormFinEntContractNewDlg>(process, [&](TFormFinEntContractNewDlg &D) {
        // The two objects start apart, buyer on the service contract and 0 on its finance
        // contract, so the end state shows that the second was brought in line with the first.
        D.Contract()->SetOrgId(buyer);
        D.Contract()->Contract()->SetOrgKontrID(0);
        D.Binder->Refresh();
        ui.answers = {UiButton::No};
        type(D.edOrg->lineEdit(), S("Нет такой"));
        org = D.Contract()->OrgId();
        kontr = D.Contract()->Contract()->OrgKontrID();
        // The first No refused to add the organisation; another is queued for what the cancel may
        // ask.
        ui.answers = {UiButton::No};
        QTest::mouseClick(D.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(ui.questions().value(0), S("Организация Нет такой не найдена. Добавить?"));
    EXPECT_EQ(org, buyer);
    EXPECT_EQ(kontr, buyer);
}

TEST_F(ServiceContractDlg, OnceAPriceRowIsPostedTheCounterpartysRoleIsFixed)
{
    const TObjectID process = dialogProcess("TFormFinEntContractAgreementPricingDlg", "TpdFinEntContract");
    ScriptedUi ui;
    bool pageShown = false, roleOpenBefore = false, roleFixedAfter = false;
    TObjectID id = 0;
    ASSERT_TRUE(insert<TFormFinEntContractAgreementPricingDlg>(process, [&](TFormFinEntContractAgreementPricingDlg &D) {
        id = D.Contract()->GetID();
        // Currency and dates go in before the price row is inserted: the row is given only a name
        // and a quantity, yet is expected to be stored with rub and days 1 to 31.
        D.Contract()->Contract()->SetCurrencyID(rub);
        D.Contract()->SetDatBeg(day(1));
        D.Contract()->SetDatEnd(day(31));
        D.Binder->Refresh();
        pageShown = D.Pages->isTabVisible(D.Pages->indexOf(D.FramePricing));
        roleOpenBefore = !D.edFormulaOrg->ReadOnly();
        D.Pages->setCurrentWidget(D.FramePricing);
        D.FramePricing->aInsert->trigger();
        TPDListDataset *rows = D.FramePricing->FDataset;
        rows->FieldByName(S("Name"))->SetValue(S("Уборка"));
        rows->FieldByName(S("Quantity"))->SetValue(2.0);
        rows->Post();
        // Queued events run first, so the role field is read after the dialog has reacted to the
        // post.
        QApplication::processEvents();
        roleFixedAfter = D.edFormulaOrg->ReadOnly();
        // A picture is saved only when the variable names a directory; the checks do not depend on
        // it.
        if (const QByteArray dir = qgetenv("VELTRA_GRAB_DIR"); !dir.isEmpty())
            D.grab().save(QString::fromLocal8Bit(dir) + S("/service_contract_dlg.png"));
        ok(D);
    }));
    EXPECT_TRUE(pageShown) << "a contract with a finance contract shows its agreed prices";
    EXPECT_TRUE(roleOpenBefore);
    EXPECT_TRUE(roleFixedAfter);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    EXPECT_EQ(value(S("select name || ' ' || extract(day from date_from) || '-' || extract(day from date_to) || ' ' || "
                      "currency_id from fin_agreement_pricing where fin_ent_contract_id = %1")
                      .arg(id))
                  .toString(),
              S("Уборка 1-31 %1").arg(rub));
}

} // namespace
