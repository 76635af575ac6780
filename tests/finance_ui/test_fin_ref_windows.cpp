// The finance articles (12015) and the chart of accounts (12004) from their
// task-tree nodes: a new article under a folder, an account with its
// general-ledger account and the question on a code already used, the
// general-ledger accounts of others on delete, and the list modes.
#include "fin_article.h"
#include "fin_balance_article.h"
#include "fin_ref_books.h"
#include "fin_service_books.h"
#include "fin_debt.h"
#include "fin_contract_parented.h"
#include "fin_pd_type_pay.h"
#include "fin_pd_main_org.h"
#include "fin_wire_windows.h"
#include "fw_pd_list_dataset.h"
#include "test_fin_ref_windows_fixture.h"
#include <QAction>
#include "sys_rights.h"
#include "sys_user_group.h"
#include <QTest>
#include "tree_list.h"

namespace {

// Drives the reference-book windows as a user would and checks the result three ways: the row in
// edit, what the scripted dialogs recorded, and the table read back with SQL. A typical test
// stores its rows, commits, opens a window by its book number, triggers insert, edit, save or
// delete, and compares. List-mode tests open a fresh window per mode and compare one column.
// Dialog answers and chooser results have to be queued in ScriptedUi before the action that asks
// for them, and the record cleared between steps whose messages are compared as a whole list.
class FinRefWindows : public finuifx::FinWindowsTest
{
protected:
    // Writes to the dataset's current row, so the callers start an insert or edit first. Field may
    // be a dotted path into a related object, such as "TypeZapDataSet.Name", which sets the type
    // through its displayed name.
    static void setField(TFormBaseCxGrid *W, const char *Field, const QVariant &Value)
    {
        W->FDataset->FieldByName(QString::fromLatin1(Field))->SetValue(Value);
    }
    // Makes a comparison independent of the order in which a window lists its rows. The expected
    // list must then be written in QString order, for instance "Альфа", "Альфа-2", "Бета". The
    // list comes by value, so the caller's own stays as it was.
    static QStringList sorted(QStringList L)
    {
        L.sort();
        return L;
    }
    // Saves the folder but leaves the commit to the caller.
    TObjectID folderAccount(const QString &Kod)
    {
        TpdBalanceArticle a(session);
        a.SetKod(Kod);
        a.SetName(QStringLiteral("Раздел ") + Kod);
        // Type 1 marks a folder; the delete test below counts accounts as rows whose type_zap is 0
        // or null.
        a.SetTypeZap(1);
        a.Save();
        return a.GetID();
    }
    static QString q(const QString &Sql) { return valueOf(Sql).toString(); }
    // Saves one node of the analytics dictionary. With Parent 0 it is a dimension, otherwise a
    // value of that dimension; NotActive 1 retires it and Table ties it to a table name. The
    // commit is again the caller's.
    TObjectID node(const QString &Name, TObjectID Parent = 0, int NotActive = 0, const QString &Table = QString())
    {
        TpdWireNsi n(session);
        n.SetName(Name);
        // The code is the first three letters in capitals, so "Альфа" and "Альфа-2" share the code
        // "АЛЬ". The tests therefore tell nodes apart by name.
        n.SetKod(Name.left(3).toUpper());
        n.SetParentId(Parent);
        n.SetNotActive(NotActive);
        n.SetTableName(Table);
        n.Save();
        return n.GetID();
    }
    // The user clicks the folder in the tree beside the list.
    static void clickTree(TFormBaseSpr *W, TObjectID Group)
    {
        QApplication::setActiveWindow(W);
        const QModelIndex node = W->dxDBTree->treeModel()->findNodeByData(QVariant::fromValue<qint64>(Group));
        // A fatal check in a helper returns from the helper alone: the calling test is marked as
        // failed but runs on with the folder not clicked.
        ASSERT_TRUE(node.isValid());
        // The click is aimed by coordinates inside the viewport, so the node has to be scrolled
        // into view before its rectangle is taken.
        W->dxDBTree->scrollTo(node);
        const QRect r = W->dxDBTree->visualRect(node);
        // Aims 8 pixels in from the left edge of the node's rectangle, at half its height, so the
        // point does not depend on how long the caption is.
        QTest::mouseClick(W->dxDBTree->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.left() + 8, r.center().y()));
        QApplication::processEvents();
    }
};

TEST_F(FinRefWindows, ANewArticleUnderAFolderTakesItsSignAndNextCode)
{
    // The two folders differ in sign, and their children end at different numbers. The next code
    // follows the highest one in use and not the number of children: "02" holds the single article
    // "02:03", yet the new one must be "02:04". "01" holds "01:01" and gives "01:02".
    const TObjectID income = article(QStringLiteral("01"), 0, true, 1);
    article(QStringLiteral("01:01"), income);
    const TObjectID expense = article(QStringLiteral("02"), 0, true, -1);
    article(QStringLiteral("02:03"), expense, false, -1);
    session->Commit();
    ScriptedUi ui;
    std::unique_ptr<TFormFinArticle> w = testfx::openNode<TFormFinArticle>(12015);
    ASSERT_TRUE(w);
    // Both folders are tried in the same window, so the second pass also shows that sign and code
    // follow the newly clicked folder and nothing is kept from the first.
    for (const auto &[folder, sign, kod] : {std::tuple{expense, -1, "02:04"}, std::tuple{income, 1, "01:02"}}) {
        clickTree(w.get(), folder);
        w->Grid->setFocus();
        w->aInsert->trigger();
        ASSERT_TRUE(w->FDataset->Editing());
        // Sign and code are checked before anything is typed, so they can only have come from the
        // folder.
        EXPECT_EQ(w->FDataset->FieldByName(QStringLiteral("Sign"))->Value().toInt(), sign);
        EXPECT_EQ(w->FDataset->FieldByName(QStringLiteral("Kod"))->Value().toString(), QLatin1String(kod));
        setField(w.get(), "ShortName", QStringLiteral("Новая ") + QLatin1String(kod));
        w->aSave->trigger();
        EXPECT_FALSE(w->FDataset->Editing());
        // Read back from the table, since the dataset could show the right sign while another one
        // was stored.
        EXPECT_EQ(valueOf(QStringLiteral("select znak from fin_article where kod = '%1'").arg(QLatin1String(kod))).toInt(), sign);
        EXPECT_EQ(valueOf(QStringLiteral("select parent_id from fin_article where kod = '%1'").arg(QLatin1String(kod))).toLongLong(),
                  folder);
    }
    EXPECT_EQ(ui.messages(), QStringList());
    // An import looking for an article by a word adds none.
    EXPECT_EQ(w->AddNotFound(QStringLiteral("Реклама"), QVariant()), 0);
    // The record was empty at the check above and has not been cleared since, so the refused word
    // accounts for the one message in it.
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Статья с таким словом не найдена")});
}

TEST_F(FinRefWindows, ArticleModesListByIdentifierAndByName)
{
    const TObjectID income = article(QStringLiteral("01"), 0, true, 1);
    const TObjectID rent = article(QStringLiteral("01:01"), income);
    article(QStringLiteral("01:02"), income);
    const TObjectID expense = article(QStringLiteral("02"), 0, true, -1);
    article(QStringLiteral("02:01"), expense, false, -1);
    session->Commit();
    struct Case
    {
        int mode;
        QVariant value;
        QStringList expected;
    };
    // Mode 4 takes one identifier, and 0 lists nothing rather than everything. Mode 5 takes a text
    // and a sign: "статья 0" with 1 finds the two articles under "01", and "статья" with -1 the
    // one under "02"; the folders themselves appear in neither result. The quoted text in the last
    // case must be searched for as it stands: read as SQL, its 1=1 would be true for any row.
    const Case cases[] = {
        {4, qint64(rent), {QStringLiteral("01:01")}},
        {4, qint64(0), {}},
        {5, QVariantList{QStringLiteral("статья 0"), 1}, {QStringLiteral("01:01"), QStringLiteral("01:02")}},
        {5, QVariantList{QStringLiteral("статья"), -1}, {QStringLiteral("02:01")}},
        {5, QVariantList{QStringLiteral("x' or 1=1 --"), 0}, {}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<TFormFinArticle> w = openInMode<TFormFinArticle>(12015, c.mode, c.value);
        EXPECT_EQ(sorted(column(w.get(), "Kod")), c.expected) << "mode " << c.mode;
    }
}

TEST_F(FinRefWindows, AnAccountWithACodeAlreadyUsedIsSavedOnlyWhenTheUserSaysSo)
{
    folderAccount(QStringLiteral("6"));
    session->Commit();
    ScriptedUi ui;
    std::unique_ptr<TFormBalanceArticle> w = testfx::openNode<TFormBalanceArticle>(12004);
    ASSERT_TRUE(w);
    w->pmTreeMode->trigger(); // every account in one list
    QApplication::processEvents();
    w->Grid->setFocus();
    w->aInsert->trigger();
    ASSERT_TRUE(w->FDataset->Editing());
    setField(w.get(), "Kod", QStringLiteral("A1"));
    setField(w.get(), "Name", QStringLiteral("Расчёты с покупателями"));
    w->aSave->trigger();
    EXPECT_FALSE(w->FDataset->Editing());
    // The general-ledger account was never typed: a new account takes its own code there.
    EXPECT_EQ(q(QStringLiteral("select account_gl_book from fin_balance_article where kod = 'A1'")), QStringLiteral("A1"));
    EXPECT_EQ(ui.questions(), QStringList());

    // The same code in other letters: No keeps the row in edit, Yes stores it.
    w->aInsert->trigger();
    setField(w.get(), "Kod", QStringLiteral("a1"));
    setField(w.get(), "Name", QStringLiteral("Второй"));
    const QString question = QStringLiteral("Данная запись уже сожержится в справочнике. Сохранить её?");
    // The answer has to be in place before the save, because the question comes up while the save
    // is running.
    ui.answers = {UiButton::No};
    w->aSave->trigger();
    EXPECT_TRUE(w->FDataset->Editing());
    EXPECT_EQ(ui.questions(), QStringList{question});
    // Comparing in capitals counts "A1" and "a1" together: 1 here means the refused row has not
    // reached the table, and 2 after Yes means both are kept.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_balance_article where upper(kod) = 'A1'")).toInt(), 1);
    ui.answers = {UiButton::Yes};
    // Saves the same pending row again without retyping it, which works only because No left it in
    // edit with its values.
    w->aSave->trigger();
    EXPECT_FALSE(w->FDataset->Editing());
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_balance_article where upper(kod) = 'A1'")).toInt(), 2);
    EXPECT_EQ(ui.messages(), QStringList());

    // An account without general-ledger account is refused with the account's message.
    w->aInsert->trigger();
    setField(w.get(), "Kod", QStringLiteral("B2"));
    // Emptied after the code is set, because a code brings its own ledger account along, as "A1"
    // showed above. An account emptied by hand is not filled in again on save.
    setField(w.get(), "GlBookAcc", QString());
    ui.clear();
    w->aSave->trigger();
    EXPECT_TRUE(w->FDataset->Editing());
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Не заполнен счет главной книги")});
}

TEST_F(FinRefWindows, DeletingALedgerAccountOthersNameAsksToPointThemAtTheirOwnCodes)
{
    // Accounts "51" and "52" name "50" as their general-ledger account, so deleting "50" would
    // leave them pointing at a code that is gone. No other account names "60", which makes it the
    // plain case.
    const TObjectID cash = account(QStringLiteral("50"));
    account(QStringLiteral("51"), 0, QStringLiteral("50"));
    account(QStringLiteral("52"), 0, QStringLiteral("50"));
    const TObjectID alone = account(QStringLiteral("60"));
    session->Commit();
    ScriptedUi ui;
    std::unique_ptr<TFormBalanceArticle> w = testfx::openNode<TFormBalanceArticle>(12004);
    ASSERT_TRUE(w);
    w->pmTreeMode->trigger();
    QApplication::processEvents();
    const QString question = QStringLiteral("Заменить ли счета главной книги у иных счетов на собственные коды?");
    const auto glOf = [](const char *Kod) {
        return q(QStringLiteral("select account_gl_book from fin_balance_article where kod = '%1'").arg(QLatin1String(Kod)));
    };

    ASSERT_TRUE(w->LocateValue(QStringLiteral("ID"), qint64(cash)));
    ui.answers = {UiButton::No};
    w->aDelete->trigger();
    EXPECT_EQ(ui.questions(), QStringList{question});
    // No gives up the whole deletion, not just the replacement: all four accounts are still there
    // and "51" still names "50".
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_balance_article where coalesce(type_zap, 0) = 0")).toInt(), 4);
    EXPECT_EQ(glOf("51"), QStringLiteral("50"));

    ui.clear();
    // Two answers, since the deletion now goes further: the first is for the replacement, the
    // second for the base's own question about deleting.
    ui.answers = {UiButton::Yes, UiButton::Yes};
    ASSERT_TRUE(w->LocateValue(QStringLiteral("ID"), qint64(cash)));
    w->aDelete->trigger();
    // Only the first question is compared, as the wording of the base's question does not matter
    // here. value(0) gives an empty string when nothing was asked, so the check fails instead of
    // reading past the end.
    EXPECT_EQ(ui.questions().value(0), question);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_balance_article where kod = '50'")).toInt(), 0);
    // Each account now carries its own code: "51" has gone from "50" to "51", and "52" from "50"
    // to "52".
    EXPECT_EQ(glOf("51"), QStringLiteral("51"));
    EXPECT_EQ(glOf("52"), QStringLiteral("52"));

    // Nobody else names "60": only the base's own question.
    ui.clear();
    ui.answers = {UiButton::Yes};
    ASSERT_TRUE(w->LocateValue(QStringLiteral("ID"), qint64(alone)));
    w->aDelete->trigger();
    EXPECT_FALSE(ui.questions().contains(question));
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_balance_article where kod = '60'")).toInt(), 0);
}

TEST_F(FinRefWindows, TheExchangeDifferenceColumnsAreReachedOnlyOnCurrencyAccounts)
{
    const TObjectID plain = account(QStringLiteral("50"));
    const TObjectID foreign = account(QStringLiteral("52"));
    // Sets the currency flag directly in the table before the window opens, so the window reads it
    // with the row.
    exec(QStringLiteral("update fin_balance_article set currency = 'T' where balance_article_id = %1").arg(foreign));
    std::unique_ptr<TFormBalanceArticle> w = testfx::openNode<TFormBalanceArticle>(12004);
    ASSERT_TRUE(w);
    w->pmTreeMode->trigger();
    QApplication::processEvents();
    GridColumnSet *cols = w->Grid->columns();
    // The plain account comes twice, before and after the currency one. The last step shows that
    // the columns are closed again when the focus leaves a currency account, not just opened once.
    for (const auto &[id, reached] : {std::pair{plain, false}, std::pair{foreign, true}, std::pair{plain, false}}) {
        ASSERT_TRUE(w->LocateValue(QStringLiteral("ID"), qint64(id)));
        QApplication::processEvents();
        EXPECT_EQ(cols->at(cols->indexOfField(QStringLiteral("KRDebetAcc"))).tabStop, reached);
        EXPECT_EQ(cols->at(cols->indexOfField(QStringLiteral("KRKreditAcc"))).tabStop, reached);
    }
}

TEST_F(FinRefWindows, ABankServiceRowThatContradictsItselfIsRefusedWithTheFirstFault)
{
    const TObjectID acc = bankAcc(buyer, rub, QStringLiteral("40702810900000000001"));
    const TObjectID ledger = account(QStringLiteral("51"));
    session->Commit();
    ScriptedUi ui;
    std::unique_ptr<TFormBankService> w = testfx::openNode<TFormBankService>(1244);
    ASSERT_TRUE(w);
    // Identifier 0 stands for an empty reference in these fields.
    const QVariant none = QVariant::fromValue<qint64>(0);
    struct Case
    {
        const char *type;
        QVariant account, ledger, currency, org;
        const char *message; // nullptr: posted
    };
    // The cases fix the order of the checks as well as their texts. In the third, ledger account,
    // currency and organisation are all missing and only the ledger account is reported; in the
    // fifth, currency and organisation are missing and the currency is reported. A type
    // contradicts the row in two ways: "Банк" without a bank account, or "Касса" with one.
    const Case cases[] = {
        {"Банк", none, qint64(ledger), qint64(rub), qint64(buyer), "Выбран неправильный тип"},
        {"Касса", qint64(acc), qint64(ledger), qint64(rub), qint64(buyer), "Выбран неправильный тип"},
        {"Касса", none, none, none, none, "Не заполнено поле Бух.Счет"},
        {"Банк", qint64(acc), qint64(ledger), qint64(usd), qint64(buyer), "Указанной валюты нет в списке расчетного счета"},
        {"Касса", none, qint64(ledger), none, none, "Не указана валюта"},
        {"Касса", none, qint64(ledger), qint64(rub), none, "Не указана организация"},
        {"Банк", qint64(acc), qint64(ledger), qint64(rub), qint64(buyer), nullptr},
    };
    for (const Case &c : cases) {
        // Messages are compared as a whole list, so those of the case before must be gone.
        ui.clear();
        w->Grid->setFocus();
        w->aInsert->trigger();
        ASSERT_TRUE(w->FDataset->Editing());
        // The account first: it brings its currency, which the row may then change.
        setField(w.get(), "BankAccId", c.account);
        setField(w.get(), "TypeZapDataSet.Name", QString::fromUtf8(c.type));
        setField(w.get(), "BalanceArticleID", c.ledger);
        setField(w.get(), "CurrencyID", c.currency);
        setField(w.get(), "OrgID", c.org);
        w->aSave->trigger();
        if (c.message) {
            EXPECT_EQ(ui.messages(), QStringList{QString::fromUtf8(c.message)});
            EXPECT_TRUE(w->FDataset->Editing()) << c.message;
            // A refused row stays in edit; it is dropped here so that the next case starts from a
            // new one.
            w->FDataset->Cancel();
        } else {
            EXPECT_EQ(ui.messages(), QStringList());
            EXPECT_FALSE(w->FDataset->Editing());
        }
    }
    // Of the seven rows only the last was complete, so exactly one may have reached the table.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from bank_service")).toInt(), 1);
    // The type was set by the name "Банк" and is stored as 0.
    EXPECT_EQ(valueOf(QStringLiteral("select type_zap from bank_service where bank_acc_id = %1").arg(acc)).toInt(), 0);
}

TEST_F(FinRefWindows, ChoosingTheBankAccountOfABankServiceRowMakesItABankRow)
{
    const TObjectID acc = bankAcc(buyer, rub, QStringLiteral("40702810900000000002"));
    session->Commit();
    ScriptedUi ui;
    std::unique_ptr<TFormBankService> w = testfx::openNode<TFormBankService>(1244);
    ASSERT_TRUE(w);
    w->Grid->setFocus();
    w->aInsert->trigger();
    // The object behind the row in edit. Through it the test sees what the chooser sets before
    // anything is saved.
    auto *row = qobject_cast<TpdBankServ *>(w->FDataset->CurrentObject());
    ASSERT_TRUE(row);
    const int col = w->Grid->columns()->indexOfField(QStringLiteral("BankAcc.BankAcc"));
    const int at = w->Grid->controller()->focusedRow();
    // Presses the button of the account cell. Without an organisation there is nothing to limit
    // the accounts by, so a message comes and the chooser is not opened.
    emit w->Grid->editButtonClicked(at, col, 0);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Не указана организация")});
    EXPECT_TRUE(ui.chooserCalls.isEmpty());

    setField(w.get(), "OrgID", qint64(buyer));
    ui.clear();
    ui.choices = {QVariant()}; // the user gives up the choice
    emit w->Grid->editButtonClicked(at, col, 0);
    // Giving up the choice changes nothing: the new row keeps the type "Касса" it started with.
    EXPECT_EQ(row->TypeZapDataSet()->Name(), QStringLiteral("Касса"));
    ui.choices = {QVariant(qint64(acc))};
    emit w->Grid->editButtonClicked(at, col, 0);
    // The choice that was given up counts as a call too, so the accepted one is at index 1.
    ASSERT_EQ(ui.chooserCalls.size(), 2);
    EXPECT_EQ(ui.chooserCalls.at(1).book, 6046);
    EXPECT_EQ(ui.chooserCalls.at(1).listMode, 1);
    // The chooser is limited to the accounts of the row's organisation.
    EXPECT_EQ(ui.chooserCalls.at(1).modeValue.toLongLong(), buyer);
    EXPECT_EQ(row->BankAccId(), acc);
    EXPECT_EQ(row->TypeZapDataSet()->Name(), QStringLiteral("Банк"));
    EXPECT_EQ(row->CurrencyID(), rub) << "the account's currency";
    EXPECT_EQ(ui.messages(), QStringList());
}

TEST_F(FinRefWindows, TheAnalyticsDictionaryListsDimensionsAndTheirValuesByMode)
{
    // Two dimensions with values beneath them: "Контрагенты" has two active values, one of them
    // tied to the table ORG, and a retired one; "Отделы" has one.
    const TObjectID org = node(QStringLiteral("Контрагенты"));
    const TObjectID dep = node(QStringLiteral("Отделы"));
    node(QStringLiteral("Альфа"), org);
    node(QStringLiteral("Бета"), org, 1);
    node(QStringLiteral("Альфа-2"), org, 0, QStringLiteral("ORG"));
    node(QStringLiteral("Склад"), dep);
    const TObjectID acc = account(QStringLiteral("62"));
    // Puts "Отделы" in the account's second analytic position, which is what mode 3 has to find.
    exec(QStringLiteral("update fin_balance_article set an2_id = %1 where balance_article_id = %2").arg(dep).arg(acc));
    const qint64 o = org;
    struct Case
    {
        int mode;
        QVariant value;
        QStringList expected;
    };
    // Mode 1 lists the dimensions, mode 3 those used by an account. Modes 2 and 4 list the values
    // of one dimension, but only mode 4 includes retired ones. In mode 2 an empty table name sets
    // no limit, while "org" finds "ORG" in any letters. Mode 5 takes a text, a dimension and a
    // table name; with dimension 0 it looks through them all, so "ск" finds "Склад" under
    // "Отделы".
    const Case cases[] = {
        {1, QVariant(), {QStringLiteral("Контрагенты"), QStringLiteral("Отделы")}},
        {2, QVariantList{o, QString()}, {QStringLiteral("Альфа"), QStringLiteral("Альфа-2")}}, // retired left out
        {2, QVariantList{o, QStringLiteral("org")}, {QStringLiteral("Альфа-2")}},
        {3, qint64(acc), {QStringLiteral("Отделы")}},
        {4, o, {QStringLiteral("Альфа"), QStringLiteral("Альфа-2"), QStringLiteral("Бета")}},
        {5, QVariantList{QStringLiteral("альф"), o, QString()}, {QStringLiteral("Альфа"), QStringLiteral("Альфа-2")}},
        {5, QVariantList{QStringLiteral("ск"), 0, QString()}, {QStringLiteral("Склад")}},
        {5, QVariantList{QStringLiteral("x' or 1=1 --"), 0, QString()}, {}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<TFormWireNSIDict> w = openInMode<TFormWireNSIDict>(1249, c.mode, c.value);
        EXPECT_EQ(sorted(column(w.get(), "Name")), c.expected) << "mode " << c.mode;
    }
}

TEST_F(FinRefWindows, APostingAccountTakesTheDimensionsOfItsAnalyticPositions)
{
    const TObjectID org = node(QStringLiteral("Контрагенты"));
    const TObjectID acc = account(QStringLiteral("62"));
    session->Commit();
    ScriptedUi ui;
    std::unique_ptr<TFormWireBalanceArticle> w = testfx::openNode<TFormWireBalanceArticle>(12002);
    ASSERT_TRUE(w);
    // Sections 0 to 3 are the first four words of the title; whatever the window adds after them
    // is left out of the comparison.
    EXPECT_EQ(w->windowTitle().section(QLatin1Char(' '), 0, 3), QStringLiteral("План счетов для проводок"));
    w->pmTreeMode->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(w->LocateValue(QStringLiteral("ID"), qint64(acc)));
    auto *a = qobject_cast<TpdWireBalanceArticle *>(w->FDataset->CurrentObject());
    ASSERT_TRUE(a);
    // The cell shows the name of the node, while the choice made in it sets the identifier An3ID.
    const int col = w->Grid->columns()->indexOfField(QStringLiteral("An3.Name"));
    ui.choices = {QVariant(qint64(org))};
    emit w->Grid->editButtonClicked(w->Grid->controller()->focusedRow(), col, 0);
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls.at(0).book, 1249);
    // Mode 1 of the dictionary lists dimensions and not their values, since a position of an
    // account holds a dimension.
    EXPECT_EQ(ui.chooserCalls.at(0).listMode, 1) << "the dimensions";
    EXPECT_EQ(a->An3ID(), org);
    EXPECT_EQ(a->An3()->Name(), QStringLiteral("Контрагенты"));
    // An unset position still gives an object, with identifier 0, so its name can be read without
    // a null check.
    EXPECT_EQ(a->An1()->GetID(), 0) << "an empty position is an empty node";
    w->aSave->trigger();
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(valueOf(QStringLiteral("select an3_id from fin_balance_article where balance_article_id = %1").arg(acc)).toLongLong(),
              org);
    // The posting window saves into the same table as the chart of accounts, so the account's
    // other data, here its code, must come through the save unchanged.
    EXPECT_EQ(q(QStringLiteral("select kod from fin_balance_article where balance_article_id = %1").arg(acc)), QStringLiteral("62"));

    // Delete on the position of an edited row clears it.
    w->aEdit->trigger();
    ASSERT_TRUE(w->FDataset->Editing());
    // The Delete key acts on the focused column, so the position is focused first, and the window
    // made active so that the grid can take the keyboard focus.
    w->Grid->setFocusedColumn(col);
    QApplication::setActiveWindow(w.get());
    w->Grid->setFocus();
    QTest::keyClick(w->Grid, Qt::Key_Delete);
    EXPECT_EQ(a->An3ID(), 0);
}

TEST_F(FinRefWindows, OpenedToChooseByAUserWhoIsNoTreeAdministratorThePostingChartShowsOnlyTheAccounts)
{
    account(QStringLiteral("62"));
    // Ann administers the posting chart's node; Bob may only use it.
    TpdTree *chart = FindRefBookNode(12002);
    ASSERT_TRUE(chart);
    std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(session));
    // The two rights rows differ in the administrator flag alone, so a difference between the
    // windows can only come from it.
    for (const auto &[user, admin] : {std::pair{"Ann", "1"}, std::pair{"Bob", "0"}}) {
        TpdTreeRights r(session);
        r.SetTreeId(chart->GetID());
        r.SetGroupId(all->FindByName(QString::fromLatin1(user))->GetID());
        r.SetEnabled(QStringLiteral("1"));
        r.SetTreeAdmin(QString::fromLatin1(admin));
        r.SetOnlyOwn(QStringLiteral("0"));
        r.Save();
    }
    // The rights have to be committed before the logins below, which load them for each user.
    session->Commit();
    for (const auto &[user, shown] : {std::pair{"Ann", true}, std::pair{"Bob", false}}) {
        // The order matters: the user is logged in first, then the task tree and the rights are
        // loaded for that user, and only then is the window opened. The window is destroyed at the
        // end of each pass, before the next user logs in.
        login(QString::fromLatin1(user));
        LoadTaskTree();
        LoginAndSetUp(); // the user's rights
        ASSERT_TRUE(SetFormFolder(m_forms.path()));
        std::unique_ptr<TFormWireBalanceArticle> w = openInMode<TFormWireBalanceArticle>(12002, 2, QString());
        GridColumnSet *cols = w->Grid->columns();
        // The first band holds for both users; the three named ones are for the administrator
        // only.
        EXPECT_TRUE(cols->band(0).visible);
        for (const char *band : {"Описание", "Дооценка", "Аналитики"})
            for (int b = 0; b < cols->bandCount(); ++b)
                if (cols->band(b).caption == QString::fromUtf8(band))
                    EXPECT_EQ(cols->band(b).visible, shown) << user << " " << band;
        // Both users get the same accounts: the right decides which bands are shown, not which
        // rows.
        EXPECT_EQ(column(w.get(), "Kod"), QStringList{QStringLiteral("62")});
    }
}

TEST_F(FinRefWindows, APricedServiceNeedsItsCurrencyAndADuplicateCodeIsOnlyWarnedAbout)
{
    TpdScsSpUslugi first(session);
    first.SetKod(QStringLiteral("A1"));
    first.SetName(QStringLiteral("Парковка"));
    first.Save();
    session->Commit();
    ScriptedUi ui;
    std::unique_ptr<TFormScsSpUslugi> w = testfx::openNode<TFormScsSpUslugi>(11001);
    ASSERT_TRUE(w);
    w->Grid->setFocus();
    w->aInsert->trigger();
    ASSERT_TRUE(w->FDataset->Editing());
    setField(w.get(), "Name", QStringLiteral("Уборка"));
    // The same code as the stored "A1" in other letters, so this row will have two things to
    // report: the missing currency, which stops the save, and the code, which does not.
    setField(w.get(), "Kod", QStringLiteral("a1"));
    setField(w.get(), "PSum", 150.0);
    w->aSave->trigger();
    EXPECT_TRUE(w->FDataset->Editing());
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Укажите валюту услуги")});
    ui.clear();
    // The refused row is still in edit, so adding the currency is enough to save it.
    setField(w.get(), "CurrencyId", qint64(rub));
    w->aSave->trigger();
    EXPECT_FALSE(w->FDataset->Editing());
    // A balloon is kept in the records but not among the messages, which is why this list is empty
    // although a warning was shown.
    EXPECT_EQ(ui.messages(), QStringList());
    // back() on an empty list is undefined, so the test has to stop here if nothing was recorded.
    ASSERT_FALSE(ui.records.isEmpty());
    EXPECT_EQ(ui.records.back().what, QStringLiteral("balloon"));
    EXPECT_EQ(ui.records.back().caption, QStringLiteral("Внимание"));
    EXPECT_EQ(ui.records.back().text, QStringLiteral("Код не уникален."));
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from scs_sp_uslugi where upper(kod) = 'A1'")).toInt(), 2);
}

TEST_F(FinRefWindows, ServicesAreLookedUpByNameCodeAndCurrencyAndFoundationsAreKeptByName)
{
    // TObjectID(0) is spelled out because the three tuples must have one type for the braced list
    // to be deduced; a plain 0 would make the first one hold an int.
    for (const auto &[kod, name, currency] :
         {std::tuple{"P1", "Парковка", TObjectID(0)}, std::tuple{"P2", "Пропуск", usd}, std::tuple{"U1", "Уборка", rub}}) {
        TpdScsSpUslugi u(session);
        u.SetKod(QString::fromUtf8(kod));
        u.SetName(QString::fromUtf8(name));
        u.SetCurrencyId(currency);
        u.Save();
    }
    session->Commit();
    struct Case
    {
        int mode;
        QVariant value;
        QStringList expected;
    };
    // Mode 8 looks in the name and mode 9 in the code, both in any letters: "па" leaves "Пропуск"
    // out, "п" takes it in, and "u" finds "U1". Mode 1 takes a currency as text; for the dollar it
    // lists "Пропуск" and also "Парковка", which has no currency, but not "Уборка", priced in
    // roubles.
    const Case cases[] = {
        {8, QStringLiteral("па"), {QStringLiteral("Парковка")}},
        {8, QStringLiteral("п"), {QStringLiteral("Парковка"), QStringLiteral("Пропуск")}},
        {9, QStringLiteral("u"), {QStringLiteral("Уборка")}},
        {9, QStringLiteral("x' or 1=1 --"), {}},
        {1, QString::number(usd), {QStringLiteral("Парковка"), QStringLiteral("Пропуск")}}, // and the unpriced
    };
    for (const Case &c : cases) {
        std::unique_ptr<TFormScsSpUslugi> w = openInMode<TFormScsSpUslugi>(11001, c.mode, c.value);
        EXPECT_EQ(sorted(column(w.get(), "Name")), c.expected) << "mode " << c.mode;
    }

    ScriptedUi ui;
    std::unique_ptr<TFormFinFoundation> f = testfx::openNode<TFormFinFoundation>(12014);
    ASSERT_TRUE(f);
    f->Grid->setFocus();
    f->aInsert->trigger();
    // A long name with a number sign, commas and dots has to be stored and listed exactly as
    // typed.
    const QString ground = QStringLiteral("Оплата по договору аренды № 15 от 01.03.2024, в т.ч. НДС");
    setField(f.get(), "Name", ground);
    f->aSave->trigger();
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(q(QStringLiteral("select name from fin_foundation")), ground);
    EXPECT_EQ(column(f.get(), "Name"), QStringList{ground});
}

TEST_F(FinRefWindows, PaymentTypesAreFoundByNameOrCodeAndTheirSwitchesAreTheAdministrators)
{
    for (const auto &[code, shortName, name] : {std::tuple{7, "NAL", "Наличные"}, std::tuple{8, "KART", "Карта"},
                                                std::tuple{9, "NB", "Безналичные"}}) {
        TpdTypePay t(session);
        t.SetShortName(QString::fromUtf8(shortName));
        t.SetCode(code);
        t.SetName(QString::fromUtf8(name));
        t.Save();
    }
    session->Commit();
    // By short name or name in any letters, then by a code.
    for (const auto &[value, expected] : {std::pair{"nal", "NAL"}, std::pair{"карта", "KART"}, std::pair{"9", "NB"},
                                          std::pair{"x", ""}}) {
        TpdTypePay t(session);
        // The first character of the expected name decides whether a match is due: "x" has an
        // empty one, so the load must return false and leave the short name empty. "9" matches no
        // name and is found by its code.
        EXPECT_EQ(t.LoadByKodValue(QString::fromUtf8(value)), *expected != 0) << value;
        EXPECT_EQ(t.ShortName(), QString::fromUtf8(expected)) << value;
    }
    TpdTypePay t(session);
    t.SetTypeAddInfName(QStringLiteral("Банковский чек"));
    EXPECT_EQ(t.TypeAddInf(), 4);
    // A name that is not in the list leaves the type as it was, so 4 stays from the line before.
    t.SetTypeAddInfName(QStringLiteral("Чек"));
    EXPECT_EQ(t.TypeAddInf(), 4);

    struct Case
    {
        const char *typed;
        QStringList expected;
    };
    // The typed text is looked for in the short name and in the name: Latin "n" finds "NAL" and
    // "NB", while "без" finds "NB" through "Безналичные".
    for (const Case &c : {Case{"n", {QStringLiteral("NAL"), QStringLiteral("NB")}}, Case{"без", {QStringLiteral("NB")}},
                          Case{"' or ''='", {}}}) {
        std::unique_ptr<TFormTypePay> w = openInMode<TFormTypePay>(6037, 3, QString::fromUtf8(c.typed));
        EXPECT_EQ(sorted(column(w.get(), "ShortName")), c.expected) << c.typed;
    }

    const QStringList adminOnly = {QStringLiteral("TypeAddInfName"), QStringLiteral("IsCreateInvoice"),
                                   QStringLiteral("IsConfirmPay"), QStringLiteral("TypeKassaCheck")};
    for (const auto &[user, admin] : {std::pair{"Chief", true}, std::pair{"Ann", false}}) {
        login(QString::fromLatin1(user));
        LoadTaskTree();
        ASSERT_TRUE(SetFormFolder(m_forms.path()));
        std::unique_ptr<TFormTypePay> w = testfx::openNode<TFormTypePay>(6037);
        ASSERT_TRUE(w);
        GridColumnSet *cols = w->Grid->columns();
        // These four switches are shown to Chief and hidden from Ann; the name column below is
        // shown to both.
        for (const QString &f : adminOnly)
            EXPECT_EQ(cols->at(cols->indexOfField(f)).visible, admin) << user << " " << f.toStdString();
        EXPECT_TRUE(cols->at(cols->indexOfField(QStringLiteral("Name"))).visible);
        const QWidget *tools = w->findChild<QWidget *>(QStringLiteral("ToolButtonsPanel"));
        ASSERT_TRUE(tools);
        EXPECT_FALSE(tools->isVisible());
    }
}

TEST_F(FinRefWindows, DeleteOnTheArticleOfAnEditedAnalyticsRowClearsTheArticleAndNothingElse)
{
    const TObjectID rent = article(QStringLiteral("01:01"));
    TpdFinAnalytics a(session);
    a.SetKod(QStringLiteral("A7"));
    a.SetName(QStringLiteral("Аренда склада"));
    a.SetFinArticleID(rent);
    a.Save();
    session->Commit();
    std::unique_ptr<TFormFinAnalytics> w = testfx::openNode<TFormFinAnalytics>(12039);
    ASSERT_TRUE(w);
    // The row has to be current before its object is taken, as CurrentObject gives the one under
    // the cursor.
    ASSERT_TRUE(w->LocateValue(QStringLiteral("ID"), qint64(a.GetID())));
    auto *row = qobject_cast<TpdFinAnalytics *>(w->FDataset->CurrentObject());
    ASSERT_TRUE(row);
    QApplication::setActiveWindow(w.get());
    w->Grid->setFocusedColumn(w->Grid->columns()->indexOfField(QStringLiteral("FinArticle.ShortName")));
    w->Grid->setFocus();
    // Outside edit the key is the window's own: the article stays.
    QTest::keyClick(w->Grid, Qt::Key_Delete);
    EXPECT_EQ(row->FinArticleID(), rent);
    w->aEdit->trigger();
    ASSERT_TRUE(w->FDataset->Editing());
    w->Grid->setFocus();
    QTest::keyClick(w->Grid, Qt::Key_Delete);
    // The article's name is shown through the reference, so clearing the identifier is enough. The
    // row's own name and code are checked because the same key must not touch them.
    EXPECT_EQ(row->FinArticleID(), 0);
    EXPECT_EQ(row->Name(), QStringLiteral("Аренда склада"));
    EXPECT_EQ(row->Kod(), QStringLiteral("A7"));
}

TEST_F(FinRefWindows, AnOwnOrganisationHasOneRowAndItsPriceListsAreSequenceNames)
{
    TpdMainOrg first(session);
    first.SetOrgId(own);
    first.Save();
    session->Commit();
    ScriptedUi ui;
    std::unique_ptr<TFormMainOrg> w = testfx::openNode<TFormMainOrg>(12086);
    ASSERT_TRUE(w);
    struct Case
    {
        TObjectID org;
        const char *message; // nullptr: posted
    };
    // One row is stored already, for own. No organisation is refused, own would be a second row
    // for the same one, and buyer is new and is posted.
    for (const Case &c : {Case{0, "Организация не заполнена"}, Case{own, "Запись не уникальна."}, Case{buyer, nullptr}}) {
        ui.clear();
        w->Grid->setFocus();
        w->aInsert->trigger();
        ASSERT_TRUE(w->FDataset->Editing());
        setField(w.get(), "OrgId", qint64(c.org));
        w->aSave->trigger();
        if (c.message) {
            EXPECT_EQ(ui.messages(), QStringList{QString::fromUtf8(c.message)});
            EXPECT_TRUE(w->FDataset->Editing());
            w->FDataset->Cancel();
        } else {
            EXPECT_EQ(ui.messages(), QStringList());
            EXPECT_FALSE(w->FDataset->Editing());
        }
    }
    // The row of an organisation posted again is its own, not a second one.
    ASSERT_TRUE(w->LocateValue(QStringLiteral("ID"), qint64(first.GetID())));
    w->aEdit->trigger();
    setField(w.get(), "StorageNum", 3);
    ui.clear();
    ui.choices = {QVariant(QStringLiteral("Прейскурант-2024"))};
    const int col = w->Grid->columns()->indexOfField(QStringLiteral("NumPrice"));
    emit w->Grid->editButtonClicked(w->Grid->controller()->focusedRow(), col, 0);
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls.at(0).book, 6040);
    // The price list is taken by name and not by identifier, so the chosen text itself ends up in
    // num_price.
    EXPECT_EQ(ui.chooserCalls.at(0).keyField, QStringLiteral("Name"));
    w->aSave->trigger();
    EXPECT_EQ(ui.messages(), QStringList());
    // The row stored at the start and the one for buyer; the edit has added none.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from main_org")).toInt(), 2);
    EXPECT_EQ(q(QStringLiteral("select num_price from main_org where org_id = %1").arg(own)), QStringLiteral("Прейскурант-2024"));
    EXPECT_EQ(valueOf(QStringLiteral("select storage_num from main_org where org_id = %1").arg(own)).toInt(), 3);
}

// A column made wider by the user keeps its width when the window is opened again.
template <class W> void keepsWidth(int Num, const char *Field)
{
    // Looks the column up anew on each call, because the window opened second has a column set of
    // its own.
    const auto width = [Field](W *Window) {
        GridColumnSet *cols = Window->Grid->columns();
        return cols->at(cols->indexOfField(QString::fromLatin1(Field))).width;
    };
    std::unique_ptr<W> w = testfx::openNode<W>(Num);
    ASSERT_TRUE(w) << Num;
    // Measured from the current width, so the new one is sure to differ from it whatever the
    // window starts with.
    const int wider = width(w.get()) + 77;
    GridColumnSet *cols = w->Grid->columns();
    cols->setWidth(cols->indexOfField(QString::fromLatin1(Field)), wider);
    w->close();
    // Destroyed before the next one is opened. Assigning directly would build the second window
    // while the first still existed, as the right-hand side is evaluated first.
    w.reset();
    w = testfx::openNode<W>(Num);
    EXPECT_EQ(width(w.get()), wider) << Num << " " << Field;
}

TEST_F(FinRefWindows, EachWindowKeepsTheColumnWidthsOfItsUser)
{
    ScriptedUi ui;
    keepsWidth<TFormFinDebt>(12032, "Org.Name");
    keepsWidth<TFormFinContractParented>(12003, "Name");
    keepsWidth<TFormBalanceArticle>(12004, "GlBookAcc");
    keepsWidth<TFormFinArticle>(12015, "ShortName");
    keepsWidth<TFormBankService>(1244, "Org.Name");
    keepsWidth<TFormScsSpUslugi>(11001, "Name");
    EXPECT_EQ(ui.messages(), QStringList());
}

TEST_F(FinRefWindows, ADiscountTypeNeedsItsTypeAndOtherWindowsListItByKind)
{
    ScriptedUi ui;
    std::unique_ptr<TFormFinDiscountType> w = testfx::openNode<TFormFinDiscountType>(19137);
    ASSERT_TRUE(w);
    // Kind 0 leaves the type unset and must be refused; 2 and 3 are stored.
    for (const int kind : {0, 2, 3}) {
        ui.clear();
        w->Grid->setFocus();
        w->aInsert->trigger();
        ASSERT_TRUE(w->FDataset->Editing());
        setField(w.get(), "Description", QStringLiteral("Вид %1").arg(kind));
        setField(w.get(), "Percent", 5.0 * kind);
        if (kind)
            setField(w.get(), "DiscountType.Name", TpdFinDiscountType::DiscountTypeNames().at(kind));
        w->aSave->trigger();
        if (kind == 0) {
            EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Поле тип не может быть пустым")});
            EXPECT_TRUE(w->FDataset->Editing());
            w->FDataset->Cancel();
        } else {
            EXPECT_EQ(ui.messages(), QStringList());
            EXPECT_FALSE(w->FDataset->Editing());
        }
    }
    // Joins type and description of all rows into one string, so a single comparison covers both
    // values and also shows that the refused row was not stored.
    EXPECT_EQ(q(QStringLiteral("select list(cast(discount_type as integer) || ':' || description, ' ') from fin_discount_type")),
              QStringLiteral("2:Вид 2 3:Вид 3"));
    // Mode 4 takes the type number, so 3 leaves the row of kind 2 out.
    std::unique_ptr<TFormFinDiscountType> byKind = openInMode<TFormFinDiscountType>(19137, 4, 3);
    EXPECT_EQ(column(byKind.get(), "Description"), QStringList{QStringLiteral("Вид 3")});
}

TEST_F(FinRefWindows, TheAverageCostIsReachedOnlyOnAFolderThatMayPassItOn)
{
    TpdTmc folder(session);
    folder.SetShortName(QStringLiteral("Бумага"));
    folder.SetTypeZap(1);
    folder.Save();
    TpdTmc good(session);
    good.SetShortName(QStringLiteral("А4"));
    good.SetNum(QStringLiteral("100"));
    good.Save();
    session->Commit();
    ScriptedUi ui;
    std::unique_ptr<TFormTmc> w = testfx::openNode<TFormTmc>(6045);
    ASSERT_TRUE(w);
    GridColumnSet *cols = w->Grid->columns();
    const int avg = cols->indexOfField(QStringLiteral("AverageCost"));
    GridDataController *c = w->Grid->controller();
    QStringList seen;
    for (int p = 0; p < c->dataRowCount(); ++p) {
        // The state of the column belongs to the focused row, so each row is focused and the
        // pending events run before it is read.
        w->Grid->setFocusedRow(p);
        QApplication::processEvents();
        const auto *row = qobject_cast<TpdTmc *>(w->FDataset->CurrentObject());
        ASSERT_TRUE(row);
        // A plus means the cell can be both reached and changed; a tab stop on a read-only column
        // still counts as a minus.
        seen << row->ShortName() + (cols->at(avg).tabStop && !cols->at(avg).readOnly ? QStringLiteral(" +") : QStringLiteral(" -"));
    }
    EXPECT_EQ(sorted(seen), (QStringList{QStringLiteral("А4 -"), QStringLiteral("Бумага +")}))
        << "an empty folder may carry the flag, a good never";
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(QStringLiteral("; ")).toStdString();
}

} // namespace
