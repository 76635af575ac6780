#include "sprstd_org_lists.h"
#include "fw_dm_object.h"
#include "fw_sql_object.h"
#include "fw_sql_script.h"
#include "sys_rights.h"
#include "veltra_error.h"
#include <QSet>
#include <memory>

TpdOrgList *CreateOrgListByScript(TFWObject *Owner, const QString &SQLName, const QStringList &Names,
                                  const QVariantList &Values)
{
    const QMetaObject *c = &TpdOrg::staticMetaObject;
    std::unique_ptr<TPDList> l(TPDList::CreateFor(&TpdOrgList::staticMetaObject, Owner, c, nullptr));
    TDMSession *s = l->Session();
    const QString file = FindSQLScriptFile(s, c, SQLName);
    const QString sql = RunSQLScriptFile(s, file, QVariant(Names), QVariant(Values));
    TDMObject *dm = s->GetDMObject(c);
    auto *mapper = dynamic_cast<TSQLObjectBase *>(dm);
    if (!mapper)
        throw EVeltraError(QStringLiteral("The organisation mapper takes no parameters"));
    for (int i = 0; i < Names.size(); ++i) {
        const QVariant v = Values.value(i);
        const int type = v.typeId();
        if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
            type == QMetaType::ULongLong)
            mapper->SetParamID(Names.at(i), v.toLongLong());
        else
            mapper->SetParamString(Names.at(i), v.toString());
    }
    dm->OpenSQL(sql, file);
    l->LoadFrom(c, dm);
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
