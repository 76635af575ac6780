/*
 * Builds two in-memory reports from sums the database has already grouped. For the balance sheet,
 * CreateReport copies the settings into a parameter record, gets the debt and payment sums of all
 * passes from the mapper at once and folds them into one row per organisation; AddSums folds a
 * single pass held in a Saldo list. For the cash balance, CreateOnDate turns each group into a row
 * and appends a total per currency. A unique_ptr holds either report until it is sorted, so an
 * exception midway frees the list.
 */
#include "fin_pd_rep_mcosv.h"
#include "fw_dm_object.h"
#include "sprstd_pd_employes.h"
#include "sprstd_query.h"
#include "fin_pd_money_control.h"
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

IdmFinRepMcosvSaldo *saldoMapper(TPDList *List)
{
    // The mapper is asked for by the Saldo row class, not by the list's own, so lists of other
    // rows reach the same queries.
    auto *dm = dynamic_cast<IdmFinRepMcosvSaldo *>(List->DMObject(&TpdFinRepMCOSVSaldo::staticMetaObject));
    if (!dm)
        throw EVeltraError(QStringLiteral("TpdFinRepMCOSVSaldo: the mapper has no IdmFinRepMcosvSaldo"));
    return dm;
}
} // namespace

TpdFinRepMCOSVSaldoList *TpdFinRepMCOSVSaldoList::CreateDebts(TFWObject *AOwner, const mcosv::TSaldoParam &P)
{
    return TPDListCreate<TpdFinRepMCOSVSaldoList>::Opened<IdmFinRepMcosvSaldo>(
        AOwner, "IdmFinRepMcosvSaldo", [&](IdmFinRepMcosvSaldo *dm) { dm->OpenDebts(P); },
        &TpdFinRepMCOSVSaldo::staticMetaObject);
}

TpdFinRepMCOSVSaldoList *TpdFinRepMCOSVSaldoList::CreatePayments(TFWObject *AOwner, const mcosv::TSaldoParam &P)
{
    return TPDListCreate<TpdFinRepMCOSVSaldoList>::Opened<IdmFinRepMcosvSaldo>(
        AOwner, "IdmFinRepMcosvSaldo", [&](IdmFinRepMcosvSaldo *dm) { dm->OpenPayments(P); },
        &TpdFinRepMCOSVSaldo::staticMetaObject);
}

void TpdFinRepMCOSVList::AddSums(TpdFinRepMCOSVSaldoList *Sums, int Pass, TpdCurrency *Currency)
{
    for (int i = 0; i < Sums->Count(); ++i) {
        TpdFinRepMCOSVSaldo *s = Sums->Items(i);
        TpdFinRepMCOSV *row = nullptr;
        // Several sums of one organisation add up in one row, also across calls for different
        // passes.
        for (int j = 0; j < Count() && !row; ++j)
            if (Items(j)->OrgID() == s->OrgId())
                row = Items(j);
        if (!row) {
            row = static_cast<TpdFinRepMCOSV *>(New());
            row->SetOrgID(s->OrgId());
        }
        // Without a currency, or with one that has no ID, sums stay unrounded.
        auto round = [&](double v) { return Currency && Currency->HasID() ? Currency->Round(v) : v; };
        if (Pass == 0)
            row->SetPSumBeg(round(row->PSumBeg() + s->Psum()));
        else if (Pass == 1)
            row->SetPSumDebet(round(row->PSumDebet() + s->Psum()));
        else
            row->SetPSumCredit(round(row->PSumCredit() + s->Psum()));
    }
}

TpdFinRepMCOSVList *TpdFinRepMCOSVList::CreateReport(TFWObject *AOwner, TpdFinRepMCOSVWork *Settings)
{
    mcosv::TSaldoParam p;
    p.DatBeg = Settings->DatBeg();
    p.DatEnd = Settings->DatEnd();
    p.CurrencyID = Settings->CurrencyID();
    p.OrgFilter = Settings->OrgFilter();
    p.OrgTreeId = Settings->OrgTreeId();
    p.Owner = Settings->OwnerFilter();
    p.OrgShow = Settings->OrgShow();
    p.TypeContract = Settings->TypeContract();
    p.TypeX = Settings->TypeX();
    p.TaskID = Settings->TaskID();
    std::unique_ptr<TpdFinRepMCOSVList> rows(TPDListCreate<TpdFinRepMCOSVList>::Empty(AOwner));
    // The three passes of both queries in one statement, added as the passes one by one would add them.
    const QList<TSheetSums> sums = saldoMapper(rows.get())->SheetSums(p);
    QHash<TObjectID, TpdFinRepMCOSV *> byOrg;
    TpdCurrency *currency = Settings->Currency();
    auto round = [&](double v) { return currency && currency->HasID() ? currency->Round(v) : v; };
    // Each addition is rounded by itself, so the steps matter: with two decimals 0.004 and 0.004
    // give 0, not 0.01.
    for (int pass = 0; pass <= 2; ++pass)
        for (bool payments : {false, true})
            for (const TSheetSums &s : sums) {
                // A pass that took no records must not create a row; one whose records cancel out
                // to 0 still does.
                if (s.Payments != payments || s.Count[pass] == 0)
                    continue;
                // For an organisation not met yet operator[] inserts a null pointer, and the
                // reference writes the new row straight into the hash.
                TpdFinRepMCOSV *&row = byOrg[s.OrgID];
                if (!row) {
                    row = static_cast<TpdFinRepMCOSV *>(rows->New());
                    row->SetOrgID(s.OrgID);
                }
                if (pass == 0)
                    row->SetPSumBeg(round(row->PSumBeg() + s.Pass[0]));
                else if (pass == 1)
                    row->SetPSumDebet(round(row->PSumDebet() + s.Pass[1]));
                else
                    row->SetPSumCredit(round(row->PSumCredit() + s.Pass[2]));
            }
    // Only rows with a positive closing balance stay: 100 + 50 - 150 closes at 0 and goes. Walking
    // backwards keeps the indexes still to be visited valid.
    if (Settings->Debitor() == 1)
        for (int i = rows->Count() - 1; i >= 0; --i)
            if (!(rows->Items(i)->PSumEnd() > 0))
                delete rows->Items(i);
    rows->Sort(S("Org.Name"));
    return rows.release();
}

void TpdFinRepMoneyRest::SetPSum(double Value)
{
    // Rounding needs the currency, so CurrencyID has to be set before the sum.
    if (SetFloatField(m_psum, Value) && IsIdle() && CurrencyID() != 0)
        m_psum = Currency()->Round(m_psum);
}

TpdFinRepMoneyRestList *TpdFinRepMoneyRestList::CreateOnDate(TFWObject *AOwner, TDateTime Dat)
{
    std::unique_ptr<TpdFinRepMoneyRestList> rows(TPDListCreate<TpdFinRepMoneyRestList>::Empty(AOwner));
    const QList<TMoneyRestGroup> groups = saldoMapper(rows.get())->MoneyRests(Dat);
    TObjectID next = 0;
    QList<TObjectID> currencies;
    for (const TMoneyRestGroup &g : groups) {
        auto *r = static_cast<TpdFinRepMoneyRest *>(rows->New());
        // The IDs are running numbers: three groups in two currencies take 1 to 3, their totals 4
        // and 5.
        r->SetID(++next);
        r->SetCurrencyID(g.CurrencyID);
        TpdOrg own(rows->Session());
        if (g.OrgSobstvID != 0)
            own.Load(g.OrgSobstvID);
        TpdEmployes mol(rows->Session());
        if (g.MolTgtID != 0)
            mol.Load(g.MolTgtID);
        r->SetOrg(own.Name() + QLatin1Char(' ') + mol.Name());
        r->SetTypeOpl(TpdMoneyControl::TypeOplNames().value(g.TypeOpl));
        r->SetPSum(g.PSum);
        if (!currencies.contains(g.CurrencyID))
            currencies << g.CurrencyID;
    }
    std::sort(currencies.begin(), currencies.end());
    // Taken before any total is added: with Count() in the loop a total would reach itself and
    // turn 100 + 50 into 300.
    const int groupRows = rows->Count();
    for (TObjectID cur : currencies) {
        auto *total = static_cast<TpdFinRepMoneyRest *>(rows->New());
        total->SetID(++next);
        total->SetCurrencyID(cur);
        total->SetOrg(S(" ИТОГО"));
        for (int i = 0; i < groupRows; ++i)
            if (rows->Items(i)->CurrencyID() == cur)
                total->SetPSum(total->PSum() + rows->Items(i)->PSum());
    }
    rows->Sort(S("Org;CurrencyID"));
    return rows.release();
}
