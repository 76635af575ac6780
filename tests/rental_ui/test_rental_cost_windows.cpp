// The building costs and the cost invoices entered through their dialogs
// from the task tree: a cost document dated the first of its month with the
// building's services, and a cost invoice whose contract is chosen among its
// organisation's and without which it is not saved.
#include "fw_pd_list_dataset.h"
#include "jkk_costs_windows.h"
#include "test_rent_invoice_windows_fixture.h"
#include <QComboBox>
#include <QPushButton>

using namespace rentuifx;

namespace {

// Enters a building cost document and a cost invoice through their real dialogs, then reads the
// stored rows back with SQL. SetUp adds to the inherited house and contract one service, water,
// and a process on each of the nodes 8006 and 8008. Each test opens a node's list window, triggers
// its insert action inside modal(), works on the dialog's controls and line dataset, and presses
// OK. ScriptedUi stands in for the user's choices and answers, so they are queued before the step
// that uses them.
class RentalCostWindows : public RentDocWindows
{
protected:
    void SetUp() override
    {
        RentDocWindows::SetUp();
        water = service(S("Вода"), unit(S("м3")));
        // The cost document test depends on this offer: choosing the house there must bring
        // exactly one line, water.
        offer(house, water);
        take(contract, water);
        costsProc = flowProcess(S("JKK_COSTS"), S("TpdJkkCostsDoc"), S("TFormJkkCostDocDlg"), 8006);
        costInvoiceProc = flowProcess(S("JKK_ACC_COSTS"), S("TpdJkkAccountCostsDoc"), S("TFormJkkAccountCostDocDlg"), 8008);
        // Gives the invoice process the task of the rent process. The inner select reads the row
        // of rentProc, so the inherited SetUp has to run first.
        exec(QStringLiteral("update flow_process_in set task_id = (select task_id from flow_process_in where id = %1) where id = %2")
                 .arg(rentProc)
                 .arg(costInvoiceProc));
        session->Commit();
    }
    // Chooses the row of the lookup's own list that has Id, as a pick from its drop-down does.
    static void pick(TqdlDBLookupEdit *Edit, qint64 Id)
    {
        // Column 0 of the list holds the id. When no row matches, the failure is recorded but the
        // test goes on with the old selection.
        for (int i = 0; i < Edit->List().rowCount(); ++i)
            if (Edit->List().value(i, 0).toLongLong() == Id) {
                Edit->Combo()->setCurrentIndex(i);
                // Qt emits activated only for a choice made by the user, not for setCurrentIndex,
                // so the signal is sent by hand to let the edit's handlers run.
                emit Edit->Combo()->activated(i);
                return;
            }
        ADD_FAILURE() << "no row " << Id;
    }
    static QList<qint64> ids(TqdlDBLookupEdit *Edit)
    {
        QList<qint64> out;
        for (int i = 0; i < Edit->List().rowCount(); ++i)
            out << Edit->List().value(i, 0).toLongLong();
        return out;
    }
    TObjectID water = 0, costsProc = 0, costInvoiceProc = 0;
};

TEST_F(RentalCostWindows, ACostDocumentMadeOnThe17thIsDatedTheFirstAndSumsItsServices)
{
    // The work date is moved off the first before the window opens, so the 1 May expected below
    // cannot simply be the work date itself.
    SetDateWork(date(17, 5));
    ScriptedUi ui;
    auto list = testfx::openNode<TFormFlowJkkCostDoc>(8006);
    ASSERT_TRUE(list);
    // The expected text is 30 characters long, so whatever the title carries after it is left
    // unchecked.
    EXPECT_EQ(list->windowTitle().left(30), S("Расходы по обслуживанию зданий"));
    modal<TFormJkkCostDocDlg>([&] { list->aInsert->trigger(); }, [&](TFormJkkCostDocDlg *d) {
        ASSERT_TRUE(d->CostsDoc());
        EXPECT_EQ(d->CostsDoc()->Dat(), date(1, 5));
        EXPECT_EQ(d->edMonth->currentText(), S("Май"));
        // isVisibleTo asks whether the date edit would show along with the dialog, so it tells a
        // hidden control apart from a dialog that is not on screen.
        EXPECT_FALSE(d->Doc->edDat->isVisibleTo(d));
        // The building brings one line per service it offers.
        ui.choices = {QVariant(qint64(house))};
        d->edpJkkBuildingAdress->ChooseRecord();
        // The focus never leaves the edit here, so its exit handler is called directly after the
        // choice.
        d->edpJkkBuildingAdress->OnExit();
        EXPECT_EQ(columnTexts(d, S("FinRaboty.Name")), QStringList{S("Вода")});
        // 1 200 with 20% VAT inside: 1 000 net.
        d->FDataset->Edit();
        d->FDataset->FieldByName(S("PercentNds"))->SetValue(20.0);
        d->FDataset->FieldByName(S("PsumSNdsCurr"))->SetValue(1200.0);
        d->FDataset->Post();
        // Queued before the click, because click() runs its handlers before it returns.
        ui.answers = {UiButton::No};
        d->btnOk->click();
        EXPECT_FALSE(d->isVisible()) << ui.messages().join(QLatin1Char('|')).toStdString();
    });
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(valueOf(S("select info from jkk_costs_doc")).toString(), S("Вода"));
    // The net sum is stored: 1200 / 1.2 = 1000, leaving 200 of VAT.
    EXPECT_DOUBLE_EQ(valueOf(S("select psum_curr from jkk_costs_doc")).toDouble(), 1000);
    EXPECT_EQ(valueOf(S("select extract(day from dat) from jkk_costs_doc")).toInt(), 1);
    list->RefreshList();
    EXPECT_EQ(columnTexts(list.get(), S("Info")), QStringList{S("Вода")});
    EXPECT_EQ(columnTexts(list.get(), S("MonthDate")), QStringList{S("05 Май")});
}

TEST_F(RentalCostWindows, ACostInvoiceTakesAContractOfItsOrganisationAndIsRefusedWithoutOne)
{
    const TObjectID stranger = org(S("S1"), S("Чужой"));
    // Qualified because the fixture's member named contract hides the inherited function. This
    // contract belongs to another organisation and must stay out of the tenant's list.
    const TObjectID foreign = finfx::FinanceTest::contract(stranger, S("Ч-1"));
    session->Commit();
    ScriptedUi ui;
    auto list = testfx::openNode<TFormAccountCostDoc>(8008);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->Detail);
    modal<TFormJkkAccountCostDocDlg>([&] {
        list->aInsert->trigger();
        // Runs once the dialog is closed, since the trigger returns only then. It therefore sees
        // the messages left after the ui.clear() made inside the dialog.
        EXPECT_EQ(ui.messages(), QStringList());
    }, [&](TFormJkkAccountCostDocDlg *d) {
        TpdJkkAccountCostsDoc *inv = d->Invoice();
        ASSERT_TRUE(inv);
        // The inherited SetUp sets the work date to 15 May, and the invoice takes the last day of
        // that month.
        EXPECT_EQ(inv->AccDat(), date(31, 5));
        EXPECT_EQ(inv->CurrencyId(), rub);
        // Without an organisation no contract is offered.
        EXPECT_EQ(d->edContract->SelectFilter, S(" 0<>0 "));
        // The condition 0<>0 is false for every row, so the list is empty rather than unfiltered.
        EXPECT_EQ(ids(d->edContract).size(), 0);

        pick(d->edOrg, tenant);
        EXPECT_EQ(inv->OrgId(), tenant);
        const QString t = QString::number(tenant);
        // Compared character by character, double spaces included. The tenant may stand on either
        // side of the contract, and rows with a parent are left out.
        EXPECT_EQ(d->edContract->SelectFilter, S("  (parent_id = 0 or parent_id is null)   and ( org_id =") + t +
                                                   S(" or  org_kontr_id =") + t + S(")"));
        EXPECT_TRUE(ids(d->edContract).contains(contract->ContractId()));
        EXPECT_FALSE(ids(d->edContract).contains(foreign));

        // The organisation is set but the contract is not, so OK must leave the dialog open with a
        // single message.
        d->btnOk->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(ui.messages(), QStringList{S("\r\nНе заполнено поле договора/приложения")});

        pick(d->edContract, contract->ContractId());
        // A service line: 3 at 10 with 20% VAT on top.
        d->aInsert->trigger();
        ui.choices = {QVariant(qint64(water))};
        d->TableView1FinRabotyNamePropertiesButtonClick();
        // The picks above go through drop-downs and do not count as chooser calls, so the service
        // is the first one.
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        EXPECT_EQ(ui.chooserCalls.at(0).book, 12063);
        d->FDataset->Edit();
        d->FDataset->FieldByName(S("PercentNds"))->SetValue(20.0);
        d->FDataset->FieldByName(S("PsumCurr"))->SetValue(30.0);
        d->FDataset->Post();
        // Drops the refusal text, so that the check after the trigger sees only what the second OK
        // brings.
        ui.clear();
        ui.answers = {UiButton::No};
        d->btnOk->click();
        EXPECT_FALSE(d->isVisible()) << ui.messages().join(QLatin1Char('|')).toStdString();
    });
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from jkk_account_costs_doc where contract_id = %1")
                          .arg(contract->ContractId()))
                  .toInt(),
              1);
    // VAT is added on top: 30 + 20% = 36.
    EXPECT_DOUBLE_EQ(valueOf(S("select psum_s_nds_curr from jkk_account_costs_doc")).toDouble(), 36);

    // The tenant's documents no longer in work, in its currency: none until it is closed.
    const auto openInMode = [&](const QVariant &Value) {
        // Declared before the window, which is given a raw pointer to it, so the parameters
        // outlive the window.
        auto params = std::make_unique<TParamsCxGrid>();
        params->Session = session;
        params->Tree = FindRefBookNode(8008);
        params->ListMode = 2;
        params->ModeValue = Value;
        auto w = std::make_unique<TFormAccountCostDoc>(nullptr, S("DEF"));
        w->SetParams(params.get());
        w->show();
        QApplication::processEvents();
        const QStringList orgs = columnTexts(w.get(), S("Org.Name"));
        w.reset();
        return orgs;
    };
    const QVariantList mine{QVariant(qint64(tenant)), QVariant(qint64(rub))};
    // The invoice exists but is still in work, so this mode leaves it out.
    EXPECT_EQ(openInMode(mine), QStringList());
    // The status is changed directly in the table, and the next window reads it afresh.
    exec(S("update jkk_account_costs_doc set status = 2"));
    session->Commit();
    // The organisation was entered as "ООО Арендатор" and is shown in capitals.
    EXPECT_EQ(openInMode(mine), QStringList{S("ООО АРЕНДАТОР")});
    // The same closed invoice is not listed under another organisation, so the first value of the
    // mode does filter.
    EXPECT_EQ(openInMode(QVariantList{QVariant(qint64(stranger)), QVariant(qint64(rub))}), QStringList());
}

} // namespace
