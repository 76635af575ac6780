#pragma once
// Mappers of the cashier reports (fin_kassir_doc) and their lines
// (fin_kassir_line). Every report query is scoped to the report's kind,
// currency and, under the settings KASSIR_USE_MOL and KASSIR_USE_ACC, its
// cashier or bank account.
#include "fin_pd_kassir_doc.h"
#include "flow_dm_sql_doc.h"

class TdmFinKassirDoc : public TdmFlowDocDatNum3, public IdmFinKassirDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinKassirDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_kassir_doc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_kassir_doc_id"); }

    bool NumExistsSQL(int Kind, double Num, TObjectID Account, TObjectID ID, TObjectID CurrencyID) override;
    double MaxNumSQL(int Kind, TObjectID ID, TObjectID CurrencyID, TObjectID Account) override;
    void OpenPrev(int Kind, bool ClosedOnly, TDateTime Date, TObjectID CurrencyID, TObjectID Account) override;
    void OpenNext(int Kind, bool ClosedOnly, TDateTime Date, TObjectID CurrencyID, TObjectID Account) override;
    void OpenCovering(int Kind, TDateTime Date, TObjectID CurrencyID, TObjectID Account) override;
    bool CountLater(int Kind, TDateTime Date, TObjectID CurrencyID, TObjectID Account) override;
    bool CountEarlierOpen(int Kind, TDateTime Date, TObjectID CurrencyID, TObjectID Account) override;
    bool CountOtherOpen(TObjectID ID) override;
    void OpenForExport(TDateTime DateTo, TDateTime DateFrom) override;
    QString ProcessFilter(int TreeID) override;

    // The scope of the account: "mol_id = n and " or "bank_acc_org_id = n
    // and " under its setting, else nothing.
    QString AccountCondition(int Kind, TObjectID Account);

private:
    QString date(TDateTime Value);
    QVariant scalar(const QString &SQL, const QString &Name);
};

class TdmFinKassirLine : public TdmFlowLineDatNum3, public IdmFinKassirLine
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinKassirLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_kassir_line"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_kassir_line_id"); }
    void OpenLastBefore(TDateTime Date, TObjectID CurrencyID, TObjectID MolID) override;
};
