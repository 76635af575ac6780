#pragma once
// The mappers of the export queue, the export and import logs and the import
// rows of the exchange database.
#include "flow_pd_export.h"
#include "fw_sql_object3.h"

class TSQLpdExport : public TSQLObject3, public IDMExport
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdExport(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("flow_export"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("id"); }
    void OpenByDocID(TObjectID DocID) override;
    void DeleteByDocID(TObjectID DocID) override;
};

class TdmFlowExportLog : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFlowExportLog(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("flow_export_log"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("id"); }
};

// The import rows of the exchange database, whose table the exchange
// database brings: no table check. Texts are written without trailing
// blanks, cut to the columns' 250 characters, and no document as NULL.
class TSQLpdImport : public TSQLObject2
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdImport(TDMSession *Session) : TSQLObject2(Session) {}
    void GetTableName(QString &Name) const override { Name = QStringLiteral("flow_import"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("ID"); }
    void ReadRow(TPDObject *Obj) override;
    void WriteParams(TPDObject *Obj) override;
};

class TSQLpdImportLog : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdImportLog(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("flow_import_log"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("id"); }
};
