/*
 * Turns a connected session and a typed name and password into the program's login state, and
 * later changes or clears that state. LoginUser picks and checks the user; LoginAndSetUp and
 * LoadTaskTree then work on the main session it has set and read the rights, users, memberships
 * and task nodes. The shared state is the main session, LoginContext() and IDAllocation().
 * CheckSwitchPassword belongs before SwitchLoginUser, which checks no password itself.
 */
#include "sys_login.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "sys_constants.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <memory>

namespace {
// Session is gone when this throws, so a caller must not touch it, or a user object parented to
// it, afterwards. An error while disconnecting is swallowed, because otherwise it would replace
// the refusal text.
[[noreturn]] void refuse(TDMSession *Session, const QString &Text)
{
    try {
        Session->Disconnect();
    } catch (...) {
    }
    delete Session;
    throw EVeltraError(Text);
}

// An empty or non-numeric value gives 0, the result of a failed toLongLong; " 10 " gives 10.
qint64 commonNumber(TDMSession *Session, const QString &Kod)
{
    // Identifier settings are common to all users: a user's own row must not
    // switch one user to another identifier scheme.
    std::unique_ptr<TpdConstants> c(TpdConstants::CreateByKod(Session, Kod));
    return c->Value().trimmed().toLongLong();
}
} // namespace

// The order of the tests decides the text: a blocked user without a stored password gets
// kUserBlockedText, not kNoPasswordText.
QString LoginRefusal(TpdUserGroup *User)
{
    if (!User || !User->HasID() || User->IsGroup())
        return kLoginRefusedText;
    if (User->GType() == QLatin1String("8") || User->StatusIndex() != TpdUserGroup::stActive)
        return kUserBlockedText;
    if (User->Password().isEmpty())
        return kNoPasswordText;
    return QString();
}

void LoginUser(TDMSession *Session, const QString &UserName, const QString &Password)
{
    const QString loginText = UserName + QLatin1Char(' ') + Password;
    // Every row of that name is a candidate (an older database may hold two).
    TpdUserGroup *user = nullptr;
    // Used only when no stored password matches. With one active row lacking a password and
    // another holding a hash, the right password logs in the second row and a wrong one ends in
    // kNoPasswordText.
    TpdUserGroup *withoutPassword = nullptr;
    bool legacy = false, hashChecked = false;
    {
        std::unique_ptr<TpdUserGroupList> candidates(TPDListCreate<TpdUserGroupList>::Opened<IDMUserGroup>(
            Session, "IDMUserGroup", [&](IDMUserGroup *q) { q->OpenAllByName(UserName); }));
        for (int i = 0; i < candidates->Count() && !user; ++i) {
            TpdUserGroup *c = candidates->Items(i);
            if (c->Password().isEmpty()) {
                withoutPassword = withoutPassword ? withoutPassword : c;
                continue;
            }
            // Only a check against a hash counts as the full cost; after comparisons with older
            // forms alone, SpendPasswordCheck still runs below.
            hashChecked = hashChecked || IsPasswordHash(c->Password());
            const auto check = c->CheckPassword(Password);
            if (check == TpdUserGroup::pcWrong)
                continue;
            legacy = check == TpdUserGroup::pcLegacy;
            user = c;
        }
        if (!user && withoutPassword)
            user = withoutPassword;
        // The session owns it from here: freeing a refused session frees it too.
        if (user)
            user->SetParent(Session);
    }
    // An unknown name costs as much as a wrong password.
    if (!hashChecked)
        SpendPasswordCheck(loginText);
    // Nobody logs in with an empty password, whatever is stored.
    if (Password.isEmpty() && user && !user->Password().isEmpty())
        refuse(Session, kLoginRefusedText);
    const QString refusal = LoginRefusal(user);
    if (!refusal.isEmpty())
        refuse(Session, refusal);

    if (legacy) {
        user->SetPasswordText(Password);
        user->Save();
        Session->Commit();
    }

    // Must come before the assignments below, because it clears the login context and sets the
    // main session to null.
    Logout();
    ResetIDBlocks();
    SetMainSession(Session);
    Session->UserName = user->Name();
    LoginContext().User = user;
    IDAllocation().Increment = commonNumber(Session, QStringLiteral("INC_OBJECT_ID"));
}

bool CheckSwitchPassword(TpdUserGroup *User, const QString &Password)
{
    if (User->Password().isEmpty() || Password.isEmpty()) {
        SpendPasswordCheck(User->Name() + QLatin1Char(' ') + Password);
        return false;
    }
    const auto check = User->CheckPassword(Password);
    if (check == TpdUserGroup::pcLegacy) {
        User->SetPasswordText(Password);
        User->Save();
        User->Session()->Commit();
    }
    return check != TpdUserGroup::pcWrong;
}

// Uncommitted work of the main session is lost in the rollback. The rights and the task tree are
// not read again here; that is left to LoginAndSetUp and LoadTaskTree.
void SwitchLoginUser(TpdUserGroup *User)
{
    TDMSession *s = MainSession();
    if (!s || !User)
        throw EVeltraError(QStringLiteral("SwitchLoginUser: nobody is logged in"));
    // The user's object may come from a list that the context frees: keep a copy of its own.
    std::unique_ptr<TpdUserGroup> user(new TpdUserGroup(s));
    user->Load(User->GetID());
    LoginContext().Clear();
    ResetDeveloperMode();
    ResetIDBlocks();
    // The database account stays; only the program's user changes.
    s->Rollback();
    s->Disconnect();
    s->Connect();
    s->UserName = user->Name();
    LoginContext().User = user.release();
    IDAllocation().Increment = commonNumber(s, QStringLiteral("INC_OBJECT_ID"));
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
    // The context gets the root only after its subtree is loaded, so a failed load does not leave
    // a partly filled tree there.
    auto *root = new TpdTree(s);
    root->Load(-1);
    root->LoadSubtree();
    c.Root = root;
}

// A caller that still has to free the session must take MainSession() before this call, as the
// pointer is set to null here.
void Logout()
{
    LoginContext().Clear();
    ResetDeveloperMode();
    SetMainSession(nullptr);
}
