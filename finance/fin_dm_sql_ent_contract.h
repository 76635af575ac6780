/*
 * Ties contracts and agreed prices to their tables by answering what the base mappers ask about
 * table, key, number and date columns. The two contract searches are reached through
 * IDMFinEntContract, while the pricing mappers add no search of their own.
 */
#pragma once
// Mappers of the service contracts (fin_ent_contract) and of their agreed
// price rows (fin_agreement_pricing).
#include "fin_pd_ent_contract.h"
#include "flow_dm_sql_doc.h"

class TdmFinEntContract : public TSQLpdFlowDoc3, public IDMFinEntContract
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinEntContract(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_ent_contract"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_ent_contract_id"); }
    QString GetNumColumn() const override { return QStringLiteral("num"); }
    // A contract is dated by its start, so the base gets dat_beg wherever it asks for the
    // document's date column.
    QString GetDatColumn() const override { return QStringLiteral("dat_beg"); }

    void OpenLatestOther(const TFinEntContractParam &Param) override;
    void OpenInWorkPeriod(const QString &Filter) override;
};

class TdmFinEntAgreementPricing : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinEntAgreementPricing(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_agreement_pricing"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_agreement_pricing_id"); }
};

// Inherits the parent's table and key, so both classes address the same rows and differ only in
// their constructors.
class TdmFinEntAgreementPricingUslugi : public TdmFinEntAgreementPricing
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinEntAgreementPricingUslugi(TDMSession *Session);
};
