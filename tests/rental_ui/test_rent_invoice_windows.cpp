// The rent invoices and their generator as a landlord uses them from the
// task tree: the month generated for a building, an invoice opened, printed
// to PDF and closed; a second run and its refusal once an invoice moved on;
// a new invoice's month end and the refusal of one without contract.
#include "dataset_model.h"
#include "flow_pd_processes.h"
#include "frx_preview.h"
#include "fw_pd_list_dataset.h"
#include "jkk_account_rent_windows.h"
#include "jkk_rep_account_docs.h"
#include "test_rent_invoice_windows_fixture.h"
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace rentuifx;

namespace {

class RentInvoiceWindows : public RentDocWindows
{
protected:
    // The print form of the rent invoices on their process.
    void printEntry()
    {
        std::unique_ptr<TpdProcessIn> p(TPDObject::CreateById<TpdProcessIn>(session, rentProc));
        TpdProcessOut *e = p->ProcessList()->New();
        e->TypeObject()->SetValueIndex(ekPrint);
        e->SetProcExport(S("TFormJkkRepAccountRentDoc"));
        e->SetName(S("Счёт за аренду"));
        p->Save();
        session->Commit();
    }
    // Types Text into an editor of the dialog and leaves it.
    static void type(QWidget *Edit, const QString &Text)
    {
        Edit->setFocus();
        if (auto *line = qobject_cast<QLineEdit *>(Edit))
            line->selectAll();
        QTest::keyClicks(Edit, Text);
        QTest::keyClick(Edit, Qt::Key_Tab);
    }
    // A stored generator of the house for May, run once; committed.
    TObjectID generated()
    {
        TpdJkkGeneratorAccRentDoc g(session);
        g.SetFlowProcessInID(generatorProc);
        g.SetProcessStatusID(TpdFlowDoc::psInWork);
        g.SetNum(7);
        g.SetDat(date(1, 5));
        g.SetJkkBuildingId(house);
        g.SetPercentNds(20);
        g.SetDatProv(date(2, 5));
        g.Save();
        g.Generate();
        session->Commit();
        return g.GetID();
    }
    // Looks at a window as a user would, when a folder for the looks is given.
    static void look(QWidget *W, const QString &Name)
    {
        const QString dir = qEnvironmentVariable("VELTRA_LOOKS");
        if (!dir.isEmpty())
            W->grab().save(QDir(dir).filePath(Name + QStringLiteral(".png")));
    }
};

TEST_F(RentInvoiceWindows, TheMonthIsGeneratedThenAnInvoiceIsOpenedPrintedAndClosedFromTheTree)
{
    printEntry();
    bankAcc(tenant, rub, S("BY20OLMP31350000001000000933"));
    session->Commit();
    ScriptedUi ui;

    // The generator: a new one from its node, for the work date's month.
    auto gens = testfx::openNode<TFormJkkGeneratorAccDoc>(8009);
    ASSERT_TRUE(gens);
    modal<TFormJkkGeneratorAccRentDocDlg>([&] { gens->aInsert->trigger(); }, [&](TFormJkkGeneratorAccRentDocDlg *d) {
        EXPECT_EQ(d->windowTitle().remove(QLatin1Char('*')).trimmed().left(26), S("Генерация счетов за аренду"));
        EXPECT_EQ(d->edMonth->currentText(), S("Май"));
        EXPECT_EQ(d->edMonth->count(), 12);
        EXPECT_EQ(d->edYear->text(), S("2024"));
        EXPECT_EQ(d->edNum->text(), S("1"));
        ui.choices = {QVariant(qint64(house))};
        d->edpJkkBuildingAdress->ChooseRecord();
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        EXPECT_EQ(ui.chooserCalls.at(0).book, 8001);
        type(d->edPercentNds, S("20"));
        type(d->edDatProv->lineEdit(), S("02052024"));
        d->btGenerate->click();
        EXPECT_EQ(ui.messages(), QStringList());
        EXPECT_EQ(columnTexts(d, S("Org.Name")), QStringList{S("ООО АРЕНДАТОР")});
        // The generator stays in work for another run.
        ui.answers = {UiButton::No};
        d->btnOk->click();
        EXPECT_FALSE(d->isVisible()) << ui.messages().join(QLatin1Char('|')).toStdString();
    });
    EXPECT_EQ(valueOf(S("select count(*) from jkk_generator_acc_rent_doc")).toInt(), 1);
    ASSERT_EQ(valueOf(S("select count(*) from jkk_account_rent_doc")).toInt(), 1);
    EXPECT_EQ(valueOf(S("select status from jkk_account_rent_doc")).toInt(), int(TpdFlowDoc::psImported));

    // The invoices' list shows it; a double click opens it.
    auto list = testfx::openNode<TFormAccountRentDoc>(8007);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle().left(29), S("Счета за аренду (арендаторам)"));
    EXPECT_EQ(columnTexts(list.get(), S("Org.Name")), QStringList{S("ООО АРЕНДАТОР")});
    EXPECT_EQ(columnTexts(list.get(), S("MonthDate")), QStringList{S("05 Май")});
    const QString pdfDir = QDir(testfx::TempFirebird::shared().folder()).filePath(S("print"));
    QDir().mkpath(pdfDir);
    const QString pdf = QDir(pdfDir).filePath(S("invoice.pdf"));
    QFile::remove(pdf);
    // The invoices' numbering runs on through the other suites of the program.
    const double number = valueOf(S("select num from jkk_account_rent_doc")).toDouble();
    ASSERT_GE(number, 1);
    modal<TFormJkkAccountRentDocDlg>([&] { list->TableView1CellDblClick(); }, [&](TFormJkkAccountRentDocDlg *d) {
        EXPECT_EQ(d->GetEditMode(), emEdit);
        EXPECT_EQ(d->Invoice()->Num(), number);
        EXPECT_EQ(d->Invoice()->ProcessStatusID(), TpdFlowDoc::psInWork);
        EXPECT_EQ(columnTexts(d, S("JkkRoom.Num")), (QStringList{S("101"), S("102")}));
        EXPECT_EQ(d->edpOrg->lineEdit()->text(), S("ООО АРЕНДАТОР"));
        EXPECT_EQ(d->edMonth->currentText(), S("Май"));
        d->resize(820, 560);
        look(d, S("rent_invoice_dialog"));
        // Printed to PDF from the print form's preview.
        modal<TFormJkkRepAccountRentDoc>([&] { d->Doc->btPrint->click(); }, [&](TFormJkkRepAccountRentDoc *r) {
            ui.files = {pdf};
            r->frPreview->exportAs(S("pdf"), false);
        });
        EXPECT_EQ(ui.messages(), QStringList());
        ui.answers = {UiButton::No};
        d->btnOk->click();
        EXPECT_FALSE(d->isVisible()) << ui.messages().join(QLatin1Char('|')).toStdString();
    });
    ASSERT_TRUE(QFile::exists(pdf));
    if (havePdfToText()) {
        const QString text = pdfText(pdf).simplified();
        EXPECT_TRUE(text.contains(S("СЧЁТ № %1 ").arg(qint64(number)))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("за аренду помещений за Май 2024 г."))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Плательщик: ООО АРЕНДАТОР"))) << text.toStdString();
        // The tenant's account without its bank: the number, " в " and no name.
        EXPECT_TRUE(text.contains(S("Р/с плательщика: BY20OLMP31350000001000000933 в"))) << text.toStdString();
        // 20 m² and 30 m² at 10 a month: 500 with its VAT, in figures and in words.
        EXPECT_TRUE(text.contains(S("Всего к оплате: 500 (Пятьсот"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("101 20,00 10,00 31 20 33,33 200,00"))) << text.toStdString();
    }
    if (!qEnvironmentVariable("VELTRA_LOOKS").isEmpty())
        QFile::copy(pdf, QDir(qEnvironmentVariable("VELTRA_LOOKS")).filePath(S("rent_invoice.pdf")));

    // Closed through the list's operation: the debt record is opened.
    ui.clear();
    ui.answers = {UiButton::Yes};
    list->RefreshList();
    list->ActCloseDoc->trigger();
    EXPECT_EQ(ui.questions(), QStringList{S("Завершить работу с документом?")});
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(valueOf(S("select status from jkk_account_rent_doc")).toInt(), int(TpdFlowDoc::psClosed));
    EXPECT_EQ(valueOf(S("select count(*) from money_control")).toInt(), 1);
}

TEST_F(RentInvoiceWindows, ASecondRunReplacesTheInvoicesUntilOneHasMovedOn)
{
    const TObjectID g = generated();
    const TObjectID first = valueOf(S("select min(jkk_account_rent_doc_id) from jkk_account_rent_doc")).toLongLong();
    ScriptedUi ui;
    auto gens = testfx::openNode<TFormJkkGeneratorAccDoc>(8009);
    ASSERT_TRUE(gens);
    EXPECT_EQ(columnTexts(gens.get(), S("JkkBuilding.Adress")), QStringList{S("ул. Садовая, 1")});
    modal<TFormJkkGeneratorAccRentDocDlg>([&] { gens->TableView1CellDblClick(); }, [&](TFormJkkGeneratorAccRentDocDlg *d) {
        EXPECT_TRUE(d->btGenerate->isVisibleTo(d));
        d->btGenerate->click();
        EXPECT_EQ(ui.messages(), QStringList());
        EXPECT_EQ(d->FDataset->RecordCount(), 1);
        ui.answers = {UiButton::No};
        d->btnOk->click();
    });
    ASSERT_EQ(valueOf(S("select count(*) from jkk_account_rent_doc")).toInt(), 1);
    const TObjectID second = valueOf(S("select min(jkk_account_rent_doc_id) from jkk_account_rent_doc")).toLongLong();
    EXPECT_NE(second, first);

    // Once the invoice is in work the run is refused; the dialog goes on.
    EXPECT_EQ(valueOf(S("select status from jkk_generator_acc_rent_doc")).toInt(), 1);
    exec(QStringLiteral("update jkk_account_rent_doc set status = 1"));
    session->Commit();
    gens->RefreshList();
    modal<TFormJkkGeneratorAccRentDocDlg>([&] { gens->TableView1CellDblClick(); }, [&](TFormJkkGeneratorAccRentDocDlg *d) {
        EXPECT_EQ(d->GetEditMode(), emEdit);
        d->btGenerate->click();
        EXPECT_EQ(ui.messages(), QStringList{S("Удаление невозможно. Статус созданного счёта отличается от импортирован.")});
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->FDataset->RecordCount(), 1);
    });
    EXPECT_EQ(valueOf(S("select count(*) from jkk_account_rent_doc")).toInt(), 1);
    EXPECT_EQ(valueOf(S("select min(jkk_account_rent_doc_id) from jkk_account_rent_doc")).toLongLong(), second);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from jkk_generator_acc_rent_doc where jkk_generator_acc_rent_doc_id = %1").arg(g)).toInt(), 1);
}

TEST_F(RentInvoiceWindows, ANewInvoiceEndsWithItsMonthAndIsNotSavedWithoutAContract)
{
    ScriptedUi ui;
    auto list = testfx::openNode<TFormAccountRentDoc>(8007);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->btRefresh->isChecked());
    modal<TFormJkkAccountRentDocDlg>([&] { list->aInsert->trigger(); }, [&](TFormJkkAccountRentDocDlg *d) {
        TpdJkkAccountRentDoc *inv = d->Invoice();
        ASSERT_TRUE(inv);
        // The work date is 15 May: the invoice's month ends on the 31st, in the base currency.
        EXPECT_EQ(inv->AccDat(), date(31, 5));
        EXPECT_EQ(d->edMonth->currentText(), S("Май"));
        EXPECT_EQ(inv->CurrencyId(), rub);
        ui.choices = {QVariant(qint64(tenant))};
        d->edpOrg->ChooseRecord();
        EXPECT_EQ(inv->OrgId(), tenant);

        d->btnOk->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(ui.messages(), QStringList{S("Не указан договор")});

        // The contract is chosen among the tenant's; the building among the contract's.
        ui.clear();
        ui.choices = {QVariant(qint64(contract->ContractId()))};
        d->edpContract->ChooseRecord();
        ASSERT_EQ(ui.chooserCalls.size(), 2);
        EXPECT_EQ(ui.chooserCalls.at(1).book, 12003);
        EXPECT_EQ(ui.chooserCalls.at(1).listMode, 2);
        EXPECT_EQ(ui.chooserCalls.at(1).modeValue.toLongLong(), tenant);
        ui.choices = {QVariant(qint64(house))};
        d->edpJkkBuildingAdress->ChooseRecord();
        ASSERT_EQ(ui.chooserCalls.size(), 3);
        EXPECT_EQ(ui.chooserCalls.at(2).listMode, 2);
        EXPECT_EQ(ui.chooserCalls.at(2).modeValue.toList(),
                  (QVariantList{QVariant(qint64(tenant)), QVariant(qint64(contract->ContractId()))}));
        // A room of the contract's lines: its days, area and price come with it.
        d->aInsert->trigger();
        ui.choices = {QVariant(qint64(r2))};
        d->JkkRoomNumButtonClick();
        ASSERT_EQ(ui.chooserCalls.size(), 4);
        EXPECT_EQ(ui.chooserCalls.at(3).book, 8002);
        EXPECT_EQ(ui.chooserCalls.at(3).listMode, 3);
        EXPECT_EQ(columnTexts(d, S("JkkRoom.Num")), QStringList{S("102")});
        ui.answers = {UiButton::No};
        d->btnOk->click();
        EXPECT_FALSE(d->isVisible()) << ui.messages().join(QLatin1Char('|')).toStdString();
    });
    EXPECT_EQ(valueOf(S("select count(*) from jkk_account_rent_doc where contract_id is not null")).toInt(), 1);
    EXPECT_EQ(valueOf(S("select count(*) from jkk_account_rent_line")).toInt(), 1);
    // 30 m² at 10 a month, VAT inside.
    EXPECT_DOUBLE_EQ(valueOf(S("select psum_s_nds_curr from jkk_account_rent_doc")).toDouble(), 300);
}

TEST_F(RentInvoiceWindows, TheListIsReadAgainWhenItComesToTheFrontAndAGeneratorNumberIsItsOwn)
{
    generated();
    ScriptedUi ui;
    auto list = testfx::openNode<TFormAccountRentDoc>(8007);
    ASSERT_TRUE(list);
    ASSERT_EQ(columnTexts(list.get(), S("Org.Name")).size(), 1);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QApplication::processEvents();
    // A second tenant's invoice made meanwhile shows once the list is back in front.
    const TObjectID lodger = org(S("T2"), S("ИП Второй"));
    rentContract(lodger, house, date(1, 1), date(31, 12), {{room(house, S("103"), 10), office}});
    session->Commit();
    exec(S("delete from jkk_account_rent_line"));
    exec(S("delete from jkk_account_rent_doc"));
    session->Commit();
    generated();
    QApplication::setActiveWindow(list.get());
    QApplication::processEvents();
    EXPECT_EQ(columnTexts(list.get(), S("Org.Name")).size(), 2);
    // Switched off, it keeps what it shows.
    list->btRefresh->trigger();
    EXPECT_FALSE(list->btRefresh->isChecked());
    QApplication::setActiveWindow(&other);
    QApplication::processEvents();
    exec(S("delete from jkk_account_rent_line"));
    exec(S("delete from jkk_account_rent_doc"));
    session->Commit();
    QApplication::setActiveWindow(list.get());
    QApplication::processEvents();
    EXPECT_EQ(columnTexts(list.get(), S("Org.Name")).size(), 2);

    // A generator may not take a number another one has.
    auto gens = testfx::openNode<TFormJkkGeneratorAccDoc>(8009);
    ASSERT_TRUE(gens);
    modal<TFormJkkGeneratorAccRentDocDlg>([&] { gens->aInsert->trigger(); }, [&](TFormJkkGeneratorAccRentDocDlg *d) {
        type(d->edNum, S("7"));
        d->btnOk->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(ui.messages(), QStringList{S("Номер документа должен быть уникален")});
    });
}

} // namespace
