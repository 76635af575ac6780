// The proforma windows inside the document operations on a real database:
// the dialog's checks in their order, the choosers' filters, a new line at
// quantity 1 only with a currency, the list of the node's period, the
// printed proforma and the invoice made from it.
#include "fin_pd_account.h"
#include "fin_print_forms.h"
#include "fin_proforma_windows.h"
#include "frx_export.h"
#include "frx_report.h"
#include "grid_view.h"
#include "books_ui_fixture.h"
#include "money_dlg_fixture.h"
#include "reports_register.h"
#include "reports_ui_register.h"
#include "sprstd_pd_org.h"
#include <QProcess>
#include <QStandardPaths>

namespace {

using finfx::S;

// Works the proforma dialog on a real database, then follows a saved proforma into the node's
// list, the printed form and an invoice. The first test fills the dialog one field at a time and
// presses OK after each step, so the message that comes back shows which check is next. The second
// saves a proforma without lines, adds them through the object and passes the result on. Both read
// the proforma back past the session's cache, so they judge what was stored.
class ProformaWindows : public finfx::MoneyDlgTest
{
protected:
    static void SetUpTestSuite()
    {
        MoneyDlgTest::SetUpTestSuite();
        registerReportsModule();
        registerReportsUiModule();
        // 12034 is the book that choosing a line's service asks for.
        for (int book : {12034, 7011})
            claimBookNode(book, S("TFormEmployesq"));
        claimBookNode(12062, S("TFormFinProforma"));
        std::unique_ptr<TSDSession> s(open());
        // The parameter tables are needed by the second test, which stores the buyer's UNN for the
        // printed proforma.
        testfx::createMapperTables(s.get(), {&TpdOrgParams::staticMetaObject, &TpdOrgParamsValues::staticMetaObject},
                                   false);
        s->Commit();
        s->Disconnect();
    }
    void SetUp() override
    {
        MoneyDlgTest::SetUp();
        // The process ties the dialog class to the document class; insert() takes it to open the
        // right dialog.
        process = dialogProcess("TFormFinProformaDlg", "TpdFinProforma");
        // Both accounts are in roubles, the currency the tests give the proforma, because the
        // account choosers are called with the organisation and the currency.
        ownAcc = bankAcc(own, rub, S("BY11OWN"));
        buyerAcc = bankAcc(buyer, rub, S("BY22BUYER"));
        TpdFinUslugi u(session);
        u.SetName(S("Консультация"));
        u.SetPercentNDS(20);
        u.Save();
        service = u.GetID();
        session->Commit();
    }
    // Clears the session's cache first, so the object is loaded from the database and not handed
    // back as the tests last left it. The caller owns the result.
    std::unique_ptr<TpdFinProforma> stored(TObjectID ID)
    {
        session->ClearCache();
        return std::unique_ptr<TpdFinProforma>(TPDObject::CreateById<TpdFinProforma>(session, ID));
    }
    // The current line's field set as a cell edit posts it.
    static void setCell(TFormFinProformaDlg &D, const char *Field, const QVariant &Value)
    {
        // A freshly inserted line may still be in editing, so Edit is called just when the dataset
        // is not. Post follows at once, so the next OK checks the new value.
        if (!D.FDataset->Editing())
            D.FDataset->Edit();
        D.FDataset->FieldByName(S(Field))->SetValue(Value);
        D.FDataset->Post();
    }
    TObjectID process = 0, ownAcc = 0, buyerAcc = 0, service = 0;
};

TEST_F(ProformaWindows, TheDialogChecksTheHeadThenTheLinesInOrderAndSavesTheSums)
{
    ScriptedUi ui;
    TObjectID saved = 0;
    // The function runs while the dialog is open. A refused OK leaves it open, so one dialog goes
    // through the whole chain: currency, own account, organisation, payer, payment date, then the
    // line's service, quantity and sum.
    const bool done = insert<TFormFinProformaDlg>(process, [&](TFormFinProformaDlg &d) {
        TpdFinProforma *p = d.Proforma();
        ASSERT_TRUE(p);
        EXPECT_TRUE(d.windowTitle().startsWith(S("*Проформа"))) << d.windowTitle().toStdString();
        // The proforma is changed directly, behind the editors, so Refresh is needed to bring the
        // dialog in step with it.
        p->SetCurrencyId(0);
        d.Binder->Refresh();
        // Without an organisation no contract is offered.
        EXPECT_EQ(d.edContract->SelectFilter, S(" 0<>0 "));
        // A line needs the currency.
        d.aInsert->trigger();
        EXPECT_EQ(ui.messages(), QStringList{S("Не выбрана валюта!")});
        EXPECT_EQ(p->Lines()->Count(), 0);
        ui.clear();

        ok(d);
        EXPECT_EQ(ui.messages(), QStringList{S("Не заполнена валюта документа")});
        p->SetCurrencyId(rub);
        // Cleared explicitly, so that the check is met whatever account the dialog starts with.
        p->SetBankAccInId(0);
        d.Binder->Refresh();
        ui.clear();
        ok(d);
        EXPECT_EQ(ui.messages(), QStringList{S("Не заполнен собственный р/с")});

        // The own account: the own organisation's accounts in the proforma's currency.
        ui.choices = {QVariant(qint64(ownAcc))};
        d.edBankAccIn->click(0);
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        EXPECT_EQ(ui.chooserCalls.at(0).book, 6046);
        EXPECT_EQ(ui.chooserCalls.at(0).listMode, 2);
        // The mode value is a pair, organisation then currency, and it must hold the own
        // organisation here, not the buyer.
        EXPECT_EQ(ui.chooserCalls.at(0).modeValue, (QVariant(QVariantList{QVariant(qint64(own)), QVariant(qint64(rub))})));
        EXPECT_EQ(p->BankAccInId(), ownAcc);
        EXPECT_EQ(d.edBankAccIn->lineEdit()->text(), S("BY11OWN"));
        ui.clear();
        ok(d);
        EXPECT_EQ(ui.messages(), QStringList{S("Не заполнена организация")});

        ui.choices = {QVariant(qint64(buyer))};
        d.edOrg->click(0);
        // The index is 1 because ui.clear() drops the messages but keeps the chooser calls; the
        // own account's call is still at 0.
        EXPECT_EQ(ui.chooserCalls.at(1).book, 6001);
        EXPECT_EQ(p->OrgId(), buyer);
        const QString b = QString::number(buyer);
        // Offers contracts without a parent that have the buyer on either side. The text is
        // compared literally, blanks included.
        EXPECT_EQ(d.edContract->SelectFilter, S("  (parent_id = 0 or parent_id is null)   and ( org_id =") + b +
                                                  S(" or  org_kontr_id =") + b + S(")"));
        // Choosing the organisation also provides a payer, which is why the second test can save
        // without setting one. It is removed here to reach the payer's check.
        p->SetOrgPlatId(0);
        d.Binder->Refresh();
        ui.clear();
        ok(d);
        EXPECT_EQ(ui.messages(), QStringList{S("Не заполнена организация-плательщик")});
        ui.choices = {QVariant(qint64(buyer))};
        d.edOrgPlat->click(0);
        ui.choices = {QVariant(qint64(buyerAcc))};
        d.edBankAccOut->click(0);
        EXPECT_EQ(ui.chooserCalls.last().modeValue, (QVariant(QVariantList{QVariant(qint64(buyer)), QVariant(qint64(rub))})));
        EXPECT_EQ(p->BankAccOutId(), buyerAcc);
        if (!qEnvironmentVariable("VELTRA_LOOKS").isEmpty())
            d.grab().save(QDir(qEnvironmentVariable("VELTRA_LOOKS")).filePath(S("proforma_dlg.png")));

        // A payment date before the proforma's date is refused.
        p->SetDat(day(10));
        {
            // The guard covers just this block: the early payment date is put in as raw data,
            // while SetDatEnd after the check runs in the ordinary way.
            TPDLoadingGuard raw(p);
            p->SetDatEnd(day(5));
        }
        ui.clear();
        ok(d);
        EXPECT_EQ(ui.messages(), QStringList{S("Дата оплаты не может быть меньше даты выписки!")});
        p->SetDatEnd(day(20));

        // The lines, each check in turn.
        d.aInsert->trigger();
        ASSERT_EQ(p->Lines()->Count(), 1);
        auto *line = static_cast<TpdFinProformaLine *>(p->Lines()->Items(0));
        EXPECT_DOUBLE_EQ(line->Sum()->Kol(), 1) << "a new line starts at quantity 1";
        // With a price and quantity 1 the line already has a sum, so the missing service is what
        // stops it.
        setCell(d, "Sum.PCost", 100.0);
        ui.clear();
        ok(d);
        EXPECT_EQ(ui.messages(), QStringList{S("В линии док-та не указан тип услуги")});
        ui.choices = {QVariant(qint64(service))};
        d.ChooseLineService();
        EXPECT_EQ(ui.chooserCalls.last().book, 12034);
        EXPECT_EQ(line->UslugiId(), service);
        // A zero quantity makes the sum zero as well, yet the message names the quantity, which
        // shows that it is checked before the sum.
        setCell(d, "Sum.Kol", 0.0);
        ui.clear();
        ok(d);
        EXPECT_EQ(ui.messages(), QStringList{S("В линии док-та не указано кол-во")});
        setCell(d, "Sum.Kol", 2.0);
        // The quantity is 2 by now, so the zero sum comes from the price alone.
        setCell(d, "Sum.PCost", 0.0);
        ui.clear();
        ok(d);
        EXPECT_EQ(ui.messages(), QStringList{S("В линии док-та сумма равна 0")});
        setCell(d, "Sum.PCost", 100.0);
        // The rate is the price list's; none here, so it is set on the line.
        line->Sum()->SetNds(20);
        ui.clear();
        ok(d);
        EXPECT_EQ(ui.messages(), QStringList());
        EXPECT_FALSE(d.isVisible());
        // The ID is copied out for use after the dialog has closed; the proforma is then loaded
        // afresh by it.
        saved = p->GetID();
    });
    EXPECT_TRUE(done);
    // An ASSERT inside the dialog function leaves just that function, not the test. The ID then
    // stays 0, and this line stops the test before it loads anything.
    ASSERT_NE(saved, 0);
    std::unique_ptr<TpdFinProforma> p = stored(saved);
    // Quantity 2 at 100 gives 200, 20% of it is 40, and together they make 240.
    EXPECT_DOUBLE_EQ(p->PSum(), 200);
    EXPECT_DOUBLE_EQ(p->PSumNds(), 40);
    EXPECT_DOUBLE_EQ(p->PSumWithNds(), 240);
    EXPECT_EQ(p->OrgPlatId(), buyer);
    EXPECT_EQ(p->BankAccOutId(), buyerAcc);
}

TEST_F(ProformaWindows, AProformaWithoutLinesIsSavedListedPrintedAndTurnedIntoAnInvoice)
{
    ScriptedUi ui;
    TObjectID id = 0;
    // The head alone is enough for OK: a proforma without lines is accepted, and its total is 0.
    ASSERT_TRUE(insert<TFormFinProformaDlg>(process, [&](TFormFinProformaDlg &d) {
        TpdFinProforma *p = d.Proforma();
        ASSERT_TRUE(p);
        p->SetCurrencyId(rub);
        p->SetBankAccInId(ownAcc);
        p->SetOrgId(buyer);
        p->SetDat(day(10));
        p->SetInfo(S("Предоплата"));
        d.Binder->Refresh();
        ok(d);
        EXPECT_EQ(ui.messages(), QStringList());
        id = p->GetID();
    }));
    ASSERT_NE(id, 0);
    EXPECT_DOUBLE_EQ(stored(id)->PSumWithNds(), 0);

    // Lines are added outside the dialog: two services.
    {
        std::unique_ptr<TpdFinProforma> p = stored(id);
        // Both lines use the same service, so the info text is what tells them apart in the
        // printed invoice. 150 at 20% gives 30 of VAT and 180 in total.
        for (const double cost : {100.0, 50.0}) {
            auto *l = static_cast<TpdFinProformaLine *>(p->Lines()->New());
            l->SetUslugiId(service);
            l->SetUslugaInfo(cost == 100 ? S("Первая") : S("Вторая"));
            l->Sum()->SetKol(1);
            l->Sum()->SetNds(20);
            l->Sum()->SetPCost(cost);
        }
        // The head's sums are worked out from the finished lines before Save; the check below
        // reads the stored 180.
        p->CalcSums();
        p->Save();
        session->Commit();
    }
    ASSERT_DOUBLE_EQ(stored(id)->PSumWithNds(), 180);

    // The node's list shows it within the work period.
    SetWorkPeriod(day(1), day(31));
    {
        auto list = testfx::openNode<TFormFinProforma>(12062);
        ASSERT_TRUE(list);
        // The filter starts from the first day of the work period, which is set before the window
        // opens.
        EXPECT_TRUE(list->GetFilterSQL().contains(S("dat >= '2024-03-01'"))) << list->GetFilterSQL().toStdString();
    }

    // Printed.
    {
        TpdOrgParams prm(session);
        prm.SetKod(S("UNN"));
        prm.SetNameRus(S("УНП"));
        // Saved first, because the value below refers to the parameter by its ID.
        prm.Save();
        TpdOrgParamsValues v(session);
        v.SetOrgID(buyer);
        v.SetOrgParamsID(prm.GetID());
        v.SetFvalue(S("190000001"));
        v.Save();
        session->Commit();
        TFormClassOf<TFormRepProforma>()->RunReport(QVariant::fromValue<qint64>(id), false, nullptr, QString(), 1,
                                                    QVariant(), QString(), QString(), QString(), QString());
        std::unique_ptr<TFormRepProforma> w;
        // RunReport does not hand its window back, so it is found among the visible top-level
        // widgets by its class.
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *r = qobject_cast<TFormRepProforma *>(t); r && r->isVisible()) {
                // Switched off before the pointer takes the window over; otherwise closing it
                // would delete a widget that the pointer deletes again.
                r->setAttribute(Qt::WA_DeleteOnClose, false);
                w.reset(r);
            }
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), S("Печать проформы"));
        ASSERT_FALSE(QStandardPaths::findExecutable(S("pdftotext")).isEmpty());
        const QString file = QDir(m_forms).filePath(S("proforma.pdf"));
        frxExportPdf(w->frReport->prepared(), file);
        if (!qEnvironmentVariable("VELTRA_LOOKS").isEmpty())
            QFile::copy(file, QDir(qEnvironmentVariable("VELTRA_LOOKS")).filePath(S("proforma.pdf")));
        QProcess pdf;
        // The last argument sends the text to standard output. simplified() then turns the blanks
        // and line breaks of the layout into single blanks, so the expected phrases can span
        // columns.
        pdf.start(S("pdftotext"), {S("-layout"), file, S("-")});
        pdf.waitForFinished(60000);
        const QString text = QString::fromUtf8(pdf.readAllStandardOutput()).simplified();
        EXPECT_TRUE(text.contains(S("ПРОФОРМА №"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Р/с BY11OWN"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Заказчик: ПОКУПАТЕЛЬ УНП 190000001"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Консультация"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Всего с НДС: 180,00 в т.ч. НДС: 30,00"))) << text.toStdString();
    }

    // An issued invoice made from it takes its lines.
    TpdFinAccountSale inv(session);
    inv.SetProcessStatusID(TpdFlowDoc::psInWork);
    inv.SetDat(day(12));
    inv.SetNum(1);
    inv.SetOrgFromId(own);
    inv.SetOrgToId(buyer);
    inv.SetCurrencyId(rub);
    inv.SetProformaId(id);
    // The invoice must be saved before it is filled, since FillFromProforma is given its ID.
    inv.Save();
    inv.FillFromProforma(inv.GetID());
    session->Commit();
    // Without this the invoice could come from the cache, and the lines counted below might not be
    // those in the database.
    session->ClearCache();
    std::unique_ptr<TpdFinAccountSale> back(TPDObject::CreateById<TpdFinAccountSale>(session, inv.GetID()));
    ASSERT_EQ(back->Lines()->Count(), 2);
    double total = 0;
    for (int i = 0; i < back->Lines()->Count(); ++i)
        total += back->Lines()->Items(i)->property("SumWithNDSInCur").toDouble();
    // The lines bring 120 and 60 with VAT, the same 180 as the proforma.
    EXPECT_DOUBLE_EQ(total, 180);
    EXPECT_EQ(back->ProformaId(), id);

    // And prints through the supplier invoice form with the proforma's lines.
    TFormClassOf<TFormRepFinAccount>()->RunReport(QVariant::fromValue<qint64>(inv.GetID()), false, nullptr, QString(), 1,
                                                  QVariant(), QString(), QString(), QString(), QString());
    std::unique_ptr<TFormRepFinAccount> acc;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<TFormRepFinAccount *>(t); r && r->isVisible()) {
            r->setAttribute(Qt::WA_DeleteOnClose, false);
            acc.reset(r);
        }
    ASSERT_TRUE(acc);
    EXPECT_EQ(acc->windowTitle(), S("Печать исполнительного счета"));
    ASSERT_EQ(acc->PrintedLines().size(), 2);
    const QString file = QDir(m_forms).filePath(S("invoice.pdf"));
    frxExportPdf(acc->frReport->prepared(), file);
    QProcess pdf;
    pdf.start(S("pdftotext"), {S("-layout"), file, S("-")});
    pdf.waitForFinished(60000);
    const QString text = QString::fromUtf8(pdf.readAllStandardOutput()).simplified();
    EXPECT_TRUE(text.contains(S("Первая"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("Вторая"))) << text.toStdString();
    // The first line with its VAT: 100 and 20%.
    EXPECT_TRUE(text.contains(S("120,00"))) << text.toStdString();
}

} // namespace
