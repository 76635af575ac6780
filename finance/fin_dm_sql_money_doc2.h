#pragma once
// Mappers of the allocation documents and their kinds (fin_money_doc, shared
// with the older money documents, each mapper keeping its own columns) and
// of the allocation lines (fin_money_doc_contract).
#include "fin_pd_money_doc2_kinds.h"
#include "flow_dm_sql_doc.h"

class TdmFinMoneyDoc2 : public TdmFlowDocCur3, public IdmFinMoneyDoc2
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinMoneyDoc2(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_money_doc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("money_doc_id"); }
    QString GetDocIdColumn() const override { return QStringLiteral("parent_doc_id"); }

    void OpenByDatWireTo(TDateTime DatTo) override;
    void OpenByKassirDoc(TObjectID KassirDocID) override;
    void OpenByKassirLine(TObjectID KassirLineID) override;
    void OpenNotInKassir(int TypeOpl, TObjectID KassaID, TObjectID CurrencyID, TDateTime DatTo) override;
    void OpenByPaidDoc(bool ByDocIDPay, TObjectID DocID, TObjectID FlowProcessInID) override;
    void OpenForSalary(TDateTime DatBeg, TDateTime DatEnd, const QList<TObjectID> &Articles, TObjectID OrgID,
                       TObjectID EmployesID) override;
};

class TdmFinMoneyDoc2Bank : public TdmFinMoneyDoc2
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinMoneyDoc2Bank(TDMSession *Session);
};

// A card-check document is a bank statement: it keeps its accounts too.
class TdmFinMoneyDoc2CrCheck : public TdmFinMoneyDoc2Bank
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinMoneyDoc2CrCheck(TDMSession *Session);
};

class TdmFinMoneyDoc2Transfer : public TdmFinMoneyDoc2
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinMoneyDoc2Transfer(TDMSession *Session);
};

// psum_nds of a conversion holds the arriving amount.
class TdmFinMoneyConv : public TdmFinMoneyDoc2
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinMoneyConv(TDMSession *Session);
};

class TdmFinMoneyLine2Org : public TdmFlowLineCur3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinMoneyLine2Org(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_money_doc_contract"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("money_doc_contract_id"); }
    void ReadRow(TPDObject *Obj) override;
};
