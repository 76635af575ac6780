/*
 * Binds pro-forma invoices and their lines to their tables. Invoices carry the selections; the
 * line class declares none. Its constructor instead tells the base which column links a line to
 * its invoice.
 */
#pragma once
// Mappers of the pro-forma invoices (fin_proforma) and their lines
// (fin_proforma_line).
#include "fin_pd_proforma.h"
#include "flow_dm_sql_doc.h"

class TdmFinProforma : public TdmFlowDocSum3, public IdmFinProforma
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinProforma(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_proforma"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_proforma_id"); }
    void OpenAllProformas() override;
    void OpenByMoneyControl(TObjectID MoneyControlID) override;
    // An invoice without a money control record is not found here, even if its own organisation
    // matches.
    void OpenOnBalanceByOrg(TObjectID OrgID) override;
};

class TdmFinProformaLine : public TdmFlowLineSumNde3Kol
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinProformaLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_proforma_line"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_proforma_line_id"); }
};
