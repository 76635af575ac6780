#pragma once
// The bank statement: the bank's account of one day on one of the
// organisation's bank accounts, with its opening balance, turnovers and
// lines. Consecutive statements of one account are chained: a statement
// opens with the balance its predecessor closed with. Lines made from
// payment orders stay loose until a statement takes them in.
#include "fin_pd_balance_article.h"
#include "flow_pd_doc_cur.h"
#include "sprstd_pd_banks.h"

class TPDList;

class IdmBankMoneyDoc
{
public:
    virtual ~IdmBankMoneyDoc() = default;
    // The statements of the account on the latest date on or before Dat
    // (the earliest on or after it for OpenNext) among the account's other
    // statements.
    virtual void OpenPrevious(TObjectID ID, TObjectID BankAccID, TDateTime Dat) = 0;
    virtual void OpenNext(TObjectID ID, TObjectID BankAccID, TDateTime Dat) = 0;
};

class TpdBankMoneyDoc : public TpdFlowDocCur
{
    Q_OBJECT
    Q_PROPERTY(qint64 BankAccId READ BankAccId WRITE SetBankAccId)
    Q_PROPERTY(TpdOrgBankAcc *BankAcc READ BankAcc)
    V_LINK_AS(TpdBalanceArticle, BalArt, BalArtId)
    V_STR(Info)
    V_FLOAT(PsumOstIn)
    V_FLOAT(PsumOstInNde)
    V_FLOAT(PsumObDt)
    V_FLOAT(PsumObDtNde)
    V_FLOAT(PsumObKt)
    V_FLOAT(PsumObKtNde)
    Q_PROPERTY(double PsumOstOut READ PsumOstOut)
    Q_PROPERTY(double PsumOstOutNde READ PsumOstOutNde)
    V_INT(IsExported)
    V_STR(ImpLog)
    V_DATE(DatPrev)
public:
    Q_INVOKABLE explicit TpdBankMoneyDoc(TFWObject *AOwner = nullptr) : TpdFlowDocCur(AOwner) {}

    qint64 BankAccId() const { return m_bankAcc.Get() ? m_bankAcc.Get()->GetID() : m_bankAccId; }
    // A new account on an idle statement brings its currency and, while the
    // statement has no balance account, the one of its bank service.
    void SetBankAccId(qint64 Value);
    TpdOrgBankAcc *BankAcc() { return GetLinkedObject(m_bankAcc.Ptr(), m_bankAccId); }
    double PsumOstOut() const { return m_PsumOstIn + m_PsumObDt - m_PsumObKt; }
    double PsumOstOutNde() const { return m_PsumOstInNde + m_PsumObDtNde - m_PsumObKtNde; }

    // The opening balance from the previous statement of the account (0 for
    // the first one), then the turnovers.
    void RecalcOstIn();
    void RecalcDatPrev();
    // Refuses a second statement of the account and balance account on the date.
    void CheckUniqueDate();
    // The own organisation's only bank account, when it has exactly one.
    void TakeOwnBankAcc();
    // The lines, cheapest outgoing first, are copied into the statement and saved.
    void AttachLines(TPDList *List);
    // Every loose line.
    void AttachAllLines();
    // Whether every line carries the export mark, Marked counted as marked.
    bool AllLinesExported(const TPDObject *Marked);
    // The lines of List made from other documents go back to being loose and
    // leave List.
    void DetachOrderLines(TPDList *List);

    static TpdBankMoneyDoc *CreatePrevious(TFWObject *AOwner, TObjectID ID, TObjectID BankAccID, TDateTime Dat);
    static TpdBankMoneyDoc *CreateNext(TFWObject *AOwner, TObjectID ID, TObjectID BankAccID, TDateTime Dat);

    // The turnovers from the lines; the balances follow from them.
    void CalcSums() override;
    // Refused while a money document made from the statement was processed
    // further; the unprocessed ones are deleted.
    bool CanOpen() override;
    // Every line and the statement lose their export mark.
    void Open() override;
    void AssignAsNew(TPDObject *Source) override;
    const QMetaObject *GetLineClass() const override;
    bool IsManualNum() override { return true; }
    QString GetRevision() const override { return TpdFlowDocCur::GetRevision() + QStringLiteral(".$Revision:1.1$"); }

private:
    static TpdBankMoneyDoc *createNear(TFWObject *AOwner, TObjectID ID, TObjectID BankAccID, TDateTime Dat, bool Next);
    qint64 m_bankAccId = 0;
    TLinkCache<TpdOrgBankAcc> m_bankAcc;
    // Where the last look found a line without the mark.
    int m_unexportedAt = 0;
};

class TpdBankMoneyDocList : public TpdFlowDocCurList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBankMoneyDocList(TFWObject *AOwner = nullptr) : TpdFlowDocCurList(AOwner)
    {
        SetPDClass(&TpdBankMoneyDoc::staticMetaObject);
    }
    const QMetaObject *DefaultPDClass() const override { return &TpdBankMoneyDoc::staticMetaObject; }
};
