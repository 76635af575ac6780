/*
 * Keeps yearly expense estimates: turns typed article and currency codes into identifiers, tests
 * the year, saves the row and copies a whole year forward. Questions to the database go through
 * the IdmFinSmeta mapper, while the code setters load a temporary book object and keep only its
 * identifier. Copying goes through the same SetYear and Save as a single estimate does.
 */
#include "fin_pd_smeta.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"
#include "ui_service.h"
#include "veltra_error.h"

void TpdFinSmeta::SetFinArticleKod(const QString &Value)
{
    if (Value == FinArticleKod())
        return;
    if (Value.isEmpty()) {
        SetFinArticleId(0);
        return;
    }
    TpdArticle a(Session());
    if (!a.LoadByKod(Value))
        raiseAbort();
    SetFinArticleId(a.GetID());
}

void TpdFinSmeta::SetCurrencyKod(const QString &Value)
{
    if (Value == CurrencyKod())
        return;
    if (Value.isEmpty()) {
        SetCurrencyId(0);
        return;
    }
    TpdCurrency c(Session());
    if (!c.LoadByKod(Value))
        raiseAbort();
    SetCurrencyId(c.GetID());
}

void TpdFinSmeta::SetYear(int Value)
{
    TDateTime d = 0;
    // The year is tried as part of a date: 2025 is tested as "01.01.2025". On failure the old year
    // stays.
    if (!dt::tryStrToDate(QStringLiteral("01.01.") + QString::number(Value), d)) {
        Ui().message(QStringLiteral("Некорректный год!"), UiMessageKind::Error);
        return;
    }
    SetIntField(m_year, Value);
}

void TpdFinSmeta::setSum(int Index, double Value)
{
    // Index must be 0 to 3, as the four quarter setters pass it; it is not checked here.
    if (m_psum[Index] == Value)
        return;
    m_psum[Index] = Value;
    SetModified(true);
}

void TpdFinSmeta::Save()
{
    // Out of the children while the row is written, so that the save does not reach them.
    QList<TPDObject *> books;
    for (TPDObject *o : {static_cast<TPDObject *>(m_FinArticle.Get()), static_cast<TPDObject *>(m_Currency.Get())})
        if (o && o->Parent() == this) {
            RemoveChild(o);
            books << o;
        }
    // The destructor gives the books their parent back even when TPDObject::Save throws.
    struct Back
    {
        TpdFinSmeta *owner;
        QList<TPDObject *> &books;
        ~Back()
        {
            for (TPDObject *o : books)
                o->SetParent(owner);
        }
    } back{this, books};
    TPDObject::Save();
}

bool TpdFinSmeta::Check()
{
    return MapperAs<IdmFinSmeta>(this, "IdmFinSmeta")->ExistsOther(Year(), FinArticleId(), CurrencyId(), GetID());
}

int TpdFinSmeta::LastYear() { return MapperAs<IdmFinSmeta>(this, "IdmFinSmeta")->MaxYear(); }

double TpdFinSmeta::Sum(int Index) const
{
    if (Index >= 0 && Index < 4)
        return m_psum[Index];
    return Index == 4 ? PSumYear() : 0;
}

void TpdFinSmeta::CopyToNextYear(TDMSession *Session)
{
    TpdFinSmeta probe(Session);
    // Read afresh on each call: if the latest year is 2024, one call fills 2025 and a second call
    // goes on to 2026.
    const int year = probe.LastYear();
    std::unique_ptr<TpdFinSmetaList> last(TpdFinSmetaList::CreateByYear(Session, year));
    for (int i = 0; i < last->Count(); ++i) {
        TpdFinSmeta next(Session);
        next.Assign(last->Items(i));
        next.SetYear(year + 1);
        next.SetModified(true);
        next.Save();
    }
}

TpdFinSmetaList *TpdFinSmetaList::CreateByYear(TFWObject *AOwner, int Year)
{
    return TPDListCreate<TpdFinSmetaList>::Opened<IdmFinSmeta>(AOwner, "IdmFinSmeta",
                                                               [&](IdmFinSmeta *dm) { dm->OpenByYear(Year); });
}
