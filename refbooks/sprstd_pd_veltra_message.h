#pragma once
// Messages between users: a message to a user or a group, one recipient row
// per user it reaches (read when its date is set), and the simple message to
// a user by name.
#include "fw_pd_list.h"
#include "fw_props.h"
#include "sys_user_group.h"

class TpdVeltraMessage : public TPDObject
{
    Q_OBJECT
    V_DATETIME(Dat)
    V_DATETIME(DatReceive)
    V_DATETIME(DatProc)
    V_LINK_AS(TpdUserGroup, UserGet, UserGetId)
    V_STR(Info)
    V_STR(Content)
    V_INT(Gtype)
    V_INT(Sign)
    V_ID(StatusId)
    V_STR(FilePath)
public:
    Q_INVOKABLE explicit TpdVeltraMessage(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString GetRevision() const override { return QStringLiteral("$Revision:1.0$"); }
};

class TpdVeltraMessageRecipient : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdVeltraMessage, VeltraMessage, VeltraMessageId)
    V_LINK_AS(TpdUserGroup, UserRecipient, UserRecipientId)
    V_DATETIME(Dat)
    V_DATETIME(DatProc)
public:
    Q_INVOKABLE explicit TpdVeltraMessageRecipient(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString GetRevision() const override { return QStringLiteral("$Revision:1.0$"); }

    // The reader (the logged-in user) becomes the owner once the row is read.
    void Save() override;
};

class TpdUserMessage : public TPDObject
{
    Q_OBJECT
    V_STR(UserName)
    V_STR(Info)
    V_STR(Content)
    V_INT(Gtype)
public:
    Q_INVOKABLE explicit TpdUserMessage(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString GetRevision() const override { return QStringLiteral("$Revision:1.0$"); }
};

class TpdVeltraMessageList : public TPDListT<TpdVeltraMessage>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdVeltraMessageList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdVeltraMessageRecipientList : public TPDListT<TpdVeltraMessageRecipient>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdVeltraMessageRecipientList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// Recipient rows of message MessageID for the users its addressee reaches:
// the user itself, or every user of the group and of the groups under it,
// each once; deleted users and groups get none. Saved, not committed;
// answers the number of rows.
int AddMessageRecipients(TFWObject *Owner, TObjectID MessageID, TpdUserGroup *Addressee);

// Posts a message to a user or a group (an unknown one: to the user -1): the
// message, then a recipient row for each user it reaches, members of nested
// groups included, deleted users left out. Saved, not committed; answers the
// message's identifier.
TObjectID SendGroupMessage(TFWObject *Owner, const QString &Info, const QString &Content, int Gtype,
                           TObjectID UserGetId, TDateTime DatReceive, int Sign);
