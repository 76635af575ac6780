/*
 * Names the table and key of the payments; documents are otherwise handled by TSQLpdFlowDoc3, as
 * no further override is declared.
 */
#pragma once
// Mapper of the service payments (fin_pay).
#include "fin_pd_fin_pay.h"
#include "flow_dm_sql_doc.h"

class TdmFinPay : public TSQLpdFlowDoc3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinPay(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_pay"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_pay_id"); }
};
