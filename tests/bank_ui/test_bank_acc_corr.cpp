// The correspondent-account book (46007) on a real database: opened from its
// task-tree node and in the list modes the currency orders use, a record
// added in a mode taking the number and bank it was looked up by, and the
// banks chosen through the column buttons.
#include "bank_acc_corr.h"
#include "bank_register.h"
#include "bank_ui_register.h"
#include "books_ui_fixture.h"
#include "form_base_cxgrid.h"
#include "form_services_ui.h"
#include "forms_register.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "refbooks_ui_register.h"
#include "shipped_store.h"
#include "sprstd_pd_form_base_nsi.h"
#include "sprstd_pd_org.h"
#include "sys_login.h"
#include "sys_rights.h"
#include "ui_service.h"
#include "utf8_text.h"
#include <QApplication>

namespace {

// Opens the book of correspondent accounts against a real database and checks what its grid lists
// and what it stores. The suite makes the tables, the task-tree nodes and the rights once; SetUp
// then refills banks and accounts for each test, so the ids b1, b2 and acc are fresh. Tests open
// the window through openInMode(), which passes a list mode and its value as a calling window
// would, or from the tree node, and read the rows back with numbers().
class BankAccCorrWindow : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        registerBankModule();
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                      &TpdCity::staticMetaObject, &TpdOrgParams::staticMetaObject, &TpdOrgTree::staticMetaObject,
                      &TpdOrg::staticMetaObject, &TpdOrgTreeRef::staticMetaObject,
                      &TpdOrgParamsAndTree::staticMetaObject, &TpdOrgParamsValues::staticMetaObject,
                      &TpdBanks::staticMetaObject, &TpdOrgBankAcc::staticMetaObject, &TpdBankAccCorr::staticMetaObject});
        registerFormsUiModule();
        registerRefbooksUiModule();
        registerBankUiModule();
        VeltraStore().Clear();
        testfx::loadShippedStore(QStringLiteral(VELTRA_RESOURCES_DIR));
        std::unique_ptr<TSDSession> s(open());
        std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(s.get()));
        // Besides the book itself, the tree gets the nodes of the two books its column buttons
        // open, banks (6021) and accounts (6046). Each node needs a chain of rows: the node, the
        // rights of Ann's group on it, and the read and write flags under those rights. Each is
        // saved before its id is used in the next.
        for (const auto &[num, form] :
             {std::pair{46007, "TFormBankAccCorr"}, std::pair{6021, "TFormBanks"}, std::pair{6046, "TFormOrgBankAcc"}}) {
            TpdTree node(s.get());
            node.SetParentID(-1);
            node.SetNum(num);
            node.SetName(S(form));
            node.SetForm(S(form));
            node.Save();
            TpdTreeRights rights(s.get());
            rights.SetTreeId(node.GetID());
            rights.SetGroupId(all->FindByName(S("Ann"))->GetID());
            rights.SetEnabled(S("1"));
            rights.SetTreeAdmin(S("0"));
            rights.SetOnlyOwn(S("0"));
            rights.Save();
            TpdTreeRightsAdd add(s.get());
            add.SetParentId(rights.GetID());
            add.SetGroupId(-1);
            add.SetCanRead(S("1"));
            add.SetCanWrite(S("1"));
            add.Save();
        }
        // Committed because this session is closed here and the tests work on another one.
        s->Commit();
        s->Disconnect();
    }
    void SetUp() override
    {
        BooksTest::SetUp();
        LoadTaskTree();
        LoginAndSetUp();
        // Rows that refer to others go first: correspondent accounts, then accounts, then banks.
        wipe({"bank_acc_corr", "org_bank_acc", "bank"});
        // The tuples carry pointers to b1 and b2, so the loop can write the new ids into the
        // members.
        for (auto [id, kod, swift] : {std::tuple{&b1, "B1", "SWIFT1"}, std::tuple{&b2, "B2", "SWIFT2"}}) {
            TpdBanks b(session);
            b.SetKod(S(kod));
            b.SetName(S("Банк ") + S(kod));
            b.SetSwift(S(swift));
            b.Save();
            *id = b.GetID();
        }
        TpdOrgBankAcc a(session);
        a.SetBankAcc(S("DE89370400440532013000"));
        a.SetBankId(b1);
        a.Save();
        acc = a.GetID();
        // Chosen so that each mode has something to leave out: ABC1 and ABD2 share bank b1 and the
        // letters AB, only ABC1 has an account, and XYZ is at the other bank.
        for (auto [num, bank, account] : {std::tuple{"ABC1", b1, acc}, std::tuple{"ABD2", b1, TObjectID(0)},
                                          std::tuple{"XYZ", b2, TObjectID(0)}}) {
            TpdBankAccCorr c(session);
            c.SetAccCorr(S(num));
            c.SetBankID(bank);
            c.SetBankAccID(account);
            c.Save();
        }
        session->Commit();
    }
    // Reads what the grid shows, not the table: p is a position in the grid and sourceRowAt()
    // turns it into the row of the data. The result is sorted, so the grid's own order does not
    // matter to the tests.
    static QStringList numbers(TFormBankAccCorr *W)
    {
        GridDataController *c = W->Grid->controller();
        const int col = W->Grid->columns()->indexOf(S("AccCorr"));
        QStringList out;
        for (int p = 0; p < c->dataRowCount(); ++p)
            out << c->sourceDisplayText(c->sourceRowAt(p), col);
        out.sort();
        return out;
    }
    std::unique_ptr<TFormBankAccCorr> openInMode(int Mode, const QVariant &Value)
    {
        // The fixture owns the parameters and the window gets a bare pointer. The next call frees
        // them, so a window made here must be gone before another is opened; the loop over the
        // modes does this by its scope.
        m_params = std::make_unique<TParamsCxGrid>();
        m_params->Session = session;
        m_params->Tree = FindRefBookNode(46007);
        m_params->ListMode = Mode;
        m_params->ModeValue = Value;
        auto w = std::make_unique<TFormBankAccCorr>(nullptr, S("DEF"));
        w->SetParams(m_params.get());
        w->show();
        QApplication::processEvents();
        return w;
    }

    TObjectID b1 = 0, b2 = 0, acc = 0;
    std::unique_ptr<TParamsCxGrid> m_params;
};

TEST_F(BankAccCorrWindow, ListModesNarrowTheAccountsAsTheCurrencyOrdersAskThem)
{
    struct Case
    {
        int mode;
        QVariant value;
        QStringList expected;
    };
    // Mode 1 takes the beginning of a number, in either case, and a bank: ab finds ABC1 and ABD2.
    // Text with a quote must be matched as plain characters and so finds nothing. Mode 2 takes a
    // bank alone, mode 3 a bank and an account, which drops ABD2.
    const Case cases[] = {
        {1, QVariantList{S("ab"), qint64(b1)}, {S("ABC1"), S("ABD2")}},
        {1, QVariantList{S("ab' or 1=1 --"), qint64(b1)}, {}},
        {2, qint64(b2), {S("XYZ")}},
        {3, QVariantList{qint64(b1), qint64(acc)}, {S("ABC1")}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<TFormBankAccCorr> w = openInMode(c.mode, c.value);
        EXPECT_EQ(numbers(w.get()), c.expected) << "mode " << c.mode;
    }
    // From the tree there is no mode, so all three rows are listed.
    std::unique_ptr<TFormBankAccCorr> fromTree = testfx::openNode<TFormBankAccCorr>(46007);
    ASSERT_TRUE(fromTree);
    EXPECT_EQ(fromTree->windowTitle(), S("Корр. счета"));
    EXPECT_EQ(numbers(fromTree.get()), (QStringList{S("ABC1"), S("ABD2"), S("XYZ")}));
}

TEST_F(BankAccCorrWindow, ARecordAddedByATypedNumberTakesItAndItsBankAndTheButtonsChooseBanks)
{
    // No account is called NEW-7, so the list is empty; the new record takes both parts of the
    // mode value, the number and bank b2.
    std::unique_ptr<TFormBankAccCorr> w = openInMode(1, QVariantList{S("NEW-7"), qint64(b2)});
    w->aInsert->trigger();
    ASSERT_TRUE(w->FDataset->Editing());
    auto *corr = qobject_cast<TpdBankAccCorr *>(w->FDataset->CurrentObject());
    ASSERT_TRUE(corr);
    EXPECT_EQ(corr->AccCorr(), S("NEW-7"));
    EXPECT_EQ(corr->BankID(), b2);

    ScriptedUi ui;
    const int row = w->Grid->controller()->focusedRow();
    const auto col = [&](const char *Name) { return w->Grid->columns()->indexOf(S(Name)); };
    ui.choices = {QVariant(qint64(b1))};
    // The signal is sent directly, as a click on the column's button would send it. The answer to
    // the chooser has to be put into ui.choices beforehand.
    emit w->Grid->editButtonClicked(row, col("BankCorr.Name"), 0);
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls.at(0).book, 6021);
    EXPECT_EQ(corr->BankCorrID(), b1);
    ui.choices = {QVariant(qint64(acc))};
    emit w->Grid->editButtonClicked(row, col("BankAcc.BankAcc"), 0);
    ASSERT_EQ(ui.chooserCalls.size(), 2);
    EXPECT_EQ(ui.chooserCalls.at(1).book, 6046);
    EXPECT_EQ(ui.chooserCalls.at(1).listMode, 3) << "the own organisation's accounts";
    EXPECT_EQ(corr->BankAccID(), acc);
    // acc was stored with bank b1, so choosing it replaces the b2 the record began with. The next
    // step sets b2 again by hand, which shows that the bank can still be changed afterwards.
    EXPECT_EQ(corr->BankID(), b1) << "the account brings its bank";
    ui.choices = {QVariant(qint64(b2))};
    emit w->Grid->editButtonClicked(row, col("Bank.Name"), 0);
    EXPECT_EQ(corr->BankID(), b2);

    w->aSave->trigger();
    session->Commit();
    // The kod is put together on saving from the number, the code of the account's bank (B2) and
    // the SWIFT of the correspondent bank b1 (SWIFT1).
    EXPECT_EQ(valueOf(S("select kod from bank_acc_corr where acc_corr = 'NEW-7'")).toString(), S("NEW-7/B2/SWIFT1"));
    EXPECT_EQ(valueOf(S("select bank_corr_id from bank_acc_corr where acc_corr = 'NEW-7'")).toLongLong(), b1);
}

} // namespace
