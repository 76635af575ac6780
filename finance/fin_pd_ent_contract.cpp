/*
 * Keeps a service contract in step with the finance contract linked to it, and works out the sums
 * of its agreed prices. Setters such as SetOrgId, SetDatBeg and SetQuantity store their value
 * first and pass on its consequences (bank account, end date, finance contract dates, sum) only
 * while the object is idle, so loading a record leaves its stored values alone. Deleting, copying,
 * and saving together with a changed finance contract touch several records; each of these runs in
 * a TMoneyStep that has to reach Keep() for the work to stand.
 */
#include "fin_pd_ent_contract.h"
#include "conventions.h"
#include "fin_locks.h"
#include "fw_quiet_errors.h"
#include "fw_sql_object.h"
#include "refbooks_constants.h"
#include "sprstd_script_lists.h"
#include "veltra_error.h"
#include <cmath>
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

int yearOf(TDateTime Value)
{
    int y = 0, m = 0, d = 0;
    dt::decodeDate(Value, y, m, d);
    return y;
}

int monthOf(TDateTime Value)
{
    int y = 0, m = 0, d = 0;
    dt::decodeDate(Value, y, m, d);
    return m;
}
} // namespace

// ---- the contract

const QStringList &TpdFinEntContract::ReasonNames()
{
    static const QStringList names = {S("Устава"), S("Приказа"), S("Доверенности")};
    return names;
}

void TpdFinEntContract::SetOrgId(qint64 Value)
{
    if (!SetLinkedID(m_orgId, m_org.Ptr(), Value) || !IsIdle())
        return;
    std::unique_ptr<TpdOrgBankAccList> accs(
        TpdOrgBankAccList::CreateByOrgIdCurrencyId(Session(), Value, GetCurrencyID()));
    // With none or several accounts there is no single choice, so BankAccId keeps its value.
    if (accs->Count() == 1)
        SetBankAccId(accs->Items(0)->GetID());
}

void TpdFinEntContract::SetDatBeg(double Value)
{
    Value = std::floor(Value);
    if (!SetDateField(m_datBeg, Value) || !IsIdle())
        return;
    // Only the years are compared: a start of 15 March 2024 moves an end of 31 December 2023 to 31
    // December 2024, while an end in 2024 or later stays. SetDatEnd hands the new end to the
    // finance contract itself.
    if (m_datEnd <= 0 || yearOf(m_datEnd) < yearOf(m_datBeg))
        SetDatEnd(dt::encodeDate(yearOf(m_datBeg), 12, 31));
    Contract()->SetDatBeg(m_datBeg);
}

void TpdFinEntContract::SetDatEnd(double Value)
{
    Value = std::floor(Value);
    if (SetDateField(m_datEnd, Value) && IsIdle())
        Contract()->SetDatEnd(m_datEnd);
}

void TpdFinEntContract::SetParentContractId(qint64 Value)
{
    // Clearing the parent (0) also stops here, so details copied from an earlier parent stay.
    if (!SetLinkedID(m_parentId, m_parent.Ptr(), Value) || !IsIdle() || Value == 0)
        return;
    TpdFinEntContract *p = ParentContract();
    // Has to come before SetBankAccId below: SetOrgId may pick the client's only account by
    // itself, and the parent's account must have the last word.
    SetOrgId(p->OrgId());
    TpdContract *own = Contract();
    own->SetOrgKontrID(p->Contract()->OrgKontrID());
    own->SetOrgID(p->Contract()->OrgID());
    own->SetParentId(p->ContractId());
    SetBankAccId(p->BankAccId());
    SetPersonalInfo(p->PersonalInfo());
    SetReasonContractIndex(p->ReasonContractIndex());
    SetDirector(p->Director());
    SetDocOsnNum(p->DocOsnNum());
    SetDocOsnDat(p->DocOsnDat());
    SetDocOsnDatBeg(p->DocOsnDatBeg());
    SetDocOsnDatEnd(p->DocOsnDatEnd());
    SetInfoContact(p->InfoContact());
}

TPickObject *TpdFinEntContract::ReasonContract()
{
    if (!m_reasonPick) {
        m_reasonPick = TPickObject::CreateByNames(this, ReasonNames());
        m_reasonPick->SetValueIndex(m_reason);
        // Chosen by name: the charter has no number or dates of its own.
        m_reasonPick->OnSetName = [this](int, int NewIndex) {
            // Compared before the setter below overwrites m_reason; afterwards the two would
            // always be equal and the clearing would not run.
            const bool changed = NewIndex != m_reason;
            SetReasonContractIndex(NewIndex);
            // Picking the charter again, or moving between order and power of attorney (1 and 2),
            // keeps the number and dates.
            if (changed && NewIndex == 0 && IsIdle()) {
                SetDocOsnNum(QString());
                SetDocOsnDat(0);
                SetDocOsnDatBeg(0);
                SetDocOsnDatEnd(0);
            }
        };
    }
    return m_reasonPick;
}

void TpdFinEntContract::SetReasonContractIndex(int Value)
{
    SetIntField(m_reason, Value);
    // Without a pick object yet there is nothing to update: ReasonContract() takes m_reason when
    // it creates one.
    if (m_reasonPick)
        m_reasonPick->SetValueIndex(Value);
}

TpdOrgBankAcc *TpdFinEntContract::CurrentBankAcc()
{
    // Looked up once and then kept. The empty account goes into the cache before the search, so
    // with no current organisation or no account the caller still gets an object, just an unloaded
    // one.
    if (!m_currentBankAcc.Get()) {
        m_currentBankAcc.Ptr() = new TpdOrgBankAcc(this);
        const TObjectID org = GetCurrentOrg(this)->GetID();
        const TObjectID id = org != 0 ? TpdOrgBankAcc::GetFirstAccId(this, org, GetCurrencyID()) : 0;
        if (id != 0)
            m_currentBankAcc.Get()->Load(id);
    }
    return m_currentBankAcc.Get();
}

QString TpdFinEntContract::FormatBankAccInfo(TpdOrgBankAcc *Acc)
{
    TpdBanks *bank = Acc->Bank();
    return S("р/с №") + Acc->BankAcc() + S(", в ") + bank->Name() + S(", в городе ") + bank->City()->Name() +
           S(" код ") + bank->Kod() + S(", ") + bank->Adress();
}

QString TpdFinEntContract::NumFull()
{
    // Department 12, registered in 2024, number 7 gives "(12)-2024-7".
    return S("(") + QString::number(Pdr()->Num()) + S(")-") + QString::number(yearOf(DatReg())) + S("-") +
           FloatToStr(m_Num);
}

// Number 7 registered in March gives "7/3": the month has no leading zero.
QString TpdFinEntContract::NumContract() const { return FloatToStr(m_Num) + S("/") + QString::number(monthOf(DatReg())); }

QString TpdFinEntContract::DatNum() const { return S("№ ") + FloatToStr(m_Num) + S(" от ") + DateToStr(DatReg()); }

QString TpdFinEntContract::ReasonContractStr() const
{
    // value() gives an empty string for an index outside the list instead of failing.
    QString text = ReasonNames().value(m_reason);
    if (m_reason == 0)
        return text;
    text += S(" №") + m_DocOsnNum + S(" от ") + DateToStr(m_DocOsnDat) + S("г.");
    // The period is printed only when it has a start; an end date alone is left out. Index 2 with
    // number 5 and both dates reads "Доверенности №5 от <date>г. действует с <date> по <date>г."
    if (m_DocOsnDatBeg > 0) {
        text += S(" действует с ") + DateToStr(m_DocOsnDatBeg);
        if (m_DocOsnDatEnd > 0)
            text += S(" по ") + DateToStr(m_DocOsnDatEnd);
        text += S("г.");
    }
    return text;
}

TpdFinEntContract *TpdFinEntContract::CreateLatestOther(TFWObject *AOwner, const TFinEntContractParam &Param)
{
    // Held by the smart pointer until the return, so an exception in the query does not leak it;
    // after release() the caller has to delete it.
    auto c = std::make_unique<TpdFinEntContract>(AOwner);
    auto *dm = dynamic_cast<IDMFinEntContract *>(c->DMObject());
    dm->OpenLatestOther(Param);
    if (c->DMObject()->NotEof())
        c->DMObject()->Fetch(c.get());
    return c.release();
}

void TpdFinEntContract::TakePdrFromLatest()
{
    TFinEntContractParam p;
    // Leaves this contract out of the search, or it could find itself as the latest.
    p.ID = GetID();
    std::unique_ptr<TpdFinEntContract> latest(CreateLatestOther(Session(), p));
    if (latest->GetID() != 0)
        SetPdrId(latest->PdrId());
}

void TpdFinEntContract::Save()
{
    TpdContract *own = m_Contract.Get();
    // Looks at the cached object and not at Contract(), so a finance contract that was never
    // touched is not loaded just to be saved.
    if (own && (own->GetModified() || !own->HasID())) {
        TMoneyStep step(Session());
        // Goes first so that a new finance contract has its identifier by the time the row linking
        // to it is written. If the second save throws, Keep() is not reached and the first does
        // not stand either.
        own->Save();
        TpdFlowDoc::Save();
        step.Keep();
        return;
    }
    TpdFlowDoc::Save();
}

bool TpdFinEntContract::Close()
{
    Contract()->SetDatClose(0);
    return TpdFlowDoc::Close();
}

void TpdFinEntContract::Delete()
{
    TDMSession *s = Session();
    TMoneyStep step(s);
    const TObjectID finContract = ContractId();
    if (finContract != 0) {
        // A separate instance, because this document's own link is cleared before the deletion.
        TpdContract c(s);
        c.Load(finContract);
        // The cleared link is written at once; otherwise this document's own row would still refer
        // to the finance contract being deleted.
        SetContractId(0);
        SaveKeepModified();
        try {
            TQuietErrors quiet(static_cast<TSQLSession *>(s));
            c.Delete();
        } catch (const EDatabaseError &) {
            // Money documents or debts still refer to it: losing sight of it
            // would leave them without their contract's document. The step
            // gives the database back as it was.
            {
                // The step covers the database only, so the link in memory is put back by hand.
                // The guard keeps this from counting as a user's change.
                TPDLoadingGuard back(this);
                SetContractId(finContract);
            }
            throw EVeltraError(S("Финансовый договор используется в других документах. Удаление договора "
                                 "невозможно."));
        }
    }
    // The price rows point at this contract, so they go before its own row.
    std::unique_ptr<TpdFinEntAgreementPricingList> rows(
        TpdFinEntAgreementPricingList::CreateByFinEntContractId(s, GetID()));
    for (int i = 0; i < rows->Count(); ++i)
        rows->Items(i)->Delete();
    TpdFlowDoc::Delete();
    step.Keep();
}

void TpdFinEntContract::AssignAsNew(TPDObject *Source)
{
    auto *src = static_cast<TpdFinEntContract *>(Source);
    TpdFlowDoc::AssignAsNew(Source);
    SetNum(GetNextNum());
    SetProcessStatusID(psInWork);
    // Lets go of any link taken over from the source. Otherwise Contract() below could return the
    // source's own finance contract, and the new name and zeroed sums would land there.
    SetContractId(0);
    TDMSession *s = Session();
    TMoneyStep step(s);
    TpdContract *own = Contract();
    own->Assign(src->Contract());
    own->SetName(S("Копия ") + src->Contract()->Name());
    {
        // The copy is a new contract: no document has invoiced or paid it yet.
        TPDLoadingGuard totals(own);
        own->SetPSumAccount(0);
        own->SetPSumAccountPodtv(0);
        own->SetPSumOpl(0);
    }
    own->SetModified(true);
    // Stored here already, which is why the base class Save is enough for the document below.
    own->Save();
    // The copy needs its own row before its agreed prices can point at it.
    if (!HasID())
        TpdFlowDoc::Save();
    std::unique_ptr<TpdFinEntAgreementPricingList> rows(
        TpdFinEntAgreementPricingList::CreateByFinEntContractId(s, src->GetID()));
    for (int i = 0; i < rows->Count(); ++i) {
        TpdFinEntAgreementPricing *row = rows->Items(i);
        // The objects loaded from the source's rows are reused as the copies: with identifier 0,
        // Save adds a row instead of rewriting the source's. Three agreed prices in the source
        // give three new rows, and the source keeps its own.
        row->SetID(0);
        row->SetFinEntContractId(GetID());
        row->SetModified(true);
        row->Save();
    }
    step.Keep();
}

TpdFinEntContractList *TpdFinEntContractList::CreateInWorkPeriod(TFWObject *AOwner, const QString &Filter)
{
    auto l = std::make_unique<TpdFinEntContractList>(AOwner);
    TDMObject *dm = l->Session()->GetDMObject(&TpdFinEntContract::staticMetaObject);
    dynamic_cast<IDMFinEntContract *>(dm)->OpenInWorkPeriod(Filter);
    l->LoadFrom(&TpdFinEntContract::staticMetaObject, dm);
    return l.release();
}

// ---- the agreed prices

void TpdFinEntAgreementPricing::SetQuantity(double Value)
{
    // Quantity 3 at price 12.5 gives 37.5. FixedPrice and Discount do not enter the sum, and a sum
    // set directly lasts until quantity or price next changes.
    if (SetFloatField(m_quantity, Value) && IsIdle())
        SetPSum(m_quantity * m_price);
}

void TpdFinEntAgreementPricing::SetPrice(double Value)
{
    if (SetFloatField(m_price, Value) && IsIdle())
        SetPSum(m_quantity * m_price);
}

void TpdFinEntAgreementPricingUslugi::SetFinUslugiId(qint64 Value)
{
    // Replaces a unit chosen by hand whenever the service changes.
    if (SetLinkedID(m_uslugiId, m_uslugi.Ptr(), Value) && IsIdle())
        SetEdizId(FinUslugi()->EdIzId());
}

TpdFinEntAgreementPricingList *TpdFinEntAgreementPricingList::CreateByFinEntContractId(TFWObject *AOwner,
                                                                                      TObjectID ContractID,
                                                                                      const QString &NameFilter)
{
    // Names and values are matched by position, so both lists must keep the same order. The rows
    // are created as TpdFinEntAgreementPricingUslugi, though the list hands them out as the base
    // type.
    return static_cast<TpdFinEntAgreementPricingList *>(CreateListByBoundScript(
        &TpdFinEntAgreementPricingList::staticMetaObject, AOwner, &TpdFinEntAgreementPricingUslugi::staticMetaObject,
        S("CreateByFinEntContractId"), {S("FinEntContractId"), S("aFilter")},
        {QVariant(qint64(ContractID)), QVariant(NameFilter)}));
}
