/*
 * Builds the analysis of one account in memory and works out the figures of its rows and of the
 * account card. CreateAnalysis reads the opening sums and the period's turnover, makes one row per
 * distinct key, sets the openings, then spreads the turnover over lines by correspondent account.
 * Rows and lines meet only through the key map, so rows must exist before turnover is added, and
 * both must spell their keys alike. Closing balances are not stored: a row derives them from its
 * opening and its lines on each call. Sorting and the removal of empty rows come last.
 */
#include "fin_pd_rep_analysis.h"
#include "fin_pd_balance.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include "sprstd_pd_pdr.h"
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
// Marks an identifier the records leave empty, so that the row shows "not given" and not a blank.
inline TObjectID noneAsMinusOne(TObjectID ID) { return ID == 0 ? -1 : ID; }

TAnalysisKey saldoKey(const TpdSaldo *S, bool WithCurrency)
{
    // Without a single currency the field is 0 for each record, so balances in different
    // currencies fall under one key.
    return {S->FinArticleID(), S->OrgID(),  S->ContractID(), S->EnclosureID(), S->FinAnaliticaID(),
            S->MolID(),        WithCurrency ? S->CurrencyID() : 0};
}

// The sums of a saldo list per key, in currency and national currency.
QHash<TAnalysisKey, QPair<double, double>> sumsByKey(TpdSaldoList *List, bool WithCurrency)
{
    QHash<TAnalysisKey, QPair<double, double>> sums;
    for (int i = 0; i < List->Count(); ++i) {
        // A key met for the first time starts from a pair of zeros.
        auto &s = sums[saldoKey(List->Items(i), WithCurrency)];
        s.first += List->Items(i)->Saldo();
        s.second += List->Items(i)->SaldoNde();
    }
    return sums;
}
} // namespace

size_t qHash(const TAnalysisKey &K, size_t Seed)
{
    // Covers the same seven fields as operator==; a field added to one belongs in the other, or
    // keys that differ only there would be confused or equal keys missed.
    return qHashMulti(Seed, K.FinArticle, K.Org, K.Contract, K.Enclosure, K.Analitica, K.Mol, K.Currency);
}

namespace analysis {
// Callers pass debit minus credit. With debit 30 and credit 50, X is -20: an active account shows
// -20 here, a passive one 0, and for other types the negative value gives 0 because the balance
// appears on the credit side.
double DebitSide(double X, int TypeBal)
{
    if (TypeBal == 2)
        return 0;
    if (TypeBal == 1)
        return X;
    return X >= 0 ? X : 0;
}

// Callers pass credit minus debit, the mirror of DebitSide. The same 30 and 50 give 20 for a
// passive account and for other types, and 0 for an active one.
double CreditSide(double X, int TypeBal)
{
    if (TypeBal == 1)
        return 0;
    if (TypeBal == 2)
        return X;
    return X >= 0 ? X : 0;
}
} // namespace analysis

// ---- rows

TpdRepAnalysis::TpdRepAnalysis(TFWObject *AOwner) : TPDObject(AOwner)
{
    m_lines = TPDListCreate<TpdRepAnalysisLineList>::Empty(this);
}

QString TpdRepAnalysis::orNone(TObjectID ID, const QString &Text, const char *None) const
{
    // -1 means the records carry no value. 0 means the row was never given one, as in the all-zero
    // row dropEmptyRows adds, and shows as blank.
    if (ID == -1)
        return S(None);
    return ID == 0 ? QString() : Text;
}

QString TpdRepAnalysis::OrgName()
{
    // The linked object is asked for only under a positive identifier, so -1 is never looked up as
    // a record. The getters below follow the same pattern.
    return orNone(OrgID(), OrgID() > 0 ? Org()->Name() : QString(), "Организация не указана");
}

QString TpdRepAnalysis::ContractInfo()
{
    return orNone(ContractID(), ContractID() > 0 ? Contract()->GetEnclosureReportInfo() : QString(),
                  "Договор не указан");
}

QString TpdRepAnalysis::EnclosureInfo()
{
    return orNone(EnclosureID(), EnclosureID() > 0 ? Enclosure()->GetEnclosureReportInfo() : QString(),
                  "Приложение не указано");
}

QString TpdRepAnalysis::FinArticleName()
{
    return orNone(FinArticleID(), FinArticleID() > 0 ? FinArticle()->ShortName() : QString(),
                  "Фин. статья не указана");
}

QString TpdRepAnalysis::FinAnaliticaName()
{
    return orNone(FinAnaliticaID(), FinAnaliticaID() > 0 ? FinAnalitica()->Name() : QString(),
                  "Фин. аналитика не указана");
}

QString TpdRepAnalysis::MolName()
{
    return orNone(MolID(), MolID() > 0 ? Mol()->Name() : QString(), "Мол не указан");
}

QString TpdRepAnalysis::ArticleName()
{
    return orNone(ArticleID(), ArticleID() > 0 ? Article()->Name() : QString(), "Счет не указан");
}

double TpdRepAnalysis::OD() const
{
    // Summed afresh from the lines on each call, so SKD and SKC follow turnover added later. An
    // opening of 70 with OD 50 and OC 20 closes at 100 on an active account.
    double s = 0;
    for (int i = 0; i < m_lines->Count(); ++i)
        s += m_lines->Items(i)->OD();
    return s;
}

double TpdRepAnalysis::OC() const
{
    double s = 0;
    for (int i = 0; i < m_lines->Count(); ++i)
        s += m_lines->Items(i)->OC();
    return s;
}

double TpdRepAnalysis::ODNDE() const
{
    double s = 0;
    for (int i = 0; i < m_lines->Count(); ++i)
        s += m_lines->Items(i)->ODNDE();
    return s;
}

double TpdRepAnalysis::OCNDE() const
{
    double s = 0;
    for (int i = 0; i < m_lines->Count(); ++i)
        s += m_lines->Items(i)->OCNDE();
    return s;
}

TAnalysisKey TpdRepAnalysis::Key() const
{
    // Empty parts come back as -1, just as CreateAnalysis wrote them, so the result matches the
    // row's entry in m_rows.
    return {FinArticleID(), OrgID(), ContractID(), EnclosureID(), FinAnaliticaID(), MolID(), CurrencyID()};
}

void TpdRepAnalysis::SetOpening(double D, double C, double Dn, double Cn)
{
    // Both sides are kept apart here; SND, SNC and the closing figures net them when read.
    m_d = D;
    m_c = C;
    m_dn = Dn;
    m_cn = Cn;
}

bool TpdRepAnalysis::IsEmpty() const
{
    // One figure other than 0 keeps the row. When all are 0 the lines decide: a line without
    // amounts makes the row empty, while two lines of 100 and -100, which cancel out, keep it.
    for (double v : {SND(), SNC(), SKD(), SKC(), OD(), OC(), SNDNDE(), SNCNDE(), SKDNDE(), SKCNDE(), ODNDE(), OCNDE()})
        if (v != 0)
            return false;
    for (int i = 0; i < m_lines->Count(); ++i)
        if (m_lines->Items(i)->IsEmpty())
            return true;
    return false;
}

// ---- the list

TpdRepAnalysisList::~TpdRepAnalysisList()
{
    // The list owns these three objects, also when CreateAnalysis is left by an exception halfway.
    // m_rows only points at rows and frees nothing.
    delete m_debit;
    delete m_credit;
    delete m_account;
}

QString TpdRepAnalysisList::DepartmentDocFilter(TFWObject *Owner, const QString &Condition)
{
    auto *pdr = qobject_cast<TpdPdr *>(GetCurrentPdr(Owner));
    if (!pdr || !pdr->HasID())
        return Condition;
    // The documents are the department's organisation's: its recipient or supplier.
    const QString org = QString::number(pdr->OrgId());
    const QString restriction =
        S("PRIMARY_DOC_DETAIL_ID in(select PRIMARY_DOC_DETAIL_ID from FIN_PRIMARY_DOC_DETAIL where primary_doc_id "
          "in(select primary_doc_id from fin_primary_doc where org_rec_id =") +
        org + S(" or org_sup_id =") + org + S("))");
    // A Condition of nothing but spaces counts as empty, which avoids a filter that begins with
    // "and".
    return Condition.trimmed().isEmpty() ? restriction : Condition + S(" and ") + restriction;
}

TpdRepAnalysisList *TpdRepAnalysisList::CreateAnalysis(TDMSession *Session, const QString &Condition,
                                                       TObjectID CurrencyID, TObjectID AccountID, TDateTime DatEnd,
                                                       TDateTime DatBeg)
{
    std::unique_ptr<TpdRepAnalysisList> l(TPDListCreate<TpdRepAnalysisList>::Empty(Session));
    l->m_currencyID = CurrencyID;
    l->m_datBeg = DatBeg;
    l->m_datEnd = DatEnd;
    l->m_account = TPDObject::CreateById<TpdBalanceArticle>(Session, AccountID);
    l->m_condition = DepartmentDocFilter(Session, Condition);

    // One parameter set serves the opening lists and the turnover query, so they share account,
    // currency, filter and grouping and their keys can be matched.
    saldo::TSaldoParam p;
    p.Dat = DatBeg;
    p.BalanceArticleID = AccountID;
    p.CurrencyID = CurrencyID;
    p.GroupByOrg = p.GroupByFinArticle = p.GroupByAnalitica = p.GroupByMol = true;
    p.Filter = l->m_condition;
    l->m_debit = TpdSaldoList::CreateDebit(Session, p);
    l->m_credit = TpdSaldoList::CreateCredit(Session, p);

    const bool byCurrency = CurrencyID != 0;
    auto *dm = dynamic_cast<IdmSaldo *>(Session->GetDMObject(&TpdSaldo::staticMetaObject));
    if (!dm)
        throw EVeltraError(QStringLiteral("TpdSaldo: the mapper has no IdmSaldo"));
    // The postings of the period, summed per key and correspondent account by the database.
    const QList<saldo::TTurnover> turnovers =
        DatBeg <= DatEnd ? dm->Turnovers(p, DatBeg, DatEnd) : QList<saldo::TTurnover>();
    // The keys with any posting up to the end date: those of the opening
    // sums and of the period's postings, or, when the begin date lies
    // beyond the next day, of the sums up to that day.
    QList<TAnalysisKey> keys;
    std::unique_ptr<TpdSaldoList> endSums;
    // With an end date on day 10, a begin on day 11 still takes its keys from the opening lists,
    // as no posting day lies between. A begin on day 12 or later takes them from sums dated day
    // 11.
    if (DatBeg <= DatEnd + 1) {
        for (TpdSaldoList *list : {l->m_debit, l->m_credit})
            for (int i = 0; i < list->Count(); ++i)
                keys << saldoKey(list->Items(i), byCurrency);
        for (const saldo::TTurnover &t : turnovers)
            keys << TAnalysisKey{t.FinArticleID, t.OrgID,   t.ContractID, t.EnclosureID, t.FinAnaliticaID,
                                 t.MolID,        byCurrency ? t.CurrencyID : 0};
    } else {
        saldo::TSaldoParam k = p;
        k.Dat = DatEnd + 1;
        endSums.reset(TpdSaldoList::CreateBoth(Session, k));
        for (int i = 0; i < endSums->Count(); ++i)
            keys << saldoKey(endSums->Items(i), byCurrency);
    }
    if (!keys.isEmpty()) {
        const QHash<TAnalysisKey, QPair<double, double>> debit = sumsByKey(l->m_debit, byCurrency);
        const QHash<TAnalysisKey, QPair<double, double>> credit = sumsByKey(l->m_credit, byCurrency);
        const int t = int(l->m_account->TypeBal());
        for (const TAnalysisKey &raw : keys) {
            // The raw key, with its zeros, is still needed to look up the debit and credit sums;
            // the row and the map use the -1 form. The currency keeps its 0.
            TAnalysisKey rowKey = {noneAsMinusOne(raw.FinArticle), noneAsMinusOne(raw.Org),
                                   noneAsMinusOne(raw.Contract),   noneAsMinusOne(raw.Enclosure),
                                   noneAsMinusOne(raw.Analitica),  noneAsMinusOne(raw.Mol),
                                   raw.Currency};
            // The same key can come from the debit list, the credit list and several turnovers;
            // the first one makes the row.
            if (l->m_rows.contains(rowKey))
                continue;
            auto *row = static_cast<TpdRepAnalysis *>(l->New());
            row->SetArticleType(t);
            row->SetFinArticleID(rowKey.FinArticle);
            row->SetOrgID(rowKey.Org);
            row->SetContractID(rowKey.Contract);
            row->SetEnclosureID(rowKey.Enclosure);
            row->SetFinAnaliticaID(rowKey.Analitica);
            row->SetMolID(rowKey.Mol);
            row->SetCurrencyID(rowKey.Currency);
            row->SetArticleID(AccountID);
            row->SetDat(DatBeg);
            // A blank line that addTurnover fills first. If it stays blank and all figures are 0,
            // the row is dropped at the end.
            row->Lines()->New();
            // A key absent from one side yields zeros there.
            double d = debit.value(raw).first, dn = debit.value(raw).second;
            double c = credit.value(raw).first, cn = credit.value(raw).second;
            // Amounts in different currencies cannot be added up, so only the national sums
            // remain.
            if (!byCurrency)
                d = c = 0;
            // Turns the side that is stored negative back to positive, because the row subtracts
            // it itself. For an active account with 100 on debit and -30 on credit, c becomes 30
            // and the opening shows 70.
            if (t == 1) {
                c = -c;
                cn = -cn;
            } else if (t == 2) {
                d = -d;
                dn = -dn;
            }
            row->SetOpening(d, c, dn, cn);
            l->m_rows.insert(rowKey, row);
        }

        // The correspondent accounts' codes, each account read once.
        QHash<TObjectID, QString> kods;
        for (const saldo::TTurnover &tr : turnovers) {
            auto kod = kods.find(tr.CorID);
            if (kod == kods.end()) {
                TpdBalanceArticle cor(Session);
                // A correspondent of 0 is not loaded; the code of the fresh object stands for it.
                if (tr.CorID != 0)
                    cor.Load(tr.CorID);
                kod = kods.insert(tr.CorID, cor.Kod());
            }
            // Must be formed exactly like rowKey above: addTurnover ignores a key it cannot find,
            // and the amounts would be missing without any error.
            const TAnalysisKey key = {noneAsMinusOne(tr.FinArticleID), noneAsMinusOne(tr.OrgID),
                                      noneAsMinusOne(tr.ContractID),   noneAsMinusOne(tr.EnclosureID),
                                      noneAsMinusOne(tr.FinAnaliticaID), noneAsMinusOne(tr.MolID),
                                      byCurrency ? tr.CurrencyID : 0};
            // Seen from the account: a side lowering its natural balance is stored negative.
            l->addTurnover(key, *kod, t == 2 ? -tr.Sr : tr.Sr, t == 1 ? -tr.Ob : tr.Ob, t == 2 ? -tr.SrNde : tr.SrNde,
                           t == 1 ? -tr.ObNde : tr.ObNde, byCurrency);
        }
        l->Sort(S("FinArticleName;OrgName;ContractInfo;EnclosureInfo;FinAnaliticaName;MolName;CurrencyKod"));
    }
    // Outside the block above, so that an account without any keys still gets its all-zero row.
    l->dropEmptyRows();
    return l.release();
}

void TpdRepAnalysisList::addTurnover(const TAnalysisKey &Key, const QString &CorKod, double Sr, double Ob,
                                     double SrNde, double ObNde, bool WithCurrency)
{
    TpdRepAnalysis *row = m_rows.value(Key);
    if (!row)
        return;
    TpdRepAnalysisLineList *lines = row->Lines();
    TpdRepAnalysisLine *line = nullptr;
    // Lines are matched by the account's code, not its identifier. An empty code matches the row's
    // blank first line right here.
    for (int i = 0; i < lines->Count() && !line; ++i)
        if (lines->Items(i)->CorArticleKod() == CorKod)
            line = lines->Items(i);
    if (!line) {
        TpdRepAnalysisLine *first = lines->Items(0);
        // The blank line made with the row is used up before a new one is added, so a row with
        // turnover keeps no blank line that could make it look empty.
        line = first->CorArticleKod().isEmpty() && first->IsEmpty() ? first
                                                                     : static_cast<TpdRepAnalysisLine *>(lines->New());
        line->SetCorArticleKod(CorKod);
    }
    // Turnovers with the same account add up: 100 and then 50 leave 150 on the line.
    line->SetODNDE(line->ODNDE() + SrNde);
    line->SetOCNDE(line->OCNDE() + ObNde);
    if (WithCurrency) {
        line->SetOD(line->OD() + Sr);
        line->SetOC(line->OC() + Ob);
    }
}

void TpdRepAnalysisList::dropEmptyRows()
{
    // Runs from the end so that removing a row does not shift those still to be visited.
    for (int i = Count() - 1; i >= 0; --i)
        if (Items(i)->IsEmpty()) {
            // The key is read from the row, so the map entry has to go before the row is deleted.
            m_rows.remove(Items(i)->Key());
            delete Items(i);
        }
    if (Count() > 0)
        return;
    // An all-zero row of the account.
    auto *row = static_cast<TpdRepAnalysis *>(New());
    row->SetArticleType(m_account ? m_account->TypeBal() : 0);
    row->SetArticleID(m_account ? m_account->GetID() : 0);
    row->SetDat(m_datBeg);
    row->Lines()->New();
}

// ---- the account card

QString TpdRepAnalysisKart::SNTYPE() const
{
    if (type() == 1)
        return S("Д");
    if (type() == 2)
        return S("К");
    // For other account types the national sums decide, and a zero opening counts as debit.
    return SNDNDE() - SNCNDE() >= 0 ? S("Д") : S("К");
}

QString TpdRepAnalysisKart::SKTYPE() const
{
    if (type() == 1)
        return S("Д");
    if (type() == 2)
        return S("К");
    // SKDNDE is above 0 only when the balance lies on the debit side; a zero closing therefore
    // shows the credit letter, unlike in SNTYPE.
    return SKDNDE() != 0 ? S("Д") : S("К");
}

double TpdRepAnalysisKart::opening(double D, double C) const
{
    // With D 30 and C 50 an active account gives -20 and a passive one 20. Other types give the
    // difference without its sign, also 20, and SNTYPE tells the side.
    if (type() == 1)
        return D - C;
    if (type() != 2 && D - C >= 0)
        return D - C;
    return C - D;
}

double TpdRepAnalysisKart::closing(double D, double C) const
{
    // D and C are already netted by DebitSide and CreditSide, so one is picked and nothing is
    // subtracted. For other types at most one of them differs from 0: an opening of 30 and 50 with
    // OD 10 gives D 0 and C 10, and the result is 10.
    if (type() == 1)
        return D;
    if (type() != 2 && D != 0)
        return D;
    return C;
}
