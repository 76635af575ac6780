/*
 * Ties the properties of the payment order TpdBankPdDoc to the columns of its table and adds the
 * queries made on it. The constructor sets up the whole mapping. NumExists looks for another order
 * with the same number, OpenByReestr loads the orders of one register, and PeriodFilter supplies a
 * condition on the order date. The queries spell column names out in their own text, so a column
 * renamed in the mapping must be renamed there too.
 */
#include "bank_dm_sql_doc.h"
#include "codepage.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmBankPdDoc::TdmBankPdDoc(TDMSession *Session) : TSQLpdFlowDoc3(Session)
{
    // Property and column names are plain strings that the compiler does not check against the
    // class or the table, so a renamed property must be changed here by hand.
    const QMetaObject *c = &TpdBankPdDoc::staticMetaObject;
    // Mapped on the base class TpdFlowDoc, while the mappings below go to TpdBankPdDoc.
    MapProperty(&TpdFlowDoc::staticMetaObject, S("ProcessStatusID"), 0, 0, S("PROCESS_STATUS"), S("status_id"));
    MapProperty(c, S("Num"), 0, 250, QString(), S("num"));
    MapProperty(c, S("Dat"), 0, 0, QString(), S("dat"));
    MapProperty(c, S("CurrencyId"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("OrgCurrentId"), 0, 0, S("ORG"), S("org_current_id"));
    // The two bank references and AccTransferId name no table, unlike the organisation, currency
    // and article references around them.
    MapProperty(c, S("BankSrcId"), 0, 0, QString(), S("bank_src_id"));
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("BankTgtId"), 0, 0, QString(), S("bank_tgt_id"));
    MapProperty(c, S("AccTransferId"), 0, 0, QString(), S("acc_transfer_id"));
    MapProperty(c, S("BalanceArticleId"), 0, 0, S("FIN_BALANCE_ARTICLE"), S("balance_article_id"));
    MapProperty(c, S("Summa"), 0, 0, QString(), S("summa"));
    MapProperty(c, S("PercentNds"), 0, 0, QString(), S("percent_nds"));
    MapProperty(c, S("Nds"), 0, 0, QString(), S("nds"));
    MapProperty(c, S("Express"), 0, 1, QString(), S("express"));
    MapProperty(c, S("PrNeotl"), 0, 1, QString(), S("pr_neotl"));
    MapProperty(c, S("NumPlat"), 0, 10, QString(), S("num_plat"));
    MapProperty(c, S("KodPlat"), 0, 10, QString(), S("kod_plat"));
    MapProperty(c, S("TermPlat"), 0, 0, QString(), S("term_plat"));
    MapProperty(c, S("NaznPlat"), 0, 10, QString(), S("nazn_plat"));
    MapProperty(c, S("VidOp"), 0, 10, QString(), S("vid_op"));
    MapProperty(c, S("DatWork"), 0, 250, QString(), S("dat_work"));
    MapProperty(c, S("Description"), 0, 2000, QString(), S("Description"));
    MapProperty(c, S("DescriptionAdd"), 0, 2000, QString(), S("Description_add"));
    MapProperty(c, S("Dogovor"), 0, 50, QString(), S("dogovor"));
    MapProperty(c, S("DatNumDoc"), 0, 250, QString(), S("dat_num_doc"));
    MapProperty(c, S("DatNumRas"), 0, 250, QString(), S("dat_num_ras"));
    // Property and column are spelled differently here, "Platech" against "plateh"; neither can be
    // derived from the other.
    MapProperty(c, S("KodPlatech"), 0, 20, QString(), S("kod_plateh"));
    MapProperty(c, S("KodTovara"), 0, 20, QString(), S("kod_tovara"));
    MapProperty(c, S("KodGo"), 0, 20, QString(), S("kod_go"));
    MapProperty(c, S("GoName"), 0, 250, QString(), S("go_name"));
    MapProperty(c, S("KodGp"), 0, 20, QString(), S("kod_gp"));
    MapProperty(c, S("GpName"), 0, 250, QString(), S("gp_name"));
    MapProperty(c, S("DatOtgr"), 0, 0, QString(), S("dat_otgr"));
    MapProperty(c, S("DatVruch"), 0, 0, QString(), S("dat_vruch"));
    MapProperty(c, S("SpOtpr"), 0, 250, QString(), S("sp_otpr"));
    MapProperty(c, S("TypeAkcept"), 0, 0, QString(), S("type_akcept"));
    // OpenByReestr filters on this column.
    MapProperty(c, S("BankReestrID"), 0, 0, QString(), S("bank_reestr_id"));
    MapProperty(c, S("PerevodZaShet"), 0, 0, QString(), S("perevod_za_shet"));
    MapProperty(c, S("MolId"), 0, 0, S("EMPLOYES"), S("mol_id"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("info"));
    // Info1 to Info8 go to columns Inf1 to Inf8, without the "o": i = 3 maps Info3 to Inf3. The
    // plain Info above is a separate property with its own column.
    for (int i = 1; i <= 8; ++i)
        MapProperty(c, S("Info") + QString::number(i), 0, 500, QString(), S("Inf") + QString::number(i));
    MapProperty(c, S("DocID"), 0, 0, QString(), S("doc_id"));
    MapProperty(c, S("Foundation"), 0, 250, QString(), S("foundation"));
    MapProperty(c, S("ContractId"), 0, 0, S("FIN_CONTRACT"), S("contract_id"));
    MapProperty(c, S("UnnThird"), 0, 250, QString(), S("unn_third"));
}

// Searches the whole table, with no limit by date or organisation. ExceptID keeps an order from
// finding itself: for number "12a" and ID 57 the query asks for upper(num) = '12A' and pd_doc_id
// <> 57.
bool TdmBankPdDoc::NumExists(const QString &Num, TObjectID ExceptID)
{
    TSQLParams params;
    // The number is bound as a parameter because it is free text and may hold a quote, which would
    // break the statement if written into it.
    TSQLParam *num = params.Add(S("num_value"));
    num->DataType = ftString;
    // Both sides in upper case: "12a" and "12A" are one number.
    num->Value = upperWin1251(Num);
    // The identifier is the program's own: written into the text (an ID of 0 would bind as NULL).
    return SQLRowExists(this, S("select pd_doc_id from bank_pd_doc where upper(num) = :num_value and pd_doc_id <> ") +
                                   IDToStr(ExceptID),
                         params, S("NumExists"));
}

void TdmBankPdDoc::OpenByReestr(TObjectID ReestrID)
{
    // The condition is appended to the text of SelectSQL, so that text must end where a "where"
    // can follow and have none of its own at that level.
    RunSQL(SelectSQL() + S(" where bank_reestr_id = ") + IDToStr(ReestrID), nullptr, S("OpenByReestr"));
}

// The condition 0=0 holds for every row, so it restricts nothing wherever it is used.
QString TdmBankPdDoc::PeriodFilter() { return BuildPeriodFilter(Session(), S("dat"), S(" 0=0 ")); }
