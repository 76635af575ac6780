#pragma once
// The finance document: a currency document of the flow engine with the
// counterparty, the contract, a free text, a parent document and the debt
// record it raises when it closes. The base of finance documents of other
// modules (the rent cost invoice); only its descendants are stored, each in
// a table of its own.
#include "fin_pd_contract.h"
#include "fin_pd_money_control.h"
#include "flow_pd_doc_cur.h"

class IdmFinDoc
{
public:
    virtual ~IdmFinDoc() = default;
    // The documents of an organisation in a currency that are no longer in work.
    virtual void OpenByOrgCurrency(TObjectID OrgId, TObjectID CurrencyId) = 0;
};

class TpdFinDoc : public TpdFlowDocCur
{
    Q_OBJECT
    V_LINK_AS(TpdOrg, Org, OrgId)
    V_LINK_AS(TpdContract, Contract, ContractId)
    V_STR(Info)
    V_ID(ParentId)
    V_LINK_AS(TpdMoneyControl, MoneyControl, MoneyControlId)
public:
    Q_INVOKABLE explicit TpdFinDoc(TFWObject *AOwner = nullptr) : TpdFlowDocCur(AOwner) {}
    QString GetRevision() const override { return TpdFlowDoc::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdFinDocList : public TPDListT<TpdFinDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The documents of DocClass (a stored descendant; the base has no table
    // and is refused) of an organisation in a currency whose status is not 1.
    static TPDList *CreateOpenByOrgCurrency(const QMetaObject *ListClass, TFWObject *AOwner, TObjectID OrgId,
                                            TObjectID CurrencyId, const QMetaObject *DocClass);
};
