/*
 * Declares the mappers of the small reference tables in two families. Those built on TdmBaseNsi
 * give table and key to its constructor and so have no GetTableName or GetKeyField here; those
 * built on TSQLObject3 override both. Three of them, for addresses, tasks and process kinds, also
 * implement an interface with one search each.
 */
#pragma once
// The mappers of the engine's small reference records: addresses, products,
// tasks, process kinds, process statuses, process-job links and the archive
// of prepared reports.
#include "flow_pd_address.h"
#include "flow_pd_process_status.h"
#include "flow_pd_process_update.h"
#include "flow_pd_reports.h"
#include "flow_pd_task.h"
#include "flow_pd_type.h"
#include "sprstd_dm_base_nsi.h"

class TdmFlowAddress : public TdmBaseNsi, public IDMFlowAddress
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFlowAddress(TDMSession *Session);
    // Ignores case but otherwise compares the whole address, not a part of it.
    void OpenByAdres(const QString &Adres) override;
};

class TdmFlowProgram : public TdmBaseNsi
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFlowProgram(TDMSession *Session);
};

class TdmTask : public TdmBaseNsi, public IDMTask
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmTask(TDMSession *Session);
    // Selects tasks through the rows that link them to the contact; a contact without such rows
    // gives an empty result.
    void OpenByContact(TObjectID ContactID) override;
};

class TdmFlowType : public TSQLObject3, public IDMFlowType
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFlowType(TDMSession *Session);
    // The same table name stands in the mapping of FlowTypeId in TSQLpdProcessIn, so a renamed
    // table has to be changed in both places.
    void GetTableName(QString &Name) const override { Name = QStringLiteral("flow_type"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("flow_type_id"); }
    void OpenByKod(double Kod) override;
};

// The statuses are the fixed numbers 1 to 6: rows are written with the
// number they are given.
class TSQLpdProcessStatus : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdProcessStatus(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("process_status"); }
    // This name is what ties a status to its fixed number, as the constructor maps only the status
    // name.
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("ID"); }
};

// Adds no search of its own; loading and saving come from TSQLObject3.
class TdmFlowProcessUpdate : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFlowProcessUpdate(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("flow_process_update"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("flow_process_update_id"); }
};

class TdmReports : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmReports(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("reports"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("report_id"); }
};
