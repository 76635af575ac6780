/*
 * Declares one mapper class for each table of the pattern and monitor part. Each builds on
 * TSQLObject3, which runs the statements, and tells it the table and key through GetTableName and
 * GetKeyField. All but TdmFlowLink also implement an IDM interface, whose searches they override.
 * An Open method returns nothing: the caller reads the rows from the mapper afterwards.
 */
#pragma once
// The mappers of business objects, patterns, pattern objects, links, monitor
// lines and monitors. Names and class names reach the statements only as
// bound values; identifiers, states and dates are written by the program.
#include "flow_pd_pattern.h"
#include "fw_sql_object3.h"

class TdmFlowObject : public TSQLObject3, public IDMFlowObject
{
    Q_OBJECT
public:
    // Q_INVOKABLE lets Qt's meta-object system create the mapper with a session as its argument; a
    // changed parameter list would break such creation without a compile error.
    Q_INVOKABLE explicit TdmFlowObject(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("flow_object"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("flow_object_id"); }
    void OpenForClass(const QString &ClassName) override;
    void OpenByName(const QString &Name) override;
};

class TdmFlowPattern : public TSQLObject3, public IDMFlowByName
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFlowPattern(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("flow_pattern"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("flow_pattern_id"); }
    void OpenByName(const QString &Name) override;
};

class TdmFlowPatternObject : public TSQLObject3, public IDMFlowPatternObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFlowPatternObject(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("flow_pattern_object"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("flow_pattern_object_id"); }
    // Expects the list with its brackets, ready to follow "in".
    void OpenByIDs(const QString &IDList) override;
};

class TdmFlowLink : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFlowLink(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("flow_link"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("flow_link_id"); }
};

class TdmFlowMonitorLine : public TSQLObject3, public IDMFlowMonitorLine
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFlowMonitorLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("flow_monitor_line"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("flow_monitor_line_id"); }
    void OpenByName(const QString &Name) override;
    void OpenByFlowObject(int Status, TObjectID FlowObjectID, TObjectID ExcludeLineID) override;
    // Runs OpenByFlowObject on this same mapper, so whatever result it held before is replaced and
    // the new one is finished on return.
    int CountByFlowObject(int Status, TObjectID FlowObjectID, TObjectID ExcludeLineID) override;
    // Mode 0 leaves out lines of status 2 and mode 1 takes only those; the period set on the
    // mapper narrows both.
    void OpenByState(int Mode) override;
};

class TdmFlowMonitor : public TSQLObject3, public IDMFlowByName
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFlowMonitor(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("flow_monitor"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("flow_monitor_id"); }
    void OpenByName(const QString &Name) override;
};
