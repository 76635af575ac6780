/*
 * Price types rely on the reference-book base, which gets its table and key names through the
 * constructor, while service prices name theirs in overrides and add the queries of their
 * interface.
 */
#pragma once
// Mappers of the price types (fin_type_cost) and of the service prices (fin_uslugi_cost).
#include "fin_pd_type_cost.h"
#include "sprstd_dm_base_nsi.h"

class TdmFinTypeCost : public TdmBaseNsi
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinTypeCost(TDMSession *Session);
};

class TdmFinUslugiCost : public TSQLObject3, public IdmFinUslugiCost
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinUslugiCost(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_uslugi_cost"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_uslugi_cost_id"); }
    // Forwards to the mapper's general OpenAll, which gives callers holding the interface the
    // unfiltered list.
    void OpenAllCosts() override { OpenAll(); }
    void OpenByKeys(TObjectID CurrencyID, TObjectID TypeCostID, TObjectID UslugiID) override;
};
