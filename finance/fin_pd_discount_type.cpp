/*
 * Keeps a discount type index and its lazily created pick list in step, whichever of the two is
 * changed.
 */
#include "fin_pd_discount_type.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

const QStringList &TpdFinDiscountType::DiscountTypeNames()
{
    // The position is the stored index, so the order must stay.
    static const QStringList names = {QString(), S("Клиентам"), S("На заказ"), S("На тираж"), S("Наценка")};
    return names;
}

TPickObject *StoredIndexPick(TFWObject *Owner, TPickObject *&Pick, const QStringList &Names, int Index,
                             const std::function<void(int)> &Store)
{
    if (!Pick) {
        Pick = TPickObject::CreateByNames(Owner, Names);
        // Set before the handler is attached, so the initial index is not stored back.
        Pick->SetValueIndex(Index);
        Pick->OnSetName = [Store](int, int NewIndex) { Store(NewIndex); };
    }
    return Pick;
}

TPickObject *TpdFinDiscountType::DiscountType()
{
    return StoredIndexPick(this, m_discountTypePick, DiscountTypeNames(), m_discountType,
                           [this](int Index) { SetDiscountTypeIndex(Index); });
}

void TpdFinDiscountType::SetDiscountTypeIndex(int Value)
{
    // Without a pick list only the field changes; a list created later starts from it.
    SetIntField(m_discountType, Value);
    if (m_discountTypePick)
        m_discountTypePick->SetValueIndex(Value);
}
