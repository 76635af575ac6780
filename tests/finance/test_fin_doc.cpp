// The finance document base on Firebird, through a document stored in a
// table of its own: the documents of an organisation and currency that are
// out of work, and its references.
#include "fin_money_fixture.h"

namespace {

using finfx::MoneyTest;

// Stores small test invoices through the finance document base class and reads them back through
// Firebird. One test sends the lookup of documents out of work through a list class and a document
// class passed as meta-objects, then compares the returned ids; the other follows the references
// of a single invoice through a save and a reload. The session, the two organisations and the
// currencies come from the fixture.
class FinDoc : public MoneyTest
{
};

TEST_F(FinDoc, DocumentsOutOfWorkOfAnOrganisationInACurrency)
{
    QList<TObjectID> outOfWork;
    // The loop relies on the statuses being consecutive integers from psInWork to psPosted. A
    // status added between them joins the expected ids by itself.
    for (qint64 status = TpdFlowDoc::psInWork; status <= TpdFlowDoc::psPosted; ++status) {
        std::unique_ptr<TpdFinTestInvoice> d(invoice(buyer));
        d->SetProcessStatusID(status);
        d->Save();
        if (status != TpdFlowDoc::psInWork)
            outOfWork << d->GetID();
    }
    // This document and the next are closed, so the status would let both through. The currency
    // alone keeps the first out of the result, and the organisation alone the second.
    std::unique_ptr<TpdFinTestInvoice> dollars(invoice(buyer));
    dollars->SetCurrencyId(usd);
    dollars->SetProcessStatusID(TpdFlowDoc::psClosed);
    dollars->Save();
    std::unique_ptr<TpdFinTestInvoice> another(invoice(own));
    another->SetProcessStatusID(TpdFlowDoc::psClosed);
    another->Save();

    std::unique_ptr<TPDList> l(TpdFinDocList::CreateOpenByOrgCurrency(&TpdFinTestInvoiceList::staticMetaObject, session,
                                                                       buyer, rub, &TpdFinTestInvoice::staticMetaObject));
    QList<TObjectID> got;
    for (int i = 0; i < l->Count(); ++i)
        got << l->Items(i)->GetID();
    // Both lists are sorted because the order in which the lookup returns documents is no part of
    // the check.
    std::sort(got.begin(), got.end());
    std::sort(outOfWork.begin(), outOfWork.end());
    EXPECT_EQ(got, outOfWork);
    // The base class has no table to select from, so the call must end in an error. The delete
    // frees the list should the call return one instead.
    EXPECT_EQ(errorOf([&] {
                  delete TpdFinDocList::CreateOpenByOrgCurrency(nullptr, session, buyer, rub, &TpdFinDoc::staticMetaObject);
              }),
              QStringLiteral("TpdFinDocList.CreateOpenByOrgCurrency: a stored descendant of TpdFinDoc is needed, not "
                             "TpdFinDoc"));
}

TEST_F(FinDoc, ReferencesOfTheDocument)
{
    std::unique_ptr<TpdFinTestInvoice> parent(invoice(buyer));
    std::unique_ptr<TpdFinTestInvoice> d(invoice(buyer));
    const TObjectID c = contract(buyer, QStringLiteral("5"));
    const TObjectID r = debt(tdkDebet, -10, buyer);
    d->SetContractId(c);
    d->SetInfo(QStringLiteral("Аренда за март"));
    d->SetParentId(parent->GetID());
    d->SetMoneyControlId(r);
    d->Save();
    EXPECT_TRUE(value(QStringLiteral("select parent_id from fin_test_invoice where id = ") +
                      QString::number(parent->GetID()))
                    .isNull())
        << "no parent is stored as NULL";
    // With the cache cleared, the values checked below have to come from the stored row, not from
    // objects the session still holds.
    session->ClearCache();
    TpdFinTestInvoice back(session);
    back.Load(d->GetID());
    EXPECT_EQ(back.ContractId(), c);
    EXPECT_EQ(back.Info(), QStringLiteral("Аренда за март"));
    EXPECT_EQ(back.ParentId(), parent->GetID());
    EXPECT_DOUBLE_EQ(back.MoneyControl()->PsumAccount(), -10);
    EXPECT_EQ(back.Org()->Name(), QStringLiteral("ПОКУПАТЕЛЬ")) << "names of organisations are kept in capitals";
}

} // namespace
