/*
 * Maps the exchange-rate difference document, its three kinds of items and the service rows of
 * accounts to their tables. The item mappers share one base, which takes the table name from the
 * derived constructor and builds the key name and the query by document from it, so a derived
 * class only adds its column mappings. Documents are listed by the working period and service rows
 * by account. The Open methods leave their rows in the data set for the caller.
 */
#include "fin_dm_sql_kurs_razn.h"
#include "fw_types.h"
#include "refbooks_constants.h"
#include "sprstd_query.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmFinKursRaznDoc::TdmFinKursRaznDoc(TDMSession *Session) : TSQLpdFlowDoc3(Session)
{
    const QMetaObject *c = &TpdFinKursRaznDoc::staticMetaObject;
    MapProperty(c, S("Dat"), 0, 0, QString(), S("dat"));
    MapProperty(c, S("Num"), 0, 0, QString(), S("num"));
    // The process and its status also in the columns the ledger's document reads.
    MapProperty(c, S("ProcessStatusID"), 0, 0, QString(), S("status_id"));
    // The column name has a single "s" in "proces". GetProcessColumn returns the same spelling,
    // and the two must change together.
    MapProperty(c, S("FlowProcessInID"), 0, 0, QString(), S("flow_proces_in_id"));
    MapProperty(c, S("DatAccount"), 0, 0, QString(), S("dat_pereshet"));
}

// Condition is pasted after the final "and" as it stands: it must not be empty, and one with an
// "or" at its top level needs its own brackets, or the "or" would let in documents outside the
// period.
void TdmFinKursRaznDoc::OpenInPeriod(const QString &Condition)
{
    // An unset bound is replaced by a far date, the year 1000 or 3000, so that "between" has two
    // dates in every case. The bounds are checked separately: a period with only a beginning stays
    // open at its end.
    const TDateTime begin = GetDateWPeriodBegin() > 0 ? GetDateWPeriodBegin() : dt::encodeDate(1000, 1, 1);
    const TDateTime end = GetDateWPeriodEnd() > 0 ? GetDateWPeriodEnd() : dt::encodeDate(3000, 1, 1);
    RunSQL(SelectSQL() + S(" where dat between ") + SqlDateLiteral(Session(), begin) + S(" and ") +
               SqlDateLiteral(Session(), end) + S(" and ") + Condition,
           nullptr, S("OpenInPeriod"));
}

// m_table gets its value only after the base constructor has finished, so the table and key names
// are not available while TSQLObject3 is being built.
TdmFinKursRaznItems::TdmFinKursRaznItems(TDMSession *Session, const QString &Table)
    : TSQLObject3(Session), m_table(Table)
{
}

// Sorts by the table's own key, for example fin_kurs_razn_line_id for the lines, which keeps the
// order of items the same from one reading to the next.
void TdmFinKursRaznItems::OpenByDoc(TObjectID DocID)
{
    RunSQL(SelectSQL() + S(" where fin_kurs_razn_doc_id = ") + QString::number(DocID) + S(" order by ") + m_table +
               S("_id"),
           nullptr, S("OpenByDoc"));
}

TdmFinKursRaznLine::TdmFinKursRaznLine(TDMSession *Session) : TdmFinKursRaznItems(Session, S("fin_kurs_razn_line"))
{
    const QMetaObject *c = &TpdFinKursRaznLine::staticMetaObject;
    MapProperty(c, S("Dat"), 0, 0, QString(), S("dat"));
    MapProperty(c, S("CurrencyId"), 0, 0, QString(), S("currency_id"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("Owner"), 0, 0, QString(), S("owner"));
    MapProperty(c, S("OrgId"), 0, 0, QString(), S("org_id"));
    MapProperty(c, S("PrBalance"), 0, 0, QString(), S("pr_balance"));
    MapProperty(c, S("PrimaryDocArticleId"), 0, 0, QString(), S("primary_doc_article_id"));
    MapProperty(c, S("Info"), 0, 0, QString(), S("info"));
    MapProperty(c, S("Kurs"), 0, 0, QString(), S("kurs"));
    MapProperty(c, S("EnclosureId"), 0, 0, QString(), S("enclosure_id"));
    MapProperty(c, S("ContractId"), 0, 0, QString(), S("contract_id"));
    MapProperty(c, S("BalanceArticleSrId"), 0, 0, QString(), S("balance_article_sr_id"));
    MapProperty(c, S("BalanceArticleObId"), 0, 0, QString(), S("balance_article_ob_id"));
    // OpenByDoc filters on this column by name, so a table read through TdmFinKursRaznItems must
    // have it.
    MapProperty(c, S("FinKursRaznDocId"), 0, 0, QString(), S("fin_kurs_razn_doc_id"));
    MapProperty(c, S("FinAnaliticaId"), 0, 0, QString(), S("fin_analitica_id"));
    MapProperty(c, S("MolId"), 0, 0, QString(), S("mol_id"));
    MapProperty(c, S("PsumNdeKursRazn"), 0, 0, QString(), S("psum_nde_kurs_razn"));
    MapProperty(c, S("PsumCurrPrev"), 0, 0, QString(), S("psum_curr_prev"));
    MapProperty(c, S("PsumNdePrev"), 0, 0, QString(), S("psum_nde_prev"));
    MapProperty(c, S("PsumNdeNew"), 0, 0, QString(), S("psum_nde_new"));
}

TdmFinKursRaznDocCurr::TdmFinKursRaznDocCurr(TDMSession *Session)
    : TdmFinKursRaznItems(Session, S("fin_kurs_razn_doc_curr"))
{
    const QMetaObject *c = &TpdFinKursRaznDocCurr::staticMetaObject;
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("Owner"), 0, 0, QString(), S("owner"));
    MapProperty(c, S("CurrencyId"), 0, 0, QString(), S("currency_id"));
    MapProperty(c, S("FinKursRaznDocId"), 0, 0, QString(), S("fin_kurs_razn_doc_id"));
}

// Takes OpenByDoc and the key name from the base; only the table name and the columns are its own.
TdmFinKursRaznDocAccount::TdmFinKursRaznDocAccount(TDMSession *Session)
    : TdmFinKursRaznItems(Session, S("fin_kurs_razn_doc_account"))
{
    const QMetaObject *c = &TpdFinKursRaznDocAccount::staticMetaObject;
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("Owner"), 0, 0, QString(), S("owner"));
    MapProperty(c, S("BalanceArticleId"), 0, 0, QString(), S("balance_article_id"));
    MapProperty(c, S("FinKursRaznDocId"), 0, 0, QString(), S("fin_kurs_razn_doc_id"));
}

TdmFinKursRaznService::TdmFinKursRaznService(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFinKursRaznService::staticMetaObject;
    MapProperty(c, S("Owner"), 0, 0, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("Info"), 0, 0, QString(), S("info"));
    MapProperty(c, S("BalanceArticleSrId"), 0, 0, QString(), S("balance_article_sr_id"));
    MapProperty(c, S("BalanceArticleObId"), 0, 0, QString(), S("balance_article_ob_id"));
    MapProperty(c, S("BalanceArticleId"), 0, 0, QString(), S("balance_article_id"));
    MapProperty(c, S("PrAnalit"), 0, 0, QString(), S("pr_analit"));
}

// Adds no sort order and no limit: if an account has several service rows, the caller gets them in
// whatever order the database returns them.
void TdmFinKursRaznService::OpenByArticle(TObjectID AccountID)
{
    RunSQL(SelectSQL() + S(" where balance_article_id = ") + QString::number(AccountID), nullptr, S("OpenByArticle"));
}
