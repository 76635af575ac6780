/*
 * Keeps users and groups of users as one kind of record, resolves who belongs to whom, and makes
 * and checks the stored password forms. A record loads its direct lists on first use; the full
 * lists are built by walking the direct ones recursively, and they stay cached until ResetLists or
 * destruction. Membership rows are edited through their own list, which tests the whole membership
 * graph before it adds an edge. After such an edit, records that already hold loaded lists need
 * ResetLists to see it. Password text is the name, a space and the password, and it must be built
 * the same way for storing and checking.
 */
#include "sys_user_group.h"
#include "sys_admin.h"
#include "codepage.h"
#include "fw_dm_object.h"
#include "sys_functions.h"
#include "veltra_error.h"
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <memory>
#include <openssl/evp.h>

QStringList SysGroups::All()
{
    return {Everyone, Administrators, Accountant, FRAdministrators, FRPowerUsers};
}

// ---- password forms

QString EncodePassword(const QString &Text) { return ScrambleText(upperWin1251(Text)); }

namespace {
const QString kHashPrefix = QStringLiteral("pbkdf2-sha256");
// Used for new hashes only: verification reads the count from the stored text, so raising it
// leaves existing hashes valid.
constexpr int kIterations = 120000;
constexpr int kSaltBytes = 16;
// Unlike the iteration count and salt length, this is also required of stored hashes:
// VerifyPasswordHash refuses a key of another length, so changing it would invalidate those
// already saved.
constexpr int kKeyBytes = 32;

// Both hashing and checking go through here, so they derive from identical bytes. Upper-casing
// makes letter case irrelevant in the name and the password alike: "Ivan abc" and "IVAN ABC" give
// the same key.
QByteArray loginBytes(const QString &LoginText) { return toWin1251(upperWin1251(LoginText)); }

int g_derivations = 0;

QByteArray derive(const QByteArray &data, const QByteArray &salt, int iterations)
{
    // Counted before the derivation, so a failed one counts too, while a stored form rejected as
    // malformed adds nothing.
    ++g_derivations;
    // OpenSSL's derivation is three times quicker than Qt's for the same
    // parameters, and the login pays for one at every start.
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    // OpenSSL returns 1 on success. Anything else must throw, because the key buffer starts
    // uninitialized and its content would otherwise be taken for a key.
    if (PKCS5_PBKDF2_HMAC(data.constData(), int(data.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), kKeyBytes,
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        throw EVeltraError(QStringLiteral("Не удалось вычислить ключ пароля"));
    return key;
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differing bits pile up in diff and are never cleared: 0x41 against 0x43 leaves 0x02,
    // whatever the later bytes are. Only the length test above returns early.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}
} // namespace

QString HashPassword(const QString &LoginText)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // Fills the salt as 32-bit words, 16 / 4 = 4 of them. kSaltBytes must stay a multiple of 4, or
    // the last bytes would remain uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    const QByteArray key = derive(loginBytes(LoginText), salt, kIterations);
    return kHashPrefix + QLatin1Char('$') + QString::number(kIterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(key.toBase64());
}

// The "$" belongs to the test, so a scheme whose name merely begins with the same letters is not
// taken for this one.
bool IsPasswordHash(const QString &Stored) { return Stored.startsWith(kHashPrefix + QLatin1Char('$')); }

bool VerifyPasswordHash(const QString &Stored, const QString &LoginText)
{
    // The Base64 alphabet has no "$", so a well-formed value always splits into exactly four
    // parts: scheme, iterations, salt, key. Malformed input yields false rather than an exception.
    const QStringList parts = Stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != kHashPrefix)
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts.at(3).toLatin1());
    if (salt.isEmpty() || expected.size() != kKeyBytes)
        return false;
    return sameBytes(derive(loginBytes(LoginText), salt, iterations), expected);
}

void SpendPasswordCheck(const QString &LoginText)
{
    // A stored form that matches nothing, made without deriving a key itself.
    static const QString dummy = kHashPrefix + QLatin1Char('$') + QString::number(kIterations) + QLatin1Char('$') +
                                 QString::fromLatin1(QByteArray(kSaltBytes, '\x5a').toBase64()) + QLatin1Char('$') +
                                 QString::fromLatin1(QByteArray(kKeyBytes, '\0').toBase64());
    // The dummy has to be well formed in every part to get past the early returns and reach the
    // derivation, which is the cost wanted here. The result is dropped.
    VerifyPasswordHash(dummy, LoginText);
}

int PasswordKeyDerivations() { return g_derivations; }

// Depth-first search with an explicit stack. With rows 1 -> 2 and 2 -> 3, a search from 1 to 3
// pops 1, then 2, then 3 and returns true. From equal to To is true at once, even without rows.
bool MembershipReaches(const QMultiHash<TObjectID, TObjectID> &GroupMembers, TObjectID From, TObjectID To)
{
    QSet<TObjectID> seen;
    QList<TObjectID> stack{From};
    while (!stack.isEmpty()) {
        const TObjectID id = stack.takeLast();
        if (id == To)
            return true;
        // Stored rows may already contain a cycle or several routes to one group; skipping
        // identifiers already expanded guarantees that the loop ends.
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const auto members = GroupMembers.values(id);
        for (TObjectID m : members)
            stack << m;
    }
    return false;
}

// ---- TpdUserGroup

TpdUserGroup::TpdUserGroup(TFWObject *AOwner) : TPDObject(AOwner)
{
    m_GType = QStringLiteral("0"); // a user unless said otherwise
}

TpdUserGroup::~TpdUserGroup()
{
    // The session owns these lists, so they would outlive the record if not deleted here. If the
    // session has already destroyed one, its QPointer is null and the delete does nothing.
    delete m_members.data();
    delete m_groups.data();
    delete m_allMembers.data();
    delete m_allGroups.data();
}

// The caller gets an object even when Fetch finds no row, as its result is not examined here. If
// the query or the fetch throws, the half-made object is deleted first.
TpdUserGroup *TpdUserGroup::CreateByLogin(TFWObject *AOwner, const QString &Name, const QString &PasswordForm)
{
    auto *u = new TpdUserGroup(AOwner);
    try {
        auto *dm = dynamic_cast<IDMUserGroup *>(u->DMObject());
        if (!dm)
            throw EVeltraError(QStringLiteral("TpdUserGroup.CreateByLogin: the mapper has no IDMUserGroup"));
        dm->OpenByLogin(Name, PasswordForm);
        u->DMObject()->Fetch(u);
    } catch (...) {
        delete u;
        throw;
    }
    u->SetModified(false);
    return u;
}

void TpdUserGroup::SetName(const QString &v)
{
    // An empty name is refused only for an edit of an idle object; loading a stored row with an
    // empty name must not fail.
    if (v.isEmpty() && !Loading() && IsIdle())
        throw EVeltraError(QStringLiteral("Имя не может быть пустым!"));
    // Kept as written: lookups compare in upper case, and a group named in
    // other letters than a well-known one must stay another group.
    if (SetStrField(m_name, v) && !Loading())
        m_nameChanged = true;
}

void TpdUserGroup::Save()
{
    // Nobody could log in as a nameless user, nor find it by name afterwards.
    if (GetModified() && IsIdle() && !HasID() && m_name.trimmed().isEmpty())
        throw EVeltraError(QStringLiteral("Не введено имя пользователя или группы"));
    // The query for equal names runs only for new or renamed records, so saving other fields costs
    // no lookup. Deleted and blocked records are found as well, so their names remain taken.
    if (GetModified() && IsIdle() && (m_nameChanged || !HasID())) {
        std::unique_ptr<TpdUserGroupList> same(TPDListCreate<TpdUserGroupList>::Opened<IDMUserGroup>(
            Session(), "IDMUserGroup", [&](IDMUserGroup *q) { q->OpenAllByName(m_name); }));
        for (int i = 0; i < same->Count(); ++i)
            if (same->Items(i)->GetID() != GetID())
                throw EVeltraError(QStringLiteral("Имя ") + m_name + QStringLiteral(" уже занято."));
    }
    TPDObject::Save();
    // Reached only when the save did not throw; after a failure the flag stays set and the next
    // attempt checks the name again.
    m_nameChanged = false;
}

TPickObject *TpdUserGroup::Status()
{
    // The captions must stay in the order of stActive, stDeleted and stBlocked, because the index
    // of the chosen one is compared with those constants.
    if (!m_status)
        m_status = TPickObject::CreateByNames(
            this, {QStringLiteral("Активен"), QStringLiteral("Удален"), QStringLiteral("Заблокирован")});
    return m_status;
}

int TpdUserGroup::StatusIndex() { return Status()->ValueIndex(); }

QString TpdUserGroup::GTypeName() const
{
    if (m_GType == QLatin1String("0"))
        return QStringLiteral("Пользователь");
    if (m_GType == QLatin1String("1"))
        return QStringLiteral("Группа");
    return QString();
}

// Holds for blocked records as well as deleted ones: whatever is not active.
bool TpdUserGroup::IsDeleted() { return StatusIndex() != stActive; }

// Looks at direct groups only, whereas IsMemberOfName also follows groups within groups.
bool TpdUserGroup::IsAdmin() { return Groups()->FindByName(SysGroups::Administrators) != nullptr; }

TpdUserGroupList *TpdUserGroup::makeList()
{
    // The lists live in the session, not among the object's children, so that
    // saving the object never writes them.
    return TPDListCreate<TpdUserGroupList>::Empty(Session());
}

TpdUserGroupList *TpdUserGroup::Members()
{
    if (!m_members)
        m_members = TpdUserGroupList::CreateMembers(Session(), this);
    return m_members;
}

TpdUserGroupList *TpdUserGroup::Groups()
{
    if (!m_groups)
        m_groups = TpdUserGroupList::CreateGroupsOf(Session(), this);
    return m_groups;
}

// Appends copies depth-first, each group before the ones reached through it. If user U is in A and
// A is in B, the groups side gives A, B; if B is also in A, the walk meets A on the path U, A, B
// and skips it. Path holds only the current chain, so a group reached by two separate routes is
// appended twice.
void TpdUserGroup::collect(TpdUserGroupList *Target, bool GroupsSide, QList<TObjectID> &Path)
{
    // Path holds the chain being walked: a row already on it would close a
    // cycle, so the walk stops there instead of recursing without end.
    Path << GetID();
    TpdUserGroupList *direct = GroupsSide ? Groups() : Members();
    for (int i = 0; i < direct->Count(); ++i) {
        TpdUserGroup *g = direct->Items(i);
        if (Path.contains(g->GetID()))
            continue;
        Target->AppendCopy(g);
        g->collect(Target, GroupsSide, Path);
    }
    // Takes the record off the chain again, so that sibling branches may still pass through it.
    Path.removeLast();
}

TpdUserGroupList *TpdUserGroup::AllGroups()
{
    if (!m_allGroups) {
        auto *l = makeList();
        QList<TObjectID> path;
        try {
            collect(l, true, path);
        } catch (...) {
            delete l;
            throw;
        }
        // Cached only once the walk is complete: after an exception the pointer stays null and the
        // next call starts afresh, never seeing a partial list.
        m_allGroups = l;
    }
    return m_allGroups;
}

TpdUserGroupList *TpdUserGroup::AllMembers()
{
    if (!m_allMembers) {
        auto *l = makeList();
        QList<TObjectID> path;
        try {
            collect(l, false, path);
        } catch (...) {
            delete l;
            throw;
        }
        m_allMembers = l;
    }
    return m_allMembers;
}

void TpdUserGroup::ResetLists()
{
    // Deleting a list clears its QPointer, which makes the next accessor load it again. Pointers
    // to these lists or their items obtained earlier become invalid.
    delete m_members.data();
    delete m_groups.data();
    delete m_allMembers.data();
    delete m_allGroups.data();
}

bool TpdUserGroup::IsMemberOf(TpdUserGroup *Group)
{
    // A null group gives false. A record is never a member of itself here, since its own
    // identifier opens the path in collect and is therefore skipped.
    if (!Group)
        return false;
    const TObjectID target = Group->GetID();
    TpdUserGroupList *all = AllGroups();
    for (int i = 0; i < all->Count(); ++i)
        if (all->Items(i)->GetID() == target)
            return true;
    return false;
}

bool TpdUserGroup::IsMemberOfName(const QString &GroupName)
{
    return AllGroups()->FindByName(GroupName) != nullptr;
}

QString TpdUserGroup::ServerPassStored() const
{
    return m_serverPass.isEmpty() ? QString() : QStringLiteral("~") + ScrambleText(m_serverPass);
}

void TpdUserGroup::SetServerPassStored(const QString &v)
{
    // Accepts "~" followed by whole pairs of hex digits: "~4A6F" is unscrambled without its "~",
    // while "~4A6" has an odd digit and is kept as plain text.
    static const QRegularExpression scrambled(QStringLiteral("^~([0-9A-Fa-f]{2})+$"));
    SetServerPass(scrambled.match(v).hasMatch() ? UnscrambleText(v.mid(1)) : v);
}

void TpdUserGroup::SetPasswordText(const QString &Plain)
{
    // The name is part of the hashed text, so set the name first; a hash made under one name does
    // not verify under another, letter case aside.
    SetPassword(HashPassword(m_name + QLatin1Char(' ') + Plain));
}

TpdUserGroup::TPasswordCheck TpdUserGroup::CheckPassword(const QString &Plain) const
{
    const QString login = m_name + QLatin1Char(' ') + Plain;
    // A record without a stored password accepts nothing, not even an empty typed one.
    if (m_Password.isEmpty())
        return pcWrong;
    if (IsPasswordHash(m_Password))
        return VerifyPasswordHash(m_Password, login) ? pcHash : pcWrong;
    // The older form has no salt, so the typed text is encoded again and compared directly. The
    // separate result lets a caller tell which form matched.
    return m_Password == EncodePassword(login) ? pcLegacy : pcWrong;
}

void TpdUserGroup::Delete()
{
    // The built-in groups and administrator exist in every database.
    if (GetID() == -1 || GetID() == -2 || GetID() == -3)
        throw EVeltraError(kSystemRecordsText);
    // Users and groups stay in the database: deleting only marks them.
    Status()->SetValueIndex(stDeleted);
    Save();
}

bool TpdUserGroup::LoadByKodValue(const QVariant &Value)
{
    auto *dm = dynamic_cast<IDMUserGroup *>(DMObject());
    if (!dm)
        return false;
    // The key value of this record kind is its name, matching GetKodValue.
    dm->OpenByName(Value.toString());
    const bool found = DMObject()->Fetch(this);
    SetModified(false);
    return found;
}

// Gives a strict order, with 0 only for equal kind, name and identifier. A group "Z" precedes a
// user "A", and "B" precedes "a" because the comparison goes by character code.
int TpdUserGroup::CompareForSort(TpdUserGroup *A, TpdUserGroup *B)
{
    const bool ga = A->IsGroup(), gb = B->IsGroup();
    if (ga != gb)
        return ga ? -1 : 1;
    const int c = A->Name().compare(B->Name(), Qt::CaseSensitive);
    if (c != 0)
        return c < 0 ? -1 : 1;
    if (A->GetID() != B->GetID())
        return A->GetID() < B->GetID() ? -1 : 1;
    return 0;
}

// ---- TpdUserGroupList

TpdUserGroupList *TpdUserGroupList::open(TFWObject *AOwner, const std::function<void(IDMUserGroup *)> &Query)
{
    return TPDListCreate<TpdUserGroupList>::Opened<IDMUserGroup>(AOwner, "IDMUserGroup", Query);
}

TpdUserGroupList *TpdUserGroupList::CreateMembers(TFWObject *AOwner, TpdUserGroup *Group)
{
    return open(AOwner, [Group](IDMUserGroup *q) { q->OpenMembersOf(Group); });
}

TpdUserGroupList *TpdUserGroupList::CreateGroupsOf(TFWObject *AOwner, TpdUserGroup *UserOrGroup)
{
    return open(AOwner, [UserOrGroup](IDMUserGroup *q) { q->OpenGroupsOf(UserOrGroup); });
}

TpdUserGroupList *TpdUserGroupList::CreateByType(TFWObject *AOwner, int Type)
{
    return open(AOwner, [Type](IDMUserGroup *q) { q->OpenByType(Type); });
}

TpdUserGroupList *TpdUserGroupList::CreateAllButBlocked(TFWObject *AOwner)
{
    return open(AOwner, [](IDMUserGroup *q) { q->OpenAllUsers(); });
}

void TpdUserGroupList::Sort()
{
    // Works on a copy of the child list and hands the finished order back; the casts rely on every
    // child being a TpdUserGroup.
    QList<TFWObject *> order = ChildList();
    std::stable_sort(order.begin(), order.end(), [](TFWObject *a, TFWObject *b) {
        return TpdUserGroup::CompareForSort(static_cast<TpdUserGroup *>(a), static_cast<TpdUserGroup *>(b)) < 0;
    });
    reorderChildren(order);
}

TpdUserGroup *TpdUserGroupList::FindByName(const QString &Name)
{
    // Exact, case-sensitive match, unlike the upper-case lookup in Save: "Administrators" is not
    // found as "ADMINISTRATORS".
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Name() == Name)
            return Items(i);
    return nullptr;
}

TpdUserGroup *TpdUserGroupList::FindByID(TObjectID ID)
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->GetID() == ID)
            return Items(i);
    return nullptr;
}

TpdUserGroup *TpdUserGroupList::AppendCopy(TpdUserGroup *Source)
{
    auto *c = new TpdUserGroup(this);
    {
        // While the guard lives the setters run in loading mode, so SetName accepts an empty name
        // and does not mark the copy as renamed. The block ends before the modified flags are
        // cleared.
        TPDLoadingGuard g(c);
        c->SetID(Source->GetID());
        c->SetOwner(Source->GetOwner());
        c->SetChangeTime(Source->GetChangeTime());
        c->SetLoginTime(Source->LoginTime());
        c->SetName(Source->Name());
        c->SetPassword(Source->Password());
        c->SetGType(Source->GType());
        c->Status()->SetValueIndex(Source->StatusIndex());
        c->SetDescription(Source->Description());
        c->SetMolID(Source->MolID());
        c->SetCanChangePass(Source->CanChangePass());
        c->SetServerLogin(Source->ServerLogin());
        c->SetServerPass(Source->ServerPass());
    }
    c->SetModified(false);
    TFWObject::SetModified(false);
    return c;
}

// ---- membership

TpdUserGroupMember::~TpdUserGroupMember()
{
    delete m_group;
    delete m_member;
}

TpdUserGroupMemberList *TpdUserGroupMemberList::CreateForUserOrGroup(TFWObject *AOwner, TpdUserGroup *UserOrGroup)
{
    return TPDListCreate<TpdUserGroupMemberList>::Opened<IDMUserGroupMember>(
        AOwner, "IDMUserGroupMember", [&](IDMUserGroupMember *q) { q->OpenForUserOrGroup(UserOrGroup); });
}

bool TpdUserGroupMemberList::FindMembership(TObjectID MemberID, TObjectID GroupID)
{
    for (int i = 0; i < Count(); ++i) {
        TpdUserGroupMember *m = Items(i);
        if (m->MemberID() == MemberID && m->GroupID() == GroupID) {
            // RemoveMember depends on this: DeleteCurrent acts on the row made current here. When
            // nothing matches, the current row is left as it was.
            SetCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void TpdUserGroupMemberList::AddMember(TpdUserGroup *Group, TpdUserGroup *Member, bool SaveNow)
{
    // An existing membership is left alone, without an error and without saving, even when SaveNow
    // is set.
    if (FindMembership(Member->GetID(), Group->GetID()))
        return;
    // The saved rows and this list's unsaved ones: a new row that lets the
    // member reach the group again would close a cycle.
    QMultiHash<TObjectID, TObjectID> edges;
    {
        std::unique_ptr<TpdUserGroupMemberList> saved(TPDListCreate<TpdUserGroupMemberList>::All(Session()));
        for (int i = 0; i < saved->Count(); ++i)
            edges.insert(saved->Items(i)->GroupID(), saved->Items(i)->MemberID());
        // Rows present in both sources appear twice in edges, which does not affect the search.
        for (int i = 0; i < Count(); ++i)
            edges.insert(Items(i)->GroupID(), Items(i)->MemberID());
    }
    // Asks whether the member already leads to the group. If group 10 contains 20, adding 10 to 20
    // searches from 10, finds 20 and is refused. Adding a group to itself is refused because the
    // search starts at its target.
    if (MembershipReaches(edges, Member->GetID(), Group->GetID()))
        throw EVeltraError(QStringLiteral("Группа \"%1\" не может входить сама в себя, ни прямо, ни через другие группы.")
                               .arg(Group->Name()));
    TpdUserGroupMember *m = New();
    m->SetGroupID(Group->GetID());
    m->SetMemberID(Member->GetID());
    // Saves the new row alone; RemoveMember with SaveNow saves the whole list, including other
    // pending changes.
    if (SaveNow)
        m->Save();
}

void TpdUserGroupMemberList::RemoveMember(TpdUserGroup *Group, TpdUserGroup *Member, bool SaveNow)
{
    if (!FindMembership(Member->GetID(), Group->GetID()))
        return;
    DeleteCurrent();
    if (SaveNow)
        Save();
}
