/*
 * Turns an article's sign into its Russian word and back, builds a document caption from the
 * report fields, and loads one article or a list of them through the IDMArticle mapper. A load
 * first opens a query on the mapper, then reads from it.
 */
#include "fin_pd_article.h"
#include "conventions.h"
#include "fin_pd_types.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"

namespace {
const QString kIncome = QStringLiteral("доход");
const QString kExpense = QStringLiteral("расход");
} // namespace

QString TpdArticle::FlowProcessName() const
{
    return QStringLiteral("№ ") + FloatToStr(m_DocNum) + QStringLiteral(" от ") + DateToStr(m_docDat) +
           QStringLiteral("\r\n") + m_DocProcessName;
}

QString TpdArticle::SignStr() const { return m_Sign == 1 ? kIncome : m_Sign == -1 ? kExpense : QString(); }

void TpdArticle::SetSignStr(const QString &Value)
{
    // The comparison is exact and case-sensitive, so "Доход" with a capital letter leaves the sign
    // as it was.
    if (Value == kIncome)
        SetSign(1);
    else if (Value == kExpense)
        SetSign(-1);
}

bool TpdArticle::LoadByKod(const QString &Kod)
{
    MapperAs<IDMArticle>(this, "IDMArticle")->SelectByKod(Kod);
    return DMObject()->Fetch(this);
}

// The :: is needed because the member hides the free function of the same name.
QString TpdArticle::NextChildKod() { return ::NextChildKod(this); }

TpdArticleList *TpdArticleList::CreateNotInBudgetService(TFWObject *AOwner)
{
    return TPDListCreate<TpdArticleList>::Opened<IDMArticle>(AOwner, "IDMArticle",
                                                             [](IDMArticle *dm) { dm->SelectNotInBudgetService(); });
}

TpdArticleList *TpdArticleList::CreateIncomeByParent(TFWObject *AOwner, TObjectID ParentID)
{
    return TPDListCreate<TpdArticleList>::Opened<IDMArticle>(
        AOwner, "IDMArticle", [ParentID](IDMArticle *dm) { dm->SelectIncomeByParent(ParentID); });
}
