/*
 * Builds lists of balance sums by having the IdmSaldo mapper run the debit or the credit query,
 * and joins both sides on request.
 */
#include "fin_pd_sald.h"
#include "fw_dm_object.h"
#include <memory>

TpdSaldoList *TpdSaldoList::CreateDebit(TFWObject *AOwner, const saldo::TSaldoParam &P)
{
    return TPDListCreate<TpdSaldoList>::Opened<IdmSaldo>(
        AOwner, "IdmSaldo", [&](IdmSaldo *dm) { dm->OpenDebit(P); }, &TpdSaldo::staticMetaObject);
}

TpdSaldoList *TpdSaldoList::CreateCredit(TFWObject *AOwner, const saldo::TSaldoParam &P)
{
    return TPDListCreate<TpdSaldoList>::Opened<IdmSaldo>(
        AOwner, "IdmSaldo", [&](IdmSaldo *dm) { dm->OpenCredit(P); }, &TpdSaldo::staticMetaObject);
}

TpdSaldoList *TpdSaldoList::CreateBoth(TFWObject *AOwner, const saldo::TSaldoParam &P)
{
    // Both lists stay in smart pointers until the end, so an exception from the second query frees
    // the first.
    std::unique_ptr<TpdSaldoList> both(CreateDebit(AOwner, P));
    std::unique_ptr<TpdSaldoList> credit(CreateCredit(AOwner, P));
    both->Append(credit.get(), false);
    return both.release();
}
