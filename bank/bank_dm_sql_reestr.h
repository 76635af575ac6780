/*
 * Combines the general document mapper with the register interface and names the table, the key
 * and the number and date columns it works on.
 */
#pragma once
// Mapper of the registers of payment requests (bank_reestr).
#include "bank_pd_reestr.h"
#include "flow_dm_sql_doc.h"

class TdmBankReestr : public TSQLpdFlowDoc3, public IdmBankReestr
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmBankReestr(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("bank_reestr"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("bank_reestr_id"); }
    QString GetNumColumn() const override { return QStringLiteral("num"); }
    QString GetDatColumn() const override { return QStringLiteral("dat"); }
    // Declaring this overload would hide the inherited ones of the same name; the using line below
    // keeps them callable.
    bool NumExists(TObjectID ExceptID, double Num) override;
    using TSQLpdFlowDoc3::NumExists;
};
