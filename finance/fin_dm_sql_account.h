#pragma once
// Mappers of the received and issued invoices (fin_account) and their lines
// (fin_account_line).
#include "fin_pd_account.h"
#include "flow_dm_sql_doc.h"

class TdmFinAccount : public TdmFlowDocCur3, public IdmFinAccount
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinAccount(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_account"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("acc_id"); }
    QString GetProcessColumn() const override { return QStringLiteral("process_in_id"); }
    // The number users see and check for uniqueness is the printed one,
    // within the posting dates.
    QString GetNumColumn() const override { return QStringLiteral("num_reg"); }
    QString GetDatColumn() const override { return QStringLiteral("dat_wire"); }
    void OpenForExport(TDateTime DatFrom, TDateTime DatTo) override;
};

class TdmFinAccountSale : public TdmFinAccount
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinAccountSale(TDMSession *Session);
    // Issued invoices are found by the pro-forma they came from.
    QString GetDocIdColumn() const override { return QStringLiteral("fin_proforma_id"); }
};

class TdmFinAccountLine : public TdmFlowLineCur3, public IdmFinAccountLine
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinAccountLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_account_line"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("acc_line_id"); }
    void OpenByAccId(TObjectID AccId) override { OpenByDocID(AccId); }
};
