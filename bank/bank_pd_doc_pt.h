#pragma once
// The payment request: a payment order gathered with others into a register
// that is handed to the bank; it cannot be reopened while a register holds it.
#include "bank_pd_doc.h"

class TpdBankPdDocPT : public TpdBankPdDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBankPdDocPT(TFWObject *AOwner = nullptr) : TpdBankPdDoc(AOwner) {}

protected:
    void checkCanReopen() override;
};

class TpdBankPdDocPTList : public TpdBankPdDocList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBankPdDocPTList(TFWObject *AOwner = nullptr) : TpdBankPdDocList(AOwner)
    {
        SetPDClass(&TpdBankPdDocPT::staticMetaObject);
    }
    const QMetaObject *DefaultPDClass() const override { return &TpdBankPdDocPT::staticMetaObject; }
};
