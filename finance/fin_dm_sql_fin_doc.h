#pragma once
// Mapper base of the finance documents: the currency document's columns and
// those of the finance document. The base alone names no table: each
// descendant's mapper gives its table and key.
#include "fin_pd_fin_doc.h"
#include "flow_dm_sql_doc.h"

class TdmFinDoc : public TdmFlowDocCur3, public IdmFinDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinDoc(TDMSession *Session) : TdmFinDoc(Session, QString(), QString()) {}
    TdmFinDoc(TDMSession *Session, const QString &Table, const QString &KeyField, const TFlowDocMapping &Mapping = {});
    void GetTableName(QString &Name) const override;
    void GetKeyField(QString &Name) const override;
    void OpenByOrgCurrency(TObjectID OrgId, TObjectID CurrencyId) override;

private:
    QString m_table, m_keyField;
};
