/*
 * Gives each mapper of this group its base class and, where the base is not told in the
 * constructor, its table and key. The directory mappers pass both names to TdmBaseNsi and so
 * override nothing here. Price lists and orders stand on the dated document base, price lines on
 * the matching line base, and the two discount tables directly on TSQLObject3.
 */
#pragma once
// Mappers of the orders, works, price lists and discount books that the
// service documents read.
#include "fin_pd_ent_standin.h"
#include "flow_dm_sql_doc.h"
#include "sprstd_dm_base_nsi.h"

class TdmFinDiscountType : public TdmBaseNsi
{
    Q_OBJECT
public:
    // Q_INVOKABLE enters the constructor in the meta-object, where QMetaObject::newInstance can
    // call it with a session pointer. A changed parameter list would no longer match such a call.
    Q_INVOKABLE explicit TdmFinDiscountType(TDMSession *Session);
};

class TdmFinEntTypeRaboty : public TdmBaseNsi
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinEntTypeRaboty(TDMSession *Session);
};

class TdmFinEntRaboty : public TdmBaseNsi
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinEntRaboty(TDMSession *Session);
};

class TdmFinEntPriceDoc : public TdmFlowDocDatNum3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinEntPriceDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_ent_price_doc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_ent_price_doc_id"); }
};

// A line belongs to a price list through fin_ent_price_doc_id, which the constructor passes to the
// base.
class TdmFinEntPriceLine : public TdmFlowLineDatNum3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinEntPriceLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_ent_price_line"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_ent_price_line_id"); }
};

// Having neither a directory nor a document base, this mapper maps its owner and change time
// itself.
class TdmFinEntOrgDiscount : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinEntOrgDiscount(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_ent_org_discount"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_ent_org_discount_id"); }
};

class TdmFinEntDiscountRef : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinEntDiscountRef(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_ent_discount_ref"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_ent_discount_ref_id"); }
};

class TdmFinOrder : public TdmFlowDocDatNum3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinOrder(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_order"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_order_id"); }
};
