// Printing from the payment-order list: the order's own check speaks first.
#include "bank_pd_doc_forms.h"
#include "bank_ui_fixture.h"
#include "fw_bin.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include <QDialog>
#include <QTimer>

namespace {

using namespace bankuifx;

// Runs the print action of the payment-order list and looks at what the user has been told by the
// time the preview opens. SetUp prepares a process node for the list form, the test stores a check
// script and one committed order, and TearDown blanks the script again. The script must be in
// place before the print is triggered, since its result is the expected message.
class PaymentOrderListPrint : public BankUiTest
{
protected:
    void SetUp() override
    {
        BankUiTest::SetUp();
        proc = dialogProcess("TFormBankDocCurrDlg", "TpdBankPdDocCur");
    }
    void TearDown() override
    {
        // An empty entry replaces the script a test stored, so that its check does not stay
        // registered after the test.
        VeltraStore().AddEntry(kScript, {});
        BankUiTest::TearDown();
    }
    const QString kScript = S("SQL\\BANK_PD_DOC\\CheckAll.sql");
    TObjectID proc = 0;
};

TEST_F(PaymentOrderListPrint, TheCurrentOrdersCheckIsShownBeforeThePreview)
{
    const TObjectID o = order(proc, S("5"), 10, TpdFlowDoc::psClosed);
    session->Commit();
    // The check names the order it was run on.
    VeltraStore().AddEntry(kScript, "begin Result := 'select ''order '' || pd_doc_id from bank_pd_doc where pd_doc_id = ' "
                                    "+ IntToStr(DocID); end.");
    std::unique_ptr<TpdTree> node(TPDObject::CreateById<TpdTree>(session, m_processNodes.value(proc)));
    TParamsCxGrid params;
    params.Session = session;
    params.Tree = node.get();
    TFormBankDocPP w(nullptr, S("DEF"));
    w.SetParams(&params);
    w.show();
    QApplication::processEvents();
    ASSERT_EQ(w.Grid->controller()->dataRowCount(), 1);
    ScriptedUi ui;
    QStringList seenAtPreview;
    bool previewed = false;
    // Queued before the trigger because the modal preview blocks it: the timer fires inside the
    // preview's event loop, copies the messages shown so far, and rejects the dialog so that
    // trigger() can return.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        previewed = d != nullptr;
        seenAtPreview = ui.messages();
        if (d)
            d->reject();
    });
    w.Grid->setFocus();
    w.aPrint->trigger();
    EXPECT_TRUE(previewed);
    EXPECT_EQ(seenAtPreview, QStringList{S("Внимание!!! Проверьте документ!!!\r\n\r\norder %1").arg(o)});
}

} // namespace
