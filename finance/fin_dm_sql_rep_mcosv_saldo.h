#pragma once
// The queries of the balance sheet per organisation and of the cash balance.
#include "fin_pd_rep_mcosv.h"
#include "fw_sql_object3.h"

class TdmFinRepMcosvSaldo : public TSQLObject3, public IdmFinRepMcosvSaldo
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinRepMcosvSaldo(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("money_control"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("id"); }
    void OpenDebts(const mcosv::TSaldoParam &P) override;
    void OpenPayments(const mcosv::TSaldoParam &P) override;
    QList<TMoneyRestGroup> MoneyRests(TDateTime Dat) override;

    // The statements themselves, as they are run.
    QString DebtsSQL(const mcosv::TSaldoParam &P);
    QString PaymentsSQL(const mcosv::TSaldoParam &P);
    QList<TSheetSums> SheetSums(const mcosv::TSaldoParam &P) override;
    QString SheetSQL(const mcosv::TSaldoParam &P);

private:
    void bindOwner(const mcosv::TSaldoParam &P);
    // The conditions every pass shares, after the table.
    QString debtConditions(const mcosv::TSaldoParam &P);
    QString paymentConditions(const mcosv::TSaldoParam &P);
};
