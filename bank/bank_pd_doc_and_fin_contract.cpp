/*
 * Keeps the VAT of a payment part in step with its amount and rate, and saves the part along with
 * its contract and order. Both setters lead to one recalculation, which is skipped while the
 * object is not idle. A flag held for the length of a save stops nested calls.
 */
#include "bank_pd_doc_and_fin_contract.h"
#include "fw_dm_object.h"
#include "fw_functions.h"

void TpdBankDocAndFinContract::SetPsumCur(double Value)
{
    if (SetFloatField(m_psumCur, Value))
        recalcNds();
}

void TpdBankDocAndFinContract::SetPercentNds(double Value)
{
    if (SetFloatField(m_percentNds, Value))
        recalcNds();
}

void TpdBankDocAndFinContract::recalcNds()
{
    if (!IsIdle())
        return;
    // The amount includes the tax, so the tax is percent / (percent + 100) of it: 120 at 20
    // percent gives 120 * 20 / 120 = 20.
    m_PsumNds = fwRoundTo(m_RndTo, m_psumCur * m_percentNds / (m_percentNds + 100));
}

QString TpdBankDocAndFinContract::ContractName()
{
    if (ContractId() == 0)
        return QString();
    TpdContract *c = Contract();
    // With 15 digits a long contract number is not printed with an exponent.
    return QStringLiteral("№ ") + QString::number(c->Num(), 'g', 15) + QLatin1Char(' ') + dt::dateToStr(c->Dat()) +
           QLatin1Char(' ') + c->Parent()->Name() + QLatin1Char('/') + c->Name();
}

void TpdBankDocAndFinContract::Save()
{
    if (m_inSave)
        return;
    m_inSave = true;
    try {
        // Only what is already loaded: the link does not read its ends to save them.
        if (ContractId() != 0 && m_Contract.Get())
            m_Contract.Get()->Save();
        if (PdDocId() != 0 && m_PdDoc.Get())
            m_PdDoc.Get()->Save();
        TPDObject::Save();
    } catch (...) {
        // A flag left set would make later saves of this object return without doing anything.
        m_inSave = false;
        throw;
    }
    m_inSave = false;
}

TpdBankDocAndFinContractList *TpdBankDocAndFinContractList::CreateByPdDoc(TFWObject *AOwner, TObjectID PdDocID)
{
    return TPDListCreate<TpdBankDocAndFinContractList>::Opened<IdmBankDocAndFinContract>(
        AOwner, "IdmBankDocAndFinContract", [PdDocID](IdmBankDocAndFinContract *dm) { dm->OpenByPdDoc(PdDocID); });
}
