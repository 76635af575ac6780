/*
 * Maps the payment types and finds them by name or by code. Table and key names go to the
 * reference-book base through the constructor; both searches extend SelectSQL() with a condition.
 */
#include "fin_dm_sql_type_pay.h"
#include "codepage.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TSQLpdTypePay::TSQLpdTypePay(TDMSession *Session) : TdmBaseNsi(Session, S("scs_type_pay"), S("scs_type_pay_id"))
{
    const QMetaObject *c = &TpdTypePay::staticMetaObject;
    MapProperty(c, S("Code"), 0, 5, QString(), S("code"));
    MapProperty(c, S("ShortName"), 0, 10, QString(), S("short_name"));
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("TypeAddInf"), 0, 0, QString(), S("type_add_inf"));
    MapProperty(c, S("DateClose"), 0, 0, QString(), S("date_close"));
    MapProperty(c, S("IsCreateInvoice"), 0, 1, QString(), S("IS_CREATE_INVOICE"));
    MapProperty(c, S("IsConfirmPay"), 0, 1, QString(), S("IS_CONFIRM_PAY"));
    MapProperty(c, S("TypeKassaCheck"), 0, 1, QString(), S("type_kassa_check"));
}

void TSQLpdTypePay::SelectByName(const QString &Text)
{
    // The mapped columns' parameters carry the text: it is bound, never written into the SQL.
    Params().ParamByName(S("short_name"))->Value = upperWin1251(Text);
    // Both parameters take the same text because either column may match. A text that is the short
    // name of one type and the full name of another brings back both rows.
    Params().ParamByName(S("Name"))->Value = upperWin1251(Text);
    RunSQL(SelectSQL() + S(" where upper(short_name) = :short_name or upper(name) = :Name"), nullptr, S("SelectByName"));
}

void TSQLpdTypePay::SelectByCode(qint64 Code)
{
    // The code arrives as an integer, so it can be written as digits without binding.
    RunSQL(SelectSQL() + S(" where code = ") + QString::number(Code), nullptr, S("SelectByCode"));
}
