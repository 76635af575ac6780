/*
 * Declares two mappers that turn database rows into money documents and their contract lines.
 * Callers use them through the Idm interfaces, while the SQL base classes supply the query and row
 * handling on top of the table, key and column names given here. The document mapper also answers
 * questions about balances and numbers, which return plain values instead of rows.
 */
#pragma once
// Mappers of the older money documents (fin_money_doc, shared with the
// allocation documents, which map their own columns of it) and of their
// contract lines (fin_money_doc_contract, shared with the allocation lines).
#include "fin_pd_money_doc.h"
#include "flow_dm_sql_doc.h"

class TdmFinMoneyDoc : public TSQLpdFlowDoc3, public IdmFinMoneyDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinMoneyDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_money_doc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("money_doc_id"); }
    // Names the posting date, not the document's own dat, as the date column for the base class.
    QString GetDatColumn() const override { return QStringLiteral("dat_wire"); }
    QString GetNumColumn() const override { return QStringLiteral("num"); }

    void OpenByFilterTree(const QString &Filter, int TreeNum) override;
    // The Before methods stop ahead of Date and the SameDay methods cover Date up to a document
    // id, so the balance just before a document is the sum of both.
    double BankAccRestBefore(TDateTime Date, TObjectID BankAccId) override;
    double MolRestBefore(TDateTime Date, TObjectID MolId, TObjectID CurrencyId) override;
    double MolRestSameDay(TDateTime Date, TObjectID MolId, TObjectID CurrencyId, TObjectID DocId) override;
    double BankAccRestSameDay(TDateTime Date, TObjectID BankAccId, TObjectID DocId) override;
    bool HasBalanceFrom(TDateTime Date) override;
    int NextNumByProcess(const QString &Kod) override;
    bool IsNumUnique(double Num, TObjectID DocId) override;
    void OpenByNum(double Num) override;
    void OpenExportedInPeriod(TDateTime DateFrom, TDateTime DateTo) override;
    void OpenByDocRem(TObjectID DocId) override;
    void OpenForActSverki(TObjectID OrgId, TObjectID ContractId) override;

private:
    QString date(TDateTime Value) const;
    // psum_in - psum_out of the holdings' rows that Condition picks, every
    // group of the rest query counted.
    double rest(const QString &Condition);
    // Holding is a condition on alias l without a leading "and"; the date limits are appended to
    // it.
    double restBefore(TDateTime Date, const QString &Holding);
    // An invalid QVariant when the query has no row.
    QVariant scalar(const QString &SQL, const QString &Name);
};

class TdmFinMoneyDocContract : public TSQLObject3, public IdmFinMoneyDocContract
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinMoneyDocContract(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_money_doc_contract"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("money_doc_contract_id"); }
    // Extends the base read so that the line also runs RememberStored.
    void ReadRow(TPDObject *Obj) override;

    void OpenByMoneyDoc(TObjectID DocId) override;
    void OpenByMoneyOborot(TObjectID OborotId) override;
    void OpenForActSverki(TObjectID OrgId, TObjectID ContractId, TDateTime DateFrom, TDateTime DateTo) override;
    void OpenInWorkPeriod() override;
};
