/*
 * Loads the older money documents and their contract lines, and works out balances from the
 * movement rows of fin_money_oborot. The constructors tie properties to columns; the Open methods
 * write their conditions as SQL text and pass it to RunSQL. Balances go through rest, reached by
 * way of restBefore for the days before a date and directly for movements of the same day, while
 * scalar serves queries that need a single value. Both rest and scalar run on the mapper's
 * DataSet() and finish it, so rows left there by an earlier Open call have to be read first.
 */
#include "fin_dm_sql_money_doc.h"
#include "fin_sql_lists.h"
#include "refbooks_constants.h"
#include "sprstd_query.h"
#include <QSqlRecord>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
inline QString N(TObjectID ID) { return QString::number(ID); }
// A number of the program, written with "." whatever the user's format.
inline QString F(double Value) { return QString::number(Value, 'g', 15); }
} // namespace

TdmFinMoneyDoc::TdmFinMoneyDoc(TDMSession *Session) : TSQLpdFlowDoc3(Session)
{
    // The first string of a call is the property, the last one its column. They can differ, as
    // with FioPass and info_fio or DocRemID and doc_id, and the SQL conditions below need the
    // column name.
    const QMetaObject *c = &TpdFinMoneyDoc::staticMetaObject;
    MapProperty(c, S("FioPass"), 0, 250, QString(), S("info_fio"));
    MapProperty(c, S("Passport"), 0, 250, QString(), S("passport"));
    MapProperty(c, S("Num"), 0, 0, QString(), S("num"));
    MapProperty(c, S("Dat"), 0, 0, QString(), S("dat"));
    // The period filter, the export query and GetDatColumn use this date, not dat.
    MapProperty(c, S("DatWire"), 0, 0, QString(), S("dat_wire"));
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("BankKodOrg"), 0, 0, QString(), S("bank_kod_org"));
    MapProperty(c, S("BankAccOrg"), 0, 250, QString(), S("bank_acc_org"));
    MapProperty(c, S("BankAccOrgId"), 0, 0, S("ORG_BANK_ACC"), S("bank_acc_org_id"));
    MapProperty(c, S("BankAccId"), 0, 0, S("ORG_BANK_ACC"), S("bank_acc_id"));
    MapProperty(c, S("PdrSrcId"), 0, 0, S("PDR"), S("pdr_src_id"));
    MapProperty(c, S("MolSrcId"), 0, 0, S("EMPLOYES"), S("mol_src_id"));
    MapProperty(c, S("MolSrcStatus"), 0, 0, QString(), S("mol_src_status"));
    MapProperty(c, S("PdrTgtId"), 0, 0, S("PDR"), S("pdr_tgt_id"));
    MapProperty(c, S("MolTgtId"), 0, 0, S("EMPLOYES"), S("mol_tgt_id"));
    MapProperty(c, S("MolTgtStatus"), 0, 0, QString(), S("mol_tgt_status"));
    MapProperty(c, S("CurrencyId"), 0, 0, S("CURRENCY"), S("currency_id"));
    // Read back as stored: a document keeps the rate it was posted at.
    MapProperty(c, S("Course"), 0, 0, QString(), S("course"));
    MapProperty(c, S("Psum"), 0, 0, QString(), S("psum"));
    MapProperty(c, S("RateNds"), 0, 0, QString(), S("rate_nds"));
    MapProperty(c, S("PsumNds"), 0, 0, QString(), S("psum_nds"));
    MapProperty(c, S("Rem"), 0, 2000, QString(), S("rem"));
    MapProperty(c, S("OrgAfterId"), 0, 0, S("ORG"), S("org_after_id"));
    MapProperty(c, S("DocRemID"), 0, 0, QString(), S("doc_id"));
}

QString TdmFinMoneyDoc::date(TDateTime Value) const { return SqlDateLiteral(Session(), Value); }

// Reads the value before finish() releases the cursor. Without a row the result is an invalid
// QVariant, which toInt() turns into 0; the counting and numbering methods below rely on that.
QVariant TdmFinMoneyDoc::scalar(const QString &SQL, const QString &Name)
{
    RunSQL(SQL, nullptr, Name);
    const QVariant v = DataSet()->isValid() ? DataSet()->value(0) : QVariant();
    DataSet()->finish();
    return v;
}

void TdmFinMoneyDoc::OpenByFilterTree(const QString &Filter, int TreeNum)
{
    const bool ib = IsInterBaseSession();
    QString sql = S("   select d.*    from fin_money_doc d, flow_process_in f ");
    // InterBase gets the join in ANSI form; otherwise the (+) form is used, whose condition must
    // follow in the where clause. Both keep documents whose process has no matching flow type.
    sql += ib ? S(" left outer join flow_type ft on f.flow_type_id = ft.flow_type_id ") : S(", flow_type ft");
    sql += S(" where d.flow_process_in_id=f.id ");
    if (!ib)
        sql += S(" and f.flow_type_id = ft.flow_type_id(+) ");
    // The filter gets "d." put in front of it, which qualifies just its first name: "num=5"
    // becomes "d.num=5". It therefore has to start with a column of fin_money_doc, and the empty
    // and 0=0 forms are caught here because "d.0=0" would not be valid SQL.
    const QString trimmed = Filter.trimmed();
    const bool none = trimmed.isEmpty() || trimmed == QLatin1String("0=0") || trimmed == QLatin1String("(0=0)");
    sql += S(" and ") + BuildPeriodFilter(Session(), S("d.dat_wire"), none ? S("0=0") : S("d.") + trimmed);
    RunSQL(sql + S(" and f.tree_num = ") + QString::number(TreeNum), nullptr, S("OpenByFilterTree"));
}

// Condition goes straight after "where", so it must be a complete condition on alias l with no
// leading "and". No matching rows give 0.
double TdmFinMoneyDoc::rest(const QString &Condition)
{
    const bool ib = IsInterBaseSession();
    QString sql = S(" select 0 money_oborot_id, l.pdr_id pdr_id, '' racc_name, '' bank_kod, '' bank_name,  0 rate_nds, "
                    "0 psumnds, '' owner, max(l.dat) changetime,  l.bank_racc_id bank_racc_id ,  l.currency_id, "
                    "l.mol_id mol_id, l.status_mol status_mol, Sum(l.psum_in) psum_in, Sum(l.pSum_out) psum_out, "
                    "'aaa' typedoc  from fin_money_oborot l ");
    sql += ib ? S(" left outer join org_bank_acc a on  ( l.bank_racc_id = a.bank_acc_id ) ") : S(", org_bank_acc a ");
    sql += S(" where ") + Condition;
    if (!ib)
        sql += S(" and l.bank_racc_id=a.bank_acc_id(+) ");
    sql += S(" group by l.pdr_id, l.bank_racc_id, l.currency_id, l.mol_id, l.status_mol ");
    RunSQL(sql, nullptr, S("Rest"));
    // Every group counts: a holding's rows may lie in several (another
    // department, another kind of holding).
    double r = 0;
    QSqlQuery *ds = DataSet();
    const int in = ds->record().indexOf(S("psum_in")), out = ds->record().indexOf(S("psum_out"));
    // RunSQL has already placed the result on its first row, so the loop reads before it moves on.
    // Two groups with 100 in, 30 out and 0 in, 20 out give 70 - 20 = 50.
    while (ds->isValid()) {
        r += ds->value(in).toDouble() - ds->value(out).toDouble();
        SQLSession()->NextRow(ds);
    }
    ds->finish();
    return r;
}

// Sums from the latest pr_oborot=0 date before Date up to, but not including, Date. With such rows
// on 1 March and Date 10 March, movements of 1 to 9 March count. Anything older is left out, so
// the rows of the starting date must already carry the earlier balance. That date is looked up
// over the whole table, not for the one holding.
double TdmFinMoneyDoc::restBefore(TDateTime Date, const QString &Holding)
{
    const TDateTime snapshot = [&] {
        const QVariant v = scalar(S(" select max(dat) from fin_money_oborot   where pr_oborot=0 and dat<") + date(Date),
                                  S("RestBefore"));
        return SqlDateValue(v);
    }();
    // The snapshot query must be finished by now, because rest runs its own query on the same
    // DataSet().
    return rest(Holding + S(" and l.dat<") + date(Date) + S(" and ") + S(" l.dat >=") + date(snapshot));
}

double TdmFinMoneyDoc::BankAccRestBefore(TDateTime Date, TObjectID BankAccId)
{
    return restBefore(Date, S(" l.bank_racc_id=") + N(BankAccId));
}

double TdmFinMoneyDoc::MolRestBefore(TDateTime Date, TObjectID MolId, TObjectID CurrencyId)
{
    return restBefore(Date, S(" l.mol_id=") + N(MolId) + S(" and l.currency_id=") + N(CurrencyId));
}

// Counts the day's rows whose document id is below DocId, so the id sets the order within a day.
// MolRestBefore stops short of this day, so the two results can be added without counting a row
// twice.
double TdmFinMoneyDoc::MolRestSameDay(TDateTime Date, TObjectID MolId, TObjectID CurrencyId, TObjectID DocId)
{
    return rest(S("0=0") + S(" and l.mol_id = ") + N(MolId) + S(" and l.currency_id = ") + N(CurrencyId) +
                S(" and l.dat = ") + date(Date) + S(" and l.doc_id < ") + N(DocId));
}

// The bank account counterpart of MolRestSameDay. It takes no currency, and BankAccRestBefore
// covers the earlier days.
double TdmFinMoneyDoc::BankAccRestSameDay(TDateTime Date, TObjectID BankAccId, TObjectID DocId)
{
    return rest(S("0=0") + S(" and l.bank_racc_id = ") + N(BankAccId) + S(" and l.dat = ") + date(Date) +
                S(" and l.doc_id < ") + N(DocId));
}

// Includes Date itself, whereas restBefore looks for its starting rows strictly before the date.
bool TdmFinMoneyDoc::HasBalanceFrom(TDateTime Date)
{
    return scalar(S(" select count(*) from fin_money_oborot l  where l.dat>=") + date(Date) + S(" and l.pr_oborot=0 "),
                  S("HasBalanceFrom"))
               .toInt() > 0;
}

// The highest number among the documents of processes with this kod, plus one: 41 gives 42. With
// no documents max() is null, reads as 0 and the first number is 1.
int TdmFinMoneyDoc::NextNumByProcess(const QString &Kod)
{
    TQueryParams extra(this);
    SetParamString(S("process_kod"), Kod);
    return scalar(S("select max(d.num) from fin_money_doc d, flow_process_in f "
                    "where d.flow_process_in_id = f.id and f.kod = :process_kod"),
                  S("NextNumByProcess"))
               .toInt() +
           1;
}

// The document's own row is left out, so saving it again under an unchanged number is no clash.
// The comparison covers the whole table, whatever the process or year.
bool TdmFinMoneyDoc::IsNumUnique(double Num, TObjectID DocId)
{
    RunSQL(SelectSQL() + S(" where num = ") + F(Num) + S(" and money_doc_id != ") + N(DocId), nullptr, S("IsNumUnique"));
    const bool unique = !DataSet()->isValid();
    DataSet()->finish();
    return unique;
}

void TdmFinMoneyDoc::OpenByNum(double Num) { RunSQL(SelectSQL() + S(" where num = ") + F(Num), nullptr, S("OpenByNum")); }

// Both end dates belong to the period, and documents in other statuses than 3 and 4 are left out.
void TdmFinMoneyDoc::OpenExportedInPeriod(TDateTime DateFrom, TDateTime DateTo)
{
    RunSQL(SelectSQL() + S(" where dat_wire <= ") + date(DateTo) + S(" and  dat_wire >= ") + date(DateFrom) +
               S(" and (status = 4 or status = 3)"),
           nullptr, S("OpenExportedInPeriod"));
}

void TdmFinMoneyDoc::OpenByDocRem(TObjectID DocId)
{
    RunSQL(SelectSQL() + S(" where doc_id = ") + N(DocId), nullptr, S("OpenByDocRem"));
}

// Finds documents of the organisation that still have at least one line outside any act: with
// three lines, two of them held by acts, the document is still returned. The alias a must directly
// follow SelectSQL(), since the subquery refers to it.
void TdmFinMoneyDoc::OpenForActSverki(TObjectID OrgId, TObjectID ContractId)
{
    QString sql = SelectSQL() + S(" a where org_id = ") + N(OrgId) +
                  S(" and money_doc_id in ( select money_doc_id from fin_money_doc_contract b"
                    " where a.money_doc_id = b.money_doc_id");
    // The contract is tested on the same line that must be free. A free line of another contract
    // does not bring the document in.
    if (ContractId != 0)
        sql += S(" and b.contract_id = ") + N(ContractId);
    // Lines an act holds have their identifier there; rows without one hold none.
    sql += S(" and b.money_doc_contract_id not in ( select money_doc_contract_id from ACT_SVERKI_LINE"
             " where money_doc_contract_id is not null))");
    RunSQL(sql, nullptr, S("OpenForActSverki"));
}

// ---- lines

TdmFinMoneyDocContract::TdmFinMoneyDocContract(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFinMoneyDocContract::staticMetaObject;
    MapProperty(c, S("RateNDS"), 0, 0, QString(), S("percent_nds"));
    MapProperty(c, S("CurrencyID"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("OrgID"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("MoneyOborotID"), 0, 0, S("FIN_MONEY_OBOROT"), S("money_oborot_id"));
    MapProperty(c, S("PSumCur"), 0, 0, QString(), S("psum_cur"));
    MapProperty(c, S("Dat"), 0, 0, QString(), S("dat"));
    MapProperty(c, S("Course"), 10, 18, QString(), S("course"));
    MapProperty(c, S("MoneyDocId"), 0, 0, S("FIN_MONEY_DOC"), S("money_doc_id"));
    MapProperty(c, S("ContractId"), 0, 0, S("FIN_CONTRACT"), S("contract_id"));
    MapProperty(c, S("PsumIn"), 0, 0, QString(), S("psum_in"));
    MapProperty(c, S("PsumOut"), 0, 0, QString(), S("psum_out"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("FinArticleId"), 0, 0, S("FIN_ARTICLE"), S("fin_article_id"));
    MapProperty(c, S("PSumNDS"), 0, 0, QString(), S("psum_nds"));
    MapProperty(c, S("PsumMoneyControlIn"), 0, 0, QString(), S("psum_money_control_in"));
    MapProperty(c, S("MoneyControlId"), 0, 0, S("MONEY_CONTROL"), S("money_control_id"));
}

// The base call fills the object from the row first, so RememberStored works on the loaded values.
// The cast is unchecked: Obj must be a TpdFinMoneyDocContract.
void TdmFinMoneyDocContract::ReadRow(TPDObject *Obj)
{
    TSQLObject3::ReadRow(Obj);
    static_cast<TpdFinMoneyDocContract *>(Obj)->RememberStored();
}

void TdmFinMoneyDocContract::OpenByMoneyDoc(TObjectID DocId)
{
    RunSQL(SelectSQL() + S(" where money_doc_id=") + N(DocId), nullptr, S("OpenByMoneyDoc"));
}

void TdmFinMoneyDocContract::OpenByMoneyOborot(TObjectID OborotId)
{
    RunSQL(SelectSQL() + S(" where money_oborot_id = ") + N(OborotId), nullptr, S("OpenByMoneyOborot"));
}

// Returns the free lines themselves, where the document mapper's method of this name returns
// documents. The organisation, status and period are tested on the document b, not on the line's
// own org_id and dat.
void TdmFinMoneyDocContract::OpenForActSverki(TObjectID OrgId, TObjectID ContractId, TDateTime DateFrom,
                                              TDateTime DateTo)
{
    QString sql = S("select a.* from fin_money_doc_contract a,  fin_money_doc b where a.money_doc_id = b.money_doc_id"
                    " and  b.status <> 1 ");
    // Takes the contract and its direct children; contracts two levels down are not reached. A
    // zero id leaves out the condition.
    if (ContractId != 0)
        sql += S(" and (a.contract_id = ") + N(ContractId) +
               S(" or a.contract_id in (select contract_id from fin_contract  where parent_id = ") + N(ContractId) +
               S("))");
    sql += S(" and b.org_id = ") + N(OrgId);
    // DateFrom switches the whole period on, so when it is 0 DateTo is ignored too. With a start
    // given, DateTo must be set as well; both ends are included.
    if (DateFrom > 0)
        sql += S(" and b.dat_wire between ") + SqlDateLiteral(Session(), DateFrom) + S(" and ") +
               SqlDateLiteral(Session(), DateTo);
    sql += S(" and money_doc_contract_id not in  ( select money_doc_contract_id from ACT_SVERKI_LINE "
             " where money_doc_contract_id is not null)");
    RunSQL(sql, nullptr, S("OpenForActSverki"));
}

// Each end of the work period applies only when it is set, so with neither set the lines of all
// documents come back. The leading 0 = 0 lets every later part start with "and". The date tested
// is the document's dat, not dat_wire.
void TdmFinMoneyDocContract::OpenInWorkPeriod()
{
    QString sql = S("select a.* from fin_money_doc_contract a, fin_money_doc b  where 0 = 0 ");
    if (GetDateWPeriodBegin() > 0)
        sql += S(" and b.dat >= ") + SqlDateLiteral(Session(), GetDateWPeriodBegin());
    if (GetDateWPeriodEnd() > 0)
        sql += S(" and b.dat <= ") + SqlDateLiteral(Session(), GetDateWPeriodEnd());
    RunSQL(sql + S(" and a.money_doc_id = b.money_doc_id"), nullptr, S("OpenInWorkPeriod"));
}
