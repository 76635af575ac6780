#include "sys_register.h"
#include "fw_sd_session.h"
#include "sys_condition.h"
#include "sys_mappers.h"
#include <memory>

void registerSystemObjects()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterPDClass<TpdUserGroup>(QStringLiteral("Пользователи и группы"));
    RegisterPDClass<TpdUserGroupMember>(QString());
    RegisterPDClass<TpdCondition>(QStringLiteral("Состояния"));
    RegisterPDClass<TpdTree>(QString());
    RegisterPDClass<TpdIcon>(QString());
    RegisterPDClass<TpdTreeRights>(QString());
    RegisterPDClass<TpdTreeRightsAdd>(QString());
    RegisterPDClass<TpdConstants>(QStringLiteral("Константы"));
    RegisterFactory<TpdUserGroupList>();
    RegisterFactory<TpdUserGroupMemberList>();
    RegisterFactory<TpdConditionList>();
    RegisterFactory<TpdTreeList>();
    RegisterFactory<TpdIconList>();
    RegisterFactory<TpdTreeRightsList>();
    RegisterFactory<TpdTreeRightsAddList>();
    RegisterFactory<TpdConstantsList>();

    TSQLObjectFactory *f = TSQLObjectFactory::Instance();
    f->RegisterClasses<TpdUserGroup, TSQLpdUserGroup>();
    f->RegisterClasses<TpdUserGroupMember, TSQLpdUserGroupMember>();
    f->RegisterClasses<TpdCondition, TdmFlowCondition>();
    f->RegisterClasses<TpdTree, TSQLpdTree>();
    f->RegisterClasses<TpdIcon, TSQLpdIcon>();
    f->RegisterClasses<TpdTreeRights, TSQLpdTreeRights>();
    f->RegisterClasses<TpdTreeRightsAdd, TSQLpdTreeRightsAdd>();
    f->RegisterClasses<TpdConstants, TSQLpdConstants>();
}

void CreateSystemTables(TSDSession *Session)
{
    auto run = [Session](QString script) {
        while (!script.trimmed().isEmpty()) {
            const QString statement = TakeStatement(script).trimmed();
            if (!statement.isEmpty())
                Session->ExecDDL(statement);
        }
    };
    // Referenced tables first: rights and constants refer to users and the tree.
    for (const QMetaObject *cls : {&TpdUserGroup::staticMetaObject, &TpdTree::staticMetaObject,
                                   &TpdCondition::staticMetaObject, &TpdTreeRights::staticMetaObject,
                                   &TpdConstants::staticMetaObject}) {
        QStringList statements, descriptions;
        auto *m = static_cast<TSQLObject3 *>(Session->GetDMObject(cls));
        m->SyncTable(&statements, &descriptions);
        for (const QString &s : statements)
            run(s.mid(1));
    }
    // The hand-written mappers keep no column map: their tables are written out.
    const QString id = QStringLiteral("NUMERIC(18,0)");
    const QString text = QStringLiteral(" VARCHAR(%1) CHARACTER SET WIN1251 COLLATE PXW_CYRL");
    run(QStringLiteral("CREATE TABLE USER_GROUP_MEMBERS (ID %1 NOT NULL PRIMARY KEY, GROUP_ID %1, MEMBER_ID %1)").arg(id));
    run(QStringLiteral("CREATE TABLE TREE_RIGHTS_ADD (ID %1 NOT NULL PRIMARY KEY, PARENT_ID %1, GROUP_ID %1, R%2, W%2)")
            .arg(id, text.arg(1)));
    run(QStringLiteral("CREATE TABLE ICON (ICON_ID %1 NOT NULL PRIMARY KEY, ICON BLOB SUB_TYPE 0, DESCRIPTION%2)")
            .arg(id, text.arg(250)));
}

void CreateSystemRows(TDMSession *Session)
{
    std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(Session));
    for (const QString &name : SysGroups::All()) {
        if (all->FindByName(name))
            continue;
        TpdUserGroup *g = all->New();
        g->SetName(name);
        g->SetGType(QStringLiteral("1"));
        g->Save();
    }
    std::unique_ptr<TpdTree> root(new TpdTree(Session));
    root->Load(-1);
    if (!root->HasID()) {
        root->SetID(-1);
        root->SetName(QStringLiteral("Задачи"));
        root->DMObject()->Save(root.get(), true);
    }
    Session->Commit();
}
