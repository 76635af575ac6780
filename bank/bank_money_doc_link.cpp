/*
 * Chooses the class of the bank money document at run time, and loads such documents by identifier
 * or by the statement line they came from. Callers own the returned object and test HasID to learn
 * whether a document was found.
 */
#include "bank_money_doc_link.h"
#include "fin_pd_money_doc.h"
#include "fw_dm_object.h"
#include "fw_pd_list.h"
#include <memory>

const QMetaObject *BankMoneyDocClass()
{
    if (const QMetaObject *c = FindPDClass(QStringLiteral("TpdFinMoneyDoc2Bank")))
        return c;
    return &TpdFinMoneyDoc::staticMetaObject;
}

TpdFlowDoc *LoadBankMoneyDoc(TFWObject *Owner, TObjectID ID)
{
    // The smart pointer frees the object if Load throws; release then hands it to the caller.
    std::unique_ptr<TPDObject> doc(TPDObject::Create(BankMoneyDocClass(), Owner));
    // A missing row leaves the object without identifier.
    doc->Load(ID);
    return static_cast<TpdFlowDoc *>(doc.release());
}

TpdFlowDoc *FindBankMoneyDocByParent(TFWObject *Owner, TObjectID LineID)
{
    const QMetaObject *c = BankMoneyDocClass();
    // The fallback class may lack ParentDocId, and a zero identifier names no line; both end in an
    // empty object without a query.
    if (LineID == 0 || c->indexOfProperty("ParentDocId") < 0)
        return static_cast<TpdFlowDoc *>(TPDObject::Create(c, Owner));
    std::unique_ptr<TPDList> found(TPDList::CreateByFilterValues(nullptr, Owner, c, QStringLiteral("ParentDocId"), LineID));
    if (found->Count() == 0)
        return static_cast<TpdFlowDoc *>(TPDObject::Create(c, Owner));
    // Just the first match is used, loaded as a separate object because the list ends with this
    // function.
    return LoadBankMoneyDoc(Owner, found->Items(0)->GetID());
}
