// The detail frames of counterparties on a real database, in a host window
// and driven through their grids and commands: a bank found by a typed name
// or code, the choosers of the account's columns, parameter values chosen
// from the book their parameter names and locked where the host allows it,
// and the filter frame of responsible persons.
#include "books_ui_fixture.h"
#include "dataset_model.h"
#include "form_services_ui.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_editors.h"
#include "grid_view.h"
#include "refbooks_ui_register.h"
#include "sprstd_filter_frames.h"
#include "sprstd_frame_bank_params.h"
#include "sprstd_frame_org_params.h"
#include "sprstd_frame_org_params2.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_org.h"
#include "sprstd_pd_people.h"
#include "sys_helpers.h"
#include "sys_tree.h"
#include "ui_service.h"
#include "utf8_text.h"
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// The database is built once per suite, while rows are renewed per test: SetUp wipes the tables
// before each one. The helpers save through the fixture's session without committing, so a test
// calls session->Commit() once its rows are in place, before it opens a frame.
class OrgFrames : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                      &TpdCity::staticMetaObject, &TpdOrgParams::staticMetaObject, &TpdOrgTree::staticMetaObject,
                      &TpdOrg::staticMetaObject, &TpdOrgTreeRef::staticMetaObject,
                      &TpdOrgParamsAndTree::staticMetaObject, &TpdOrgParamsValues::staticMetaObject,
                      &TpdBanks::staticMetaObject, &TpdOrgBankAcc::staticMetaObject, &TpdPeople::staticMetaObject,
                      &TpdPdr::staticMetaObject, &TpdPost::staticMetaObject, &TpdEmployes::staticMetaObject});
        registerFormsUiModule();
        registerRefbooksUiModule();
        std::unique_ptr<TSDSession> s(open());
        testfx::addAdministrator(s.get());
        // These are the book numbers the tests later expect in chooserCalls, such as 6021 for
        // banks. A node is added only when the tree has none with that number, so an existing one
        // is not doubled.
        for (const auto &[num, form] : {std::pair{6001, "TFormOrg"}, std::pair{6003, "TFormMol"},
                                        std::pair{6009, "TFormCurrency"}, std::pair{6021, "TFormBanks"},
                                        std::pair{6028, "TFormCity"}})
            if (!FindRefBookNode(num))
                testfx::addNode(s.get(), num, S(form));
        // This session is local to the suite's setup, so the nodes are committed before it is
        // disconnected; the tests work through the fixture's own session.
        s->Commit();
        s->Disconnect();
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        // Tables that hold references come before the tables they point to: accounts before banks,
        // values before parameters, employees before people, and org last. Currency and city are
        // not in the list, so a test should not count on those being empty.
        wipe({"org_bank_acc", "bank", "org_params_values", "org_params", "employes", "people", "org"});
        login(QStringLiteral("Chief"));
        LoadTaskTree();
    }

    TObjectID addOrg(const char *Name)
    {
        TpdOrg o(session);
        o.SetName(S(Name));
        o.Save();
        return o.GetID();
    }
    TObjectID addBank(const char *Kod, const char *Name)
    {
        TpdBanks b(session);
        b.SetKod(S(Kod));
        b.SetName(S(Name));
        b.Save();
        return b.GetID();
    }
    // Book is either empty, for a value typed by hand, or a book number and a field name joined by
    // a semicolon, as in "6001;Name".
    TObjectID addParam(const char *Kod, const char *Caption, const char *Book, int Order)
    {
        TpdOrgParams p(session);
        p.SetKod(S(Kod));
        p.SetNameRus(S(Caption));
        p.SetParameter(S(Book));
        p.SetOrderNum(Order);
        p.Save();
        return p.GetID();
    }
    // Only the text of the value is set here. The identifier of a chosen record, fvalue_id, is
    // left alone, so such a row starts out as one not yet chosen from a book.
    TObjectID addValue(TObjectID Org, TObjectID Param, const char *Value)
    {
        TpdOrgParamsValues v(session);
        v.SetOrgID(Org);
        v.SetOrgParamsID(Param);
        v.SetFvalue(S(Value));
        v.Save();
        return v.GetID();
    }

    // The frame in a window of its own, shown.
    template <class F> F *host(QWidget &Window)
    {
        // The window is the frame's parent and deletes it, so callers keep the returned pointer no
        // longer than their QWidget lives.
        auto *frame = new F(&Window);
        (new QVBoxLayout(&Window))->addWidget(frame);
        Window.resize(900, 300);
        Window.show();
        // Lets the pending show and layout events run before a test starts to drive the grid.
        QApplication::processEvents();
        return frame;
    }

    // Clicks button Button of the editor of the focused row's Column.
    static void clickCellButton(TFrameBaseGrid *Frame, const char *Column, int Button)
    {
        // The click acts on the focused column, so the column is focused before the editor is
        // opened. ASSERT_TRUE needs a void function and leaves only this helper when it fails; the
        // calling test goes on and shows the failure in its later checks.
        GridView *g = Frame->DBGrid;
        g->setFocusedColumn(g->columns()->indexOf(S(Column)));
        ASSERT_TRUE(g->showEditor()) << Column;
        auto *edit = qobject_cast<GridButtonEdit *>(g->activeEditor());
        ASSERT_TRUE(edit && edit->button(Button)) << Column;
        edit->button(Button)->click();
        QApplication::processEvents();
        // Closes the editor without taking its text, so what the tests then find in the row is
        // what the button's click wrote there.
        g->cancelEditor();
    }
};

// Each case starts from an account at bank B1 and types into the bank's code
// or name; several matches are chosen from the bank book in the frame's mode.
TEST_F(OrgFrames, ATypedBankNameOrCodeFindsTheBankOfTheAccount)
{
    const TObjectID b1 = addBank("B1", "АЛЬФА"), b2 = addBank("B2", "БЕТА"), b20 = addBank("B20", "БЕТА ПЛЮС");
    addBank("Q'1", "О'БРАЙЕН");
    const TObjectID org = addOrg("ORG");
    session->Commit();

    // One row per typed text. "альф" matches only АЛЬФА, so no chooser opens; "бета" matches БЕТА
    // and БЕТА ПЛЮС, and "b2" matches both B2 and B20, so the choice is asked for. "B20" fits a
    // single code. An unknown name leaves the account without a bank (0), whereas an unknown code
    // keeps the previous one, b1.
    struct Case
    {
        const char *column, *text;
        TObjectID choose; // answered by the chooser; 0: none is asked
        TObjectID bank;
        // Null means that no message may appear at all.
        const char *message;
        // The list mode the chooser is expected to open in, 3 after a name and 2 after a code; it
        // is compared only when choose is set.
        int mode;
    } cases[] = {
        {"Bank.Name", "альф", 0, b1, nullptr, 0},
        {"Bank.Name", "нет ' такого", 0, 0, "Банк нет ' такого не найден", 0},
        {"Bank.Name", "о'бр", 0, 0, nullptr, 0}, // the quote is a bound value's: the bank is found
        {"Bank.Name", "бета", b20, b20, nullptr, 3},
        {"Bank.Kod", "b2", b2, b2, nullptr, 2},
        {"Bank.Kod", "B20", 0, b20, nullptr, 0},
        {"Bank.Kod", "X9", 0, b1, "Банк с кодом X9 не найден", 0},
    };
    // The identifier is read back by code, with the quote doubled for the SQL literal. The third
    // case is declared with bank 0 and gets its real value on the next line, so index 2 has to
    // follow that case if the table is reordered.
    const TObjectID quoted = valueOf(S("select bank_id from bank where kod = 'Q''1'")).toLongLong();
    cases[2].bank = quoted;

    QWidget window;
    auto *f = host<TFrameBankParams>(window);
    // The test owns the list and hands the frame a plain pointer to it.
    std::unique_ptr<TpdOrgBankAccList> accounts(TpdOrgBankAccList::CreateByOrgId(session, org));
    f->OrgID = org;
    f->SetList(accounts.get());
    f->aInsert->trigger();
    ASSERT_TRUE(f->FDataset->Editing());
    auto *acc = qobject_cast<TpdOrgBankAcc *>(f->CurrentObject());
    ASSERT_TRUE(acc);
    EXPECT_EQ(acc->OrgId(), org);
    GridDataController *c = f->DBGrid->controller();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        // All cases share one row that stays in edit, so the bank is put back to b1 before each;
        // otherwise the outcome of one case would leak into the next, and "X9" could not show that
        // the old bank is kept.
        f->FDataset->FieldByName(S("BankId"))->SetValue(qint64(b1));
        // A new script per case starts with no recorded messages or chooser calls, so the counts
        // below belong to this text alone.
        ScriptedUi ui;
        if (k.choose)
            ui.choices = {QVariant(qint64(k.choose))};
        // The text goes in through the grid's controller, as a typed value would. It is accepted
        // even when no bank is found: the failure shows in the message and in BankId, not in the
        // result.
        ASSERT_TRUE(c->setValue(c->focusedRow(), f->DBGrid->columns()->indexOf(S(k.column)), S(k.text)));
        EXPECT_EQ(acc->BankId(), k.bank);
        EXPECT_EQ(ui.messages(), k.message ? QStringList{S(k.message)} : QStringList());
        EXPECT_TRUE(ui.questions().isEmpty());
        // Stops the test here on a wrong count, because at(0) below needs a recorded call.
        ASSERT_EQ(ui.chooserCalls.size(), k.choose ? 1 : 0);
        if (k.choose) {
            EXPECT_EQ(ui.chooserCalls.at(0).book, 6021);
            EXPECT_EQ(ui.chooserCalls.at(0).listMode, k.mode);
            EXPECT_EQ(ui.chooserCalls.at(0).modeValue.toString(), S(k.text));
        }
    }
    EXPECT_EQ(valueOf(S("select count(*) from bank where kod = 'X9'")).toInt(), 0) << "a missing code adds no bank";
    // The last case left the account at b1, so the cell shows that bank's name again and the post
    // below saves b1. A case added after "X9" would change what these closing checks should
    // expect.
    EXPECT_EQ(c->sourceDisplayText(c->sourceRowAt(c->focusedRow()), f->DBGrid->columns()->indexOf(S("Bank.Name"))),
              S("АЛЬФА"));

    f->FDataset->FieldByName(S("BankAcc"))->SetValue(S("40702"));
    f->FDataset->Post();
    session->Commit();
    EXPECT_EQ(valueOf(S("select bank_id from org_bank_acc where bank_acc = '40702'")).toLongLong(), b1);
    EXPECT_EQ(valueOf(S("select kod from bank where bank_id = %1").arg(b1)).toString(), S("B1"))
        << "typing never renames the bank";
}

// The buttons of the currency, the bank and the correspondent bank choose
// from their books into the row, the city's into the row's bank, saved with
// the row; copying a row is offered.
TEST_F(OrgFrames, TheAccountsColumnButtonsChooseIntoTheRow)
{
    const TObjectID b1 = addBank("B1", "АЛЬФА"), b2 = addBank("B2", "БЕТА");
    const TObjectID org = addOrg("ORG");
    TpdCurrency usd(session);
    usd.SetKod(S("USD"));
    usd.SetName(S("Доллар"));
    usd.Save();
    TpdCity minsk(session);
    minsk.SetName(S("Минск"));
    minsk.Save();
    session->Commit();

    QWidget window;
    auto *f = host<TFrameBankParams>(window);
    EXPECT_TRUE(f->aCopy->isEnabled());
    std::unique_ptr<TpdOrgBankAccList> accounts(TpdOrgBankAccList::CreateByOrgId(session, org));
    f->OrgID = org;
    f->SetList(accounts.get());
    f->aInsert->trigger();
    auto *acc = qobject_cast<TpdOrgBankAcc *>(f->CurrentObject());
    ASSERT_TRUE(acc);

    ScriptedUi ui;
    // The answers are used up in the order of the clicks below: currency, bank b2, correspondent
    // bank b1, city. Moving a click means moving its answer.
    ui.choices = {QVariant(qint64(usd.GetID())), QVariant(qint64(b2)), QVariant(qint64(b1)),
                  QVariant(qint64(minsk.GetID()))};
    clickCellButton(f, "Currency.Kod", 0);
    clickCellButton(f, "Bank.Name", 0);
    clickCellButton(f, "BankKorr.Name", 0);
    // The city goes to whichever bank the row holds at that moment, so this click follows the
    // choice of b2; that is why b2 is the bank with the new city_id at the end.
    clickCellButton(f, "Bank.City.Name", 0);
    ASSERT_EQ(ui.chooserCalls.size(), 4);
    EXPECT_EQ(ui.chooserCalls.at(0).book, 6009);
    EXPECT_EQ(ui.chooserCalls.at(1).book, 6021);
    EXPECT_EQ(ui.chooserCalls.at(2).book, 6021);
    EXPECT_EQ(ui.chooserCalls.at(2).listMode, 1);
    EXPECT_EQ(ui.chooserCalls.at(3).book, 6028);
    EXPECT_EQ(acc->CurrencyId(), usd.GetID());
    EXPECT_EQ(acc->BankId(), b2);
    EXPECT_EQ(acc->BankKorrId(), b1);
    GridDataController *c = f->DBGrid->controller();
    // The focused row is a position in the view, so it is mapped to a source row before the text
    // is read.
    const auto shown = [&](const char *Column) {
        return c->sourceDisplayText(c->sourceRowAt(c->focusedRow()), f->DBGrid->columns()->indexOf(S(Column)));
    };
    EXPECT_EQ(shown("Currency.Kod"), S("USD"));
    EXPECT_EQ(shown("Bank.Kod"), S("B2"));
    EXPECT_EQ(shown("BankKorr.Name"), S("АЛЬФА"));
    EXPECT_EQ(shown("Bank.City.Name"), S("Минск"));

    f->FDataset->FieldByName(S("BankAcc"))->SetValue(S("40817"));
    // One post has to reach two tables: the account's row with its bank and currency, and the
    // city_id of the bank chosen in it.
    f->FDataset->Post();
    session->Commit();
    EXPECT_EQ(valueOf(S("select bank_id from org_bank_acc where bank_acc = '40817'")).toLongLong(), b2);
    EXPECT_EQ(valueOf(S("select currency_id from org_bank_acc where bank_acc = '40817'")).toLongLong(), usd.GetID());
    EXPECT_EQ(valueOf(S("select city_id from bank where bank_id = %1").arg(b2)).toLongLong(), minsk.GetID());
}

// The list holds the values of the frame's organisation and parameter; the
// value button of a parameter naming a book writes the chosen record's field
// and identifier into its own row, after which the value is read-only.
TEST_F(OrgFrames, TheValueButtonWritesTheChosenRecordIntoItsRow)
{
    // Of the three values added below, one matches both the organisation and the parameter, and
    // each of the others differs in just one of them. A count of 1 after the refresh therefore
    // proves that both conditions are applied.
    const TObjectID alfa = addOrg("ALFA"), beta = addOrg("BETA"), agent = addOrg("AGENT ' ONE");
    const TObjectID byBook = addParam("AGENT", "Агент", "6001;Name", 1);
    const TObjectID plain = addParam("NOTE", "Заметка", "", 2);
    const TObjectID mine = addValue(alfa, byBook, "");
    addValue(alfa, plain, "x");
    addValue(beta, byBook, "");
    session->Commit();

    QWidget window;
    auto *f = host<TFrameOrgParams2>(window);
    f->FrameOrgID = alfa;
    f->FrameOrgParamID = byBook;
    f->aRefresh->trigger();
    ASSERT_EQ(f->FDataset->RecordCount(), 1);
    ASSERT_EQ(f->CurrentObject()->GetID(), mine);

    f->aEdit->trigger();
    ASSERT_TRUE(f->FDataset->Editing());
    // This is a copy of the column's settings, so it has to be read again after every change of
    // row state or parameter, as is done further down.
    GridColumn value = f->DBGrid->columns()->at(f->DBGrid->columns()->indexOf(S("Fvalue")));
    EXPECT_EQ(value.editorKind, GridEditorKind::Button);
    EXPECT_FALSE(value.readOnly);
    ScriptedUi ui;
    // One answer with two parts, in the order of the key field "ID;Name": the first ends up in
    // fvalue_id, the second in fvalue. The quote in the name checks that it survives the save.
    ui.choices = {QVariantList{qint64(agent), S("AGENT ' ONE")}};
    clickCellButton(f, "Fvalue", 0);
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls.at(0).book, 6001);
    EXPECT_EQ(ui.chooserCalls.at(0).keyField, S("ID;Name"));
    f->FDataset->Post();
    session->Commit();
    EXPECT_EQ(valueOf(S("select fvalue from org_params_values where org_params_values_id = %1").arg(mine)).toString(),
              S("AGENT ' ONE"));
    EXPECT_EQ(valueOf(S("select fvalue_id from org_params_values where org_params_values_id = %1").arg(mine)).toLongLong(),
              agent);

    f->aEdit->trigger();
    value = f->DBGrid->columns()->at(f->DBGrid->columns()->indexOf(S("Fvalue")));
    EXPECT_TRUE(value.readOnly) << "a value chosen from a book is not typed over";
    f->FDataset->Cancel();

    // Every organisation's values of the parameter, and a parameter without a book types its value.
    f->FrameOrgID = 0;
    // The frame's fields take effect on refresh. With organisation 0 only the parameter limits the
    // list, so the rows of ALFA and BETA for byBook are counted and the "x" of the other parameter
    // is not.
    f->aRefresh->trigger();
    EXPECT_EQ(f->FDataset->RecordCount(), 2);
    f->FrameOrgID = alfa;
    f->FrameOrgParamID = plain;
    f->aRefresh->trigger();
    ASSERT_EQ(f->FDataset->RecordCount(), 1);
    f->aEdit->trigger();
    value = f->DBGrid->columns()->at(f->DBGrid->columns()->indexOf(S("Fvalue")));
    // This parameter was added with an empty book, so the same column now offers a plain text
    // editor instead of a button.
    EXPECT_EQ(value.editorKind, GridEditorKind::Text);
    EXPECT_FALSE(value.readOnly);
    f->FDataset->Cancel();

    // Rows are neither added nor deleted.
    QTest::keyClick(f->DBGrid, Qt::Key_Insert);
    f->aInsert->trigger();
    f->aDelete->trigger();
    EXPECT_EQ(f->FDataset->RecordCount(), 1);
    EXPECT_FALSE(f->FDataset->Editing());
    session->Commit();
    // The three rows added at the start are still all there, counted in the table and not just in
    // the filtered list.
    EXPECT_EQ(valueOf(S("select count(*) from org_params_values")).toInt(), 3);
}

// "Check" locks a value only where the host allows closing; the name, the
// organisation and the owner are never typed into.
TEST_F(OrgFrames, ClosingIsChangedOnlyWhereTheHostAllowsIt)
{
    const TObjectID alfa = addOrg("ALFA");
    const TObjectID param = addParam("NOTE", "Заметка", "", 1);
    const TObjectID value = addValue(alfa, param, "x");
    session->Commit();

    QWidget window;
    auto *f = host<TFrameOrgParams2>(window);
    f->FrameOrgID = alfa;
    f->FrameOrgParamID = param;
    f->aRefresh->trigger();
    ASSERT_EQ(f->FDataset->RecordCount(), 1);
    GridView *g = f->DBGrid;
    const int check = g->columns()->indexOf(S("Check"));
    // Makes one full attempt at closing the value, from edit through Space to post and commit, and
    // returns the user stored in commit_user, which is empty while the value is not closed.
    const auto pressSpaceOnCheck = [&] {
        f->aEdit->trigger();
        g->setFocusedColumn(check);
        QTest::keyClick(g, Qt::Key_Space);
        f->FDataset->Post();
        session->Commit();
        return valueOf(S("select commit_user from org_params_values where org_params_values_id = %1").arg(value))
            .toString();
    };

    // The forbidden pass comes first on purpose of the data: the allowed pass leaves commit_user
    // filled in, and after that the check for an empty owner could not hold.
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        f->SetClosingAllowed(allowed);
        EXPECT_EQ(f->aDelete->isVisible(), allowed);
        EXPECT_EQ(g->columns()->at(check).tabStop, allowed);
        for (const char *name : {"Org.Name", "OrgParams.NameRus", "CommitUser"})
            EXPECT_TRUE(g->columns()->at(g->columns()->indexOf(S(name))).readOnly) << name;
        const QString owner = pressSpaceOnCheck();
        EXPECT_EQ(owner.isEmpty(), !allowed) << "closing names the user who closed";
    }
}

// The parameter values of one organisation: the parameter's name is not typed into.
TEST_F(OrgFrames, TheParametersFrameEditsValuesOnly)
{
    const TObjectID alfa = addOrg("ALFA");
    const TObjectID param = addParam("NOTE", "Заметка", "", 1);
    addValue(alfa, param, "x");
    session->Commit();
    // Declared before the window, so it is destroyed after it and outlives the frame that shows
    // its list of values.
    TpdOrg org(session);
    org.Load(alfa);

    QWidget window;
    auto *f = host<TFrameOrgParams>(window);
    f->SetList(org.ParamsValues());
    GridDataController *c = f->DBGrid->controller();
    const int name = f->DBGrid->columns()->indexOf(S("OrgParams.NameRus"));
    const int text = f->DBGrid->columns()->indexOf(S("Fvalue"));
    EXPECT_EQ(c->sourceDisplayText(c->sourceRowAt(0), name), S("Заметка"));
    f->aEdit->trigger();
    // The row is already in edit, so the refusal comes from the column itself; the next line shows
    // the same row accepting a new value.
    EXPECT_FALSE(c->setValue(0, name, S("Другое")));
    ASSERT_TRUE(c->setValue(0, text, S("y'z")));
    f->FDataset->Post();
    session->Commit();
    EXPECT_EQ(valueOf(S("select fvalue from org_params_values where org_id = %1").arg(alfa)).toString(), S("y'z"));
    EXPECT_FALSE(f->DBGrid->columns()->showBands());
}

// The persons chosen from the responsible persons' book are the filter's.
TEST_F(OrgFrames, TheMolFilterYieldsTheChosenPersons)
{
    QList<TObjectID> mols;
    for (const char *name : {"Иванов", "Петров"}) {
        TpdPeople p(session);
        p.SetName(S(name));
        p.Save();
        // Static, so the numbers keep growing across the loop and across repeated runs in one
        // process. The first run gives 810001 and 810002.
        static qint64 next = 810000;
        mols << ++next;
        // Inserted by SQL with an explicit id and is_mol set to 1.
        exec(S("insert into employes (id, people_id, is_mol) values (%1, %2, 1)").arg(mols.last()).arg(p.GetID()));
    }
    session->Commit();

    // This frame is used without a window and is never shown; triggering its action is enough to
    // run the choice.
    TFrameMolFilter frame;
    EXPECT_EQ(frame.gbSpr->title(), S("МОЛы"));
    EXPECT_TRUE(frame.GetIDList().isEmpty());
    ScriptedUi ui;
    // A single answer that carries both identifiers, as a chooser with multiple selection returns
    // them.
    ui.choices = {QVariantList{qint64(mols.at(0)), qint64(mols.at(1))}};
    frame.pmInsert->trigger();
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls.at(0).book, 6003);
    EXPECT_EQ(ui.chooserCalls.at(0).keyField, S("id"));
    EXPECT_TRUE(ui.chooserCalls.at(0).multiSelect);
    // The list comes in brackets and in the order of choice, "(810001,810002)" on a first run, and
    // the filter of the second choice below is built from the same text.
    EXPECT_EQ(frame.GetIDList(), S("(%1,%2)").arg(mols.at(0)).arg(mols.at(1)));
    EXPECT_EQ(frame.GetSelectedList()->Items(0)->metaObject(), &TpdMol::staticMetaObject);
    EXPECT_TRUE(frame.Changed);

    // The next choice leaves out the persons chosen already.
    ui.choices = {QVariant()};
    // The empty answer chooses nobody; this second call is made only to see which filter the
    // chooser receives.
    frame.pmInsert->trigger();
    ASSERT_EQ(ui.chooserCalls.size(), 2);
    EXPECT_EQ(ui.chooserCalls.at(1).filter, S("id not in (%1,%2)").arg(mols.at(0)).arg(mols.at(1)));
}

} // namespace
