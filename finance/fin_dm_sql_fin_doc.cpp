/*
 * Adds the finance document's columns to those of the currency document and lets a descendant
 * supply its table and key as constructor arguments. Both names are kept in members and answered
 * by the overrides, which fall back to the base when a name is empty.
 */
#include "fin_dm_sql_fin_doc.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

// The members are set only after the base constructor has run. During that run a virtual call for
// the table name would still reach the base's version.
TdmFinDoc::TdmFinDoc(TDMSession *Session, const QString &Table, const QString &KeyField, const TFlowDocMapping &Mapping)
    : TdmFlowDocCur3(Session, Mapping), m_table(Table), m_keyField(KeyField)
{
    const QMetaObject *c = &TpdFinDoc::staticMetaObject;
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("ContractId"), 0, 0, S("FIN_CONTRACT"), S("contract_id"));
    MapProperty(c, S("Info"), 0, 0, QString(), S("Info"));
    // A parent is a document of the same table, hence Table and not a fixed name.
    MapProperty(c, S("ParentId"), 0, 0, Table, S("parent_id"));
    MapProperty(c, S("MoneyControlId"), 0, 0, S("MONEY_CONTROL"), S("money_control_id"));
}

void TdmFinDoc::GetTableName(QString &Name) const
{
    if (m_table.isEmpty())
        TdmFlowDocCur3::GetTableName(Name);
    else
        Name = m_table;
}

// Tested apart from the table name, so a descendant should give both names or neither, or the key
// would come from another source than the table.
void TdmFinDoc::GetKeyField(QString &Name) const
{
    if (m_keyField.isEmpty())
        TdmFlowDocCur3::GetKeyField(Name);
    else
        Name = m_keyField;
}

// Selects the organisation's documents in one currency, leaving out status 1. A null status is
// left out too, as the comparison is then not true.
void TdmFinDoc::OpenByOrgCurrency(TObjectID OrgId, TObjectID CurrencyId)
{
    RunSQL(SelectSQL() + S(" where org_id = ") + QString::number(OrgId) + S(" and currency_id = ") +
               QString::number(CurrencyId) + S(" and status <>1"),
           nullptr, S("OpenByOrgCurrency"));
}
