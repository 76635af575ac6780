// The register of payment requests in its dialog inside the insert
// operation: numbered and dated, requests of its account taken in with their
// number and date as text and let go again without losing the order, the
// totals counted at save, a number another register has refused, and the
// own account found from a part of its number.
#include "bank_reestr_forms.h"
#include "bank_ui_fixture.h"
#include "conventions.h"
#include "grid_view.h"

namespace {

using namespace bankuifx;
using ReestrForm = TFormBankReestrDlg;

class RequestRegisters : public BankUiTest
{
protected:
    void SetUp() override
    {
        BankUiTest::SetUp();
        claimBookNode(46004, S("TFormBankPdDocPT"));
        proc = dialogProcess("TFormBankReestrDlg", "TpdBankReestr");
        requests = dialogProcess("TFormBankDocDlgTr", "TpdBankPdDocPT");
    }
    QVariant reestrOf(TObjectID Request)
    {
        return value(S("select bank_reestr_id from bank_pd_doc where pd_doc_id = %1").arg(Request));
    }
    TObjectID proc = 0, requests = 0;
};

TEST_F(RequestRegisters, TakenRequestsAreLinkedWithTheirTextALetGoOneStaysAnOrderAndTheTotalsFollow)
{
    const TObjectID a = order(requests, S("5"), 100, TpdFlowDoc::psInWork);
    const TObjectID b = order(requests, S("6"), 40.5, TpdFlowDoc::psInWork);
    const TObjectID c = order(requests, S("7"), 7, TpdFlowDoc::psInWork);
    session->Commit();
    const QString day = DateToStr(GetDateWork());
    ScriptedUi ui;
    TObjectID reestr = 0;
    ASSERT_TRUE(insert<ReestrForm>(proc, [&](ReestrForm &D) {
        TpdBankReestr *r = D.Reestr();
        reestr = r->GetID();
        EXPECT_NE(reestr, 0);
        EXPECT_EQ(r->Num(), 1);
        EXPECT_EQ(r->Dat(), GetDateWork());
        r->SetOrgAccount(S("BY00RUB"));

        // A cancelled chooser takes nothing.
        ui.choices = {QVariant()};
        D.aInsert->trigger();
        EXPECT_EQ(r->Requests()->Count(), 0);
        ASSERT_FALSE(ui.chooserCalls.isEmpty());
        EXPECT_EQ(ui.chooserCalls.last().listMode, 1);
        EXPECT_TRUE(ui.chooserCalls.last().multiSelect);

        ui.choices = {QVariantList{QVariant::fromValue<qint64>(a), QVariant::fromValue<qint64>(b),
                                   QVariant::fromValue<qint64>(c)}};
        D.aInsert->trigger();
        ASSERT_EQ(r->Requests()->Count(), 3);
        EXPECT_EQ(r->KolPT(), 3);
        EXPECT_DOUBLE_EQ(r->SummaPT(), 147.5);
        EXPECT_EQ(value(S("select info from bank_pd_doc where pd_doc_id = %1").arg(a)).toString(),
                  S("№ 5 от ") + day);

        // "No" keeps the request; "Yes" lets the current one go.
        D.FDataset->Last();
        ui.answers = {UiButton::No};
        D.aDelete->trigger();
        EXPECT_EQ(r->Requests()->Count(), 3);
        ui.answers = {UiButton::Yes};
        D.aDelete->trigger();
        EXPECT_EQ(r->Requests()->Count(), 2);
        EXPECT_EQ(ui.questions().value(0), S("Удалить запись?"));
        ok(D);
    }));
    EXPECT_EQ(value(S("select kol_pt from bank_reestr where bank_reestr_id = %1").arg(reestr)).toInt(), 2);
    EXPECT_DOUBLE_EQ(value(S("select summa_pt from bank_reestr where bank_reestr_id = %1").arg(reestr)).toDouble(), 140.5);
    // What the dialog linked survives the operation's save of the register.
    int linked = 0;
    for (TObjectID r : {a, b, c})
        linked += reestrOf(r).toLongLong() == reestr ? 1 : 0;
    EXPECT_EQ(linked, 2);
    EXPECT_EQ(value(S("select count(*) from bank_pd_doc")).toInt(), 3);
}

TEST_F(RequestRegisters, ANumberAnotherRegisterHasRefusesTheSave)
{
    // Number 1 of the year before and of another numerator: no duplicates.
    const TObjectID other = dialogProcess("TFormBankReestrDlg", "TpdBankReestr");
    exec(S("update flow_process_in set sequences_id = null where id = %1").arg(other));
    for (auto [process, dat] : {std::pair{proc, dt::encodeDate(2023, 6, 1)}, std::pair{other, GetDateWork()}}) {
        TpdBankReestr old(session);
        old.SetFlowProcessInID(process);
        old.SetNum(1);
        old.SetDat(dat);
        old.Save();
    }
    session->Commit();
    ScriptedUi ui;
    ASSERT_TRUE(insert<ReestrForm>(proc, [&](ReestrForm &D) {
        EXPECT_EQ(D.Reestr()->Num(), 1);
        ok(D);
        EXPECT_FALSE(D.isVisible()) << ui.messages().join(S("|")).toStdString();
    }));
    ASSERT_EQ(value(S("select count(*) from bank_reestr where num = 1")).toInt(), 3);
    ASSERT_TRUE(insert<ReestrForm>(proc, [&](ReestrForm &D) {
        TpdBankReestr *r = D.Reestr();
        EXPECT_EQ(r->Num(), 2);
        r->SetNum(1);
        ok(D);
        EXPECT_TRUE(D.isVisible());
        EXPECT_EQ(ui.messages(),
                  QStringList{S("Документ с этим номером в этом нумераторе за контрольный период уже существует")});
        r->SetNum(2);
        ok(D);
    }));
    EXPECT_EQ(value(S("select count(*) from bank_reestr where num = 2")).toInt(), 1);
}

TEST_F(RequestRegisters, ATypedAccountTakesTheOneItMatchesElseTheChoiceAndACancelledChoiceClearsIt)
{
    bankAcc(own, rub, S("BY77RUB"));
    session->Commit();
    ScriptedUi ui;
    ASSERT_TRUE(insert<ReestrForm>(proc, [&](ReestrForm &D) {
        TpdBankReestr *r = D.Reestr();
        D.OrgAccountSetText(S("by00"));
        EXPECT_EQ(r->OrgAccount(), S("BY00RUB"));
        EXPECT_TRUE(ui.chooserCalls.isEmpty());

        // Two accounts match: the chooser starts from the typed text.
        ui.choices = {QVariant(S("BY77RUB"))};
        D.OrgAccountSetText(S("by"));
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        EXPECT_EQ(ui.chooserCalls.last().listMode, 6);
        EXPECT_EQ(ui.chooserCalls.last().modeValue.toList().value(0).toString(), S("by"));
        EXPECT_EQ(r->OrgAccount(), S("BY77RUB"));

        // Nothing matches: an empty filter, and a cancel clears the account.
        ui.choices = {QVariant()};
        D.OrgAccountSetText(S("XX"));
        ASSERT_EQ(ui.chooserCalls.size(), 2);
        EXPECT_EQ(ui.chooserCalls.last().modeValue.toList().value(0).toString(), QString());
        EXPECT_EQ(r->OrgAccount(), QString());
        ui.answers = {UiButton::No};
        QTest::mouseClick(D.btnCancel, Qt::LeftButton);
    }));
}

} // namespace
