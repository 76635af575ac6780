#pragma once
// The chart of accounts: a tree of account folders and accounts, each with
// its code, its side of the balance, the general-ledger account it belongs
// to and, for currency accounts, the accounts of exchange-rate differences.
#include "sprstd_pd_object_parent.h"

enum TTypeBalanceArticle { tbaNone, tbaActive, tbaPassive };

class IDMBalanceArticle
{
public:
    virtual ~IDMBalanceArticle() = default;
    // The account whose code is Kod exactly (letter case counts).
    virtual void SelectByKod(const QString &Kod) = 0;
    virtual void SelectByKodForBankAcc(const QString &Kod, TObjectID BankAccID) = 0;
    virtual void SelectByKodForArticle(const QString &Kod, TObjectID ArticleID) = 0;
    virtual bool KodExists(const QString &Kod, TObjectID ExceptID) = 0;
    virtual void SelectByGlBookAcc(const QString &Kod) = 0;
    virtual int CountByKod(const QString &Kod) = 0;
    // The accounts of the bank-service rows of a bank account (of its cash
    // rows in a currency, of a finance article); false when there are none.
    virtual bool SelectByBankAcc(TObjectID BankAccID, TObjectID ParentID) = 0;
    virtual bool SelectByFinArticle(TObjectID ArticleID, TObjectID ParentID) = 0;
    virtual void SelectByCashCurrency(TObjectID CurrencyID) = 0;
    virtual void SelectNotInIds(const QList<TObjectID> &IDs, bool WithKR) = 0;
    // The accounts chosen under the tree number NumTree of the connected
    // filter, outside the identifiers.
    virtual void SelectInFilterNotInIds(int NumTree, const QList<TObjectID> &IDs) = 0;
};

class TpdBalanceArticle : public TpdObjectParented
{
    Q_OBJECT
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString ShortName READ ShortName WRITE SetShortName)
    V_STR(AccountsOwner)
    V_FLOAT(TypeBal)
    Q_PROPERTY(QString TypeBalName READ TypeBalName WRITE SetTypeBalName)
    Q_PROPERTY(bool IsActiveArticle READ IsActiveArticle)
    Q_PROPERTY(int TypeBalArt READ TypeBalArtInt)
    V_STR(GlBookAcc)
    V_STR(KRKreditAcc)
    V_STR(KRDebetAcc)
    Q_PROPERTY(QString Curency READ Curency WRITE SetCurency)
    V_STR(AccountInID)
public:
    Q_INVOKABLE explicit TpdBalanceArticle(TFWObject *AOwner = nullptr) : TpdObjectParented(AOwner) {}

    // "Активно/Пассивный", "Актив", "Пассив", "Забалансовый", by TypeBal.
    static const QStringList &TypeBalNames();

    QString Kod() const { return m_kod; }
    // A typed code keeps no comma, and becomes the general-ledger account;
    // other accounts of the old general-ledger account are asked about.
    void SetKod(const QString &Value);
    QString ShortName() const { return m_shortName; }
    void SetShortName(const QString &Value);
    QString TypeBalName() const;
    void SetTypeBalName(const QString &Value);
    TTypeBalanceArticle TypeBalArt() const;
    int TypeBalArtInt() const { return int(TypeBalArt()); }
    bool IsActiveArticle() const { return TypeBalArt() == tbaActive; }
    QString Curency() const { return m_curency; }
    // Only a currency account ("T") keeps its exchange-difference accounts.
    void SetCurency(const QString &Value);

    bool LoadByKod(const QString &Kod);
    bool LoadByKodForBankAcc(const QVariant &Kod, TObjectID BankAccID);
    bool LoadByKodForArticle(const QVariant &Kod, TObjectID ArticleID);
    static bool KodExists(TFWObject *AOwner, const QString &Kod, TObjectID ID);
    // Before the chart window saves an account: a general-ledger account is
    // given and names at most one account.
    void CheckGlBookAcc();

    void GetKodValue(QVariant &Value) const override { Value = m_kod; }
    bool LoadByKodValue(const QVariant &Value) override { return LoadByKod(Value.toString()); }
    QString GetRevision() const override { return TpdObjectParented::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    QString KodFieldName() const override { return QStringLiteral("Kod"); }

private:
    IDMBalanceArticle *ChartMapper();
    void followGlBookAcc(const QString &OldKod);
    QString m_kod, m_shortName, m_curency;
};

class TpdBalanceArticleList : public TPDListT<TpdBalanceArticle>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBalanceArticleList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}

    // Each takes the class of its items (the chart's or a descendant's).
    // The accounts of the bank account's bank-service rows, under ParentID
    // when it is not 0; the whole chart when there are none.
    static TpdBalanceArticleList *CreateByBankAcc(TFWObject *AOwner, const QMetaObject *Class, TObjectID BankAccID,
                                                  TObjectID ParentID);
    // The accounts a finance article's rows name (of articles under ParentID
    // when it is not 0); the whole chart when there are none.
    static TpdBalanceArticleList *CreateByFinArticle(TFWObject *AOwner, const QMetaObject *Class, TObjectID ArticleID,
                                                     TObjectID ParentID);
    // The accounts of the cash rows of the bank and cash services in a currency.
    static TpdBalanceArticleList *CreateByCashCurrency(TFWObject *AOwner, const QMetaObject *Class,
                                                       TObjectID CurrencyID);
    // Accounts (not folders) outside the identifiers, by code; WithKR keeps
    // only those with both exchange-difference accounts.
    static TpdBalanceArticleList *CreateNotInIds(TFWObject *AOwner, const QMetaObject *Class,
                                                 const QList<TObjectID> &IDs);
    static TpdBalanceArticleList *CreateNotInIdsWithKR(TFWObject *AOwner, const QMetaObject *Class,
                                                       const QList<TObjectID> &IDs);
    // The accounts of the balance's connected filter (tree 12024) outside the identifiers.
    static TpdBalanceArticleList *CreateNotInFilter(TFWObject *AOwner, const QList<TObjectID> &IDs);
};
