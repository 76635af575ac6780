#pragma once
// The bank kinds of the money document: the bank document, whose lines move
// the own bank account's turnover; the outgoing statement, whose lines pay
// debt records and make one for a payment without an invoice; and the
// statement with correspondent accounts.
#include "fin_pd_balance_article.h"
#include "fin_pd_money_doc.h"

class TpdBank;
class TpdBankSrcContractList;

class IdmBankSrcContract
{
public:
    virtual ~IdmBankSrcContract() = default;
    // The other lines that pay the record, newest first.
    virtual void OpenByMoneyControl(TObjectID MoneyControlId, TObjectID ExcludeLineId) = 0;
};

class TpdFinBankContract : public TpdFinMoneyDocContract
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinBankContract(TFWObject *AOwner = nullptr) : TpdFinMoneyDocContract(AOwner) {}
    const QMetaObject *MoneyDocClass() const override;
    // The turnover row the line wrote goes with it.
    void Delete() override;
    QString GetRevision() const override
    {
        return TpdFinMoneyDocContract::GetRevision() + QStringLiteral(".$Revision:1.0$");
    }
};

class TpdFinBankContractList : public TPDListT<TpdFinBankContract>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinBankContractList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdBank : public TpdFinMoneyDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBank(TFWObject *AOwner = nullptr) : TpdFinMoneyDoc(AOwner) {}
    // The own account's balance just before this document.
    double LeaveDB() override { return BankAccRest(DatWire(), BankAccId()); }
    const QMetaObject *LineClass() const override { return &TpdFinBankContract::staticMetaObject; }
    // One movement of the own bank account per line, dated DatWire.
    void MakeMoneyOborot() override;
    QString GetRevision() const override { return TpdFinMoneyDoc::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdBankSrcContract : public TpdFinBankContract
{
    Q_OBJECT
    Q_PROPERTY(qint64 MoneyControlId READ MoneyControlId WRITE SetMoneyControlId)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ MoneyControl)
    Q_PROPERTY(double SumSrc READ SumSrc)
public:
    Q_INVOKABLE explicit TpdBankSrcContract(TFWObject *AOwner = nullptr) : TpdFinBankContract(AOwner) {}
    const QMetaObject *MoneyDocClass() const override;

    // An idle line linked to a record takes its contract and, as the balance
    // it was linked at, its rest (0 for none).
    virtual void SetMoneyControlId(qint64 Value);
    TpdMoneyControl *MoneyControl();
    // The record's rest in the line's currency; 0 while the line is read or
    // for a record without currency.
    double SumSrc();
    // When the document closes: an amount is required, and a payment without
    // a debt record makes one of its own.
    virtual void CloseLine();
    virtual bool CanOpenLine() { return true; }
    // The newest other line of LineClass that pays the record (an empty line when none does).
    static TpdBankSrcContract *CreateLastByMoneyControl(const QMetaObject *LineClass, TFWObject *AOwner,
                                                        TObjectID MoneyControlId, TObjectID ExcludeLineId);

    TObjectID GetMoneyControlIDValue() override { return MoneyControlId(); }
    TpdMoneyControl *GetMoneyControlValue() override { return MoneyControl(); }
    void FillMoneyControlID(TObjectID ID) override { SetMoneyControlId(ID); }
    bool HasMoneyControl() const override { return true; }
    QString GetRevision() const override { return TpdFinBankContract::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    TLinkCache<TpdMoneyControl> m_moneyControl;
    TObjectID m_moneyControlCachedFor = 0;
};

class TpdBankSrcContractList : public TPDListT<TpdBankSrcContract>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBankSrcContractList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdBankSrcContractList *CreateByMoneyControl(const QMetaObject *ListClass, TFWObject *AOwner,
                                                        TObjectID MoneyControlId, TObjectID ExcludeLineId);
};

class TpdBankSrc : public TpdBank
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBankSrc(TFWObject *AOwner = nullptr) : TpdBank(AOwner) {}
    // Another statement read into the object brings its own lines.
    void Load(TObjectID ID) override
    {
        FreeLines();
        TpdBank::Load(ID);
    }
    // Refused while a line may not be deleted.
    void Delete() override;
    bool CanOpen() override;
    // Every line closes first; as one step with the document's close.
    bool Close() override;
    const QMetaObject *LineClass() const override { return &TpdBankSrcContract::staticMetaObject; }
    QString GetRevision() const override { return QString(); }
};

class TpdBankDKContract : public TpdBankSrcContract
{
    Q_OBJECT
    V_LINK_AS(TpdBalanceArticle, BalanceArticle, BalanceArticleId)
    Q_PROPERTY(QString BalanceArticleKod READ BalanceArticleKod WRITE SetBalanceArticleKod)
public:
    Q_INVOKABLE explicit TpdBankDKContract(TFWObject *AOwner = nullptr) : TpdBankSrcContract(AOwner) {}
    void SetBalanceArticle(TpdBalanceArticle *Value) { SetBalanceArticleId(Value ? Value->GetID() : 0); }
    QString BalanceArticleKod() { return BalanceArticle()->Kod(); }
    void SetBalanceArticleKod(const QString &Value);
    const QMetaObject *MoneyDocClass() const override;
    QString GetRevision() const override { return TpdBankSrcContract::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdBankDK : public TpdBankSrc
{
    Q_OBJECT
    V_LINK_AS(TpdBalanceArticle, BalanceArticle, BalanceArticleId)
    Q_PROPERTY(QString BalanceArticleKod READ BalanceArticleKod WRITE SetBalanceArticleKod)
public:
    Q_INVOKABLE explicit TpdBankDK(TFWObject *AOwner = nullptr) : TpdBankSrc(AOwner) {}
    void SetBalanceArticle(TpdBalanceArticle *Value) { SetBalanceArticleId(Value ? Value->GetID() : 0); }
    QString BalanceArticleKod() { return BalanceArticle()->Kod(); }
    // Among the accounts of the document's own bank account.
    void SetBalanceArticleKod(const QString &Value);
    // The key of a statement is its number.
    bool LoadByKodValue(const QVariant &Value) override;
    const QMetaObject *LineClass() const override { return &TpdBankDKContract::staticMetaObject; }
    QString GetRevision() const override { return QString(); }
};
