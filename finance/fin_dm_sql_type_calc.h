#pragma once
// Mappers of the calculation types (fin_type_calc) and their balance settings
// (fin_balance_setting). The accounting postings map the same two tables with
// columns of their own; the synchronisation only adds, never drops, columns.
#include "fin_pd_type_calc.h"
#include "fw_sql_object3.h"

class TdmFinTypeCalc : public TSQLObject3, public IDMFinTypeCalc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinTypeCalc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_type_calc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("type_calc_id"); }
    void SelectByKod(double Kod) override;
};

class TSQLBalanceSetting : public TSQLObject3, public IDMBalanceSetting
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLBalanceSetting(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_balance_setting"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("balance_setting_id"); }
    // The formulas are stored with the Latin names of the sums.
    void WriteParams(TPDObject *Obj) override;
    void ReadRow(TPDObject *Obj) override;
    void SelectByTypeCalc(TObjectID TypeCalcID) override;
};
