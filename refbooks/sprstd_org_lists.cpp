#include "sprstd_org_lists.h"
#include "fw_dm_object.h"
#include "fw_sql_object.h"
#include "fw_sql_script.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "veltra_error.h"
#include <QSet>
#include <memory>

QSqlQuery *OpenOrgScript(TDMSession *Session, const QMetaObject *PDClass, const QString &SQLName,
                         const QStringList &Names, const QVariantList &Values)
{
    const QString file = FindSQLScriptFile(Session, PDClass, SQLName);
    const QString sql = RunSQLScriptFile(Session, file, QVariant(Names), QVariant(Values));
    TDMObject *dm = Session->GetDMObject(PDClass);
    auto *mapper = dynamic_cast<TSQLObjectBase *>(dm);
    if (!mapper)
        throw EVeltraError(QString::fromLatin1(PDClass->className()) + QStringLiteral(": the mapper takes no parameters"));
    // The values go in as parameters of this statement only: a name the
    // mapper does not have would otherwise stay in its column list and turn
    // up in its next insert or update.
    QStringList added;
    for (int i = 0; i < Names.size(); ++i) {
        // A variable the script wrote into the text itself is no parameter.
        if (!sql.contains(QLatin1Char(':') + Names.at(i), Qt::CaseInsensitive))
            continue;
        if (!mapper->Params().FindParam(Names.at(i)))
            added << Names.at(i);
        const QVariant v = Values.value(i);
        const int type = v.typeId();
        if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
            type == QMetaType::ULongLong)
            mapper->SetParamID(Names.at(i), v.toLongLong());
        else
            mapper->SetParamString(Names.at(i), v.toString());
    }
    struct Forget
    {
        TSQLObjectBase *mapper;
        const QStringList &names;
        ~Forget()
        {
            for (const QString &n : names)
                mapper->Params().Remove(n);
        }
    } forget{mapper, added};
    return dm->OpenSQL(sql, file);
}

TpdOrgList *CreateOrgListByScript(TFWObject *Owner, const QString &SQLName, const QStringList &Names,
                                  const QVariantList &Values)
{
    const QMetaObject *c = &TpdOrg::staticMetaObject;
    std::unique_ptr<TPDList> l(TPDList::CreateFor(&TpdOrgList::staticMetaObject, Owner, c, nullptr));
    TDMSession *s = l->Session();
    OpenOrgScript(s, c, SQLName, Names, Values);
    l->LoadFrom(c, s->GetDMObject(c));
    return static_cast<TpdOrgList *>(l.release());
}

namespace {
bool inGroup(const QList<QPair<TObjectID, TObjectID>> &Members, TObjectID UserID, TObjectID GroupID,
             QSet<TObjectID> &Visited)
{
    if (Visited.contains(GroupID))
        return false;
    Visited.insert(GroupID);
    for (const auto &m : Members) {
        if (m.first != GroupID)
            continue;
        if (m.second == UserID || inGroup(Members, UserID, m.second, Visited))
            return true;
    }
    return false;
}
} // namespace

bool IsUserInGroup(const QList<QPair<TObjectID, TObjectID>> &Members, TObjectID UserID, TObjectID GroupID)
{
    QSet<TObjectID> visited;
    return inGroup(Members, UserID, GroupID, visited);
}

bool IsUserInGroup(TObjectID UserID, TObjectID GroupID)
{
    QList<QPair<TObjectID, TObjectID>> pairs;
    if (TpdUserGroupMemberList *all = LoginContext().AllMembers)
        for (int i = 0; i < all->Count(); ++i)
            pairs << qMakePair(TObjectID(all->Items(i)->GroupID()), TObjectID(all->Items(i)->MemberID()));
    return IsUserInGroup(pairs, UserID, GroupID);
}

void CheckOrgTreeParent(TpdOrgTree *Node)
{
    if (!Node->HasID())
        return;
    // Up from the new parent: meeting the node, or any node twice, is a circle.
    QStringList names{TreeRecordName(Node)};
    QSet<TObjectID> seen{Node->GetID()};
    TObjectID up = Node->ParentID();
    while (up != 0) {
        std::unique_ptr<TpdOrgTree> n(new TpdOrgTree(Node->Session()));
        n->Load(up);
        if (!n->HasID())
            return;
        names << TreeRecordName(n.get());
        if (seen.contains(up)) {
            if (up != Node->GetID())
                names.removeFirst();
            RaiseTreeCycle(names);
        }
        seen.insert(up);
        up = n->ParentID();
    }
}
