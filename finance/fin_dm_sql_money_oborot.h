#pragma once
// Mapper of the money turnover (fin_money_oborot): movements, balance
// snapshots and the turnover statement.
#include "fin_pd_money_oborot.h"
#include "fw_sql_object3.h"

class TdmFinMoneyOborot : public TSQLObject3, public IdmFinMoneyOborot
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinMoneyOborot(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_money_oborot"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("money_oborot_id"); }
    void RunSQL(const QString &SQL, TPDObject *Obj, const QString &Name, QSqlQuery *DataSet = nullptr) override;
    void ReadRow(TPDObject *Obj) override;

    void OpenOpeningBalance(TDateTime Date) override;
    TDateTime LastBalanceDateUpTo(TDateTime Date) override;
    void DeleteBalanceFrom(TDateTime Date) override;
    void OpenBalanceFrom(TDateTime Date) override;
    void OpenStatement(const QString &Filter, TDateTime DateBeg, TDateTime DateEnd, TObjectID CurrencyId) override;
    void OpenByDoc(TObjectID DocID) override;
    QString StatementSQL(const QString &Filter, TDateTime DateBeg, TDateTime DateEnd, TObjectID CurrencyId,
                         TDateTime SnapshotDate) override;

private:
    QString date(TDateTime Value) const;
    // The date of the last snapshot before Date; 0 without one.
    TDateTime snapshotBefore(TDateTime Date);
    // The first section of the statement: the balance of each holding at the start of DateBeg.
    QString openingSQL(const QString &Condition, TDateTime DateBeg, TDateTime SnapshotDate) const;
    int m_typeDocCol = -2;
};
