/*
 * Builds the lines of an exchange-rate revaluation and stores them with their document. The lists
 * of accounts, currencies and lines are opened on first use by itemList and then kept, so the
 * getters, the fill methods, Calculate and Save work on the same objects. Calculate crosses the
 * chosen currencies with the chosen accounts, so both lists have to be filled before it runs. It
 * changes lines in memory; Save writes the document first and then gives its identifier to the
 * items of the lists that were opened.
 */
#include "fin_pd_kurs_razn_doc.h"
#include "fin_pd_rep_analysis.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include "ui_service.h"
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
// An analysis key left empty (-1) is no reference.
inline TObjectID stored(TObjectID ID) { return ID < 0 ? 0 : ID; }

template <class L, class F> L *openedItems(TFWObject *AOwner, F &&Open)
{
    return TPDListCreate<L>::template Opened<IdmFinKursRaznItems>(AOwner, "IdmFinKursRaznItems", Open);
}
} // namespace

// ---- items

TpdFinKursRaznDoc *TpdFinKursRaznItem::OwningDoc() const
{
    // The chain is item, then list, then document. An item created on its own, or a list owned by
    // something other than a document, ends in null through qobject_cast.
    TFWObject *list = Parent();
    return list && qobject_cast<TPDList *>(list) ? qobject_cast<TpdFinKursRaznDoc *>(list->Parent()) : nullptr;
}

qint64 TpdFinKursRaznItem::FinKursRaznDocId()
{
    // A saved owning document wins over the number held here, and m_docId is refreshed from it.
    // While the document has no identifier yet, the last known value is returned.
    if (TpdFinKursRaznDoc *d = OwningDoc(); d && d->HasID())
        m_docId = d->GetID();
    return m_docId;
}

TDateTime TpdFinKursRaznDocCurr::DatAccount()
{
    // Inside a document's list the date comes from the live object, so a change not yet saved
    // counts. Elsewhere the document is loaded just for this call.
    if (TpdFinKursRaznDoc *d = OwningDoc())
        return d->DatAccount();
    if (FinKursRaznDocId() == 0)
        return 0;
    std::unique_ptr<TpdFinKursRaznDoc> d(TPDObject::CreateById<TpdFinKursRaznDoc>(Session(), FinKursRaznDocId()));
    return d->DatAccount();
}

TpdFinKursRaznDocCurrList *TpdFinKursRaznDocCurrList::CreateAll(TFWObject *AOwner, TObjectID DocID)
{
    std::unique_ptr<TpdFinKursRaznDocCurrList> l(TPDListCreate<TpdFinKursRaznDocCurrList>::Empty(AOwner));
    std::unique_ptr<TpdCurrencyList> all(TPDListCreate<TpdCurrencyList>::All(l->Session()));
    for (int i = 0; i < all->Count(); ++i) {
        auto *c = static_cast<TpdFinKursRaznDocCurr *>(l->New());
        c->SetCurrencyId(all->Items(i)->GetID());
        c->SetFinKursRaznDocId(DocID);
    }
    return l.release();
}

TpdFinKursRaznDocAccountList *TpdFinKursRaznDocAccountList::CreateAll(TFWObject *AOwner, TObjectID DocID)
{
    std::unique_ptr<TpdFinKursRaznDocAccountList> l(TPDListCreate<TpdFinKursRaznDocAccountList>::Empty(AOwner));
    std::unique_ptr<TpdBalanceArticleList> all(
        TpdBalanceArticleList::CreateNotInIds(l->Session(), &TpdBalanceArticle::staticMetaObject, {}));
    for (int i = 0; i < all->Count(); ++i) {
        TpdBalanceArticle *a = all->Items(i);
        // An account with just one of the two exchange-difference accounts is left out as well.
        if (a->KRKreditAcc().isEmpty() || a->KRDebetAcc().isEmpty())
            continue;
        auto *item = static_cast<TpdFinKursRaznDocAccount *>(l->New());
        item->SetBalanceArticleId(a->GetID());
        item->SetFinKursRaznDocId(DocID);
    }
    return l.release();
}

TpdFinKursRaznService *TpdFinKursRaznService::CreateByArticle(TFWObject *AOwner, TObjectID AccountID)
{
    std::unique_ptr<TpdFinKursRaznServiceList> l(TPDListCreate<TpdFinKursRaznServiceList>::Opened<IdmFinKursRaznService>(
        AOwner, "IdmFinKursRaznService", [&](IdmFinKursRaznService *dm) { dm->OpenByArticle(AccountID); }));
    if (l->Count() == 0)
        return new TpdFinKursRaznService(AOwner);
    // The row found belongs to the temporary list and dies with it, so it is loaded again under
    // AOwner. Of several rows for one account the first is used.
    return TPDObject::CreateById<TpdFinKursRaznService>(AOwner, l->Items(0)->GetID());
}

// ---- the document

template <class L> L *TpdFinKursRaznDoc::itemList(L *&List)
{
    // List refers to the member itself, so the list built here is kept for the next call. A
    // document without an identifier has no stored rows to look for and starts with an empty list.
    if (!List)
        List = HasID() ? openedItems<L>(this, [this](IdmFinKursRaznItems *dm) { dm->OpenByDoc(GetID()); })
                       : TPDListCreate<L>::Empty(this);
    return List;
}

TpdFinKursRaznLineList *TpdFinKursRaznDoc::GetLines() { return itemList(m_lines); }
TpdFinKursRaznDocAccountList *TpdFinKursRaznDoc::GetAccounts() { return itemList(m_accounts); }
TpdFinKursRaznDocCurrList *TpdFinKursRaznDoc::GetCurrencies() { return itemList(m_currencies); }

void TpdFinKursRaznDoc::FillAllAccounts()
{
    // The old list object is destroyed: a pointer taken from GetAccounts earlier must not be used
    // after this call. The same holds for GetCurrencies and FillAllCurrencies.
    delete m_accounts;
    m_accounts = TpdFinKursRaznDocAccountList::CreateAll(this, GetID());
    SetModified(true);
}

void TpdFinKursRaznDoc::FillAllCurrencies()
{
    delete m_currencies;
    m_currencies = TpdFinKursRaznDocCurrList::CreateAll(this, GetID());
    SetModified(true);
}

TObjectID TpdFinKursRaznDoc::GetServiceAccount(int Side, TObjectID AccountID)
{
    std::unique_ptr<TpdFinKursRaznService> s(TpdFinKursRaznService::CreateByArticle(Session(), AccountID));
    if (Side == 1)
        return s->BalanceArticleSrId();
    if (Side == 2)
        return s->BalanceArticleObId();
    return 0;
}

void TpdFinKursRaznDoc::Calculate()
{
    TpdFinKursRaznLineList *lines = GetLines();
    // A new calculation replaces the lines of the last one.
    lines->Clear();
    TpdCurrency national(this);
    // A document without a currency leaves this object unloaded, and Round is then called on it as
    // it stands.
    if (GetCurrencyID() != 0)
        national.Load(GetCurrencyID());
    QStringList skipped;
    TpdFinKursRaznDocCurrList *currencies = GetCurrencies();
    TpdFinKursRaznDocAccountList *accounts = GetAccounts();
    for (int c = 0; c < currencies->Count(); ++c) {
        const TObjectID cur = currencies->Items(c)->CurrencyId();
        for (int a = 0; a < accounts->Count(); ++a) {
            const TObjectID acc = accounts->Items(a)->BalanceArticleId();
            // TDateTime counts in days, so the analysis spans the one day that starts at
            // DatAccount.
            std::unique_ptr<TpdRepAnalysisList> rows(
                TpdRepAnalysisList::CreateAnalysis(Session(), QString(), cur, acc, DatAccount(), DatAccount() + 1));
            for (int r = 0; r < rows->Count(); ++r) {
                TpdRepAnalysis *row = rows->Items(r);
                auto *l = static_cast<TpdFinKursRaznLine *>(lines->New());
                l->SetDat(DatAccount());
                l->SetCurrencyId(stored(row->CurrencyID()));
                l->SetOrgId(stored(row->OrgID()));
                l->SetContractId(stored(row->ContractID()));
                l->SetEnclosureId(stored(row->EnclosureID()));
                l->SetFinAnaliticaId(stored(row->FinAnaliticaID()));
                l->SetMolId(stored(row->MolID()));
                l->SetPsumCurrPrev(row->SNC() + row->SND());
                // The currency balance and its national equivalent may stand on different sides; a
                // non-zero cross product shows it. The equivalent is then negated to be measured
                // from the currency's side. With SND 100 and SNCNDE 50 the old equivalent is -50,
                // and at a rate of 30 the difference is 3000 - (-50) = 3050.
                const bool opposite = row->SNC() * row->SNDNDE() != 0 || row->SNCNDE() * row->SND() != 0;
                const double prev = row->SNCNDE() + row->SNDNDE();
                l->SetPsumNdePrev(opposite ? -prev : prev);
                l->SetKurs(l->Currency()->GetCourse(2, DatAccount()));
                l->SetPsumNdeNew(national.Round(l->PsumCurrPrev() * l->Kurs()));
                l->SetPsumNdeKursRazn(l->PsumNdeNew() - l->PsumNdePrev());
                // This has to come before the accounts are chosen: a key without a difference
                // needs no service row and must not put its account into the warning.
                if (l->PsumNdeKursRazn() == 0) {
                    delete l;
                    continue;
                }
                const double sum = row->SND() + row->SNC();
                // The account takes the debit side when it has a debit balance in currency, or
                // when the currency balance is zero but a debit equivalent is left over. With SND
                // 0, SNC 0 and SNDNDE 12 the new equivalent is 0 and the line carries -12. Since
                // the difference is not zero here, one of the two branches applies.
                if (row->SND() != 0 || (sum == 0 && row->SNDNDE() != 0)) {
                    l->SetBalanceArticleSrId(acc);
                    l->SetBalanceArticleObId(GetServiceAccount(1, acc));
                } else if (row->SNC() != 0 || (sum == 0 && row->SNCNDE() != 0)) {
                    l->SetBalanceArticleObId(acc);
                    l->SetBalanceArticleSrId(GetServiceAccount(2, acc));
                }
                if (l->BalanceArticleSrId() == 0 || l->BalanceArticleObId() == 0) {
                    const QString kod = accounts->Items(a)->BalanceArticleKod();
                    // One account can fail for several currencies and keys; its code is listed
                    // once, and a single message follows after the loops.
                    if (!skipped.contains(kod))
                        skipped << kod;
                    delete l;
                }
            }
        }
    }
    if (!skipped.isEmpty())
        Ui().message(S("Курсовая разница не рассчитана по счетам без настройки счетов курсовой разницы: ") +
                         skipped.join(S(", ")),
                     UiMessageKind::Warning);
    SetModified(true);
}

void TpdFinKursRaznDoc::saveList(TPDList *List)
{
    // A list that was not opened has no changes, and its stored rows stay as they are.
    if (!List)
        return;
    for (int i = 0; i < List->Count(); ++i)
        static_cast<TpdFinKursRaznItem *>(List->Items(i))->SetFinKursRaznDocId(GetID());
    List->Save();
}

void TpdFinKursRaznDoc::Save()
{
    // The document goes first because a new one has no identifier until then, and saveList copies
    // that identifier into each item.
    TpdFlowDoc::Save();
    saveList(m_accounts);
    saveList(m_currencies);
    saveList(m_lines);
}

void TpdFinKursRaznDoc::Delete()
{
    // The getters load lists not opened so far; without that, Clear would find no items and the
    // stored rows would stay behind.
    if (HasID())
        for (TPDList *l : {static_cast<TPDList *>(GetAccounts()), static_cast<TPDList *>(GetCurrencies()),
                           static_cast<TPDList *>(GetLines())}) {
            l->Clear();
            l->Save();
        }
    TpdFlowDoc::Delete();
}

TpdFinKursRaznDocList *TpdFinKursRaznDocList::CreateInPeriod(TFWObject *AOwner, const QString &Condition)
{
    return TPDListCreate<TpdFinKursRaznDocList>::Opened<IdmFinKursRaznDoc>(
        AOwner, "IdmFinKursRaznDoc", [&](IdmFinKursRaznDoc *dm) { dm->OpenInPeriod(Condition); });
}

// The sum is signed, so gains and losses offset each other: 30 and -10 give 20. An empty list
// gives 0; Lines must not be null.
double SumPsumNdeKursRazn(TpdFinKursRaznLineList *Lines)
{
    double s = 0;
    for (int i = 0; i < Lines->Count(); ++i)
        s += Lines->Items(i)->PsumNdeKursRazn();
    return s;
}
