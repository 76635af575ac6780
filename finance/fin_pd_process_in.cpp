/*
 * Resolves a calculation type and an article from text to identifiers, for the process's property
 * and for two lines of a definition text. The export writes the type line before the article line,
 * and the import reads them by position in that order, so a change on one side must be matched on
 * the other.
 */
#include "fin_pd_process_in.h"
#include "conventions.h"
#include <memory>

namespace {
const QString kTypeCalc = QStringLiteral("TypeCalc=");
const QString kArticle = QStringLiteral("Article=");
const QString kCrLf = QStringLiteral("\r\n");

QString valueAfter(const QStringList &Lines, int Index, const QString &Key)
{
    return Index < Lines.size() && Lines.at(Index).startsWith(Key) ? Lines.at(Index).mid(Key.size()) : QString();
}
} // namespace

void TpdFinProcessIn::SetTypeCalcShortName(const QString &Value)
{
    if (!IsIdle())
        return;
    if (Value.isEmpty()) {
        SetTypeCalcId(0);
    } else if (Value != TypeCalcShortName()) {
        std::unique_ptr<TpdFinTypeCalc> t(new TpdFinTypeCalc(this));
        t->LoadByKodValue(Value);
        SetTypeCalcId(t->GetID());
    }
}

QString TpdFinProcessIn::GetExtraExportText()
{
    return kTypeCalc + FloatToStr(TypeCalc()->Kod()) + kCrLf + kArticle + Article()->Kod() + kCrLf;
}

void TpdFinProcessIn::ReadExtraImportText(const QStringList &Lines, int &Index)
{
    const QString typeText = valueAfter(Lines, Index, kTypeCalc);
    std::unique_ptr<TpdFinTypeCalc> type(new TpdFinTypeCalc(this));
    // Only the text 0 may go without a matching type; a missing line arrives here as empty text
    // and has no such exemption.
    if (!type->LoadByKodValue(typeText) && typeText != QLatin1String("0"))
        throw EVeltraError(QStringLiteral("Тип расчета ") + typeText + QStringLiteral(" не найден"));
    const QString articleText = valueAfter(Lines, Index + 1, kArticle);
    std::unique_ptr<TpdArticle> article(new TpdArticle(this));
    if (!articleText.isEmpty() && !article->LoadByKod(articleText))
        throw EVeltraError(QStringLiteral("Статья ") + articleText + QStringLiteral(" не найден"));
    // Both lines are checked before either reference changes.
    SetTypeCalcId(type->GetID());
    // An absent article is allowed and clears the link. Index moves on only after both lines have
    // passed.
    SetArticleID(articleText.isEmpty() ? 0 : article->GetID());
    Index += 2;
}
