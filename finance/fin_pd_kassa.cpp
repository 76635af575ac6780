/*
 * Turns account codes into account ids, keeps a cash document's account in step with its currency,
 * and builds the wording for the cash order. The code setters pass their lookup and an id setter
 * to repointByCode, so the stored link is the id and the code is read back through the linked
 * account. The cash order reads its lines afresh on each call and stores nothing of its own.
 */
#include "fin_pd_kassa.h"
#include "conventions.h"
#include <cmath>
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// The only cash account of the bank and cash services in the currency; 0
// with none or several.
TObjectID onlyCashAccount(TFWObject *Owner, TObjectID CurrencyID)
{
    // The pointer frees the list on return, so only the id leaves this function.
    std::unique_ptr<TpdBalanceArticleList> l(
        TpdBalanceArticleList::CreateByCashCurrency(Owner, &TpdBalanceArticle::staticMetaObject, CurrencyID));
    return l->Count() == 1 ? l->Items(0)->GetID() : 0;
}

bool loadByKod(TpdBalanceArticle &A, const QString &Kod) { return A.LoadByKod(Kod); }

void refuseUndeletableLines(TpdFinMoneyDoc *Doc)
{
    // A document without an id passes without its lines being asked.
    if (Doc->HasID() && !Doc->AllLinesDeletable())
        throw EVeltraError(S("Документ содержит нередактируемые линии\r\nУдаление невозможно"));
}
} // namespace

// ---- salary and advance report

void TpdFinKassa::SetPsumFromLines()
{
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    // Incoming wins outright: lines with 300 in and 500 out give 300, and 500 is taken only when
    // the incoming sum is 0.
    const double in = SumPsumIn(lines);
    SetPsum(in != 0 ? in : SumPsumOut(lines));
}

const QMetaObject *TpdAvansReportContract::MoneyDocClass() const { return &TpdAvansReport::staticMetaObject; }

// ---- the cashier's documents

void TpdKassaDKContract::SetBalanceArticleKod(const QString &Value)
{
    repointByCode<TpdBalanceArticle>(this, Value, BalanceArticleKod(), loadByKod,
                                     [this](qint64 id) { SetBalanceArticleId(id); }, false);
}

TpdMoneyControl *TpdKassaDKContract::MoneyControl()
{
    // When the id moves from 7 to 9, the object cached for 7 is freed and 9 is remembered before
    // the link is resolved, so the old object is never returned for the new id.
    if (m_moneyControlCachedFor != MoneyControlId()) {
        m_moneyControl.Free();
        m_moneyControlCachedFor = MoneyControlId();
    }
    return GetLinkedObject(m_moneyControl.Ptr(), m_moneyControlCachedFor);
}

const QMetaObject *TpdKassaDKContract::MoneyDocClass() const { return &TpdKassaDK::staticMetaObject; }

void TpdKassaDK::SetBalanceArticleKod(const QString &Value)
{
    repointByCode<TpdBalanceArticle>(this, Value, BalanceArticleKod(), loadByKod,
                                     [this](qint64 id) { SetBalanceArticleId(id); });
}

void TpdKassaDK::SetBalanceArticleMolKod(const QString &Value)
{
    repointByCode<TpdBalanceArticle>(this, Value, BalanceArticleMolKod(), loadByKod,
                                     [this](qint64 id) { SetBalanceArticleMolId(id); });
}

void TpdKassaDK::SetCurrencyId(qint64 Value)
{
    TpdKassa::SetCurrencyId(Value);
    // While a row is read its stored account comes after the currency and wins.
    if (const TObjectID acc = onlyCashAccount(this, Value))
        SetBalanceArticleId(acc);
}

void TpdKassaDK::Delete()
{
    // The check throws before the inherited deletion starts, so a refused document keeps all its
    // lines.
    refuseUndeletableLines(this);
    TpdKassa::Delete();
}

const QMetaObject *TpdKassaInOutOrgContract::MoneyDocClass() const { return &TpdKassaInOutOrg::staticMetaObject; }

void TpdAvansReportNewContract::SetBalanceArticleKod(const QString &Value)
{
    // The lookup reads FinArticleId() when it runs, so the line's finance article has to be set
    // before its code.
    repointByCode<TpdBalanceArticle>(
        this, Value, BalanceArticleKod(),
        [this](TpdBalanceArticle &a, const QString &v) { return a.LoadByKodForArticle(v, FinArticleId()); },
        [this](qint64 id) { SetBalanceArticleId(id); }, false);
}

const QMetaObject *TpdAvansReportNewContract::MoneyDocClass() const { return &TpdAvansReportNew::staticMetaObject; }

void TpdAvansReportNew::SetCurrencyId(qint64 Value)
{
    // The inherited setter runs first; a lookup result of 0 then leaves the present account alone.
    TpdAvansReport::SetCurrencyId(Value);
    if (const TObjectID acc = onlyCashAccount(this, Value))
        SetBalanceArticleID(acc);
}

// ---- the cash order

QString TpdKassaDKOrder::Osnovanie()
{
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    QString r;
    for (int i = 0; i < lines->Count(); ++i) {
        // The separator goes before every name but the first, so one line gives no "; " and no
        // lines give an empty string.
        if (i > 0)
            r += S("; ");
        r += lines->Items(i)->Contract()->Name();
    }
    return r;
}

QString TpdKassaDKOrder::MonthPropis() const { return MonthGenitive(Dat()); }

TpdBalanceArticle *TpdKassaDKOrder::BalanceArticleCorrespondent()
{
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    if (lines->Count() == 0)
        return nullptr;
    // The cast holds because LineClass() of TpdKassaDK names TpdKassaDKContract and the order does
    // not override it.
    return static_cast<TpdKassaDKContract *>(lines->Items(0))->BalanceArticle();
}

// Rounds halves away from zero: 12.34567 becomes 123456.7, then 123457, and returns as 12.3457.
double TpdKassaDKOrder::propisValue(double Value) { return std::round(Value * 10000.0) / 10000.0; }

QString MonthGenitive(TDateTime Date)
{
    // The print forms' words, whatever the user's date conventions.
    static const QStringList months = TFormatSettings::russian().GenitiveMonthNames;
    if (Date == 0)
        return QString();
    // Months count from 1 and the list from 0, so May (5) reads entry 4.
    return months.value(dt::toDate(Date).month() - 1);
}
