/*
 * Maps checks, check lines, cash reports, register operations and register rests to their tables.
 * Most of the code is constructors that fill these maps; two methods also talk to the database.
 * OpenByReport reads the checks of one cash report, and AddToRest changes a rest under a row lock.
 * An operation row links the two sides, since it holds the id of a check and the id of a rest.
 */
#include "fin_dm_sql_fiscal.h"
#include "fin_locks.h"
#include "fin_sql_lists.h"

namespace {
// Decoding as UTF-8 matters in this file, because AddToRest passes a Cyrillic message through it.
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmFinCheck::TdmFinCheck(TDMSession *Session) : TdmFlowDocCur3(Session)
{
    const QMetaObject *c = &TpdFinCheck::staticMetaObject;
    // The type of check is looked up in the general BASE_NSI table, not in one named after the
    // column.
    MapProperty(c, S("FinCheckTypeId"), 0, 0, S("BASE_NSI"), S("fin_check_type_id"));
    MapProperty(c, S("FinCheckReportId"), 0, 0, S("fin_check_report"), S("fin_check_report_id"));
    MapProperty(c, S("TypeOplIndex"), 0, 2, QString(), S("type_opl"));
    MapProperty(c, S("CheckXmlName"), 0, 250, QString(), S("check_xml_name"));
    MapProperty(c, S("Accepted"), 0, 0, QString(), S("Accepted"));
    // The payment currency has its own link and rate, apart from whatever currency the document
    // base maps.
    MapProperty(c, S("CurrencyPayId"), 0, 0, S("currency"), S("cur_pay_id"));
    MapProperty(c, S("CoursePay"), 0, 0, QString(), S("CoursePay"));
    MapProperty(c, S("CrossCourse"), 0, 0, QString(), S("CrossCourse"));
    // Property and column are spelt differently, with two letters M and with one. The column
    // string is a database name, so it cannot be altered without the table.
    MapProperty(c, S("CommissionCourse"), 2, 18, QString(), S("COMISSION_COURSE"));
    MapProperty(c, S("OrgId"), 0, 0, S("org"), S("org_id"));
    MapProperty(c, S("PeopleClientId"), 0, 0, S("people"), S("people_client_id"));
    MapProperty(c, S("PeopleClientName"), 0, 250, QString(), S("people_client_name"));
    MapProperty(c, S("EmployeeId"), 0, 0, S("EMPLOYES"), S("employee_id"));
}

// For report 12 the condition reads fin_check_report_id = 12. The name passed with the statement
// is OpenByDocID, the call that TFinCheckAsLine forwards here.
void TdmFinCheck::OpenByReport(TObjectID ReportID)
{
    RunSQL(SelectSQL() + S(" where fin_check_report_id = ") + QString::number(ReportID), nullptr, S("OpenByDocID"));
}

TdmFinCheckLine::TdmFinCheckLine(TDMSession *Session) : TdmFlowLineCur3(Session, S("fin_check_id"), S("fin_check"))
{
    const QMetaObject *c = &TpdFinCheckLine::staticMetaObject;
    MapProperty(c, S("Psum"), 0, 0, QString(), S("Psum"));
    MapProperty(c, S("PsumPay"), 0, 0, QString(), S("PsumPay"));
    MapProperty(c, S("Dat"), 0, 0, QString(), S("Dat"));
    MapProperty(c, S("Name"), 0, 200, QString(), S("name"));
    MapProperty(c, S("Num"), 0, 20, QString(), S("num"));
    MapProperty(c, S("Info1"), 0, 250, QString(), S("info1"));
    MapProperty(c, S("Info2"), 0, 250, QString(), S("info2"));
    // No table is named for the id; the SaleTable column is kept beside it, so the two should be
    // written together.
    MapProperty(c, S("SaleID"), 0, 0, QString(), S("sale_id"));
    MapProperty(c, S("SaleTable"), 0, 250, QString(), S("sale_table"));
    MapProperty(c, S("PSumCom"), 0, 0, QString(), S("PsumCom"));
    MapProperty(c, S("PSumComPay"), 0, 0, QString(), S("PsumComPay"));
}

// Holds two dates of its own, fr_dat and fr_open_dat, in addition to what the dated document base
// handles.
TdmFinCheckReport::TdmFinCheckReport(TDMSession *Session) : TdmFlowDocDatNum3(Session)
{
    const QMetaObject *c = &TpdFinCheckReport::staticMetaObject;
    MapProperty(c, S("PdrId"), 0, 0, S("PDR"), S("pdr_id"));
    MapProperty(c, S("MolId"), 0, 0, S("EMPLOYES"), S("mol_id"));
    MapProperty(c, S("FrNum"), 0, 20, QString(), S("fr_num"));
    MapProperty(c, S("FrDat"), 0, 0, QString(), S("fr_dat"));
    MapProperty(c, S("FrOpenDat"), 0, 0, QString(), S("fr_open_dat"));
}

TdmFiscalOperations::TdmFiscalOperations(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFiscalOperations::staticMetaObject;
    // The operation's kind is stored by the ValueIndex inside the TypeOper member, so that index
    // must keep its meaning for old rows.
    MapProperty(c, S("TypeOper.ValueIndex"), 0, 0, QString(), S("type_oper"));
    MapProperty(c, S("FrDat"), 0, 0, QString(), S("fr_dat"));
    MapProperty(c, S("PSumm"), 0, 0, QString(), S("PSumm"));
    MapProperty(c, S("PSummNde"), 0, 0, QString(), S("PSumm_NDE"));
    MapProperty(c, S("CurrencyKod"), 0, 3, QString(), S("currency_kod"));
    MapProperty(c, S("Course"), 0, 0, QString(), S("Course"));
    MapProperty(c, S("RegisterNum"), 0, 20, QString(), S("register_num"));
    MapProperty(c, S("NumCheck"), 0, 0, QString(), S("num_check"));
    MapProperty(c, S("FiscalRestID"), 0, 0, S("fiscal_rest"), S("fiscal_rest_id"));
    // The cash system's reports are no table of this program.
    MapProperty(c, S("ReportID"), 0, 0, QString(), S("report_id"));
    // Ties the operation to its check, as FiscalRestID above ties it to the rest.
    MapProperty(c, S("FinCheckId"), 0, 0, S("fin_check"), S("fin_check_id"));
    MapProperty(c, S("TypeOpl"), 0, 0, QString(), S("type_opl"));
    // The column is ftype, although the property is called TypeRec; type_opl above is a different
    // value.
    MapProperty(c, S("TypeRec"), 0, 0, QString(), S("ftype"));
    MapProperty(c, S("Info"), 0, 500, QString(), S("info"));
    MapProperty(c, S("RegCount"), 0, 0, QString(), S("reg_count"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("ChangeTime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("Owner"));
}

// PSumm and PSummNde are the two sums that AddToRest raises directly in the table, past the
// objects loaded through this map.
TdmFiscalRest::TdmFiscalRest(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFiscalRest::staticMetaObject;
    MapProperty(c, S("FrDat"), 0, 0, QString(), S("fr_dat"));
    MapProperty(c, S("PSumm"), 0, 0, QString(), S("PSumm"));
    MapProperty(c, S("PSummNde"), 0, 0, QString(), S("PSumm_Nde"));
    MapProperty(c, S("CurrencyKod"), 0, 3, QString(), S("currency_kod"));
    MapProperty(c, S("RegisterNum"), 0, 20, QString(), S("register_num"));
    MapProperty(c, S("ScsReportID"), 0, 0, QString(), S("scs_report_id"));
    MapProperty(c, S("Section"), 0, 0, QString(), S("Section"));
    MapProperty(c, S("FiscalDat"), 0, 0, QString(), S("fiscal_dat"));
    MapProperty(c, S("RegCount"), 0, 0, QString(), S("reg_count"));
    MapProperty(c, S("IncAmount1"), 0, 0, QString(), S("inc_amount_1"));
    MapProperty(c, S("IncAmount2"), 0, 0, QString(), S("inc_amount_2"));
}

// Adds both amounts to the rest, and a negative amount lowers it. False means that the lock was
// not obtained and nothing was changed. The method neither starts nor commits a transaction.
bool TdmFiscalRest::AddToRest(TObjectID RestID, double PSumm, double PSummNde)
{
    // Only the ID is filled in: the object serves to name the row for the lock and for the cache,
    // and its sums are not loaded.
    TpdFiscalRest held(Session());
    held.SetID(RestID);
    // The lock comes before the update. Its message tells the user that someone else is changing
    // the rest and that the operation was not recorded, so a caller getting false must not go on
    // to record it.
    if (!HoldRowLock(SQLSession(), S("FISCAL_REST"), S("FISCAL_REST_ID"), &held,
                     S("Остаток кассы регистратора сейчас изменяет другой пользователь: операция не записана. "
                       "Повторите позже.")))
        return false;
    TQueryParams extra(this);
    SetParamFloat(S("add_psumm"), PSumm);
    SetParamFloat(S("add_psumm_nde"), PSummNde);
    SetParamID(S("add_rest_id"), RestID);
    // The database does the adding, so no sum read earlier can overwrite a newer one. A rest of
    // 100 with PSumm 25 becomes 125; a null rest counts as 0 and becomes 25.
    RunKeptSQL(S("update FISCAL_REST set PSumm = coalesce(PSumm, 0) + :add_psumm, "
                 "PSumm_Nde = coalesce(PSumm_Nde, 0) + :add_psumm_nde where FISCAL_REST_ID = :add_rest_id"),
               nullptr, S("AddToRest"));
    // Copies kept for this transaction would show the old rest.
    RemoveFromCache(&held);
    return true;
}
