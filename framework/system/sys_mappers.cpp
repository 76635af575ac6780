/*
 * Holds the SQL by which the system objects are read and written. Mappers derived from TSQLObject3
 * pair properties with columns in their constructor; those derived from TSQLObject copy the fields
 * by hand in ReadRow and WriteParams. The Open and Select methods add a condition to SelectSQL(),
 * or write a whole statement, and hand it to RunSQL. Text given by the caller travels as a bound
 * parameter, while some identifiers and types, being numbers, are written straight into the
 * statement.
 */
#include "sys_mappers.h"
#include "codepage.h"
#include "sys_condition.h"

namespace {
const QString S(const char *t) { return QString::fromLatin1(t); }

// Values of the statement's own conditions travel in the mapped parameter of
// their column, bound by its name.
void bindMapped(TSQLObjectBase *m, const QString &column, const QVariant &value)
{
    // The name has to agree with the placeholder in the statement, as "num" does with :num, and
    // the value has to be set before RunSQL.
    m->Params().ParamByName(column)->Value = value;
}
} // namespace

// ---- users and groups

TSQLpdUserGroup::TSQLpdUserGroup(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdUserGroup::staticMetaObject;
    MapProperty(c, S("Owner"), 0, 0, QString(), S("Owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
    MapProperty(c, S("LoginTime"), 0, 0, QString(), S("Logintime"));
    MapProperty(c, S("Name"), 0, 0, QString(), S("Name"));
    MapProperty(c, S("Password"), 0, 0, QString(), S("Fpassword"));
    MapProperty(c, S("GType"), 0, 1, QString(), S("ftype"));
    // The dotted name reaches through Status to its index, so the column stores a position in the
    // list of statuses. Reordering that list would change the meaning of rows already stored.
    MapProperty(c, S("Status.ValueIndex"), 0, 1, QString(), S("status"));
    MapProperty(c, S("Description"), 0, 0, QString(), S("Description"));
    MapProperty(c, S("MolID"), 0, 0, QString(), S("employes_id"));
    MapProperty(c, S("CanChangePass"), 0, 1, QString(), S("can_change_pass"));
    // Wide enough for the scrambled form of a password of 32 characters.
    MapProperty(c, S("ServerPassStored"), 0, 80, QString(), S("server_pass"));
    MapProperty(c, S("ServerLogin"), 0, 32, QString(), S("server_login"));
    SetSyncBeforeUse(true);
}

// PasswordForm is compared with the column as it stands, so it must already be in the stored form.
// An empty one selects the rows without a password; null is tested separately because an equality
// with null is not true in SQL.
void TSQLpdUserGroup::OpenByLogin(const QString &Name, const QString &PasswordForm)
{
    bindMapped(this, S("Name"), upperWin1251(Name));
    if (PasswordForm.isEmpty()) {
        RunSQL(SelectSQL() + S(" where upper(Name)=:Name and (Fpassword is null or Fpassword='')"), nullptr,
               S("OpenByLogin"));
    } else {
        bindMapped(this, S("Fpassword"), PasswordForm);
        RunSQL(SelectSQL() + S(" where upper(Name)=:Name and Fpassword=:Fpassword"), nullptr, S("OpenByLogin"));
    }
}

// Leaves out type '8', and also a row whose ftype is null, since null<>'8' is not true in SQL.
void TSQLpdUserGroup::OpenByName(const QString &Name)
{
    bindMapped(this, S("Name"), upperWin1251(Name));
    RunSQL(SelectSQL() + S(" where ftype<>'8' and upper(Name)=:Name"), nullptr, S("OpenByName"));
}

// Keeps the rows of type '8', unlike OpenByName, so that LoginRefusal can answer them with
// kUserBlockedText. The order by group_id makes the choice among several rows of one name
// repeatable: LoginUser takes the first whose password fits.
void TSQLpdUserGroup::OpenAllByName(const QString &Name)
{
    bindMapped(this, S("Name"), upperWin1251(Name));
    RunSQL(SelectSQL() + S(" where upper(Name)=:Name order by group_id"), nullptr, S("OpenAllByName"));
}

// With a membership row of group_id=7 and member_id=5, this gives record 5 for group 7, and
// OpenGroupsOf gives record 7 for member 5. Both find direct memberships only; nested groups are
// not followed.
void TSQLpdUserGroup::OpenMembersOf(TpdUserGroup *Group)
{
    // Only a.* is selected, because b has a group_id of its own that would clash with the key
    // field of the same name.
    RunSQL(S("select a.* from user_groups a, user_group_members b where a.group_id=b.member_id and b.group_id=") +
               QString::number(Group->GetID()),
           nullptr, S("OpenMembersOf"));
}

void TSQLpdUserGroup::OpenGroupsOf(TpdUserGroup *UserOrGroup)
{
    RunSQL(S("select a.* from user_groups a, user_group_members b where a.group_id=b.group_id and b.member_id=") +
               QString::number(UserOrGroup->GetID()),
           nullptr, S("OpenGroupsOf"));
}

void TSQLpdUserGroup::OpenByType(int Type)
{
    RunSQL(SelectSQL() + S(" where ftype = '") + QString::number(Type) + S("'"), nullptr, S("OpenByType"));
}

void TSQLpdUserGroup::OpenAllUsers() { RunSQL(SelectSQL() + S(" where ftype<>'8'"), nullptr, S("OpenAllUsers")); }

void TSQLpdUserGroupMember::ReadRow(TPDObject *Obj)
{
    auto *m = static_cast<TpdUserGroupMember *>(Obj);
    m->SetGroupID(FieldAsID(S("group_id")));
    m->SetMemberID(FieldAsID(S("member_id")));
}

// Writes the same two columns that ReadRow reads. A column added to one has to be added to the
// other, or its value would be lost between load and save.
void TSQLpdUserGroupMember::WriteParams(TPDObject *Obj)
{
    auto *m = static_cast<TpdUserGroupMember *>(Obj);
    SetParamID(S("group_id"), m->GroupID());
    SetParamID(S("member_id"), m->MemberID());
}

// Looks at both sides of a membership: for record 5 it finds the groups it belongs to and, if it
// is a group, its own members. UserOrGroup supplies :id in both places.
void TSQLpdUserGroupMember::OpenForUserOrGroup(TpdUserGroup *UserOrGroup)
{
    ClearParams();
    RunSQL(S("select id, group_id, member_id from user_group_members where group_id=:id or member_id=:id"), UserOrGroup,
           S("OpenForUserOrGroup"));
}

// ---- task tree

TSQLpdTree::TSQLpdTree(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdTree::staticMetaObject;
    MapProperty(c, S("ParentID"), 0, 0, QString(), S("parent_id"));
    MapProperty(c, S("Name"), 0, 0, QString(), S("name"));
    MapProperty(c, S("Num"), 0, 18, QString(), S("num"));
    MapProperty(c, S("Dll"), 0, 0, QString(), S("dll"));
    MapProperty(c, S("Form"), 0, 0, QString(), S("form"));
    MapProperty(c, S("FormSettings"), 0, 0, QString(), S("FormSettings"));
    MapProperty(c, S("Dat"), 0, 0, QString(), S("dat"));
    MapProperty(c, S("IconID"), 0, 0, QString(), S("icon_id"));
    MapProperty(c, S("ConditionID"), 0, 0, QString(), S("condition_id"));
    MapProperty(c, S("FilterName"), 0, 2000, QString(), S("filter_name"));
    MapProperty(c, S("FilterSQL"), 0, 2000, QString(), S("filter_sql"));
    MapProperty(c, S("Order"), 0, 0, QString(), S("forder"));
    MapProperty(c, S("Description"), 0, 0, QString(), S("description"));
    MapProperty(c, S("ShowToolbar"), 0, 0, QString(), S("show_toolbar"));
    MapProperty(c, S("IsClone"), 0, 1, QString(), S("is_clone"));
    MapProperty(c, S("SyncURL"), 0, 0, QString(), S("sync_url"));
    MapProperty(c, S("HelpURL"), 0, 0, QString(), S("help_url"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    SetSyncBeforeUse(true);
}

void TSQLpdTree::SelectChildren(TpdTree *Parent)
{
    RunSQL(SelectSQL() + S(" where parent_id=:id order by forder, name"), Parent, S("SelectChildren"));
}

void TSQLpdTree::SelectTree()
{
    // The order of SelectChildren within each parent.
    RunSQL(SelectSQL() + S(" order by parent_id, forder, name"), nullptr, S("SelectTree"));
}

// Zero counts as having no number, the same as null.
void TSQLpdTree::SelectNumbered()
{
    RunSQL(SelectSQL() + S(" where num is not null and num<>0"), nullptr, S("SelectNumbered"));
}

bool TSQLpdTree::NumExists(qint64 Num, TObjectID ExceptID)
{
    SelectNumExcept(Num, ExceptID);
    // This relies on RunSQL leaving the query on its first row: isValid() is true only on a row,
    // so an empty result gives false. finish() then releases the result, which nobody reads
    // further.
    const bool found = DataSet()->isValid();
    DataSet()->finish();
    return found;
}

// Leaves out the node ExceptID, so that a node compared with the others does not clash with
// itself. If only node 40 has number 12, ExceptID 40 finds nothing and ExceptID 41 finds node 40.
void TSQLpdTree::SelectNumExcept(qint64 Num, TObjectID ExceptID)
{
    bindMapped(this, S("num"), Num);
    RunSQL(SelectSQL() + S(" where num=:num and tree_id<>") + QString::number(ExceptID), nullptr, S("SelectNumExcept"));
}

void TSQLpdTree::SelectByNum(qint64 Num)
{
    bindMapped(this, S("num"), Num);
    RunSQL(SelectSQL() + S(" where num=:num"), nullptr, S("SelectByNum"));
}

void TSQLpdIcon::ReadRow(TPDObject *Obj)
{
    auto *i = static_cast<TpdIcon *>(Obj);
    i->SetIcon(FieldAsPicture(S("icon")));
    i->SetDescription(FieldAsString(S("description")));
}

void TSQLpdIcon::WriteParams(TPDObject *Obj)
{
    auto *i = static_cast<TpdIcon *>(Obj);
    SetParamPicture(S("icon"), i->Icon());
    SetParamString(S("description"), i->Description());
}

// The explicit order keeps the sequence the same from one load to the next; SQL promises none
// without it.
void TSQLpdIcon::InternalOpenAll()
{
    ClearParams();
    RunSQL(SelectSQL() + S(" order by icon_id"), nullptr, S("OpenAll"));
}

// ---- record states

TdmFlowCondition::TdmFlowCondition(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdCondition::staticMetaObject;
    MapProperty(c, S("TreeNum"), 0, 0, QString(), S("tree_num"));
    MapProperty(c, S("Name"), 0, 0, QString(), S("Name"));
    MapProperty(c, S("Code"), 0, 0, QString(), S("Code"));
    MapProperty(c, S("TypeCondition.ValueIndex"), 0, 0, QString(), S("type_condition"));
    MapProperty(c, S("TypeObject.ValueIndex"), 0, 0, QString(), S("type_object"));
    MapProperty(c, S("IsAuto"), 0, 0, QString(), S("is_auto"));
    MapProperty(c, S("IsBlocked"), 0, 0, QString(), S("is_blocked"));
    MapProperty(c, S("IsCanDel"), 0, 0, QString(), S("is_can_del"));
    MapProperty(c, S("IsCanOpen"), 0, 0, QString(), S("is_can_open"));
    MapProperty(c, S("IsTreeAdmin"), 0, 0, QString(), S("is_tree_admin"));
    MapProperty(c, S("IconIndex"), 0, 0, QString(), S("icon_index"));
    MapProperty(c, S("Owner"), 0, 0, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
}

// ---- rights

TSQLpdTreeRights::TSQLpdTreeRights(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdTreeRights::staticMetaObject;
    MapProperty(c, S("GroupId"), 0, 0, S("USER_GROUPS"), S("group_id"));
    MapProperty(c, S("TreeId"), 0, 0, S("TREE"), S("tree_id"));
    MapProperty(c, S("Enabled"), 0, 1, QString(), S("enabled"));
    MapProperty(c, S("TreeAdmin"), 0, 1, QString(), S("fadmin"));
    MapProperty(c, S("OnlyOwn"), 0, 1, QString(), S("only_own"));
    SetSyncBeforeUse(true);
}

// Rows of the user and his groups keep their enabled value; those of other groups are not dropped
// but come with enabled 0, so the reader still learns that a node has rights entries. For user 5
// in group 7 the first half is limited by "group_id=5 or group_id=7" and the second by the same
// condition inside not ( ). Without those brackets the not would apply to the first comparison
// alone.
QString TSQLpdTreeRights::ForUserSQL(TpdUserGroup *User)
{
    // The user's identifier and those of all his groups are numbers the program made.
    QString ids = S(" group_id=") + QString::number(User->GetID());
    TpdUserGroupList *groups = User->AllGroups();
    for (int i = 0; i < groups->Count(); ++i)
        ids += S(" or group_id=") + QString::number(groups->Items(i)->GetID());
    // The halves of a union must agree in the type of each column, so on InterBase the literal is
    // cast to a one-character varchar to go with enabled.
    const QString disabled = IsInterBaseSession() ? S("cast(0 as varchar(1))") : S("'0'");
    return S("select id, fadmin, tree_id, group_id, enabled, only_own from tree_rights ") + S(" where") + ids +
           S(" union select id, fadmin, tree_id, group_id, ") + disabled + S(", only_own from tree_rights ") +
           S(" where not (") + ids + S(" )");
}

void TSQLpdTreeRights::OpenForUser(TpdUserGroup *User) { RunSQL(ForUserSQL(User), nullptr, S("OpenForUser")); }

void TSQLpdTreeRights::OpenForTree(TpdTree *Node)
{
    RunSQL(SelectSQL() + S(" where  tree_id=:id"), Node, S("OpenForTree"));
}

void TSQLpdTreeRightsAdd::ReadRow(TPDObject *Obj)
{
    auto *a = static_cast<TpdTreeRightsAdd *>(Obj);
    a->SetParentId(FieldAsID(S("parent_id")));
    a->SetGroupId(FieldAsID(S("group_id")));
    a->SetCanRead(FieldAsString(S("r")));
    a->SetCanWrite(FieldAsString(S("w")));
}

void TSQLpdTreeRightsAdd::WriteParams(TPDObject *Obj)
{
    auto *a = static_cast<TpdTreeRightsAdd *>(Obj);
    SetParamID(S("parent_id"), a->ParentId());
    SetParamID(S("group_id"), a->GroupId());
    SetParamString(S("r"), a->CanRead());
    SetParamString(S("w"), a->CanWrite());
}

void TSQLpdTreeRightsAdd::OpenForRights(TObjectID RightsID)
{
    ClearParams();
    RunSQL(SelectSQL() + S(" where parent_id = ") + QString::number(RightsID), nullptr, S("CreateForRights"));
}

// ---- constants

TSQLpdConstants::TSQLpdConstants(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdConstants::staticMetaObject;
    MapProperty(c, S("Kod"), 0, 0, QString(), S("kod"));
    MapProperty(c, S("Indication"), 0, 0, QString(), S("indication"));
    MapProperty(c, S("UserID"), 0, 0, S("USER_GROUPS"), S("user_id"));
    MapProperty(c, S("Value"), 0, 0, QString(), S("fvalue"));
    MapProperty(c, S("IsEncoded"), 0, 0, QString(), S("is_encoded"));
    MapProperty(c, S("Owner"), 0, 0, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    SetSyncBeforeUse(true);
}

// Gives the user's own rows and the common ones together, so a kod present in both kinds comes
// twice and the reader has to choose between them.
void TSQLpdConstants::SelectForUser(TObjectID UserID)
{
    bindMapped(this, S("user_id"), qint64(UserID));
    RunSQL(SelectSQL() + S(" where user_id=:user_id or indication=0"), nullptr, S("SelectForUser"));
}

void TSQLpdConstants::SelectCommon() { RunSQL(SelectSQL() + S(" where indication=0"), nullptr, S("SelectCommon")); }

// Both sides are raised to upper case, so "Inc_Object_Id" finds a row stored as INC_OBJECT_ID.
// There is no fallback to the common value: a user without a row of his own gets an empty result.
void TSQLpdConstants::SelectUserByKod(const QString &Kod, TObjectID UserID)
{
    bindMapped(this, S("kod"), Kod.toUpper());
    bindMapped(this, S("user_id"), qint64(UserID));
    RunSQL(SelectSQL() + S(" where user_id=:user_id and upper(kod)=:kod"), nullptr, S("SelectUserByKod"));
}

// The test on indication is what keeps users' own rows of the same kod out of the result.
void TSQLpdConstants::SelectCommonByKod(const QString &Kod)
{
    bindMapped(this, S("kod"), Kod.toUpper());
    RunSQL(SelectSQL() + S(" where indication=0 and upper(kod)=:kod"), nullptr, S("SelectCommonByKod"));
}
