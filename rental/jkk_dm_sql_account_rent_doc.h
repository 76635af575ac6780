/*
 * Declares the classes that give the inherited mapping code its table, key and columns for rent
 * invoices. The invoice mapper also implements IdmJkkAccountRentDoc, so its selection can be
 * called through that interface.
 */
#pragma once
// Mappers of the rent invoice and its lines.
#include "flow_dm_sql_doc.h"
#include "jkk_pd_account_rent_doc.h"

class TdmJkkAccountRentDoc : public TdmFlowDocDatNum3, public IdmJkkAccountRentDoc
{
    Q_OBJECT
public:
    // Q_INVOKABLE lets Qt's meta-object create the mapper at run time.
    Q_INVOKABLE explicit TdmJkkAccountRentDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("jkk_account_rent_doc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("jkk_account_rent_doc_id"); }
    void OpenNotInWorkByOrg(TObjectID OrgID) override;
};

class TdmJkkAccountRentLine : public TdmFlowLineDatNum3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmJkkAccountRentLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("jkk_account_rent_line"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("jkk_account_rent_line_id"); }
};
