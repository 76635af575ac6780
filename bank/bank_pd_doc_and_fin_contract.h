#pragma once
// One part of a payment order paid against one finance contract, with the
// VAT that part contains.
#include "bank_pd_doc.h"

class IdmBankDocAndFinContract
{
public:
    virtual ~IdmBankDocAndFinContract() = default;
    virtual void OpenByPdDoc(TObjectID PdDocID) = 0;
};

class TpdBankDocAndFinContract : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdBankPdDoc, PdDoc, PdDocId)
    V_LINK_AS(TpdContract, Contract, ContractId)
    Q_PROPERTY(double PsumCur READ PsumCur WRITE SetPsumCur)
    Q_PROPERTY(double PercentNds READ PercentNds WRITE SetPercentNds)
    V_FLOAT(PsumNds)
    V_INT(RndTo)
    Q_PROPERTY(QString ContractName READ ContractName)
    Q_PROPERTY(QString FinArticleName READ FinArticleName)
public:
    Q_INVOKABLE explicit TpdBankDocAndFinContract(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    double PsumCur() const { return m_psumCur; }
    // The VAT follows, rounded to RndTo decimals as every other amount.
    void SetPsumCur(double Value);
    double PercentNds() const { return m_percentNds; }
    void SetPercentNds(double Value);
    // "№ <number> <date> <parent's name>/<name>"; empty without a contract.
    QString ContractName();
    QString FinArticleName() { return Contract()->FinArticle()->Name(); }

    // The cached contract and order are saved first; a nested save of the
    // same link does nothing.
    void Save() override;

private:
    void recalcNds();
    double m_psumCur = 0, m_percentNds = 0;
    bool m_inSave = false;
};

class TpdBankDocAndFinContractList : public TPDListT<TpdBankDocAndFinContract>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBankDocAndFinContractList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdBankDocAndFinContractList *CreateByPdDoc(TFWObject *AOwner, TObjectID PdDocID);
};
