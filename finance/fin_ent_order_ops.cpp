/*
 * Carries out the bulk commands on one service order at a time. The commands that change an
 * order's lines open a TMoneyStep first and call Keep last, so an exception on the way leaves the
 * step unkept. They drop the order's line list before reading it and again after changing it, so
 * that later code does not work on stale lines. Billing expects an invoice ID, which may come from
 * an opened invoice or from CreateAccountFor.
 */
#include "fin_ent_order_ops.h"
#include "conventions.h"
#include "fin_locks.h"
#include "fw_dm_object.h"
#include "sprstd_script_lists.h"

namespace FinEntOrderOps {

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

void DeleteEmptyLines(TpdFinEntOrder *Order)
{
    TMoneyStep step(Order->Session());
    Order->DropAccountsLines();
    TpdFinEntAccountsLineList *lines = Order->GetAccountsLines();
    // Going down from the last index keeps the indexes still to be visited valid, even when a
    // deleted line leaves the list.
    for (int i = lines->Count() - 1; i >= 0; --i)
        if (lines->Items(i)->Kol() == 0)
            lines->Items(i)->Delete();
    Order->DropAccountsLines();
    step.Keep();
}

void RecalcLineSums(TpdFinEntOrder *Order)
{
    TMoneyStep step(Order->Session());
    Order->SetPSumPrice(0);
    Order->DropAccountsLines();
    TpdFinEntAccountsLineList *lines = Order->GetAccountsLines();
    double total = 0;
    for (int i = 0; i < lines->Count(); ++i) {
        TpdFinEntAccountsLine *l = lines->Items(i);
        const TObjectID work = l->FinEntRabotyId();
        // Off and on again: the setter prices the line only on a change.
        l->SetFinEntRabotyId(0);
        l->SetFinEntRabotyId(work);
        l->SetRegDat(Order->DatFakt());
        l->SetModified(true);
        l->Save();
        // Psum is read after the work was set again, so the new price is counted. Lines of 100 and
        // 250.5 give 350.5; an order without lines ends with 0.
        total += l->Psum();
    }
    Order->DropAccountsLines();
    Order->SetPSumPrice(total);
    Order->SetModified(true);
    Order->Save();
    step.Keep();
}

bool CanBill(TpdFinEntOrder *Order)
{
    return Order->ProcessStatusID() == TpdFlowDoc::psClosed && Order->OrgID() != 0;
}

std::unique_ptr<TpdFinEntAccountsDocList> OpenedAccountsOf(TFWObject *Owner, TObjectID Org)
{
    return std::unique_ptr<TpdFinEntAccountsDocList>(static_cast<TpdFinEntAccountsDocList *>(
        CreateListByBoundScript(&TpdFinEntAccountsDocList::staticMetaObject, Owner,
                                &TpdFinEntAccountsDoc::staticMetaObject, S("CreateOpenedByOrg"), {S("OrgID")},
                                {QVariant(qint64(Org))})));
}

TObjectID CreateAccountFor(TpdFinEntOrder *Order, TObjectID Process, TDateTime WorkDate)
{
    TpdFinEntAccountsDoc doc(Order->Session());
    doc.SetFlowProcessInID(Process);
    doc.SetOrgId(Order->OrgID());
    doc.SetDatReg(Order->DatEnd());
    doc.SetDat(WorkDate);
    doc.SetProcessStatusID(TpdFlowDoc::psInWork);
    doc.SetNum(doc.GetNextNum());
    // The blank number is the text of Num, so Num has to be set first.
    doc.SetBlankNum(FloatToStr(doc.Num()));
    doc.SetModified(true);
    doc.Save();
    return doc.GetID();
}

bool BillToAccount(TpdFinEntOrder *Order, TObjectID Account, TDateTime WorkDate)
{
    if (Account == 0)
        return false;
    TMoneyStep step(Order->Session());
    // Order 15 turns the note "repair" into "15 repair".
    const QString prefix = FloatToStr(Order->Num()) + QLatin1Char(' ');
    Order->DropAccountsLines();
    TpdFinEntAccountsLineList *lines = Order->GetAccountsLines();
    for (int i = 0; i < lines->Count(); ++i) {
        TpdFinEntAccountsLine *l = lines->Items(i);
        l->SetInfo(prefix + l->Info());
        l->Save();
    }
    // The line changes are saved by now; the list is dropped before the order moves its lines to
    // the invoice.
    Order->DropAccountsLines();
    // Off and on again, so that the lines are moved even onto the same invoice.
    Order->SetAccountsID(0);
    Order->SetAccountsID(Account);
    Order->SetProcessStatusID(TpdFlowDoc::psPosted);
    Order->SetDatSettling(WorkDate);
    Order->SetModified(true);
    Order->Save();
    step.Keep();
    return true;
}

} // namespace FinEntOrderOps
