// Powers of attorney, the employees' salary terms and business trips in
// their windows on Firebird: the validity from the work date, the payer's
// accounts, the terms that may not contradict, and a trip's days.
#include "fin_dover_windows.h"
#include "fin_trip_windows.h"
#include "grid_view.h"
#include "money_dlg_fixture.h"
#include "refbooks_constants.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_country.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>

namespace {

using namespace finfx;

// Drives the power-of-attorney, salary-terms and trip windows over a real database session. The
// tests store their rows and work date, commit, and then open a window. Document dialogs run
// inside a lambda that works the controls and copies results into locals, which are checked once
// the dialog has closed. The salary and trip lists are instead built directly, given params before
// they are shown, and driven through their actions and dataset. ScriptedUi stands in for the user:
// choices queued in it answer the choosers, and it collects the messages.
class DoverTrip : public MoneyDlgTest
{
protected:
    // The number of days is a stored constant that would outlive the test, so it is blanked here.
    // That and the release of params, which points at the session, come before the base teardown.
    void TearDown() override
    {
        StoreConstValue(S("FIN_DOVER_INC_DATEND"), QString());
        params.reset();
        MoneyDlgTest::TearDown();
    }
    // SetParams hands the list windows a bare pointer to this object. The windows are locals of
    // the test body, so they are gone before TearDown releases it.
    std::unique_ptr<TParamsDBGrid> params;
};

TEST_F(DoverTrip, ANewPowerOfAttorneyIsValidFromTheWorkDateForTheSetDays)
{
    using Dlg = TFormFinDoverDocDlg;
    const TObjectID process = dialogProcess("TFormFinDoverDocDlg", "TpdFinDoverDoc");
    SetDateWork(day(1));
    session->Commit();
    // The end is the work date plus the setting: from day 1, 30 days lead to day 31. A setting
    // that is not a number falls back to nine days, so "много" gives day 10.
    const struct
    {
        const char *setting;
        int endDay;
    } cases[] = {{"", 10}, {"30", 31}, {"много", 10}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.setting);
        ASSERT_TRUE(StoreConstValue(S("FIN_DOVER_INC_DATEND"), S(k.setting)));
        session->Commit();
        ScriptedUi ui;
        // Zero start values make the checks below fail should the lambda never run, as the result
        // of insert is not looked at here.
        TDateTime end = 0;
        qint64 payer = 0, consumer = 0;
        insert<Dlg>(process, [&](Dlg &D) {
            end = D.Dover()->DatEnd();
            payer = D.Dover()->OrgPlatId();
            consumer = D.Dover()->OrgPotrebId();
            // The qualified call goes straight to QDialog, past any override of done in the
            // dialog, and closes it as cancelled.
            D.QDialog::done(mrCancel);
        });
        EXPECT_EQ(end, day(k.endDay));
        EXPECT_EQ(payer, own);
        EXPECT_EQ(consumer, own);
    }
}

TEST_F(DoverTrip, ACopyIsDatedAndNumberedAnewAndAnotherPayerOffersOnlyHisAccounts)
{
    using Dlg = TFormFinDoverDocDlg;
    const TObjectID process = dialogProcess("TFormFinDoverDocDlg", "TpdFinDoverDoc");
    // One account for the own organisation and two for the buyer, in different currencies: the
    // lists compared below must change completely with the payer, and their texts must carry the
    // currency.
    const TObjectID ownAcc = bankAcc(own, rub, S("BY11OWN"));
    bankAcc(buyer, rub, S("BY22BUY"));
    bankAcc(buyer, usd, S("BY33BUY"));
    SetDateWork(day(3));
    session->Commit();
    ScriptedUi ui;
    QStringList before, after;
    TObjectID docID = 0;
    double num = 0;
    ASSERT_TRUE(insert<Dlg>(process, [&](Dlg &D) {
        for (int i = 0; i < D.cbBankAcc->count(); ++i)
            before << D.cbBankAcc->itemText(i);
        D.cbBankAcc->setCurrentIndex(0);
        // Qt does not emit activated when the index is set from code, so the signal is sent by
        // hand to let the dialog react as to a user's pick.
        emit D.cbBankAcc->activated(0);
        // The answer has to be queued before the click, because the click opens the chooser that
        // consumes it.
        ui.choices = {QVariant(qint64(buyer))};
        D.edOrgPlat->click(0);
        for (int i = 0; i < D.cbBankAcc->count(); ++i)
            after << D.cbBankAcc->itemText(i);
        EXPECT_EQ(D.Dover()->BankAccId(), 0) << "the old payer's account goes with him";
        // The identifier and number are taken while the dialog still exists; the copy below is
        // made from this identifier.
        docID = D.Dover()->GetID();
        num = D.Dover()->Num();
        // A picture of the dialog is written only if the environment variable names a directory;
        // the checks do not depend on it.
        if (const QByteArray dir = qgetenv("VELTRA_GRAB_DIR"); !dir.isEmpty())
            D.grab().save(QString::fromLocal8Bit(dir) + S("/dover_dlg.png"));
        ok(D);
    }));
    EXPECT_EQ(before, QStringList{S("BY11OWN RUB")});
    EXPECT_EQ(after, (QStringList{S("BY22BUY RUB"), S("BY33BUY USD")}));
    Q_UNUSED(ownAcc);
    // The work date moves from day 3 to day 20 so that a date carried over from the original would
    // show. The copy must start on day 20 and end nine days later, on day 29.
    SetDateWork(day(20));
    session->Commit();
    TDateTime dat = 0, end = 0;
    double copyNum = 0;
    run<Dlg>(foCopy, process, docID, [&](Dlg &D) {
        dat = D.Dover()->Dat();
        end = D.Dover()->DatEnd();
        copyNum = D.Dover()->Num();
        D.QDialog::done(mrCancel);
    });
    EXPECT_EQ(dat, day(20));
    EXPECT_EQ(end, day(29));
    EXPECT_NE(copyNum, num);
}

TEST_F(DoverTrip, SalaryTermsOfOneEmployeeMayDifferOnlyByOrganisationAndArticle)
{
    const TObjectID worker = employee(S("Сидоров")), a1 = article(S("801")), a2 = article(S("802"));
    const TObjectID second = org(S("ВТОРАЯ"), S("Вторая собственная"));
    session->Commit();
    params = std::make_unique<TParamsDBGrid>();
    params->Session = session;
    auto w = std::make_unique<TFormFinEmployesSalary>(nullptr, S("DEF"));
    w->SetParams(params.get());
    w->show();
    QApplication::processEvents();
    ScriptedUi ui;
    // Enters one row the way a user would and returns the first message of the attempt, or a null
    // string if the row was accepted. Messages are cleared first, so a refusal belongs to this row
    // alone.
    const auto row = [&](TObjectID Org, double Salary, TObjectID Article, bool WithCurrency = true) {
        ui.clear();
        w->aInsert->trigger();
        w->FDataset->FieldByName(S("EmployesId"))->SetValue(QVariant(qint64(worker)));
        ui.choices = {QVariant(qint64(Org))};
        w->OrgButtonClick();
        w->FDataset->FieldByName(S("MinSalary"))->SetValue(Salary);
        // Leaving the currency out gives the incomplete row that is expected to be refused with
        // its own message.
        if (WithCurrency)
            w->FDataset->FieldByName(S("CurrencyId"))->SetValue(QVariant(qint64(rub)));
        w->FDataset->FieldByName(S("FinArticleId"))->SetValue(QVariant(qint64(Article)));
        w->aSave->trigger();
        QApplication::processEvents();
        const QStringList said = ui.messages();
        // A refused row leaves the dataset in edit mode. It is dropped here so that the next call
        // inserts from a clean state.
        if (w->FDataset->Editing())
            w->FDataset->Cancel();
        return said.value(0);
    };
    const QString conflict = S("Оклад и валюта для одного и того же сотрудника не может различаться, а статья не "
                               "может совпадать для одинаковых организаций.");
    // The accepted rows are (own, 1000, a1) and (second, 1000, a2). The third call repeats the
    // first pair of organisation and article; the fourth uses a new pair, but its 1200 differs
    // from the 1000 already stored for the employee.
    EXPECT_EQ(row(own, 1000, a1), QString());
    EXPECT_EQ(row(second, 1000, a2), QString()) << "another organisation, another article";
    EXPECT_EQ(row(own, 1000, a1), conflict) << "the same article in the same organisation";
    EXPECT_EQ(row(second, 1200, a1), conflict) << "another salary";
    EXPECT_EQ(row(own, 1000, a2, false), S("Строка не заполнена"));
    EXPECT_EQ(valueOf(S("select count(*) from employes_salary where employes_id = %1").arg(worker)).toInt(), 2);
    ASSERT_FALSE(ui.chooserCalls.isEmpty());
    EXPECT_EQ(ui.chooserCalls.first().filter, S(" org_id in (select org_id from main_org)"));
    // A new row starts in the organisation of the row it was begun on.
    w->FDataset->First();
    // Read before the insert, since afterwards the current row is the new one.
    const qint64 current = w->FDataset->FieldByName(S("OrgId"))->Value().toLongLong();
    w->aInsert->trigger();
    EXPECT_EQ(w->FDataset->FieldByName(S("OrgId"))->Value().toLongLong(), current);
    w->FDataset->Cancel();
}

TEST_F(DoverTrip, TheTripsDaysAndEndFollowEachOtherAndACopyHasNoTraveller)
{
    using Dlg = TFormFinKomandirovkaDocDlg;
    const TObjectID process = dialogProcess("TFormFinKomandirovkaDocDlg", "TpdFinKomandirovkaDoc");
    const TObjectID traveller = employee(S("Путник"));
    TpdCity city(session);
    city.SetName(S("Гродно"));
    city.Save();
    SetDateWork(day(5));
    session->Commit();
    ScriptedUi ui;
    QStringList days;
    QList<TDateTime> ends;
    TObjectID docID = 0;
    ASSERT_TRUE(insert<Dlg>(process, [&](Dlg &D) {
        // The day count includes both ends, so 1 to 1 March is one day. Typing 3 then moves the
        // end to day 3, 0 is corrected to 1 with the end on day 1, and the letter in "x7" is
        // dropped, giving 7 and day 7.
        type(D.edDatBeg->lineEdit(), S("01032024"));
        type(D.edDatEnd->lineEdit(), S("01032024"));
        days << D.edDays->text();
        type(D.edDays, S("3"));
        days << D.edDays->text();
        ends << D.Trip()->DatEnd();
        type(D.edDays, S("0"));
        days << D.edDays->text();
        ends << D.Trip()->DatEnd();
        type(D.edDays, S("x7"));
        days << D.edDays->text();
        ends << D.Trip()->DatEnd();
        // These fields are set on the document itself, not through the controls, to give the copy
        // something to keep or to drop.
        D.Trip()->SetMolId(traveller);
        D.Trip()->SetCityId(city.GetID());
        D.Trip()->SetOrgId(buyer);
        D.Trip()->SetInfoDoc(S("паспорт"));
        docID = D.Trip()->GetID();
        if (const QByteArray dir = qgetenv("VELTRA_GRAB_DIR"); !dir.isEmpty())
            D.grab().save(QString::fromLocal8Bit(dir) + S("/trip_dlg.png"));
        ok(D);
    }));
    EXPECT_EQ(days, (QStringList{S("1"), S("3"), S("1"), S("7")}));
    EXPECT_EQ(ends, (QList<TDateTime>{day(3), day(1), day(7)}));
    // The traveller starts at -1 and the document text at "?" because the copy is expected to hold
    // zero and an empty string; default values would pass even if nothing were read.
    TObjectID mol = -1, cityID = 0, orgID = 0;
    TDateTime beg = 0, end = 0, dat = 0;
    QString info = S("?"), shownDays;
    run<Dlg>(foCopy, process, docID, [&](Dlg &D) {
        mol = D.Trip()->MolId();
        cityID = D.Trip()->CityId();
        orgID = D.Trip()->OrgId();
        beg = D.Trip()->DatBeg();
        end = D.Trip()->DatEnd();
        dat = D.Trip()->Dat();
        info = D.Trip()->InfoDoc();
        shownDays = D.edDays->text();
        D.QDialog::done(mrCancel);
    });
    EXPECT_EQ(mol, 0);
    EXPECT_EQ(cityID, city.GetID());
    EXPECT_EQ(orgID, buyer);
    EXPECT_EQ(beg, day(1));
    EXPECT_EQ(end, day(7));
    EXPECT_EQ(dat, day(5));
    EXPECT_EQ(info, QString());
    EXPECT_EQ(shownDays, S("7"));
}

TEST_F(DoverTrip, TheTripListHasItsColumnsAndTheCopyCommand)
{
    params = std::make_unique<TParamsDBGrid>();
    params->Session = session;
    auto w = std::make_unique<TFormFinKomandirovkaDoc>(nullptr, S("DEF"));
    w->SetParams(params.get());
    w->show();
    QApplication::processEvents();
    QStringList shown;
    // Captions are collected from visible columns only, so a column that exists but is hidden
    // counts as missing.
    for (int c = 0; c < w->Grid->columns()->count(); ++c)
        if (w->Grid->columns()->at(c).visible)
            shown << w->Grid->columns()->at(c).caption;
    for (const char *caption : {"№", "Сотрудник", "в город", "с", "по", "Дата"})
        EXPECT_TRUE(shown.contains(S(caption))) << caption;
    EXPECT_TRUE(w->aCopy->isVisible());
    EXPECT_FALSE(TFormFinKomandirovkaDoc::GetRevision().contains(QLatin1Char('$')));
}

} // namespace
