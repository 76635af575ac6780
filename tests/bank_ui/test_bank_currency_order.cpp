// The payment order in foreign currency in its dialog inside the insert
// operation: delivered electronically unless told otherwise, its
// currency-control codes on "Дополнительно", the rows of its deal
// passport stored with it, the recipient and the accounts typed and looked
// up in their books, and the cards of the banks it names.
#include "bank_doc_dlg.h"
#include "bank_pd_doc_and_fin_contract.h"
#include "bank_ui_fixture.h"
#include "grid_view.h"
#include "modal_driver.h"
#include "sprstd_form_org_dlg.h"
#include "sprstd_frame_org_params.h"
#include "sprstd_std_book_dlgs.h"
#include "fw_pd_list_dataset.h"
#include "qdl_controls.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_country.h"
#include "sprstd_pd_form_base_nsi.h"
#include <QComboBox>
#include <QTest>
#include <QToolButton>

namespace {

using namespace bankuifx;
using CurrOrderForm = TFormBankDocCurrDlg;

// Runs the currency payment order dialog as a user would: insert() opens it in the insert
// operation and hands it to a lambda, which types, clicks and presses OK, and the test then reads
// the stored rows. ScriptedUi stands in for the choosers: it answers from choices and records in
// chooserCalls the book, list mode and value asked for, so answers must be set before the click.
// Reference rows made by the helpers are committed before the dialog opens. CurrencyOrderTyping
// repeats the lookups with the books' own windows behind them.
class CurrencyOrder : public BankUiTest
{
protected:
    static void SetUpTestSuite()
    {
        BankUiTest::SetUpTestSuite();
        // The typed correspondent account is looked up by the book's own window.
        claimBookNode(46007, S("TFormBankAccCorr"));
    }
    // Book 1000 is the one the button of the deal passport number opens, so its node needs a form
    // before a test presses it.
    void SetUp() override
    {
        BankUiTest::SetUp();
        claimBookNode(1000, S("TFormEmployesq"));
        proc = dialogProcess("TFormBankDocCurrDlg", "TpdBankPdDocCur");
    }
    TObjectID country(const QString &Kod)
    {
        TpdCountry c(session);
        c.SetKod(Kod);
        c.SetName(S("Страна ") + Kod);
        c.Save();
        return c.GetID();
    }
    // With a City the bank also gets a city row, saved first because the bank stores its id;
    // without one the city stays unset. NameEng and the Latin city name are filled because the
    // dialog shows them for a correspondent bank.
    TObjectID bank(const QString &Kod, const QString &Swift, TObjectID Country, const QString &City = QString())
    {
        TpdBanks b(session);
        b.SetKod(Kod);
        b.SetName(S("Банк ") + Kod);
        b.SetNameEng(S("Bank ") + Kod);
        b.SetSwift(Swift);
        if (!City.isEmpty()) {
            TpdCity c(session);
            c.SetName(City);
            c.SetNameLat(City);
            c.SetCountryID(Country);
            c.Save();
            b.SetCityId(c.GetID());
        }
        b.SetCountryId(Country);
        b.Save();
        return b.GetID();
    }
    // Bank is where the account is looked up, the recipient's bank in these tests; CorrBank is the
    // bank whose name, city, country and SWIFT the dialog then shows.
    TObjectID corrAcc(const QString &Number, TObjectID Bank, TObjectID CorrBank)
    {
        TpdBankAccCorr a(session);
        a.SetAccCorr(Number);
        a.SetBankID(Bank);
        a.SetBankCorrID(CorrBank);
        a.Save();
        return a.GetID();
    }
    // Kind is the table name that separates the code lists kept in one table, so rows of
    // BANK_DOC_RG_CODE must not turn up among the payment codes.
    TObjectID nsi(const QString &Kind, const QString &Kod, const QString &Name)
    {
        TpdFormBaseNsi n(session);
        n.SetTableName(Kind);
        n.SetKod(Kod);
        n.SetName(Name);
        n.Save();
        return n.GetID();
    }
    // The user picks the entry Text in the drop-down.
    static void pick(TqdlDBNsiEdit *Edit, const QString &Text)
    {
        const int i = Edit->findText(Text);
        ASSERT_GE(i, 0) << Text.toStdString();
        Edit->setCurrentIndex(i);
        // A combo box sends activated only for a choice made by the user, not for
        // setCurrentIndex(), so the signal is sent by hand.
        emit Edit->activated(i);
    }
    TObjectID proc = 0;
};

TEST_F(CurrencyOrder, TheControlCodesAndTheDealPassportAreStoredWithTheOrder)
{
    ScriptedUi ui;
    TObjectID saved = 0;
    ASSERT_TRUE(insert<CurrOrderForm>(proc, [&](CurrOrderForm &D) {
        EXPECT_EQ(QApplication::focusWidget(), D.edNum) << "the number is typed first";
        EXPECT_EQ(D.edVidPlat->currentText(), S("электронно"));
        EXPECT_EQ(D.PageControl2->tabText(D.PageControl2->indexOf(D.FrameDocCurDetails)), S("Паспорт сделки"));
        // The answer must be waiting before the click, because the click asks the chooser at once.
        ui.choices = {QVariant(qint64(payee))};
        D.edpOrgName->click(0);
        type(D.edSumma, S("1500"));
        type(D.edInfo1, S("ТД 15/2024"));
        type(D.edKodVO, S("20100"));
        EXPECT_EQ(D.edInfo2->toolTip(), S("Код страны нерезидента - контрагента по договору"));
        TFrameDocCurDetails *f = D.FrameDocCurDetails;
        D.PageControl2->setCurrentWidget(f);
        // The passport row is begun by the frame's own insert, filled by the button and through
        // the dataset, and posted. It reaches the table together with the order.
        f->aInsertExecute(false);
        // This chooser answers with the number as text, not with an id.
        ui.choices = {QVariant(S("ПС-2024/15"))};
        f->PsNumberButtonClick();
        ASSERT_FALSE(ui.chooserCalls.isEmpty());
        EXPECT_EQ(ui.chooserCalls.last().book, 1000);
        EXPECT_EQ(ui.chooserCalls.last().listMode, 1);
        EXPECT_EQ(ui.chooserCalls.last().modeValue.toString(), S("BANK_DETAILS"));
        f->FDataset->FieldByName(S("Amount"))->SetValue(1500.0);
        f->FDataset->FieldByName(S("GoodsCode"))->SetValue(S("8471"));
        f->FDataset->Post();
        // The order has its id before it is saved. It is taken here because the dialog is not at
        // hand after insert() returns.
        saved = D.Order()->GetID();
        ok(D);
        EXPECT_FALSE(D.isVisible()) << ui.messages().join(S("|")).toStdString();
    }));
    // 3 is the stored value of the payment kind nobody touched, shown above as электронно.
    EXPECT_EQ(value(S("select kod_vo || '|' || cast(vid_plat as integer) from bank_pd_doc where pd_doc_id = %1").arg(saved)).toString(),
              S("20100|3"));
    // list() joins the rows of the order, so a second passport row would change the text and fail
    // the test.
    EXPECT_EQ(value(S("select list(ps_number || '|' || goods_code || '|' || cast(amount as integer)) from bank_pd_doc_details "
                      "where pd_doc_id = %1").arg(saved))
                  .toString(),
              S("ПС-2024/15|8471|1500"));
}

TEST_F(CurrencyOrder, TheCorrespondentAccountIsTypedOrChosenAtTheRecipientsBankAndTheCodesComeFromTheirBooks)
{
    const TObjectID de = country(S("276")), by = country(S("112"));
    const TObjectID payeeBank = bank(S("PAYEEBANK"), S("PAYEBY2X"), by);
    const TObjectID corrBank = bank(S("CORRBANK"), S("CORRDEFF"), de, S("Frankfurt"));
    const TObjectID otherBank = bank(S("OTHER"), S("OTHRBY2X"), by);
    // The fixture's account of the payee gets a bank here, since correspondent accounts are looked
    // up by the bank of the recipient's account.
    exec(S("update org_bank_acc set bank_id = %1 where bank_acc_id = %2").arg(payeeBank).arg(payeeAcc));
    exec(S("update org set country_id = %1 where org_id = %2").arg(de).arg(payee));
    const TObjectID corr1 = corrAcc(S("400888001"), payeeBank, corrBank);
    const TObjectID corr2 = corrAcc(S("400888002"), payeeBank, corrBank);
    // The third number begins like the other two but is kept at another bank. It proves that the
    // search stays within the recipient's bank.
    corrAcc(S("400888003"), otherBank, corrBank);
    const TObjectID prepaid = nsi(S("BANK_DOC_PAYMENT_CODE"), S("10"), S("Предоплата"));
    // A code without a name is listed as 20 alone, without the angle brackets that 10 has.
    nsi(S("BANK_DOC_PAYMENT_CODE"), S("20"), QString());
    const TObjectID imported = nsi(S("BANK_DOC_RG_CODE"), S("01"), S("Ввоз"));
    session->Commit();
    ScriptedUi ui;
    TObjectID saved = 0;
    ASSERT_TRUE(insert<CurrOrderForm>(proc, [&](CurrOrderForm &D) {
        ui.choices = {QVariant(qint64(payee))};
        D.edpOrgName->click(0);
        // The payee has one account, and choosing the payee brings it along. The fields checked
        // next are filled from that account's bank and from the payee's own country.
        ASSERT_EQ(D.Order()->BankTgtId(), payeeAcc);
        EXPECT_EQ(D.edTgtBankSwift->text(), S("PAYEBY2X"));
        EXPECT_EQ(D.edTgtBankCountry->text(), S("112"));
        EXPECT_EQ(D.edOrgCountry->text(), S("276"));

        // Several at the recipient's bank: chosen among them with the typed text.
        ui.chooserCalls.clear();
        ui.choices = {QVariant(qint64(corr2))};
        // 400888 begins both accounts at this bank, so the chooser comes up in mode 1 with the
        // typed text and the bank. These are the values BankAccCorrWindow opens its list with.
        type(D.edBankAccCorrAccCorr->lineEdit(), S("400888"));
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        EXPECT_EQ(ui.chooserCalls.at(0).book, 46007);
        EXPECT_EQ(ui.chooserCalls.at(0).listMode, 1);
        EXPECT_EQ(ui.chooserCalls.at(0).modeValue, (QVariantList{S("400888"), qint64(payeeBank)}));
        EXPECT_EQ(D.CurOrder()->BankAccCorrID(), corr2);
        // One (the other bank's account of that number is not the recipient's bank's): taken at once.
        ui.chooserCalls.clear();
        type(D.edBankAccCorrAccCorr->lineEdit(), S("400888001"));
        EXPECT_TRUE(ui.chooserCalls.isEmpty());
        EXPECT_EQ(D.CurOrder()->BankAccCorrID(), corr1);
        type(D.edBankAccCorrAccCorr->lineEdit(), S("400888003"));
        EXPECT_EQ(D.CurOrder()->BankAccCorrID(), corr1) << "a number found nowhere keeps the account";
        // After a failed lookup the field goes back to the number of the account that was kept, so
        // the text never disagrees with the order.
        EXPECT_EQ(D.edBankAccCorrAccCorr->lineEdit()->text(), S("400888001"));
        for (const auto &[edit, shown] : {std::pair{D.edBankAccCorrBankCorrNameEng, S("Bank CORRBANK")}})
            EXPECT_EQ(edit->lineEdit()->text(), shown);
        // These fields only show the correspondent bank. They change with the account and cannot
        // be typed into.
        for (const auto &[edit, shown] : {std::pair{D.edCorrCity, S("Frankfurt")}, {D.edCorrKod, S("CORRBANK")},
                                          {D.edCorrCountry, S("276")}, {D.edCorrSwift, S("CORRDEFF")}}) {
            EXPECT_EQ(edit->text(), shown) << edit->objectName().toStdString();
            EXPECT_TRUE(edit->ReadOnly()) << edit->objectName().toStdString();
        }
        ui.chooserCalls.clear();
        ui.choices = {QVariant(qint64(corr2))};
        D.edBankAccCorrAccCorr->click(0);
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        // The button does not pass on the text in the field: it asks in mode 2, by the bank alone.
        EXPECT_EQ(ui.chooserCalls.at(0).listMode, 2);
        EXPECT_EQ(ui.chooserCalls.at(0).modeValue.toLongLong(), payeeBank);
        EXPECT_EQ(D.CurOrder()->BankAccCorrID(), corr2);
        // The names of the correspondent accounts were not touched by the typing.
        EXPECT_EQ(value(S("select list(acc_corr, ',') from (select acc_corr from bank_acc_corr order by acc_corr)")).toString(),
                  S("400888001,400888002,400888003"));

        // Each code lists the rows of its own kind, the name beside the code.
        QStringList payments, goods;
        for (int i = 0; i < D.edPaymentCode->count(); ++i)
            payments << D.edPaymentCode->itemText(i);
        for (int i = 0; i < D.edRgCode->count(); ++i)
            goods << D.edRgCode->itemText(i);
        EXPECT_EQ(payments, (QStringList{S("10 <Предоплата>"), S("20")}));
        EXPECT_EQ(goods, QStringList{S("01 <Ввоз>")});
        pick(D.edPaymentCode, S("10 <Предоплата>"));
        pick(D.edRgCode, S("01 <Ввоз>"));
        EXPECT_EQ(D.edPaymentCodeName->text(), S("Предоплата"));
        type(D.edSumma, S("700"));
        // Pictures of the dialog are saved when this variable names a folder. Without it nothing
        // is grabbed, and the checks are the same either way.
        if (const QByteArray dir = qgetenv("VELTRA_GRAB_DIR"); !dir.isEmpty()) {
            D.grab().save(QString::fromLocal8Bit(dir) + S("/currency_order.png"));
            D.PageControl2->setCurrentIndex(D.PageControl2->indexOf(D.edInfo1->parentWidget()));
            D.grab().save(QString::fromLocal8Bit(dir) + S("/currency_order_extra.png"));
        }
        saved = D.Order()->GetID();
        ok(D);
        EXPECT_FALSE(D.isVisible()) << ui.messages().join(S("|")).toStdString();
    }));
    // In SQL a null joined with || makes the whole text null, so one code that was not stored
    // fails the comparison.
    EXPECT_EQ(value(S("select bank_acc_corr_id || '|' || bn_payment_code_id || '|' || bn_payment_rg_id from bank_pd_doc "
                      "where pd_doc_id = %1").arg(saved))
                  .toString(),
              S("%1|%2|%3").arg(corr2).arg(prepaid).arg(imported));
}

TEST_F(CurrencyOrder, ThePartiesParametersAreListedPerTabAndOnlyTheRecipientsAreEdited)
{
    // The two parties get different parameters, so a tab that listed the wrong organisation would
    // show the other name.
    orgParam(payee, S("UNN"), S("190000001"));
    orgParam(own, S("BANKACC"), S("BY86"));
    session->Commit();
    // Reads each record of the frame as name=value; it is called again after the edit to see the
    // new value.
    const auto rows = [](TFrameOrgParams *F) {
        QStringList r;
        TPDListDataset *d = F->FDataset;
        for (int i = 0; i < d->RecordCount(); ++i)
            r << d->FieldValue(i, d->FieldByName(S("OrgParams.NameRus"))).toString() + S("=") +
                     d->FieldValue(i, d->FieldByName(S("Fvalue"))).toString();
        return r;
    };
    ScriptedUi ui;
    ASSERT_TRUE(insert<CurrOrderForm>(proc, [&](CurrOrderForm &D) {
        ui.choices = {QVariant(qint64(payee))};
        D.edpOrgName->click(0);
        type(D.edSumma, S("100"));
        struct Case
        {
            TFrameOrgParams *frame;
            const char *caption;
            QStringList shown;
            bool editable;
        };
        // Only the recipient's tab offers editing. On both tabs the actions to insert, delete and
        // copy stay hidden, so the set of parameters cannot be changed from the order.
        const Case cases[] = {{D.FramePayerParams, "Параметры плательщика", {S("BANKACC=BY86")}, false},
                              {D.FrameRecipientParams, "Параметры получателя", {S("UNN=190000001")}, true}};
        for (const Case &c : cases) {
            SCOPED_TRACE(c.caption);
            D.PageControl2->setCurrentWidget(c.frame);
            QApplication::processEvents();
            EXPECT_EQ(D.PageControl2->tabText(D.PageControl2->currentIndex()), S(c.caption));
            EXPECT_EQ(rows(c.frame), c.shown);
            EXPECT_EQ(c.frame->ReadOnly(), !c.editable);
            EXPECT_EQ(c.frame->aEdit->isVisible(), c.editable);
            EXPECT_FALSE(c.frame->aInsert->isVisible() || c.frame->aDelete->isVisible() || c.frame->aCopy->isVisible());
        }
        if (const QByteArray dir = qgetenv("VELTRA_GRAB_DIR"); !dir.isEmpty())
            D.grab().save(QString::fromLocal8Bit(dir) + S("/currency_order_params.png"));
        // A recipient's value edited here is a change of the order, kept with it.
        D.aSave->trigger();
        // The save just before gives an order without changes. Otherwise the sum typed earlier
        // would make the later check of Modified() pass by itself.
        ASSERT_FALSE(D.Order()->Modified());
        TPDListDataset *d = D.FrameRecipientParams->FDataset;
        d->Edit();
        d->FieldByName(S("Fvalue"))->SetValue(S("190000002"));
        d->Post();
        EXPECT_TRUE(D.Order()->Modified());
        // A double click opens the recipient's card.
        TObjectID opened = 0;
        int openedMode = -1;
        // The handler has to be in place before the double click, because the card is modal and
        // the click does not return until it is closed.
        testfx::driveModal<TFormOrgDlg>([&](TFormOrgDlg &O) {
            opened = O.EditObject ? O.EditObject->GetID() : 0;
            openedMode = O.GetEditMode();
            // The qualified call runs done() of QDialog itself and passes by any override in the
            // card's form, so the card closes without its own closing steps.
            O.QDialog::done(mrCancel);
        });
        GridView *g = D.FrameRecipientParams->DBGrid;
        // The position is taken from a cell and the event goes to the viewport, where a scrolling
        // view receives its mouse events.
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->cellRect(0, 1).center());
        QApplication::processEvents();
        EXPECT_EQ(opened, payee);
        EXPECT_EQ(openedMode, emEdit);
        // The posted value is still there after the card was opened and cancelled.
        EXPECT_EQ(rows(D.FrameRecipientParams), QStringList{S("UNN=190000002")});
        ok(D);
        EXPECT_FALSE(D.isVisible()) << ui.messages().join(S("|")).toStdString();
    }));
    EXPECT_EQ(value(S("select list(fvalue) from org_params_values where org_id = %1").arg(payee)).toString(), S("190000002"));
}

TEST_F(CurrencyOrder, AContractRowWithoutItsContractIsDroppedWhenTheOrderIsSaved)
{
    const TObjectID contract = rubContract(S("Д-15"));
    session->Commit();
    ScriptedUi ui;
    TObjectID saved = 0;
    ASSERT_TRUE(insert<CurrOrderForm>(proc, [&](CurrOrderForm &D) {
        ui.choices = {QVariant(qint64(payee))};
        D.edpOrgName->click(0);
        type(D.edSumma, S("120"));
        saved = D.Order()->GetID();
        // Two rows of 60 are stored under the id of the open order, one with the contract and one
        // with contract 0. Saving the order has to drop the second and leave the first.
        for (const TObjectID c : {contract, TObjectID(0)}) {
            TpdBankDocAndFinContract r(session);
            r.SetPdDocId(saved);
            r.SetContractId(c);
            r.SetPsumCur(60);
            r.Save();
        }
        ok(D);
        EXPECT_FALSE(D.isVisible()) << ui.messages().join(S("|")).toStdString();
    }));
    // list() skips nulls, so coalesce is needed: a row left without its contract would show as 0
    // instead of going unseen.
    EXPECT_EQ(value(S("select list(coalesce(contract_id, 0)) from bank_doc_and_fin_contract where pd_doc_id = %1").arg(saved))
                  .toString(),
              QString::number(contract));
}

// The counterparties and the accounts are looked up by their books' own windows.
class CurrencyOrderTyping : public CurrencyOrder
{
protected:
    static void SetUpTestSuite()
    {
        // The base suite comes first, as it builds the tables and nodes; the three books are then
        // pointed at their real windows, which do the lookup of typed text.
        CurrencyOrder::SetUpTestSuite();
        claimBookNode(6001, S("TFormOrg"));
        claimBookNode(6046, S("TFormOrgBankAcc"));
        claimBookNode(6021, S("TFormBanks"));
    }
    static void TearDownTestSuite()
    {
        // Gives the three nodes TFormEmployesq, so that suites run later in the same process do
        // not meet the windows claimed here.
        for (int book : {6001, 6046, 6021})
            claimBookNode(book, S("TFormEmployesq"));
        CurrencyOrder::TearDownTestSuite();
    }
    // The user types Text into Edit; Choice answers the chooser when one comes.
    static void typeLooked(ScriptedUi &Ui, TqdlDBButtonEdit *Edit, const char *Text, qint64 Choice)
    {
        // Both lists are emptied, so an answer left from the step before cannot serve this one and
        // the count of calls is for this typing alone. With Choice 0 no answer is waiting.
        Ui.chooserCalls.clear();
        Ui.choices.clear();
        if (Choice)
            Ui.choices = {QVariant(Choice)};
        type(Edit->lineEdit(), S(Text));
    }
};

// Typed text is compared with names and codes without regard to case. One match is taken at once,
// several open the chooser, and none leaves the order as it was.
TEST_F(CurrencyOrderTyping, ATypedRecipientIsTakenChosenAmongSeveralOrKeptWhenNoneMatches)
{
    const TObjectID alfa = org(S("ALFA"), S("ООО Альфа"));
    const TObjectID alfaPlus = org(S("ALFAPLUS"), S("ООО Альфа-Плюс"));
    const TObjectID alfaAcc = bankAcc(alfa, rub, S("BY22ALFA"));
    // Two ruble accounts, so choosing this organisation cannot settle on one and leaves the
    // recipient's account empty; alfa with its single account gets it filled.
    bankAcc(alfaPlus, rub, S("BY33ALFA1"));
    bankAcc(alfaPlus, rub, S("BY33ALFA2"));
    session->Commit();
    struct Case
    {
        const char *typed;
        qint64 choice;      // the user's pick when a chooser comes
        bool chooser;       // several match
        TObjectID org, acc; // the recipient and its account after
        const char *shown;  // names are kept in capitals
    };
    // The cases run in one dialog and build on each other: the last one finds nothing and keeps
    // alfaPlus from the case before. ООО Альфа is the full name of one organisation and still
    // opens the chooser, because ООО Альфа-Плюс begins with it too. ALFAPLUS is a code, not a
    // name.
    const Case cases[] = {
        {"ооо получатель", 0, false, payee, payeeAcc, "ООО ПОЛУЧАТЕЛЬ"},
        // Both begin so; the one with two accounts in the currency gets none.
        {"ООО Альфа", qint64(alfaPlus), true, alfaPlus, 0, "ООО АЛЬФА-ПЛЮС"},
        {"ООО Альфа", qint64(alfa), true, alfa, alfaAcc, "ООО АЛЬФА"},
        {"ALFAPLUS", 0, false, alfaPlus, 0, "ООО АЛЬФА-ПЛЮС"},
        {"Нет такой", 0, false, alfaPlus, 0, "ООО АЛЬФА-ПЛЮС"},
    };
    ScriptedUi ui;
    ASSERT_TRUE(insert<CurrOrderForm>(proc, [&](CurrOrderForm &D) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed);
            typeLooked(ui, D.edpOrgName, c.typed, c.choice);
            ASSERT_EQ(ui.chooserCalls.size(), c.chooser ? 1 : 0);
            if (c.chooser) {
                EXPECT_EQ(ui.chooserCalls.at(0).book, 6001);
                // The typed text goes to the book as it was entered, together with list mode 9.
                EXPECT_EQ(ui.chooserCalls.at(0).listMode, 9);
                EXPECT_EQ(ui.chooserCalls.at(0).modeValue.toString(), S(c.typed));
            }
            EXPECT_EQ(D.Order()->OrgId(), c.org) << ui.messages().join(S("|")).toStdString();
            EXPECT_EQ(D.Order()->BankTgtId(), c.acc);
            EXPECT_EQ(D.edpOrgName->lineEdit()->text(), S(c.shown));
        }
        EXPECT_TRUE(ui.questions().isEmpty()) << "a name found nowhere adds nothing";
        type(D.edSumma, S("100"));
        ok(D);
        EXPECT_FALSE(D.isVisible()) << ui.messages().join(S("|")).toStdString();
    }));
    // ALFAPLUS was typed over a name and Нет такой matched nothing. Either would be found here if
    // the field wrote its text into the organisation.
    EXPECT_EQ(value(S("select count(*) from org where upper(name) in ('ALFAPLUS', 'НЕТ ТАКОЙ')")).toLongLong(), 0)
        << "the typing renames no counterparty and adds none";
    // The order is accepted without an account of the recipient; coalesce shows the missing one as
    // 0.
    EXPECT_EQ(value(S("select org_id || '|' || coalesce(bank_tgt_id, 0) from bank_pd_doc")).toString(),
              S("%1|0").arg(alfaPlus));
}

// A number is searched among the accounts of the party the field belongs to, the payer on one side
// and the recipient on the other. A number of the other party counts as not found.
TEST_F(CurrencyOrderTyping, ATypedAccountIsLookedUpAmongTheAccountsOfItsOwnParty)
{
    const TObjectID ownRub9 = bankAcc(own, rub, S("BY00RUB9"));
    const TObjectID ownUsd = bankAcc(own, usd, S("BY00USD"));
    const TObjectID payeeX = bankAcc(payee, rub, S("BY11PAYEX"));
    session->Commit();
    ScriptedUi ui;
    ASSERT_TRUE(insert<CurrOrderForm>(proc, [&](CurrOrderForm &D) {
        // The recipient is chosen first, since its id is part of what the recipient's account
        // field asks for.
        ui.choices = {QVariant(qint64(payee))};
        D.edpOrgName->click(0);
        struct Case
        {
            TqdlDBButtonEdit *edit;
            const char *typed;
            qint64 choice;
            QVariantList modeValue; // of the chooser; none when empty
            TObjectID acc, currency;
        };
        // The rows build on each other. by00 begins three accounts of the payer, so it asks, and
        // the chosen one turns the order to dollars; BY00RUB9 has one match and turns it back to
        // rubles. BY11PAYE begins two accounts of the payee and asks, while the full BY11PAYEE is
        // taken at once.
        const Case cases[] = {
            // The payer's: the chosen account brings its currency.
            {D.edpSrcOrgAccount, "by00", qint64(ownUsd), {S("by00"), QString(), qint64(own)}, ownUsd, usd},
            {D.edpSrcOrgAccount, "BY00RUB9", 0, {}, ownRub9, rub},
            // Another party's number is not the payer's: the account stays.
            {D.edpSrcOrgAccount, "BY11PAYEX", 0, {}, ownRub9, rub},
            {D.edpTgtOrgAccount, "BY11PAYE", qint64(payeeX), {S("BY11PAYE"), QString(), qint64(payee)}, payeeX, rub},
            {D.edpTgtOrgAccount, "BY11PAYEE", 0, {}, payeeAcc, rub},
            {D.edpTgtOrgAccount, "BY00USD", 0, {}, payeeAcc, rub},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed);
            typeLooked(ui, c.edit, c.typed, c.choice);
            ASSERT_EQ(ui.chooserCalls.size(), c.modeValue.isEmpty() ? 0 : 1);
            if (!c.modeValue.isEmpty()) {
                EXPECT_EQ(ui.chooserCalls.at(0).book, 6046);
                // The expected mode is read from the dialog, so this test does not fix its number.
                EXPECT_EQ(ui.chooserCalls.at(0).listMode, D.GetAccountListMode());
                EXPECT_EQ(ui.chooserCalls.at(0).modeValue, c.modeValue);
            }
            const bool payer = c.edit == D.edpSrcOrgAccount;
            EXPECT_EQ(payer ? D.Order()->BankSrcId() : D.Order()->BankTgtId(), c.acc);
            EXPECT_EQ(D.Order()->CurrencyId(), c.currency);
            // Holds for the refused numbers too: the field has to return to the number of the
            // account that stayed in the order.
            EXPECT_EQ(c.edit->lineEdit()->text(), (payer ? D.Order()->BankSrc() : D.Order()->BankTgt())->BankAcc());
        }
        type(D.edSumma, S("100"));
        ok(D);
        EXPECT_FALSE(D.isVisible()) << ui.messages().join(S("|")).toStdString();
    }));
    EXPECT_EQ(value(S("select bank_src_id || '|' || bank_tgt_id from bank_pd_doc")).toString(),
              S("%1|%2").arg(ownRub9).arg(payeeAcc));
    // The five numbers are read in sorted order, so one overwritten by typing, such as by00, would
    // show here.
    EXPECT_EQ(value(S("select list(bank_acc, ',') from (select bank_acc from org_bank_acc order by bank_acc)")).toString(),
              S("BY00RUB,BY00RUB9,BY00USD,BY11PAYEE,BY11PAYEX"))
        << "the typing renames no account";
}

TEST_F(CurrencyOrderTyping, EachBankButtonOpensTheCardOfItsBankAndTheOrderCountsAsChanged)
{
    const TObjectID by = country(S("112"));
    const TObjectID ownBank = bank(S("OWNBANK"), S("OWNBBY2X"), by);
    const TObjectID payeeBank = bank(S("PAYEEBANK"), S("PAYEBY2X"), by);
    const TObjectID corrBank = bank(S("CORRBANK"), S("CORRDEFF"), by);
    // The payer's and the recipient's accounts come from the fixture without these banks. Each
    // side gets its own, so a button that opened the wrong card is noticed by the id.
    exec(S("update org_bank_acc set bank_id = %1 where bank_acc_id = %2").arg(ownBank).arg(ownAcc));
    exec(S("update org_bank_acc set bank_id = %1 where bank_acc_id = %2").arg(payeeBank).arg(payeeAcc));
    const TObjectID corr = corrAcc(S("400888001"), payeeBank, corrBank);
    session->Commit();
    ScriptedUi ui;
    ASSERT_TRUE(insert<CurrOrderForm>(proc, [&](CurrOrderForm &D) {
        ui.choices = {QVariant(qint64(payee))};
        D.edpOrgName->click(0);
        ui.choices = {QVariant(qint64(corr))};
        D.edBankAccCorrAccCorr->click(0);
        // The payer's account was not chosen here; the new order already has the fixture's ownAcc,
        // and through it the bank the first button opens.
        ASSERT_EQ(D.Order()->BankSrcId(), ownAcc);
        type(D.edSumma, S("100"));
        const std::pair<TqdlDBButtonEdit *, TObjectID> cases[] = {
            {D.edSrcBankName, ownBank}, {D.edTgtBankName, payeeBank}, {D.edBankAccCorrBankCorrNameEng, corrBank}};
        for (const auto &[edit, shownBank] : cases) {
            SCOPED_TRACE(edit->objectName().toStdString());
            // Saving before each button clears the change mark, so the check after the click
            // speaks for that button alone.
            D.aSave->trigger();
            ASSERT_FALSE(D.Order()->Modified());
            TObjectID opened = 0;
            // Set before the click, which waits in the modal card until this handler closes it.
            // The card is cancelled, and the order is expected to count as changed nevertheless.
            testfx::driveModal<TFormBankDlg>([&](TFormBankDlg &Card) {
                opened = Card.EditObject ? Card.EditObject->GetID() : 0;
                Card.CloseWith(mrCancel);
            });
            // The next line sends a real mouse click to the button, so the button has to be on
            // screen for it.
            ASSERT_TRUE(edit->button(0)->isVisible());
            QTest::mouseClick(edit->button(0), Qt::LeftButton);
            EXPECT_EQ(opened, shownBank);
            EXPECT_TRUE(D.Order()->Modified());
        }
        ok(D);
        EXPECT_FALSE(D.isVisible()) << ui.messages().join(S("|")).toStdString();
    }));
}

} // namespace
