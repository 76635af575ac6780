// The finance settings windows on a real database: the finance constants
// window keeps what is not touched and stores what is typed, the bank and
// cash window computes and removes the balance snapshots, and the service
// module's window stores or drops its four constants.
#include "fin_pd_money_oborot.h"
#include "fin_pd_primary_doc_article.h"
#include "fin_settings.h"
#include "fin_settings_windows.h"
#include "flow_pd_processes.h"
#include "flow_pd_type.h"
#include "grid_editors.h"
#include "refbooks_constants.h"
#include "test_fin_ref_windows_fixture.h"
#include "utf8_text.h"
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace finuifx;

namespace {

// Works three settings windows against a database from which SetUp has removed their constants and
// the balance rows. It then logs in again, so a window opens on missing values unless the test
// stores some first. The tests type, choose and click, then read the result in two ways: stored()
// queries the constants table directly, while the Get functions go through a cache that
// ClearConstantsCache empties. Answers are queued in ScriptedUi before the click or close that
// asks for them.
class FinSettingsWindows : public FinWindowsTest
{
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the one of the base class and GoogleTest calls only this one,
        // so the base setup has to be called by hand.
        FinWindowsTest::SetUpTestSuite();
        for (const auto &[num, form] : {std::pair{12050, "TFormFinConstants"}, std::pair{12042, "TFormConstBankKassa"},
                                        std::pair{18013, "TFormFinEntConstants"}})
            claimBookNode(num, QString::fromLatin1(form));
        // Books the windows choose from, not windows under test. The picks come from ui.choices,
        // so the three can share one form name.
        for (int book : {6032, 12001, 1001})
            claimBookNode(book, S("TFormEmployesq"));
    }
    void SetUp() override
    {
        FinWindowsTest::SetUp();
        exec(S("delete from constants where kod in ('FIN_ARTICLE_NDS', 'FIN_BALANCE_NDS', 'FIN_ARTICLE_NDS_IN', "
               "'FIN_BALANCE_NDS_IN', 'ARTICLE_BANK_KOM', 'BANK_BUCH_ACCOUNT', 'PATTERN_NUM', 'TAX_CIRCULATING', "
               "'FIN_ENT_ACCOUNTS_NAL', 'FIN_ENT_ACCOUNTS_BN', 'FIN_ENT_LICENSE', 'FIN_ENT_ROUND_ORDER', "
               "'FIN_MONEY_DOC_IN', 'NDS_TYPE_LINE_PD', 'OST_BY_STATUS')"));
        // The bank test relies on this: it expects no balances at the start and later sums the
        // whole table.
        exec(S("delete from fin_money_oborot"));
        // Has to come before the login, which would otherwise read the old constants.
        session->Commit();
        // The constants are read at login.
        login(S("Chief"));
        LoadTaskTree();
    }
    // The stored text of a common constant, as another session would read it.
    QString stored(const char *Code)
    {
        QSqlQuery q(session->DataConnection());
        // Rows belonging to a particular user are left out; a common constant has a null or zero
        // user_id.
        q.prepare(S("select fvalue from constants where kod = ? and (user_id is null or user_id = 0)"));
        q.addBindValue(QString::fromLatin1(Code));
        q.exec();
        // A missing row gives a null string, which Qt treats as equal to an empty one, so the two
        // cases look the same to a caller.
        return q.next() ? q.value(0).toString() : QString();
    }
    static void type(QLineEdit *Edit, const QString &Text)
    {
        Edit->setFocus();
        Edit->selectAll();
        // Removes the selected old text, so that typing 12a over 7 gives 12a and not 712a.
        QTest::keyClick(Edit, Qt::Key_Delete);
        // Cyrillic too, which QTest's key clicks refuse.
        for (const QChar c : Text) {
            // A line edit inserts the text carried by the event, so the key code does not matter
            // and can stay unknown.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            // sendEvent delivers at once and does not take ownership, which is why the event can
            // live on the stack.
            QApplication::sendEvent(Edit, &press);
        }
    }
    // Saves without committing; the caller commits.
    TObjectID flowType(const QString &Name)
    {
        TpdFlowType t(session);
        t.SetName(Name);
        t.Save();
        return t.GetID();
    }
};

TEST_F(FinSettingsWindows, FinanceConstantsKeepWhatIsUntouchedAndStoreWhatIsChosenOrTyped)
{
    const TObjectID nds = article(S("НДС к уплате")), ndsIn = article(S("НДС входящий")), kom = article(S("Комиссия"));
    const TObjectID a68 = account(S("68")), a18 = account(S("18")), a91 = account(S("91"));
    ASSERT_TRUE(SetFinArticleNds(session, TPDObject::CreateById<TpdArticle>(session, nds)));
    ASSERT_TRUE(SetFinArticleNdsIn(session, TPDObject::CreateById<TpdArticle>(session, ndsIn)));
    ASSERT_TRUE(SetArticleBankKom(session, TPDObject::CreateById<TpdArticle>(session, kom)));
    ASSERT_TRUE(SetFinBalanceNds(session, TPDObject::CreateById<TpdBalanceArticle>(session, a68)));
    ASSERT_TRUE(SetFinBalanceNdsIn(session, TPDObject::CreateById<TpdBalanceArticle>(session, a18)));
    ASSERT_TRUE(SetBankBuchAccount(session, TPDObject::CreateById<TpdBalanceArticle>(session, a91)));
    ASSERT_TRUE(SetPatternNum(session, 7));
    ASSERT_TRUE(SetTaxCirculating(session, 2.5));
    session->Commit();
    // Makes the window read what was just stored instead of values cached earlier.
    ClearConstantsCache();
    const QStringList codes = {S("FIN_ARTICLE_NDS"), S("FIN_ARTICLE_NDS_IN"), S("ARTICLE_BANK_KOM"),
                               S("FIN_BALANCE_NDS"), S("FIN_BALANCE_NDS_IN"), S("BANK_BUCH_ACCOUNT"),
                               S("PATTERN_NUM"),     S("TAX_CIRCULATING")};
    // The raw stored texts are kept, not parsed values. The window shows 2.5 as 2,50, so saving
    // the shown form back would turn up as a difference.
    QStringList before;
    for (const QString &c : codes)
        before << stored(c.toLatin1().constData());

    ScriptedUi ui;
    auto w = testfx::openNode<TFormFinConstants>(12050);
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w.get());
    EXPECT_EQ(w->windowTitle(), S("Константы финансового учёта"));
    // When VELTRA_LOOKS names a directory, a picture of the window is saved there. The result of
    // the save is not checked, so it has no effect on the test.
    if (!qEnvironmentVariable("VELTRA_LOOKS").isEmpty())
        w->grab().save(QDir(qEnvironmentVariable("VELTRA_LOOKS")).filePath(S("fin_constants.png")));
    EXPECT_EQ(w->EdFinArticleNDS->Edit->lineEdit()->text(), S("Статья НДС к уплате"));
    EXPECT_EQ(w->edFinBalanceNDSin->Edit->lineEdit()->text(), S("18"));
    EXPECT_EQ(w->edPatternNum->text(), S("7"));
    EXPECT_EQ(w->edTaxCirculating->text(), S("2,50"));
    EXPECT_FALSE(w->BtnSave->isEnabled());

    // Saved untouched: every setting stays as it was.
    w->SetModified(true);
    // The button is disabled on an untouched window, and a click on a disabled button does
    // nothing, hence the SetModified(true) before it.
    QTest::mouseClick(w->BtnSave, Qt::LeftButton);
    EXPECT_EQ(ui.messages(), QStringList());
    QStringList after;
    for (const QString &c : codes)
        after << stored(c.toLatin1().constData());
    EXPECT_EQ(after, before);

    // Delete in the middle of an article name leaves it; at its end clears it.
    QLineEdit *e = w->EdFinArticleNDS->Edit->lineEdit();
    e->setFocus();
    e->setCursorPosition(2);
    QTest::keyClick(e, Qt::Key_Delete);
    EXPECT_EQ(w->EdFinArticleNDS->ID(), nds);
    EXPECT_FALSE(w->BtnSave->isEnabled());
    // At the end of the text an ordinary line edit would ignore Delete; here the key drops the
    // chosen article and its id becomes 0.
    e->setCursorPosition(e->text().size());
    QTest::keyClick(e, Qt::Key_Delete);
    EXPECT_EQ(w->EdFinArticleNDS->ID(), 0);
    EXPECT_TRUE(e->text().isEmpty());
    EXPECT_TRUE(w->BtnSave->isEnabled());

    // A business process is chosen from its book with the current one preselected.
    TpdProcessIn proc(session);
    proc.SetKod(S("PAYOUT"));
    proc.SetName(S("Выплаты кассы"));
    proc.Save();
    session->Commit();
    ui.choices = {QVariant(qint64(proc.GetID()))};
    w->edpFinMoneyDocIn->Edit->click(0);
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls.at(0).book, 6032);
    EXPECT_EQ(w->edpFinMoneyDocIn->Edit->lineEdit()->text(), S("Выплаты кассы"));

    // Text that is no whole number is stored as 0.
    type(w->edPatternNum, S("12a"));
    // SetUp deleted OST_BY_STATUS, so the box starts unchecked and one click turns it on.
    w->chOstByStatus->click();
    QTest::mouseClick(w->BtnSave, Qt::LeftButton);
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_FALSE(w->BtnSave->isEnabled());
    // The digits before the letter are not kept: 12a gives 0, not 12.
    EXPECT_EQ(GetPatternNum(session), 0);
    EXPECT_EQ(stored("PATTERN_NUM"), S("0"));
    // An unset article comes back as an object with id 0, not as null, so it can be dereferenced.
    EXPECT_EQ(GetFinArticleNds(session)->GetID(), 0) << "the cleared article is stored empty";
    // An article nobody touched has now come through two saves unchanged.
    EXPECT_EQ(GetFinArticleNdsIn(session)->GetID(), ndsIn);
    EXPECT_EQ(GetFinMoneyDocIn(session), proc.GetID());
    EXPECT_TRUE(GetOstByStatus(session));
}

TEST_F(FinSettingsWindows, BankAndCashBalancesAreComputedOnANewDateAndRemovedOnYes)
{
    // 100 came into a bank account on the 3rd.
    TpdFinMoneyOborot m(session);
    // Marks a real movement. The computed balances live in the same table and are told apart by
    // pr_oborot = 0.
    m.SetPrOborot(TpdFinMoneyOborot::poMovement);
    m.SetDat(day(3));
    m.SetPsumIn(100);
    m.SetCurrencyID(rub);
    m.SetBankRaccId(bankAcc(own, rub, S("BY00OWN")));
    m.SetDocId(1);
    m.Save();
    session->Commit();
    ScriptedUi ui;
    auto w = testfx::openNode<TFormConstBankKassa>(12042);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), S("Настройка Банк/Касса"));
    if (!qEnvironmentVariable("VELTRA_LOOKS").isEmpty())
        w->grab().save(QDir(qEnvironmentVariable("VELTRA_LOOKS")).filePath(S("bank_kassa.png")));
    // No balances yet: nothing to remove, and any date may be computed.
    EXPECT_FALSE(w->BtnDelete->isEnabled());
    w->EdDate->setValue(QDate(2024, 3, 10));
    EXPECT_TRUE(w->BtnCalc->isEnabled());
    QTest::mouseClick(w->BtnCalc, Qt::LeftButton);
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(LastBalanceDate(session), day(10));
    // The movement of the 3rd falls before the 10th, so the balance is 100. Without the condition
    // the movement's own 100 would be added and give 200.
    EXPECT_DOUBLE_EQ(valueOf(S("select sum(psum_in) from fin_money_oborot where pr_oborot = 0")).toDouble(), 100);
    EXPECT_TRUE(w->BtnDelete->isEnabled());
    // The same date again is not offered.
    EXPECT_FALSE(w->BtnCalc->isEnabled());

    w->EdDate->setValue(QDate(2024, 3, 5));
    // Only the date of the last balances disables the button. An earlier date is let through and
    // refused after the click.
    ASSERT_TRUE(w->BtnCalc->isEnabled());
    QTest::mouseClick(w->BtnCalc, Qt::LeftButton);
    EXPECT_EQ(ui.messages(), QStringList{S("Введенная дата меньше даты последних расчитанных остатков: 10.03.2024")});
    // Guards last(), which must not be called on an empty list.
    ASSERT_FALSE(ui.records.isEmpty());
    EXPECT_EQ(ui.records.last().caption, S("Ошибка"));
    EXPECT_EQ(LastBalanceDate(session), day(10));

    ui.answers = {UiButton::No};
    QTest::mouseClick(w->BtnDelete, Qt::LeftButton);
    EXPECT_EQ(ui.questions(), QStringList{S("Удалить остатки на дату: 10.03.2024")});
    EXPECT_EQ(LastBalanceDate(session), day(10));
    ui.answers = {UiButton::Yes};
    QTest::mouseClick(w->BtnDelete, Qt::LeftButton);
    // 0 stands for no balances at all: the ones of the 10th were the only ones computed.
    EXPECT_EQ(LastBalanceDate(session), 0);
    EXPECT_FALSE(w->BtnDelete->isEnabled());
}

TEST_F(FinSettingsWindows, ServiceConstantsStoreTheirValuesOrStayOnNo)
{
    const TObjectID cash = flowType(S("Счета наличные")), bank = flowType(S("Счета безналичные"));
    // The window's chooser and the later reads depend on these types, and flowType leaves the
    // commit to its caller.
    session->Commit();
    ScriptedUi ui;
    auto w = testfx::openNode<TFormFinEntConstants>(18013);
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w.get());
    EXPECT_EQ(w->windowTitle(), S("Настройки"));
    if (!qEnvironmentVariable("VELTRA_LOOKS").isEmpty())
        w->grab().save(QDir(qEnvironmentVariable("VELTRA_LOOKS")).filePath(S("fin_ent_constants.png")));
    EXPECT_FALSE(w->BtnSave->isEnabled());
    // The constant is missing after SetUp and shows as 0.
    EXPECT_EQ(w->EdRound->text(), S("0"));

    ui.choices = {QVariant(qint64(cash))};
    w->EdNal->Edit->click(0);
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls.at(0).book, 1001);
    EXPECT_EQ(w->EdNal->Edit->lineEdit()->text(), S("Счета наличные"));
    EXPECT_TRUE(w->BtnSave->isEnabled());
    type(w->EdLicense, S("Лицензия № 1"));
    type(w->EdRound, S("abc"));
    // The save writes the untouched fields too: EdBn has no choice yet and is stored as 0, which
    // the test finds again after the refused change.
    QTest::mouseClick(w->BtnSave, Qt::LeftButton);
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_FALSE(w->BtnSave->isEnabled());
    EXPECT_EQ(stored("FIN_ENT_ROUND_ORDER"), S("0")) << "letters store 0";
    EXPECT_EQ(stored("FIN_ENT_LICENSE"), S("Лицензия № 1"));
    EXPECT_EQ(stored("FIN_ENT_ACCOUNTS_NAL"), QString::number(cash));

    // A change closed with No leaves the stored values as they were.
    ui.choices = {QVariant(qint64(bank))};
    w->EdBn->Edit->click(0);
    type(w->EdRound, S("5"));
    ui.answers = {UiButton::Cancel};
    w->close();
    EXPECT_TRUE(w->isVisible()) << "Cancel keeps the window open";
    // value(0) gives an empty string when nothing was asked, so a missing question fails the
    // comparison instead of crashing.
    EXPECT_EQ(ui.questions().value(0), S("Документ был изменён.\nСохранить изменения?"));
    ui.answers = {UiButton::No};
    w->close();
    // Closing only hides the window; w still owns it and can be asked.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(stored("FIN_ENT_ROUND_ORDER"), S("0"));
    EXPECT_EQ(stored("FIN_ENT_ACCOUNTS_BN"), S("0")) << "as the first save left it";
    ClearConstantsCache();
    // With the cache emptied, the getters confirm from the database that the bank choice was
    // dropped and the cash one kept.
    EXPECT_EQ(GetFinEntAccountsBn(session)->GetID(), 0);
    EXPECT_EQ(GetFinEntAccountsNal(session)->GetID(), cash);

    // Yes saves.
    auto again = testfx::openNode<TFormFinEntConstants>(18013);
    // A second window shows what the first one saved, so the values are seen to survive a reload.
    ASSERT_TRUE(again);
    EXPECT_EQ(again->EdNal->Edit->lineEdit()->text(), S("Счета наличные"));
    EXPECT_EQ(again->EdLicense->text(), S("Лицензия № 1"));
    type(again->EdRound, S("10"));
    ui.answers = {UiButton::Yes};
    // The Save button is not pressed here: answering Yes to the question on closing does the
    // saving.
    again->close();
    EXPECT_FALSE(again->isVisible());
    EXPECT_EQ(stored("FIN_ENT_ROUND_ORDER"), S("10"));
}

} // namespace
