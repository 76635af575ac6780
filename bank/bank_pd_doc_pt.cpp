/*
 * Refuses to reopen a payment request while its register identifier is not 0.
 */
#include "bank_pd_doc_pt.h"
#include "veltra_error.h"

void TpdBankPdDocPT::checkCanReopen()
{
    if (BankReestrID() != 0)
        throw EVeltraError(QStringLiteral("Возобновление работы невозможно. Платежное требование включено в реестр!"));
}
