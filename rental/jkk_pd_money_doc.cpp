/*
 * Ties a payment line to the invoice it pays, in both directions. A chosen invoice goes through
 * recordOf to its debt record, which is what the line stores; when a payment's lines are read,
 * LinesLoaded sends the unresolved ones back through accountOf to the invoice. The rent and cost
 * kinds share this path and differ in the classes they look up. Reopening a line also removes the
 * penalty lines charged for it. The constant JKK_RABOTY is read and written at the end.
 */
#include "jkk_pd_money_doc.h"
#include "fin_locks.h"
#include "fin_pd_money_fine_doc.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include <memory>

// ---- lines

void TpdjkkMoneyDocAccountLine::SetAccountID(qint64 Value)
{
    if (!SetIDField(m_accountID, Value))
        return;
    // Set before anything else, so that a later LinesLoaded does not replace the user's choice
    // with the invoice of the stored record.
    m_accountKnown = true;
    accountChanged();
    // The statement line takes the record's contract and open balance.
    if (IsIdle())
        SetMoneyControlId(Value != 0 ? recordOf(Value) : 0);
}

void TpdjkkMoneyDocAccountLine::ReadAccountID()
{
    // Marked even when no invoice is found: a line with 0 would otherwise be looked up again at
    // every use of the list.
    m_accountKnown = true;
    const TObjectID record = MoneyControlId();
    m_accountID = record != 0 ? accountOf(record) : 0;
    accountChanged();
}

bool TpdjkkMoneyDocAccountLine::CanOpenLine()
{
    // A line without an id cannot be named by a penalty line, so there is nothing to undo.
    if (!HasID())
        return true;
    // Kept only after the whole loop and the debt record's save; the refusal below throws past
    // Keep().
    TMoneyStep step(Session());
    std::unique_ptr<TpdFinMoneyFineLineList> charged(TPDListCreate<TpdFinMoneyFineLineList>::ByFilterValues(
        Session(), QStringLiteral("MoneyDocContractId"), QVariant(qint64(GetID()))));
    for (int i = 0; i < charged->Count(); ++i) {
        TpdFinMoneyFineLine *l = charged->Items(i);
        TpdFinMoneyFineDoc fine(Session());
        // A penalty line outside a document leaves fine without an id: the line is deleted and no
        // sums are recalculated.
        if (l->DocId() != 0)
            fine.Load(l->DocId());
        if (fine.HasID() &&
            (fine.ProcessStatusID() == TpdFlowDoc::psClosed || fine.ProcessStatusID() == TpdFlowDoc::psExported))
            throw EVeltraError(QStringLiteral("Документ по пени закрыт. Возобновление невозможно."));
        l->Delete();
        // The sums are calculated after the line is gone, so that they no longer count it.
        if (fine.HasID()) {
            fine.CalcSums();
            fine.Save();
        }
    }
    if (MoneyControlId() != 0 && MoneyControl()->HasID())
        MoneyControl()->Save();
    step.Keep();
    return true;
}

namespace {
template <class List> TObjectID firstIdOf(TFWObject *Owner, const QString &Prop, TObjectID Value)
{
    // With several matches the first in the list's order wins; with none the result is 0.
    std::unique_ptr<List> l(TPDListCreate<List>::ByFilterValues(Owner, Prop, QVariant(qint64(Value))));
    return l->Count() > 0 ? l->Items(0)->GetID() : 0;
}

TObjectID idOf(TpdMoneyControl *Record)
{
    // Takes ownership of the record, which must not be null: "not found" is a record without an id
    // and gives 0.
    std::unique_ptr<TpdMoneyControl> r(Record);
    return r->HasID() ? r->GetID() : 0;
}
} // namespace

const QMetaObject *TpdjkkMoneyDocAccountRentLine::MoneyDocClass() const
{
    return &TpdjkkMoneyDocAccountRent::staticMetaObject;
}

TpdJkkAccountRentDoc *TpdjkkMoneyDocAccountRentLine::Account()
{
    // accountChanged() frees the cached invoice, so the next call after a new AccountID fetches
    // the right one.
    qint64 id = AccountID();
    return GetLinkedObject(m_account.Ptr(), id);
}

TObjectID TpdjkkMoneyDocAccountRentLine::recordOf(TObjectID AccountID)
{
    return idOf(TpdMoneyControl::CreateByRentDoc(Session(), AccountID));
}

TObjectID TpdjkkMoneyDocAccountRentLine::accountOf(TObjectID RecordID)
{
    return firstIdOf<TpdJkkAccountRentDocList>(Session(), QStringLiteral("MoneyControlId"), RecordID);
}

const QMetaObject *TpdjkkMoneyDocAccountCostLine::MoneyDocClass() const
{
    return &TpdjkkMoneyDocAccountCost::staticMetaObject;
}

TpdJkkAccountCostsDoc *TpdjkkMoneyDocAccountCostLine::Account()
{
    qint64 id = AccountID();
    return GetLinkedObject(m_account.Ptr(), id);
}

TObjectID TpdjkkMoneyDocAccountCostLine::recordOf(TObjectID AccountID)
{
    return idOf(TpdMoneyControl::CreateByCostsDoc(Session(), AccountID));
}

TObjectID TpdjkkMoneyDocAccountCostLine::accountOf(TObjectID RecordID)
{
    return firstIdOf<TpdJkkAccountCostsDocList>(Session(), QStringLiteral("MoneyControlId"), RecordID);
}

// ---- documents

void TpdjkkMoneyDocAccount::LinesLoaded()
{
    TpdBankDK::LinesLoaded();
    TpdFinMoneyDocContractList *lines = LoadedLines();
    if (!lines)
        return;
    // Once per line read: the hook runs on every use of the list.
    for (int i = 0; i < lines->Count(); ++i)
        if (auto *l = qobject_cast<TpdjkkMoneyDocAccountLine *>(lines->Items(i)); l && l->HasID() && !l->AccountKnown())
            l->ReadAccountID();
}

// ---- the constant

TObjectID GetJkkRaboty(TFWObject *)
{
    bool ok = false;
    // Spaces around the number are accepted: " 17 " gives 17, while "17a" or an empty value gives
    // 0.
    const TObjectID id = GetUserConstValueOrCommon(QStringLiteral("JKK_RABOTY")).trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

bool SetJkkRaboty(TFWObject *, TObjectID Value)
{
    return StoreConstValue(QStringLiteral("JKK_RABOTY"), QString::number(Value));
}
