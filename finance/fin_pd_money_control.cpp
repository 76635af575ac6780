/*
 * Keeps debt records: what a document invoiced, what was paid against it, and the balance in the
 * record's and the national currency. CreateMoneyControlByDoc opens or rewrites a record,
 * TakePayment checks a payment against it, and DeleteByDoc and WithdrawDebtRecord take it back.
 * These paths first hold the record in the database or rely on a callee that does, so they belong
 * inside the transaction that also writes the payment line or document. A contract's invoiced
 * total is moved along with the record through addToContract. The remaining code works out
 * balances and rates on demand and opens lists through the mapper.
 */
#include "fin_pd_money_control.h"
#include "conventions.h"
#include "fin_locks.h"
#include "fin_pd_process_in.h"
#include "flow_pd_doc.h"
#include "fw_quiet_errors.h"
#include "fw_sql_object.h"
#include "refbooks_constants.h"
#include "sprstd_query.h"
#include "sprstd_script_lists.h"
#include <cmath>
#include <memory>

namespace {

constexpr double kCent = 0.000001; // below the stored precision of amounts

// For the static methods and free functions, which have a session but no record to ask for its
// mapper.
IdmMoneyControl *mapperOf(TDMSession *Session)
{
    auto *dm = dynamic_cast<IdmMoneyControl *>(Session->GetDMObject(&TpdMoneyControl::staticMetaObject));
    if (!dm)
        throw EVeltraError(QStringLiteral("TpdMoneyControl: the mapper has no IdmMoneyControl"));
    return dm;
}

// The stored record ID, held until the transaction ends and read as
// committed (not from the copies the session keeps); null when it is gone.
std::unique_ptr<TpdMoneyControl> heldRecord(TDMSession *Session, TObjectID ID)
{
    auto r = std::make_unique<TpdMoneyControl>(Session);
    r->SetID(ID);
    // The order matters: hold, drop the cached copy, then load. Loading before the hold could miss
    // a payment committed in between, and loading without clearing the cache could return the
    // session's older copy.
    if (!mapperOf(Session)->HoldRecord(r.get()))
        return nullptr;
    Session->GetDMObject(&TpdMoneyControl::staticMetaObject)->RemoveFromCache(r.get());
    r->Load(ID);
    return r->HasID() ? std::move(r) : nullptr;
}

std::unique_ptr<TpdMoneyControl> heldRecordOrFail(TDMSession *Session, TObjectID ID)
{
    // For callers that cannot go on without the record; heldRecord leaves the missing case to its
    // caller.
    std::unique_ptr<TpdMoneyControl> r = heldRecord(Session, ID);
    if (!r)
        throw EVeltraError(QStringLiteral("TpdMoneyControl.CreateById(%1) object not found").arg(ID));
    return r;
}

// A payment of Amount against the balance Rest passes settlement: the
// balance ends on the other side of zero, or there was nothing to pay.
bool pastSettlement(double Rest, double Amount)
{
    // Rest and a normal payment have opposite signs. With Rest -100, an Amount of 100 ends at 0
    // and passes nothing, while 150 ends at 50 and does. An Amount of -20 moves away from zero, to
    // -120, and is not past settlement either. With Rest 0, an Amount of 10 is, since nothing was
    // left to pay.
    if (std::abs(Amount) < kCent)
        return false;
    if (std::abs(Rest) < kCent)
        return true;
    const double after = Rest + Amount;
    return Rest < 0 ? after > kCent : after < -kCent;
}

// Adds Delta to the invoiced total of contract ID: through Given when that is
// the contract (so the caller's object shows the new total), else through a
// contract read for it.
void addToContract(TDMSession *Session, TpdContract *Given, TObjectID ID, double Delta)
{
    // A zero ID means no contract, which lets callers pass the old contract of a new record
    // without a check of their own.
    if (ID == 0 || std::abs(Delta) < kCent)
        return;
    if (Given && Given->GetID() == ID) {
        Given->AddToTotals(Delta, 0);
        return;
    }
    TpdContract c(Session);
    c.SetID(ID);
    c.AddToTotals(Delta, 0);
}

} // namespace

namespace {
QStringList &paidWhenClosed()
{
    // A static inside the function is built on first use, so classes can register during program
    // start whatever the order in which source files are initialised.
    static QStringList classes;
    return classes;
}
} // namespace

void TpdMoneyControl::RegisterPaidWhenClosed(const QString &ClassName)
{
    // The comparison ignores case, so registering a class twice, even in another spelling, adds
    // one entry.
    if (!paidWhenClosed().contains(ClassName, Qt::CaseInsensitive))
        paidWhenClosed().append(ClassName);
}

const QStringList &TpdMoneyControl::PaidWhenClosed() { return paidWhenClosed(); }

const QStringList &TpdMoneyControl::TypeOplNames()
{
    // The order is part of the meaning: m_typeOpl is an index that goes with these names, so
    // moving a name would change how existing values read.
    static const QStringList names = {QStringLiteral("касса"), QStringLiteral("банк"), QStringLiteral("зачет")};
    return names;
}

IdmMoneyControl *TpdMoneyControl::Mapper() { return MapperAs<IdmMoneyControl>(this, "IdmMoneyControl"); }

// ---- setters

void TpdMoneyControl::SetCurrencyId(qint64 Value)
{
    // While the record is being loaded the currency is set without a rate lookup. Otherwise the
    // rate of the invoice date becomes the record's own rate, and CourseAccount and CourseOpl then
    // prefer it to the rate of the day.
    if (!SetLinkedID(m_currencyId, m_currency.Ptr(), Value) || !IsIdle())
        return;
    SetCourse(Currency()->GetCourse(2, m_DatInvoice));
}

void TpdMoneyControl::SetPsumAccount(double Value)
{
    if (!SetFloatField(m_psumAccount, Value) || !IsIdle())
        return;
    // Rounding follows the record's currency, so the currency has to be set before the amount. A
    // value set during loading is kept unrounded.
    m_psumAccount = roundCur(m_psumAccount);
}

void TpdMoneyControl::SetParentID(qint64 Value)
{
    // Another parent's payment lines count now.
    if (SetLinkedID(m_parentId, m_parent.Ptr(), Value))
        m_rowValues = false;
}

TPickObject *TpdMoneyControl::TypeOpl()
{
    if (!m_typeOplPick) {
        m_typeOplPick = TPickObject::CreateByNames(this, TypeOplNames());
        m_typeOplPick->SetValueIndex(m_typeOpl);
        // The callback is attached after the first SetValueIndex, so the starting value cannot
        // come back as a user's choice. From then on a name picked there reaches m_typeOpl through
        // SetTypeOplIndex, which in turn keeps the pick object in step.
        m_typeOplPick->OnSetName = [this](int, int NewIndex) { SetTypeOplIndex(NewIndex); };
    }
    return m_typeOplPick;
}

void TpdMoneyControl::SetTypeOplIndex(int Value)
{
    SetIntField(m_typeOpl, Value);
    if (m_typeOplPick)
        m_typeOplPick->SetValueIndex(Value);
}

void TpdMoneyControl::Reset()
{
    TPDObject::Reset();
    // The payment figures and the cached continuation belong to the record held before and must
    // not be shown for the next one.
    m_rowValues = false;
    m_child.Free();
}

// ---- the balance

void TpdMoneyControl::SetRowPayments(double Paid, TDateTime Dat)
{
    // Figures given here spare PsumOpl and DatOpl a query each. They are not updated by later
    // payments and hold until Reset or a change of parent drops them.
    m_rowValues = true;
    m_rowPsumOpl = Paid;
    m_rowDatOpl = Dat;
}

double TpdMoneyControl::PsumOpl()
{
    // A record not saved yet can still have payments when it continues a parent, so only one with
    // neither key answers 0 at once. This test comes before the row figures. Without such figures
    // each call asks the mapper again.
    if (!HasID() && ParentID() == 0)
        return 0;
    if (m_rowValues)
        return m_rowPsumOpl;
    return Mapper()->GetPsumOpl(this);
}

TDateTime TpdMoneyControl::DatOpl()
{
    if (!HasID())
        return 0;
    if (m_rowValues)
        return m_rowDatOpl;
    return Mapper()->GetDatOpl(this);
}

double TpdMoneyControl::roundCur(double Value) { return Currency()->Round(Value); }
double TpdMoneyControl::roundNat(double Value) { return NationalCurrency()->Round(Value); }

TpdCurrency *TpdMoneyControl::NationalCurrency()
{
    if (!m_national.Get())
        m_national.Ptr() = TpdCurrency::CreateNDE(this);
    return m_national.Get();
}

// Gives 1 for a debit balance, -1 for a credit one and 0 for none. The sign of PsumOst is read by
// the record's own side: 40 on a tdkDebet record gives SaldoD 40, the same 40 on a tdkCredit
// record gives SaldoK 40. With another side both are 0.
int TpdMoneyControl::saldoSide()
{
    const double ost = PsumOst();
    switch (TypeDK()) {
    case tdkDebet:
        return ost > 0 ? 1 : ost < 0 ? -1 : 0;
    case tdkCredit:
        return ost < 0 ? 1 : ost > 0 ? -1 : 0;
    default:
        return 0;
    }
}

double TpdMoneyControl::SaldoD() { return saldoSide() > 0 ? roundCur(std::abs(PsumOst())) : 0; }
double TpdMoneyControl::SaldoK() { return saldoSide() < 0 ? roundCur(std::abs(PsumOst())) : 0; }

// Unlike SaldoD and SaldoK, this pair looks at the sign of PsumOst alone and not at TypeDK: -40
// gives SaldoDCur 40, and 40 gives SaldoKCur 40.
double TpdMoneyControl::SaldoDCur()
{
    const double ost = PsumOst();
    return ost < 0 ? roundCur(std::abs(ost)) : 0;
}

double TpdMoneyControl::SaldoKCur()
{
    const double ost = PsumOst();
    return ost > 0 ? roundCur(std::abs(ost)) : 0;
}

// A fixed rate, when not 0, serves for both the invoice and its payments. Without one, the invoice
// takes the rate of its own date and the payments that of DatOpl.
double TpdMoneyControl::CourseAccount() { return m_Course != 0 ? m_Course : Currency()->GetCourse(2, m_DatInvoice); }
double TpdMoneyControl::CourseOpl() { return m_Course != 0 ? m_Course : Currency()->GetCourse(2, DatOpl()); }

double TpdMoneyControl::KursAccount()
{
    // Equal currencies need no conversion, so no rate is looked up. Otherwise the record's rate is
    // crossed with the national currency's rate of the same date; KursOpl does the same for the
    // payment date.
    if (CurrencyId() == GetCurrencyID())
        return 1;
    return CalcCrossCourse(Session(), CourseAccount(), NationalCurrency()->GetCourse(2, m_DatInvoice));
}

double TpdMoneyControl::KursOpl()
{
    if (CurrencyId() == GetCurrencyID())
        return 1;
    return CalcCrossCourse(Session(), CourseOpl(), NationalCurrency()->GetCourse(2, DatOpl()));
}

double TpdMoneyControl::PsumAccountNde() { return roundNat(KursAccount() * m_psumAccount); }
double TpdMoneyControl::PsumOplNde() { return roundNat(KursOpl() * PsumOpl()); }

double TpdMoneyControl::SaldoDNde()
{
    if (saldoSide() <= 0)
        return 0;
    // Invoice and payments are converted each at its own rate and rounded once, after adding, so
    // the result includes the exchange difference. An invoice of -100 at 30 with 60 paid at 32
    // gives |-3000 + 1920| = 1080. The side comes from the balance in currency, so a record
    // settled there returns 0 even if the rates differed.
    return std::abs(roundNat(KursAccount() * m_psumAccount + KursOpl() * PsumOpl()));
}

double TpdMoneyControl::SaldoKNde()
{
    if (saldoSide() >= 0)
        return 0;
    return std::abs(roundNat(KursAccount() * m_psumAccount + KursOpl() * PsumOpl()));
}

QString TpdMoneyControl::ContractInfo() { return Contract()->Rem() + QLatin1Char(' ') + Contract()->ContractInfo(); }

double TpdMoneyControl::CostPrice() const
{
    // Nothing is counted for a credit record or one with m_X equal to 1; Paid repeats the same
    // condition, so the two have to change together.
    return TTypeDK(m_TypeDKFull) == tdkCredit || m_X == 1 ? 0 : std::abs(m_psumAccount);
}

double TpdMoneyControl::Paid()
{
    // The part of the payments above the invoiced amount, negative until they cover it: 60 paid
    // against 100 gives -40.
    return TypeDK() == tdkCredit || m_X == 1 ? 0 : std::abs(PsumOpl()) - CostPrice();
}

QString TpdMoneyControl::GroupItem()
{
    return OrgSobstv()->Name() + QLatin1Char(' ') + Currency()->Kod() + QLatin1Char(' ') + TypeOpl()->Name();
}

// ---- continuation and payment lines

TpdMoneyControl *TpdMoneyControl::Child()
{
    // Looked up once and kept until Reset, so a continuation created later is not seen by an
    // object that has already asked.
    if (!m_child.Get())
        m_child.Ptr() = CreateByParent(this, GetID());
    return m_child.Get();
}

bool TpdMoneyControl::SyncFromPaymentLine(bool SetProcess, bool SetOrg, TObjectID ExcludeLineID)
{
    TObjectID process = 0, org = 0;
    // ExcludeLineID leaves out a line that is about to go, so the values come from the last of the
    // others.
    if (HasID() && Mapper()->LastPaymentLine(GetID(), ExcludeLineID, process, org)) {
        if (SetProcess)
            SetFlowProcessInId(process);
        if (SetOrg)
            SetOrgID(org);
        return false;
    }
    if (SetOrg)
        SetOrgID(0);
    // True tells the caller that a process was asked for but no payment line could supply it, so
    // the caller has to settle it. The organisation is simply cleared in that case.
    return SetProcess;
}

void TpdMoneyControl::TakePayment(TDMSession *Session, TObjectID MoneyControlID, double Amount, double BalanceSeen,
                                  TObjectID LineID)
{
    if (MoneyControlID == 0)
        return;
    // Holding the record makes a second payment of the same debt wait, so two users cannot both
    // pass the check on the same balance. The caller must write its line in this same transaction.
    std::unique_ptr<TpdMoneyControl> r = heldRecord(Session, MoneyControlID);
    if (!r)
        throw EVeltraError(QStringLiteral("Оплачиваемая задолженность удалена другим пользователем: "
                                          "платёж не записан. Выберите задолженность заново."));
    // The line being saved is left out of the paid sum; otherwise editing an existing payment
    // would count it twice.
    const double rest = r->PsumAccount() + mapperOf(Session)->PaidWithout(r.get(), LineID);
    // A payment is refused only if the balance changed behind the user's back. Seen -100 and
    // paying 100, with 60 paid meanwhile, the rest is -40 and the payment would end at 60:
    // refused. Had the user already seen -40 and still entered 100, the overpayment was intended
    // and goes through.
    if (pastSettlement(rest, Amount) && !pastSettlement(BalanceSeen, Amount))
        throw EVeltraError(QStringLiteral("Задолженность по документу № %1 от %2 тем временем оплачена другим "
                                          "платежом: остаток %3. Платёж %4 больше остатка и не записан; выберите "
                                          "задолженность заново.")
                               .arg(r->NumDoc(), DateToStr(r->DatInvoice()), FloatToStr(r->roundCur(rest)),
                                    FloatToStr(std::abs(Amount))));
}

void TpdMoneyControl::HoldForLineChange(TDMSession *Session, TObjectID MoneyControlID)
{
    if (MoneyControlID == 0)
        return;
    TpdMoneyControl r(Session);
    r.SetID(MoneyControlID);
    // The result is not used: for a changed or removed line, a record that no longer exists is no
    // error here.
    mapperOf(Session)->HoldRecord(&r);
}

// ---- withdrawing

bool TpdMoneyControl::DeleteByDoc(TpdContract *Contract)
{
    // A record that was not saved has nothing to withdraw, which counts as success, just like one
    // already gone below.
    if (!HasID())
        return true;
    TDMSession *s = Session();
    IdmMoneyControl *dm = Mapper();
    // Held first: no payment line can reach the record while it is checked
    // and withdrawn.
    std::unique_ptr<TpdMoneyControl> stored = heldRecord(s, GetID());
    if (!stored)
        return true; // withdrawn by another user meanwhile, contract total included
    // References would refuse the deletion: nothing is written then.
    if (dm->CountContinuations(GetID()) > 0 || dm->CountPaymentLines(GetID()) > 0)
        return false;
    TMoneyStep step(s);
    try {
        // A refused deletion is an expected outcome here, so the error is kept from the user and
        // turned into a return value. The returns before step.Keep() leave the step unkept.
        TQuietErrors quiet(static_cast<TSQLSession *>(s));
        DMObject()->Delete(this);
    } catch (const EDatabaseError &) {
        // Another row still refers to the record (logged by the session);
        // the caller refuses with its own message.
        return false;
    }
    if (stored->ParentID() != 0) {
        if (std::unique_ptr<TpdMoneyControl> parent = heldRecord(s, stored->ParentID())) {
            // With its continuation gone the parent is marked free again, reversing the dtParent
            // mark set when the continuation was opened. A parent that no longer exists is passed
            // over.
            parent->SetDocType(dtParentFree);
            parent->Save();
        }
    }
    // Contract and amount come from the copy read under the hold, not from this object, whose
    // fields may have been edited. What opening added is taken off: for an amount of -100 the
    // total drops by 100.
    addToContract(s, Contract, stored->ContractId(), -std::abs(stored->PsumAccount()));
    step.Keep();
    return true;
}

// ---- finding records

namespace {
template <class F> TpdMoneyControl *firstOf(TFWObject *AOwner, F &&Open)
{
    // The caller gets an object even when the query finds no row, and a single Fetch takes no more
    // than the first one. The unique_ptr frees it if opening or fetching throws.
    std::unique_ptr<TpdMoneyControl> r(new TpdMoneyControl(AOwner));
    auto *dm = MapperAs<IdmMoneyControl>(r.get(), "IdmMoneyControl");
    Open(dm);
    r->DMObject()->Fetch(r.get());
    return r.release();
}

template <class F> TpdMoneyControlList *listOf(TFWObject *AOwner, F &&Open)
{
    return TPDListCreate<TpdMoneyControlList>::Opened<IdmMoneyControl>(AOwner, "IdmMoneyControl",
                                                                       std::forward<F>(Open));
}
} // namespace

TpdMoneyControl *TpdMoneyControl::CreateByParent(TFWObject *AOwner, TObjectID ParentID)
{
    return firstOf(AOwner, [&](IdmMoneyControl *dm) { dm->OpenByParent(ParentID); });
}

TpdMoneyControl *TpdMoneyControl::CreateByRentDoc(TFWObject *AOwner, TObjectID RentDocID)
{
    return firstOf(AOwner, [&](IdmMoneyControl *dm) { dm->OpenByRentDoc(RentDocID); });
}

TpdMoneyControl *TpdMoneyControl::CreateByCostsDoc(TFWObject *AOwner, TObjectID CostsDocID)
{
    return firstOf(AOwner, [&](IdmMoneyControl *dm) { dm->OpenByCostsDoc(CostsDocID); });
}

TpdMoneyControl *TpdMoneyControl::CreateByDoc(TFWObject *AOwner, const QString &TableName, TObjectID IdAccount)
{
    return firstOf(AOwner, [&](IdmMoneyControl *dm) { dm->OpenByDoc(TableName, IdAccount); });
}

TpdMoneyControlList *TpdMoneyControlList::CreateOpenForMoneyDoc(TFWObject *AOwner, TObjectID MoneyDocID,
                                                                TObjectID OrgID, int TypeDK, bool OnlyWithoutSum)
{
    // The mapper takes these arguments in another order than this method. The identifiers share
    // one type, so a swapped pair would still compile.
    return listOf(AOwner, [&](IdmMoneyControl *dm) { dm->OpenUnpaidForMoneyDoc(TypeDK, OnlyWithoutSum, MoneyDocID, OrgID); });
}

TpdMoneyControlList *TpdMoneyControlList::CreateOpenByOrg(TFWObject *AOwner, TObjectID OrgID, TObjectID ContractID,
                                                          TTypeDK TypeDK)
{
    return listOf(AOwner, [&](IdmMoneyControl *dm) { dm->OpenUnpaidByOrg(TypeDK, OrgID, ContractID); });
}

TpdMoneyControlList *TpdMoneyControlList::CreateForPeriod(TFWObject *AOwner, bool OnlyOpen, TDateTime DatFrom,
                                                          TDateTime DatTo, TObjectID OrgID)
{
    return listOf(AOwner, [&](IdmMoneyControl *dm) { dm->OpenForPeriod(OnlyOpen, DatFrom, DatTo, OrgID); });
}

TpdMoneyControlList *TpdMoneyControlList::CreateForTurnover(TFWObject *AOwner, const QList<TObjectID> &ContractIDs,
                                                            TDateTime DatFrom, TDateTime DatTo, TObjectID OrgID,
                                                            bool OnlyClosed)
{
    return listOf(AOwner,
                  [&](IdmMoneyControl *dm) { dm->OpenForTurnover(ContractIDs, OnlyClosed, DatFrom, DatTo, OrgID); });
}

TpdMoneyControlList *TpdMoneyControlList::CreateForPayment(TFWObject *AOwner, TTypeDK TypeDK, TObjectID OrgID,
                                                           TObjectID ContractID, TObjectID CurrencyID,
                                                           TObjectID MoneyDocID, int X, int Sign)
{
    // Here too the order differs from the method's own: X comes second and Sign last.
    return listOf(AOwner, [&](IdmMoneyControl *dm) {
        dm->OpenForPayment(TypeDK, X, OrgID, ContractID, CurrencyID, MoneyDocID, Sign);
    });
}

TpdMoneyControlList *TpdMoneyControlList::CreateByParent(TFWObject *AOwner, TObjectID ParentID)
{
    return listOf(AOwner, [&](IdmMoneyControl *dm) { dm->OpenByParent(ParentID); });
}

TpdMoneyControlList *TpdMoneyControlList::CreateByRentDoc(TFWObject *AOwner, TObjectID RentDocID)
{
    return listOf(AOwner, [&](IdmMoneyControl *dm) { dm->OpenByRentDoc(RentDocID); });
}

TpdMoneyControlList *TpdMoneyControlList::CreateByCostsDoc(TFWObject *AOwner, TObjectID CostsDocID)
{
    return listOf(AOwner, [&](IdmMoneyControl *dm) { dm->OpenByCostsDoc(CostsDocID); });
}

TpdMoneyControlList *TpdMoneyControlList::CreateByDoc(TFWObject *AOwner, const QString &TableName, TObjectID IdAccount)
{
    return listOf(AOwner, [&](IdmMoneyControl *dm) { dm->OpenByDoc(TableName, IdAccount); });
}

TpdMoneyControlList *TpdMoneyControlList::CreateByFlowProcIn(TFWObject *AOwner, TTypeDK TypeDK, TObjectID OrgID,
                                                             TObjectID ContractID, TObjectID CurrencyID,
                                                             TObjectID FlowProcInID, TDateTime DatInvoice,
                                                             const QString &NumDoc, int X)
{
    // Names and values are matched by position, so a parameter added, removed or moved in one list
    // needs the same change in the other.
    const QStringList names = {QStringLiteral("aOrgID"),       QStringLiteral("aContractID"), QStringLiteral("aCurrencyID"),
                               QStringLiteral("aFlowProcInID"), QStringLiteral("TypeDK"),      QStringLiteral("DatInvoice"),
                               QStringLiteral("NumDoc"),        QStringLiteral("aX")};
    // Identifiers and the side as whole numbers, the date as a date, the number as text.
    const QVariantList values = {qint64(OrgID),        qint64(ContractID), qint64(CurrencyID),
                                 qint64(FlowProcInID), int(TypeDK),        double(DatInvoice),
                                 NumDoc,               X};
    return static_cast<TpdMoneyControlList *>(CreateListByBoundScript(&TpdMoneyControlList::staticMetaObject, AOwner,
                                                                      &TpdMoneyControl::staticMetaObject,
                                                                      QStringLiteral("CreateByFlowProcIn"), names, values));
}

// ---- opening

TObjectID CreateMoneyControlByDoc(TpdContract *Contract, TpdFlowDoc *Doc, const TMoneyControlTerms &T)
{
    TDMSession *s = Doc->Session();
    // ---- everything is checked first
    const bool withContract = Contract && Contract->HasID();
    // An organisation fits when it is the counterparty of the contract itself or of the contract's
    // parent. The check is skipped without a saved contract or without an organisation in the
    // terms.
    if (withContract && T.OrgID != 0 && Contract->OrgKontrID() != T.OrgID &&
        Contract->Parent()->OrgKontrID() != T.OrgID)
        throw EVeltraError(QStringLiteral("Организация счёта не совпадает с организацией договора."));
    if (T.CheckTask && Doc->FlowProcessIn()->TaskID() == 0)
        throw EVeltraError(QStringLiteral("Не определена задача в ") + Doc->FlowProcessName());
    // The rows to rewrite are held from here on: a payment of the record
    // waits until this transaction ends.
    std::unique_ptr<TpdMoneyControl> rec =
        T.MoneyControlID != 0 ? heldRecordOrFail(s, T.MoneyControlID) : std::make_unique<TpdMoneyControl>(s);
    // The record is held before its parent, the same order as in DeleteByDoc. Keeping one order
    // stops two transactions from each waiting for the row the other has.
    std::unique_ptr<TpdMoneyControl> parent = T.ParentID != 0 ? heldRecordOrFail(s, T.ParentID) : nullptr;
    TpdFinProcessIn process(s);
    process.Load(Doc->FlowProcessInID());
    // Taken before the setters below overwrite them; the contract totals at the end are worked out
    // from these old values.
    const TObjectID oldContract = rec->ContractId();
    const double oldAmount = rec->PsumAccount();

    // ---- then written, as one step
    TMoneyStep step(s);
    rec->SetArticleID(process.ArticleID());
    rec->SetParentID(T.ParentID);
    {
        // The record keeps a fixed rate only when one is given: the rate of
        // the day is taken otherwise, for the invoice and for each payment.
        // So the rate a new currency would look up is not looked up at all.
        TPDLoadingGuard quiet(rec.get());
        rec->SetCurrencyId(T.CurrencyID);
    }
    if (T.Course != 0)
        rec->SetCourse(T.Course);
    // Set after the currency, because SetPsumAccount rounds with it.
    rec->SetPsumAccount(T.PsumAccount);
    rec->SetX(T.X);
    rec->SetOrgID(T.OrgID);
    rec->SetTypeDKFull(TypeDKToInt(T.TypeDK));
    rec->SetFineDatEnd(T.FineDatEnd);
    rec->SetFine(T.Fine);
    rec->SetFineMax(T.FineMax);
    // Without a contract argument a rewritten record keeps the contract it had.
    if (Contract)
        rec->SetContractId(Contract->GetID());
    // The document's identifier and table name together lead back from the record to its document;
    // CreateByDoc searches by this pair.
    rec->SetIdAccount(Doc->GetID());
    rec->SetTableName(Doc->TableNameUpper());
    rec->SetInfo(T.Info);
    rec->SetNumDoc(T.NumDoc);
    rec->SetDatInvoice(T.DatInvoice);
    rec->SetFlowProcessInId(Doc->FlowProcessInID());
    rec->SetOrgSobstvID(T.OrgSobstvID);
    rec->SetTypeOplIndex(T.TypeOpl);
    rec->SetDocType(TpdMoneyControl::dtByDoc);
    // Terms without an own organisation fall back to the current one of the session.
    if (rec->OrgSobstvID() == 0)
        rec->SetOrgSobstvID(IDOf(GetCurrentOrg(s)));
    // A record not written yet has no payments: none to sum for its row.
    if (!rec->HasID() && T.ParentID == 0)
        rec->SetRowPayments(0, 0);
    rec->SetModified(true);
    rec->Save();
    if (parent) {
        parent->SetDocType(TpdMoneyControl::dtParent);
        parent->Save();
    }
    // The record owns its contract's invoiced total: what it adds now is
    // what changed since it last added (a new record: its whole amount). The
    // total counts amounts invoiced, whichever side owes them, so that the
    // contract's balance (paid less invoiced) comes to 0 when it is settled.
    const TObjectID newContract = rec->ContractId();
    const double invoiced = std::abs(rec->PsumAccount()), wasInvoiced = std::abs(oldAmount);
    // On the same contract an amount raised from 100 to 130 adds 30. If the record moves to
    // another contract, the old one loses 100 and the new one gains 130. A new record starts with
    // contract 0 and amount 0, so its first call does nothing.
    if (newContract == oldContract) {
        addToContract(s, Contract, newContract, invoiced - wasInvoiced);
    } else {
        addToContract(s, Contract, oldContract, -wasInvoiced);
        addToContract(s, Contract, newContract, invoiced);
    }
    step.Keep();
    return rec->GetID();
}

void WithdrawDebtRecord(TpdFlowDoc *Doc, TObjectID RecordID, const std::function<void(TObjectID)> &SetRecordID,
                        TpdContract *Contract, bool ByDoc, const QString &Refusal)
{
    if (RecordID == 0)
        return;
    TDMSession *s = Doc->Session();
    TpdMoneyControl record(s);
    record.Load(RecordID);
    TMoneyStep step(s);
    // The document lets go of the record and is saved first, because its reference would otherwise
    // make the database refuse the deletion.
    SetRecordID(0);
    Doc->Save();
    bool gone = true;
    // With ByDoc the parent and the contract's total are put right as well; the other branch
    // deletes just the record. One that could not be loaded there counts as gone.
    if (ByDoc) {
        gone = record.DeleteByDoc(Contract);
    } else if (record.HasID()) {
        try {
            TQuietErrors quiet(static_cast<TSQLSession *>(s));
            record.Delete();
        } catch (const std::exception &) {
            gone = false;
        }
    }
    if (!gone) {
        // The object in memory gets its reference back, under the loading guard so that the setter
        // does not treat it as a user's edit. The throw then leaves before step.Keep(), and the
        // caller's own text explains the refusal.
        TPDLoadingGuard quiet(Doc);
        SetRecordID(RecordID);
        throw EVeltraError(Refusal);
    }
    step.Keep();
}
