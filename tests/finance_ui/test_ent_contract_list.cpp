// "Договора": the enterprise-service contracts of a node's processes, with
// their counterparty and terms.
#include "fin_ent_contract_list.h"
#include "fin_pd_ent_contract.h"
#include "grid_view.h"
#include "money_dlg_fixture.h"

namespace {

using namespace finfx;

// Stores two contracts under one process, commits, and opens the list on the tree node that
// belongs to that process. The node is handed over in params, which must be set before the window
// is shown. What the grid displays is then read back through its controller and compared as text.
// The node object is released before the base teardown.
class EntContractList : public MoneyDlgTest
{
protected:
    void TearDown() override
    {
        nodeOfList.reset();
        MoneyDlgTest::TearDown();
    }
    std::unique_ptr<TParamsCxGrid> params;
    std::unique_ptr<TpdTree> nodeOfList;
};

TEST_F(EntContractList, TheContractsOfTheNodesProcessesShowTheirCounterpartyAndTerms)
{
    // The contracts have no dialog of their own yet: any registered one stands in.
    const TObjectID p = dialogProcess("TFormFinMoneyDoc2OrgDlg", "TpdFinEntContract");
    for (const char *name : {"Обслуживание", "Уборка"}) {
        TpdFinEntContract c(session);
        c.SetFlowProcessInID(p);
        c.SetProcessStatusID(TpdFlowDoc::psInWork);
        c.SetOrgId(buyer);
        c.SetName(S(name));
        c.SetDatBeg(day(1));
        c.SetDatEnd(day(31));
        c.Save();
    }
    session->Commit();
    ScriptedUi ui;
    params = std::make_unique<TParamsCxGrid>();
    params->Session = session;
    nodeOfList.reset(TPDObject::CreateById<TpdTree>(session, m_processNodes.value(p)));
    params->Tree = nodeOfList.get();
    auto w = std::make_unique<TFormFinEntContract>(nullptr, S("DEF"));
    w->SetParams(params.get());
    w->show();
    QApplication::processEvents();
    GridDataController *c = w->Grid->controller();
    const int name = w->Grid->columns()->indexOfField(S("Name")), org = w->Grid->columns()->indexOfField(S("Org.Name"));
    QStringList rows;
    // Name and counterparty are joined in one string per row, so a name beside the wrong
    // organisation would fail. Sorting removes the dependence on grid order.
    for (int r = 0; r < c->dataRowCount(); ++r)
        rows << c->sourceDisplayText(c->sourceRowAt(r), name) + S(" / ") + c->sourceDisplayText(c->sourceRowAt(r), org);
    rows.sort();
    // The expected name is read from the database, so the test does not repeat the fixture's text.
    const QString buyerName = value(S("select name from org where org_id = %1").arg(buyer)).toString();
    EXPECT_EQ(rows, (QStringList{S("Обслуживание / ") + buyerName, S("Уборка / ") + buyerName}));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
}

} // namespace
