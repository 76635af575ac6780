/*
 * Builds and runs the queries over balance records, where a record carries two accounts, one on
 * the "sr" side and one on the "ob" side, with sums for both. The opening methods assemble a
 * condition from their arguments and leave the rows in the data set; the GetOpening pair reads its
 * sums out at once and finishes the set. A zero currency or an empty list usually adds no
 * condition. ReadRow takes extra columns for report rows. Two smaller mappers select rules by
 * process and stored account selections by tree number.
 */
#include "fin_dm_sql_balance.h"
#include "fin_sql_lists.h"
#include "sprstd_query.h"
#include <QSqlRecord>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
inline QString N(TObjectID ID) { return QString::number(ID); }
// A blank condition becomes one that is true for every row, so callers can write " and " before it
// without leaving the operator dangling. Other text is returned unchanged and unbracketed, so a
// condition with a top-level "or" must arrive in its own parentheses.
inline QString orNone(const QString &Filter) { return Filter.trimmed().isEmpty() ? S(" ( 0 = 0 ) ") : Filter; }
// The accounts of the balance's stored selection.
const char *const kSelectedAccounts = "select balance_article_id from fin_connected_filter where num_tree = 12024";
} // namespace

TdmBalance::TdmBalance(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdBalance::staticMetaObject;
    MapProperty(c, S("PrimaryDocArticleID"), 0, 0, S("FIN_PRIMARY_DOC_ARTICLE"), S("primary_doc_article_id"));
    MapProperty(c, S("PrimaryDocDetailID"), 0, 0, S("FIN_PRIMARY_DOC_DETAIL"), S("primary_doc_detail_id"));
    MapProperty(c, S("BalanceArticleObID"), 0, 0, S("FIN_BALANCE_ARTICLE"), S("balance_article_ob_id"));
    MapProperty(c, S("BalanceArticleSrID"), 0, 0, S("FIN_BALANCE_ARTICLE"), S("balance_article_sr_id"));
    MapProperty(c, S("BalanceSettingID"), 0, 0, S("FIN_BALANCE_SETTING"), S("balance_setting_id"));
    MapProperty(c, S("CurrencyID"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("OrgID"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("ContractID"), 0, 0, S("FIN_CONTRACT"), S("contract_id"));
    MapProperty(c, S("EnclosureID"), 0, 0, S("FIN_CONTRACT"), S("enclosure_id"));
    MapProperty(c, S("FinArticleID"), 0, 0, S("FIN_ARTICLE"), S("fin_article_id"));
    MapProperty(c, S("FinAnaliticaId"), 0, 0, QString(), S("fin_analitica_id"));
    MapProperty(c, S("MolID"), 0, 0, S("EMPLOYES"), S("mol_id"));
    MapProperty(c, S("Dat"), 0, 0, QString(), S("dat"));
    MapProperty(c, S("Kurs"), 0, 0, QString(), S("kurs"));
    MapProperty(c, S("PSumSr"), 0, 0, QString(), S("psum_sr"));
    MapProperty(c, S("PSumOb"), 0, 0, QString(), S("psum_ob"));
    MapProperty(c, S("PSumSrNde"), 0, 0, QString(), S("psum_sr_nde"));
    MapProperty(c, S("PSumObNde"), 0, 0, QString(), S("psum_ob_nde"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("DocInfo"), 0, 250, QString(), S("doc_info"));
    MapProperty(c, S("DocProcess"), 0, 250, QString(), S("doc_process"));
}

void TdmBalance::ReadRow(TPDObject *Obj)
{
    TSQLObject3::ReadRow(Obj);
    // A plain TpdBalance is complete after the base call; the cast gives null for it and the
    // report columns are skipped.
    auto *ext = qobject_cast<TpdBalanceExt *>(Obj);
    if (!ext || !Reading())
        return;
    const QSqlRecord rec = DataSet()->record();
    // A column the statement lacks yields an invalid QVariant, which converts to 0. A turnover
    // row, for example, has no priznak or sum_debet_beg in its select list, so both are set to 0.
    auto value = [&](const char *Name) {
        const int i = rec.indexOf(S(Name));
        return i < 0 ? QVariant() : DataSet()->value(i);
    };
    ext->SetPriznak(value("priznak").toInt());
    ext->SetContractID(value("contract_id").toLongLong());
    ext->SetFinArticleID(value("fin_article_id").toLongLong());
    ext->SetBalanceArticleID(value("balance_article_id").toLongLong());
    ext->SetFlowProcessInID(value("flow_process_in_id").toLongLong());
    ext->SetSumDebetBeg(value("sum_debet_beg").toDouble());
    ext->SetSumKreditBeg(value("sum_kredit_beg").toDouble());
}

QString TdmBalance::date(TDateTime Value) const { return Session()->FormatSQLDate(Value); }

void TdmBalance::OpenByPrimaryDoc(TObjectID PrimaryDocID)
{
    // Records point to a document's detail line, not to the document, hence the step through the
    // details.
    OpenWhere(S("primary_doc_detail_id in (select primary_doc_detail_id from fin_primary_doc_detail where "
                "primary_doc_id=") + N(PrimaryDocID) + S(")"));
}

void TdmBalance::OpenByDetailIDs(const QList<TObjectID> &IDs)
{
    RunSQL(SelectSQL() + S(" where ") + IDListCondition(S("primary_doc_detail_id"), IDs, true), nullptr,
           S("OpenByDetailIDs"));
}

void TdmBalance::OpenBySourceDoc(TObjectID DocID)
{
    OpenWhere(S("primary_doc_detail_id in (select primary_doc_detail_id from fin_primary_doc_detail where "
                "primary_doc_id in (select primary_doc_id from fin_primary_doc where doc_id=") + N(DocID) + S("))"));
}

void TdmBalance::OpenForAccount(const QList<TObjectID> &OrgIDs, const QList<TObjectID> &ArticleIDs, TDateTime DatFrom,
                                TDateTime DatTo, TObjectID AccountID, TObjectID CurrencyID, const QString &Filter)
{
    // Both ends belong to the period, and both dates are written whatever their value;
    // OpenForPeriod is the variant that can leave an end open.
    QString f = S("dat between '") + date(DatFrom) + S("' and '") + date(DatTo) + S("'");
    if (CurrencyID != 0)
        f += S(" and currency_id=") + N(CurrencyID);
    if (!OrgIDs.isEmpty())
        f += S(" and ") + IDListCondition(S("org_id"), OrgIDs, true);
    if (!ArticleIDs.isEmpty())
        f += S(" and ") + IDListCondition(S("fin_article_id"), ArticleIDs, true);
    // The account may stand on either side of a record. The brackets hold the two tests together:
    // "and" binds tighter than "or", so without them a match on the sr side would ignore the
    // dates, organisations and articles.
    f += S(" and (balance_article_ob_id=") + N(AccountID) + S("  or  balance_article_sr_id=") + N(AccountID) + S(")");
    OpenWhere(f + S(" and ") + orNone(Filter));
}

void TdmBalance::OpenForPeriod(const QString &Filter, TDateTime DatFrom, TDateTime DatTo)
{
    QStringList parts;
    // A date of 0 or less leaves that end open. With DatFrom 0 and a set DatTo only the upper test
    // is written; with both 0 the period becomes ( 0 = 0 ) and the filter alone decides.
    if (DatFrom > 0)
        parts << S("dat >='") + date(DatFrom) + S("'");
    if (DatTo > 0)
        parts << S("dat <= '") + date(DatTo) + S("'");
    const QString period = parts.isEmpty() ? S(" ( 0 = 0 ) ") : parts.join(S(" and "));
    OpenWhere(period + S(" and ") + orNone(Filter));
}

void TdmBalance::OpenForPeriodByAccounts(const QList<TObjectID> &AccountIDs, const QString &Filter,
                                         TDateTime DatFrom, TDateTime DatTo)
{
    // The text " a, ..." continues straight after SelectSQL() to give its table the alias a, so
    // the plain select must end with the table name. primary_doc_detail_id is in both tables and
    // has to be qualified; a caller's filter can use the aliases a and c.
    QString sql = SelectSQL() + S(" a, fin_primary_doc_detail c where") +
                  S(" a.primary_doc_detail_id = c.primary_doc_detail_id and ") + S(" a.dat >= '") + date(DatFrom) +
                  S("' and a.dat <= '") + date(DatTo) + S("'");
    // An empty list does not mean every account here: the accounts stored under tree 12024 are
    // used instead. Either way a record qualifies when one of its two accounts is in the set.
    if (!AccountIDs.isEmpty())
        sql += S(" and ( ") + IDListCondition(S("a.BALANCE_ARTICLE_SR_ID"), AccountIDs, true) + S(" or ") +
               IDListCondition(S("a.BALANCE_ARTICLE_OB_ID"), AccountIDs, true) + S(" ) ");
    else
        sql += S(" and ( a.BALANCE_ARTICLE_SR_ID in ( ") + S(kSelectedAccounts) +
               S(" ) or  a.BALANCE_ARTICLE_OB_ID in ( ") + S(kSelectedAccounts) + S(" ) ) ");
    if (!Filter.trimmed().isEmpty())
        sql += S(" and ") + Filter;
    RunSQL(sql, nullptr, S("OpenForPeriodByAccounts"));
}

QString TdmBalance::TurnoverSQL(const QString &Filter, const QList<TObjectID> &OrgIDs,
                                const QList<TObjectID> &AccountIDs, const QList<TObjectID> &ContractIDs,
                                TObjectID CurrencyID) const
{
    // The article join is written two ways: as a standard outer join for an InterBase session and
    // with Oracle's (+) mark otherwise. Both keep detail lines that have no article, with a null
    // fin_article_id.
    const bool ib = IsInterBaseSession();
    QString sql = S(" select 0 balance_id, fb.ORG_ID org_id, pd.CONTRACT_ID contract_id,"
                    " fb.balance_article_ob_id, fb.balance_article_sr_id, 0 balance_article_id,"
                    " pd.flow_process_in_id, fa.fin_article_id, fb.currency_id, fb.dat, fb.psum_ob, fb.psum_sr,"
                    " fb.primary_doc_detail_id"
                    " from fin_balance fb, fin_primary_doc pd, fin_primary_doc_detail pdd");
    // The join clause attaches to the last table of the list, so pdd must stay last: its column is
    // used in the "on" part.
    sql += ib ? S(" left outer join fin_article fa on  ( pdd.fin_article_id = fa.fin_article_id ) ")
              : S(", fin_article fa ");
    sql += S(" where ( fb.PRIMARY_DOC_DETAIL_ID = pdd.PRIMARY_DOC_DETAIL_ID ) and "
             "      ( pdd.PRIMARY_DOC_ID = pd.PRIMARY_DOC_ID ) and ") +
           orNone(Filter);
    if (!ib)
        sql += S(" and ( pdd.FIN_ARTICLE_ID = fa.FIN_ARTICLE_ID(+)) ");
    if (!OrgIDs.isEmpty())
        sql += S(" and ") + IDListCondition(S("fb.org_id"), OrgIDs, true);
    if (!AccountIDs.isEmpty())
        sql += S(" and (") + IDListCondition(S("fb.balance_article_ob_id"), AccountIDs, true) + S(" or ") +
               IDListCondition(S("fb.balance_article_sr_id"), AccountIDs, true) + S(")");
    if (CurrencyID != 0)
        sql += S(" and fb.currency_id = ") + N(CurrencyID);
    if (!ContractIDs.isEmpty())
        sql += S(" and ") + IDListCondition(S("pd.contract_id"), ContractIDs, true);
    return sql;
}

void TdmBalance::OpenTurnover(const QString &Filter, const QList<TObjectID> &OrgIDs, const QList<TObjectID> &AccountIDs,
                              const QList<TObjectID> &ContractIDs, TObjectID CurrencyID)
{
    RunSQL(TurnoverSQL(Filter, OrgIDs, AccountIDs, ContractIDs, CurrencyID), nullptr, S("OpenTurnover"));
}

void TdmBalance::OpenTurnoverForPeriod(const QString &Filter, const QList<TObjectID> &OrgIDs, TDateTime DatFrom,
                                       TDateTime DatTo, const QList<TObjectID> &AccountIDs, TObjectID CurrencyID)
{
    // The period travels inside the filter, so TurnoverSQL needs no date arguments; orNone comes
    // first because the date tests start with " and ". The empty list passed below means no
    // restriction by contract.
    const QString f = orNone(Filter) + S(" and fb.dat >= '") + date(DatFrom) + S("' and fb.dat <= '") + date(DatTo) +
                      S("'");
    RunSQL(TurnoverSQL(f, OrgIDs, AccountIDs, {}, CurrencyID), nullptr, S("OpenTurnoverForPeriod"));
}

// Totals one side of an account strictly before Dat. Side is spliced into the column names and
// must be "sr" or "ob": with "ob" and account 7 the statement sums psum_ob and psum_ob_nde where
// balance_article_ob_id=7.
void TdmBalance::opening(const QString &Side, double &SumCur, double &SumNde, TDateTime Dat, TObjectID AccountID,
                         TObjectID CurrencyID, const QString &Filter)
{
    QString sql = S("select sum(psum_") + Side + S(") s, sum(psum_") + Side + S("_nde) s_nde from fin_balance where dat < '") +
                  date(Dat) + S("' and balance_article_") + Side + S("_id=") + N(AccountID);
    if (CurrencyID != 0)
        sql += S(" and currency_id=") + N(CurrencyID);
    sql += S(" and ") + orNone(Filter);
    RunSQL(sql, nullptr, S("GetOpening"));
    const bool row = DataSet()->isValid();
    // A sum over several currencies has no meaning, so with CurrencyID 0 SumCur is 0 and only
    // SumNde is filled. If no record matches, the sums are null and convert to 0.
    SumCur = row && CurrencyID != 0 ? DataSet()->value(0).toDouble() : 0;
    SumNde = row ? DataSet()->value(1).toDouble() : 0;
    // Must come after both values are read, since finishing gives up the result.
    DataSet()->finish();
}

void TdmBalance::GetOpeningSr(double &SumCur, double &SumNde, TDateTime Dat, TObjectID AccountID,
                              TObjectID CurrencyID, const QString &Filter)
{
    opening(S("sr"), SumCur, SumNde, Dat, AccountID, CurrencyID, Filter);
}

void TdmBalance::GetOpeningOb(double &SumCur, double &SumNde, TDateTime Dat, TObjectID AccountID,
                              TObjectID CurrencyID, const QString &Filter)
{
    opening(S("ob"), SumCur, SumNde, Dat, AccountID, CurrencyID, Filter);
}

TdmBalanceRule::TdmBalanceRule(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdBalanceRule::staticMetaObject;
    MapProperty(c, S("ProcessInID"), 0, 0, S("FLOW_PROCESS_IN"), S("flow_process_in_id"));
    MapProperty(c, S("BalanceSettingID"), 0, 0, S("FIN_BALANCE_SETTING"), S("balance_setting_id"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
}

void TdmBalanceRule::OpenByProcess(TObjectID ProcessInID) { OpenWhere(S(" flow_process_in_id=") + N(ProcessInID)); }

TdmConnectedFilter::TdmConnectedFilter(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdConnectedFilter::staticMetaObject;
    MapProperty(c, S("ArticleId"), 0, 0, S("FIN_BALANCE_ARTICLE"), S("balance_article_id"));
    MapProperty(c, S("NumTree"), 0, 0, QString(), S("num_tree"));
}

void TdmConnectedFilter::OpenByTree(int NumTree) { OpenWhere(S(" num_tree = ") + QString::number(NumTree)); }
