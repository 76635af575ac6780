#include "sys_functions.h"
#include "codepage.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "sys_constants.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QCoreApplication>
#include <cstdio>
#include <memory>

namespace {
bool g_developerMode = false;
TObjectID g_currentPdrID = 0;

// An odd multiplier and an offset make a one-to-one mapping of the byte codes.
constexpr unsigned kMul = 167, kMulInverse = 23, kAdd = 91;
static_assert((kMul * kMulInverse) % 256 == 1);

unsigned char scrambleByte(unsigned char b) { return static_cast<unsigned char>((b * kMul + kAdd) & 0xFF); }
unsigned char unscrambleByte(unsigned char b)
{
    return static_cast<unsigned char>(((b + 256u - kAdd) * kMulInverse) & 0xFF);
}

bool directMember(const QString &group)
{
    TpdUserGroup *u = LoginContext().User;
    return u && u->Groups()->FindByName(group) != nullptr;
}

const QString kDeveloperPassword = QStringLiteral("DEVELOPER_PASSWORD");

// The developer password is compared exactly, while the password hash ignores
// letter case: it hashes the password's bytes written in lower-case hex.
QString developerText(const QString &Password) { return QString::fromLatin1(Password.toUtf8().toHex()); }
} // namespace

bool IsAdministrator()
{
    if (directMember(SysGroups::Administrators))
        return true;
    // The developer mode is only ever on for members of ADMINISTRATORS.
    return g_developerMode && LoginContext().User &&
           LoginContext().User->IsMemberOfName(SysGroups::Administrators);
}

bool IsAccountant() { return directMember(SysGroups::Accountant); }
bool IsFRAdministrator() { return directMember(SysGroups::FRAdministrators); }
bool IsFRPowerUser() { return directMember(SysGroups::FRPowerUsers); }

bool IsTreeAdmin(TpdTree *Node)
{
    if (!Node)
        return false;
    return IsNodeTreeAdmin(LoginContext().Rights, Node);
}

bool DeveloperMode() { return g_developerMode; }

void SetDeveloperMode(bool On, const QString &Password)
{
    if (!On) {
        g_developerMode = false;
        return;
    }
    TpdUserGroup *u = LoginContext().User;
    if (!u || !u->IsMemberOfName(SysGroups::Administrators))
        throw EVeltraError(QStringLiteral("Режим разработчика доступен только администраторам."));
    if (MainSession()) {
        std::unique_ptr<TpdConstants> c(TpdConstants::CreateByKod(MainSession(), kDeveloperPassword));
        const QString stored = c->Value();
        if (!stored.isEmpty() && !VerifyPasswordHash(stored, developerText(Password)))
            throw EVeltraError(QStringLiteral("Неверный пароль."));
    }
    g_developerMode = true;
}

bool SetDeveloperPassword(const QString &Password)
{
    if (!MainSession())
        throw EVeltraError(QStringLiteral("SetDeveloperPassword: no main session"));
    std::unique_ptr<TpdConstantsList> l(TpdConstantsList::CreateCommon(MainSession()));
    const bool ok =
        l->SetValue(kDeveloperPassword, Password.isEmpty() ? QString() : HashPassword(developerText(Password)), 0, 0);
    if (ok)
        MainSession()->Commit();
    return ok;
}

void ResetDeveloperMode() { g_developerMode = false; }

TObjectID CurrentPdrID() { return g_currentPdrID; }
void SetCurrentPdrID(TObjectID ID) { g_currentPdrID = ID; }

void OutputMessage(const QString &Text)
{
    // A console run has no application object that can show windows.
    const bool console = !QCoreApplication::instance() ||
                         !QCoreApplication::instance()->inherits("QGuiApplication");
    if (console) {
        const QByteArray line = (Text + QLatin1Char('\n')).toLocal8Bit();
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    } else {
        ShowMessage(Text);
    }
}

QString ScrambleText(const QString &Text)
{
    const QByteArray bytes = toWin1251(Text);
    QString out;
    out.reserve(bytes.size() * 2);
    static const char digits[] = "0123456789ABCDEF";
    for (char ch : bytes) {
        const unsigned char s = scrambleByte(static_cast<unsigned char>(ch));
        out += QLatin1Char(digits[s >> 4]);
        out += QLatin1Char(digits[s & 0x0F]);
    }
    return out;
}

QString UnscrambleText(const QString &Text)
{
    const QString t = Text.toLower();
    QByteArray bytes;
    bytes.reserve(t.size() / 2);
    for (qsizetype i = 0; i + 1 < t.size(); i += 2) {
        bool ok = false;
        const unsigned v = t.mid(i, 2).toUInt(&ok, 16);
        bytes += static_cast<char>(unscrambleByte(static_cast<unsigned char>(ok ? v : 0)));
    }
    return fromWin1251(bytes);
}

namespace {
const QString kKeptMark = QStringLiteral("*");
} // namespace

QString KeptPassword(const QString &Password) { return kKeptMark + ScrambleText(Password); }

QString PasswordFromKept(const QString &Kept)
{
    return Kept.startsWith(kKeptMark) ? UnscrambleText(Kept.mid(kKeptMark.size())) : Kept;
}

bool IsPasswordInClear(const QString &Kept) { return !Kept.isEmpty() && !Kept.startsWith(kKeptMark); }
