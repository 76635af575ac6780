/*
 * Maps the invoice's Psum to the psum column and registers its classes with the model.
 */
#include "fin_test_invoice.h"

TdmFinTestInvoice::TdmFinTestInvoice(TDMSession *Session)
    : TdmFinDoc(Session, QStringLiteral("fin_test_invoice"), QStringLiteral("id"))
{
    MapProperty(&TpdFinTestInvoice::staticMetaObject, QStringLiteral("Psum"), 0, 0, QString(), QStringLiteral("psum"));
}

void registerFinTestInvoice()
{
    static bool done = false;
    // Repeated calls do nothing, so several suites in one process can call it.
    if (done)
        return;
    done = true;
    RegisterPDClass<TpdFinTestInvoice>(QStringLiteral("Тестовый счёт"));
    RegisterFactory<TpdFinTestInvoiceList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdFinTestInvoice, TdmFinTestInvoice>();
}
