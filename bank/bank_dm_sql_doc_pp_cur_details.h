/*
 * Combines the generic SQL mapper with the interface for reading detail rows by order; the table
 * and key named here are what the generic part builds its statements from.
 */
#pragma once
// Mapper of the deal-passport rows of the currency orders (bank_pd_doc_details).
#include "bank_pd_doc_cur_details.h"
#include "fw_sql_object3.h"

class TdmBankPdDocPPCurDetails : public TSQLObject3, public IdmBankPdDocCurDetails
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmBankPdDocPPCurDetails(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("bank_pd_doc_details"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("bank_pd_doc_details_id"); }
    void OpenByPdDoc(TObjectID PdDocID) override;
};
