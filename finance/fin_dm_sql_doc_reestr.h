/*
 * Declares the mapper that tells its flow document base which table, key, number column and date
 * column a register uses.
 */
#pragma once
// Mapper of the registers of finance-document exports (fin_doc_reestr).
#include "fin_pd_doc_reestr.h"
#include "flow_dm_sql_doc.h"

class TdmFinDocReestr : public TSQLpdFlowDoc3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinDocReestr(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_doc_reestr"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("doc_reestr_id"); }
    // Must name the column that the constructor maps to Num.
    QString GetNumColumn() const override { return QStringLiteral("Num"); }
    QString GetDatColumn() const override { return QStringLiteral("Dat"); }
};
