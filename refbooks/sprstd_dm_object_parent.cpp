/*
 * Maps records that form a tree through parent_id and selects the children of one node. Table and
 * key names may be given to the constructor or left empty, in which case the base class supplies
 * them. SelectChildren joins the caller's filter to the condition that ParentFilter writes.
 */
#include "sprstd_dm_object_parent.h"

TdmObjectParent::TdmObjectParent(TDMSession *Session, const QString &Table, const QString &KeyField)
    : TSQLObject3(Session), m_table(Table), m_keyField(KeyField)
{
    const QMetaObject *c = &TpdObjectParent::staticMetaObject;
    MapProperty(c, QStringLiteral("TypeZap"), 0, 18, QString(), QStringLiteral("type_zap"));
    MapProperty(c, QStringLiteral("ParentId"), 0, 18, Table, QStringLiteral("parent_id"));
}

void TdmObjectParent::GetTableName(QString &Name) const
{
    if (m_table.isEmpty())
        TSQLObject3::GetTableName(Name);
    else
        Name = m_table;
}

void TdmObjectParent::GetKeyField(QString &Name) const
{
    if (m_keyField.isEmpty())
        TSQLObject3::GetKeyField(Name);
    else
        Name = m_keyField;
}

// An empty Filter becomes 0=0 so that the "and" after it stays valid. With "a=1 or b=2" and parent
// 7 the condition is "(a=1 or b=2) and parent_id = 7".
void TdmObjectParent::SelectChildren(const QString &Filter, TObjectID ParentID)
{
    QString parent;
    ParentFilter(parent, ParentID);
    // The filter may hold an "or" of its own: bracketed, it cannot reach
    // around the parent's condition.
    RunSQL(SelectSQL() + QStringLiteral(" where ") +
               (Filter.isEmpty() ? QStringLiteral("0=0") : QLatin1Char('(') + Filter + QLatin1Char(')')) +
               QStringLiteral(" and ") + parent,
           nullptr, QStringLiteral("SelectChildren"));
}

// Overwrites Filter. Zero means the top level, stored either as 0 or as null, so both are matched.
void TdmObjectParent::ParentFilter(QString &Filter, TObjectID ParentID)
{
    Filter = ParentID != 0 ? QStringLiteral(" parent_id = ") + QString::number(ParentID)
                           : QStringLiteral(" (parent_id = 0 or parent_id is null) ");
}

// Bracketed, since the list windows join it to their own conditions with "and".
void TdmObjectParent::NotFolderFilter(QString &Filter) { Filter = QStringLiteral("(type_zap = 0 or type_zap is null)"); }
