// The primary documents from their task-tree node: which documents may be
// edited or deleted (in work and registered on or after the closing date),
// the question for a closed one, and Cancel of the dialog leaving the
// database and the list as they were.
#include "fin_primary_doc.h"
#include "fw_pd_list_dataset.h"
#include "modal_driver.h"
#include "qdl_controls.h"
#include "test_fin_ref_windows_fixture.h"
#include "utf8_text.h"
#include <QAction>
#include <QPushButton>
#include <QTest>

namespace {

class PrimaryDocWindows : public finuifx::FinWindowsTest
{
protected:
    static void SetUpTestSuite()
    {
        FinWindowsTest::SetUpTestSuite();
        claimBookNode(12007, S("TFormPrimaryDoc"));
    }
    void SetUp() override
    {
        FinWindowsTest::SetUp();
        ASSERT_TRUE(SetWorkPeriod(day(1), day(31)));
    }
    TObjectID doc(int Status, int DayReg, const QString &Rem)
    {
        TpdPrimaryDoc d(session);
        d.SetOrgSupID(buyer);
        d.SetOrgRecID(own);
        d.SetProcessStatusID(Status);
        d.SetNum(DayReg);
        d.SetDat(day(DayReg));
        d.SetDatReg(day(DayReg));
        d.SetRem(Rem);
        TpdPrimaryDocDetail *l = d.PrimaryDocDetail()->New();
        l->SetCurrencyID(rub);
        l->SetPSum(100);
        d.Save();
        return d.GetID();
    }
    static void select(TFormPrimaryDoc *W, TObjectID ID)
    {
        ASSERT_TRUE(W->LocateValue(S("ID"), QVariant::fromValue<qint64>(ID)));
        W->Grid->setFocus();
    }
};

TEST_F(PrimaryDocWindows, OnlyDocumentsInWorkFromTheClosingDateOnAreChanged)
{
    const TObjectID open = doc(TpdFlowDoc::psInWork, 10, S("в работе"));
    const TObjectID early = doc(TpdFlowDoc::psInWork, 3, S("до закрытия"));
    const TObjectID closed = doc(TpdFlowDoc::psClosed, 12, S("закрыт"));
    ASSERT_TRUE(SetDateClose(day(5)));
    session->Commit();
    ScriptedUi ui;
    std::unique_ptr<TFormPrimaryDoc> w = testfx::openNode<TFormPrimaryDoc>(12007);
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w.get());
    EXPECT_EQ(column(w.get(), "Rem").size(), 3);

    // Closed (status 2 after the closing date) and early (in work before it):
    // editing offers the view, deleting is refused.
    for (TObjectID id : {closed, early}) {
        SCOPED_TRACE(id);
        ui.clear();
        select(w.get(), id);
        ui.answers = {UiButton::No};
        w->aEdit->trigger();
        EXPECT_EQ(ui.questions(), QStringList{S("Документ закрыт. Редактирование невозможно.\r\nПоказать документ в режиме просмотра?")});
        ui.clear();
        w->aDelete->trigger();
        EXPECT_EQ(ui.messages(), QStringList{S("Документ закрыт. Удаление документа невозможно.")});
    }
    EXPECT_EQ(valueOf(S("select count(*) from fin_primary_doc")).toInt(), 3);

    // Yes shows the closed one read-only.
    select(w.get(), closed);
    int mode = -1, lines = -1;
    bool readOnly = false;
    testfx::driveModal<TFormPrimaryDocGridDlg>([&](TFormPrimaryDocGridDlg &D) {
        mode = D.GetEditMode();
        readOnly = D.ListReadOnly();
        lines = qobject_cast<TpdPrimaryDoc *>(D.EditObject)->PrimaryDocDetail()->Count();
        D.btnCancel->click();
    });
    ui.answers = {UiButton::Yes};
    w->aEdit->trigger();
    EXPECT_EQ(mode, emView);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(lines, 1);

    // Without a closing date the early one is changed, and Cancel leaves it as it was.
    ASSERT_TRUE(SetDateClose(0));
    session->Commit();
    select(w.get(), early);
    testfx::driveModal<TFormPrimaryDocGridDlg>([&](TFormPrimaryDocGridDlg &D) {
        D.edNum->clear();
        QTest::keyClicks(D.edNum, S("77"));
        D.edNum->PostPending();
        ui.answers = {UiButton::No};
        D.btnCancel->click();
    });
    ui.clear();
    w->aEdit->trigger();
    EXPECT_EQ(valueOf(S("select num from fin_primary_doc where primary_doc_id = %1").arg(early)).toInt(), 3);
    EXPECT_EQ(column(w.get(), "Num").count(S("77")), 0);

    // OK stores it, and No to the close question leaves it in work.
    select(w.get(), early);
    testfx::driveModal<TFormPrimaryDocGridDlg>([&](TFormPrimaryDocGridDlg &D) {
        D.edNum->clear();
        QTest::keyClicks(D.edNum, S("78"));
        D.edNum->PostPending();
        ui.answers = {UiButton::No};
        D.btnOk->click();
    });
    w->aEdit->trigger();
    EXPECT_TRUE(ui.questions().contains(S("Завершить работу с документом?")))
        << ui.questions().join(S("; ")).toStdString() << " / " << ui.messages().join(S("; ")).toStdString();
    EXPECT_EQ(valueOf(S("select num from fin_primary_doc where primary_doc_id = %1").arg(early)).toInt(), 78);
    EXPECT_EQ(valueOf(S("select status from fin_primary_doc where primary_doc_id = %1").arg(early)).toInt(),
              TpdFlowDoc::psInWork);

    // The document in work goes.
    ui.clear();
    select(w.get(), open);
    ui.answers = {UiButton::Yes};
    w->aDelete->trigger();
    EXPECT_EQ(valueOf(S("select count(*) from fin_primary_doc where primary_doc_id = %1").arg(open)).toInt(), 0);
    EXPECT_EQ(column(w.get(), "Rem").size(), 2);
}

} // namespace
