/*
 * Supplies the table and key of the statement lines to the general line mapper, which does the
 * reading and writing; no queries of its own are added.
 */
#pragma once
// Mapper of the bank statement lines (fin_money_bank_line).
#include "bank_pd_money_line.h"
#include "flow_dm_sql_doc.h"

class TdmBankMoneyLine : public TdmFlowLineCur3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmBankMoneyLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_money_bank_line"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_money_bank_line_id"); }
};
