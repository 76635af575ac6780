#include "sys_login.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "sys_constants.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "veltra_error.h"
#include <memory>

namespace {
[[noreturn]] void refuse(TDMSession *Session, const QString &Text)
{
    try {
        Session->Disconnect();
    } catch (...) {
    }
    delete Session;
    throw EVeltraError(Text);
}

qint64 commonNumber(TDMSession *Session, const QString &Kod)
{
    // Identifier settings are common to all users: a user's own row must not
    // switch one user to another identifier scheme.
    std::unique_ptr<TpdConstants> c(TpdConstants::CreateByKod(Session, Kod));
    return c->Value().trimmed().toLongLong();
}
} // namespace

void LoginUser(TDMSession *Session, const QString &UserName, const QString &Password)
{
    // Every row of that name is a candidate (a deleted user and a new one may share it).
    TpdUserGroup *user = nullptr;
    bool legacy = false;
    {
        std::unique_ptr<TpdUserGroupList> candidates(TPDListCreate<TpdUserGroupList>::Opened<IDMUserGroup>(
            Session, "IDMUserGroup", [&](IDMUserGroup *q) { q->OpenAllByName(UserName); }));
        for (int i = 0; i < candidates->Count() && !user; ++i) {
            TpdUserGroup *c = candidates->Items(i);
            const auto check = c->CheckPassword(Password);
            if (check == TpdUserGroup::pcWrong)
                continue;
            legacy = check == TpdUserGroup::pcLegacy;
            user = c;
            // The session owns it from here: freeing a refused session frees it too.
            user->SetParent(Session);
        }
    }
    if (!user || user->IsGroup())
        refuse(Session, kLoginRefusedText);
    if (user->GType() == QLatin1String("8") || user->StatusIndex() != TpdUserGroup::stActive)
        refuse(Session, kUserBlockedText);

    if (legacy) {
        user->SetPasswordText(Password);
        user->Save();
        Session->Commit();
    }

    Logout();
    SetMainSession(Session);
    Session->UserName = user->Name();
    LoginContext().User = user;
    IDAllocation().Increment = commonNumber(Session, QStringLiteral("INC_OBJECT_ID"));
}

void LoginAndSetUp()
{
    TDMSession *s = MainSession();
    TLoginContext &c = LoginContext();
    if (!s || !c.User)
        throw EVeltraError(QStringLiteral("LoginAndSetUp: nobody is logged in"));
    IDAllocation().Mode = int(commonNumber(s, QStringLiteral("USE_SEPARETE_ID")));
    delete c.Rights.data();
    delete c.AllRightsAdd.data();
    c.Rights = TpdTreeRightsList::CreateForGroup(s, c.User);
    c.AllRightsAdd = TPDListCreate<TpdTreeRightsAddList>::All(s);
}

void LoadTaskTree()
{
    TDMSession *s = MainSession();
    if (!s)
        throw EVeltraError(QStringLiteral("LoadTaskTree: no main session"));
    TLoginContext &c = LoginContext();
    delete c.AllUsers.data();
    delete c.AllMembers.data();
    delete c.Root.data();
    c.AllUsers = TPDListCreate<TpdUserGroupList>::All(s);
    c.AllMembers = TPDListCreate<TpdUserGroupMemberList>::All(s);
    auto *root = new TpdTree(s);
    root->Load(-1);
    root->Children();
    c.Root = root;
}

void Logout()
{
    LoginContext().Clear();
    ResetDeveloperMode();
    SetMainSession(nullptr);
}
