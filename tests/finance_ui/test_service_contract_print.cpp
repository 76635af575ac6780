// The service contract printed from its card: "Печать" saves the card and
// opens "Договор " through the print forms of its process; the PDF carries
// the contract, its counterparty and the terms of its finance contract, and
// the ORGSRC/ORGTGT variables answer the parties' parameters.
#include "fin_ent_contract_dlg.h"
#include "fin_ent_contract_new_dlg.h"
#include "fin_ent_contract_rep.h"
#include "fin_pd_contract.h"
#include "flow_pd_processes.h"
#include "flow_pd_task.h"
#include "frx_preview.h"
#include "money_dlg_fixture.h"
#include "reports_register.h"
#include "reports_ui_register.h"
#include "shipped_store.h"
#include "grid_view.h"
#include "sprstd_form_org_dlg.h"
#include "sprstd_frame_org_params.h"
#include <QTabWidget>
#include <QProcess>
#include <QStandardPaths>

namespace {

using namespace finfx;
using Card = TFormFinEntContractDlg;
using Rep = TFormFinEntContractReport;

class ServiceContractPrint : public MoneyDlgTest
{
protected:
    static void SetUpTestSuite()
    {
        // The base suite is set up first because the steps below open a session on the database it
        // prepares.
        MoneyDlgTest::SetUpTestSuite();
        registerReportsModule();
        registerReportsUiModule();
        // Emptied before loading, so that the print form is looked up among the shipped ones and
        // not among leftovers of another suite.
        VeltraStore().Clear();
        testfx::loadShippedStore(QStringLiteral(VELTRA_RESOURCES_DIR));
        // The tables are made in a short session of their own and committed, which lets the
        // sessions of the tests see them.
        std::unique_ptr<TSDSession> s(open());
        testfx::createMapperTables(s.get(), {&TpdOrgParams::staticMetaObject, &TpdOrgParamsValues::staticMetaObject}, false);
        s->Commit();
    }

    // The card's process, printing through the contract's print form.
    TObjectID cardProcess()
    {
        const TObjectID p = dialogProcess("TFormFinEntContractDlg", "TpdFinEntContract");
        std::unique_ptr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(session, p));
        // The print entry ties three things together: the kind ekPrint, the class name of the
        // report form to open, and the name, which returns as the report's window title with a
        // space after it.
        TpdProcessOut *e = process->ProcessList()->New();
        e->TypeObject()->SetValueIndex(ekPrint);
        e->SetProcExport(S("TFormFinEntContractReport"));
        e->SetName(S("Договор"));
        process->Save();
        session->Commit();
        return p;
    }
    // A stored contract of Process with buyer, tied to a finance contract.
    TObjectID contract(TObjectID Process)
    {
        // The finance contract is saved first because the service contract below stores its ID.
        // The sums agree with each other: 1200 including 20 % gives 1200 * 20 / 120 = 200 of tax,
        // and the PDF is searched for these same figures.
        TpdContract fc(session);
        fc.SetNumContract(S("Д-15"));
        fc.SetDat(day(1));
        fc.SetName(S("Уборка помещений"));
        fc.SetCurrencyID(rub);
        fc.SetPSum(1200);
        fc.SetPercentNds(20);
        fc.SetPSumNds(200);
        fc.SetText(S("Исполнитель убирает помещения заказчика ежедневно."));
        fc.SetOrgKontrID(buyer);
        fc.Save();
        TpdFinEntContract c(session);
        c.SetFlowProcessInID(Process);
        c.SetProcessStatusID(TpdFlowDoc::psInWork);
        // Number 7 and the registration day are the service contract's own and print as "Рег. № 7
        // от 01.03.2024", while "Д-15" comes from the finance contract.
        c.SetNum(7);
        c.SetDatReg(day(1));
        c.SetDatBeg(day(1));
        c.SetDatEnd(day(31));
        c.SetOrgId(buyer);
        c.SetDirector(S("Сидоров С. С."));
        c.SetInfoContact(S("тел. 555-01-02"));
        c.SetContractId(fc.GetID());
        c.Save();
        session->Commit();
        return c.GetID();
    }
};

TEST_F(ServiceContractPrint, TheCardPrintsTheContractWithBothPartiesToPdf)
{
    // Without the tool the PDF cannot be read back, so the test is skipped before it stores
    // anything.
    if (QStandardPaths::findExecutable(S("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const TObjectID p = cardProcess();
    const TObjectID id = contract(p);
    // Both parties get a BANKACC with different values, so a report that swapped the parties would
    // print the wrong account beside each label and fail.
    orgParam(buyer, S("UNN"), S("190000001"));
    orgParam(buyer, S("BANKACC"), S("BY20OLMP31350000001000000933"));
    orgParam(own, S("BANKACC"), S("BY86AKBB30120000000040000000"));
    session->Commit();
    const QString pdf = QDir(m_forms).filePath(S("contract.pdf"));
    ScriptedUi ui;
    QString caption;
    ASSERT_TRUE(run<Card>(foEdit, p, id, [&](Card &D) {
        // The driver is set before the click, since the click does not return until the modal
        // report is closed.
        testfx::driveModal<Rep>([&](Rep &R) {
            caption = R.windowTitle();
            // Answers the file name question of the export, so no real file dialog is needed.
            ui.files = {pdf};
            R.frPreview->exportAs(S("pdf"), false);
            // The qualified call runs QDialog's own done and bypasses any override in the report
            // form; it ends the modal loop and lets the click return.
            R.QDialog::done(2);
        });
        D.btPrint->click();
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
        ok(D);
    }));
    EXPECT_EQ(caption, S("Договор "));
    ASSERT_TRUE(QFile::exists(pdf));
    // Runs of spaces and line breaks become single spaces, so a phrase wrapped in the PDF still
    // matches its one-line form below.
    const QString text = pdfText(pdf).simplified();
    const QString buyerName = value(S("select name from org where org_id = %1").arg(buyer)).toString();
    for (const QString &part :
         {S("ДОГОВОР № Д-15"), S("от 01.03.2024"), S("Предмет договора: Уборка помещений"),
          S("в лице Сидоров С. С., действующего на основании Устава"), S("УНП 190000001"),
          S("Р/с контрагента: BY20OLMP31350000001000000933"), S("Р/с исполнителя: BY86AKBB30120000000040000000"),
          S("Сумма договора: 1 200,00 RUB"), S("в том числе НДС (20 %): 200,00"),
          S("Срок действия: с 01.03.2024 по 31.03.2024"), S("Исполнитель убирает помещения заказчика ежедневно."),
          S("Рег. № 7 от 01.03.2024")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(buyerName.isEmpty());
}

// The variables of the two parties by their prefix in any case; a code the
// party lacks, or another prefix, is no such variable's.
TEST_F(ServiceContractPrint, OrgVariablesAnswerTheCounterpartyAndTheOwnOrganisation)
{
    const TObjectID id = contract(cardProcess());
    orgParam(buyer, S("DIRECTOR"), S("Иванов И. И."));
    orgParam(own, S("DIRECTOR"), S("Петров П. П."));
    session->Commit();
    // The report is used without being shown: session, document and run mode are set by hand, and
    // FillPrintList runs before the first variable is resolved.
    Rep r(nullptr, S("DEF"));
    r.Session = session;
    r.DocIds = QVariant(qint64(id));
    r.RunMode = 1;
    r.FillPrintList();
    // Keeps two outcomes apart that would both look empty: a name the report does not know gives
    // "<base>", while a known name without a value gives an empty string. So OrgSrc_BANKACC, which
    // the buyer lacks, yields "", and ORGKONT_DIRECTOR yields "<base>".
    const auto resolve = [&](const char *Name) {
        QVariant v;
        const bool known = r.Resolve(S(Name), v);
        return known ? v.toString() : S("<base>");
    };
    EXPECT_EQ(resolve("ORGSRC_DIRECTOR"), S("Иванов И. И."));
    // The prefix is accepted in lower case and with a dot in place of the underscore.
    EXPECT_EQ(resolve("orgtgt.DIRECTOR"), S("Петров П. П."));
    EXPECT_EQ(resolve("OrgSrc_BANKACC"), QString()) << "the counterparty has none";
    EXPECT_EQ(resolve("ORGKONT_DIRECTOR"), S("<base>"));
}

// "Реквизиты контрагента" of the contract dialog lists the counterparty's
// parameters when shown; a double click opens the counterparty for editing,
// marks the contract modified and reads the list again.
TEST_F(ServiceContractPrint, TheCounterpartyPageListsItsParametersAndOpensTheCounterparty)
{
    const TObjectID p = dialogProcess("TFormFinEntContractNewDlg", "TpdFinEntContract");
    const TObjectID id = contract(p);
    orgParam(buyer, S("UNN"), S("190000001"));
    orgParam(buyer, S("BANKACC"), S("BY20"));
    orgParam(own, S("BANKACC"), S("BY86"));
    session->Commit();
    ScriptedUi ui;
    using Dlg = TFormFinEntContractNewDlg;
    QStringList tabs, before, after;
    TObjectID opened = 0;
    int openedMode = -1;
    // Both flags start as the opposite of what is expected, so a callback that never runs cannot
    // pass the test.
    bool modifiedBefore = true, modifiedAfter = false;
    // Reads the list as "name=value" strings from the dataset and not from the grid; sorting makes
    // the comparison independent of the row order.
    const auto rows = [](Dlg &D) {
        QStringList r;
        TPDListDataset *d = D.FrameOrgParams->FDataset;
        for (int i = 0; i < d->RecordCount(); ++i)
            r << d->FieldValue(i, d->FieldByName(S("OrgParams.NameRus"))).toString() + S("=") +
                     d->FieldValue(i, d->FieldByName(S("Fvalue"))).toString();
        r.sort();
        return r;
    };
    run<Dlg>(foEdit, p, id, [&](Dlg &D) {
        for (int i = 0; i < D.Pages->count(); ++i)
            tabs << D.Pages->tabText(i);
        // Bringing the page to the front is what fills its list, so the rows are read only after
        // the switch and its events.
        D.Pages->setCurrentWidget(D.FrameOrgParams);
        QApplication::processEvents();
        before = rows(D);
        modifiedBefore = D.Contract()->GetModified();
        // Has to be in place before the double click, which opens the counterparty modally.
        testfx::driveModal<TFormOrgDlg>([&](TFormOrgDlg &O) {
            opened = O.EditObject ? O.EditObject->GetID() : 0;
            openedMode = O.GetEditMode();
            // What the user changes there shows when the page is read again.
            exec(S("update org_params_values set fvalue = 'BY21' where org_id = %1 and fvalue = 'BY20'").arg(buyer));
            // The dialog is left with a cancel, yet the contract is still expected to be modified
            // and the list read again: both follow from opening the counterparty, not from its
            // result.
            O.QDialog::done(mrCancel);
        });
        GridView *g = D.FrameOrgParams->DBGrid;
        // The click goes to the viewport because that is the widget of a scrolling view that
        // receives the mouse; row 0, column 1 is a cell of the first parameter.
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->cellRect(0, 1).center());
        QApplication::processEvents();
        after = rows(D);
        modifiedAfter = D.Contract()->GetModified();
        // Two refusals are queued because the contract now counts as modified and the cancel may
        // ask about it.
        ui.answers = {UiButton::No, UiButton::No};
        QTest::mouseClick(D.btnCancel, Qt::LeftButton);
    });
    // Just the first three pages are compared, so pages added after them do not matter here.
    EXPECT_EQ(tabs.mid(0, 3), (QStringList{S("Регистрация"), S("Реквизиты контрагента"), S("Справочная информация")}));
    EXPECT_EQ(before, (QStringList{S("BANKACC=BY20"), S("UNN=190000001")})) << "the counterparty's only";
    EXPECT_EQ(opened, buyer);
    EXPECT_EQ(openedMode, emEdit);
    EXPECT_FALSE(modifiedBefore);
    EXPECT_TRUE(modifiedAfter);
    // BY21 was written while the counterparty's dialog was open, so seeing it proves a fresh read;
    // BY86 belongs to the own organisation and must stay out.
    EXPECT_EQ(after, (QStringList{S("BANKACC=BY21"), S("UNN=190000001")}));
}

} // namespace
