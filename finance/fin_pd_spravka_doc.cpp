/*
 * Computes the amounts of certificate lines and moves the certificate between closed and open
 * together with its primary documents. On an idle line a changed date or currency runs UpdateKurs,
 * SetKurs, RecalcNde and SetPsumNde in turn, and a changed amount joins at RecalcNde. Close writes
 * primary documents marked with the certificate's identifier; CanOpen and Open later find them by
 * it. Close and Open each work inside a TMoneyStep that must reach Keep().
 */
#include "fin_pd_spravka_doc.h"
#include "fin_locks.h"
#include "fin_pd_primary_doc.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

// ---- lines

const QMetaObject *TpdFinSpravkaLine::GetDocClass() const { return &TpdFinSpravkaDoc::staticMetaObject; }

TpdCurrency *TpdFinSpravkaLine::GetWorkCurrency()
{
    // Created on first use as a child of the line and then reused; with no currency identifier it
    // stays an unloaded object.
    if (!m_national.Get()) {
        m_national.Ptr() = new TpdCurrency(this);
        if (GetCurrencyID() != 0)
            m_national.Get()->Load(GetCurrencyID());
    }
    return m_national.Get();
}

void TpdFinSpravkaLine::SetDat(TDateTime Value)
{
    if (SetDateField(m_dat, Value) && IsIdle())
        UpdateKurs();
}

void TpdFinSpravkaLine::SetCurrencyId(qint64 Value)
{
    if (SetLinkedID(m_currencyId, m_currency.Ptr(), Value) && IsIdle())
        UpdateKurs();
}

void TpdFinSpravkaLine::UpdateKurs() { SetKurs(Currency()->GetCourse(2, m_dat)); }

void TpdFinSpravkaLine::SetKurs(double Value)
{
    if (SetFloatField(m_kurs, Value) && IsIdle())
        RecalcNde();
}

void TpdFinSpravkaLine::SetPsum(double Value)
{
    if (!SetFloatField(m_psum, Value) || !IsIdle())
        return;
    // Written straight to the field, so the setter is not entered again; the national amount is
    // then computed from the rounded value.
    m_psum = Currency()->Round(m_psum);
    RecalcNde();
}

// An amount of 100 at a rate of 92.5 gives 9250, which the setter rounds by the work currency's
// rule.
void TpdFinSpravkaLine::RecalcNde() { SetPsumNde(m_psum * m_kurs); }

void TpdFinSpravkaLine::SetPsumNde(double Value)
{
    if (SetFloatField(m_psumNde, Value) && IsIdle())
        m_psumNde = GetWorkCurrency()->Round(m_psumNde);
}

// ---- the certificate

const QMetaObject *TpdFinSpravkaDoc::GetLineClass() const { return &TpdFinSpravkaLine::staticMetaObject; }

bool TpdFinSpravkaDoc::Close()
{
    TMoneyStep step(Session());
    if (UsePrimaryDoc())
        for (int i = 0; i < Lines()->Count(); ++i) {
            TpdFinSpravkaLine *l = Line(i);
            TpdPrimaryDoc pd(Session());
            pd.SetProcessStatusID(psImported);
            pd.SetFlowProcessInID(FlowProcessInID());
            pd.SetDocID(GetID());
            pd.SetDat(l->Dat());
            pd.SetDatReg(l->Dat());
            pd.SetNum(Num());
            pd.SetNumReg(Num());
            // The debit side (Sr) is the receiver and the credit side (Ob) the supplier; the
            // responsible persons follow the same split.
            pd.SetOrgRecID(l->OrgSrId());
            pd.SetOrgSupID(l->OrgObId());
            pd.SetMolTgtID(l->MolSrId());
            pd.SetMolSrcID(l->MolObId());
            // A primary document holds one contract, so the debit side's wins: Sr 0 and Ob 17 give
            // 17, Sr 5 and Ob 17 give 5.
            pd.SetContractID(l->FinContractSrId() != 0 ? l->FinContractSrId() : l->FinContractObId());
            // Saved before its details, because they store its identifier.
            pd.Save();
            // Both details carry the same two accounts, currency and amounts; only the article,
            // analytic, text and side differ.
            for (TTypeDK side : {tdkDebet, tdkCredit}) {
                TpdPrimaryDocDetail d(Session());
                d.SetPrimaryDocID(pd.GetID());
                d.SetBalanceArticleSrID(l->BalanceArticleSrId());
                d.SetBalanceArticleObID(l->BalanceArticleObId());
                d.SetCurrencyID(l->CurrencyId());
                d.SetPSum(l->Psum());
                d.SetPSumNDE(l->PsumNde());
                const bool debit = side == tdkDebet;
                d.SetFinArticleID(debit ? l->FinArticleSrId() : l->FinArticleObId());
                d.SetFinAnaliticaId(debit ? l->FinAnaliticaSrId() : l->FinAnaliticaObId());
                d.SetInfo(debit ? l->InfoSr() : l->InfoOb());
                d.SetTypeDK(TypeDKToInt(side));
                d.Save();
            }
        }
    // Returning here skips Keep(), so the primary documents written above do not outlast a refused
    // close.
    if (!TpdFlowDocDatNum::Close())
        return false;
    step.Keep();
    return true;
}

bool TpdFinSpravkaDoc::CanOpen()
{
    if (UsePrimaryDoc()) {
        std::unique_ptr<TpdPrimaryDocList> made(TpdPrimaryDocList::CreateByDocID(Session(), GetID()));
        // A single document in another status is enough to refuse the whole certificate.
        for (int i = 0; i < made->Count(); ++i)
            if (made->Items(i)->ProcessStatusID() != psImported)
                throw EVeltraError(S("Возобновление работы невозможно. \r\n Созданный первичный документ имеет статус "
                                     "отличный от импортирован."));
    }
    return TpdFlowDocDatNum::CanOpen();
}

void TpdFinSpravkaDoc::Open()
{
    if (ProcessStatusID() == psInWork)
        return;
    // Refused before anything changes.
    CanOpen();
    TMoneyStep step(Session());
    // Inside the step, so a failure in the base Open also brings the deleted primary documents
    // back.
    if (UsePrimaryDoc())
        TpdPrimaryDocList::DeleteBySourceDoc(Session(), GetID());
    TpdFlowDocDatNum::Open();
    step.Keep();
}
