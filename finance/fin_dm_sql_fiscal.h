/*
 * Declares the mappers around the cash register and lets one of them play two parts. A check is a
 * document with its own lines, and at the same time a line of the cash report; TFinCheckAsLine
 * provides that second role. The rest mapper offers its locked change of sums through
 * IDMFiscalRest.
 */
#pragma once
// Mappers of the fiscal checks (fin_check), their lines (fin_check_line),
// the cash reports (fin_check_report), the register operations
// (fiscal_operations) and the register rests (FISCAL_REST).
#include "fin_pd_fiscal_ops.h"
#include "flow_dm_sql_doc.h"

// A cash report reads its checks as its lines: by the check's report column.
class TFinCheckAsLine : public IDMFlowLine
{
public:
    // Called through IDMFlowLine, DocID is the report's id, not a check's.
    void OpenByDocID(TObjectID DocID) override { OpenByReport(DocID); }
    virtual void OpenByReport(TObjectID ReportID) = 0;
};

// Both bases have an OpenByDocID. The using declaration makes a direct call on this class take the
// document's own one, while a call through IDMFlowLine ends in OpenByReport. Declaring the method
// here instead would hide the document's version.
class TdmFinCheck : public TdmFlowDocCur3, public TFinCheckAsLine
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinCheck(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_check"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_check_id"); }
    using TSQLpdFlowDoc3::OpenByDocID;
    void OpenByReport(TObjectID ReportID) override;
};

// The lines hang on the check by fin_check_id, which the constructor gives to the line base.
class TdmFinCheckLine : public TdmFlowLineCur3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinCheckLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_check_line"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_check_line_id"); }
};

class TdmFinCheckReport : public TdmFlowDocDatNum3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinCheckReport(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_check_report"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_check_report_id"); }
};

class TdmFiscalOperations : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFiscalOperations(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fiscal_operations"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fiscal_operations_id"); }
};

class TdmFiscalRest : public TSQLObject3, public IDMFiscalRest
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFiscalRest(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("FISCAL_REST"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("FISCAL_REST_ID"); }
    // Check the result: on false the rest is unchanged.
    bool AddToRest(TObjectID RestID, double PSumm, double PSummNde) override;
};
