/*
 * Gives penalty documents and lines their table and key names and offers ready selections through
 * two interfaces. The column mapping is set once, in the constructors. A caller then picks an Open
 * method instead of composing a whole query.
 */
#pragma once
// Mappers of the penalty documents (fin_money_fine_doc) and their lines
// (fin_money_fine_line).
#include "fin_pd_money_fine_doc.h"
#include "flow_dm_sql_doc.h"

class TdmFinMoneyFineDoc : public TdmFlowDocCur3, public IdmFinMoneyFineDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinMoneyFineDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_money_fine_doc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_money_fine_doc_id"); }
    void OpenByMode(int Mode, const QString &Condition) override;
    void OpenByDocId(TObjectID DocID) override;
};

class TdmFinMoneyFineLine : public TdmFlowLineCur3, public IdmFinMoneyFineLine
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinMoneyFineLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_money_fine_line"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_money_fine_line_id"); }
    void OpenFree() override;
    // The end of the range comes before its start; since both have the same type, swapped dates
    // compile and give an empty range.
    void OpenByOrgPeriod(TObjectID OrgID, TDateTime DatTo, TDateTime DatFrom) override;
};
