/*
 * Looks up accounts of the chart by code, by links from bank service rows and finance articles,
 * and by exclusion lists. Code lookups bind the value first and then run a statement holding the
 * matching placeholder; the rows stay in the data set for the caller. KodExists and CountByKod
 * return their answer and finish the set themselves. The two lookups built on openOrAll fall back
 * on the whole chart and tell by their result which of the two the caller got.
 */
#include "fin_dm_sql_balance_article.h"
#include "codepage.h"
#include "fin_sql_lists.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TSQLBalanceArticle::TSQLBalanceArticle(TDMSession *Session) : TdmFinTreeBook(Session, false)
{
    const QMetaObject *c = &TpdBalanceArticle::staticMetaObject;
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("ShortName"), 0, 20, QString(), S("short_name"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("TypeBal"), 0, 5, QString(), S("type_bal"));
    MapProperty(c, S("TypeZap"), 0, 5, QString(), S("type_zap"));
    MapProperty(c, S("ParentId"), 0, 0, S("FIN_BALANCE_ARTICLE"), S("parent_id"));
    MapProperty(c, S("Kod"), 0, 250, QString(), S("Kod"));
    MapProperty(c, S("AccountsOwner"), 0, 250, QString(), S("ACCOUNTS_OWNER"));
    // The general-ledger account takes the whole code of an account.
    MapProperty(c, S("GlBookAcc"), 0, 250, QString(), S("account_gl_book"));
    MapProperty(c, S("KRKreditAcc"), 0, 6, QString(), S("account_kr_credit"));
    MapProperty(c, S("KRDebetAcc"), 0, 6, QString(), S("account_kr_debet"));
    MapProperty(c, S("Curency"), 0, 1, QString(), S("currency"));
}

// The name must match the :Kod placeholder, and the call must come before RunSQL.
void TSQLBalanceArticle::bindKod(const QString &Kod) { Params().ParamByName(S("Kod"))->Value = Kod; }

// False means that the rows, if there are any, are the whole chart and not a match; a caller that
// ignores the result could take an unrelated account for a linked one.
bool TSQLBalanceArticle::openOrAll(const QString &SQL, const QString &Name)
{
    RunSQL(SQL, nullptr, Name);
    if (DataSet()->isValid())
        return true;
    RunSQL(SelectSQL(), nullptr, Name);
    return false;
}

void TSQLBalanceArticle::SelectByKod(const QString &Kod)
{
    bindKod(Kod);
    RunSQL(SelectSQL() + S(" where Kod = :Kod"), nullptr, S("SelectByKod"));
}

void TSQLBalanceArticle::SelectByKodForBankAcc(const QString &Kod, TObjectID BankAccID)
{
    bindKod(Kod);
    // Only a.* is selected: both tables have balance_article_id and type_zap, and the object must
    // be filled from the account's columns. The type_zap = 0 test applies to the bank_service row,
    // not to the account.
    RunSQL(S("SELECT a.* FROM fin_balance_article a, bank_service b where a.balance_article_id = b.balance_article_id"
             " and b.bank_acc_id = ") +
               QString::number(BankAccID) + S(" and b.type_zap = 0 and a.Kod = :Kod"),
           nullptr, S("SelectByKodForBankAcc"));
}

void TSQLBalanceArticle::SelectByKodForArticle(const QString &Kod, TObjectID ArticleID)
{
    bindKod(Kod);
    RunSQL(S("SELECT a.* FROM fin_balance_article a, fin_article b where a.balance_article_id = b.balance_article_id"
             " and b.fin_article_id = ") +
               QString::number(ArticleID) + S(" and a.Kod = :Kod"),
           nullptr, S("SelectByKodForArticle"));
}

bool TSQLBalanceArticle::KodExists(const QString &Kod, TObjectID ExceptID)
{
    // Both sides are uppercased, so "a1" collides with "A1". ExceptID takes the account being
    // checked out of the search; otherwise its own code would count as a duplicate.
    bindKod(upperWin1251(Kod));
    RunSQL(SelectSQL() + S(" where balance_article_id <> ") + QString::number(ExceptID) + S(" and upper(Kod) = :Kod"),
           nullptr, S("KodExists"));
    const bool found = DataSet()->isValid();
    // The set is finished only after the answer has been taken from it.
    DataSet()->finish();
    return found;
}

void TSQLBalanceArticle::SelectByGlBookAcc(const QString &Kod)
{
    Params().ParamByName(S("account_gl_book"))->Value = Kod;
    RunSQL(SelectSQL() + S(" where account_gl_book = :account_gl_book"), nullptr, S("SelectByGlBookAcc"));
}

int TSQLBalanceArticle::CountByKod(const QString &Kod)
{
    bindKod(Kod);
    // Compares the code as it stands, without the uppercasing of KodExists.
    RunSQL(S("select count(*) from fin_balance_article where Kod = :Kod"), nullptr, S("CountByKod"));
    const int n = DataSet()->isValid() ? DataSet()->value(0).toInt() : 0;
    DataSet()->finish();
    return n;
}

bool TSQLBalanceArticle::SelectByBankAcc(TObjectID BankAccID, TObjectID ParentID)
{
    // The service rows have no tree of their own: the folder is the accounts'.
    return openOrAll(S("SELECT a.* FROM fin_balance_article a, bank_service b where a.balance_article_id = "
                       "b.balance_article_id and b.bank_acc_id = ") +
                         QString::number(BankAccID) + S(" and b.type_zap = 0") +
                         (ParentID != 0 ? S(" and a.parent_id = ") + QString::number(ParentID) : QString()),
                     S("SelectByBankAcc"));
}

bool TSQLBalanceArticle::SelectByFinArticle(TObjectID ArticleID, TObjectID ParentID)
{
    // ParentID is tested on the finance article here, while SelectByBankAcc tests the account's
    // folder; 0 drops the test in both.
    return openOrAll(S("SELECT a.* FROM fin_balance_article a, fin_article b where a.balance_article_id = "
                       "b.balance_article_id and b.fin_article_id = ") +
                         QString::number(ArticleID) +
                         (ParentID != 0 ? S(" and b.parent_id = ") + QString::number(ParentID) : QString()),
                     S("SelectByFinArticle"));
}

void TSQLBalanceArticle::SelectByCashCurrency(TObjectID CurrencyID)
{
    // The link runs through bank_service rows with type_zap 1, and there is no fallback: without a
    // match the set stays empty.
    RunSQL(S("SELECT a.* FROM fin_balance_article a, bank_service b where a.balance_article_id = b.balance_article_id"
             " and b.type_zap = 1 and b.currency_id = ") +
               QString::number(CurrencyID),
           nullptr, S("SelectByCashCurrency"));
}

void TSQLBalanceArticle::SelectInFilterNotInIds(int NumTree, const QList<TObjectID> &IDs)
{
    // The false argument asks IDListCondition for the excluding form, so the listed accounts are
    // left out of the stored selection.
    RunSQL(SelectSQL() + S(" where balance_article_id in (select balance_article_id from fin_connected_filter"
                           " where num_tree = ") +
               QString::number(NumTree) + S(") and ") + IDListCondition(S("balance_article_id"), IDs, false) +
               S(" order by kod "),
           nullptr, S("SelectInFilterNotInIds"));
}

void TSQLBalanceArticle::SelectNotInIds(const QList<TObjectID> &IDs, bool WithKR)
{
    // With a single table in the statement, type_zap is the account's own column, not the one of
    // bank_service tested in the joins above.
    RunSQL(SelectSQL() + S(" where ") + IDListCondition(S("balance_article_id"), IDs, false) + S(" and type_zap = 0") +
               (WithKR ? S(" and coalesce(account_kr_credit, '') <> '' and coalesce(account_kr_debet, '') <> ''") : QString()) +
               S(" order by kod "),
           nullptr, S("SelectNotInIds"));
}
