/*
 * Finds the order that a deal passport row belongs to. The row's parent is its list and the list's
 * parent is the order, and an order found that way wins over the stored link.
 */
#include "bank_pd_doc_cur_details.h"
#include "fw_dm_object.h"

TpdBankPdDocCur *TpdBankPdDocCurDetails::owningOrder() const
{
    TFWObject *list = Parent();
    return list ? qobject_cast<TpdBankPdDocCur *>(list->Parent()) : nullptr;
}

qint64 TpdBankPdDocCurDetails::PdDocId()
{
    // Reading also updates the stored identifier, as the order may have received its own after the
    // row was made.
    if (TpdBankPdDocCur *order = owningOrder())
        SetPdDocId(order->GetID());
    return m_pdDoc.Get() ? m_pdDoc.Get()->GetID() : m_pdDocId;
}

TpdBankPdDocCur *TpdBankPdDocCurDetails::PdDoc()
{
    if (TpdBankPdDocCur *order = owningOrder())
        return order;
    return GetLinkedObject(m_pdDoc.Ptr(), m_pdDocId);
}

TpdBankPdDocCurDetailsList *TpdBankPdDocCurDetailsList::CreateByPdDoc(TFWObject *AOwner, TObjectID PdDocID)
{
    return TPDListCreate<TpdBankPdDocCurDetailsList>::Opened<IdmBankPdDocCurDetails>(
        AOwner, "IdmBankPdDocCurDetails", [PdDocID](IdmBankPdDocCurDetails *dm) { dm->OpenByPdDoc(PdDocID); });
}
