#pragma once
// Money by where it is held: per department, own bank account, responsible
// person with the kind of holding (cash desk or accountable) and currency.
// Movements (PrOborot 1) are written for the lines of closed money
// documents; balance snapshots (PrOborot 0) hold the balance of each holding
// at the start of a date. A balance at any date is the last snapshot before
// it plus the movements since; a movement dated before the last snapshot
// would change balances already taken, and is refused.
#include "fw_pd_list.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_currency_kurs.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_pdr.h"

class TpdFinMoneyDoc;
class TpdFinMoneyDocContract;

class IdmFinMoneyOborot
{
public:
    virtual ~IdmFinMoneyOborot() = default;
    // The balance of every holding at the start of Date (its last snapshot
    // before Date and the rows since, up to the day before).
    virtual void OpenOpeningBalance(TDateTime Date) = 0;
    // The date of the latest snapshot on or before Date; 0 without one.
    virtual TDateTime LastBalanceDateUpTo(TDateTime Date) = 0;
    // Deletes the snapshots dated Date or later.
    virtual void DeleteBalanceFrom(TDateTime Date) = 0;
    virtual void OpenBalanceFrom(TDateTime Date) = 0;
    // The statement of DateBeg..DateEnd: opening balances, movements, closing
    // balances, told apart by TypeDoc. Filter is a condition on the rows'
    // columns ("l.mol_id = 5") written by the program, never typed text;
    // CurrencyId 0 takes every currency.
    virtual void OpenStatement(const QString &Filter, TDateTime DateBeg, TDateTime DateEnd, TObjectID CurrencyId) = 0;
    virtual void OpenByDoc(TObjectID DocID) = 0;
    // The statement's SQL on the session's database kind.
    virtual QString StatementSQL(const QString &Filter, TDateTime DateBeg, TDateTime DateEnd, TObjectID CurrencyId,
                                 TDateTime SnapshotDate) = 0;
};

class TpdFinMoneyOborot : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdCurrency, Currency, CurrencyID)
    Q_PROPERTY(qint64 BankRaccId READ BankRaccId WRITE SetBankRaccId)
    Q_PROPERTY(TpdOrgBankAcc *BankRacc READ BankRacc WRITE SetBankRacc)
    Q_PROPERTY(qint64 PdrId READ PdrId WRITE SetPdrId)
    Q_PROPERTY(TpdPdr *Pdr READ Pdr WRITE SetPdr)
    Q_PROPERTY(qint64 MolId READ MolId WRITE SetMolId)
    Q_PROPERTY(TpdEmployes *Mol READ Mol WRITE SetMol)
    Q_PROPERTY(QString FinArticleName READ FinArticleName)
    Q_PROPERTY(QString BankPdr READ BankPdr)
    Q_PROPERTY(QString AccountMol READ AccountMol)
    V_STR(TypeDoc)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod)
    Q_PROPERTY(double PSumInNDE READ PSumInNDE)
    Q_PROPERTY(double PSumOutNDE READ PSumOutNDE)
    Q_PROPERTY(double PSumInBase READ PSumInBase)
    Q_PROPERTY(double PSumOutBase READ PSumOutBase)
    Q_PROPERTY(QString PdrName READ PdrName)
    Q_PROPERTY(QString MolName READ MolName)
    Q_PROPERTY(QString ContractInfo READ ContractInfo)
    Q_PROPERTY(QString FinArticle READ FinArticle)
    Q_PROPERTY(QString StatusMolName READ StatusMolName)
    Q_PROPERTY(QString BankKod READ BankKod)
    Q_PROPERTY(QString BankAcc READ BankAcc)
    Q_PROPERTY(double KursNDE READ KursNDE)
    Q_PROPERTY(double KursBase READ KursBase)
    Q_PROPERTY(QString Rem READ Rem)
    Q_PROPERTY(QString OrgName READ OrgName)
    Q_PROPERTY(QString OrgCountry READ OrgCountry)
    V_FLOAT(PrOborot)
    V_DATETIME(Dat)
    V_FLOAT(PsumIn)
    V_FLOAT(PsumOut)
    V_FLOAT(StatusMol)
    V_ID(DocId)
public:
    Q_INVOKABLE explicit TpdFinMoneyOborot(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    qint64 BankRaccId() const { return m_bankRacc.Get() ? m_bankRacc.Get()->GetID() : m_bankRaccId; }
    void SetBankRaccId(qint64 Value) { SetLinkedID(m_bankRaccId, m_bankRacc.Ptr(), Value); }
    TpdOrgBankAcc *BankRacc() { return GetLinkedObject(m_bankRacc.Ptr(), m_bankRaccId); }
    void SetBankRacc(TpdOrgBankAcc *Value) { SetBankRaccId(Value ? Value->GetID() : 0); }
    qint64 PdrId() const { return m_pdr.Get() ? m_pdr.Get()->GetID() : m_pdrId; }
    void SetPdrId(qint64 Value) { SetLinkedID(m_pdrId, m_pdr.Ptr(), Value); }
    TpdPdr *Pdr() { return GetLinkedObject(m_pdr.Ptr(), m_pdrId); }
    void SetPdr(TpdPdr *Value) { SetPdrId(Value ? Value->GetID() : 0); }
    qint64 MolId() const { return m_mol.Get() ? m_mol.Get()->GetID() : m_molId; }
    void SetMolId(qint64 Value) { SetLinkedID(m_molId, m_mol.Ptr(), Value); }
    TpdEmployes *Mol() { return GetLinkedObject(m_mol.Ptr(), m_molId); }
    void SetMol(TpdEmployes *Value) { SetMolId(Value ? Value->GetID() : 0); }

    enum { poSnapshot = 0, poMovement = 1 };

    QString FinArticleName();
    QString BankPdr();
    QString AccountMol();
    QString CurrencyKod() { return Currency()->Kod(); }
    double PSumInNDE() { return KursNDE() * m_PsumIn; }
    double PSumOutNDE() { return KursNDE() * m_PsumOut; }
    double PSumInBase() { return KursBase() * m_PsumIn; }
    double PSumOutBase() { return KursBase() * m_PsumOut; }
    QString PdrName() { return Pdr()->Name(); }
    QString MolName() { return Mol()->Name(); }
    QString ContractInfo();
    QString FinArticle();
    QString StatusMolName();
    QString BankKod() { return BankRacc()->Bank()->Kod(); }
    QString BankAcc() { return BankRacc()->BankAcc(); }
    double KursNDE();
    double KursBase();
    QString Rem();
    QString OrgName();
    QString OrgCountry();

    // The money-document line whose turnover row this is (made on first use);
    // an empty line when there is none.
    TpdFinMoneyDocContract *Line();
    // The row's money document (loaded by DocId on first use).
    TpdFinMoneyDoc *MoneyDoc();

    // The date of the movement as stored; the mapper keeps it.
    void SetStoredDat(TDateTime Value) { m_storedDat = Value; }
    // A movement dated before the latest balance snapshot is refused, new,
    // moved or deleted: the snapshot would no longer hold.
    void Save() override;
    void Delete() override;

    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    void checkBeforeSnapshot(TDateTime Date);
    TpdCurrencyKurs *rate();

    qint64 m_bankRaccId = 0, m_pdrId = 0, m_molId = 0;
    TLinkCache<TpdOrgBankAcc> m_bankRacc;
    TLinkCache<TpdPdr> m_pdr;
    TLinkCache<TpdEmployes> m_mol;
    // Made on first use, owned as children.
    TpdFinMoneyDocContract *m_line = nullptr;
    TpdFinMoneyDoc *m_doc = nullptr;
    TpdCurrencyKursList *m_rates = nullptr;
    TDateTime m_storedDat = -1; // none stored
};

class TpdFinMoneyOborotList : public TPDListT<TpdFinMoneyOborot>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinMoneyOborotList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The rows of one money document.
    static TpdFinMoneyOborotList *CreateByDoc(const QMetaObject *ListClass, TFWObject *AOwner, TObjectID DocID);
    static TpdFinMoneyOborotList *CreateOpeningBalance(TFWObject *AOwner, TDateTime Date);
    static TpdFinMoneyOborotList *CreateStatement(TFWObject *AOwner, const QString &Filter, TDateTime DateBeg,
                                                  TDateTime DateEnd, TObjectID CurrencyId);
    static void DeleteBalanceFrom(TFWObject *AOwner, TDateTime Date);
};

// Writes the snapshots of every holding for the start of Date (replacing
// those of Date and later), as one step of the transaction.
void MakeBalanceSnapshot(TFWObject *SessionObject, TDateTime Date);
void DeleteBalanceFrom(TFWObject *SessionObject, TDateTime Date);
// The date of the latest snapshot; 0 without one.
TDateTime LastBalanceDate(TFWObject *SessionObject);
