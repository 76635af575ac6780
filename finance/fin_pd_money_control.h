#pragma once
// Debt control: one record per closed document that raises a debt (an
// invoice, a rent bill, a penalty), or per payment that came without one.
// Payments reach a record through money-document lines that carry its
// identifier (fin_money_doc_contract.money_control_id); the record's paid sum
// and payment date are columns the database keeps from those lines. The
// record owns its contract's invoiced total.
//
// The operations that every money path uses, each one step of the caller's
// transaction that checks everything before it writes anything:
//   CreateMoneyControlByDoc    a document closes: its debt is opened or rewritten;
//   TpdMoneyControl::DeleteByDoc   the document reopens: its debt is withdrawn;
//   TpdMoneyControl::TakePayment   a line that pays a debt is about to be written;
//   TpdMoneyControl::HoldForLineChange   a line that paid a debt is changed or deleted.
#include "fin_pd_article.h"
#include "fin_pd_contract.h"
#include "fin_pd_types.h"
#include "flow_pd_processes.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_org.h"
#include <functional>

class TpdFlowDoc;
class TpdMoneyControl;
class TSQLSession;

// The queries of the debt-control mapper. The Open... operations leave their
// rows on the mapper for Fetch or a list's LoadFrom.
class IdmMoneyControl
{
public:
    virtual ~IdmMoneyControl() = default;
    // The records a row of a link table (its key ID) points at, newest first.
    virtual void OpenByScsAccount(TObjectID ID) = 0;
    virtual void OpenByDoc(const QString &TableName, TObjectID IdAccount) = 0;
    virtual void OpenByAccountsDoc(TObjectID ID) = 0;
    virtual void OpenByRentDoc(TObjectID ID) = 0;
    virtual void OpenByCostsDoc(TObjectID ID) = 0;
    virtual void OpenByCreditCheck(TObjectID ID) = 0;
    virtual void OpenByProforma(TObjectID ID) = 0;
    virtual void OpenByContract(TObjectID ContractID) = 0;
    virtual void OpenByParent(TObjectID ParentID) = 0;
    // The records of a period (both dates in it) and the older ones still open.
    virtual void OpenForPeriod(bool OnlyOpen, TDateTime DatFrom, TDateTime DatTo, TObjectID OrgID) = 0;
    // The records that move in a period, for turnover statements; a bound of
    // 0 is open. An empty list of contracts takes every contract.
    virtual void OpenForTurnover(const QList<TObjectID> &ContractIDs, bool OnlyClosed, TDateTime DatFrom,
                                 TDateTime DatTo, TObjectID OrgID) = 0;
    virtual void OpenByOrgContractWithoutNum(TObjectID OrgID, TObjectID ContractID) = 0;
    virtual void OpenUnpaidByOrg(TTypeDK TypeDK, TObjectID OrgID, TObjectID ContractID) = 0;
    virtual void OpenByOrgContract(TObjectID OrgID, TObjectID ContractID) = 0;
    virtual void OpenUnpaidForMoneyDoc(int TypeDK, bool OnlyWithoutSum, TObjectID MoneyDocID, TObjectID OrgID) = 0;
    virtual void OpenForPayment(TTypeDK TypeDK, int X, TObjectID OrgID, TObjectID ContractID, TObjectID CurrencyID,
                                TObjectID MoneyDocID, int Sign) = 0;
    virtual void OpenUnpaidWithoutDoc(TTypeDK TypeDK, TObjectID OrgID, TObjectID ContractID, TObjectID CurrencyID) = 0;
    virtual void OpenPrepaymentsBySum(TTypeDK TypeDK, TObjectID OrgID, TObjectID CurrencyID, double Sum) = 0;
    // Mode 0: paid or invoiced before DatFrom; 1: within DatFrom..DatTo. An
    // empty list of organisations takes every one.
    virtual void OpenByCurrencyForPeriod(const QList<TObjectID> &OrgIDs, int Mode, TDateTime DatFrom, TDateTime DatTo,
                                         TObjectID CurrencyID) = 0;
    virtual void OpenByInvoiceDates(TDateTime DatFrom, TDateTime DatTo) = 0;
    // The date of the newest payment line of the record, 0 without one.
    virtual TDateTime GetDatOpl(TpdMoneyControl *Obj) = 0;
    // psum_in - psum_out of the record's lines and of its parent's.
    virtual double GetPsumOpl(TpdMoneyControl *Obj) = 0;

    // ---- what the debt operations check before they write
    // The paid sum as committed, leaving out the line ExcludeLineID.
    virtual double PaidWithout(TpdMoneyControl *Obj, TObjectID ExcludeLineID) = 0;
    virtual int CountPaymentLines(TObjectID ID) = 0;
    virtual int CountContinuations(TObjectID ID) = 0;
    // Holds the record's row until the transaction ends, waiting while
    // another user holds it; false when the row is gone.
    virtual bool HoldRecord(TpdMoneyControl *Obj) = 0;
    // The newest line paying the record (not ExcludeLineID): its money
    // document's process and counterparty; false when there is none.
    virtual bool LastPaymentLine(TObjectID ID, TObjectID ExcludeLineID, TObjectID &ProcessID, TObjectID &OrgID) = 0;
};

class TpdMoneyControl : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdProcessIn, FlowProcessIn, FlowProcessInId)
    V_LINK_AS(TpdContract, Contract, ContractId)
    Q_PROPERTY(qint64 CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(double PsumAccount READ PsumAccount WRITE SetPsumAccount)
    Q_PROPERTY(double PsumOpl READ PsumOpl)
    Q_PROPERTY(double PsumOst READ PsumOst)
    Q_PROPERTY(double PsumOstMinus READ PsumOstMinus)
    V_ID(IdAccount)
    V_ID(IdDoc)
    Q_PROPERTY(qint64 ParentID READ ParentID WRITE SetParentID)
    Q_PROPERTY(TpdMoneyControl *Parent READ Parent)
    V_DATETIME(DatInvoice)
    Q_CLASSINFO("Type.DatOpl", "TDateTime")
    Q_PROPERTY(double DatOpl READ DatOpl)
    V_STR(NumDoc)
    V_INT(TypeDKFull)
    V_LINK_AS(TpdOrg, Org, OrgID)
    V_LINK_AS(TpdOrg, OrgSobstv, OrgSobstvID)
    Q_PROPERTY(double SaldoD READ SaldoD)
    Q_PROPERTY(double SaldoK READ SaldoK)
    Q_PROPERTY(double KursAccount READ KursAccount)
    Q_PROPERTY(double KursOpl READ KursOpl)
    Q_PROPERTY(double PsumAccountNde READ PsumAccountNde)
    Q_PROPERTY(double PsumOplNde READ PsumOplNde)
    Q_PROPERTY(double SaldoDNde READ SaldoDNde)
    Q_PROPERTY(double SaldoKNde READ SaldoKNde)
    V_STR(Info)
    Q_PROPERTY(double SaldoDCur READ SaldoDCur)
    Q_PROPERTY(double SaldoKCur READ SaldoKCur)
    V_DATETIME(FineDatEnd)
    V_FLOAT(Fine)
    V_FLOAT(FineMax)
    Q_PROPERTY(double PsumProfOst READ PsumProfOst)
    Q_PROPERTY(QString ContractInfo READ ContractInfo)
    V_INT(X)
    Q_PROPERTY(double CostPrice READ CostPrice)
    Q_PROPERTY(double Paid READ Paid)
    V_LINK(TpdArticle, Article)
    Q_PROPERTY(TPickObject *TypeOpl READ TypeOpl)
    // The stored index of TypeOpl.
    Q_PROPERTY(int TypeOplIndex READ TypeOplIndex WRITE SetTypeOplIndex)
    Q_PROPERTY(QString GroupItem READ GroupItem)
    V_FLOAT(Course)
    V_STR(TableName)
    V_INT(DocType)
public:
    Q_INVOKABLE explicit TpdMoneyControl(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    // DocType: made by CreateMoneyControlByDoc; a parent while a
    // continuation exists; a parent whose continuation was withdrawn.
    enum { dtParent = 0, dtParentFree = 1, dtByDoc = 2 };

    // "касса", "банк", "зачет".
    static const QStringList &TypeOplNames();

    qint64 CurrencyId() const { return m_currency.Get() ? m_currency.Get()->GetID() : m_currencyId; }
    // A new currency on an idle record takes its rate on DatInvoice as Course.
    void SetCurrencyId(qint64 Value);
    TpdCurrency *Currency() { return GetLinkedObject(m_currency.Ptr(), m_currencyId); }
    double PsumAccount() const { return m_psumAccount; }
    // Rounded to 6 decimals, and on an idle record to the record's currency.
    void SetPsumAccount(double Value);
    qint64 ParentID() const { return m_parent.Get() ? m_parent.Get()->GetID() : m_parentId; }
    void SetParentID(qint64 Value);
    TpdMoneyControl *Parent() { return GetLinkedObject(m_parent.Ptr(), m_parentId); }
    TTypeDK TypeDK() const { return TTypeDK(m_TypeDKFull); }
    TPickObject *TypeOpl();
    int TypeOplIndex() const { return m_typeOpl; }
    void SetTypeOplIndex(int Value);

    // ---- the balance: paid sum and payment date as the database keeps them
    // from the payment lines (those of the parent count too). A record read
    // from a row keeps the values of its row until it is read again or
    // RefreshPayments; one that was not (a new record) asks the database.
    double PsumOpl();
    TDateTime DatOpl();
    double PsumOst() { return PsumOpl() + m_psumAccount; }
    double PsumOstMinus() { return -PsumOst(); }
    void RefreshPayments() { m_rowValues = false; }
    // The mapper hands over the values of a row it read.
    void SetRowPayments(double PsumOpl, TDateTime DatOpl);

    double SaldoD();
    double SaldoK();
    double SaldoDCur();
    double SaldoKCur();
    double CourseAccount();
    double CourseOpl();
    double KursAccount();
    double KursOpl();
    double PsumAccountNde();
    double PsumOplNde();
    double SaldoDNde();
    double SaldoKNde();
    double PsumProfOst() const { return 0; }
    QString ContractInfo();
    double CostPrice() const;
    double Paid();
    QString GroupItem();
    // The national currency (constant CURRENCY), loaded once.
    TpdCurrency *NationalCurrency();

    // The record that continues this one (made on first use and kept); an
    // empty record when there is none.
    TpdMoneyControl *Child();

    // The document was reopened: the record is withdrawn and its amount
    // taken off its contract's invoiced total. False, with nothing changed,
    // while a continuation hangs on the record or a payment line pays it;
    // the caller then refuses to reopen with its own message. Contract, when
    // it is the record's contract, shows the new total.
    bool DeleteByDoc(TpdContract *Contract);

    // A line paying the record with Amount (its PsumIn - PsumOut, counted
    // into PsumOpl) is about to be written, in the transaction that writes
    // it. The record is held until the transaction ends, so that users who
    // pay it at once take turns, and its paid sum is read as committed,
    // without the line LineID itself. Refused when the record is gone, and
    // when the payment would take the balance past settlement although the
    // balance the line was made against (BalanceSeen, the line's
    // PsumMoneyControlIn) was not: another payment came in meanwhile.
    static void TakePayment(TDMSession *Session, TObjectID MoneyControlID, double Amount, double BalanceSeen,
                            TObjectID LineID);
    // A line that paid the record is about to be changed or deleted: the
    // record is held until the transaction ends (users paying it wait).
    static void HoldForLineChange(TDMSession *Session, TObjectID MoneyControlID);
    // Money-document classes whose lines pay their records only while the
    // document is closed (as their contracts count them), by class name.
    static void RegisterPaidWhenClosed(const QString &ClassName);
    static const QStringList &PaidWhenClosed();

    // Follows the newest payment line of the record (not ExcludeLineID):
    // with SetProcess its document's process becomes the record's, with
    // SetOrg its counterparty; false then. Without such a line SetOrg clears
    // the counterparty and the answer is SetProcess.
    bool SyncFromPaymentLine(bool SetProcess, bool SetOrg, TObjectID ExcludeLineID);

    static TpdMoneyControl *CreateByParent(TFWObject *AOwner, TObjectID ParentID);
    static TpdMoneyControl *CreateByRentDoc(TFWObject *AOwner, TObjectID RentDocID);
    static TpdMoneyControl *CreateByCostsDoc(TFWObject *AOwner, TObjectID CostsDocID);
    static TpdMoneyControl *CreateByDoc(TFWObject *AOwner, const QString &TableName, TObjectID IdAccount);

    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.7$"); }
    void Reset() override;

private:
    IdmMoneyControl *Mapper();
    double roundCur(double Value);
    double roundNat(double Value);
    // SaldoD and SaldoK conditions: the balance lies on the debit side.
    int saldoSide();

    qint64 m_currencyId = 0, m_parentId = 0;
    TLinkCache<TpdCurrency> m_currency;
    TLinkCache<TpdMoneyControl> m_parent;
    TLinkCache<TpdMoneyControl> m_child;
    TLinkCache<TpdCurrency> m_national;
    double m_psumAccount = 0;
    int m_typeOpl = 0;
    TPickObject *m_typeOplPick = nullptr;
    bool m_rowValues = false;
    double m_rowPsumOpl = 0;
    TDateTime m_rowDatOpl = 0;
};

class TpdMoneyControlList : public TPDListT<TpdMoneyControl>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdMoneyControlList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}

    static TpdMoneyControlList *CreateOpenForMoneyDoc(TFWObject *AOwner, TObjectID MoneyDocID, TObjectID OrgID,
                                                      int TypeDK, bool OnlyWithoutSum);
    static TpdMoneyControlList *CreateOpenByOrg(TFWObject *AOwner, TObjectID OrgID, TObjectID ContractID,
                                                TTypeDK TypeDK);
    static TpdMoneyControlList *CreateForPeriod(TFWObject *AOwner, bool OnlyOpen, TDateTime DatFrom, TDateTime DatTo,
                                                TObjectID OrgID);
    static TpdMoneyControlList *CreateForTurnover(TFWObject *AOwner, const QList<TObjectID> &ContractIDs,
                                                  TDateTime DatFrom, TDateTime DatTo, TObjectID OrgID, bool OnlyClosed);
    static TpdMoneyControlList *CreateForPayment(TFWObject *AOwner, TTypeDK TypeDK, TObjectID OrgID,
                                                 TObjectID ContractID, TObjectID CurrencyID, TObjectID MoneyDocID, int X,
                                                 int Sign);
    static TpdMoneyControlList *CreateByParent(TFWObject *AOwner, TObjectID ParentID);
    static TpdMoneyControlList *CreateByRentDoc(TFWObject *AOwner, TObjectID RentDocID);
    static TpdMoneyControlList *CreateByCostsDoc(TFWObject *AOwner, TObjectID CostsDocID);
    static TpdMoneyControlList *CreateByDoc(TFWObject *AOwner, const QString &TableName, TObjectID IdAccount);
    // The rows of the script "CreateByFlowProcIn" of money_control; filters
    // of 0 or empty are left out by the script. Every value is bound.
    static TpdMoneyControlList *CreateByFlowProcIn(TFWObject *AOwner, TTypeDK TypeDK, TObjectID OrgID,
                                                   TObjectID ContractID, TObjectID CurrencyID, TObjectID FlowProcInID,
                                                   TDateTime DatInvoice, const QString &NumDoc, int X);
};

// What a closing document gives its debt record.
struct TMoneyControlTerms
{
    TTypeDK TypeDK = tdkNone;
    TObjectID MoneyControlID = 0; // the record to rewrite; 0 makes a new one
    TObjectID OrgID = 0;
    TObjectID CurrencyID = 0;
    double PsumAccount = 0;       // negative for a debit record, positive for a credit one
    TDateTime DatInvoice = 0;
    QString NumDoc, Info;
    TDateTime FineDatEnd = 0;     // penalty terms; 0 for none
    double Fine = 0, FineMax = 0;
    int X = 0;
    TObjectID OrgSobstvID = 0;    // 0: the own organisation (constant ORG)
    int TypeOpl = 0;
    double Course = 0;            // a fixed rate; 0 takes the rate of the day
    bool CheckTask = false;       // the document's process must have a task
    TObjectID ParentID = 0;       // the record this one continues
};

// A document closes: writes the debt record of Doc (a new one, or the stored
// record Terms.MoneyControlID rewritten) and returns its identifier. The
// record's amount is added to its contract's invoiced total (a rewritten
// record adds the difference; one moved to another contract moves its
// amount). Contract may be null. Everything is checked before anything is
// written: a counterparty that belongs neither to the contract nor to its
// parent contract, a process without a task when CheckTask, a record or
// parent that does not exist; a refusal leaves the contract, the parent and
// the record as they were.
TObjectID CreateMoneyControlByDoc(TpdContract *Contract, TpdFlowDoc *Doc, const TMoneyControlTerms &Terms);

// A reopened document comes off the balance: it stops naming its record
// (SetRecordID(0), the document saved), then the record is withdrawn,
// through DeleteByDoc (its amount off Contract's total) with ByDoc, else by
// a plain delete that the rows referring to it refuse. When the record has
// to stay, the document names it again and Refusal is raised; the step
// leaves the database as it was.
void WithdrawDebtRecord(TpdFlowDoc *Doc, TObjectID RecordID, const std::function<void(TObjectID)> &SetRecordID,
                        TpdContract *Contract, bool ByDoc, const QString &Refusal);
