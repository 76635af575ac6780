#pragma once
// Rent and cost payments: bank statements whose lines each name the invoice
// they pay. Choosing the invoice links the line to the invoice's debt record
// and takes the record's contract and open balance; what the line stores is
// the record, from which the invoice is found again when the lines are read.
// A payment settles its invoices while it is closed: reopened, it gives the
// invoices their rest back as it gives the contract its balance.
// Also the rental constant JKK_RABOTY, one entry of the works book.
#include "fin_pd_bank_docs.h"
#include "jkk_pd_account_rent_doc.h"
#include "jkk_pd_costs_doc.h"

// The lines of both payment kinds: the invoice link over the debt link.
class TpdjkkMoneyDocAccountLine : public TpdBankDKContract
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdjkkMoneyDocAccountLine(TFWObject *AOwner = nullptr) : TpdBankDKContract(AOwner) {}

    // The paid invoice; 0 for none.
    qint64 AccountID() const { return m_accountID; }
    // A new invoice on an idle line links the line to the invoice's debt
    // record (the newest, none when the invoice has not been closed), and
    // the line takes the record's contract and open balance.
    void SetAccountID(qint64 Value);
    // The invoice found again through the stored record, written directly.
    void ReadAccountID();
    bool AccountKnown() const { return m_accountKnown; }
    // The penalty line charged for this payment goes with the reopen;
    // refused while its penalty document is closed or exported.
    bool CanOpenLine() override;

protected:
    // The debt record of an invoice, the invoice of a debt record; each
    // kind knows its invoices.
    virtual TObjectID recordOf(TObjectID) { return 0; }
    virtual TObjectID accountOf(TObjectID) { return 0; }
    virtual void accountChanged() {}

private:
    qint64 m_accountID = 0;
    bool m_accountKnown = false;
};

class TpdjkkMoneyDocAccountRentLine : public TpdjkkMoneyDocAccountLine
{
    Q_OBJECT
    Q_PROPERTY(qint64 AccountID READ AccountID WRITE SetAccountID)
    Q_PROPERTY(TpdJkkAccountRentDoc *Account READ Account)
    Q_PROPERTY(qint64 ContractID READ ContractID)
public:
    Q_INVOKABLE explicit TpdjkkMoneyDocAccountRentLine(TFWObject *AOwner = nullptr) : TpdjkkMoneyDocAccountLine(AOwner) {}
    const QMetaObject *MoneyDocClass() const override;
    TpdJkkAccountRentDoc *Account();
    // The paid invoice's finance contract.
    qint64 ContractID() { return Account()->ContractId(); }
    QString GetRevision() const override { return TpdBankDKContract::GetRevision() + QStringLiteral(".$Revision:1.1$"); }

protected:
    TObjectID recordOf(TObjectID AccountID) override;
    TObjectID accountOf(TObjectID RecordID) override;
    void accountChanged() override { m_account.Free(); }

private:
    TLinkCache<TpdJkkAccountRentDoc> m_account;
};

class TpdjkkMoneyDocAccountCostLine : public TpdjkkMoneyDocAccountLine
{
    Q_OBJECT
    Q_PROPERTY(qint64 AccountID READ AccountID WRITE SetAccountID)
    Q_PROPERTY(TpdJkkAccountCostsDoc *Account READ Account)
public:
    Q_INVOKABLE explicit TpdjkkMoneyDocAccountCostLine(TFWObject *AOwner = nullptr) : TpdjkkMoneyDocAccountLine(AOwner) {}
    const QMetaObject *MoneyDocClass() const override;
    TpdJkkAccountCostsDoc *Account();
    QString GetRevision() const override { return TpdBankDKContract::GetRevision() + QStringLiteral(".$Revision:1.1$"); }

protected:
    TObjectID recordOf(TObjectID AccountID) override;
    TObjectID accountOf(TObjectID RecordID) override;
    void accountChanged() override { m_account.Free(); }

private:
    TLinkCache<TpdJkkAccountCostsDoc> m_account;
};

// A payment whose lines find their invoices when they are read.
class TpdjkkMoneyDocAccount : public TpdBankDK
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdjkkMoneyDocAccount(TFWObject *AOwner = nullptr) : TpdBankDK(AOwner) {}
    void LinesLoaded() override;
};

class TpdjkkMoneyDocAccountRent : public TpdjkkMoneyDocAccount
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdjkkMoneyDocAccountRent(TFWObject *AOwner = nullptr) : TpdjkkMoneyDocAccount(AOwner) {}
    const QMetaObject *LineClass() const override { return &TpdjkkMoneyDocAccountRentLine::staticMetaObject; }
    QString GetRevision() const override { return QStringLiteral("$Revision:1.1$"); }
};

class TpdjkkMoneyDocAccountCost : public TpdjkkMoneyDocAccount
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdjkkMoneyDocAccountCost(TFWObject *AOwner = nullptr) : TpdjkkMoneyDocAccount(AOwner) {}
    const QMetaObject *LineClass() const override { return &TpdjkkMoneyDocAccountCostLine::staticMetaObject; }
    QString GetRevision() const override { return QStringLiteral("$Revision:1.1$"); }
};

// JKK_RABOTY: the user's value when there is one, else the common one; 0
// when it is not a number. The setter writes the common value.
TObjectID GetJkkRaboty(TFWObject *Owner);
bool SetJkkRaboty(TFWObject *Owner, TObjectID Value);
