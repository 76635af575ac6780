/*
 * Maps the registers of payment requests and tests whether a register number is already in use by
 * asking the database for one matching row.
 */
#include "bank_dm_sql_reestr.h"
#include "bank_dm_sql_doc.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmBankReestr::TdmBankReestr(TDMSession *Session) : TSQLpdFlowDoc3(Session)
{
    const QMetaObject *d = &TpdFlowDocDatNum::staticMetaObject;
    MapProperty(d, S("Dat"), 0, 0, QString(), S("dat"));
    MapProperty(d, S("Num"), 0, 0, QString(), S("num"));
    const QMetaObject *c = &TpdBankReestr::staticMetaObject;
    MapProperty(c, S("OrgAccount"), 0, 250, QString(), S("org_account"));
    MapProperty(c, S("KolPT"), 0, 0, QString(), S("kol_pt"));
    MapProperty(c, S("SummaPT"), 0, 0, QString(), S("summa_pt"));
}

// ExceptID keeps a register from colliding with itself when it is checked again after saving.
bool TdmBankReestr::NumExists(TObjectID ExceptID, double Num)
{
    // The number column holds a number: compared as one.
    TSQLParams params;
    // Bound as a parameter, the number needs no decimal text in the statement, so neither the
    // separator nor the digits written can change the comparison.
    TSQLParam *num = params.Add(S("num_value"));
    num->DataType = ftFloat;
    num->Value = Num;
    return SQLRowExists(this, S("select bank_reestr_id from bank_reestr where num = :num_value and bank_reestr_id <> ") +
                                   IDToStr(ExceptID),
                         params, S("NumExists"));
}
