/*
 * Implements an account of the chart and the lists of accounts. Queries go through the mapper: a
 * Select call chooses the rows, then Fetch fills one account or the Opened factory fills a list.
 * Several setters test IsIdle, so that normalizing text, changing dependent fields and asking the
 * user happen on an edit and not while a stored account is being read. A changed code passes to
 * the account's own general-ledger account and, if the user agrees, to the accounts that named the
 * old code.
 */
#include "fin_pd_balance_article.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"
#include "ui_service.h"
#include <cmath>

// The position of a name is the number kept in TypeBal, so "Пассив" is 2. Reordering the list
// would change what stored accounts mean and break TypeBalArt, which tests 1 and 2 directly.
const QStringList &TpdBalanceArticle::TypeBalNames()
{
    static const QStringList names = {QStringLiteral("Активно/Пассивный"), QStringLiteral("Актив"),
                                      QStringLiteral("Пассив"), QStringLiteral("Забалансовый")};
    return names;
}

IDMBalanceArticle *TpdBalanceArticle::ChartMapper() { return MapperAs<IDMBalanceArticle>(this, "IDMBalanceArticle"); }

void TpdBalanceArticle::SetKod(const QString &Value)
{
    QString kod = Value;
    // Done before the comparison below, so typing "10,1" over "10.1" counts as no change.
    if (!kod.isEmpty() && IsIdle())
        kod.replace(QLatin1Char(','), QLatin1Char('.'));
    // When ReloadByKod answers true the setter stops: the code is not assigned here and no other
    // accounts are asked about.
    if (kod == m_kod || ReloadByKod(kod))
        return;
    // Kept because m_kod is overwritten next, while the search for following accounts needs the
    // old code.
    const QString old = m_kod;
    m_kod = kod;
    SetModified(true);
    if (IsIdle()) {
        SetGlBookAcc(kod);
        followGlBookAcc(old);
    }
}

// The accounts that named the old code as their general-ledger account
// follow the new code, or keep their own, as the user answers; each is saved
// at once.
void TpdBalanceArticle::followGlBookAcc(const QString &OldKod)
{
    if (OldKod.isEmpty())
        return;
    // The list owns its accounts, and the pointers gathered in items are borrowed from it, so it
    // has to live until the last Save below.
    std::unique_ptr<TpdBalanceArticleList> others(TPDListCreate<TpdBalanceArticleList>::Opened<IDMBalanceArticle>(
        this, "IDMBalanceArticle", [&](IDMBalanceArticle *dm) { dm->SelectByGlBookAcc(OldKod); }, metaObject()));
    QList<TpdBalanceArticle *> items;
    // This account may still be stored with the old code, since SetKod has not saved it. Its
    // second copy in the list is skipped so that it is not changed and saved separately from this
    // object.
    for (int i = 0; i < others->Count(); ++i)
        if (!HasID() || others->Items(i)->GetID() != GetID())
            items << others->Items(i);
    if (items.isEmpty())
        return;
    UiQuestion q;
    q.text = QStringLiteral("Заменить ли счета главной книги у иных счетов ?");
    q.caption = QStringLiteral("Предупреждение");
    q.defaultButton = UiButton::Yes;
    const bool follow = Ui().ask(q) == UiButton::Yes;
    // If "51" became "52", account "51.1" that named "51" now names "52" after Yes, and "51.1"
    // after any other answer.
    for (TpdBalanceArticle *a : items) {
        a->SetGlBookAcc(follow ? m_kod : a->Kod());
        a->Save();
    }
}

void TpdBalanceArticle::SetShortName(const QString &Value)
{
    QString v = Value;
    // The comparison comes first, so setting a stored text again leaves its commas alone; only a
    // different text is normalized.
    if (v != m_shortName && IsIdle())
        v.replace(QLatin1Char(','), QLatin1Char('.'));
    SetStrField(m_shortName, v);
}

// TypeBal is a floating-point field and is rounded to an index: 1.0 gives "Актив". A number
// outside 0 to 3 gives an empty name.
QString TpdBalanceArticle::TypeBalName() const { return TypeBalNames().value(int(std::lround(m_TypeBal))); }

void TpdBalanceArticle::SetTypeBalName(const QString &Value)
{
    if (Value == TypeBalName())
        return;
    // An unknown name gives -1 and leaves TypeBal as it was.
    const int i = TypeBalNames().indexOf(Value);
    if (i >= 0)
        SetTypeBal(i);
}

// Both 0 (active/passive) and 3 (off-balance) come out as tbaNone, so callers can't tell them
// apart by this result.
TTypeBalanceArticle TpdBalanceArticle::TypeBalArt() const
{
    const long t = std::lround(m_TypeBal);
    return t == 1 ? tbaActive : t == 2 ? tbaPassive : tbaNone;
}

void TpdBalanceArticle::SetCurency(const QString &Value)
{
    if (!SetStrField(m_curency, Value))
        return;
    // Skipped while the account is being read, otherwise setting the currency could wipe
    // difference accounts already read.
    if (IsIdle() && Value != QLatin1String("T")) {
        SetKRKreditAcc(QString());
        SetKRDebetAcc(QString());
    }
}

bool TpdBalanceArticle::LoadByKod(const QString &Kod)
{
    if (Kod.isEmpty())
        return false;
    ChartMapper()->SelectByKod(Kod);
    return DMObject()->Fetch(this);
}

bool TpdBalanceArticle::LoadByKodForBankAcc(const QVariant &Kod, TObjectID BankAccID)
{
    ChartMapper()->SelectByKodForBankAcc(Kod.toString(), BankAccID);
    return DMObject()->Fetch(this);
}

bool TpdBalanceArticle::LoadByKodForArticle(const QVariant &Kod, TObjectID ArticleID)
{
    ChartMapper()->SelectByKodForArticle(Kod.toString(), ArticleID);
    return DMObject()->Fetch(this);
}

// The temporary account serves only to reach the mapper. ID is the account left out of the check,
// so an account does not clash with its own code.
bool TpdBalanceArticle::KodExists(TFWObject *AOwner, const QString &Kod, TObjectID ID)
{
    if (Kod.isEmpty())
        return false;
    std::unique_ptr<TpdBalanceArticle> a(new TpdBalanceArticle(AOwner));
    return a->ChartMapper()->KodExists(Kod, ID);
}

void TpdBalanceArticle::CheckGlBookAcc()
{
    if (m_GlBookAcc.isEmpty())
        throw EVeltraError(QStringLiteral("Не заполнен счет главной книги"));
    // A count of 0 passes too, as when a new account names its own code before its first save. On
    // a duplicate the field is put back to the account's own code before the error, so the object
    // keeps that value afterwards.
    if (ChartMapper()->CountByKod(m_GlBookAcc) > 1) {
        SetGlBookAcc(m_kod);
        throw EVeltraError(QStringLiteral("Введенный счет главной книги не единичен"));
    }
}

namespace {
// The callers' lambdas capture their arguments by reference, so Open must be run before this call
// returns and must not be stored.
template <class F>
TpdBalanceArticleList *chart(TFWObject *AOwner, const QMetaObject *Class, F &&Open)
{
    return TPDListCreate<TpdBalanceArticleList>::Opened<IDMBalanceArticle>(AOwner, "IDMBalanceArticle", Open,
                                                                           Class);
}
} // namespace

TpdBalanceArticleList *TpdBalanceArticleList::CreateByBankAcc(TFWObject *AOwner, const QMetaObject *Class,
                                                              TObjectID BankAccID, TObjectID ParentID)
{
    return chart(AOwner, Class, [&](IDMBalanceArticle *dm) { dm->SelectByBankAcc(BankAccID, ParentID); });
}

TpdBalanceArticleList *TpdBalanceArticleList::CreateByFinArticle(TFWObject *AOwner, const QMetaObject *Class,
                                                                 TObjectID ArticleID, TObjectID ParentID)
{
    return chart(AOwner, Class, [&](IDMBalanceArticle *dm) { dm->SelectByFinArticle(ArticleID, ParentID); });
}

TpdBalanceArticleList *TpdBalanceArticleList::CreateByCashCurrency(TFWObject *AOwner, const QMetaObject *Class,
                                                                   TObjectID CurrencyID)
{
    return chart(AOwner, Class, [&](IDMBalanceArticle *dm) { dm->SelectByCashCurrency(CurrencyID); });
}

TpdBalanceArticleList *TpdBalanceArticleList::CreateNotInIds(TFWObject *AOwner, const QMetaObject *Class,
                                                             const QList<TObjectID> &IDs)
{
    return chart(AOwner, Class, [&](IDMBalanceArticle *dm) { dm->SelectNotInIds(IDs, false); });
}

TpdBalanceArticleList *TpdBalanceArticleList::CreateNotInFilter(TFWObject *AOwner, const QList<TObjectID> &IDs)
{
    return chart(AOwner, nullptr, [&](IDMBalanceArticle *dm) { dm->SelectInFilterNotInIds(12024, IDs); });
}

TpdBalanceArticleList *TpdBalanceArticleList::CreateNotInIdsWithKR(TFWObject *AOwner, const QMetaObject *Class,
                                                                   const QList<TObjectID> &IDs)
{
    // The same query as in CreateNotInIds with the flag turned on, so a change to SelectNotInIds
    // affects both lists.
    return chart(AOwner, Class, [&](IDMBalanceArticle *dm) { dm->SelectNotInIds(IDs, true); });
}
