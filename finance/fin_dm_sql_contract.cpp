/*
 * Maps contract properties to the columns of fin_Contract and runs the queries that find contracts
 * by organisation or number, take the highest number under a parent, and add amounts to stored
 * totals. The selections append a condition to the mapper's SelectSQL and leave the result open in
 * its DataSet, while MaxNum and AddToTotals copy their values out and finish it. AddToTotals has
 * two paths: one statement on a Firebird session, or a row lock followed by an update and a read
 * when that statement is not available or did not get the row.
 */
#include "fin_dm_sql_contract.h"
#include "codepage.h"
#include "fin_locks.h"
#include "fin_sql_lists.h"
#include "fw_sd_session.h"

namespace {
// Decodes the literal as UTF-8, which the Cyrillic message in AddToTotals needs.
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TSQLContract::TSQLContract(TDMSession *Session) : TdmObjectParent(Session, S("fin_Contract"), S("Contract_id"))
{
    const QMetaObject *c = &TpdContract::staticMetaObject;
    MapProperty(c, S("Num"), 0, 0, QString(), S("Num"));
    MapProperty(c, S("Dat"), 0, 0, QString(), S("Dat"));
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    // A filled fifth argument names the table the ID refers to; both sides of the contract refer
    // to ORG.
    MapProperty(c, S("OrgID"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("OrgKontrID"), 0, 0, S("ORG"), S("org_kontr_id"));
    MapProperty(c, S("Text"), 0, 2000, QString(), S("text"));
    MapProperty(c, S("DatEnd"), 0, 0, QString(), S("dat_end"));
    MapProperty(c, S("ConditionPay"), 0, 0, QString(), S("condition_pay"));
    MapProperty(c, S("DayPay"), 0, 0, QString(), S("day_pay"));
    MapProperty(c, S("CurrencyID"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("PSum"), 0, 0, QString(), S("Psum"));
    MapProperty(c, S("DatClose"), 0, 0, QString(), S("dat_close"));
    MapProperty(c, S("Rem"), 0, 250, QString(), S("Rem"));
    MapProperty(c, S("NumContract"), 0, 250, QString(), S("num_contract"));
    MapProperty(c, S("FinArticleID"), 0, 0, S("FIN_ARTICLE"), S("fin_article_id"));
    MapProperty(c, S("FormulaOrg"), 0, 250, QString(), S("formula_org"));
    MapProperty(c, S("DatBeg"), 0, 0, QString(), S("dat_beg"));
    // Property and column names differ in this group (DeliveDat is kept in post_dat), so SQL
    // written by hand must use the column name.
    MapProperty(c, S("DeliveDat"), 0, 0, QString(), S("post_dat"));
    MapProperty(c, S("DelivePeriod"), 0, 2, QString(), S("post_period"));
    MapProperty(c, S("DeliveDayAfterPay"), 0, 18, QString(), S("post_day_posle_opl"));
    MapProperty(c, S("DeliveShtraf"), 0, 0, QString(), S("post_fine"));
    MapProperty(c, S("PayDat"), 0, 0, QString(), S("opl_dat"));
    MapProperty(c, S("PayPeriod"), 0, 2, QString(), S("opl_period"));
    MapProperty(c, S("PayDayAfterDelive"), 0, 18, QString(), S("opl_day_posle_post"));
    MapProperty(c, S("PayShtraf"), 0, 0, QString(), S("opl_fine"));
    // AddToTotals changes this column and psum_opl directly in SQL, so a TpdContract already
    // loaded does not see the new sums.
    MapProperty(c, S("PSumAccount"), 0, 0, QString(), S("psum_doc"));
    MapProperty(c, S("PSumOpl"), 0, 0, QString(), S("psum_opl"));
    MapProperty(c, S("PSumNds"), 0, 0, QString(), S("psum_nds"));
    MapProperty(c, S("PercentNds"), 0, 0, QString(), S("percent_nds"));
    MapProperty(c, S("PSumAccountPodtv"), 0, 0, QString(), S("psum_doc_podtv"));
    MapProperty(c, S("TypeOpl"), 0, 1, QString(), S("type_opl"));
}

// Finds the organisation on either side of the contract. A row with the ID in both columns still
// comes back once.
void TSQLContract::SelectByOrg(TObjectID OrgID)
{
    RunSQL(SelectSQL() + S(" where org_id=") + QString::number(OrgID) + S(" or org_kontr_id=") + QString::number(OrgID),
           nullptr, S("SelectByOrg"));
}

double TSQLContract::MaxNum(TObjectID ParentID)
{
    // Parent 0 stands for contracts without a parent and has to become "is null", since an
    // equality test never matches NULL. MaxNum(15) asks for "parent_id = 15".
    RunSQL(S("select max(num) from fin_Contract where ") +
               (ParentID != 0 ? S("parent_id = ") + QString::number(ParentID) : S("parent_id is null")),
           nullptr, S("MaxNum"));
    // max() over no rows still returns one row, holding NULL, which reads as 0; a parent without
    // contracts therefore gives 0.
    const double top = DataSet()->isValid() ? DataSet()->value(0).toDouble() : 0;
    DataSet()->finish();
    return top;
}

void TSQLContract::SelectByNumContract(const QString &Text)
{
    // The text is upper-cased here and the column in the database, so the search ignores case. A
    // NULL type_zap counts as 0 and passes the condition.
    Params().ParamByName(S("num_contract"))->Value = upperWin1251(Text);
    RunSQL(SelectSQL() + S(" where upper(num_contract) = :num_contract and coalesce(type_zap, 0) = 0"), nullptr,
           S("SelectByNumContract"));
}

// The lock has one fixed name, so numbering under different parents shares it. Code that derives a
// new number from MaxNum needs it first, or two users could read the same maximum.
void TSQLContract::LockNumbering() { HoldNumberingLock(SQLSession(), S("FIN_CONTRACT_NUM")); }

// Adds to what the row holds instead of overwriting it, with NULL counted as 0: psum_doc 100 and
// PSumAccount 25 give 125. NewAccount and NewOpl are set on the paths that return true and stay
// untouched when it returns false.
bool TSQLContract::AddToTotals(TObjectID ContractID, double PSumAccount, double PSumOpl, double &NewAccount,
                               double &NewOpl)
{
    // Carries just the ID, to name the row for the lock and for the cache.
    TpdContract held(Session());
    held.SetID(ContractID);
    const QString add = S("update fin_Contract set psum_doc = coalesce(psum_doc, 0) + :delta_account, "
                          "psum_opl = coalesce(psum_opl, 0) + :delta_opl where Contract_id = :totals_contract_id");
    // Both paths bind the same three values, each inside its own TQueryParams scope.
    auto bindDeltas = [&] {
        SetParamFloat(S("delta_account"), PSumAccount);
        SetParamFloat(S("delta_opl"), PSumOpl);
        SetParamID(S("totals_contract_id"), ContractID);
    };
    // Firebird holds the row, adds and reads the totals back in one
    // statement. A row another user holds takes the way below, which waits
    // for it and tells when the wait runs out.
    auto *sd = qobject_cast<TSDSession *>(SQLSession());
    // The cast gives null for another session class, which then takes the general path below.
    if (sd && sd->IsInterBase()) {
        TQueryParams extra(this);
        bindDeltas();
        QVariantList row;
        const int added = sd->UpdateHeldRow(add + S(" returning psum_doc, psum_opl"), &Params(), row);
        if (added == lrMissing)
            return false;
        // The row holds the totals in the order of the returning list. A result other than
        // lrMissing and lrLocked falls through to the waiting path.
        if (added == lrLocked) {
            NewAccount = row.value(0).toDouble();
            NewOpl = row.value(1).toDouble();
            // Copies kept for this transaction would show the old totals.
            RemoveFromCache(&held);
            return true;
        }
    }
    // Must precede the update: a refusal returns here before anything is added.
    if (!HoldRowLock(SQLSession(), S("fin_Contract"), S("Contract_id"), &held,
                     S("Договор сейчас изменяет другой пользователь: суммы по договору не записаны. Повторите позже.")))
        return false;
    // Both statements stay prepared from one contract to the next.
    {
        TQueryParams extra(this);
        bindDeltas();
        RunKeptSQL(add, nullptr, S("AddToTotals"));
    }
    {
        TQueryParams extra(this);
        SetParamID(S("totals_contract_id"), ContractID);
        RunKeptSQL(S("select psum_doc, psum_opl from fin_Contract where Contract_id = :totals_contract_id"), nullptr,
                   S("AddToTotals"));
    }
    NewAccount = DataSet()->isValid() ? DataSet()->value(0).toDouble() : 0;
    NewOpl = DataSet()->isValid() ? DataSet()->value(1).toDouble() : 0;
    DataSet()->finish();
    RemoveFromCache(&held);
    return true;
}
