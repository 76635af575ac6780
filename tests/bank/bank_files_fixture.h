#pragma once
// The references a client-bank file reads: countries, cities, banks, the
// organisation parameters of the payer and the payee, their accounts, a
// correspondent account, and a currency order that fills every line.
#include "bank_fixture.h"
#include "bank_pd_doc_cur.h"

namespace bankfx {

class BankFilesTest : public BankTest
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A national-currency (rub) or currency (usd) order, every field set.
    std::unique_ptr<TpdBankPdDocCur> currencyOrder(TObjectID Currency, int DocType = 0);
    void param(TObjectID Org, const QString &Code, const QString &Value);
    // The file's bytes under tests/bank/data.
    static QByteArray golden(const QString &Name);

    TObjectID eur = 0, rur = 0, process = 0;
    TObjectID belarus = 0, russia = 0, germany = 0;
    TObjectID ownBank = 0, payeeBank = 0, corrBank = 0;
    TObjectID ownUsdAcc = 0, payeeAcc = 0, corrAcc = 0, paymentCode = 0, regionCode = 0;

private:
    QMap<QString, TObjectID> m_params;
};

} // namespace bankfx
