#pragma once
// A finance document stored in a table of its own (fin_test_invoice), as the
// invoices of other modules are: what closes and raises a debt record in the
// finance tests and in the second-user program.
#include "fin_dm_sql_fin_doc.h"

class TpdFinTestInvoice : public TpdFinDoc
{
    Q_OBJECT
    V_FLOAT(Psum)
public:
    Q_INVOKABLE explicit TpdFinTestInvoice(TFWObject *AOwner = nullptr) : TpdFinDoc(AOwner) {}
    bool DeleteLinesWithDoc() override { return false; }
};

class TpdFinTestInvoiceList : public TPDListT<TpdFinTestInvoice>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinTestInvoiceList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TdmFinTestInvoice : public TdmFinDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinTestInvoice(TDMSession *Session);
};

void registerFinTestInvoice();
