/*
 * Stores a balance entry's amounts with signs that depend on the types of its two accounts, and
 * turns them back into plain figures for reports. SetAmounts writes the signed sides; currentSide
 * and signedSum undo the negation when reading. The views named Current depend on the account
 * chosen with SetCurrentArticleID, which CreateForAccount calls on each row it loads. The list
 * factories pass their filters to the mapper through the helper opened.
 */
#include "fin_pd_balance.h"
#include "fw_dm_object.h"
#include "conventions.h"
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

template <class L, class F> L *opened(TFWObject *AOwner, F &&Open, const QMetaObject *PDClass = nullptr)
{
    return TPDListCreate<L>::template Opened<IDMBalance>(AOwner, "IDMBalance", Open, PDClass);
}
} // namespace

void TpdBalance::SetCurrentArticleID(TObjectID Value)
{
    // A way of looking at the row, not a change of it.
    if (Value != m_currentID)
        m_current.Free();
    m_currentID = Value;
}

// A current account that is on neither side, or none at all, gives the credit account.
qint64 TpdBalance::BalanceArticleCorID() const
{
    return BalanceArticleObID() != m_currentID ? BalanceArticleObID() : BalanceArticleSrID();
}

TpdBalanceArticle *TpdBalance::BalanceArticleCor()
{
    return BalanceArticleObID() != m_currentID ? BalanceArticleOb() : BalanceArticleSr();
}

double TpdBalance::currentSide(TObjectID Side, double Amount, int NegatedType)
{
    // The zero test matters when a side has no account: its ID 0 would otherwise match an unset
    // current account.
    if (Side != m_currentID || m_currentID == 0)
        return 0;
    // Undoes the sign from SetAmounts: a stored -100 on a passive debit account comes back as 100.
    return int(CurrentArticle()->TypeBal()) == NegatedType ? -Amount : Amount;
}

// Returns the amount with its stored sign, unlike CurrentPsumSr and CurrentPsumOb. If both sides
// hold the current account, the debit side wins.
double TpdBalance::CurrentPsum() const
{
    if (m_currentID != 0 && BalanceArticleSrID() == m_currentID)
        return m_PSumSr;
    if (m_currentID != 0 && BalanceArticleObID() == m_currentID)
        return m_PSumOb;
    return 0;
}

double TpdBalance::CurrentPsumNDE() const
{
    if (m_currentID != 0 && BalanceArticleSrID() == m_currentID)
        return m_PSumSrNde;
    if (m_currentID != 0 && BalanceArticleObID() == m_currentID)
        return m_PSumObNde;
    return 0;
}

double TpdBalance::signedSum(double Sr, double Ob)
{
    // The debit side decides whenever it has an account; the credit amount is used only without
    // one.
    if (BalanceArticleSrID() != 0)
        return BalanceArticleSr()->TypeBalArt() == tbaPassive ? -Sr : Sr;
    return BalanceArticleOb()->TypeBalArt() == tbaActive ? -Ob : Ob;
}

void TpdBalance::SetAmounts(double Sum, double SumNde)
{
    // The type is read only for a side that has an account; a side without one keeps the sign of
    // Sum. For Sum 100, a passive debit account and a passive credit account store -100 and 100.
    const bool srLowers = BalanceArticleSrID() != 0 && int(BalanceArticleSr()->TypeBal()) == 2;
    const bool obLowers = BalanceArticleObID() != 0 && int(BalanceArticleOb()->TypeBal()) == 1;
    SetPSumSr(srLowers ? -Sum : Sum);
    SetPSumSrNde(srLowers ? -SumNde : SumNde);
    SetPSumOb(obLowers ? -Sum : Sum);
    SetPSumObNde(obLowers ? -SumNde : SumNde);
}

QString TpdBalance::PrimaryDocInfo()
{
    TpdPrimaryDoc *d = PrimaryDocDetail()->PrimaryDoc();
    return S("№ ") + FloatToStr(d->Num()) + S(" от ") + DateTimeToStr(d->Dat());
}

QString TpdBalanceExt::PrimaryDocInfoForReport2()
{
    TpdPrimaryDoc *d = PrimaryDocDetail()->PrimaryDoc();
    return DateTimeToStr(d->Dat()) + S(" № ") + FloatToStr(d->Num()) + S(" ") + DateTimeToStr(d->DatReg());
}

TpdBalanceList *TpdBalanceList::CreateByDetailIDs(TFWObject *AOwner, const QList<TObjectID> &DetailIDs)
{
    return opened<TpdBalanceList>(AOwner, [&](IDMBalance *q) { q->OpenByDetailIDs(DetailIDs); });
}

TpdBalanceList *TpdBalanceList::CreateBySourceDoc(TFWObject *AOwner, TObjectID DocID)
{
    return opened<TpdBalanceList>(AOwner, [&](IDMBalance *q) { q->OpenBySourceDoc(DocID); });
}

TpdBalanceList *TpdBalanceList::CreateForAccount(TFWObject *AOwner, TDateTime DatFrom, TDateTime DatTo,
                                                 TObjectID AccountID, TObjectID CurrencyID,
                                                 const QList<TObjectID> &OrgIDs, const QList<TObjectID> &ArticleIDs,
                                                 const QString &Filter)
{
    // The unique_ptr owns the list until every row has its current account, so an exception in the
    // loop does not leak it.
    std::unique_ptr<TpdBalanceList> l(opened<TpdBalanceList>(AOwner, [&](IDMBalance *q) {
        q->OpenForAccount(OrgIDs, ArticleIDs, DatFrom, DatTo, AccountID, CurrencyID, Filter);
    }));
    for (int i = 0; i < l->Count(); ++i)
        l->Items(i)->SetCurrentArticleID(AccountID);
    return l.release();
}

TpdBalanceList *TpdBalanceList::CreateTurnover(TFWObject *AOwner, const QString &Filter, const QList<TObjectID> &OrgIDs,
                                               const QList<TObjectID> &AccountIDs, const QList<TObjectID> &ContractIDs,
                                               TObjectID CurrencyID)
{
    // The rows are requested as TpdBalanceExt, which adds the opening, turnover and closing
    // fields, though the list is typed for TpdBalance.
    return opened<TpdBalanceList>(
        AOwner, [&](IDMBalance *q) { q->OpenTurnover(Filter, OrgIDs, AccountIDs, ContractIDs, CurrencyID); },
        &TpdBalanceExt::staticMetaObject);
}

TpdBalanceRuleList *TpdBalanceRuleList::CreateByProcess(TFWObject *AOwner, TObjectID ProcessInID)
{
    return TPDListCreate<TpdBalanceRuleList>::template Opened<IDMBalanceRule>(
        AOwner, "IDMBalanceRule", [&](IDMBalanceRule *q) { q->OpenByProcess(ProcessInID); });
}
