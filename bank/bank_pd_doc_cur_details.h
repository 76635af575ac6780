#pragma once
// One row of the deal passport of a currency payment order.
#include "bank_pd_doc_cur.h"

class IdmBankPdDocCurDetails
{
public:
    virtual ~IdmBankPdDocCurDetails() = default;
    virtual void OpenByPdDoc(TObjectID PdDocID) = 0;
};

class TpdBankPdDocCurDetails : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 PdDocId READ PdDocId WRITE SetPdDocId)
    Q_PROPERTY(TpdBankPdDocCur *PdDoc READ PdDoc)
    V_STR(PsNumber)
    V_DATE(PsDate)
    V_STR(GoodsCode)
    V_FLOAT(Amount)
    V_STR(PaymentCode)
public:
    Q_INVOKABLE explicit TpdBankPdDocCurDetails(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    // The order whose deal passport holds the row, else the stored one.
    qint64 PdDocId();
    void SetPdDocId(qint64 Value) { SetLinkedID(m_pdDocId, m_pdDoc.Ptr(), Value); }
    TpdBankPdDocCur *PdDoc();

private:
    TpdBankPdDocCur *owningOrder() const;
    qint64 m_pdDocId = 0;
    TLinkCache<TpdBankPdDocCur> m_pdDoc;
};

class TpdBankPdDocCurDetailsList : public TPDListT<TpdBankPdDocCurDetails>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBankPdDocCurDetailsList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdBankPdDocCurDetailsList *CreateByPdDoc(TFWObject *AOwner, TObjectID PdDocID);
};
