#pragma once
// "План счетов" (12004): the chart of accounts, a tree of folders and
// accounts edited in the grid. Saving an account whose code another account
// has asks first; deleting an account that other accounts name as their
// general-ledger account offers to point them at their own codes. The
// exchange-difference columns take part in the tab order only on currency
// accounts. List modes (the value is a single value):
//   1 text of identifiers   the connected-filter accounts outside them
//   2 text of identifiers   the accounts (no folders) outside them, flat, by code
//   3 bank account          the accounts of its "Банк" bank-service rows (all when none)
//   5 finance article       the accounts linked to it (all when none)
//   6                       the accounts of the "Касса" bank-service rows
//   7 text of identifiers   as 2, only accounts with both exchange-difference accounts
//   12 condition            a condition the calling window made (never a user's text)
#include "fin_pd_balance_article.h"
#include "form_base_spr.h"

class TSmallBook;

class TFormBalanceArticle : public TFormBaseSpr
{
    Q_OBJECT
    VELTRA_FORM(TFormBalanceArticle)
public:
    TFormBalanceArticle(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdBalanceArticle::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdBalanceArticleList::staticMetaObject; }
    static int GetTreeNum() { return 12004; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision();
    static QList<int> GetListModes() { return {1, 2, 3, 5, 6, 7, 12}; }

    void CreateListForMode() override;
    QString GetFilterSQL() override;
    // The accounts naming the current one as general-ledger account are
    // asked about first; then the folder base deletes.
    void DeleteAccount();
    // "Д-т" and "К-т" of exchange differences are in the tab order only on a currency account.
    void UpdateKRTabOrder();

    TSmallBook *Book;

protected:
    void FormShow() override;

private:
    TpdBalanceArticle *current() const;
    QList<TObjectID> idsOfModeValue() const;
};
