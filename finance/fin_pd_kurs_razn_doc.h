#pragma once
// The exchange-rate difference document: for each chosen currency and
// account it takes the account analysis at the end of the revaluation date
// and, per analytic key, compares the national equivalent the postings carry
// with the one at the day's rate. Each non-zero difference is a line with a
// debit and a credit account, the counter account coming from the account's
// service row. A key the analysis leaves empty is stored as NULL.
#include "fin_pd_balance_article.h"
#include "fin_pd_contract.h"
#include "fin_pd_analitica.h"
#include "fin_pd_primary_doc_article.h"
#include "flow_pd_doc.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_org.h"

class TpdFinKursRaznDoc;

// The kind of analytics of a service row.
enum TTypeCalc { tcBrief = 0, tcFull = 1 };

class IdmFinKursRaznDoc
{
public:
    virtual ~IdmFinKursRaznDoc() = default;
    // The documents dated in the user's work period (an open bound: from
    // 01.01.1000, up to 01.01.3000) that satisfy Condition, the program's own SQL.
    virtual void OpenInPeriod(const QString &Condition) = 0;
};

class IdmFinKursRaznItems
{
public:
    virtual ~IdmFinKursRaznItems() = default;
    virtual void OpenByDoc(TObjectID DocID) = 0;
};

class IdmFinKursRaznService
{
public:
    virtual ~IdmFinKursRaznService() = default;
    virtual void OpenByArticle(TObjectID AccountID) = 0;
};

// The items of a document: its identifier is the owning document's when the
// item sits in one of its lists.
class TpdFinKursRaznItem : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 FinKursRaznDocId READ FinKursRaznDocId WRITE SetFinKursRaznDocId)
public:
    Q_INVOKABLE explicit TpdFinKursRaznItem(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    qint64 FinKursRaznDocId();
    void SetFinKursRaznDocId(qint64 Value) { SetIDField(m_docId, Value); }
    // The document whose list holds the item; null elsewhere.
    TpdFinKursRaznDoc *OwningDoc() const;

private:
    qint64 m_docId = 0;
};

class TpdFinKursRaznLine : public TpdFinKursRaznItem
{
    Q_OBJECT
    V_DATETIME(Dat)
    V_LINK_AS(TpdCurrency, Currency, CurrencyId)
    V_LINK_AS(TpdOrg, Org, OrgId)
    V_FLOAT(PrBalance)
    V_LINK_AS(TpdPrimaryDocArticle, PrimaryDocArticle, PrimaryDocArticleId)
    V_STR(Info)
    V_FLOAT(Kurs)
    V_LINK_AS(TpdContract, Enclosure, EnclosureId)
    V_LINK_AS(TpdContract, Contract, ContractId)
    V_LINK_AS(TpdBalanceArticle, BalanceArticleSr, BalanceArticleSrId)
    V_LINK_AS(TpdBalanceArticle, BalanceArticleOb, BalanceArticleObId)
    V_LINK_AS(TpdFinAnalitica, FinAnalitica, FinAnaliticaId)
    V_LINK_AS(TpdMol, Mol, MolId)
    V_FLOAT(PsumNdeKursRazn)
    V_FLOAT(PsumCurrPrev)
    V_FLOAT(PsumNdePrev)
    V_FLOAT(PsumNdeNew)
    Q_PROPERTY(QString OrgName READ OrgName)
    Q_PROPERTY(QString TypeLinePrDoc READ TypeLinePrDoc)
    Q_PROPERTY(QString ContractName READ ContractName)
    Q_PROPERTY(QString EnclosureName READ EnclosureName)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod)
    Q_PROPERTY(QString BalArtSrName READ BalArtSrName)
    Q_PROPERTY(QString BalArtObName READ BalArtObName)
public:
    Q_INVOKABLE explicit TpdFinKursRaznLine(TFWObject *AOwner = nullptr) : TpdFinKursRaznItem(AOwner) {}
    QString OrgName() { return Org()->Name(); }
    QString TypeLinePrDoc() { return PrimaryDocArticle()->ShortName(); }
    QString ContractName() { return Contract()->ContractInfo(); }
    QString EnclosureName() { return Enclosure()->ContractInfo(); }
    QString CurrencyKod() { return Currency()->Kod(); }
    QString BalArtSrName() { return BalanceArticleSr()->Kod(); }
    QString BalArtObName() { return BalanceArticleOb()->Kod(); }
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdFinKursRaznLineList : public TPDListT<TpdFinKursRaznLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinKursRaznLineList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdFinKursRaznDocCurr : public TpdFinKursRaznItem
{
    Q_OBJECT
    V_LINK_AS(TpdCurrency, Currency, CurrencyId)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod)
    Q_PROPERTY(QString CurrencyName READ CurrencyName)
    Q_PROPERTY(double Course READ Course)
    Q_CLASSINFO("Type.DatAccount", "TDateTime")
    Q_PROPERTY(double DatAccount READ DatAccount)
public:
    Q_INVOKABLE explicit TpdFinKursRaznDocCurr(TFWObject *AOwner = nullptr) : TpdFinKursRaznItem(AOwner) {}
    QString CurrencyKod() { return Currency()->Kod(); }
    QString CurrencyName() { return Currency()->Name(); }
    // The revaluation date of the owning document, else of the stored one.
    TDateTime DatAccount();
    // The rate on DatAccount, read each time: the date may still change.
    double Course() { return Currency()->GetCourse(2, DatAccount()); }
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdFinKursRaznDocCurrList : public TPDListT<TpdFinKursRaznDocCurr>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinKursRaznDocCurrList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // One item per currency of the reference book.
    static TpdFinKursRaznDocCurrList *CreateAll(TFWObject *AOwner, TObjectID DocID);
};

class TpdFinKursRaznDocAccount : public TpdFinKursRaznItem
{
    Q_OBJECT
    V_LINK_AS(TpdBalanceArticle, BalanceArticle, BalanceArticleId)
    Q_PROPERTY(QString BalanceArticleKod READ BalanceArticleKod)
    Q_PROPERTY(QString BalanceArticleName READ BalanceArticleName)
public:
    Q_INVOKABLE explicit TpdFinKursRaznDocAccount(TFWObject *AOwner = nullptr) : TpdFinKursRaznItem(AOwner) {}
    QString BalanceArticleKod() { return BalanceArticle()->Kod(); }
    QString BalanceArticleName() { return BalanceArticle()->Name(); }
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdFinKursRaznDocAccountList : public TPDListT<TpdFinKursRaznDocAccount>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinKursRaznDocAccountList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // One item per account that is no folder and has both exchange-difference accounts.
    static TpdFinKursRaznDocAccountList *CreateAll(TFWObject *AOwner, TObjectID DocID);
};

class TpdFinKursRaznService : public TPDObject
{
    Q_OBJECT
    V_STR(Info)
    V_LINK_AS(TpdBalanceArticle, BalanceArticleSr, BalanceArticleSrId)
    V_LINK_AS(TpdBalanceArticle, BalanceArticleOb, BalanceArticleObId)
    V_LINK_AS(TpdBalanceArticle, BalanceArticle, BalanceArticleId)
    Q_PROPERTY(QString BalArtObName READ BalArtObName)
    Q_PROPERTY(QString BalArtSrName READ BalArtSrName)
    Q_PROPERTY(QString BalArtName READ BalArtName)
    Q_PROPERTY(QString BalArtKod READ BalArtKod)
    Q_PROPERTY(QString TypeBalName READ TypeBalName)
    Q_PROPERTY(int PrAnalitic READ PrAnalitic WRITE SetPrAnalitic)
    Q_PROPERTY(int PrAnalit READ PrAnalit WRITE SetPrAnalit)
public:
    Q_INVOKABLE explicit TpdFinKursRaznService(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString BalArtObName() { return BalanceArticleOb()->ShortName(); }
    QString BalArtSrName() { return BalanceArticleSr()->ShortName(); }
    QString BalArtName() { return BalanceArticle()->ShortName(); }
    QString BalArtKod() { return BalanceArticle()->Kod(); }
    QString TypeBalName() { return BalanceArticle()->TypeBalName(); }
    int PrAnalitic() const { return m_prAnalit == 1 ? tcFull : tcBrief; }
    void SetPrAnalitic(int Value) { SetIntField(m_prAnalit, Value == tcFull ? 1 : 0); }
    int PrAnalit() const { return m_prAnalit; }
    void SetPrAnalit(int Value) { SetIntField(m_prAnalit, Value == 1 ? 1 : 0); }
    // The service row of the account; an empty one without a row.
    static TpdFinKursRaznService *CreateByArticle(TFWObject *AOwner, TObjectID AccountID);
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    int m_prAnalit = 0;
};

class TpdFinKursRaznServiceList : public TPDListT<TpdFinKursRaznService>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinKursRaznServiceList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdFinKursRaznDoc : public TpdFlowDoc
{
    Q_OBJECT
    V_DATETIME(Dat)
    V_FLOAT(Num)
    V_DATETIME(DatAccount)
public:
    Q_INVOKABLE explicit TpdFinKursRaznDoc(TFWObject *AOwner = nullptr) : TpdFlowDoc(AOwner) {}

    TpdFinKursRaznLineList *GetLines();
    TpdFinKursRaznDocAccountList *GetAccounts();
    TpdFinKursRaznDocCurrList *GetCurrencies();
    // Replaces the chosen accounts (currencies) by every account (currency)
    // that can be revalued; stored rows stay until the lists are saved.
    void FillAllAccounts();
    void FillAllCurrencies();
    // The counter account of AccountID for Side 1 (debit) or 2 (credit); 0 without one.
    TObjectID GetServiceAccount(int Side, TObjectID AccountID);
    // The lines of every chosen currency and account, in place of those
    // computed before. The accounts without a service row are named to the
    // user, since their differences cannot be posted.
    virtual void Calculate();
    double GetNumValue() const override { return Num(); }
    // Saves the document, then its lists.
    void Save() override;
    // The items go first, then the document.
    void Delete() override;
    QString GetRevision() const override { return TpdFlowDoc::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    template <class L> L *itemList(L *&List);
    void saveList(TPDList *List);
    TpdFinKursRaznLineList *m_lines = nullptr;
    TpdFinKursRaznDocAccountList *m_accounts = nullptr;
    TpdFinKursRaznDocCurrList *m_currencies = nullptr;
};

class TpdFinKursRaznDocList : public TPDListT<TpdFinKursRaznDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinKursRaznDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdFinKursRaznDocList *CreateInPeriod(TFWObject *AOwner, const QString &Condition);
};

// The sum of the lines' differences.
double SumPsumNdeKursRazn(TpdFinKursRaznLineList *Lines);
