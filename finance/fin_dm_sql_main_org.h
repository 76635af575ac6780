/*
 * Declares a mapper that adds to the generic one the table and key names and a check for an
 * organisation already in use.
 */
#pragma once
// Mapper of the own organisations.
#include "fin_pd_main_org.h"
#include "fw_sql_object3.h"

class TdmMainOrg : public TSQLObject3, public IDMMainOrg
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmMainOrg(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("main_org"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("main_org_id"); }
    bool OrgTaken(TObjectID OrgID, TObjectID ExceptID) override;
};
