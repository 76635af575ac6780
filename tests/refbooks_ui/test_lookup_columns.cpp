// The drop-down columns of the list windows on a real database: the bank
// accounts' currency and organisation and the countries' part of the world
// and location show the listed text of the row's key, and a row chosen in
// the drop-down (by the mouse or by typing) is written into the row and
// saved; accounts without a bank are grey.
#include "books_ui_fixture.h"
#include "forms_register.h"
#include "form_services_ui.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "refbooks_ui_register.h"
#include "sprstd_form_org_bank_acc.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_org.h"
#include "sprstd_std_books.h"
#include "sys_helpers.h"
#include "ui_service.h"
#include "utf8_text.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Opens real list windows from task-tree nodes and works their grids like a user: it puts a row
// into edit mode, opens a cell's drop-down, picks or types a value, saves, and compares the
// screen, the record object and the table. Records are added through the add helpers and committed
// before the window opens. The grid helpers depend on each other's state: openLookup works on the
// focused row, and its editor is then passed to listed, clickListRow or typeText. Enter must
// follow a choice before the record is checked. The last test calls the column setup directly.
const QColor Silver(0xC0, 0xC0, 0xC0);

// Holds the shared database preparation, helpers that add records, and helpers that act on the
// grid. Each test starts logged in, with the task tree loaded and the tables it fills emptied.
class LookupColumns : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                      &TpdCity::staticMetaObject, &TpdOrg::staticMetaObject, &TpdBanks::staticMetaObject,
                      &TpdOrgBankAcc::staticMetaObject});
        // The modules are registered before a test opens a node, because the nodes name their
        // windows by class name.
        registerFormsModule();
        registerFormsUiModule();
        registerRefbooksUiModule();
        std::unique_ptr<TSDSession> s(BooksTest::open());
        testfx::addAdministrator(s.get());
        // The numbers are the node keys that the tests later pass to openNode.
        testfx::addNode(s.get(), 6046, S("TFormOrgBankAcc"));
        testfx::addNode(s.get(), 6026, S("TFormCountry"));
        s->Commit();
        // This session serves the preparation alone; its rows are committed before it is
        // disconnected, so that each test's own session finds them.
        s->Disconnect();
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        // The links are emptied first, so that no country points at another record while the
        // tables are being cleared.
        exec(S("update country set link_id = null"));
        session->Commit();
        // Accounts go before the banks and organisations they refer to, and countries before the
        // generic entries that hold their part of the world and location.
        wipe({"org_bank_acc", "bank", "org", "city", "country", "base_nsi"});
        // The currency table is not emptied, just freed of the two codes used here, so tests
        // cannot expect an exact list of currencies.
        exec(S("delete from currency where kod in ('QQA', 'QQB')"));
        session->Commit();
        login(QStringLiteral("Chief"));
        LoadTaskTree();
    }

    template <class T> TObjectID add(const std::function<void(T &)> &Fill)
    {
        // Fill sets the fields on a new record before it is saved, and the key is read afterwards.
        // Nothing is committed here, so a test can add several records and commit them together.
        T o(session);
        Fill(o);
        o.Save();
        return o.GetID();
    }

    TObjectID addCurrency(const char *Kod, const char *Name)
    {
        return add<TpdCurrency>([&](TpdCurrency &c) {
            c.SetKod(S(Kod));
            c.SetName(S(Name));
        });
    }

    TObjectID addOrg(const char *Kod, const char *Name)
    {
        return add<TpdOrg>([&](TpdOrg &o) {
            o.SetKod(S(Kod));
            o.SetName(S(Name));
        });
    }

    TObjectID addBank()
    {
        return add<TpdBanks>([](TpdBanks &b) {
            b.SetKod(S("B-1"));
            b.SetName(S("Банк"));
        });
    }

    TObjectID addAccount(const char *Number, TObjectID Org, TObjectID Currency, TObjectID Bank)
    {
        // A key of 0 stands for "none": the silver-row test passes it for the currency and the
        // bank.
        return add<TpdOrgBankAcc>([&](TpdOrgBankAcc &a) {
            a.SetBankAcc(S(Number));
            a.SetOrgId(Org);
            a.SetCurrencyId(Currency);
            a.SetBankId(Bank);
        });
    }

    TObjectID addEntry(const char *Book, const char *Kod, const char *Name)
    {
        // Entries of different books lie in one table and are told apart by the book's name, so a
        // drop-down has to filter by it.
        return add<TpdFormBaseNsi>([&](TpdFormBaseNsi &e) {
            e.SetTableName(S(Book));
            e.SetKod(S(Kod));
            e.SetName(S(Name));
        });
    }

    // The grid row that shows the record whose Field holds Value.
    static int rowOf(GridView *Grid, const char *Field, const QVariant &Value)
    {
        GridDataController *c = Grid->controller();
        // Looks the column up by field name, unlike the other helpers, which use the column's own
        // name. The values are compared as text, so a number and a string holding the same digits
        // count as equal.
        const int col = Grid->columns()->indexOfField(S(Field));
        for (int r = 0; r < c->visibleRowCount(); ++r)
            if (c->value(r, col).toString() == Value.toString())
                return r;
        return -1;
    }

    static QString shown(GridView *Grid, int Row, const char *Column)
    {
        return Grid->controller()->displayText(Row, Grid->columns()->indexOf(S(Column)));
    }

    // The editor of the column in the focused row, opened by a click on the focused cell.
    static GridLookupEdit *openLookup(GridView *Grid, const char *Column)
    {
        const int col = Grid->columns()->indexOf(S(Column));
        // The column is focused before the click, so the click lands on a cell that already has
        // the focus, which is what opens the editor. The row must already be in edit mode, and its
        // editor is the active one afterwards.
        Grid->setFocusedColumn(col);
        Grid->setFocus();
        QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Grid->cellRect(Grid->focusedRow(), col).center());
        // Gives null when no editor opened or when it is of another kind, which callers check
        // before using it.
        return qobject_cast<GridLookupEdit *>(Grid->activeEditor());
    }

    // Clicks the drop-down's row whose first listed text is Text.
    static bool clickListRow(GridLookupEdit *Lookup, const QString &Text)
    {
        QTest::mouseClick(Lookup->button(), Qt::LeftButton);
        if (!Lookup->isPopupVisible())
            return false;
        QTableView *list = Lookup->popupView();
        // Columns of the list can be shown in another order than the model holds them, so the
        // first visible one is translated to its model index.
        const int first = list->horizontalHeader()->logicalIndex(0);
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            const QModelIndex i = list->model()->index(r, first);
            if (i.data().toString() == Text) {
                // A row outside the visible part has no place to click, so it is scrolled into
                // view before its rectangle is taken.
                list->scrollTo(i);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(i).center());
                // Success means that the click also closed the list; a list still open counts as a
                // failure, like a text that was not found.
                return !Lookup->isPopupVisible();
            }
        }
        return false;
    }

    // The drop-down's captions and rows (first listed text of each), in its order.
    static QStringList listed(GridLookupEdit *Lookup, QStringList *Captions = nullptr)
    {
        // The list is opened to be read and closed again, so the caller can open it afresh with
        // its button. Captions are added to the list passed in, so a caller that uses it again has
        // to clear it first.
        Lookup->showPopup();
        QTableView *list = Lookup->popupView();
        QHeaderView *h = list->horizontalHeader();
        QStringList rows;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            rows << list->model()->index(r, h->logicalIndex(0)).data().toString();
        if (Captions)
            for (int v = 0; v < h->count(); ++v)
                *Captions << list->model()->headerData(h->logicalIndex(v), Qt::Horizontal).toString();
        Lookup->hidePopup();
        return rows;
    }

    static void typeText(QWidget *Editor, const QString &Text)
    {
        for (const QChar c : Text) {
            // QTest::keyClicks goes through Latin-1 characters and would lose Cyrillic letters, so
            // each letter is sent as a key press that carries its text. A line edit takes the text
            // from the press; no release is needed.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(Editor, &press);
        }
    }
};

// The currency and organisation of an account are chosen from their
// drop-downs, the currency by a click in the list and the organisation by
// typing the beginning of its name; the row keeps the keys and saves them.
TEST_F(LookupColumns, BankAccountsCurrencyAndOrganisationAreChosenFromTheirDropDowns)
{
    // The second currency and organisation are the ones to be chosen, so a row that kept its old
    // keys would be noticed.
    const TObjectID qqa = addCurrency("QQA", "Альфа-валюта"), qqb = addCurrency("QQB", "Бета-валюта");
    const TObjectID alpha = addOrg("A1", "АЛЬФА ООО"), beta = addOrg("B1", "БЕТА ЗАО");
    addAccount("ACC-1", alpha, qqa, addBank());
    session->Commit();

    ScriptedUi ui;
    auto w = testfx::openNode<TFormOrgBankAcc>(6046);
    ASSERT_TRUE(w);
    GridView *g = w->Grid;
    const int row = rowOf(g, "BankAcc", S("ACC-1"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(shown(g, row, "CurrencyId"), S("QQA"));
    EXPECT_EQ(shown(g, row, "OrgId"), S("АЛЬФА ООО"));

    g->setFocusedRow(row);
    w->aEdit->trigger();
    // Checked before any cell is clicked, because the lookup editor is expected just while the
    // record is being edited.
    ASSERT_TRUE(w->FDataset->Editing());
    GridLookupEdit *currency = openLookup(g, "CurrencyId");
    {
        const int cc = g->columns()->indexOf(S("CurrencyId"));
        }
    ASSERT_TRUE(currency) << "the currency opens its drop-down editor";
    QStringList captions;
    const QStringList codes = listed(currency, &captions);
    EXPECT_EQ(captions, (QStringList{S("Код"), S("Наименование")}));
    // Other currencies may be in the table, so the order of the two known codes is compared
    // instead of the whole list. The first part guards against indexOf giving -1 for a missing
    // code, which would pass as "before".
    EXPECT_TRUE(codes.indexOf(S("QQA")) >= 0 && codes.indexOf(S("QQA")) < codes.indexOf(S("QQB")))
        << "ordered by code: " << codes.join(u',').toStdString();
    ASSERT_TRUE(clickListRow(currency, S("QQB")));
    // The click fills the editor; Enter passes the chosen key on to the record, which is checked
    // next.
    QTest::keyClick(currency->lineEdit(), Qt::Key_Return);
    // The pointer is kept for the organisation as well, since the same record stays current until
    // the save.
    auto *acc = qobject_cast<TpdOrgBankAcc *>(w->FDataset->CurrentObject());
    ASSERT_TRUE(acc);
    EXPECT_EQ(acc->CurrencyId(), qqb);
    EXPECT_EQ(shown(g, g->focusedRow(), "CurrencyId"), S("QQB"));

    GridLookupEdit *org = openLookup(g, "OrgId");
    ASSERT_TRUE(org);
    captions.clear();
    const QStringList orgs = listed(org, &captions);
    EXPECT_EQ(captions, (QStringList{S("Наименование"), S("Код")}));
    // The organisation table was emptied in SetUp, so here the full list can be compared.
    EXPECT_EQ(orgs, (QStringList{S("АЛЬФА ООО"), S("БЕТА ЗАО")})) << "ordered by name";
    // The old name is selected so that the first typed letter replaces it. Two small letters are
    // enough: "бе" finds the name in capitals and completes it.
    org->lineEdit()->selectAll();
    typeText(org->lineEdit(), S("бе"));
    EXPECT_EQ(org->lineEdit()->text(), S("БЕТА ЗАО"));
    QTest::keyClick(org->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(acc->OrgId(), beta);

    ui.clear();
    w->aSave->trigger();
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(u'|').toStdString();
    // The save is followed by a commit, and the queries then read the stored keys rather than the
    // object in the window.
    session->Commit();
    EXPECT_EQ(valueOf(S("select currency_id from org_bank_acc where bank_acc = 'ACC-1'")).toLongLong(), qqb);
    EXPECT_EQ(valueOf(S("select org_id from org_bank_acc where bank_acc = 'ACC-1'")).toLongLong(), beta);
    w->close();
}

// An account without a bank is painted silver, one with a bank is not; an
// account without a currency shows an empty currency cell.
TEST_F(LookupColumns, AccountsWithoutABankAreSilver)
{
    const TObjectID org = addOrg("A1", "АЛЬФА ООО");
    // Both accounts lack a currency, so the bank is the difference that can explain the colours.
    addAccount("WITH-BANK", org, 0, addBank());
    addAccount("NO-BANK", org, 0, 0);
    session->Commit();

    ScriptedUi ui;
    auto w = testfx::openNode<TFormOrgBankAcc>(6046);
    ASSERT_TRUE(w);
    GridView *g = w->Grid;
    const int with = rowOf(g, "BankAcc", S("WITH-BANK")), without = rowOf(g, "BankAcc", S("NO-BANK"));
    ASSERT_TRUE(with >= 0 && without >= 0);
    EXPECT_EQ(shown(g, without, "CurrencyId"), QString()) << "no currency, no text";
    const int accCol = g->columns()->indexOf(S("BankAcc"));
    // First the style that the grid reports, then below the pixels, since a style could be right
    // and still be painted over.
    EXPECT_EQ(g->cellStyle(without, accCol).background, Silver);
    EXPECT_NE(g->cellStyle(with, accCol).background, Silver);
    // As painted: each row looked at while the other one is focused.
    const auto painted = [&](int Row, int Focused) {
        // The focus is moved to the other row so that its own highlighting cannot decide the
        // result. Pending events are handled before the picture is taken, and the pixel is near
        // the cell's corner, away from the text.
        g->setFocusedRow(Focused);
        QApplication::processEvents();
        const QRect r = g->cellRect(Row, accCol);
        return g->viewport()->grab().toImage().pixelColor(r.left() + 1, r.top() + 2);
    };
    EXPECT_EQ(painted(without, with), Silver);
    EXPECT_NE(painted(with, without), Silver);
    // The bank's code and name are told apart from the record's code by their bands.
    GridColumnSet *cols = g->columns();
    ASSERT_TRUE(cols->showBands());
    const std::pair<const char *, const char *> bands[] = {
        {"BankAcc", "Банковский счет"}, {"CurrencyId", "Банковский счет"}, {"Bank.Kod", "Банк"},
        {"Bank.Name", "Банк"}, {"OrgId", "Прочее"}, {"Kod", ""}};
    for (const auto &[field, band] : bands) {
        const int c = cols->indexOf(S(field));
        // Stops at an unknown column, because at(c) below needs a valid index.
        ASSERT_GE(c, 0) << field;
        EXPECT_EQ(cols->band(cols->at(c).bandIndex).caption, S(band)) << field;
    }
    // save does not create folders, so the folder is made first, relative to the working
    // directory.
    QDir().mkpath(S("looks"));
    EXPECT_TRUE(w->grab().save(S("looks/org_bank_accounts.png")));
    w->close();
}

// The countries' part of the world and location are drop-downs over their
// own generic books only; the chosen entries are stored with the country.
TEST_F(LookupColumns, CountryPartOfWorldAndLocationAreChosenFromTheirBooks)
{
    const TObjectID europe = addEntry("SPRSTD_PART_OF_WORLD", "EU", "Европа");
    addEntry("SPRSTD_PART_OF_WORLD", "AS", "Азия");
    const TObjectID north = addEntry("SPRSTD_LOCATION", "N", "Север");
    addEntry("SPRSTD_LOCATION", "S", "Юг");
    // An entry of a third book, there to be left out: it would show up in both lists if they were
    // not filtered by book.
    addEntry("HOTEL_TYPE", "5", "Пять звёзд");
    const TObjectID france = add<TpdCountry>([](TpdCountry &c) {
        c.SetKod(S("FR"));
        c.SetName(S("Франция"));
    });
    session->Commit();

    ScriptedUi ui;
    auto w = testfx::openNode<TFormCountry>(6026);
    ASSERT_TRUE(w);
    GridView *g = w->Grid;
    const int row = rowOf(g, "Name", S("Франция"));
    ASSERT_GE(row, 0);
    // The country was saved without these keys, so its cells are empty before the choice.
    EXPECT_EQ(shown(g, row, "BaseNsiPartOfWorldID"), QString());
    g->setFocusedRow(row);
    w->aEdit->trigger();
    ASSERT_TRUE(w->FDataset->Editing());

    const struct
    {
        const char *column;
        QStringList codes;
        const char *chosen;
        TObjectID id;
        const char *field;
    } cases[] = {{"BaseNsiPartOfWorldID", {S("AS"), S("EU")}, "EU", europe, "base_nsi_part_world_id"},
                 {"BaseNsiLocationID", {S("N"), S("S")}, "N", north, "base_nsi_location_id"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        GridLookupEdit *lookup = openLookup(g, c.column);
        ASSERT_TRUE(lookup);
        QStringList captions;
        EXPECT_EQ(listed(lookup, &captions), c.codes) << "only the entries of its own book";
        EXPECT_EQ(captions, (QStringList{S("Код"), S("Наименование")}));
        ASSERT_TRUE(clickListRow(lookup, S(c.chosen)));
        QTest::keyClick(lookup->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(w->FDataset->CurrentObject()->property(c.column).toLongLong(), c.id);
        EXPECT_EQ(shown(g, g->focusedRow(), c.column), S(c.chosen));
    }
    ui.clear();
    // Both choices are made in one edit and saved together, so the second must not undo the first.
    w->aSave->trigger();
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(u'|').toStdString();
    session->Commit();
    for (const auto &c : cases)
        EXPECT_EQ(valueOf(S("select %1 from country where country_id = %2").arg(S(c.field)).arg(france)).toLongLong(),
                  c.id)
            << c.column;

    // The lists live as long as the window.
    QPointer<QStandardItemModel> list = w->findChild<QStandardItemModel *>();
    ASSERT_TRUE(list);
    w.reset();
    EXPECT_TRUE(list.isNull());
}

// A drop-down whose captions and fields differ in number is refused and
// leaves the column as it was, without a list.
TEST_F(LookupColumns, DropDownWithUnequalListsIsRefused)
{
    ScriptedUi ui;
    auto w = testfx::openNode<TFormOrgBankAcc>(6046);
    ASSERT_TRUE(w);
    GridColumnSet *cols = w->Grid->columns();
    const int lists = w->findChildren<QStandardItemModel *>().size();
    EXPECT_EQ(lists, 2) << "the currency's and the organisation's";
    const int acc = cols->indexOf(S("BankAcc"));
    // Two fields stand against one caption, so the call is refused with an error whose text
    // errorOf returns for comparison.
    EXPECT_EQ(errorOf([&] {
                  SetupLookupColumn(w.get(), S("BankAcc"), S("TpdCurrency"), S("a.kod;a.name"), S("KOD;NAME"), S("Код"));
              }),
              S("Количество полей не совпадает"));
    EXPECT_EQ(cols->at(acc).editorKind, GridEditorKind::Text);
    // The number of lists is unchanged, so the refusal left behind no half-made model belonging to
    // the window.
    EXPECT_EQ(w->findChildren<QStandardItemModel *>().size(), lists);
}

} // namespace
