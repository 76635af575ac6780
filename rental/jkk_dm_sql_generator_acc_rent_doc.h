/*
 * Declares the mapper of the rent-invoice generator, which tells its base the table, the key and
 * the columns of number and date.
 */
#pragma once
// Mapper of the rent-invoice generator.
#include "flow_dm_sql_doc.h"
#include "jkk_pd_generator_acc_rent_doc.h"

class TdmJkkGeneratorAccRentDoc : public TSQLpdFlowDoc3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmJkkGeneratorAccRentDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("jkk_generator_acc_rent_doc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("jkk_generator_acc_rent_doc_id"); }
    // Must name the column that the constructor maps to Num.
    QString GetNumColumn() const override { return QStringLiteral("Num"); }
    QString GetDatColumn() const override { return QStringLiteral("Dat"); }
};
