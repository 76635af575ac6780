/*
 * Keeps the dependent fields of the money documents in step when one of them changes. In the bank
 * kinds the setters for account, organisation and currency call one another, and the round ends
 * where a setter finds that the linked account already agrees. Card checks derive the commission
 * from a percentage and turn it, with the VAT, into negative lines. A transfer copies its parent's
 * header when the parent is chosen, but moves the lines and their debt links only in Save.
 * Conversions recompute the arriving amount when the sum or a rate changes.
 */
#include "fin_pd_money_doc2_kinds.h"
#include "conventions.h"
#include "fw_sql_object.h"
#include "fin_locks.h"
#include "fin_settings.h"
#include "fw_functions.h"
#include "refbooks_constants.h"
#include "sprstd_script_lists.h"
#include "veltra_error.h"
#include <QSqlQuery>
#include <cmath>
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// The cast is unchecked, so Doc must hold TpdFinMoneyLine2Org lines. Count is read again on each
// pass, so a callback that appends to the same list would also be given the new lines.
template <class F> void forLines(TpdFlowDocDatNum *Doc, F &&Do)
{
    TpdFlowLineDatNumList *lines = Doc->Lines();
    for (int i = 0; i < lines->Count(); ++i)
        Do(static_cast<TpdFinMoneyLine2Org *>(lines->Items(i)));
}

// An imported conversion or move is reopened only by the list that holds it
// (the procedures that take imports back).
bool refuseImported(TpdFlowDoc *Doc)
{
    // qobject_cast yields null for a null parent too, so an imported document opened on its own is
    // refused as well.
    if (Doc->ProcessStatusID() == TpdFlowDoc::psImported && !qobject_cast<TPDList *>(Doc->Parent()))
        throw EVeltraError(S("Данный документ импортирован. Возобновление работы не возможно."));
    // The result is true whenever nothing is thrown, which lets CanOpen chain this check in front
    // of the inherited one with &&.
    return true;
}
} // namespace

// ---- bank statement

TObjectID TpdFinMoneyDoc2Bank::accountIn(TObjectID Org, TObjectID Currency)
{
    // The list is freed on return, so callers get the account's id and not the object.
    std::unique_ptr<TpdOrgBankAccList> accounts(TpdOrgBankAccList::CreateByOrgIdCurrencyId(Session(), Org, Currency));
    return accounts->Count() > 0 ? accounts->Items(0)->GetID() : 0;
}

void TpdFinMoneyDoc2Bank::SetBankAccId(qint64 Value)
{
    // The argument is evaluated first: the new link is stored even when idleChange then stops the
    // follow-up steps. The other setters built this way behave alike.
    if (!idleChange(SetLinkedID(m_bankAccId, m_bankAcc.Ptr(), Value)))
        return;
    // SetCurrencyId finds that the account just linked already has this currency and returns
    // before looking for another one, so the chosen account stays.
    SetCurrencyId(BankAcc()->CurrencyId());
    SumInKassaDue();
}

void TpdFinMoneyDoc2Bank::SetBankAccOrgId(qint64 Value)
{
    if (!idleChange(SetLinkedID(m_bankAccOrgId, m_bankAccOrg.Ptr(), Value)))
        return;
    // The link must be in place before this call: SetOrgId compares the organisation with that of
    // the linked account and, finding them equal, does not search for an account.
    SetOrgId(BankAccOrg()->OrgId());
    m_bankKod = BankAccOrg()->Bank()->Kod();
}

void TpdFinMoneyDoc2Bank::SetOrgId(qint64 Value)
{
    if (!idleChange(storeOrgId(Value)) || BankAccOrg()->OrgId() == Value)
        return;
    if (const TObjectID account = accountIn(Value, CurrencyId()); account != 0) {
        SetBankAccOrgId(account);
    } else {
        // The link is cleared directly, because SetBankAccOrgId(0) would go on to call SetOrgId
        // with the empty account's organisation and overwrite the counterparty just set.
        SetLinkedID(m_bankAccOrgId, m_bankAccOrg.Ptr(), 0);
        m_bankKod.clear();
    }
}

void TpdFinMoneyDoc2Bank::SetOrgSobstvID(qint64 Value)
{
    if (!idleChange(storeOrgSobstvID(Value)) || BankAcc()->OrgId() == Value)
        return;
    if (const TObjectID account = accountIn(Value, CurrencyId()); account != 0)
        SetBankAccId(account);
    else
        SetLinkedID(m_bankAccId, m_bankAcc.Ptr(), 0);
}

void TpdFinMoneyDoc2Bank::SetCurrencyId(qint64 Value)
{
    if (!storeCurrencyId(Value) || BankAcc()->CurrencyId() == CurrencyId())
        return;
    // Written past SetBankAccId, which would copy the account's currency back. accountIn may
    // return an account without a currency, and the document would then lose the one just chosen.
    // With no account found the link becomes 0.
    SetLinkedID(m_bankAccId, m_bankAcc.Ptr(), accountIn(OrgSobstvID(), CurrencyId()));
}

QString TpdFinMoneyDoc2Bank::BankAccOrgBankKod()
{
    // Outside the idle state the code is taken from the linked account. When idle the stored text
    // is returned, so a typed code survives even if no account matches it.
    if (!IsIdle())
        m_bankKod = BankAccOrg()->Bank()->Kod();
    return m_bankKod;
}

void TpdFinMoneyDoc2Bank::SetBankAccOrgBankKod(const QString &Value)
{
    if (!idleChange(SetStrField(m_bankKod, Value)))
        return;
    // The present account number is looked up under the new bank code. If it is not there the link
    // is dropped but the code stays, ready for the next number typed.
    if (!FindBankAccOrg(BankAccOrg()->BankAcc()))
        SetLinkedID(m_bankAccOrgId, m_bankAccOrg.Ptr(), 0);
}

void TpdFinMoneyDoc2Bank::SetBankAccOrgBankAcc(const QString &Value)
{
    // Entering the number already linked starts no search. A failed search leaves the link as it
    // was, since FindBankAccOrg returns before changing it.
    if (IsIdle() && Value != BankAccOrg()->BankAcc() && !FindBankAccOrg(Value))
        throw EAbort();
}

bool TpdFinMoneyDoc2Bank::FindBankAccOrg(const QString &AccountNumber)
{
    // The search needs both parts. With either one empty the account is unlinked and the result is
    // true, so callers do not take an emptied field for a failed search.
    if (AccountNumber.isEmpty() || m_bankKod.isEmpty()) {
        SetBankAccOrgId(0);
        return true;
    }
    std::unique_ptr<TPDList> found(CreateListByBoundScript(
        &TpdOrgBankAccList::staticMetaObject, Session(), &TpdOrgBankAcc::staticMetaObject, S("CreateByAccBankKod"),
        {S("BankKod"), S("BankAcc")}, {m_bankKod, AccountNumber}));
    if (found->Count() == 0)
        return false;
    // If several accounts match, the first is taken. SetBankAccOrgId also brings in its
    // organisation and bank code.
    SetBankAccOrgId(found->Items(0)->GetID());
    return true;
}

void TpdFinMoneyDoc2Bank::SelectOnlyOwnAccount()
{
    std::unique_ptr<TpdOrgBankAccList> accounts(
        TpdOrgBankAccList::CreateByOrgId(Session(), GetCurrentOrg(this)->GetID()));
    // With no account or with several, the choice is left as it is.
    if (accounts->Count() == 1)
        SetBankAccId(accounts->Items(0)->GetID());
}

void TpdFinMoneyDoc2Bank::CalcSums()
{
    SetPsumDoc(m_psum);
    TpdFinMoneyDoc2Out::CalcSums();
}

// ---- card checks

void TpdFinMoneyDoc2CrCheck::SetBankCom(double Value)
{
    if (SetFloatField(m_bankCom, fwRoundTo(6, Value)))
        RecalcBankCommission();
}

// Works out the commission as a percentage of the document sum and, separately, of each line: 2000
// at 1.5 gives 30, and PSumIn becomes 1970. Because each result is rounded on its own, the lines
// need not add up to the document's figure: with rounding to two places, three lines of 33.33 at 1
// give 0.33 each, 0.99 together, while 99.99 gives 1.00.
void TpdFinMoneyDoc2CrCheck::RecalcBankCommission()
{
    if (!IsIdle())
        return;
    TpdCurrency *cur = Currency();
    SetPSumBankCom(cur->Round(m_psum * m_bankCom / 100));
    forLines(this, [&](TpdFinMoneyLine2Org *l) { l->SetPsumBankPercent(cur->Round(l->PsumIn() * m_bankCom / 100)); });
}

// The result is normally negative, because AddNdsLine stores the commission with a minus sign. It
// is 0 when no commission article is set or no line carries it.
double TpdFinMoneyDoc2CrCheck::CommissionLineSum()
{
    TpdArticle *kom = GetArticleBankKom(this);
    double r = 0;
    if (kom->HasID())
        forLines(this, [&](TpdFinMoneyLine2Org *l) {
            if (l->FinArticleID() == kom->GetID())
                r = l->PsumIn();
        });
    return r;
}

void TpdFinMoneyDoc2CrCheck::AddNdsLine(bool)
{
    LineMode = 0;
    auto *current = static_cast<TpdFinMoneyLine2Org *>(Lines()->Current());
    double commission = 0, vat = 0, course = Course();
    // The amounts are copied out and the current line is saved before new lines are made. Without
    // a current line both amounts stay 0 and no line is added.
    if (current) {
        current->MoneyControlInfo();
        commission = current->PsumBankPercent();
        vat = current->PsumNds();
        course = current->Course();
        current->Save();
    }
    auto addLine = [&](TpdArticle *Article, TObjectID Account, double Amount) {
        TpdFinMoneyLine2Org *l = NewLine();
        l->SetFinArticleID(Article->GetID());
        l->SetFinBalanceID(Account);
        l->SetCurrencyId(CurrencyId());
        l->SetCourse(course);
        l->SetInfo(Article->Name());
        // Deductions are negative: a line of 1000 with VAT 200 and commission 15 is followed by
        // lines of -200 and -15, so the three add up to 785.
        l->SetPsumIn(-Amount);
        l->Save();
    };
    if (TpdArticle *a = GetFinArticleNdsIn(this); a->HasID() && vat != 0)
        addLine(a, GetFinBalanceNdsIn(this)->GetID(), vat);
    if (TpdArticle *a = GetArticleBankKom(this); a->HasID() && commission != 0)
        addLine(a, GetBankBuchAccount(this)->GetID(), commission);
    SetSumInKassa(CalcSumInKassa());
}

void TpdFinMoneyDoc2CrCheck::AssignAsNew(TPDObject *Source)
{
    TpdFinMoneyDoc2Bank::AssignAsNew(Source);
    // The commission has to be read before DeleteAll below removes the line it comes from. The
    // minus turns the stored negative amount into a positive one.
    SetPSumCom(-CommissionLineSum());
    if (!ByDebts())
        Lines()->DeleteAll();
}

// ---- transfer

TpdFinMoneyDoc2 *TpdFinMoneyDoc2Transfer::MoneyDocParent()
{
    return GetLinkedObject(m_parent, m_parentId);
}

void TpdFinMoneyDoc2Transfer::SetMoneyDocParentId(qint64 Value)
{
    if (!idleChange(SetLinkedID(m_parentId, m_parent, Value)))
        return;
    TakeOverParent();
    // Set only past idleChange, and reset when the parent is cleared, so that Save has no lines to
    // fetch.
    m_linesPending = Value != 0;
}

void TpdFinMoneyDoc2Transfer::TakeOverParent()
{
    // Without this check an unset parent would overwrite the header with the values of an empty
    // document.
    if (m_parentId == 0 || !IsIdle())
        return;
    TpdFinMoneyDoc2 *p = MoneyDocParent();
    SetDistrib(p->Distrib());
    SetPsum(p->Psum());
    SetPsumDoc(p->PsumDoc());
    SetOrgSobstvID(p->OrgSobstvID());
    SetFinArticleID(p->FinArticleID());
    SetFinAnalyticsID(p->FinAnalyticsID());
    SetTypeOplIndex(p->TypeOplIndex());
    SetFinBalanceID(p->FinBalanceID());
    SetFinBalanceMolID(p->FinBalanceMolID());
    SetRem(p->Rem());
    SetFoundation(p->Foundation());
    SetMolSrcId(p->MolSrcId());
    SetX(p->X());
}

void TpdFinMoneyDoc2Transfer::takeOverLines()
{
    // The parent's own copy, read afresh: its lines as they are stored now.
    std::unique_ptr<TpdFinMoneyDoc2> parent(TPDObject::CreateById<TpdFinMoneyDoc2>(Session(), m_parentId));
    // CreateById hands back an object even when the record is gone, so the id shows whether the
    // parent still exists.
    if (!parent->HasID())
        throw EVeltraError(S("Документ, который принимает перенос, удалён другим пользователем."));
    parent->LineMode = 3;
    const int mode = LineMode;
    LineMode = 3;
    forLines(parent.get(), [&](TpdFinMoneyLine2Org *from) {
        TpdFinMoneyLine2Org *l = NewLine();
        {
            // The values as they stand: no debt is taken again, no prepayment made.
            TPDLoadingGuard plain(l);
            l->SetCurrencyId(from->CurrencyId());
            l->SetCourse(from->Course());
            l->SetDat(from->Dat());
            l->SetContractId(from->ContractId());
            l->SetFinArticleID(from->FinArticleID());
            l->SetFinBalanceID(from->FinBalanceID());
            l->SetInfo(from->Info());
            l->SetFullInfo(from->FullInfo());
            l->SetPsumIn(from->PsumIn());
            l->SetPsumOut(from->PsumOut());
            l->SetPsumCur(from->PsumCur());
            l->SetPsumNde(from->PsumNde());
            l->SetKursForNde(from->KursForNde());
            l->SetPsumNds(from->PsumNds());
            l->SetPsumBankPercent(from->PsumBankPercent());
            l->SetPSumOst(from->PSumOst());
            l->SetMoneyControlId(from->StoredMoneyControlId());
            l->SetPsumMoneyControlIn(from->PsumMoneyControlIn());
        }
        // Done after the guard's block has closed, so that the line counts as changed although its
        // values were set as if loaded.
        l->SetModified(true);
        if (from->StoredMoneyControlId() != 0) {
            // The new line has already taken the debt link, so the parent's line gives it up and
            // is saved. Otherwise two lines would hold the same debt. Lines without a link are
            // left untouched.
            from->SetStoredMoneyControlId(0);
            from->Save();
        }
    });
    LineMode = mode;
    // The transfer copied the parent's earlier Distrib in TakeOverParent, so this change concerns
    // the parent alone.
    parent->SetDistrib(S("F"));
    parent->Save();
}

void TpdFinMoneyDoc2Transfer::Save()
{
    if (!m_linesPending) {
        TpdFinMoneyDoc2::Save();
        return;
    }
    // The step covers the parent's changes and the transfer's own save. Keep comes last, so an
    // exception on the way leaves the step unkept.
    TMoneyStep step(Session());
    takeOverLines();
    TpdFinMoneyDoc2::Save();
    m_linesPending = false;
    step.Keep();
}

// ---- conversions

double TpdFinMoneyConv::CrossCourse() { return CalcCrossCourse(Session(), Course(), m_courseTo); }

// Derives the arriving amount from the cross rate: 10000 at a cross rate of 0.0125 gives 125,
// which SetPsumNds rounds to the target currency.
void TpdFinMoneyConv::recalcTarget()
{
    if (IsIdle())
        SetPsumNds(CrossCourse() * m_psum);
}

bool TpdFinMoneyConv::SetCurSum(double &Field, double Value)
{
    return SetFloatField(Field, Currency()->Round(Value));
}

void TpdFinMoneyConv::SetCourse(double Value)
{
    // An unchanged rate must not trigger the recalculation, which would replace an arriving amount
    // entered by hand. SetPsum has the same check.
    if (Value == Course())
        return;
    TpdFinMoneyDoc2::SetCourse(Value);
    recalcTarget();
}

void TpdFinMoneyConv::SetPsum(double Value)
{
    if (Value == m_psum)
        return;
    TpdFinMoneyDoc2::SetPsum(Value);
    recalcTarget();
}

void TpdFinMoneyConv::SetPsumNds(double Value) { SetFloatField(m_psumNds, CurrTo()->Round(Value)); }

void TpdFinMoneyConv::SetCourseTo(double Value)
{
    if (idleChange(SetFloatField(m_courseTo, fwRoundTo(6, Value))))
        recalcTarget();
}

void TpdFinMoneyConv::SetCurrToID(qint64 Value)
{
    if (idleChange(SetLinkedID(m_currToId, m_currTo.Ptr(), Value)))
        SetCourseTo(CurrTo()->CourseOnDate(0, Dat()));
}

void TpdFinMoneyConv::UpdatePsumDoc()
{
    // The giving person is also made the target, because SumInKassaByScript asks for the cash of
    // MolTgt.
    SetMolTgtId(MolSrcId());
    SetPsumDoc(-m_psum);
}

bool TpdFinMoneyConv::CanOpen() { return refuseImported(this) && TpdFinMoneyDoc2::CanOpen(); }

double TpdFinMoneyConv2::CalcSumInKassa() { return SumInKassaByScript(this); }

bool TpdFinMoneyConvMol::CanOpen() { return refuseImported(this) && TpdFinMoneyDoc2::CanOpen(); }

// Outside the idle state the script is not run and the balance counts as 0.
double TpdFinMoneyConvMol::CalcSumInKassa() { return IsIdle() ? SumInKassaByScript(this) : 0; }

double SumInKassaByScript(TpdFinMoneyDoc2 *Doc)
{
    TDMSession *s = Doc->Session();
    // Names and values are matched by position, so both lists must keep the same order.
    QSqlQuery *q = OpenBoundScript(s, &TpdFinMoneyDoc2::staticMetaObject, S("GetSumInKassa"),
                                   {S("DateEnd"), S("Cur"), S("Org"), S("Mol")},
                                   {double(Doc->Dat()), QString::number(Doc->CurrencyId()),
                                    QString::number(Doc->OrgSobstvID()), QString::number(Doc->MolTgtId())});
    // The value is copied before finish, after which the query no longer stands on a row.
    const double r = q->isValid() ? q->value(0).toDouble() : 0;
    q->finish();
    return r;
}
