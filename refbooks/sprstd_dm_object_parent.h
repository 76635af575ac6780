#pragma once
// The mapper base of the tree-shaped records: the folder mark and the parent,
// the children of a node and the conditions of tree-filtered lists.
#include "fw_sql_object3.h"
#include "sprstd_pd_object_parent.h"

class TdmObjectParent : public TSQLObject3, public IDMObjectParent
{
    Q_OBJECT
public:
    // The base alone names no table: it serves the conditions.
    Q_INVOKABLE explicit TdmObjectParent(TDMSession *Session) : TdmObjectParent(Session, QString(), QString()) {}
    // A descendant gives its table and key, then maps its own columns.
    TdmObjectParent(TDMSession *Session, const QString &Table, const QString &KeyField);
    void GetTableName(QString &Name) const override;
    void GetKeyField(QString &Name) const override;

    void SelectChildren(const QString &Filter, TObjectID ParentID) override;
    void ParentFilter(QString &Filter, TObjectID ParentID) override;
    void NotFolderFilter(QString &Filter) override;

private:
    QString m_table, m_keyField;
};
