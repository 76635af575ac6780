/*
 * Binds the properties of a contract link to their columns when the mapper is built, and reads the
 * links of one payment order by adding a filter to the generated select.
 */
#include "bank_dm_sql_doc_and_fin_contract.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmBankDocAndFinContract::TdmBankDocAndFinContract(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdBankDocAndFinContract::staticMetaObject;
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("PdDocId"), 0, 0, S("BANK_PD_DOC"), S("pd_doc_id"));
    MapProperty(c, S("ContractId"), 0, 0, S("FIN_CONTRACT"), S("contract_id"));
    MapProperty(c, S("PsumCur"), 0, 0, QString(), S("psum_cur"));
    MapProperty(c, S("PercentNds"), 0, 0, QString(), S("percent_nds"));
    MapProperty(c, S("PsumNds"), 0, 0, QString(), S("psum_nds"));
}

void TdmBankDocAndFinContract::OpenByPdDoc(TObjectID PdDocID)
{
    // Sorting by the key gives the links a repeatable order, which the database does not promise
    // by itself; an order without links gives an empty result.
    RunSQL(SelectSQL() + S(" where pd_doc_id = ") + IDToStr(PdDocID) + S(" order by bank_doc_and_fin_contract_id"), nullptr,
           S("OpenByPdDoc"));
}
