/*
 * Builds the lists and choices of works, price types and client discounts on first use, and checks
 * a granted discount against turnover. Each choice exists both as a stored index and, once asked
 * for, as a pick object, and the index setters update both. The check reads the filter bar's
 * period, sums the client's turnover by script, finds the discount type that turnover reaches and
 * saves the outcome.
 */
#include "fin_pd_ent_works.h"
#include "conventions.h"
#include "fw_dm_object.h"
#include "fw_sql_script.h"
#include "refbooks_constants.h"
#include "sprstd_script_lists.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// A date of the filter bar; 0 (no bound) when unset or no date.
TDateTime filterDate(const char *Code)
{
    // Text that doesn't parse as a date gives 0, whatever the failed conversion left in d.
    TDateTime d = 0;
    return TryStrToDate(GetUserConstValue(QString::fromLatin1(Code)), d) ? d : 0;
}
} // namespace

TpdFinEntDiscountRefList *TpdFinEntRaboty::DiscountRefs()
{
    // A work without an id has nothing to select by, so it gets an empty list instead of a query.
    if (!m_discountRefs)
        m_discountRefs = HasID() ? TPDListCreate<TpdFinEntDiscountRefList>::Where(
                                       this, S("fin_ent_raboty_id = ") + QString::number(GetID()))
                                 : TPDListCreate<TpdFinEntDiscountRefList>::Empty(this);
    return m_discountRefs;
}

const QStringList &TpdFinEntTypeCost::TypeCostNames()
{
    static const QStringList names = {S("Опт"), S("Мелкий опт"), S("Розница")};
    return names;
}

TPickObject *TpdFinEntTypeCost::TypeCost()
{
    // The callback sends a choice made in the pick back through the setter, so the stored index
    // follows it.
    return StoredIndexPick(this, m_typeCostPick, TypeCostNames(), m_typeCost, [this](int Index) { SetTypeCostIndex(Index); });
}

void TpdFinEntTypeCost::SetTypeCostIndex(int Value)
{
    SetIntField(m_typeCost, Value);
    // Once the pick exists TypeCostIndex() reads it instead of the field, so it has to be given
    // the new index too.
    if (m_typeCostPick)
        m_typeCostPick->SetValueIndex(Value);
}

const QStringList &TpdFinEntOrgDiscount::IsActiveNames()
{
    // The order must match daOff, daOn, daMore and daLess, because the position in this list is
    // the stored value.
    static const QStringList names = {S("Откл."), S("Вкл."), S("Больше"), S("Меньше")};
    return names;
}

TPickObject *TpdFinEntOrgDiscount::IsActive()
{
    return StoredIndexPick(this, m_isActivePick, IsActiveNames(), m_isActive, [this](int Index) { SetIsActiveIndex(Index); });
}

void TpdFinEntOrgDiscount::SetIsActiveIndex(int Value)
{
    SetIntField(m_isActive, Value);
    if (m_isActivePick)
        m_isActivePick->SetValueIndex(Value);
}

void TpdFinEntOrgDiscount::CheckByTurnover()
{
    // A discount that is off or has no client is left exactly as it was, and nothing is saved.
    if (OrgId() == 0 || IsActiveIndex() == daOff)
        return;
    const TDateTime from = filterDate("BAR_FILTER_FROM"), to = filterDate("BAR_FILTER_TO");
    double turnover = 0;
    {
        const QString file = FindSQLScriptFileOfTable(Session(), S("fin_ent_accounts_doc"), S("CreateSummByPeriodOrg"));
        QSqlQuery *q = OpenBoundScriptFile(Session(), metaObject(), file, {S("DatBeg"), S("DatEnd"), S("OrgID")},
                                           {double(from), double(to), qint64(OrgId())});
        // With no row the turnover stays 0, and the check goes on with that.
        if (q->isValid())
            turnover = q->value(q->record().indexOf(S("PsumSNds"))).toDouble();
        q->finish();
    }
    // The amount goes to the statement as text made here, never as a date.
    std::unique_ptr<TPDList> reached(CreateListByBoundScript(
        &TpdFinDiscountTypeList::staticMetaObject, Session(), &TpdFinDiscountType::staticMetaObject, S("CreateBySumType"),
        {S("PSumm"), S("lType")}, {QString::number(turnover, 'f', 6), 1}));
    // If the turnover reaches no type, the state is kept, but the turnover and period below are
    // still recorded.
    if (reached->Count() > 0) {
        const double granted = FinDiscountType()->PSum();
        const double due = static_cast<TpdFinDiscountType *>(reached->Items(0))->PSum();
        // Compares the types' threshold sums, not their percentages: granted at 50000 with 100000
        // reached gives daLess, and the reverse gives daMore.
        SetIsActiveIndex(granted == due ? daOn : granted > due ? daMore : daLess);
    }
    SetPsumMonth(turnover);
    SetDatBeg(from);
    SetDatEnd(to);
    SaveKeepModified();
}
