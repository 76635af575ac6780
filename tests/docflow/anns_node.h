/*
 * Stores a tree node under parent -1 and gives two existing groups a rights record on it, each
 * with one additional record beneath. The node and each rights record are saved before what hangs
 * on them, since their identifiers are needed there. Nothing is committed here.
 */
#pragma once
// A task-tree node of the list tests: Ann writes her records there, Bob
// only reads them.
#include "fw_dm_object.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"

inline TObjectID makeAnnsNode(TDMSession *Session, int Num, const QString &Form = QString())
{
    TpdTree node(Session);
    node.SetParentID(-1);
    node.SetNum(Num);
    node.SetName(QStringLiteral("Узел ") + QString::number(Num));
    node.SetForm(Form);
    node.Save();
    std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(Session));
    for (const QString &who : {QStringLiteral("Ann"), QStringLiteral("Bob")}) {
        TpdTreeRights rights(Session);
        rights.SetTreeId(node.GetID());
        rights.SetGroupId(all->FindByName(who)->GetID());
        rights.SetEnabled(QStringLiteral("1"));
        rights.SetTreeAdmin(QStringLiteral("0"));
        rights.SetOnlyOwn(QStringLiteral("0"));
        rights.Save();
        TpdTreeRightsAdd add(Session);
        add.SetParentId(rights.GetID());
        // Both additional records name Ann, whoever holds the rights; only the write flag differs,
        // 1 for Ann and 0 for Bob.
        add.SetGroupId(all->FindByName(QStringLiteral("Ann"))->GetID());
        add.SetCanRead(QStringLiteral("1"));
        add.SetCanWrite(who == QStringLiteral("Ann") ? QStringLiteral("1") : QStringLiteral("0"));
        add.Save();
    }
    return node.GetID();
}
