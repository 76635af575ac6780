/*
 * Maps a service payment to the columns of fin_pay; the single constructor does all the work, and
 * queries are left to the base.
 */
#include "fin_dm_sql_fin_pay.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmFinPay::TdmFinPay(TDMSession *Session) : TSQLpdFlowDoc3(Session)
{
    const QMetaObject *c = &TpdFinPay::staticMetaObject;
    // Two separate links lead to CURRENCY, cur_fare_id and currency_id, so a payment can name two
    // different currencies.
    MapProperty(c, S("CurFareId"), 0, 0, S("CURRENCY"), S("cur_fare_id"));
    MapProperty(c, S("CurrencyId"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("ScsSpUslugiId"), 0, 0, S("SCS_SP_USLUGI"), S("scs_sp_uslugi_id"));
    MapProperty(c, S("PCost"), 0, 0, QString(), S("PCost"));
    MapProperty(c, S("PCount"), 0, 0, QString(), S("PCount"));
    MapProperty(c, S("Psum"), 0, 0, QString(), S("Psum"));
    MapProperty(c, S("PsumCurrOpl"), 0, 0, QString(), S("psum_curr_opl"));
    // Column names mislead here: CrossCourse is stored in kurs, while course belongs to the Course
    // property below. Swapping them would compile and silently exchange the two rates.
    MapProperty(c, S("CrossCourse"), 0, 0, QString(), S("kurs"));
    MapProperty(c, S("Course"), 0, 0, QString(), S("course"));
    MapProperty(c, S("TypePayId"), 0, 0, S("scs_type_pay"), S("type_pay_id"));
    // Points back to fin_pay itself, so one payment can refer to another as its parent.
    MapProperty(c, S("ParentId"), 0, 0, S("FIN_PAY"), S("parent_id"));
    MapProperty(c, S("NumDoc"), 0, 250, QString(), S("num_doc"));
    // Goes with NumDoc above; AddNum and AddDat form a further number and date with columns of
    // their own.
    MapProperty(c, S("DatDoc"), 0, 0, QString(), S("dat_doc"));
    MapProperty(c, S("BankDoc"), 0, 250, QString(), S("bank_doc"));
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("AddInf"), 0, 250, QString(), S("add_inf"));
    MapProperty(c, S("AddNum"), 0, 20, QString(), S("add_num"));
    MapProperty(c, S("Reason"), 0, 250, QString(), S("Reason"));
    MapProperty(c, S("Info"), 0, 500, QString(), S("info"));
    MapProperty(c, S("AddDat"), 0, 0, QString(), S("add_dat"));
}
