/*
 * Extends the payment order's mapping with the columns of a currency transfer. The base
 * constructor runs first, so both sets of columns belong to one mapper and one table row.
 */
#include "bank_dm_sql_doc_pp_cur.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmBankPdDocPPCur::TdmBankPdDocPPCur(TDMSession *Session) : TdmBankPdDoc(Session)
{
    // These two properties are declared by the base order class, so they are mapped with its
    // meta-object; the transfer's own properties below use that of TpdBankPdDocCur.
    const QMetaObject *o = &TpdBankPdDoc::staticMetaObject;
    MapProperty(o, S("ResField"), 0, 10, QString(), S("res_field"));
    MapProperty(o, S("VidPlat"), 0, 0, QString(), S("vid_plat"));
    const QMetaObject *c = &TpdBankPdDocCur::staticMetaObject;
    MapProperty(c, S("CurrencyKonvID"), 0, 0, S("CURRENCY"), S("currency_konv_id"));
    MapProperty(c, S("KursKonv"), 0, 0, QString(), S("kurs_konv"));
    MapProperty(c, S("PSumKonv"), 0, 0, QString(), S("psum_konv"));
    MapProperty(c, S("MolCurId"), 0, 0, S("EMPLOYES"), S("mol_cur_id"));
    MapProperty(c, S("BankAccCorrID"), 0, 0, S("bank_acc_corr"), S("bank_acc_corr_id"));
    MapProperty(c, S("DocType"), 0, 0, QString(), S("doc_type"));
    MapProperty(c, S("DocLang"), 0, 0, QString(), S("doc_language"));
    MapProperty(c, S("KodVO"), 0, 5, QString(), S("kod_vo"));
    // Both codes link to BASE_NSI, so just the column name keeps them apart.
    MapProperty(c, S("BaseNsiPaymenCodeID"), 0, 0, S("BASE_NSI"), S("bn_payment_code_id"));
    MapProperty(c, S("BaseNsiRgCodeID"), 0, 0, S("BASE_NSI"), S("bn_payment_rg_id"));
}
