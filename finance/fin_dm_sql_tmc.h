/*
 * Declares the goods mapper, which takes its tree queries from TdmFinTreeBook and adds a search by
 * num.
 */
#pragma once
// Mapper of the goods book (tmc).
#include "fin_dm_sql_tree.h"
#include "fin_pd_tmc.h"

class TdmTmc : public TdmFinTreeBook, public IDMTmc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmTmc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("tmc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("tmc_id"); }
    void SelectByNum(const QString &Num) override;
};
