/*
 * Maps bank statements to their table and finds the neighbours of a statement on the same account.
 * The constructor switches off the base mapping of the number and binds the text number to that
 * column instead. OpenPrevious and OpenNext differ just in the direction they pass to NearSQL,
 * which builds the whole query.
 */
#include "bank_dm_sql_money_doc.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// The settings must exist before the base constructor runs, so a function builds them for the
// initializer list.
TFlowDocMapping statementMapping()
{
    TFlowDocMapping m;
    m.Num = false;
    return m;
}
} // namespace

TdmBankMoneyDoc::TdmBankMoneyDoc(TDMSession *Session) : TdmFlowDocCur3(Session, statementMapping())
{
    // NumStr takes over the column num, which is free because statementMapping turned the base's
    // Num off; with both on, two properties would share one column.
    MapProperty(&TpdFlowDocDatNum::staticMetaObject, S("NumStr"), 0, 250, QString(), S("num"));
    const QMetaObject *c = &TpdBankMoneyDoc::staticMetaObject;
    MapProperty(c, S("BankAccId"), 0, 0, S("org_bank_acc"), S("bank_acc_id"));
    MapProperty(c, S("BalArtId"), 0, 0, S("fin_balance_article"), S("balance_article_id"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("info"));
    MapProperty(c, S("PsumOstIn"), 0, 0, QString(), S("psum_ost_in"));
    MapProperty(c, S("PsumOstInNde"), 0, 0, QString(), S("psum_ost_in_nde"));
    MapProperty(c, S("PsumObDt"), 0, 0, QString(), S("psum_ob_dt"));
    MapProperty(c, S("PsumObDtNde"), 0, 0, QString(), S("psum_ob_dt_nde"));
    MapProperty(c, S("PsumObKt"), 0, 0, QString(), S("psum_ob_kt"));
    MapProperty(c, S("PsumObKtNde"), 0, 0, QString(), S("psum_ob_kt_nde"));
    MapProperty(c, S("IsExported"), 0, 0, QString(), S("is_exported"));
    MapProperty(c, S("ImpLog"), 0, 2000, QString(), S("ImpLog"));
}

// The inner select finds the nearest date, the outer one reads the statements of that date in key
// order. With statements on 5, 8 and 10 March, the previous one of 10 March is found by max(dat)
// as 8 March. Several statements on that date all come back. Without a neighbour the inner select
// gives null, no row matches, and the result is empty.
QString TdmBankMoneyDoc::NearSQL(TObjectID ID, TObjectID BankAccID, TDateTime Dat, bool Next)
{
    const QString date = S("'") + Session()->FormatSQLDate(Dat) + S("'");
    const QString account = S("bank_acc_id = ") + IDToStr(BankAccID);
    // The bound includes the date itself, so another statement of the same day counts as a
    // neighbour.
    const QString bound = Next ? S("dat >= ") + date : S("dat <= ") + date;
    // The statement itself is left out of the outer select too: on the
    // date of its neighbour it would otherwise be its own neighbour.
    const QString other = S(" and fin_money_bank_doc_id <> ") + IDToStr(ID);
    return SelectSQL() + S(" where ") + account + S(" and ") + bound + other + S(" and dat = (select ") +
           (Next ? S("min") : S("max")) + S("(dat) from fin_money_bank_doc where ") + account + S(" and ") + bound +
           other + S(") order by fin_money_bank_doc_id");
}

void TdmBankMoneyDoc::OpenPrevious(TObjectID ID, TObjectID BankAccID, TDateTime Dat)
{
    RunSQL(NearSQL(ID, BankAccID, Dat, false), nullptr, S("OpenPrevious"));
}

void TdmBankMoneyDoc::OpenNext(TObjectID ID, TObjectID BankAccID, TDateTime Dat)
{
    RunSQL(NearSQL(ID, BankAccID, Dat, true), nullptr, S("OpenNext"));
}
