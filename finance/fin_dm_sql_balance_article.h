#pragma once
// Mapper of the chart of accounts (fin_balance_article). Codes reach the
// statements as bound values; identifiers are written by the program.
#include "fin_pd_balance_article.h"
#include "fin_dm_sql_tree.h"

class TSQLBalanceArticle : public TdmFinTreeBook, public IDMBalanceArticle
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLBalanceArticle(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_balance_article"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("balance_article_id"); }

    void SelectByKod(const QString &Kod) override;
    void SelectByKodForBankAcc(const QString &Kod, TObjectID BankAccID) override;
    void SelectByKodForArticle(const QString &Kod, TObjectID ArticleID) override;
    bool KodExists(const QString &Kod, TObjectID ExceptID) override;
    void SelectByGlBookAcc(const QString &Kod) override;
    int CountByKod(const QString &Kod) override;
    bool SelectByBankAcc(TObjectID BankAccID, TObjectID ParentID) override;
    bool SelectByFinArticle(TObjectID ArticleID, TObjectID ParentID) override;
    void SelectByCashCurrency(TObjectID CurrencyID) override;
    void SelectNotInIds(const QList<TObjectID> &IDs, bool WithKR) override;
    void SelectInFilterNotInIds(int NumTree, const QList<TObjectID> &IDs) override;

private:
    void bindKod(const QString &Kod);
    // Opens SQL; the plain select of the whole chart when it gives no row.
    bool openOrAll(const QString &SQL, const QString &Name);
};
