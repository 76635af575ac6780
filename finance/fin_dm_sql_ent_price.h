/*
 * Names the table and key of each price mapper and offers the searches by date through the IDM
 * interfaces. Lines have no search of their own here: their constructor ties them to the list
 * through the line base.
 */
#pragma once
// Mappers of the price lists (fin_ent_price_doc), their lines
// (fin_ent_price_line) and the current prices (fin_ent_price).
#include "fin_pd_ent_price.h"
#include "flow_dm_sql_doc.h"

// The mapper base has to stay first in the base list, because Qt's moc expects the QObject branch
// there, with the plain interface after it.
class TdmFinEntPriceDoc : public TdmFlowDocDatNum3, public IDMFinEntPriceDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinEntPriceDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_ent_price_doc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_ent_price_doc_id"); }
    // True also for a list that shares its start date with another one of the department.
    bool IsLatestPriceDoc(TObjectID ID) override;
    void OpenLatestOnDate(TDateTime Date) override;
};

class TdmFinEntPriceLine : public TdmFlowLineDatNum3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinEntPriceLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_ent_price_line"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_ent_price_line_id"); }
};

class TdmFinEntPrice : public TSQLObject3, public IDMFinEntPrice
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinEntPrice(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_ent_price"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_ent_price_id"); }
    void OpenByRabotyDate(TObjectID RabotyID, TDateTime Date) override;
};
