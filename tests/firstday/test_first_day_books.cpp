// The reference books an administrator fills on his first day, on the
// database of a first start: rate types, bank accounts, banks, currencies,
// buildings, employees and the settings windows, typed into with keys.
#include "first_day_fixture.h"
#include "qdl_controls.h"
#include "form_base_constants.h"
#include "form_base_list_search.h"
#include "fw_pd_list_dataset.h"
#include "fw_sd_session.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "sprstd_constants_global.h"
#include "sprstd_employes.h"
#include "sprstd_employes_dlg.h"
#include "sprstd_form_org_bank_acc.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_org.h"
#include "sprstd_pd_people.h"
#include "sprstd_people.h"
#include "sprstd_small_lists.h"
#include "sprstd_std_book_dlgs.h"
#include "sprstd_std_books.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "tree_list.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace firstday;

namespace {

// The cell of a field of the current row focused and typed into (the
// first key opens its editor), then Enter.
void typeIntoCell(TFormBaseCxGrid *W, const QString &Field, const QString &Text)
{
    W->Grid->setFocus();
    W->Grid->setFocusedColumn(W->Grid->columns()->indexOf(Field));
    QApplication::setActiveWindow(W->window());
    typeText(W->Grid, Text.left(1));
    ASSERT_TRUE(W->Grid->isEditing()) << Field.toStdString() << " takes no input";
    typeText(nullptr, Text.mid(1));
    key(QApplication::focusWidget(), Qt::Key_Return);
}

// "Сохранить" of the list's tool bar, clicked.
void clickSave(TFormBaseCxGrid *W)
{
    auto *b = W->findChild<QWidget *>(QStringLiteral("qdlSave"));
    ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << "no Сохранить button";
    QTest::mouseClick(b, Qt::LeftButton);
}

QString cellText(TFormBaseCxGrid *W, const QString &Field)
{
    GridDataController *c = W->Grid->controller();
    return c->sourceDisplayText(c->focusedSourceRow(), W->Grid->columns()->indexOf(Field));
}

int count(const QString &Table, const QString &Where = QString())
{
    return scalar(QStringLiteral("select count(*) from ") + Table + (Where.isEmpty() ? QString() : QStringLiteral(" where ") + Where))
        .toInt();
}

// Runs Step on the edit dialog the next command opens.
template <class D> bool throughDialog(QAction *Command, std::function<void(D *)> Step)
{
    bool seen = false;
    onModal<D>([&](D *d) {
        seen = true;
        Step(d);
        if (d->isVisible())
            d->reject();
    });
    Command->trigger();
    QCoreApplication::processEvents();
    return seen;
}

class Books : public FirstDay
{
};

} // namespace

// "Типы курсов": a new row takes its name typed in, a row without a name is
// refused and stays to be completed, and the chooser gives the row clicked.
TEST_F(Books, RateTypesAreTypedInAndChosen)
{
    auto *w = open<TFormKursType>(6065);
    ASSERT_TRUE(w);
    w->Grid->setFocus();
    key(w->Grid, Qt::Key_Insert);
    ASSERT_TRUE(w->FDataset->Editing());
    typeIntoCell(w, QStringLiteral("Name"), QStringLiteral("Курс НБ"));
    typeIntoCell(w, QStringLiteral("Kod"), QStringLiteral("1"));
    clickSave(w);
    EXPECT_EQ(ui->messages(), QStringList());
    EXPECT_EQ(rows(QStringLiteral("select name, kod from kurs_types")), QStringList{QStringLiteral("Курс НБ|1")});

    key(w->Grid, Qt::Key_Insert);
    clickSave(w);
    EXPECT_EQ(ui->messages(), QStringList{QStringLiteral("Укажите название типа курса")});
    EXPECT_TRUE(w->FDataset->Editing());
    w->FDataset->Cancel();
    EXPECT_EQ(count(QStringLiteral("kurs_types")), 1);
    closeWindows();

    // Chosen in the book opened as a chooser: a double click on the row.
    const qint64 id = scalar(QStringLiteral("select id from kurs_types")).toLongLong();
    onModal<TFormKursType>([](TFormKursType *d) {
        const QRect cell = d->Grid->cellRect(0, d->Grid->columns()->indexOf(QStringLiteral("Name")));
        QTest::mouseDClick(d->Grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        if (d->isVisible()) {
            ADD_FAILURE() << "the double click chose nothing";
            d->reject();
        }
    });
    QVariant chosen;
    EXPECT_TRUE(ChooseFromRefBook(QStringLiteral("ID"), chosen, 6065));
    EXPECT_EQ(chosen.toLongLong(), id);
}

namespace {
qint64 addBank(const QString &Kod, const QString &Name)
{
    auto s = otherSession();
    std::unique_ptr<TpdBanks> b(new TpdBanks(s.get()));
    b->SetKod(Kod);
    b->SetName(Name);
    b->Save();
    const qint64 id = b->GetID();
    s->Commit();
    s->Disconnect();
    return id;
}

qint64 addOrg(const QString &Name)
{
    auto s = otherSession();
    std::unique_ptr<TpdOrg> o(new TpdOrg(s.get()));
    o->SetName(Name);
    o->Save();
    const qint64 id = o->GetID();
    s->Commit();
    s->Disconnect();
    return id;
}

// Chooses the item of a drop-down cell by typing its text: Enter opens
// the cell, the text picks the item, Enter takes it.
void chooseInLookupCell(TFormBaseCxGrid *W, const QString &Field, const QString &Text)
{
    W->Grid->setFocus();
    W->Grid->setFocusedColumn(W->Grid->columns()->indexOf(Field));
    key(W->Grid, Qt::Key_Return);
    ASSERT_TRUE(W->Grid->isEditing()) << Field.toStdString();
    typeText(nullptr, Text);
    key(QApplication::focusWidget(), Qt::Key_Return);
}
} // namespace

// "Банковские счета": the bank is found by its typed code, in a new row and
// in a row posted before; a row without its organisation or bank is refused
// and stays to be completed.
TEST_F(Books, BankAccountsFindTheirBankByTheTypedCode)
{
    const qint64 sber = addBank(QStringLiteral("044525225"), QStringLiteral("Сбербанк"));
    const qint64 alfa = addBank(QStringLiteral("044525593"), QStringLiteral("Альфа-Банк"));
    const qint64 org = addOrg(QStringLiteral("Ромашка"));
    auto *w = open<TFormOrgBankAcc>(6046);
    ASSERT_TRUE(w);
    w->Grid->setFocus();
    key(w->Grid, Qt::Key_Insert);
    ASSERT_TRUE(w->FDataset->Editing());
    typeIntoCell(w, QStringLiteral("BankAcc"), QStringLiteral("40702810900000000001"));
    typeIntoCell(w, QStringLiteral("Bank.Kod"), QStringLiteral("044525225"));
    EXPECT_EQ(cellText(w, QStringLiteral("Bank.Name")), QStringLiteral("Сбербанк"));
    clickSave(w);
    EXPECT_EQ(ui->messages(), QStringList{QStringLiteral("Не заполнена организация")});
    ASSERT_TRUE(w->FDataset->Editing()) << "the row stays to be completed";
    EXPECT_EQ(count(QStringLiteral("org_bank_acc")), 0);
    chooseInLookupCell(w, QStringLiteral("OrgId"), QStringLiteral("Ромашка"));
    ui->clear();
    clickSave(w);
    EXPECT_EQ(ui->messages(), QStringList());
    EXPECT_EQ(rows(QStringLiteral("select bank_acc, bank_id, org_id from org_bank_acc")),
              QStringList{QStringLiteral("40702810900000000001|%1|%2").arg(sber).arg(org)});

    // The bank of a posted row: "Редактировать", then another code typed into it.
    key(w->Grid, Qt::Key_F4);
    ASSERT_TRUE(w->FDataset->Editing());
    typeIntoCell(w, QStringLiteral("Bank.Kod"), QStringLiteral("044525593"));
    clickSave(w);
    EXPECT_EQ(ui->messages(), QStringList());
    EXPECT_EQ(scalar(QStringLiteral("select bank_id from org_bank_acc")).toLongLong(), alfa);
}

// "Здания/Отели" on an empty table: opening it and moving through it writes
// nothing; a building added through its dialog is deleted by Del after the question.
TEST_F(Books, BuildingsWriteNothingUnaskedAndDelDeletes)
{
    auto *w = open<TFormBaseBuilding>(6067);
    ASSERT_TRUE(w);
    w->Grid->setFocus();
    key(w->Grid, Qt::Key_Down);
    closeWindows();
    EXPECT_EQ(count(QStringLiteral("building")), 0) << "nobody typed a building";

    w = open<TFormBaseBuilding>(6067);
    ASSERT_TRUE(w);
    EXPECT_TRUE(throughDialog<TFormBuildingDlg>(w->aInsert, [](TFormBuildingDlg *d) {
        typeText(d->edName, QStringLiteral("Гостиница Юг"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    }));
    EXPECT_EQ(ui->messages(), QStringList());
    ASSERT_EQ(count(QStringLiteral("building")), 1);
    w->Grid->setFocus();
    ui->answers = {UiButton::Yes};
    key(w->Grid, Qt::Key_Delete);
    EXPECT_EQ(ui->questions().size(), 1);
    EXPECT_EQ(count(QStringLiteral("building")), 0);
}

// A currency's code is stored as it shows, in capitals, the last letter
// typed included; a currency without a name is refused in its dialog.
TEST_F(Books, CurrencyCodeIsStoredAsShownAndItsNameIsRequired)
{
    auto *w = open<TFormCurrency>(6009);
    ASSERT_TRUE(w);
    EXPECT_TRUE(throughDialog<TFormCurrencyDlg>(w->aInsert, [&](TFormCurrencyDlg *d) {
        typeText(d->edKod, QStringLiteral("usd"));
        EXPECT_EQ(d->edKod->text(), QStringLiteral("USD"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(ui->messages(), QStringList{QStringLiteral("Укажите наименование валюты")});
        typeText(d->edName, QStringLiteral("Доллар США"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    }));
    EXPECT_EQ(rows(QStringLiteral("select kod, name from currency")), QStringList{QStringLiteral("USD|Доллар США")});
}

// The bank card: OK on an empty new card says what is missing and stores
// nothing; the bank's code stands in the list.
TEST_F(Books, EmptyBankCardIsRefusedAndTheCodeShowsInTheList)
{
    auto *w = open<TFormBanks>(6021);
    ASSERT_TRUE(w);
    EXPECT_TRUE(throughDialog<TFormBankDlg>(w->aInsert, [&](TFormBankDlg *d) {
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(ui->messages(), QStringList{QStringLiteral("Укажите название банка")});
        typeText(d->edName, QStringLiteral("Сбербанк"));
        typeText(d->edKod, QStringLiteral("044525225"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    }));
    EXPECT_EQ(rows(QStringLiteral("select kod, name from bank")), QStringList{QStringLiteral("044525225|Сбербанк")});
    w->RefreshExecute(true);
    ASSERT_TRUE(w->LocateValue(QStringLiteral("Name"), QStringLiteral("Сбербанк")));
    EXPECT_EQ(cellText(w, QStringLiteral("Kod")), QStringLiteral("044525225"));
}

namespace {
QString stored(const QString &Code)
{
    return scalar(QStringLiteral("select fvalue from constants where kod = '%1' and coalesce(user_id, 0) = 0").arg(Code))
        .toString();
}
} // namespace

// "Общие настройки": the director and the chief accountant are chosen among
// the employees, and the window shows them again when it is opened again; a
// later save keeps them.
TEST_F(Books, GeneralSettingsKeepTheDirectorAndTheChiefAccountant)
{
    const qint64 boss = addEmployee(QStringLiteral("Иванов"), QStringLiteral("Иван"));
    const qint64 keeper = addEmployee(QStringLiteral("Петрова"), QStringLiteral("Анна"));
    auto *w = open<TFormConstantsGlobal>(6051);
    ASSERT_TRUE(w);
    chooseEmployee(QStringLiteral("Иванов Иван"));
    QTest::mouseClick(w->edpBoss->Button, Qt::LeftButton);
    chooseEmployee(QStringLiteral("Петрова Анна"));
    QTest::mouseClick(w->edpBookKeeper->Button, Qt::LeftButton);
    EXPECT_EQ(w->edpBoss->Edit->text(), QStringLiteral("Иванов Иван"));
    EXPECT_EQ(w->edpBookKeeper->Edit->text(), QStringLiteral("Петрова Анна"));
    QTest::mouseClick(w->BtnSave, Qt::LeftButton);
    EXPECT_EQ(ui->messages(), QStringList());
    EXPECT_EQ(stored(QStringLiteral("BOSS")), QString::number(boss));
    EXPECT_EQ(stored(QStringLiteral("BOOK_KEEPER")), QString::number(keeper));
    closeWindows();

    w = open<TFormConstantsGlobal>(6051);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->edpBoss->Edit->text(), QStringLiteral("Иванов Иван"));
    EXPECT_EQ(w->edpBookKeeper->Edit->text(), QStringLiteral("Петрова Анна"));
    QTest::mouseClick(w->cbOpenForms, Qt::LeftButton);
    QTest::mouseClick(w->BtnSave, Qt::LeftButton);
    EXPECT_EQ(stored(QStringLiteral("BOSS")), QString::number(boss));
    EXPECT_EQ(stored(QStringLiteral("BOOK_KEEPER")), QString::number(keeper));
}

// "Константы" shows the constants the program reads, each editable by an
// administrator; a user who may only look at the window changes no common one.
TEST_F(Books, ConstantsWindowShowsItsRowsAndKeepsCommonOnesFromPlainUsers)
{
    auto *w = open<TFormBaseConstants2>(6122);
    ASSERT_TRUE(w);
    ASSERT_GT(w->Params().Count(), 0) << "an empty pane";
    int sn = -1;
    for (int i = 0; i < w->Params().Count(); ++i)
        if (w->Descriptor(i)->NameEng() == QLatin1String("SN"))
            sn = i;
    ASSERT_GE(sn, 0);
    const auto typeSender = [&](TFormBaseConstants2 *C, const QString &Text) {
        C->ListOpt->setFocus();
        C->ListOpt->FocusParam(sn);
        key(C->ListOpt, Qt::Key_F2);
        typeText(nullptr, Text);
        key(QApplication::focusWidget(), Qt::Key_Return);
        QTest::mouseClick(C->btnOk, Qt::LeftButton);
    };
    typeSender(w, QStringLiteral("MSK"));
    EXPECT_EQ(stored(QStringLiteral("SN")), QStringLiteral("MSK"));

    const qint64 clerk = shellfx::addUser(QStringLiteral("CLERK"), QStringLiteral("Clerk-1"));
    {
        auto s = otherSession();
        std::unique_ptr<TpdTree> settings(TpdTree::CreateByNum(s.get(), 6122));
        std::unique_ptr<TpdTreeRights> r(new TpdTreeRights(s.get()));
        r->SetTreeId(settings->ParentID());
        r->SetGroupId(clerk);
        r->SetEnabled(QStringLiteral("1"));
        r->SetTreeAdmin(QStringLiteral("0"));
        r->SetOnlyOwn(QStringLiteral("0"));
        r->Save();
        s->Commit();
        s->Disconnect();
    }
    start(QStringLiteral("CLERK"), QStringLiteral("Clerk-1"));
    w = open<TFormBaseConstants2>(6122);
    ASSERT_TRUE(w);
    typeSender(w, QStringLiteral("SPB"));
    EXPECT_EQ(stored(QStringLiteral("SN")), QStringLiteral("MSK"));
}

// The employee dialog: "Ф.И.О." is typed or chosen among the natural
// persons, the sex chosen stays, and the new employee stands in the list at once.
TEST_F(Books, EmployeeDialogTakesTheNameTheSexAndShowsTheNewEmployee)
{
    auto *w = open<TFormEmployesq>(6039);
    ASSERT_TRUE(w);
    EXPECT_TRUE(throughDialog<TFormEmployesDlg>(w->aInsert, [](TFormEmployesDlg *d) {
        EXPECT_TRUE(d->btnPeople && d->btnPeople->isVisibleTo(d));
        d->Pages->setCurrentIndex(1);
        d->edSurname->setFocus();
        typeText(d->edSurname, QStringLiteral("Сидорова"));
        d->cbSex->setFocus();
        key(d->cbSex, Qt::Key_Down);
        EXPECT_EQ(d->cbSex->currentText(), QStringLiteral("Жен."));
        d->edName->setFocus();
        d->edName->selectAll();
        typeText(d->edName, QStringLiteral("Сидорова Мария"));
        EXPECT_EQ(d->edName->text(), QStringLiteral("Сидорова Мария"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    }));
    EXPECT_EQ(ui->messages(), QStringList());
    EXPECT_EQ(rows(QStringLiteral("select p.name, p.sex from people p join employes e on e.people_id = p.id")),
              QStringList{QStringLiteral("Сидорова Мария|1")});
    ASSERT_TRUE(w->LocateValue(QStringLiteral("Name"), QStringLiteral("Сидорова Мария"))) << "shown without a refresh";
    EXPECT_TRUE(throughDialog<TFormEmployesDlg>(w->aEdit, [](TFormEmployesDlg *d) {
        EXPECT_EQ(d->cbSex->currentText(), QStringLiteral("Жен."));
    }));

    // Another person chosen with the button: that person is edited.
    {
        auto s = otherSession();
        std::unique_ptr<TpdPeople> p(new TpdPeople(s.get()));
        p->SetSurname(QStringLiteral("Козлов"));
        p->SetName(QStringLiteral("Козлов Олег"));
        p->Save();
        p.reset();
        s->Commit();
        s->Disconnect();
    }
    EXPECT_TRUE(throughDialog<TFormEmployesDlg>(w->aEdit, [](TFormEmployesDlg *d) {
        onModal<TFormPeople>([](TFormPeople *c) {
            if (!c->LocateValue(QStringLiteral("Name"), QStringLiteral("Козлов Олег"))) {
                QStringList n;
                for (int i = 0; c->List && i < c->List->Count(); ++i)
                    n << c->List->Items(i)->property("Name").toString();
                ADD_FAILURE() << "no Козлов Олег among " << n.join(QLatin1Char(',')).toStdString() << " mode " << c->ListMode;
                c->reject();
                return;
            }
            c->Grid->setFocus();
            key(c->Grid, Qt::Key_Return);
            if (c->isVisible())
                c->reject();
        });
        QTest::mouseClick(d->btnPeople, Qt::LeftButton);
        EXPECT_EQ(d->edName->text(), QStringLiteral("Козлов Олег"));
        d->Pages->setCurrentIndex(1);
        EXPECT_EQ(d->edSurname->text(), QStringLiteral("Козлов"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    }));
    EXPECT_EQ(rows(QStringLiteral("select p.surname from people p join employes e on e.people_id = p.id")),
              QStringList{QStringLiteral("Козлов")});
}

// Enter moves from field to field of a dialog and, on OK, presses it.
TEST_F(Books, EnterThroughTheFieldsReachesOkAndSaves)
{
    auto *w = open<TFormCurrency>(6009);
    ASSERT_TRUE(w);
    int presses = 0;
    EXPECT_TRUE(throughDialog<TFormCurrencyDlg>(w->aInsert, [&](TFormCurrencyDlg *d) {
        d->edKod->setFocus();
        typeText(d->edKod, QStringLiteral("eur"));
        d->edName->setFocus();
        typeText(d->edName, QStringLiteral("Евро"));
        while (d->isVisible() && presses < 40) {
            key(QApplication::focusWidget(), Qt::Key_Return);
            ++presses;
        }
    }));
    EXPECT_LT(presses, 40);
    EXPECT_EQ(rows(QStringLiteral("select kod, name from currency")), QStringList{QStringLiteral("EUR|Евро")});
}

// Search (F7) finds the row it stands on when that row matches, and moves to
// the next one that does.
TEST_F(Books, SearchFindsTheCurrentRowAndTheNext)
{
    addEmployee(QStringLiteral("Иванов"), QStringLiteral("Иван"));
    addEmployee(QStringLiteral("Иванова"), QStringLiteral("Ольга"));
    auto *w = open<TFormEmployesq>(6039);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->LocateValue(QStringLiteral("Name"), QStringLiteral("Иванов Иван")));
    const int start = w->Grid->focusedRow();
    onModal<TFormBaseListSearch>([&](TFormBaseListSearch *d) {
        typeText(d->Edit, QStringLiteral("иванов%"));
        QTest::mouseClick(d->btnFindNext, Qt::LeftButton);
        EXPECT_EQ(w->Grid->focusedRow(), start) << "the current row matches";
        QTest::mouseClick(d->btnFindNext, Qt::LeftButton);
        EXPECT_NE(w->Grid->focusedRow(), start) << "the next matching row";
        QTest::mouseClick(d->btnClose, Qt::LeftButton);
    });
    w->Grid->setFocus();
    key(w->Grid, Qt::Key_F7);
    EXPECT_EQ(ui->messages(), QStringList());
    EXPECT_EQ(cellText(w, QStringLiteral("Name")), QStringLiteral("Иванова Ольга"));
}
