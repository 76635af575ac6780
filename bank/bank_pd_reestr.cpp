/*
 * Loads the register's requests once and uses that cached list for totals and deletion alike.
 * Requests saved elsewhere are therefore seen only after ReloadRequests has dropped the list.
 */
#include "bank_pd_reestr.h"
#include "fw_dm_object.h"
#include "fin_locks.h"
#include "veltra_error.h"

TpdBankPdDocList *TpdBankReestr::Requests()
{
    if (!m_requests) {
        m_requests = HasID() ? TpdBankPdDocList::CreateByReestr(this, GetID())
                             : TPDListCreate<TpdBankPdDocList>::Empty(this);
        // Any change of the requests is a change of the register.
        m_requests->OnNotify = [this](TFWObject *, TPDObject *, int) { SetModified(true); };
    }
    return m_requests;
}

void TpdBankReestr::ReloadRequests()
{
    // Pointers to the old list or to its items must not be used after this.
    delete m_requests;
    m_requests = nullptr;
}

void TpdBankReestr::RecalcTotals()
{
    TpdBankPdDocList *list = Requests();
    double sum = 0;
    for (int i = 0; i < list->Count(); ++i)
        sum += list->Items(i)->Summa();
    SetKolPT(list->Count());
    SetSummaPT(sum);
}

bool TpdBankReestr::IsNumTaken()
{
    auto *dm = dynamic_cast<IdmBankReestr *>(DMObject());
    if (!dm)
        throw EVeltraError(QStringLiteral("TpdBankReestr: the mapper has no IdmBankReestr"));
    return dm->NumExists(GetID(), Num());
}

void TpdBankReestr::Delete()
{
    TMoneyStep step(Session());
    TpdBankPdDocList *list = Requests();
    for (int i = 0; i < list->Count(); ++i)
        list->Items(i)->SetBankReestrID(0);
    // The cleared references are saved before the base Delete, so that no listed request still
    // points to a register that is gone.
    list->Save();
    TpdFlowDocCur::Delete();
    step.Keep();
}
