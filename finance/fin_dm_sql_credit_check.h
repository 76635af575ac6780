#pragma once
// Mappers of the card transactions (scs_sp_credit_check): the whole row, and
// the eight columns of the older view.
#include "fin_pd_credit_check.h"
#include "sprstd_dm_base_nsi.h"

// The queries both mappers answer over the one table.
class TCreditCheckQueries : public IDMCreditCheck
{
public:
    explicit TCreditCheckQueries(TSQLObject3 *Mapper) : m_mapper(Mapper) {}
    void OpenWithRestByCurrency(TObjectID CurrencyID) override;
    void OpenByDateNumCurrency(const QString &Num, TObjectID CurrencyID, TDateTime Date) override;
    void OpenByMoneyControl(TObjectID MoneyControlID) override;

private:
    TSQLObject3 *m_mapper;
};

class TdmScsSpCreditCheck : public TdmBaseNsi, public TCreditCheckQueries
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmScsSpCreditCheck(TDMSession *Session);
};

class TdmFinCreditCheck : public TSQLObject3, public TCreditCheckQueries
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinCreditCheck(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("scs_sp_credit_check"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("scs_sp_credit_check_id"); }
};
