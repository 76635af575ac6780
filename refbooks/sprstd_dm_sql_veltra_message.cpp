/*
 * Maps three message classes to their tables, each in its constructor. Recipient rows point to
 * their message through VeltraMessageId and carry dates of their own, while user messages stand
 * apart and hold a user name as text. Each constructor ends with mapStamps, which adds the owner
 * and change-time columns.
 */
#include "sprstd_dm_sql_veltra_message.h"

namespace {
// The unnamed namespace keeps this helper local, so it can differ from a function of the same name
// elsewhere. Column and size are fixed here.
void mapStamps(TSQLObject3 *m, const QMetaObject *c)
{
    m->MapProperty(c, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("Owner"));
    m->MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
}
} // namespace

TdmVeltraMessage::TdmVeltraMessage(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdVeltraMessage::staticMetaObject;
    MapProperty(c, QStringLiteral("Dat"), 0, 0, QString(), QStringLiteral("Dat"));
    MapProperty(c, QStringLiteral("DatReceive"), 0, 0, QString(), QStringLiteral("dat_receive"));
    MapProperty(c, QStringLiteral("DatProc"), 0, 0, QString(), QStringLiteral("dat_proc"));
    MapProperty(c, QStringLiteral("UserGetId"), 0, 0, QStringLiteral("USER_GROUPS"), QStringLiteral("user_get_id"));
    MapProperty(c, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
    // Holds up to 2000, against 250 for the Content of TdmUserMessage, so a text that fits here
    // may not fit there.
    MapProperty(c, QStringLiteral("Content"), 0, 2000, QString(), QStringLiteral("Content"));
    MapProperty(c, QStringLiteral("Gtype"), 0, 18, QString(), QStringLiteral("gtype"));
    MapProperty(c, QStringLiteral("Sign"), 0, 18, QString(), QStringLiteral("sign"));
    // Mapped without a linked table, unlike UserGetId above.
    MapProperty(c, QStringLiteral("StatusId"), 0, 0, QString(), QStringLiteral("status_id"));
    MapProperty(c, QStringLiteral("FilePath"), 0, 250, QString(), QStringLiteral("file_path"));
    mapStamps(this, c);
}

TdmVeltraMessageRecipient::TdmVeltraMessageRecipient(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdVeltraMessageRecipient::staticMetaObject;
    // Several recipient rows can name the same message, each with its own DatProc.
    MapProperty(c, QStringLiteral("VeltraMessageId"), 0, 0, QStringLiteral("VELTRA_MESSAGE"),
                QStringLiteral("veltra_message_id"));
    MapProperty(c, QStringLiteral("UserRecipientId"), 0, 0, QStringLiteral("USER_GROUPS"),
                QStringLiteral("user_recipient_id"));
    MapProperty(c, QStringLiteral("Dat"), 0, 0, QString(), QStringLiteral("Dat"));
    MapProperty(c, QStringLiteral("DatProc"), 0, 0, QString(), QStringLiteral("dat_proc"));
    mapStamps(this, c);
}

TdmUserMessage::TdmUserMessage(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdUserMessage::staticMetaObject;
    MapProperty(c, QStringLiteral("UserName"), 0, 250, QString(), QStringLiteral("user_name"));
    MapProperty(c, QStringLiteral("Info"), 0, 100, QString(), QStringLiteral("info"));
    MapProperty(c, QStringLiteral("Content"), 0, 250, QString(), QStringLiteral("Content"));
    // The size is 1 here but 18 for the Gtype of TdmVeltraMessage.
    MapProperty(c, QStringLiteral("Gtype"), 0, 1, QString(), QStringLiteral("gtype"));
    mapStamps(this, c);
}
