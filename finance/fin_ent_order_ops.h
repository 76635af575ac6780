#pragma once
// The bulk commands of the service-order list: empty lines removed, line
// sums priced again, and closed orders billed into a services invoice of
// their client. Each works on one order in the caller's transaction; the
// list commits once for the whole selection.
#include "fin_pd_ent_accounts.h"
#include <memory>

namespace FinEntOrderOps {

// Deletes every line of Order whose quantity is 0.
void DeleteEmptyLines(TpdFinEntOrder *Order);
// Every line priced again from the price list, dated the order's actual
// date and saved; PSumPrice becomes the sum of the lines' Psum.
void RecalcLineSums(TpdFinEntOrder *Order);
// A closed order (status 2) of a client organisation.
bool CanBill(TpdFinEntOrder *Order);
// The services invoices of Org still in work (script "CreateOpenedByOrg").
std::unique_ptr<TpdFinEntAccountsDocList> OpenedAccountsOf(TFWObject *Owner, TObjectID Org);
// A new services invoice of Order's client under Process, in work, dated
// WorkDate and registered on the order's end date, with the next number; saved.
TObjectID CreateAccountFor(TpdFinEntOrder *Order, TObjectID Process, TDateTime WorkDate);
// The order's lines go onto Account with the order number before their
// note, and the order is settled on WorkDate in status 6. Without an
// invoice (0) the order is left as it is: false.
bool BillToAccount(TpdFinEntOrder *Order, TObjectID Account, TDateTime WorkDate);

} // namespace FinEntOrderOps
