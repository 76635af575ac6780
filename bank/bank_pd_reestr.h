#pragma once
// The register of payment requests handed to the bank together: it counts
// its requests and adds up their sums. The requests point to the register;
// deleting the register frees them.
#include "bank_pd_doc.h"
#include "flow_pd_doc_cur.h"

class IdmBankReestr
{
public:
    virtual ~IdmBankReestr() = default;
    // Another register (any identifier but ExceptID) has the number Num.
    virtual bool NumExists(TObjectID ExceptID, double Num) = 0;
};

class TpdBankReestr : public TpdFlowDocCur
{
    Q_OBJECT
    V_STR(OrgAccount)
    V_INT(KolPT)
    V_FLOAT(SummaPT)
    Q_PROPERTY(TpdBankPdDocList *Lines READ Requests)
public:
    Q_INVOKABLE explicit TpdBankReestr(TFWObject *AOwner = nullptr) : TpdFlowDocCur(AOwner) {}

    // The requests the register holds, read as payment orders on first use.
    TpdBankPdDocList *Requests();
    // The requests are read again on next use: they were saved one by one.
    void ReloadRequests();
    // KolPT and SummaPT from the requests, added in list order.
    void RecalcTotals();
    bool IsNumTaken();

    // The requests are freed and saved, then the register goes; as one step.
    void Delete() override;
    bool DeleteLinesWithDoc() override { return false; }

private:
    TpdBankPdDocList *m_requests = nullptr;
};

class TpdBankReestrList : public TpdFlowDocList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBankReestrList(TFWObject *AOwner = nullptr) : TpdFlowDocList(AOwner)
    {
        SetPDClass(&TpdBankReestr::staticMetaObject);
    }
    const QMetaObject *DefaultPDClass() const override { return &TpdBankReestr::staticMetaObject; }
};
