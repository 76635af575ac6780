/*
 * Declares the mappers for cost documents, cost invoices and the lines of both. The invoice mapper
 * is the odd one out: its base is TdmFinDoc, so it overrides no table or key method but names its
 * source column instead.
 */
#pragma once
// Mappers of building-cost documents and cost invoices with their lines.
#include "fin_dm_sql_fin_doc.h"
#include "flow_dm_sql_doc.h"
#include "jkk_pd_costs_doc.h"

class TdmJkkCostsDoc : public TdmFlowDocDatNum3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmJkkCostsDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("jkk_costs_doc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("jkk_costs_doc_id"); }
};

class TdmJkkCostsLine : public TdmFlowLineDatNum3, public IdmJkkCostsLine
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmJkkCostsLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("jkk_costs_line"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("jkk_costs_line_id"); }
    // Day has to be a date without a time, since the search covers the 24 hours that follow it.
    void OpenForService(TObjectID RabotyID, TDateTime Day, TObjectID CurrencyID, TObjectID BuildingID) override;
};

class TdmJkkAccountCostsDoc : public TdmFinDoc
{
    Q_OBJECT
public:
    // Passes the table and key names to TdmFinDoc, which is why the overrides seen in the other
    // classes are absent here.
    Q_INVOKABLE explicit TdmJkkAccountCostsDoc(TDMSession *Session);
    // The cost document an invoice was made from.
    QString GetDocIdColumn() const override { return QStringLiteral("jkk_costs_doc_id"); }
};

class TdmJkkAccountCostsLine : public TdmFlowLineDatNum3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmJkkAccountCostsLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("jkk_account_costs_line"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("jkk_account_costs_line_id"); }
};
