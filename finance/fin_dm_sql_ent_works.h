#pragma once
// Mappers of the works, their types, the price types, the quantity
// discounts of works and the discounts of client organisations.
#include "fin_pd_ent_works.h"
#include "fw_sql_object3.h"
#include "sprstd_dm_base_nsi.h"

// The owner and change-time columns of the enterprise-service tables.
void MapEntStamps(TSQLObject3 *Mapper, const QMetaObject *Class);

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

class TdmTovTypeCost : public TdmBaseNsi
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmTovTypeCost(TDMSession *Session);
};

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
