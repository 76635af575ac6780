// The price references as their users see them: a work not registered yet
// stays out of an ordinary user's catalogue and short-name search, while the
// node's administrator sees it; the price list takes no edits.
#include "fin_ent_price_windows.h"
#include "grid_view.h"
#include "money_dlg_fixture.h"
#include "shipped_store.h"
#include <QTest>

namespace {

using namespace finfx;

class PriceWindows : public MoneyDlgTest
{
protected:
    static void SetUpTestSuite()
    {
        MoneyDlgTest::SetUpTestSuite();
        VeltraStore().Clear();
        testfx::loadShippedStore(QStringLiteral(VELTRA_RESOURCES_DIR));
    }
    void TearDown() override
    {
        nodes.clear();
        MoneyDlgTest::TearDown();
    }
    TObjectID work(const char *Kod, const char *Name, const char *Short, int IsReg)
    {
        TpdFinEntRaboty w(session);
        w.SetKod(S(Kod));
        w.SetName(S(Name));
        w.SetShortName(S(Short));
        w.SetIsReg(IsReg);
        w.Save();
        return w.GetID();
    }
    // The names a window of class W lists, opened on a node of Ann's (its administrator or not).
    template <class W> QStringList names(bool Admin, int ListMode = -100, const QVariant &ModeValue = QVariant())
    {
        const TObjectID n = documentNode(Admin);
        LoadTaskTree();
        LoginAndSetUp();
        nodes.emplace_back(TPDObject::CreateById<TpdTree>(session, n));
        TParamsDBGrid params;
        params.Session = session;
        params.Tree = nodes.back().get();
        params.ListMode = ListMode;
        params.ModeValue = ModeValue;
        W w(nullptr, S("DEF"));
        w.SetParams(&params);
        w.show();
        QApplication::processEvents();
        QStringList out;
        for (int r = 0; r < w.FDataset->RecordCount(); ++r)
            out << w.FDataset->FieldValue(r, w.FDataset->FieldByName(S("Name"))).toString();
        out.sort();
        return out;
    }
    std::vector<std::unique_ptr<TpdTree>> nodes;
};

TEST_F(PriceWindows, AWorkNotRegisteredIsSeenByTheNodesAdministratorOnly)
{
    work("01", "Печать визиток", "ПЕЧАТЬ", 1);
    work("02", "Переплет", "ПЕРЕПЛЕТ", 0);
    work("03", "Ламинирование", "ЛАМИН", 1);
    session->Commit();
    ScriptedUi ui;
    EXPECT_EQ(names<TFormFinEntRaboty>(false), (QStringList{S("Ламинирование"), S("Печать визиток")}));
    EXPECT_EQ(names<TFormFinEntRaboty>(true), (QStringList{S("Ламинирование"), S("Переплет"), S("Печать визиток")}));
    // The short-name search, typed in lower case.
    EXPECT_EQ(names<TFormFinEntRaboty>(false, 2, S("пе")), QStringList{S("Печать визиток")});
    EXPECT_EQ(names<TFormFinEntRaboty>(true, 2, S("пе")), (QStringList{S("Переплет"), S("Печать визиток")}));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
}

TEST_F(PriceWindows, ThePriceListTakesNoEdits)
{
    const TObjectID w = work("01", "Печать визиток", "ПЕЧАТЬ", 1);
    TpdFinEntPrice price(session);
    price.SetFinEntRabotyId(w);
    price.SetCostNde(10);
    price.SetPercentNds(20);
    price.Save();
    session->Commit();
    ScriptedUi ui;
    const TObjectID n = documentNode(true);
    LoadTaskTree();
    LoginAndSetUp();
    std::unique_ptr<TpdTree> node(TPDObject::CreateById<TpdTree>(session, n));
    TParamsDBGrid params;
    params.Session = session;
    params.Tree = node.get();
    TFormFinEntPrice win(nullptr, S("DEF"));
    win.SetParams(&params);
    win.show();
    QApplication::processEvents();
    ASSERT_EQ(win.FDataset->RecordCount(), 1);
    EXPECT_FALSE(win.aInsert->isEnabled());
    win.Grid->setFocus();
    QTest::keyClick(win.Grid, Qt::Key_Insert);
    QTest::keyClick(win.Grid, Qt::Key_Delete);
    EXPECT_EQ(win.FDataset->RecordCount(), 1);
    EXPECT_FALSE(win.FDataset->Editing());
    std::unique_ptr<TPDList> stored(TPDList::CreateWhere(&TpdFinEntPriceList::staticMetaObject, session,
                                                         &TpdFinEntPrice::staticMetaObject, S("0=0")));
    EXPECT_EQ(stored->Count(), 1);
}

} // namespace
