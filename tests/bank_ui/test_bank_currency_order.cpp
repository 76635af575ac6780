// The payment order in foreign currency in its dialog inside the insert
// operation: delivered electronically unless told otherwise, its
// currency-control codes on "Дополнительно", and the rows of its deal
// passport stored with it.
#include "bank_doc_dlg.h"
#include "bank_ui_fixture.h"
#include "fw_pd_list_dataset.h"
#include <QComboBox>

namespace {

using namespace bankuifx;
using Dlg = TFormBankDocCurrDlg;

class CurrencyOrder : public BankUiTest
{
protected:
    void SetUp() override
    {
        BankUiTest::SetUp();
        claimBookNode(1000, S("TFormEmployesq"));
        proc = dialogProcess("TFormBankDocCurrDlg", "TpdBankPdDocCur");
    }
    TObjectID proc = 0;
};

TEST_F(CurrencyOrder, TheControlCodesAndTheDealPassportAreStoredWithTheOrder)
{
    ScriptedUi ui;
    TObjectID saved = 0;
    ASSERT_TRUE(insert<Dlg>(proc, [&](Dlg &D) {
        EXPECT_EQ(D.edVidPlat->currentText(), S("электронно"));
        EXPECT_EQ(D.PageControl2->tabText(D.PageControl2->indexOf(D.FrameDocCurDetails)), S("Паспорт сделки"));
        ui.choices = {QVariant(qint64(payee))};
        D.edpOrgName->click(0);
        type(D.edSumma, S("1500"));
        type(D.edInfo1, S("ТД 15/2024"));
        type(D.edKodVO, S("20100"));
        EXPECT_EQ(D.edInfo2->toolTip(), S("Код страны нерезидента - контрагента по договору"));
        TFrameDocCurDetails *f = D.FrameDocCurDetails;
        D.PageControl2->setCurrentWidget(f);
        f->aInsertExecute(false);
        ui.choices = {QVariant(S("ПС-2024/15"))};
        f->PsNumberButtonClick();
        ASSERT_FALSE(ui.chooserCalls.isEmpty());
        EXPECT_EQ(ui.chooserCalls.last().book, 1000);
        EXPECT_EQ(ui.chooserCalls.last().listMode, 1);
        EXPECT_EQ(ui.chooserCalls.last().modeValue.toString(), S("BANK_DETAILS"));
        f->FDataset->FieldByName(S("Amount"))->SetValue(1500.0);
        f->FDataset->FieldByName(S("GoodsCode"))->SetValue(S("8471"));
        f->FDataset->Post();
        saved = D.Order()->GetID();
        ok(D);
        EXPECT_FALSE(D.isVisible()) << ui.messages().join(S("|")).toStdString();
    }));
    EXPECT_EQ(value(S("select kod_vo || '|' || cast(vid_plat as integer) from bank_pd_doc where pd_doc_id = %1").arg(saved)).toString(),
              S("20100|3"));
    EXPECT_EQ(value(S("select list(ps_number || '|' || goods_code || '|' || cast(amount as integer)) from bank_pd_doc_details "
                      "where pd_doc_id = %1").arg(saved))
                  .toString(),
              S("ПС-2024/15|8471|1500"));
}

} // namespace
