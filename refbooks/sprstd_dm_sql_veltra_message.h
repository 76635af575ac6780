/*
 * Declares three mappers that share one pattern: the constructor maps the columns, and two
 * overrides supply the table and its key column. In each, the key is the table name followed by
 * "_id".
 */
#pragma once
// Mappers of messages, their recipient rows and the simple user messages.
#include "fw_sql_object3.h"
#include "sprstd_pd_veltra_message.h"

class TdmVeltraMessage : public TSQLObject3
{
    Q_OBJECT
public:
    // Invokable so that Qt's meta-object system can construct the mapper from a session.
    Q_INVOKABLE explicit TdmVeltraMessage(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("veltra_message"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("veltra_message_id"); }
};

class TdmVeltraMessageRecipient : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmVeltraMessageRecipient(TDMSession *Session);
    // The name is returned through the reference parameter, replacing whatever the caller's string
    // held.
    void GetTableName(QString &Name) const override { Name = QStringLiteral("veltra_message_recipient"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("veltra_message_recipient_id"); }
};

class TdmUserMessage : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmUserMessage(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("user_message"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("user_message_id"); }
};
