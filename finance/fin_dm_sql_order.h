/*
 * Binds the order class to its table and key; selections come from the base class, as none is
 * declared here.
 */
#pragma once
// Mapper of the orders (fin_order).
#include "fin_pd_order.h"
#include "flow_dm_sql_doc.h"

class TdmFinOrder : public TdmFlowDocDatNum3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinOrder(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_order"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_order_id"); }
};
