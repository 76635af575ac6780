#pragma once
// The saldo query over fin_balance: read only, no table of its own.
#include "fin_pd_sald.h"
#include "fw_sql_object.h"

class TdmSaldo : public TSQLObject2, public IdmSaldo
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmSaldo(TDMSession *Session) : TSQLObject2(Session) {}
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_balance"); }
    void ReadRow(TPDObject *Obj) override;
    void WriteParams(TPDObject *) override {}
    void OpenDebit(const saldo::TSaldoParam &P) override;
    void OpenCredit(const saldo::TSaldoParam &P) override;
    QList<saldo::TTurnover> Turnovers(const saldo::TSaldoParam &P, TDateTime DatFrom, TDateTime DatTo) override;
    // The statement of Side (1 debit, 2 credit).
    QString SaldoSQL(const saldo::TSaldoParam &P, int Side);
};
