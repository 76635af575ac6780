/*
 * Fits the base filter frame to contracts by giving it the group title, the contract classes and
 * the name of each item.
 */
#include "fin_frame_contract.h"
#include "fin_pd_contract.h"
#include <QGroupBox>

TFinFrameContract::TFinFrameContract(QWidget *Parent) : TFrameBaseFilter(Parent)
{
    gbSpr->setTitle(QStringLiteral("Договора"));
}

const QMetaObject *TFinFrameContract::GetListClass() const { return &TpdContractList::staticMetaObject; }
const QMetaObject *TFinFrameContract::GetPDClass() const { return &TpdContract::staticMetaObject; }

// An object that is not a TpdContract is named by the base class.
void TFinFrameContract::GetItemName(TPDObject *Obj, QString &Name) const
{
    if (auto *c = qobject_cast<TpdContract *>(Obj))
        Name = c->ContractName();
    else
        TFrameBaseFilter::GetItemName(Obj, Name);
}
