#pragma once
// Mapper of the bank statements (fin_money_bank_doc). The statement number
// is the text NumStr, stored in the column num.
#include "bank_pd_money_doc.h"
#include "flow_dm_sql_doc.h"

class TdmBankMoneyDoc : public TdmFlowDocCur3, public IdmBankMoneyDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmBankMoneyDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_money_bank_doc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_money_bank_doc_id"); }
    void OpenPrevious(TObjectID ID, TObjectID BankAccID, TDateTime Dat) override;
    void OpenNext(TObjectID ID, TObjectID BankAccID, TDateTime Dat) override;
    // The statement of OpenPrevious (Next false) or OpenNext.
    QString NearSQL(TObjectID ID, TObjectID BankAccID, TDateTime Dat, bool Next);
};
