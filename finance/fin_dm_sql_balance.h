/*
 * Declares the queries over balance records and two small companions. Each class names its table
 * and key for TSQLObject3 and adds methods that open a selection of rows in the data set. The
 * GetOpening pair of TdmBalance differs: it returns two sums through its reference arguments and
 * leaves no rows to read.
 */
#pragma once
// Mappers of the balance records (fin_balance), the balance rules
// (fin_balance_rule) and the connected filter (fin_connected_filter). The
// conditions callers hand in are the program's own texts; identifier lists
// are written from numbers.
#include "fin_pd_balance.h"
#include "fw_sql_object3.h"

class TdmBalance : public TSQLObject3, public IDMBalance
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmBalance(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_balance"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("balance_id"); }
    // A report row also takes the report columns its statement has.
    void ReadRow(TPDObject *Obj) override;

    void OpenByPrimaryDoc(TObjectID PrimaryDocID) override;
    void OpenByDetailIDs(const QList<TObjectID> &IDs) override;
    // Callers must pass both dates: unlike OpenForPeriod, this one has no open end.
    void OpenForPeriodByAccounts(const QList<TObjectID> &AccountIDs, const QString &Filter, TDateTime DatFrom,
                                 TDateTime DatTo) override;
    // No period is tested unless Filter holds one; columns named in Filter need the aliases fb,
    // pd, pdd or fa of TurnoverSQL.
    void OpenTurnover(const QString &Filter, const QList<TObjectID> &OrgIDs, const QList<TObjectID> &AccountIDs,
                      const QList<TObjectID> &ContractIDs, TObjectID CurrencyID) override;
    void OpenTurnoverForPeriod(const QString &Filter, const QList<TObjectID> &OrgIDs, TDateTime DatFrom,
                               TDateTime DatTo, const QList<TObjectID> &AccountIDs, TObjectID CurrencyID) override;
    // SumCur and SumNde are output only: what they held before is overwritten, even when nothing
    // is found.
    void GetOpeningSr(double &SumCur, double &SumNde, TDateTime Dat, TObjectID AccountID, TObjectID CurrencyID,
                      const QString &Filter) override;
    void GetOpeningOb(double &SumCur, double &SumNde, TDateTime Dat, TObjectID AccountID, TObjectID CurrencyID,
                      const QString &Filter) override;
    // A zero CurrencyID or an empty list widens the result, but AccountID is tested in every case,
    // so 0 does not stand for all accounts.
    void OpenForAccount(const QList<TObjectID> &OrgIDs, const QList<TObjectID> &ArticleIDs, TDateTime DatFrom,
                        TDateTime DatTo, TObjectID AccountID, TObjectID CurrencyID, const QString &Filter) override;
    void OpenForPeriod(const QString &Filter, TDateTime DatFrom, TDateTime DatTo) override;
    void OpenBySourceDoc(TObjectID DocID) override;

    // The statement of OpenTurnover, for the session's kind.
    QString TurnoverSQL(const QString &Filter, const QList<TObjectID> &OrgIDs, const QList<TObjectID> &AccountIDs,
                        const QList<TObjectID> &ContractIDs, TObjectID CurrencyID) const;

private:
    QString date(TDateTime Value) const;
    // Shared by the two GetOpening methods, which differ only in the Side they pass.
    void opening(const QString &Side, double &SumCur, double &SumNde, TDateTime Dat, TObjectID AccountID,
                 TObjectID CurrencyID, const QString &Filter);
};

class TdmBalanceRule : public TSQLObject3, public IDMBalanceRule
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmBalanceRule(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_balance_rule"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("balance_rule_id"); }
    void OpenByProcess(TObjectID ProcessInID) override;
};

// Implements no interface of the object layer, unlike its neighbours, so OpenByTree is called on
// the class itself.
class TdmConnectedFilter : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmConnectedFilter(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_connected_filter"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_connected_filter_id"); }
    void OpenByTree(int NumTree);
};
