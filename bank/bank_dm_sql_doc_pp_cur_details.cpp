/*
 * Maps the detail rows of a currency order, each tied to its order by pd_doc_id, and reads the
 * rows of one order.
 */
#include "bank_dm_sql_doc_pp_cur_details.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmBankPdDocPPCurDetails::TdmBankPdDocPPCurDetails(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdBankPdDocCurDetails::staticMetaObject;
    MapProperty(c, S("PdDocId"), 0, 0, S("bank_pd_doc"), S("pd_doc_id"));
    MapProperty(c, S("PsNumber"), 0, 100, QString(), S("ps_number"));
    MapProperty(c, S("PsDate"), 0, 0, QString(), S("ps_date"));
    MapProperty(c, S("GoodsCode"), 0, 10, QString(), S("goods_code"));
    MapProperty(c, S("Amount"), 0, 0, QString(), S("amount"));
    MapProperty(c, S("PaymentCode"), 0, 20, QString(), S("payment_code"));
}

void TdmBankPdDocPPCurDetails::OpenByPdDoc(TObjectID PdDocID)
{
    // The where clause limits the generated select to one order, and the sort by key returns its
    // rows in the same sequence at each read.
    RunSQL(SelectSQL() + S(" where pd_doc_id = ") + IDToStr(PdDocID) + S(" order by bank_pd_doc_details_id"), nullptr,
           S("OpenByPdDoc"));
}
