/*
 * Keeps a rate's currency, rate type and type code in step, and opens the lists of rates through
 * the mapper. While a rate is idle, a new currency or code leads to ResolveKursType, which looks
 * up the type, and a new type passes its code on to SetKursTypeKod. Otherwise these setters just
 * store what they are given. CreateForDat relies on that when it adds blank rows for rate types
 * that have no rate. The monthly rate shares only the exact comparison and the captions.
 */
#include "sprstd_pd_currency_kurs.h"
#include "fw_dm_object.h"
#include "fw_sql_script.h"
#include "veltra_error.h"
#include <memory>

namespace {

// Two classes with no nearer common base share this; an equal value returns early and leaves the
// object unmodified.
void setExactFloat(TPDObject *Obj, double &Field, double Value)
{
    if (Field == Value)
        return;
    Field = Value;
    Obj->SetModified(true);
}

bool rateCaption(const QString &PropName, QString &Caption)
{
    static const TPropCaptions captions = {
        {QStringLiteral("dat"), QStringLiteral("дата")},
        {QStringLiteral("currency_id"), QStringLiteral("ид валюты")},
        {QStringLiteral("kurs"), QStringLiteral("курс")},
        {QStringLiteral("kurs_base"), QStringLiteral("курс к базовой")},
        {QStringLiteral("koef"), QStringLiteral("коэффициент")}};
    return FindPropCaption(captions, PropName, Caption);
}

IDMCurrencyKurs *kursMapper(IDMObject *DM)
{
    auto *dm = dynamic_cast<IDMCurrencyKurs *>(DM);
    if (!dm)
        throw EVeltraError(QStringLiteral("TpdCurrencyKurs: the mapper has no IDMCurrencyKurs"));
    return dm;
}

} // namespace

void TpdCurrencyKurs::setExact(double &Field, double Value) { setExactFloat(this, Field, Value); }
void TpdCurrencyKursMonth::setExact(double &Field, double Value) { setExactFloat(this, Field, Value); }

void TpdCurrencyKurs::SetCurrencyID(qint64 Value)
{
    // Compared through the getter, since a loaded currency object may carry another identifier
    // than m_currencyID.
    if (CurrencyID() == Value)
        return;
    m_currencyID = CurrencyID();
    SetLinkedID(m_currencyID, m_currency.Ptr(), Value);
    if (IsIdle())
        ResolveKursType();
}

void TpdCurrencyKurs::SetKursTypeID(qint64 Value)
{
    if (KursTypeID() == Value)
        return;
    m_kursTypeID = KursTypeID();
    SetLinkedID(m_kursTypeID, m_kursType.Ptr(), Value);
    if (IsIdle())
        SetKursTypeKod(KursType()->Kod());
}

void TpdCurrencyKurs::SetKursTypeKod(int Value)
{
    // An unchanged code stops here, so a new type with the same code starts no lookup.
    if (SetIntField(m_kursTypeKod, Value) && IsIdle())
        ResolveKursType();
}

void TpdCurrencyKurs::SetKoef(int Value) { SetIntField(m_koef, Value); }

void TpdCurrencyKurs::ResolveKursType()
{
    const QStringList names{QStringLiteral("CurrencyId"), QStringLiteral("Kod")};
    // First the currency's own type with this code, then one filed under currency 0. If neither is
    // found the earlier type stays.
    for (TObjectID currency : {CurrencyID(), TObjectID(0)}) {
        std::unique_ptr<TPDList> types(CreateBySQLScript(&TpdKursTypeList::staticMetaObject, Session(),
                                                         &TpdKursType::staticMetaObject,
                                                         QStringLiteral("KursTypeByKodCurrencyId"), names,
                                                         QVariantList{currency, m_kursTypeKod}));
        if (types->Count() > 0) {
            // The code stays as it is: the type was found by it.
            m_kursTypeID = KursTypeID();
            // Set directly, because SetKursTypeID would pass the type's code on and could start
            // this lookup again.
            SetLinkedID(m_kursTypeID, m_kursType.Ptr(), types->Items(0)->GetID());
            return;
        }
        // Without a currency the first pass already asked for 0, so a second would repeat it.
        if (currency == 0)
            return;
    }
}

bool TpdCurrencyKurs::DuplicateExists(int KursTypeKod, TObjectID &ID, TDateTime Dat, TObjectID CurrencyID)
{
    return kursMapper(DMObject())->DuplicateExists(KursTypeKod, ID, Dat, CurrencyID);
}

bool TpdCurrencyKurs::IsUnique()
{
    // DuplicateExists writes the other row's identifier into its argument, so it gets a copy.
    TObjectID id = GetID();
    return !DuplicateExists(m_kursTypeKod, id, m_dat, CurrencyID());
}

bool TpdCurrencyKurs::GetPropertyCaption(const QString &PropName, QString &Caption) const
{
    return rateCaption(PropName, Caption) || TPDObject::GetPropertyCaption(PropName, Caption);
}

bool TpdCurrencyKursMonth::GetPropertyCaption(const QString &PropName, QString &Caption) const
{
    return rateCaption(PropName, Caption) || TPDObject::GetPropertyCaption(PropName, Caption);
}

namespace {
template <class F> TpdCurrencyKursList *opened(TFWObject *AOwner, F &&Open)
{
    return TPDListCreate<TpdCurrencyKursList>::Opened<IDMCurrencyKurs>(AOwner, "IDMCurrencyKurs",
                                                                       std::forward<F>(Open));
}
} // namespace

TpdCurrencyKursList *TpdCurrencyKursList::CreateByCurrencyTypeDat(TFWObject *AOwner, TObjectID KursTypeID,
                                                                  TpdCurrency *Currency, TDateTime Dat)
{
    return opened(AOwner, [&](IDMCurrencyKurs *dm) { dm->ByCurrencyTypeDat(IDOf(Currency), KursTypeID, Dat); });
}

TpdCurrencyKursList *TpdCurrencyKursList::CreateLastByDat(TFWObject *AOwner, TpdCurrency *Currency, TDateTime Dat)
{
    if (!Currency)
        throw EVeltraError(QStringLiteral("TpdCurrencyKursList.CreateLastByDat: Currency is nil"));
    return opened(AOwner, [&](IDMCurrencyKurs *dm) { dm->LastByDat(Currency->GetID(), Dat); });
}

TpdCurrencyKursList *TpdCurrencyKursList::CreateByPeriod(TFWObject *AOwner, int KursTypeKod, TDateTime DatBeg,
                                                         TDateTime DatEnd, TObjectID CurrencyID)
{
    return opened(AOwner, [&](IDMCurrencyKurs *dm) { dm->ByPeriod(KursTypeKod, DatBeg, DatEnd, CurrencyID); });
}

TpdCurrencyKursList *TpdCurrencyKursList::CreateForDat(TFWObject *AOwner, TDateTime Dat)
{
    // Both lists are held by owning pointers, so a throw midway frees them; only the rates are
    // released to the caller.
    std::unique_ptr<TpdCurrencyKursList> rates(opened(AOwner, [&](IDMCurrencyKurs *dm) { dm->ForDat(Dat); }));
    std::unique_ptr<TpdKursTypeList> types(TPDListCreate<TpdKursTypeList>::All(AOwner));
    for (int i = 0; i < types->Count(); ++i) {
        TpdKursType *type = types->Items(i);
        // A type under currency 0 gets no row, as it names no currency to rate.
        if (type->CurrencyID() == 0 ||
            rates->Locate(QStringLiteral("CurrencyID;KursTypeKod"), QVariantList{type->CurrencyID(), type->Kod()}))
            continue;
        // The row stays new (identifier 0): saving it inserts a rate and can
        // never overwrite another row. Its type is the one it stands for.
        TpdCurrencyKurs *row = rates->New();
        // Keeps the row from being idle, so the setters below store the values as given and run no
        // type lookup for each row.
        TPDLoadingGuard loading(row);
        row->SetCurrencyID(type->CurrencyID());
        row->SetKursTypeKod(type->Kod());
        row->SetKursTypeID(type->GetID());
        row->SetPlaceholderNum(i + 1);
        // The setters may have marked the row; cleared, an untouched placeholder does not pass for
        // an edit.
        row->SetModified(false);
    }
    return rates.release();
}
