#pragma once
// Mapper of the payment orders (bank_pd_doc). The process status is written
// to two columns, status and status_id, with the same value.
#include "bank_pd_doc.h"
#include "flow_dm_sql_doc.h"

class TdmBankPdDoc : public TSQLpdFlowDoc3, public IdmBankPdDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmBankPdDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("bank_pd_doc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("pd_doc_id"); }
    QString GetNumColumn() const override { return QStringLiteral("num"); }
    QString GetDatColumn() const override { return QStringLiteral("dat"); }

    bool NumExists(const QString &Num, TObjectID ExceptID) override;
    using TSQLpdFlowDoc3::NumExists;
    void OpenByReestr(TObjectID ReestrID) override;
    // The work period on the order's date, with " 0=0 " as the extra condition.
    QString PeriodFilter();
};
