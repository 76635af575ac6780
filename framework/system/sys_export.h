#pragma once
// Where imported records came from, and the number of the last export to each
// receiving organisation. The XML exchange writes both; a record that came in
// by import takes its provenance rows with it when it is deleted.
#include "fw_pd_list.h"
#include "fw_sql_object3.h"

class TDMSession;

class TpdSysExportFrom : public TPDObject
{
    Q_OBJECT
    V_STR(TableName)
    V_ID(IdFrom)
    V_ID(IdTo)
    V_STR(OrgKod)
    V_DATE(Dat)
    V_ID(Num)
    V_INT(RecType)
public:
    Q_INVOKABLE explicit TpdSysExportFrom(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    enum { rtDocument = 0, rtRefBook = 1 };
};

class TpdSysExportFromList : public TPDListT<TpdSysExportFrom>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdSysExportFromList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdSysExportTo : public TPDObject
{
    Q_OBJECT
    V_STR(OrgKod)
    V_ID(Num)
    V_DATETIME(Dat)
public:
    Q_INVOKABLE explicit TpdSysExportTo(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

class TpdSysExportToList : public TPDListT<TpdSysExportTo>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdSysExportToList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TdmSysExportFrom : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmSysExportFrom(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("sys_export_from"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("sys_export_from_id"); }
};

class TdmSysExportTo : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmSysExportTo(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("sys_export_to"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("sys_export_to_id"); }
};

// Called before a record is deleted: true when the deletion may go on. When the
// record (ID in TableName, RecType 0 a document, 1 a reference record) came in
// by import, the user is asked unless Silent; on yes, or when Silent, its
// provenance rows are deleted here, before the caller deletes the record.
bool ConfirmDeleteImported(TDMSession *Session, const QString &TableName, int RecType, bool Silent, TObjectID ID);
