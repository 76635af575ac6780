#pragma once
// The kinds of the allocation document: outgoing money, the goods variants,
// the bank statement (incoming, and outgoing as the bank credit) with the
// bank accounts of both sides, card checks with the bank's commission, the
// report kind, the transfer that takes over another allocation document, and
// the currency conversions and moves of cash between responsible persons.
#include "fin_pd_money_doc2.h"
#include "sprstd_pd_banks.h"

class TpdFinMoneyDoc2Out : public TpdFinMoneyDoc2
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinMoneyDoc2Out(TFWObject *AOwner = nullptr) : TpdFinMoneyDoc2(AOwner) {}
    int GetDirection() override { return 2; }
    void UpdatePsumDoc() override { SetPsumDoc(-m_psum); }
    QString GetRevision() const override { return TpdFinMoneyDoc2::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdFinMoneyDoc2OutTov : public TpdFinMoneyDoc2Out
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinMoneyDoc2OutTov(TFWObject *AOwner = nullptr) : TpdFinMoneyDoc2Out(AOwner) {}
    bool IsClearMolTgtOnBank() override { return false; }
    bool IsOrgFromPdr() override { return false; }
};

// Incoming, although it derives from the outgoing kind.
class TpdFinMoneyDoc2Bank : public TpdFinMoneyDoc2Out
{
    Q_OBJECT
    Q_PROPERTY(qint64 BankAccId READ BankAccId WRITE SetBankAccId)
    Q_PROPERTY(TpdOrgBankAcc *BankAcc READ BankAcc)
    Q_PROPERTY(qint64 BankAccOrgId READ BankAccOrgId WRITE SetBankAccOrgId)
    Q_PROPERTY(TpdOrgBankAcc *BankAccOrg READ BankAccOrg)
    Q_PROPERTY(QString BankAccOrgBankKod READ BankAccOrgBankKod WRITE SetBankAccOrgBankKod)
    Q_PROPERTY(QString BankAccOrgBankAcc READ BankAccOrgBankAcc WRITE SetBankAccOrgBankAcc)
public:
    Q_INVOKABLE explicit TpdFinMoneyDoc2Bank(TFWObject *AOwner = nullptr) : TpdFinMoneyDoc2Out(AOwner) {}

    qint64 BankAccId() const { return m_bankAcc.Get() ? m_bankAcc.Get()->GetID() : m_bankAccId; }
    // The account's currency becomes the document's.
    void SetBankAccId(qint64 Value);
    TpdOrgBankAcc *BankAcc() { return GetLinkedObject(m_bankAcc.Ptr(), m_bankAccId); }
    qint64 BankAccOrgId() const { return m_bankAccOrg.Get() ? m_bankAccOrg.Get()->GetID() : m_bankAccOrgId; }
    // The account's organisation becomes the counterparty.
    void SetBankAccOrgId(qint64 Value);
    TpdOrgBankAcc *BankAccOrg() { return GetLinkedObject(m_bankAccOrg.Ptr(), m_bankAccOrgId); }
    QString BankAccOrgBankKod();
    void SetBankAccOrgBankKod(const QString &Value);
    QString BankAccOrgBankAcc() { return BankAccOrg()->BankAcc(); }
    // A number not found under the bank code is refused silently.
    void SetBankAccOrgBankAcc(const QString &Value);

    // The own organisation's only bank account, when it has exactly one.
    void SelectOnlyOwnAccount();
    // The counterparty's account with the stored bank code and this number;
    // false when the search finds none.
    bool FindBankAccOrg(const QString &AccountNumber);

    int GetDirection() override { return 1; }
    void UpdatePsumDoc() override { SetPsumDoc(m_psum); }
    void CalcSums() override;
    TObjectID GetKassaId() override { return TypeOplIndex() == toCash ? MolTgtId() : BankAccId(); }
    // The counterparty's account stays while it is the new counterparty's.
    void SetOrgId(qint64 Value) override;
    // The own account stays while it is the new organisation's; the
    // cashier is never cleared.
    void SetOrgSobstvID(qint64 Value) override;
    // The own account follows the currency; nothing from the cash desk.
    void SetCurrencyId(qint64 Value) override;
    QString GetRevision() const override
    {
        return TpdFinMoneyDoc2Out::GetRevision() + QStringLiteral(".$Revision:1.0$");
    }

private:
    // The first account of Org in Currency (currency 0 or empty counts), or 0.
    TObjectID accountIn(TObjectID Org, TObjectID Currency);
    qint64 m_bankAccId = 0, m_bankAccOrgId = 0;
    TLinkCache<TpdOrgBankAcc> m_bankAcc, m_bankAccOrg;
    QString m_bankKod;
};

class TpdFinMoneyDoc2BankCredit : public TpdFinMoneyDoc2Bank
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinMoneyDoc2BankCredit(TFWObject *AOwner = nullptr) : TpdFinMoneyDoc2Bank(AOwner) {}
    int GetDirection() override { return 2; }
    void UpdatePsumDoc() override { SetPsumDoc(-m_psum); }
    QString GetRevision() const override
    {
        return TpdFinMoneyDoc2Bank::GetRevision() + QStringLiteral(".$Revision:1.0$");
    }
};

class TpdFinMoneyDoc2CrCheck : public TpdFinMoneyDoc2Bank
{
    Q_OBJECT
    V_FLOAT(PSumCom)
    Q_PROPERTY(double PSumBankCom READ PSumBankCom WRITE SetPSumBankCom)
    Q_PROPERTY(double BankCom READ BankCom WRITE SetBankCom)
    Q_PROPERTY(double PSumIn READ PSumIn)
public:
    Q_INVOKABLE explicit TpdFinMoneyDoc2CrCheck(TFWObject *AOwner = nullptr) : TpdFinMoneyDoc2Bank(AOwner) {}

    double PSumBankCom() const { return m_psumBankCom; }
    void SetPSumBankCom(double Value) { SetCurSum(m_psumBankCom, Value); }
    double BankCom() const { return m_bankCom; }
    void SetBankCom(double Value);
    double PSumIn() const { return m_psum - m_psumBankCom; }
    void RecalcBankCommission();
    double CommissionLineSum();

    double GetPsumFree() override { return 0; }
    // Ends the current line's entry: its VAT and commission become lines of their own.
    void AddNdsLine(bool Incoming) override;
    // A copy keeps no stored lines unless it allocates by debts.
    void AssignAsNew(TPDObject *Source) override;
    QString GetRevision() const override
    {
        return TpdFinMoneyDoc2Bank::GetRevision() + QStringLiteral(".$Revision:1.1$");
    }

private:
    double m_psumBankCom = 0, m_bankCom = 0;
};

class TpdFinMoneyDoc2Report : public TpdFinMoneyDoc2
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinMoneyDoc2Report(TFWObject *AOwner = nullptr) : TpdFinMoneyDoc2(AOwner) {}
    bool IsKursByDocDat() override { return false; }
};

// Takes over another allocation document: its header, and its lines' debt
// links, which move to lines of the transfer when the transfer is saved, so
// that the debts stay paid.
class TpdFinMoneyDoc2Transfer : public TpdFinMoneyDoc2
{
    Q_OBJECT
    Q_PROPERTY(qint64 MoneyDocParentId READ MoneyDocParentId WRITE SetMoneyDocParentId)
    Q_PROPERTY(TpdFinMoneyDoc2 *MoneyDocParent READ MoneyDocParent)
public:
    Q_INVOKABLE explicit TpdFinMoneyDoc2Transfer(TFWObject *AOwner = nullptr) : TpdFinMoneyDoc2(AOwner) {}
    qint64 MoneyDocParentId() const { return m_parentId; }
    // The parent's header comes over at once; its lines when the transfer is saved.
    void SetMoneyDocParentId(qint64 Value);
    TpdFinMoneyDoc2 *MoneyDocParent();
    // Copies the parent's header into the transfer.
    void TakeOverParent();
    // Moves the parent's lines with their debt links to the transfer, once,
    // in the transaction of the save.
    void Save() override;

private:
    void takeOverLines();
    qint64 m_parentId = 0;
    TpdFinMoneyDoc2 *m_parent = nullptr;
    bool m_linesPending = false;
};

// A currency conversion: the amount leaves in the document currency and
// arrives in CurrTo at CourseTo; PsumNds holds the arriving amount.
class TpdFinMoneyConv : public TpdFinMoneyDoc2
{
    Q_OBJECT
    Q_PROPERTY(qint64 CurrToID READ CurrToID WRITE SetCurrToID)
    Q_PROPERTY(TpdCurrency *CurrTo READ CurrTo)
    Q_PROPERTY(double CourseTo READ CourseTo WRITE SetCourseTo)
    Q_PROPERTY(double CrossCourse READ CrossCourse)
public:
    Q_INVOKABLE explicit TpdFinMoneyConv(TFWObject *AOwner = nullptr) : TpdFinMoneyDoc2(AOwner) {}
    qint64 CurrToID() const { return m_currTo.Get() ? m_currTo.Get()->GetID() : m_currToId; }
    // The target currency's rate on the document date becomes CourseTo.
    void SetCurrToID(qint64 Value);
    TpdCurrency *CurrTo() { return GetLinkedObject(m_currTo.Ptr(), m_currToId); }
    double CourseTo() const { return m_courseTo; }
    void SetCourseTo(double Value);
    double CrossCourse();

    int GetDirection() override { return 2; }
    // The money leaves the giving person's cash.
    void UpdatePsumDoc() override;
    bool CanOpen() override;
    void SetCourse(double Value) override;
    void SetPsum(double Value) override;
    // The arriving amount, rounded to the target currency.
    void SetPsumNds(double Value) override;
    bool SetCurSum(double &Field, double Value) override;
    QString GetRevision() const override { return TpdFinMoneyDoc2::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

protected:
    void recalcTarget();

private:
    qint64 m_currToId = 0;
    TLinkCache<TpdCurrency> m_currTo;
    double m_courseTo = 0;
};

class TpdFinMoneyConv2 : public TpdFinMoneyConv
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinMoneyConv2(TFWObject *AOwner = nullptr) : TpdFinMoneyConv(AOwner) {}
    double CalcSumInKassa() override;
};

// A move of cash from one responsible person to another.
class TpdFinMoneyConvMol : public TpdFinMoneyDoc2
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinMoneyConvMol(TFWObject *AOwner = nullptr) : TpdFinMoneyDoc2(AOwner) {}
    bool CanOpen() override;
    // The cash leaves the giving person: negative, as the cash balances and
    // the cashier reports read it.
    void CalcSums() override { UpdatePsumDoc(); }
    void UpdatePsumDoc() override { SetPsumDoc(-m_psum); }
    bool IsOrgFromPdr() override { return false; }
    double CalcSumInKassa() override;
};

// The cash of MolTgt in the document's currency and own organisation up to
// its date, from the script "GetSumInKassa"; 0 when the script gives no row.
double SumInKassaByScript(TpdFinMoneyDoc2 *Doc);
