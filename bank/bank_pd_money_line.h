#pragma once
// A line of a bank statement: money in (PsumObDt) or money out (PsumObKt),
// never both, with national equivalents at the rate of the statement's date,
// the counterparty and its account, and the accounts and analytics for
// postings. A line made from a payment order names it in ParentID and stays
// loose until a statement takes it in; deleting it from the statement makes
// it loose again and puts the order back to closed.
#include "bank_pd_money_doc.h"
#include "fin_pd_article.h"
#include "fin_pd_wire.h"
#include "sprstd_pd_org.h"

class TpdBankMoneyLine : public TpdFlowLineCur
{
    Q_OBJECT
    Q_PROPERTY(TpdBankMoneyDoc *Doc READ BankDoc)
    V_STR(Num)
    Q_CLASSINFO("Type.DocDat", "TDate")
    Q_PROPERTY(double DocDat READ DocDat WRITE SetDocDat)
    V_STR(DocName)
    V_STR(DocFoundation)
    V_STR(Rem)
    Q_PROPERTY(qint64 OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(qint64 BankAccOrgId READ BankAccOrgId WRITE SetBankAccOrgId)
    Q_PROPERTY(TpdOrgBankAcc *BankAccOrg READ BankAccOrg)
    V_STR(BankKodOrg)
    Q_PROPERTY(QString BankAccOrgName READ BankAccOrgName WRITE SetBankAccOrgName)
    V_LINK_AS(TpdOrgBankAcc, BankAcc, BankAccId)
    Q_PROPERTY(qint64 FinBalanceId READ FinBalanceId WRITE SetFinBalanceId)
    Q_PROPERTY(TpdBalanceArticle *FinBalance READ FinBalance)
    V_LINK_AS(TpdBalanceArticle, FinBalanceAccount, FinBalanceAccountId)
    V_LINK_AS(TpdArticle, FinAnalitica, FinAnaliticaId)
    V_LINK_AS(TpdWireNsi, An1, An1ID)
    V_LINK_AS(TpdWireNsi, An2, An2ID)
    V_LINK_AS(TpdWireNsi, An3, An3ID)
    V_LINK_AS(TpdWireNsi, An4, An4ID)
    V_LINK_AS(TpdWireNsi, An5, An5ID)
    Q_PROPERTY(double PsumObDt READ PsumObDt WRITE SetPsumObDt)
    V_FLOAT(PsumObDtNde)
    Q_PROPERTY(double PsumObKt READ PsumObKt WRITE SetPsumObKt)
    V_FLOAT(PsumObKtNde)
    V_FLOAT(PsumDoc)
    V_FLOAT(SummaBankPercent)
    Q_PROPERTY(qint64 CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    V_ID(ParentID)
    Q_PROPERTY(QString KodExp READ KodExp WRITE SetKodExp)
    Q_PROPERTY(int IsExported READ IsExported WRITE SetIsExported)
    V_STR(TmpCURR_KOD)
    V_STR(TmpORG_NAME)
    V_STR(TmpDAT)
    V_STR(TmpKOR_ACCOUN)
public:
    Q_INVOKABLE explicit TpdBankMoneyLine(TFWObject *AOwner = nullptr) : TpdFlowLineCur(AOwner) {}

    // A loose line (ParentID set) keeps the statement reference it stores,
    // whichever list holds it: 0 while it belongs to no statement.
    qint64 DocId() override;
    TpdBankMoneyDoc *BankDoc() { return static_cast<TpdBankMoneyDoc *>(Doc()); }
    TDateTime DocDat() const { return m_docDat; }
    void SetDocDat(TDateTime Value);
    qint64 OrgId() const { return m_org.Get() ? m_org.Get()->GetID() : m_orgId; }
    // On an idle line: the export code from the counterparty's tree nodes
    // (with the setting BANK_BY_ORG), and an account without owner gets the
    // counterparty.
    void SetOrgId(qint64 Value);
    TpdOrg *Org() { return GetLinkedObject(m_org.Ptr(), m_orgId); }
    qint64 BankAccOrgId() const { return m_bankAccOrg.Get() ? m_bankAccOrg.Get()->GetID() : m_bankAccOrgId; }
    // On an idle line the account brings its bank code, owner and number.
    void SetBankAccOrgId(qint64 Value);
    TpdOrgBankAcc *BankAccOrg() { return GetLinkedObject(m_bankAccOrg.Ptr(), m_bankAccOrgId); }
    QString BankAccOrgName() const { return m_bankAccOrgName; }
    // Finds the counterparty's account by number, bank code and the
    // statement's currency; an empty number clears it.
    void SetBankAccOrgName(const QString &Value);
    qint64 FinBalanceId() const { return m_finBalance.Get() ? m_finBalance.Get()->GetID() : m_finBalanceId; }
    // On an idle line: the finance article is cleared and the export code
    // becomes the account's code.
    void SetFinBalanceId(qint64 Value);
    TpdBalanceArticle *FinBalance() { return GetLinkedObject(m_finBalance.Ptr(), m_finBalanceId); }
    double PsumObDt() const { return m_psumObDt; }
    void SetPsumObDt(double Value) { setSide(m_psumObDt, m_PsumObDtNde, m_psumObKt, Value); }
    double PsumObKt() const { return m_psumObKt; }
    void SetPsumObKt(double Value) { setSide(m_psumObKt, m_PsumObKtNde, m_psumObDt, Value); }
    qint64 CurrencyID() const { return m_currency.Get() ? m_currency.Get()->GetID() : m_currencyId; }
    void SetCurrencyID(qint64 Value) { SetLinkedID(m_currencyId, m_currency.Ptr(), Value); }
    // The line's own currency (0: none yet).
    TpdCurrency *Currency() { return GetLinkedObject(m_currency.Ptr(), m_currencyId); }
    TpdCurrency *GetCurrency() override { return Currency(); }
    QString KodExp() const { return m_kodExp; }
    // An exported line keeps its export code.
    void SetKodExp(const QString &Value);
    int IsExported() const { return m_isExported; }
    // The statement is exported when all its lines are, and not when one is not.
    void SetIsExported(int Value);

    // The national equivalents at the rate of the statement's date (the
    // line's date without one); a missing rate counts as 1.
    void RecalcNde();
    // Clears the export mark; an unprocessed money document made from the
    // line is deleted, a processed one refuses the undo.
    void UndoExport();
    // The route condition "[Prop]=a;b*" or "[Prop]!=…" on Line: an item
    // equals one ";"-part of the property's text, or the text before its
    // "*" occurs in one. An empty condition matches.
    static bool MatchCondition(const QString &Condition, QObject *Line);
    // One bank money document of the process ProcessInID from the line, in
    // status 5 on the statement's date; the line is marked exported. Without
    // a cashier (user constant MOL) nothing is made and the mark is undone.
    TObjectID CreateMoneyDoc(TObjectID ProcessInID);
    // The first enabled In or Out route of the statement's process whose
    // condition holds makes the line's money document.
    void ExportByRoutes();
    // A line made from another document is not deleted: it becomes loose
    // again and its payment order goes back to closed, as one step.
    void Delete() override;
    const QMetaObject *GetDocClass() const override;
    QString GetRevision() const override { return TpdFlowLineCur::GetRevision() + QStringLiteral(".$Revision:1.1$"); }

private:
    void setSide(double &Field, double &Nde, const double &Other, double Value);

    qint64 m_orgId = 0, m_bankAccOrgId = 0, m_finBalanceId = 0, m_currencyId = 0;
    TLinkCache<TpdOrg> m_org;
    TLinkCache<TpdOrgBankAcc> m_bankAccOrg;
    TLinkCache<TpdBalanceArticle> m_finBalance;
    TLinkCache<TpdCurrency> m_currency;
    TDateTime m_docDat = 0;
    double m_psumObDt = 0, m_psumObKt = 0;
    QString m_bankAccOrgName, m_kodExp;
    int m_isExported = 0;
};

class TpdBankMoneyLineList : public TpdFlowLineCurList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBankMoneyLineList(TFWObject *AOwner = nullptr) : TpdFlowLineCurList(AOwner)
    {
        SetPDClass(&TpdBankMoneyLine::staticMetaObject);
    }
    const QMetaObject *DefaultPDClass() const override { return &TpdBankMoneyLine::staticMetaObject; }
    TpdBankMoneyLine *Items(int Index) override { return static_cast<TpdBankMoneyLine *>(TpdFlowLineCurList::Items(Index)); }
    // The lines made from the document ParentID (the script "CreateByParentID").
    static TpdBankMoneyLineList *CreateByParentID(TFWObject *AOwner, TObjectID ParentID);
};
