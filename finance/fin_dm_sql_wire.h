#pragma once
// Mappers of the analytics tree (wire_nsi) and of the posting accounts,
// which keep every query of the chart's mapper.
#include "fin_dm_sql_balance_article.h"
#include "fin_pd_wire.h"
#include "fw_sql_object3.h"

class TdmWireNsi : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmWireNsi(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("wire_nsi"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("wire_nsi_id"); }
};

class TdmWireBalanceArticle : public TSQLBalanceArticle
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmWireBalanceArticle(TDMSession *Session);
};
