// The counterparty dialog on a real database: its group tree and the links
// behind it, the parameter values its groups ask for, composed values and
// codes, and the checks of a save. Then the administrators' windows of the
// groups and parameters, and the members frame of a group.
#include "books_ui_fixture.h"
#include "form_base_db.h"
#include "form_services_ui.h"
#include "qdl_controls.h"
#include "utf8_text.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include "refbooks_ui_register.h"
#include "sprstd_form_org.h"
#include "sprstd_frame_org_params.h"
#include "sprstd_form_org_dlg.h"
#include "sprstd_frame_people.h"
#include "sprstd_people_dlg.h"
#include "grid_editors.h"
#include "grid_source.h"
#include "modal_driver.h"
#include "sprstd_org_tree.h"
#include "form_cx_frame_adapter.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_people.h"
#include "sprstd_pd_org.h"
#include "sys_helpers.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QApplication>
#include <QDir>
#include <QComboBox>
#include <QTableWidget>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

namespace {

// Ann administers the counterparty node. The tree: "Все" above "Арендаторы"
// (with "Офисы" under it), "Банки" and "Закрытые".
class OrgDialog : public testfx::BooksTest
{
protected:
    // Runs once for the suite: makes the tables, registers both form modules and seeds task tree
    // nodes with their rights. These rows serve all the tests, so the wipe in SetUp names only the
    // counterparty tables and leaves the nodes alone.
    static void SetUpTestSuite()
    {
        // A class stands after the ones its rows point to: organisations and groups come before
        // the links between them, and organisations before their accounts and people.
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                      &TpdCity::staticMetaObject, &TpdOrgParams::staticMetaObject, &TpdOrgTree::staticMetaObject,
                      &TpdOrg::staticMetaObject, &TpdOrgTreeRef::staticMetaObject,
                      &TpdOrgParamsAndTree::staticMetaObject, &TpdOrgParamsValues::staticMetaObject,
                      &TpdBanks::staticMetaObject, &TpdOrgBankAcc::staticMetaObject, &TpdPeople::staticMetaObject});
        registerFormsUiModule();
        registerRefbooksUiModule();
        std::unique_ptr<TSDSession> s(open());
        std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(s.get()));
        // Gives a user rights on one node. The result of FindByName is used straight away, so User
        // must name an entry of the group list. Admin decides the TreeAdmin flag alone; the read
        // and write permissions are the same for both kinds of user.
        const auto grant = [&](TObjectID Node, const char *User, bool Admin) {
            TpdTreeRights rights(s.get());
            rights.SetTreeId(Node);
            rights.SetGroupId(all->FindByName(S(User))->GetID());
            rights.SetEnabled(S("1"));
            rights.SetTreeAdmin(S(Admin ? "1" : "0"));
            rights.SetOnlyOwn(S("0"));
            rights.Save();
            // The second row hangs on the first by its id, so the rights must be saved before this
            // one is filled.
            TpdTreeRightsAdd add(s.get());
            add.SetParentId(rights.GetID());
            add.SetGroupId(-1);
            add.SetCanRead(S("1"));
            add.SetCanWrite(S("1"));
            add.Save();
        };
        // The numbers are how the tests reach the windows later, through FindTreeNode and
        // openNode, and the form names must match registered classes. Ann gets administrator's
        // rights on all five nodes; the button that picks a user group asks for book 6060.
        for (const auto &[num, form] : {std::pair{6001, "TFormOrg"}, std::pair{6004, "TFormOrgTree"},
                                        std::pair{6060, "TFormUserGroups"},
                                        std::pair{6056, "TFormOrgParams"}, std::pair{6117, "TFormOrgParamsAndTree"}}) {
            TpdTree node(s.get());
            node.SetParentID(-1);
            node.SetNum(num);
            node.SetName(S(form));
            node.SetForm(S(form));
            node.SetDll(S("sprstd"));
            node.Save();
            grant(node.GetID(), "Ann", true);
            // Bob works with counterparties without administering their node.
            if (num == 6001)
                grant(node.GetID(), "Bob", false);
        }
        // The tests work through the fixture's session, not this one, so the seeded rows have to
        // be committed before it is disconnected.
        s->Commit();
        s->Disconnect();
    }

    // Leaves a test with no organisations or parameters and with the same five groups. The groups
    // are committed at the end, so a Rollback inside a test cannot take the tree away.
    void SetUp() override
    {
        BooksTest::SetUp();
        LoadTaskTree();
        LoginAndSetUp();
        // A group points to its parent in the same table. With the parents cleared first, the rows
        // can be deleted in any order; otherwise a parent could not go while a child still names
        // it.
        exec(S("update org_tree set parent_id = null"));
        session->Commit();
        // Rows that refer to others go first: accounts, people, links and values before
        // parameters, organisations and groups.
        wipe({"org_bank_acc", "people", "org_tree_ref", "org_params_values", "org_params_and_tree", "org_params",
              "org", "org_tree"});
        // A parent is made before its children because node() takes its id. "Закрытые" alone gets
        // type index 5, the others keep 0.
        root = node("Все", 0);
        tenants = node("Арендаторы", root);
        offices = node("Офисы", tenants);
        banks = node("Банки", root);
        closed = node("Закрытые", root, 5);
        session->Commit();
    }

    // The other suites of the program wipe the tree without minding its parents.
    void TearDown() override
    {
        // Whatever the test left open is dropped first, or the commit below would store it
        // together with the cleared parents.
        session->Rollback();
        exec(S("update org_tree set parent_id = null"));
        session->Commit();
        BooksTest::TearDown();
    }

    // Saves a group and returns its id without committing. A Parent of 0 means a top group: the
    // parent is then not set at all, rather than set to 0.
    TObjectID node(const char *Name, TObjectID Parent, int Kind = 0)
    {
        TpdOrgTree n(session);
        n.SetName(S(Name));
        n.SetCode(17);
        if (Parent)
            n.SetParentID(Parent);
        n.TypeObject()->SetValueIndex(Kind);
        n.Save();
        return n.GetID();
    }
    // A parameter of the groups Nodes: required and unique as asked.
    TObjectID param(const char *Kod, const char *Caption, std::initializer_list<TObjectID> Nodes, int NumForKod = 0,
                    int Kind = 11, const char *Book = "", const char *Composite = "", int Ob = 0, int Uniq = 0)
    {
        // By default the parameter is of kind 11, takes no part in the code, has no book and no
        // template, and is neither required nor unique. An empty Nodes list gives a parameter that
        // no group asks for, which the tests of the administrators' page use. Nothing is committed
        // here.
        TpdOrgParams p(session);
        p.SetKod(S(Kod));
        p.SetNameRus(S(Caption));
        p.SetNumForKod(NumForKod);
        // The order number grows with each call, so parameters are numbered in the order a test
        // makes them. A new fixture object is built for each test, so the first one gets 1.
        p.SetOrderNum(++m_order);
        // Kind is an index into the editor kinds. The tests of the definitions window below tie 2
        // to ButtonEdit, 5 to ComboBox, 6 to DateEdit and 12 to TimeEdit.
        p.TypeEdit()->SetValueIndex(Kind);
        p.SetParameter(S(Book));
        // The flag follows from the template: "K1+-+K3" gives 1, while "" starts with its
        // terminator and gives 0. Composite is read through its first character, so it may be
        // empty but not null.
        p.SetFlComposite(*Composite ? 1 : 0);
        p.SetCompositeParams(S(Composite));
        p.Save();
        // Required and unique are kept on the link between a parameter and a group, not on the
        // parameter. All groups of one call get the same two flags. The links need the parameter's
        // id, hence the Save before the loop.
        for (TObjectID n : Nodes) {
            TpdOrgParamsAndTree pt(session);
            pt.SetOrgParamsID(p.GetID());
            pt.SetOrgTreeID(n);
            pt.SetFlOb(Ob);
            pt.SetFlUniq(Uniq);
            pt.Save();
        }
        return p.GetID();
    }
    // A stored value of parameter Param of organisation Org.
    TObjectID addValue(TObjectID Org, TObjectID Param, const QString &Value)
    {
        // Writes the value past the dialog and its checks, so a test can prepare a state to be
        // found later. Only the text is set, not the id of a book record.
        TpdOrgParamsValues v(session);
        v.SetOrgID(Org);
        v.SetOrgParamsID(Param);
        v.SetFvalue(Value);
        v.Save();
        return v.GetID();
    }
    TObjectID addOrg(const char *Name, std::initializer_list<TObjectID> Nodes = {})
    {
        // Links the organisation to exactly the Nodes given. A parent group is not added, so tests
        // that expect the root among the links name it themselves.
        TpdOrg o(session);
        o.SetName(S(Name));
        o.Save();
        for (TObjectID n : Nodes) {
            TpdOrgTreeRef r(session);
            r.SetOrgID(o.GetID());
            r.SetTreeID(n);
            r.Save();
        }
        return o.GetID();
    }

    // The dialog as ShowEditDialog sets it up, shown without its own event loop.
    std::unique_ptr<TFormOrgDlg> openDlg(TPDObject *Org, int Mode, const QVariant &Value = QVariant())
    {
        // The fixture owns the parameters because the dialog is given only a pointer and writes
        // results back into them. A second call replaces them, so params() tells of the dialog
        // opened last.
        m_params = std::make_unique<TParamsEdit>();
        m_params->Object = Org;
        m_params->EditMode = Mode;
        m_params->Session = session;
        // For a new organisation this is the group it is to join. After the user switches to
        // another organisation, the same field carries that one's id.
        m_params->Value = Value;
        m_params->Tree = FindTreeNode(6001);
        auto d = std::make_unique<TFormOrgDlg>(nullptr, S("DEF"));
        d->SetParams(m_params.get());
        d->Tree = m_params->Tree;
        d->InitDialog();
        // show() returns at once, where a modal run would block until the dialog closes. The test
        // can therefore click and look in turn, and read ModalResult afterwards. Pending events
        // are handled first so that the dialog is laid out and painted.
        d->show();
        QApplication::processEvents();
        return d;
    }
    TParamsEdit &params() { return *m_params; }

    // The nodes the organisation is linked to, as its session sees them.
    QList<TObjectID> linkedNodes(TObjectID Org)
    {
        // Read through the session the dialog works in, so links not yet committed count too. That
        // is what lets a test see that a check mark is written at once.
        std::unique_ptr<TpdOrgTreeRefList> refs(
            TPDListCreate<TpdOrgTreeRefList>::ByFilterValues(session, S("OrgID"), qint64(Org)));
        QList<TObjectID> out;
        for (int i = 0; i < refs->Count(); ++i)
            out << refs->Items(i)->TreeID();
        // The list promises no order here, so the ids are sorted, and sorted() does the same to
        // the expected ones.
        std::sort(out.begin(), out.end());
        return out;
    }
    static QList<TObjectID> sorted(QList<TObjectID> Ids)
    {
        std::sort(Ids.begin(), Ids.end());
        return Ids;
    }
    // Gives "code=value" strings in text order. An empty stored value shows as "AREA=", while a
    // value with no row is missing from the list; the tests depend on telling the two apart.
    QStringList valueCodes(TObjectID Org)
    {
        std::unique_ptr<TpdOrgParamsValuesList> values(
            TPDListCreate<TpdOrgParamsValuesList>::ByFilterValues(session, S("OrgID"), qint64(Org)));
        QStringList out;
        for (int i = 0; i < values->Count(); ++i)
            out << values->Items(i)->OrgParams()->Kod() + S("=") + values->Items(i)->Fvalue();
        out.sort();
        return out;
    }
    static QTreeWidgetItem *row(TFormOrgDlg *D, const char *Name)
    {
        // Looks through all levels of the tree for the exact name, which must occur once. With no
        // match the failure is recorded and null returned, and the callers use the result
        // directly.
        const auto found = D->dxTreeListInclude->findItems(S(Name), Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << Name;
        return found.value(0);
    }
    static void type(TFormOrgDlg *D, const char *Kod, const char *Text)
    {
        // Being inside a helper, a failed ASSERT leaves only this function; the test itself goes
        // on with the value not typed.
        const int r = D->ParamRow(S(Kod));
        ASSERT_GE(r, 0) << Kod;
        // The text is put into the item without opening an editor. The table still reports the
        // item as changed, and the dialog acts on that, for instance by composing the values built
        // from this one.
        D->cxVGridParams->item(r, 1)->setText(S(Text));
    }
    static QString cell(TFormOrgDlg *D, const char *Kod)
    {
        const int r = D->ParamRow(S(Kod));
        return r < 0 ? S("<none>") : D->cxVGridParams->item(r, 1)->text();
    }

    // Ids of the five groups, given by the database at each SetUp, so a test may not keep or
    // assume their numbers.
    TObjectID root = 0, tenants = 0, offices = 0, banks = 0, closed = 0;

private:
    // Declared in the fixture to outlive the dialogs, which are locals of the tests and are
    // destroyed before it.
    std::unique_ptr<TParamsEdit> m_params;
    int m_order = 0;
};

// OK is never pressed in this test: the links and values checked below are all written by the
// check marks themselves.
TEST_F(OrgDialog, GroupChecksFollowTheTreeAndTheirLinksAndValuesAtOnce)
{
    // Both parameters belong to "Офисы" only, so the organisation, linked to the root, starts
    // without rows for them.
    param("AREA", "Площадь", {offices});
    param("CONTRACT", "Договор", {offices});
    const TObjectID org = addOrg("ALFA", {root});
    TpdOrg o(session);
    o.Load(org);
    auto d = openDlg(&o, emEdit);

    ASSERT_EQ(d->dxTreeListInclude->topLevelItemCount(), 1);
    EXPECT_EQ(d->dxTreeListInclude->topLevelItem(0)->text(0), S("Все"));
    EXPECT_EQ(d->dxTreeListInclude->topLevelItem(0)->checkState(1), Qt::Checked);

    // Checking a grandchild checks its parent; the links and the values of its group follow.
    row(d.get(), "Офисы")->setCheckState(1, Qt::Checked);
    // One check mark gives two new links: {root} becomes {root, tenants, offices}. A group is thus
    // never linked here without the groups above it.
    EXPECT_EQ(row(d.get(), "Арендаторы")->checkState(1), Qt::Checked);
    EXPECT_EQ(linkedNodes(org), sorted({root, tenants, offices}));
    // The rows are stored empty as soon as the group asks for them, before anything is typed.
    EXPECT_EQ(valueCodes(org), (QStringList{S("AREA="), S("CONTRACT=")}));
    EXPECT_EQ(d->cxVGridParams->rowCount(), 2);

    // Unchecking the parent clears what lies under it, and drops only the empty values.
    type(d.get(), "CONTRACT", "Д-17");
    // By now CONTRACT holds "Д-17" and AREA is still empty. Neither group remains, so AREA loses
    // its row, while CONTRACT keeps its row and text although no checked group asks for it any
    // more.
    row(d.get(), "Арендаторы")->setCheckState(1, Qt::Unchecked);
    EXPECT_EQ(row(d.get(), "Офисы")->checkState(1), Qt::Unchecked);
    EXPECT_EQ(linkedNodes(org), QList<TObjectID>{root});
    EXPECT_EQ(cell(d.get(), "AREA"), S("<none>"));
    EXPECT_EQ(cell(d.get(), "CONTRACT"), S("Д-17"));

    // The root row cannot be changed.
    d->dxTreeListInclude->topLevelItem(0)->setCheckState(1, Qt::Unchecked);
    // The change is made from code, so it does reach the item; the dialog has to put the mark
    // back.
    EXPECT_EQ(d->dxTreeListInclude->topLevelItem(0)->checkState(1), Qt::Checked);

    // "Закрытые" stays the only checked group, and its links are written at once.
    row(d.get(), "Банки")->setCheckState(1, Qt::Checked);
    // "Банки" is checked first so that "Закрытые" has an ordinary group to replace.
    EXPECT_EQ(linkedNodes(org), sorted({root, banks}));
    row(d.get(), "Закрытые")->setCheckState(1, Qt::Checked);
    for (const char *other : {"Банки", "Арендаторы", "Офисы"})
        EXPECT_EQ(row(d.get(), other)->checkState(1), Qt::Unchecked) << other;
    // The root's mark goes off with the others, yet its link stays, as the next check shows. For
    // the root, then, the mark shown and the stored link may differ.
    EXPECT_EQ(d->dxTreeListInclude->topLevelItem(0)->checkState(1), Qt::Unchecked);
    EXPECT_EQ(linkedNodes(org), sorted({root, closed})) << "the closed group replaces the others at once";
}

TEST_F(OrgDialog, TheBankPageFollowsGroupsKeepingAccountsAndAddsAccountsOfTheOrganisation)
{
    // Accounts are asked for by a flag of the group, not by its name. The flag is set before the
    // dialog opens, and the page then depends on whether "Банки" is checked.
    TpdOrgTree keeping(session);
    keeping.Load(banks);
    keeping.SetSettAccount(1);
    keeping.Save();
    const TObjectID org = addOrg("ALFA", {root});
    // The organisation has an account while none of its groups keeps accounts. This is the case in
    // which the page is hidden and the label must speak instead.
    TpdOrgBankAcc old(session);
    old.SetBankAcc(S("OLD-1"));
    old.SetOrgId(org);
    old.Save();
    session->Commit();
    TpdOrg o(session);
    o.Load(org);
    auto d = openDlg(&o, emEdit);
    EXPECT_FALSE(d->BankPageVisible());
    EXPECT_FALSE(d->lbNoAccounts->isHidden()) << "the dialog says where the accounts went";

    row(d.get(), "Банки")->setCheckState(1, Qt::Checked);
    ASSERT_TRUE(d->BankPageVisible()) << "a group keeping accounts shows the page at once";
    EXPECT_TRUE(d->lbNoAccounts->isHidden());
    TFrameBankParams *f = d->FrameBankParams1;
    // The old account is listed again once the page shows: hiding the page had not deleted it.
    EXPECT_EQ(f->FDataset->RecordCount(), 1);

    // Checking the group may already have marked the organisation as changed. The flag is cleared
    // so that only the new account can set it again.
    d->Org()->SetModified(false);
    f->aInsert->trigger();
    GridDataController *c = f->DBGrid->controller();
    // The value goes in through the controller, as from a cell of the grid. Post then ends the
    // editing of the row, and the organisation's flag is checked after that.
    ASSERT_TRUE(c->setValue(c->focusedRow(), f->DBGrid->columns()->indexOf(S("BankAcc")), S("NEW-2")));
    f->FDataset->Post();
    EXPECT_TRUE(d->Org()->Modified()) << "a new account changes the organisation";
    session->Commit();
    // The test gave the new account no organisation, so the id found here was filled in by the
    // frame.
    EXPECT_EQ(valueOf(S("select org_id from org_bank_acc where bank_acc = 'NEW-2'")).toLongLong(), org);

    row(d.get(), "Банки")->setCheckState(1, Qt::Unchecked);
    EXPECT_FALSE(d->BankPageVisible());
    EXPECT_FALSE(d->lbNoAccounts->isHidden());
}

TEST_F(OrgDialog, CompositeValuesAndTheCodeAreComposedAndAParameterButtonFillsItsOwnRow)
{
    addOrg("BANK ONE");
    const TObjectID bankOne = valueOf(S("select org_id from org where name = 'BANK ONE'")).toLongLong();
    // The number after the groups is the place of the value in the organisation's code: K1, K2,
    // K3. The parameters below have 0 and stay out of it.
    param("K1", "Первый", {tenants}, 1);
    param("K2", "Второй", {tenants}, 2);
    param("K3", "Третий", {tenants}, 3);
    // Parts of a template are separated by plus signs. A part that is a parameter's code gives its
    // value, another part stands for itself. With K1 "A" and K3 "B", "K1+-+K3" gives "A-B".
    param("FULL", "Полное", {tenants}, 0, 11, "", "K1+-+K3");
    // Blanks around a code do not matter, but those of a literal part are kept: "K3 " is found as
    // K3, and " /" keeps its blank, giving "B /".
    param("TAIL", "Хвост", {tenants}, 0, 11, "", "K3 + /");
    // The setting names the book and the field to show. The chooser is then asked for book 6001
    // with the key "ID;Name", so it returns both the id and the name.
    param("BANK", "Банк", {tenants}, 0, 2, "6001;Name");
    const TObjectID org = addOrg("BETA", {root, tenants});
    session->Commit();
    TpdOrg o(session);
    o.Load(org);
    auto d = openDlg(&o, emEdit);

    // K2 is left empty on purpose, for the check of the code after OK.
    type(d.get(), "K1", "A");
    type(d.get(), "K3", "B");
    EXPECT_EQ(cell(d.get(), "FULL"), S("A-B"));
    EXPECT_EQ(cell(d.get(), "TAIL"), S("B /")) << "each composite is built from its own template";

    // The current row is another one; the button still writes where it stands.
    d->cxVGridParams->setCurrentCell(d->ParamRow(S("K1")), 1);
    {
        ScriptedUi ui;
        // The scripted choice follows the order of the key fields, first the id and then the name.
        // The name becomes the cell's text and the id is stored beside it.
        ui.choices = {QVariantList{qint64(bankOne), S("BANK ONE")}};
        // A row's button is found by its object name, "btParam_" and the parameter's code, so the
        // test does not depend on the order of rows.
        auto *button = d->cxVGridParams->findChild<QToolButton *>(S("btParam_BANK"));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        EXPECT_EQ(ui.chooserCalls.at(0).book, 6001);
        EXPECT_EQ(ui.chooserCalls.at(0).keyField, S("ID;Name"));
    }
    EXPECT_EQ(cell(d.get(), "BANK"), S("BANK ONE"));
    EXPECT_EQ(cell(d.get(), "K1"), S("A"));

    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    EXPECT_EQ(d->ModalResult(), mrOk);
    // The values are joined by one blank in the order of their numbers: "A", "" and "B" give "A",
    // blank, nothing, blank, "B". Skipping the empty one would make "A B" and hide which value is
    // missing.
    EXPECT_EQ(o.Kod(), S("A  B")) << "an empty code-forming value between two filled ones leaves two blanks";
    // Here the test does the caller's part: the code is already on the object after OK, and saving
    // the organisation and committing follow.
    o.Save();
    session->Commit();
    // A value chosen from a book keeps two things: the text in fvalue and the id of the record in
    // fvalue_id.
    EXPECT_EQ(valueOf(S("select fvalue_id from org_params_values v join org_params p on p.org_params_id = "
                        "v.org_params_id where p.kod = 'BANK' and v.org_id = %1").arg(org)).toLongLong(), bankOne);
    EXPECT_EQ(valueOf(S("select fvalue from org_params_values v join org_params p on p.org_params_id = "
                        "v.org_params_id where p.kod = 'FULL' and v.org_id = %1").arg(org)).toString(), S("A-B"));
}

// Each parameter is typed in the editor of its kind: a drop-down posts its
// choice at once, a date is kept as a day, a mask holds the typing, a label
// is not edited.
TEST_F(OrgDialog, ParametersAreTypedInTheEditorsOfTheirKinds)
{
    // Each row is a code, the index of the editor kind and the settings of that editor. The
    // settings mean different things by kind: the items of a list for FORM, an input mask for
    // PHONE.
    const struct
    {
        const char *kod;
        int kind;
        const char *settings;
    } kinds[] = {{"FORM", 5, "ООО,ЗАО,ИП"}, {"REG", 6, ""}, {"PHONE", 8, "000-00-00;1;_"}, {"NOTE", 9, ""},
                 {"MEMO", 1, ""}, {"STAFF", 10, ""}};
    for (const auto &k : kinds) {
        // param() has no argument for the editor's settings, so the saved parameter is loaded
        // again to receive them.
        const TObjectID id = param(k.kod, k.kod, {tenants}, 0, k.kind);
        TpdOrgParams p(session);
        p.Load(id);
        p.SetEditParams(S(k.settings));
        p.Save();
    }
    const TObjectID org = addOrg("EDITORS", {root, tenants});
    TpdOrg o(session);
    o.Load(org);
    auto d = openDlg(&o, emEdit);
    // Keyboard focus exists only in the active window; without this line focusWidget() in the
    // helper below could return null.
    QApplication::setActiveWindow(d.get());
    QTableWidget *grid = d->cxVGridParams;
    // Makes the value cell of a parameter current, presses F2 and returns whatever widget has the
    // focus then. The type of that widget is what the checks look at. When no editor opens, it is
    // still the widget focused before.
    const auto edit = [&](const char *Kod) -> QWidget * {
        grid->setFocus();
        grid->setCurrentCell(d->ParamRow(S(Kod)), 1);
        QTest::keyClick(grid, Qt::Key_F2);
        QApplication::processEvents();
        return QApplication::focusWidget();
    };

    auto *combo = qobject_cast<QComboBox *>(edit("FORM"));
    ASSERT_TRUE(combo) << "a drop-down";
    EXPECT_FALSE(combo->isEditable()) << "of fixed items";
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), S("ИП"));
    // The drop-down starts with nothing chosen, so the first Down gives "ООО" and the second
    // "ЗАО". Enter is never pressed, and the cell must follow each step.
    for (const char *chosen : {"ООО", "ЗАО"}) {
        QTest::keyClick(combo, Qt::Key_Down);
        QApplication::processEvents();
        EXPECT_EQ(cell(d.get(), "FORM"), S(chosen)) << "posted at once";
    }

    // The focus is in the line inside the date editor, so the editor itself is its parent.
    auto *date = qobject_cast<GridDateEdit *>(edit("REG")->parentWidget());
    ASSERT_TRUE(date) << "a date editor";
    // Only the eight digits are typed and the editor places them: 15, 03 and 2024 become
    // "15.03.2024". The picture is taken before Return, while the editor is still open.
    QTest::keyClicks(date->lineEdit(), S("15032024"));
    QDir().mkpath(S("looks"));
    EXPECT_TRUE(d->grab().save(S("looks/org_dialog_editors.png")));
    QTest::keyClick(date->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(cell(d.get(), "REG"), S("15.03.2024"));

    auto *phone = qobject_cast<QLineEdit *>(edit("PHONE"));
    ASSERT_TRUE(phone);
    EXPECT_FALSE(phone->inputMask().isEmpty()) << "the settings give the mask";
    // With a mask the typing goes in at the cursor, so it has to start at the first place.
    phone->setCursorPosition(0);
    // The letters do not fit the digit places and are dropped, the digits 1 to 7 fill the seven
    // places, and 8 and 9 find no room: the cell gets "123-45-67".
    QTest::keyClicks(phone, S("12ab3456789"));
    QTest::keyClick(phone, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(cell(d.get(), "PHONE"), S("123-45-67"));

    grid->setCurrentCell(d->ParamRow(S("NOTE")), 1);
    QWidget *before = QApplication::focusWidget();
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_EQ(QApplication::focusWidget(), before) << "a label opens no editor";

    EXPECT_TRUE(qobject_cast<QPlainTextEdit *>(edit("MEMO"))) << "long text in a memo";
    // Escape leaves the memo without a value, which is why MEMO is still empty in the last check.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    auto *staff = qobject_cast<QLineEdit *>(edit("STAFF"));
    ASSERT_TRUE(staff);
    // The letter is refused and the digits on either side of it are joined, so "1x2" leaves 12.
    QTest::keyClicks(staff, S("1x2"));
    QTest::keyClick(staff, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(cell(d.get(), "STAFF"), S("12")) << "whole numbers only";

    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    // Every parameter of the group has a row, including the two left empty. FORM keeps the last of
    // the two choices.
    EXPECT_EQ(valueCodes(org), (QStringList{S("FORM=ЗАО"), S("MEMO="), S("NOTE="), S("PHONE=123-45-67"),
                                            S("REG=15.03.2024"), S("STAFF=12")}));
}

TEST_F(OrgDialog, SavingChecksRequiredAndUniqueValuesAndTheName)
{
    // The last two arguments are required and unique: UNN is unique but may be empty, PHONE is
    // required but may repeat.
    const TObjectID unn = param("UNN", "УНП", {tenants}, 0, 11, "", "", 0, 1);
    param("PHONE", "Телефон", {tenants}, 0, 11, "", "", 1, 0);
    const TObjectID existing = addOrg("EXISTING", {root, tenants});
    // The apostrophe would end a quoted string if the value were pasted into a query as it is, so
    // the lookup of equal values must cope with it.
    addValue(existing, unn, S("10'1"));
    session->Commit();

    // A required value left empty: a balloon, and the dialog stays open.
    auto fresh = std::make_unique<TpdOrg>(session);
    fresh->SetName(S("NEWCOMER"));
    // The new organisation gets an id and links before OK is pressed. Only the tenants group is
    // passed, and the root is linked along with it.
    auto d = openDlg(fresh.get(), emInsert, qint64(tenants));
    const TObjectID made = d->Org()->GetID();
    EXPECT_EQ(linkedNodes(made), sorted({root, tenants}));
    // Column 0 holds the captions, and a required parameter is marked there by an asterisk at the
    // end.
    EXPECT_TRUE(d->cxVGridParams->item(d->ParamRow(S("PHONE")), 0)->text().endsWith(S("*")));
    ScriptedUi ui;
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    // There is one record although both values are empty: UNN is only unique, so its being empty
    // is not reported.
    ASSERT_EQ(ui.records.size(), 1);
    EXPECT_EQ(ui.records.at(0).what, S("balloon"));
    EXPECT_EQ(ui.records.at(0).text, S("Параметр Телефон не заполнен."));
    EXPECT_TRUE(d->isVisible());

    // A value another organisation holds (quote and all): No stays, Yes switches to it.
    type(d.get(), "PHONE", "555");
    type(d.get(), "UNN", "10'1");
    // The balloon recorded by the first click is dropped, so that the questions below come from
    // the next click alone.
    ui.clear();
    ui.answers = {UiButton::No};
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    EXPECT_EQ(ui.questions(), QStringList{S("Параметр УНП не уникален.\r\nПерейти на данную организацию?")});
    EXPECT_TRUE(d->isVisible());
    ui.answers = {UiButton::Yes};
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    // This result tells the caller that the organisation was not kept, and Value, which held the
    // group until now, names the one to go to.
    EXPECT_EQ(d->ModalResult(), TFormOrgDlg::mrAbort);
    EXPECT_EQ(params().Value.toLongLong(), existing);
    TpdOrg gone(session);
    // Loading an id that has no row leaves the object without an id, which is how the deletion is
    // seen.
    gone.Load(made);
    EXPECT_FALSE(gone.HasID()) << "the new organisation is deleted";

    // Editing: the same value is reported, and the name checked.
    session->Rollback();
    const TObjectID other = addOrg("OTHER", {root, tenants});
    TpdOrg o(session);
    o.Load(other);
    // Unlike a new organisation, one being edited is not exchanged for the holder of the value:
    // the user gets a message naming the holder and no question, and the dialog ends with the same
    // result.
    auto e = openDlg(&o, emEdit);
    type(e.get(), "PHONE", "1");
    type(e.get(), "UNN", "10'1");
    ui.clear();
    QTest::mouseClick(e->btnOk, Qt::LeftButton);
    EXPECT_EQ(ui.messages(), QStringList{S("Параметр УНП не уникален.\r\nОрганизация EXISTING\r\nОбратитесь к администратору")});
    EXPECT_EQ(e->ModalResult(), TFormOrgDlg::mrAbort);

    auto n = openDlg(&o, emEdit);
    // With UNN emptied the uniqueness check has nothing to report, so the question below can come
    // only from the name.
    type(n.get(), "UNN", "");
    n->edName->selectAll();
    // Typed in small letters but asked about as "EXISTING": the name field turns what is typed
    // into capitals.
    QTest::keyClicks(n->edName, S("existing"));
    ui.clear();
    ui.answers = {UiButton::No};
    QTest::mouseClick(n->btnOk, Qt::LeftButton);
    EXPECT_EQ(ui.questions(), QStringList{S("Организация с кратким наименованием EXISTING в справочнике есть. Добавить?")});
    // No closes the dialog here, whereas No to the question about a unique value left the new
    // organisation's dialog open.
    EXPECT_EQ(n->ModalResult(), TFormOrgDlg::mrAbort);
}

TEST_F(OrgDialog, ADuplicateIsSavedWithoutChecksAndLosesItsValues)
{
    // This required value is never filled. For an ordinary organisation that would stop OK, as the
    // previous test shows.
    param("PHONE", "Телефон", {tenants}, 0, 11, "", "", 1, 0);
    param("NOTE", "Примечание", {tenants});
    const TObjectID main = addOrg("MAIN");
    const TObjectID dup = addOrg("DUP", {root, tenants});
    TpdOrg o(session);
    o.Load(dup);
    auto d = openDlg(&o, emEdit);
    // Gives the duplicate a filled value to lose. An empty one could also vanish by the rule for
    // unchecked groups and would prove less.
    type(d.get(), "NOTE", "x");
    ScriptedUi ui;
    ui.choices = {QVariant(qint64(main))};
    QTest::mouseClick(d->btLinkID, Qt::LeftButton);
    EXPECT_EQ(d->edLinkID->text(), IDToStr(main));
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    EXPECT_EQ(d->ModalResult(), mrOk) << "the empty required value is not asked for";
    EXPECT_EQ(ui.records.size(), 1) << "only the chooser";
    EXPECT_EQ(o.LinkID(), main);
    // The organisation is not saved by the test, only committed, so the link found in the table
    // was written by the dialog.
    session->Commit();
    EXPECT_EQ(valueOf(S("select link_id from org where org_id = %1").arg(dup)).toLongLong(), main) << "stored";
    // All values go, the typed "x" as well as the empty rows.
    EXPECT_TRUE(valueCodes(dup).isEmpty());
}

// The groups cannot be checked because the whole tree is disabled. The parameters can still be
// scrolled and read: only the start of editing and the editable flag are taken away.
TEST_F(OrgDialog, InViewModeNothingChanges)
{
    param("NOTE", "Примечание", {tenants});
    const TObjectID org = addOrg("VIEWED", {root, tenants});
    TpdOrg o(session);
    o.Load(org);
    auto d = openDlg(&o, emView);
    EXPECT_FALSE(d->dxTreeListInclude->isEnabled());
    EXPECT_EQ(d->cxVGridParams->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(d->cxVGridParams->item(d->ParamRow(S("NOTE")), 1)->flags().testFlag(Qt::ItemIsEditable));
}

// ---- the employees and administrators' pages

// The person dialog the frame opens gets Surname typed and is closed by OK or Cancel.
void answerPerson(const char *Surname, bool Ok)
{
    // To be called before the action that opens the person dialog. That action does not return
    // until the dialog is closed, so the typing and the click must already be arranged.
    testfx::driveModal<TFormPeopleDlg>([Surname, Ok](TFormPeopleDlg &p) {
        p.edSurname->setFocus();
        QTest::keyClicks(p.edSurname, S(Surname));
        ScriptedUi ui;
        ui.answers = {UiButton::No}; // "save the changes?" on Cancel
        QTest::mouseClick(Ok ? p.btnOk : p.btnCancel, Qt::LeftButton);
    });
}

TEST_F(OrgDialog, TheEmployeesPageAddsPeopleAndACancelledOneLeavesNothing)
{
    // As with the accounts, a flag of the group decides whether the employees' page shows.
    TpdOrgTree staff(session);
    staff.Load(tenants);
    staff.SetPeople(1);
    staff.Save();
    session->Commit();

    // A new organisation: its links are in the open transaction only.
    auto fresh = std::make_unique<TpdOrg>(session);
    auto d = openDlg(fresh.get(), emInsert, qint64(tenants));
    const TObjectID org = d->Org()->GetID();
    ASSERT_TRUE(d->PageVisible(d->FramePeople1)) << "a group with employees shows the page";
    d->PageControlLine->setCurrentWidget(d->FramePeople1);
    QApplication::processEvents();
    // Lists the surnames through the dialog's own session, so a person left behind without a
    // commit would be seen too.
    const auto people = [&] {
        std::unique_ptr<TpdPeopleList> l(TPDListCreate<TpdPeopleList>::ByFilterValues(session, S("OrgID"), qint64(org)));
        QStringList out;
        for (int i = 0; i < l->Count(); ++i)
            out << l->Items(i)->Surname();
        return out;
    };

    // Without a short name no person is added, but the organisation is stored.
    {
        // The block ends this scripted interface before the person dialog, driven further down,
        // sets up its own.
        ScriptedUi ui;
        d->FramePeople1->DBGrid->setFocus();
        QTest::keyClick(d->FramePeople1->DBGrid, Qt::Key_Insert);
        EXPECT_EQ(ui.messages(), QStringList{S("Заполните \"Краткое наименование\"")});
        EXPECT_EQ(d->FramePeople1->FDataset->RecordCount(), 0);
    }

    QTest::keyClicks(d->edName, S("GAMMA"));
    answerPerson("IVANOV", true);
    d->FramePeople1->aInsert->trigger();
    EXPECT_EQ(d->FramePeople1->FDataset->RecordCount(), 1);
    EXPECT_EQ(valueOf(S("select org_id from people where surname = 'IVANOV'")).toLongLong(), org)
        << "committed with the organisation's id";
    // A person's row points to the organisation, so the organisation must be in the table first.
    // It is there with the name just typed, though OK of its own dialog has not been pressed.
    EXPECT_EQ(valueOf(S("select name from org where org_id = %1").arg(org)).toString(), S("GAMMA"));
    EXPECT_TRUE(d->Org()->Modified());

    // Cancelled: neither a row nor a record, and the dialog's own writes stay.
    row(d.get(), "Банки")->setCheckState(1, Qt::Checked);
    answerPerson("PETROV", false);
    d->FramePeople1->aInsert->trigger();
    EXPECT_EQ(d->FramePeople1->FDataset->RecordCount(), 1);
    EXPECT_EQ(people(), QStringList{S("IVANOV")});
    EXPECT_EQ(linkedNodes(org), sorted({root, tenants, banks})) << "the link made after the commit is kept";

    // F4 edits the current person in the dialog.
    testfx::driveModal<TFormPeopleDlg>([](TFormPeopleDlg &p) {
        EXPECT_EQ(p.edSurname->text(), S("IVANOV"));
        p.edTelephone->setFocus();
        QTest::keyClicks(p.edTelephone, S("555-01"));
        QTest::mouseClick(p.btnOk, Qt::LeftButton);
    });
    // The person dialog was the active window before. The organisation's dialog is made active
    // again so that F4 reaches the grid.
    QApplication::setActiveWindow(d.get());
    d->FramePeople1->DBGrid->setFocus();
    QTest::keyClick(d->FramePeople1->DBGrid, Qt::Key_F4);
    EXPECT_EQ(valueOf(S("select telephone from people where surname = 'IVANOV'")).toString(), S("555-01"));
}

// Ann administers the counterparty node, Bob does not.
TEST_F(OrgDialog, TheAdministratorsPageAndHeadFieldsAreTheTreeAdministrators)
{
    param("NOTE", "Примечание", {tenants});
    // No group asks for OLD, so its row comes only from the stored value. Once the value is
    // deleted, the parameter disappears from the parameters page.
    const TObjectID old = param("OLD", "Старый", {});
    const TObjectID org = addOrg("DELTA", {root, tenants});
    addValue(org, old, S("x"));
    // Committed so that both passes start with OLD=x, whatever the pass before did: each ends with
    // a Rollback.
    session->Commit();
    const struct
    {
        // The head is 100 high for the administrator and half of that for the other user, whose
        // head hides the five fields checked below.
        const char *user;
        bool admin;
        int head;
    } cases[] = {{"Ann", true, 100}, {"Bob", false, 50}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        // Rights belong to the user, so after the change of user the task tree is loaded again.
        // The organisation is loaded only then, through the session of that user.
        login(S(c.user));
        LoadTaskTree();
        LoginAndSetUp();
        TpdOrg o(session);
        o.Load(org);
        auto d = openDlg(&o, emEdit);
        EXPECT_EQ(d->PageVisible(d->AdminGrid), c.admin);
        for (QWidget *w : {static_cast<QWidget *>(d->edKod), static_cast<QWidget *>(d->edID),
                           static_cast<QWidget *>(d->edGUID), static_cast<QWidget *>(d->edCondition),
                           static_cast<QWidget *>(d->edLinkID)})
            EXPECT_EQ(w->isVisible(), c.admin) << w->objectName().toStdString();
        EXPECT_TRUE(d->edName->isVisible());
        EXPECT_EQ(d->PanelHead->height(), c.head);
        GridColumnSet *cols = d->AdminGrid->DBGrid->columns();
        EXPECT_EQ(cols->at(cols->indexOf(S("IsClosed"))).visible, c.admin);
        EXPECT_EQ(cols->at(cols->indexOf(S("CommitUser"))).visible, c.admin);
        EXPECT_EQ(d->AdminGrid->aDelete->isVisible(), c.admin);

        // Only an administrator deletes a value, and a question comes first.
        ASSERT_TRUE(d->AdminGrid->FDataset->Locate(S("OrgParams.Kod"), S("OLD")));
        ScriptedUi ui;
        // Yes is prepared for both users. For Bob it must stay unused: triggering the hidden
        // action from code neither asks nor deletes.
        ui.answers = {UiButton::Yes};
        d->AdminGrid->aDelete->trigger();
        EXPECT_EQ(ui.questions().size(), c.admin ? 1 : 0);
        EXPECT_EQ(valueCodes(org).contains(S("OLD=x")), !c.admin);
        EXPECT_EQ(cell(d.get(), "OLD") == S("x"), !c.admin) << "the parameters page follows";
        session->Rollback();
    }
}

TEST_F(OrgDialog, TheDeleteKeyTakesOnlyAValueThatIsNotClosed)
{
    const TObjectID org = addOrg("EPSILON", {root});
    for (const char *kod : {"LOCKED", "OPEN"}) {
        TpdOrgParamsValues v(session);
        v.SetOrgID(org);
        v.SetOrgParamsID(param(kod, kod, {}));
        v.SetFvalue(S("x"));
        // A value with a CommitUser counts as closed. The code is compared as a string, since
        // comparing two char pointers would compare addresses.
        v.SetCommitUser(kod == std::string("LOCKED") ? S("Chief") : QString());
        v.Save();
    }
    session->Commit();
    TpdOrg o(session);
    o.Load(org);
    auto d = openDlg(&o, emEdit);
    d->PageControlLine->setCurrentWidget(d->AdminGrid);
    QApplication::processEvents();
    // LOCKED goes first, while both rows exist: no question comes and two values are left. OPEN
    // then asks once and leaves one. The last field serves both the stored values and the count of
    // rows in the grid.
    const struct
    {
        const char *kod;
        int questions;
        QStringList left;
    } cases[] = {{"LOCKED", 0, {S("LOCKED=x"), S("OPEN=x")}}, {"OPEN", 1, {S("LOCKED=x")}}};
    for (const auto &c : cases) {
        ASSERT_TRUE(d->AdminGrid->FDataset->Locate(S("OrgParams.Kod"), S(c.kod))) << c.kod;
        ScriptedUi ui;
        ui.answers = {UiButton::Yes};
        // The key is sent to the grid, which is why its page was made current first.
        d->AdminGrid->DBGrid->setFocus();
        QTest::keyClick(d->AdminGrid->DBGrid, Qt::Key_Delete);
        EXPECT_EQ(ui.questions().size(), c.questions) << c.kod;
        EXPECT_EQ(valueCodes(org), c.left) << c.kod;
        EXPECT_EQ(d->AdminGrid->FDataset->RecordCount(), c.left.size()) << c.kod;
    }
}

TEST_F(OrgDialog, TheValueButtonOfTheAdministratorsGridChoosesIntoTheValue)
{
    const TObjectID bankOne = addOrg("BANK ONE");
    param("BANK", "Банк", {tenants}, 0, 2, "6001;Name");
    param("NOTE", "Примечание", {tenants});
    const TObjectID org = addOrg("ZETA", {root, tenants});
    session->Commit();
    TpdOrg o(session);
    o.Load(org);
    auto d = openDlg(&o, emEdit);
    d->PageControlLine->setCurrentWidget(d->AdminGrid);
    QApplication::processEvents();
    TFrameBaseGrid *g = d->AdminGrid;
    GridColumnSet *cols = g->DBGrid->columns();
    const int value = cols->indexOf(S("Fvalue"));
    // Moves to the parameter, starts editing and focuses the value column. The column's button and
    // read-only state belong to the column but depend on the current row, so they are checked only
    // after these steps.
    const auto editValue = [&](const char *Kod) {
        EXPECT_TRUE(g->FDataset->Locate(S("OrgParams.Kod"), S(Kod))) << Kod;
        g->aEdit->trigger();
        g->DBGrid->setFocusedColumn(value);
    };

    // A parameter without a book has no button.
    editValue("NOTE");
    EXPECT_EQ(cols->at(value).buttonCount, 0);
    // A parameter without a book is typed, and what is typed here must reach the parameters page
    // further down.
    g->DBGrid->controller()->setValue(g->DBGrid->controller()->focusedRow(), value, S("заметка"));
    g->FDataset->Post();

    editValue("BANK");
    ASSERT_EQ(cols->at(value).buttonCount, 1);
    // Nothing has been chosen yet, so typing is still allowed beside the button; the choice below
    // ends that.
    EXPECT_FALSE(cols->at(value).readOnly);
    // The button is part of the cell's editor and does not exist until the editor is open.
    ASSERT_TRUE(g->DBGrid->showEditor());
    auto *editor = g->DBGrid->viewport()->findChild<GridButtonEdit *>();
    ASSERT_TRUE(editor);
    {
        ScriptedUi ui;
        ui.choices = {QVariantList{qint64(bankOne), S("BANK ONE")}};
        QTest::mouseClick(editor->button(0), Qt::LeftButton);
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        EXPECT_EQ(ui.chooserCalls.at(0).book, 6001);
        EXPECT_EQ(ui.chooserCalls.at(0).keyField, S("ID;Name"));
    }
    g->FDataset->Post();
    // Chosen from a book, the value is no longer typed.
    editValue("BANK");
    EXPECT_TRUE(cols->at(value).readOnly);
    // The row was opened only to look at the column, so the editing is given up without a write.
    g->FDataset->Cancel();

    // Leaving the page: the parameters page shows what the administrator set.
    d->PageControlLine->setCurrentWidget(d->cxVGridParams);
    EXPECT_EQ(cell(d.get(), "BANK"), S("BANK ONE"));
    EXPECT_EQ(cell(d.get(), "NOTE"), S("заметка"));
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    EXPECT_EQ(d->ModalResult(), mrOk);
    session->Commit();
    // The choice made in this grid is stored like one made on the parameters page, with the
    // record's id as well as its name.
    EXPECT_EQ(valueOf(S("select fvalue_id from org_params_values v join org_params p on p.org_params_id = "
                        "v.org_params_id where p.kod = 'BANK' and v.org_id = %1").arg(org)).toLongLong(), bankOne);
    EXPECT_EQ(valueCodes(org), (QStringList{S("BANK=BANK ONE"), S("NOTE=заметка")}));
}

// ---- the administrators' windows

// The row of the window whose Field shows Text made current.
bool locateRow(TFormBaseCxGrid *W, const char *Field, const QString &Text)
{
    // The search and the move both use rows of the source, so the order shown in the grid plays no
    // part. If nothing is found, the current row is left where it is and the answer is false.
    GridDataController *c = W->Grid->controller();
    const int row = c->findSourceRow(S(Field), Text, false, false);
    if (row >= 0)
        c->locateSourceRow(row);
    return row >= 0;
}

TEST_F(OrgDialog, AGroupIsNeverPutUnderItself)
{
    auto w = testfx::openNode<TFormOrgTree>(6004);
    ASSERT_TRUE(w);
    // The allowed move has to come last: it takes "Офисы" out from under "Арендаторы", and the
    // refusals before it need the original chain "Все", "Арендаторы", "Офисы".
    const struct
    {
        const char *group;
        TObjectID *parent;
        bool refused;
    } cases[] = {
        {"Арендаторы", &offices, true}, // its own child
        {"Все", &offices, true},        // its grandchild
        {"Офисы", &offices, true},      // itself
        {"Офисы", &banks, false},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(locateRow(w.get(), "Name", S(c.group))) << c.group;
        w->aEdit->trigger();
        ASSERT_TRUE(w->FDataset->Editing());
        // The parent is set on the object itself, not through the chooser, so the check made on
        // saving stands alone here.
        w->FDataset->CurrentObject()->setProperty("ParentID", qint64(*c.parent));
        ScriptedUi ui;
        w->aSave->trigger();
        // Other messages, such as the warning about unfilled fields, may come with a save, so only
        // those about a cycle are counted.
        const bool refused = ui.messages().filter(S("Цикл в дереве")).size() == 1;
        EXPECT_EQ(refused, c.refused) << c.group << " " << ui.messages().join(S("|")).toStdString();
        // A refused save leaves the row in editing. It is cancelled so that the wrong parent is
        // dropped and the next case can move to another row.
        if (w->FDataset->Editing())
            w->FDataset->Cancel();
    }
    session->Commit();
    EXPECT_EQ(valueOf(S("select parent_id from org_tree where id = %1").arg(tenants)).toLongLong(), root);
    EXPECT_EQ(valueOf(S("select parent_id from org_tree where id = %1").arg(offices)).toLongLong(), banks);

    // Without a user group the node is still saved, after a warning.
    ScriptedUi ui;
    ASSERT_TRUE(locateRow(w.get(), "Name", S("Банки")));
    w->aEdit->trigger();
    w->FDataset->CurrentObject()->setProperty("Name", S("Банки-партнёры"));
    w->aSave->trigger();
    // The one message is a warning, not a refusal: the new name is found in the table afterwards.
    EXPECT_EQ(ui.messages(), QStringList{S("Не все поля заполнены.")});
    session->Commit();
    EXPECT_EQ(valueOf(S("select name from org_tree where id = %1").arg(banks)).toString(), S("Банки-партнёры"));
}

TEST_F(OrgDialog, TheGroupButtonsChooseTheParentAndTheUserGroup)
{
    auto w = testfx::openNode<TFormOrgTree>(6004);
    ASSERT_TRUE(w);
    ASSERT_TRUE(locateRow(w.get(), "Name", S("Банки")));
    std::unique_ptr<TpdUserGroupList> groups(TPDListCreate<TpdUserGroupList>::All(session));
    const TObjectID admins = groups->FindByName(S("ADMINISTRATORS"))->GetID();
    ScriptedUi ui;
    // The choices are used in order, the parent for the first button and the user group for the
    // second.
    ui.choices = {QVariant(qint64(tenants)), QVariant(qint64(admins))};
    GridColumnSet *cols = w->Grid->columns();
    // The signal is sent as a click on the button in the cell would send it. The change is
    // expected in "Банки", made current above.
    emit w->Grid->editButtonClicked(0, cols->indexOf(S("Parent.Name")), 0);
    emit w->Grid->editButtonClicked(0, cols->indexOf(S("UserGroups.Name")), 0);
    ASSERT_EQ(ui.chooserCalls.size(), 2);
    // A parent is picked from the book of groups itself, opened read-only, so the tree cannot be
    // altered while choosing.
    EXPECT_EQ(ui.chooserCalls.at(0).book, 6004);
    EXPECT_TRUE(ui.chooserCalls.at(0).readOnly);
    EXPECT_EQ(ui.chooserCalls.at(1).book, 6060);
    EXPECT_EQ(ui.chooserCalls.at(1).listMode, 2);
    w->aSave->trigger();
    session->Commit();
    EXPECT_EQ(valueOf(S("select parent_id from org_tree where id = %1").arg(banks)).toLongLong(), tenants);
    EXPECT_EQ(valueOf(S("select user_groups_id from org_tree where id = %1").arg(banks)).toLongLong(), admins);
}

// The columns of the group tree and of the parameter definitions stand under
// the bands that tell what they are for.
TEST_F(OrgDialog, TheGroupAndParameterColumnsStandUnderTheirBands)
{
    // Compares the band above each named column with the expected caption, exactly, the blank at
    // the end of some captions included. An unknown field leaves the helper at once, before its
    // index is used.
    const auto bandsOf = [](GridView *Grid, std::initializer_list<std::pair<const char *, const char *>> Expected) {
        GridColumnSet *cols = Grid->columns();
        EXPECT_TRUE(cols->showBands());
        for (const auto &[field, band] : Expected) {
            const int c = cols->indexOf(S(field));
            ASSERT_GE(c, 0) << field;
            EXPECT_EQ(cols->band(cols->at(c).bandIndex).caption, S(band)) << field;
        }
    };
    auto tree = testfx::openNode<TFormOrgTree>(6004);
    ASSERT_TRUE(tree);
    bandsOf(tree->Grid, {{"Name", "Описание "}, {"Parent.Name", "Описание "}, {"Owner", "Прочее "},
                         {"SettAccount", "Отображать в справочнике"}, {"People", "Отображать в справочнике"},
                         {"Group", "Отображать в справочнике"}});
    // The group a row is included in, and who may use it, are shown by name.
    ASSERT_TRUE(locateRow(tree.get(), "Name", S("Банки")));
    // The user group is given by an object of the test, behind the back of the open window. It has
    // to be committed and the window refreshed before the new name can be looked for.
    TpdOrgTree bankNode(session);
    bankNode.Load(banks);
    std::unique_ptr<TpdUserGroupList> groups(TPDListCreate<TpdUserGroupList>::All(session));
    bankNode.SetUserGroupsId(groups->FindByName(S("ADMINISTRATORS"))->GetID());
    bankNode.Save();
    session->Commit();
    tree->aRefresh->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(locateRow(tree.get(), "Name", S("Банки")));
    GridDataController *c = tree->Grid->controller();
    const int at = c->focusedSourceRow();
    // The row stores only ids; the columns show the names of the records behind them.
    EXPECT_EQ(c->sourceDisplayText(at, tree->Grid->columns()->indexOf(S("Parent.Name"))), S("Все"));
    EXPECT_EQ(c->sourceDisplayText(at, tree->Grid->columns()->indexOf(S("UserGroups.Name"))), S("ADMINISTRATORS"));
    QDir().mkpath(S("looks"));
    EXPECT_TRUE(tree->grab().save(S("looks/org_groups.png")));
    const TObjectID form = param("FORM", "Форма", {tenants}, 0, 5);
    session->Commit();
    auto defs = testfx::openNode<TFormOrgParams>(6056);
    ASSERT_TRUE(defs);
    bandsOf(defs->Grid, {{"NameRus", ""}, {"TypeEdit.Name", "Настройка типа ввода"},
                         {"EditParams", "Настройка типа ввода"}, {"FlComposite", "Настройка составного параметра"},
                         {"CompositeParams", "Настройка составного параметра"}});
    // The editor kind shows by name and is chosen by name.
    ASSERT_TRUE(locateRow(defs.get(), "Kod", S("FORM")));
    GridDataController *dc = defs->Grid->controller();
    const int typeCol = defs->Grid->columns()->indexOf(S("TypeEdit.Name"));
    // Index 5 shows as "ComboBox". Setting the text "DateEdit" must be turned back into an index,
    // and 6 is what is found in the stored parameter.
    EXPECT_EQ(dc->sourceDisplayText(dc->focusedSourceRow(), typeCol), S("ComboBox"));
    EXPECT_TRUE(dc->setValue(dc->focusedRow(), typeCol, S("DateEdit")));
    defs->aSave->trigger();
    session->Commit();
    TpdOrgParams stored(session);
    stored.Load(form);
    EXPECT_EQ(stored.TypeEdit()->ValueIndex(), 6);
}

TEST_F(OrgDialog, ParameterDefinitionsAndSettingsNeedTheirKeyFields)
{
    auto p = testfx::openNode<TFormOrgParams>(6056);
    ASSERT_TRUE(p);
    const GridColumn &type = p->Grid->columns()->at(p->Grid->columns()->indexOf(S("TypeEdit.Name")));
    // The list begins with an empty entry, so a position in it equals the index of the kind: 2 is
    // ButtonEdit and 12, the last of 13, is TimeEdit.
    ASSERT_EQ(type.pickItems.size(), 13);
    EXPECT_EQ(type.pickItems.at(0), QString());
    EXPECT_EQ(type.pickItems.at(2), S("ButtonEdit"));
    EXPECT_EQ(type.pickItems.at(12), S("TimeEdit"));

    // First the code is missing, then the caption, then neither; only the third may be stored, and
    // the count after the loop is 1.
    const struct
    {
        const char *kod, *caption;
        bool saved;
    } cases[] = {{"", "Без кода", false}, {"NONAME", "", false}, {"UNN", "УНП", true}};
    for (const auto &c : cases) {
        ScriptedUi ui;
        p->aInsert->trigger();
        ASSERT_TRUE(p->FDataset->Editing());
        p->FDataset->CurrentObject()->setProperty("Kod", S(c.kod));
        p->FDataset->CurrentObject()->setProperty("NameRus", S(c.caption));
        p->aSave->trigger();
        EXPECT_EQ(ui.messages().contains(S("Запись не заполнена.")), !c.saved) << c.kod;
        // A refused row stays in editing and would be in the way of the next insert, so it is
        // cancelled.
        if (p->FDataset->Editing())
            p->FDataset->Cancel();
    }
    session->Commit();
    EXPECT_EQ(valueOf(S("select count(*) from org_params")).toInt(), 1);
    const TObjectID unn = valueOf(S("select org_params_id from org_params where kod = 'UNN'")).toLongLong();

    auto s = testfx::openNode<TFormOrgParamsAndTree>(6117);
    ASSERT_TRUE(s);
    ScriptedUi ui;
    s->aInsert->trigger();
    ASSERT_TRUE(s->FDataset->Editing());
    s->aSave->trigger();
    // The refused row is not cancelled this time: the two choices below go into it, and the second
    // save succeeds.
    EXPECT_EQ(ui.messages(), QStringList{S("Запись не заполнена.")});
    ui.choices = {QVariant(qint64(tenants)), QVariant(qint64(unn))};
    GridColumnSet *cols = s->Grid->columns();
    const int row = s->FDataset->CurrentRow();
    // The row is asked from the dataset because the new record is the one being filled. The group
    // is chosen first, in the order of the prepared answers.
    emit s->Grid->editButtonClicked(row, cols->indexOf(S("OrgTree.Name")), 0);
    emit s->Grid->editButtonClicked(row, cols->indexOf(S("OrgParams.Kod")), 0);
    s->aSave->trigger();
    session->Commit();
    EXPECT_EQ(valueOf(S("select count(*) from org_params_and_tree where org_tree_id = %1 and org_params_id = %2")
                          .arg(tenants)
                          .arg(unn))
                  .toInt(),
              1);
    // The chosen type and parameter show by name.
    GridDataController *c = s->Grid->controller();
    // The row is read after saving, from the source, to show that the names follow the ids chosen.
    const int at = c->focusedSourceRow();
    ASSERT_GE(at, 0);
    const std::pair<const char *, const char *> shown[] = {
        {"OrgTree.Name", "Арендаторы"}, {"OrgParams.Kod", "UNN"}, {"OrgParams.NameRus", "УНП"}};
    for (const auto &[field, text] : shown)
        EXPECT_EQ(c->sourceDisplayText(at, cols->indexOf(S(field))), S(text)) << field;
}

TEST_F(OrgDialog, TheMembersFrameAddsChosenCounterpartiesAndTakesSelectedOnesOut)
{
    // The four start without groups, so every link counted below was made by the frame.
    const TObjectID a = addOrg("A"), b = addOrg("B"), c = addOrg("C"), d = addOrg("D");
    session->Commit();
    auto w = testfx::openNode<TFormOrgTree>(6004);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->FrameOrg);
    ASSERT_TRUE(locateRow(w.get(), "Name", S("Банки")));
    // "Окно режимов" shows the members of the current group.
    if (!w->Adapter->ShowItem->isChecked())
        w->Adapter->ShowItem->trigger();
    QApplication::processEvents();
    EXPECT_EQ(w->FrameOrg->TreeID, banks);
    // Counts the links in the table rather than the rows shown.
    const auto members = [&] {
        return valueOf(S("select count(*) from org_tree_ref where tree_id = %1").arg(banks)).toInt();
    };

    ScriptedUi ui;
    // An invalid value stands for a chooser closed without a choice.
    ui.choices = {QVariant()};
    w->FrameOrg->aInsert->trigger();
    EXPECT_EQ(members(), 0) << "a cancelled choice adds nothing";
    // With multiple selection the choice is a list of ids, one for each organisation to add.
    ui.choices = {QVariantList{qint64(a), qint64(b), qint64(c), qint64(d)}};
    w->FrameOrg->aInsert->trigger();
    ASSERT_EQ(ui.chooserCalls.size(), 2);
    EXPECT_EQ(ui.chooserCalls.at(1).listMode, 8);
    // The chooser is told which group the members are for, and in list mode 8 it lets several be
    // marked.
    EXPECT_EQ(ui.chooserCalls.at(1).modeValue.toLongLong(), banks);
    EXPECT_TRUE(ui.chooserCalls.at(1).multiSelect);
    EXPECT_EQ(members(), 4) << "committed by the frame";
    ui.choices = {QVariantList{qint64(a), qint64(b)}};
    w->FrameOrg->aInsert->trigger();
    // A and B are linked already, so the number stays 4 and does not become 6.
    EXPECT_EQ(members(), 4) << "a member chosen again stays one member";
    QApplication::processEvents();
    ASSERT_EQ(w->FrameOrg->FDataset->RecordCount(), 4);
    {
        // A member's city shows by name.
        TpdCity minsk(session);
        minsk.SetName(S("Минск"));
        minsk.Save();
        TpdOrg org(session);
        org.Load(a);
        org.SetCityID(minsk.GetID());
        org.Save();
        session->Commit();
        // The city was given to the organisation outside the window, so the frame must read its
        // rows again to show it.
        w->Adapter->RefreshDetail();
        QApplication::processEvents();
        GridView *g = w->FrameOrg->DBGrid;
        GridDataController *fc = g->controller();
        const int at = fc->findSourceRow(S("Name"), S("A"), false, false);
        ASSERT_GE(at, 0);
        EXPECT_EQ(fc->sourceDisplayText(at, g->columns()->indexOf(S("City.Name"))), S("Минск"));
    }

    // Without multiple selection only the current row goes; No keeps it.
    ui.answers = {UiButton::No};
    w->FrameOrg->aDelete->trigger();
    // The answer No leaves all four; the Yes below takes out only the current row, leaving three.
    EXPECT_EQ(members(), 4);
    EXPECT_EQ(ui.questions().last(), S("Удалить запис(и)ь?"));
    ui.answers = {UiButton::Yes};
    w->FrameOrg->aDelete->trigger();
    EXPECT_EQ(members(), 3);

    // Switches multiple selection on. The same delete action then works on all selected rows, and
    // the setting stays on for the check at the end.
    w->FrameOrg->pmMultiSelect->trigger();
    QApplication::processEvents();
    w->FrameOrg->DBGrid->controller()->selectAll();
    ui.answers = {UiButton::Yes};
    w->FrameOrg->aDelete->trigger();
    EXPECT_EQ(members(), 0) << "one question takes every selected row out";
    // Taking a member out deletes its link to the group and not the organisation.
    EXPECT_EQ(valueOf(S("select count(*) from org")).toInt(), 4) << "the counterparties stay";

    // Multiple selection is the user's setting: the next window has it as left.
    for (bool on : {true, false}) {
        // The old window is destroyed before the next one opens, so that the new one starts from
        // the setting left by it. The first pass finds it on and switches it off; the second finds
        // it off.
        w.reset();
        w = testfx::openNode<TFormOrgTree>(6004);
        ASSERT_TRUE(w && w->FrameOrg);
        EXPECT_EQ(w->FrameOrg->pmMultiSelect->isChecked(), on);
        EXPECT_EQ(w->FrameOrg->MultiRows(), on);
        if (on)
            w->FrameOrg->pmMultiSelect->trigger();
    }
}

} // namespace

namespace {

// The counterparty book of the task tree, shown; ModeValue set puts it in list mode 1.
std::unique_ptr<TFormOrg> openOrgBook(TDMSession *Session, const QVariant &Group = QVariant())
{
    TpdTree *node = FindTreeNode(6001);
    EXPECT_TRUE(node);
    if (!node)
        return nullptr;
    std::unique_ptr<TFormOrg> w;
    if (Group.isValid()) {
        // The window keeps a pointer to the parameters after this function has returned, so they
        // are static. Each call resets them, and therefore one such window at a time is expected.
        static TParamsCxGrid params;
        params = TParamsCxGrid();
        params.Session = Session;
        params.Tree = node;
        params.ListMode = 1;
        params.ModeValue = Group;
        // With this the list commits by itself after its changes. The tests roll back before
        // reading to make sure of it.
        params.AutoCommit = true;
        w = std::make_unique<TFormOrg>(nullptr, S("DEF"));
        w->SetParams(&params);
    } else {
        // Without a group the book is made as the task tree makes it, from the form class of its
        // node. If another class is registered there, the cast gives null and the check below
        // reports it.
        w.reset(qobject_cast<TFormOrg *>(GetTreeNodeFormClass(node)->CreateMDI(nullptr, node, QString())));
    }
    EXPECT_TRUE(w);
    if (w) {
        w->resize(760, 400);
        w->show();
        QApplication::processEvents();
    }
    return w;
}

// Typed as a user types, letter by letter (QTest's key clicks know no Cyrillic).
void typeText(QWidget *Edit, const QString &Text)
{
    // The letter travels as the text of the event, with 0 for the key, because a Cyrillic letter
    // has no key code in the test library. sendEvent returns after the event is handled, so the
    // events can live on the stack.
    for (const QChar ch : Text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(Edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(Edit, &release);
    }
}

// The next counterparty dialog that shows, however deep the event loop: Act runs on it.
class OrgDlgWatcher
{
public:
    explicit OrgDlgWatcher(std::function<void(TFormOrgDlg &)> Act) : m_act(std::move(Act))
    {
        // The call that opens a modal dialog does not return until it closes, so the test cannot
        // act on it in line. A timer goes on firing inside the dialog's own event loop. The
        // watcher must therefore be made before the action is triggered.
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Any other modal window is passed over, and the timer simply tries again 10 ms later.
            auto *d = qobject_cast<TFormOrgDlg *>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            // Stopped before Act runs: Act may run an event loop itself, and the timer would
            // otherwise start it a second time on the same dialog.
            m_timer.stop();
            ++shown;
            QApplication::setActiveWindow(d);
            m_act(*d);
            // Act is expected to close the dialog. If it does not, the opening call would never
            // return, so the failure is recorded and the dialog closed by force. The qualified
            // call goes straight to QDialog, past any override and its checks.
            if (d->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                d->QDialog::done(0);
            }
        });
        m_timer.start();
    }
    // Stays 0 if no dialog came and becomes 1 when one did; the timer is never started again.
    int shown = 0;

private:
    std::function<void(TFormOrgDlg &)> m_act;
    // Declared after m_act and so destroyed before it: no timeout can come once the function is
    // gone. The timer also keeps the watcher from being copied, which its captured this requires.
    QTimer m_timer;
};

} // namespace

// What a user does: opens the book from the tree, adds a counterparty with its
// account and a parameter in its dialog, finds it by typing, edits and deletes it.
TEST_F(OrgDialog, TheBookAddsEditsAndDeletesCounterpartiesThroughTheirDialog)
{
    param("INN", "ИНН", {tenants});
    // The group both asks for INN and keeps accounts, so checking it in the dialog brings the
    // parameter row and the bank page together.
    TpdOrgTree keeping(session);
    keeping.Load(tenants);
    keeping.SetSettAccount(1);
    keeping.Save();
    session->Commit();
    auto w = openOrgBook(session);
    ASSERT_TRUE(w);

    {
        OrgDlgWatcher add([&](TFormOrgDlg &d) {
            EXPECT_EQ(QApplication::focusWidget(), d.edName) << "the short name is typed first";
            typeText(d.edName, S("ромашка плюс"));
            EXPECT_EQ(d.edName->text(), S("РОМАШКА ПЛЮС")) << "typed in upper case";
            row(&d, "Арендаторы")->setCheckState(1, Qt::Checked);
            // A failed ASSERT leaves only this function. OK is then not clicked, and the watcher
            // closes the dialog instead.
            ASSERT_TRUE(d.BankPageVisible());
            // The apostrophe goes all the way to the stored value, as the check after saving
            // shows.
            type(&d, "INN", "190'01");
            TFrameBankParams *f = d.FrameBankParams1;
            f->aInsert->trigger();
            GridDataController *c = f->DBGrid->controller();
            EXPECT_TRUE(c->setValue(c->focusedRow(), f->DBGrid->columns()->indexOf(S("BankAcc")), S("BY20 0001")));
            f->FDataset->Post();
            QDir().mkpath(S("looks"));
            EXPECT_TRUE(d.grab().save(S("looks/org_dialog.png")));
            d.PageControlLine->setCurrentWidget(f);
            EXPECT_TRUE(d.grab().save(S("looks/org_dialog_accounts.png")));
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
        });
        // Returns only after the dialog has been closed, so everything in the function above has
        // run by the next line.
        w->aInsert->trigger();
        EXPECT_EQ(add.shown, 1) << "Add opens the counterparty dialog";
    }
    // The query gives 0 when there is no such row, and the next check relies on that.
    const TObjectID id = valueOf(S("select org_id from org where name = 'РОМАШКА ПЛЮС'")).toLongLong();
    ASSERT_NE(id, 0) << "committed by the list";
    EXPECT_EQ(w->CurrentRowID(), id) << "the new row is current";
    EXPECT_EQ(checkGridSource(w->GridModel()), QStringList()) << "one field a property, Kod included";
    if (!w->ParamsAdapter->ShowItem->isChecked())
        w->ParamsAdapter->ShowItem->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(S("looks/org_list.png")));
    EXPECT_EQ(valueCodes(id), QStringList{S("INN=190'01")});
    EXPECT_EQ(valueOf(S("select org_id from org_bank_acc where bank_acc = 'BY20 0001'")).toLongLong(), id);
    EXPECT_EQ(linkedNodes(id), sorted({root, tenants}));

    // A picker resolves the beginning of the name.
    EXPECT_EQ(GetRefBookID(6001, 9, S("ромаш"), 0, QVariant(), QString(), false), id);

    {
        OrgDlgWatcher edit([&](TFormOrgDlg &d) {
            EXPECT_EQ(d.edName->text(), S("РОМАШКА ПЛЮС"));
            type(&d, "INN", "190002");
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
        });
        w->Grid->setFocus();
        w->aEdit->trigger();
        EXPECT_EQ(edit.shown, 1);
    }
    // If the list had not committed the edit, this would bring back "190'01".
    session->Rollback();
    EXPECT_EQ(valueCodes(id), QStringList{S("INN=190002")}) << "the edit is committed";

    ScriptedUi ui;
    // Two answers are ready in case a second question follows; the test demands only that at least
    // one is asked.
    ui.answers = {UiButton::Yes, UiButton::Yes};
    w->aDelete->trigger();
    EXPECT_FALSE(ui.questions().isEmpty()) << "the delete is asked first";
    // As after the edit, an uncommitted delete would be undone here, and the rows would be counted
    // again. The account must have gone together with its organisation.
    session->Rollback();
    EXPECT_EQ(valueOf(S("select count(*) from org where org_id = %1").arg(id)).toInt(), 0);
    EXPECT_EQ(valueOf(S("select count(*) from org_bank_acc where bank_acc = 'BY20 0001'")).toInt(), 0);
}

// Only the modes whose value is a group make a new organisation join it; a
// country (mode 11) or an organisation (mode 100) is no group, whatever its number.
TEST_F(OrgDialog, ANewOrganisationJoinsTheModeValueOnlyWhereItIsAGroup)
{
    session->Commit();
    // All four modes get the same number, the id of "Банки". Only the mode tells whether it is a
    // group; the root is joined in any case.
    const struct
    {
        int mode;
        QList<TObjectID> joined;
    } cases[] = {{1, {root, banks}}, {3, {root, banks}}, {11, {root}}, {100, {root}}};
    for (const auto &c : cases) {
        // Declared before the window, which holds a pointer to it, and so destroyed after it.
        TParamsCxGrid params;
        params.Session = session;
        params.Tree = FindTreeNode(6001);
        params.ListMode = c.mode;
        params.ModeValue = qint64(banks);
        params.AutoCommit = true;
        auto w = std::make_unique<TFormOrg>(nullptr, S("DEF"));
        w->SetParams(&params);
        w->show();
        QApplication::processEvents();
        // A name of its own for each mode, so that the query finds the organisation of this pass.
        const QString name = S("NEW%1").arg(c.mode);
        OrgDlgWatcher add([&](TFormOrgDlg &d) {
            QTest::keyClicks(d.edName, name);
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
        });
        w->aInsert->trigger();
        ASSERT_EQ(add.shown, 1) << "mode " << c.mode;
        const TObjectID id = valueOf(S("select org_id from org where name = '%1'").arg(name)).toLongLong();
        ASSERT_NE(id, 0) << "mode " << c.mode;
        EXPECT_EQ(linkedNodes(id), sorted(c.joined)) << "mode " << c.mode;
    }
}

// A unique value another organisation holds: the user switches to that one,
// even though the list (one group's) did not show it, and it opens for editing.
TEST_F(OrgDialog, SwitchingToTheHolderOfAUniqueValueMakesItCurrentAndOpensIt)
{
    // The parameter is unique in both groups, so the value of an organisation in one must be found
    // while adding to the other.
    const TObjectID unn = param("UNN", "УНП", {tenants, banks}, 0, 11, "", "", 0, 1);
    const TObjectID holder = addOrg("HOLDER", {root, banks});
    addValue(holder, unn, S("777"));
    session->Commit();
    auto w = openOrgBook(session, qint64(tenants));
    ASSERT_TRUE(w);
    // Makes sure of the starting point: the holder cannot be reached by merely moving within this
    // list.
    EXPECT_FALSE(w->LocateValue(S("ID"), holder)) << "the group's list does not show it";

    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    QString reopened;
    // Act on the first dialog. The question about the unique value comes while OK is being clicked
    // and is answered by the prepared Yes.
    OrgDlgWatcher add([&](TFormOrgDlg &d) {
        EXPECT_EQ(linkedNodes(d.Org()->GetID()), sorted({root, tenants})) << "a new one joins the list's group";
        QTest::keyClicks(d.edName, S("newcomer"));
        type(&d, "UNN", "777");
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    // The holder's dialog comes next.
    QTimer second;
    second.setInterval(10);
    QObject::connect(&second, &QTimer::timeout, [&] {
        // While add.shown is 0 the first dialog has not been met, so this timer leaves it to the
        // watcher and waits for the one after it.
        auto *d = qobject_cast<TFormOrgDlg *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || add.shown == 0)
            return;
        second.stop();
        // The name is copied at once, because the dialog no longer exists when the check is made.
        reopened = d->edName->text();
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    second.start();
    // One Add carries both dialogs: the newcomer's ends with the switch, the holder's opens after
    // it, and the call returns when that one is cancelled.
    w->aInsert->trigger();
    EXPECT_EQ(ui.questions(), QStringList{S("Параметр УНП не уникален.\r\nПерейти на данную организацию?")});
    EXPECT_EQ(reopened, S("HOLDER"));
    EXPECT_EQ(w->CurrentRowID(), holder);
    // The typed name was turned into capitals, so this is the name to look for; the abandoned
    // organisation leaves no row.
    EXPECT_EQ(valueOf(S("select count(*) from org where name = 'NEWCOMER'")).toInt(), 0);
    // The holder was in "Банки" only. The link to the list's group is kept although its dialog was
    // cancelled.
    EXPECT_TRUE(linkedNodes(holder).contains(tenants)) << "linked to the user's groups";
}

// Duplicates: "Добавить" of the link menu marks the chosen organisation as
// the current one's duplicate, and the duplicate keeps no values of its own.
TEST_F(OrgDialog, AnOrganisationMarkedAsADuplicateLosesItsValues)
{
    const TObjectID unn = param("UNN", "УНП", {tenants});
    const TObjectID main = addOrg("MAIN", {root, tenants});
    const TObjectID copy = addOrg("MAIN COPY", {root, tenants});
    // Only the copy has a value, so that its loss can be seen.
    addValue(copy, unn, S("1"));
    session->Commit();
    auto w = openOrgBook(session);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->LocateValue(S("ID"), main));
    ScriptedUi ui;
    ui.choices = {QVariant(qint64(copy))};
    // The direction is the opposite of the button in the dialog: there the chosen organisation is
    // the main one, here the current one is main and the chosen one gets the link to it.
    w->pmAddLink->trigger();
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls.at(0).listMode, 100);
    // What is read after the rollback was committed by the list itself.
    session->Rollback();
    EXPECT_EQ(valueOf(S("select link_id from org where org_id = %1").arg(copy)).toLongLong(), main);
    EXPECT_TRUE(valueCodes(copy).isEmpty());
    EXPECT_EQ(valueCodes(main), QStringList{}) << "the main one is untouched";
}

// "Окно режимов": the values of the current organisation, read-only, follow the cursor.
TEST_F(OrgDialog, TheParametersOfTheCurrentOrganisationShowBesideTheList)
{
    const TObjectID unn = param("UNN", "УНП", {tenants});
    const TObjectID first = addOrg("FIRST", {root, tenants});
    const TObjectID second = addOrg("SECOND", {root, tenants});
    // Different values of one parameter, so the text alone tells whose values are shown.
    for (auto [org, value] : {std::pair{first, "100"}, std::pair{second, "200"}})
        addValue(org, unn, S(value));
    session->Commit();
    auto w = openOrgBook(session);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->ParamsAdapter && w->FrameOrgParams);
    // The panel's state may already be on, and triggering would then switch it off.
    if (!w->ParamsAdapter->ShowItem->isChecked())
        w->ParamsAdapter->ShowItem->trigger();
    // Reads the panel as "caption=value". Events are handled first, since the panel may follow the
    // cursor only through them. Rows are taken in the order shown and turned into source rows,
    // which the text function expects.
    const auto shown = [&] {
        QApplication::processEvents();
        TFrameBaseGrid *f = w->FrameOrgParams;
        GridDataController *c = f->DBGrid->controller();
        QStringList out;
        for (int r = 0; r < c->dataRowCount(); ++r)
            out << c->sourceDisplayText(c->sourceRowAt(r), f->DBGrid->columns()->indexOf(S("OrgParams.NameRus"))) + S("=")
                       + c->sourceDisplayText(c->sourceRowAt(r), f->DBGrid->columns()->indexOf(S("Fvalue")));
        return out;
    };
    ASSERT_TRUE(w->LocateValue(S("ID"), first));
    EXPECT_EQ(shown(), QStringList{S("УНП=100")});
    ASSERT_TRUE(w->LocateValue(S("ID"), second));
    EXPECT_EQ(shown(), QStringList{S("УНП=200")});
    EXPECT_TRUE(w->FrameOrgParams->ReadOnly()) << "shown, not edited, beside the list";
}

// The head's country and city: the cities offered follow the country chosen, and both are stored.
TEST_F(OrgDialog, TheHeadOffersTheCitiesOfTheChosenCountry)
{
    // Cities and countries are not wiped by SetUp, and leftovers would show in the lists compared
    // below. Cities go first because they point to countries; the organisations are already gone.
    wipe({"city", "country"});
    const auto country = [&](const char *Name, const char *Kod) {
        TpdCountry c(session);
        c.SetName(S(Name));
        c.SetKod(S(Kod));
        c.Save();
        return c.GetID();
    };
    const auto city = [&](const char *Name, TObjectID Country) {
        TpdCity c(session);
        c.SetName(S(Name));
        c.SetCountryID(Country);
        c.Save();
        return c.GetID();
    };
    const TObjectID france = country("Франция", "FR"), italy = country("Италия", "IT");
    const TObjectID paris = city("Париж", france);
    city("Ницца", france);
    const TObjectID rome = city("Рим", italy);
    city("Милан", italy);
    const TObjectID org = addOrg("ALFA", {root});
    // Written straight into the table before the organisation is loaded, so the dialog opens with
    // both already set.
    exec(S("update org set country_id = %1, city_id = %2 where org_id = %3").arg(france).arg(paris).arg(org));
    session->Commit();
    // Column 1 of the lookup's list holds the name. The result is sorted, so the expected lists
    // are given in alphabetical order.
    const auto listed = [](TqdlDBLookupEdit *E) {
        QStringList out;
        for (int r = 0; r < E->List().rowCount(); ++r)
            out << E->List().value(r, 1).toString();
        out.sort();
        return out;
    };

    TpdOrg o(session);
    o.Load(org);
    auto d = openDlg(&o, emEdit);
    d->activateWindow();
    // The lists react to focus, and focus events come only to an active window, so the test waits
    // for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    EXPECT_EQ(d->edCountry->Combo()->currentText(), S("Франция"));
    // Opening the drop-down has the list filled; Escape closes it without changing the choice.
    QTest::mouseClick(d->edCity->Combo(), Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(listed(d->edCity), (QStringList{S("Ницца"), S("Париж")}));

    // Италия comes before Франция; leaving the field brings Italy's cities.
    QTest::mouseClick(d->edCountry->Combo(), Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(listed(d->edCountry), (QStringList{S("Италия"), S("Франция")}));
    // The closed drop-down had been a window of its own, so the dialog is made active again before
    // keys are sent.
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    d->edCountry->Combo()->setFocus();
    QTest::keyClick(d->edCountry->Combo(), Qt::Key_Up);
    EXPECT_EQ(d->edCountry->Combo()->currentText(), S("Италия"));
    // The cities follow when the country field is left, not with the key press, so the focus is
    // moved before they are read.
    d->edName->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(listed(d->edCity), (QStringList{S("Милан"), S("Рим")}));
    QComboBox *cities = d->edCity->Combo();
    cities->setFocus();
    QTest::keyClick(cities, Qt::Key_Home);
    // The city is reached by keys, as a user would: from the first row, Down once for each row
    // above "Рим". If the city were missing, findText would give -1, no key would be sent and the
    // next check would fail.
    for (int i = 0; i < cities->findText(S("Рим")); ++i)
        QTest::keyClick(cities, Qt::Key_Down);
    EXPECT_EQ(cities->currentText(), S("Рим"));
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    // The test does not save the organisation itself; the country and city found below were stored
    // by the dialog on OK.
    session->Commit();
    EXPECT_EQ(valueOf(S("select country_id from org where org_id = %1").arg(org)).toLongLong(), italy);
    EXPECT_EQ(valueOf(S("select city_id from org where org_id = %1").arg(org)).toLongLong(), rome);
}

// A parameter naming no book by number: its row button says so and the dialog goes on.
TEST_F(OrgDialog, ARowButtonOfAParameterWithoutABookNumberIsRefusedWithAMessage)
{
    // The part before the semicolon should be the number of a book, as in "6001;Name"; "banks" is
    // not one.
    param("BAD", "Плохой", {tenants}, 0, 2, "banks;Name");
    const TObjectID org = addOrg("EPSILON", {root, tenants});
    session->Commit();
    TpdOrg o(session);
    o.Load(org);
    auto d = openDlg(&o, emEdit);
    ScriptedUi ui;
    auto *button = d->cxVGridParams->findChild<QToolButton *>(S("btParam_BAD"));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    // The setting is checked before any chooser opens, which is why no choice is prepared.
    EXPECT_TRUE(ui.chooserCalls.isEmpty());
    EXPECT_EQ(ui.messages(), QStringList{S("Неверный справочник параметра: banks;Name")});
    EXPECT_TRUE(d->isVisible());
}
