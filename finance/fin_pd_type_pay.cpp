/*
 * Implements the payment type's setters and its lookup by typed text, which tries names before
 * codes.
 */
#include "fin_pd_type_pay.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"

const QStringList &TpdTypePay::TypeAddInfNames()
{
    // The position is the stored TypeAddInf value, so entries must keep their order: "Банковский
    // чек" is 4.
    static const QStringList names = {QString(),
                                      QStringLiteral("Номер БСО"),
                                      QStringLiteral("Фин. документ"),
                                      QStringLiteral("Кредитная карточка"),
                                      QStringLiteral("Банковский чек"),
                                      QStringLiteral("Доп. документ")};
    return names;
}

void TpdTypePay::SetCode(double Value)
{
    if (Value == m_code)
        return;
    m_code = Value;
    SetModified(true);
    if (IsIdle())
        StoreKod(m_shortName);
}

void TpdTypePay::SetTypeAddInfName(const QString &Value)
{
    if (Value == TypeAddInfName())
        return;
    // An unknown name gives -1 and is dropped, leaving the old index.
    const int i = TypeAddInfNames().indexOf(Value);
    if (i >= 0)
        SetTypeAddInf(i);
}

bool TpdTypePay::LoadByKodValue(const QVariant &Value)
{
    auto *dm = MapperAs<IDMTypePay>(this, "IDMTypePay");
    const QString text = Value.toString().trimmed();
    dm->SelectByName(text);
    if (DMObject()->Fetch(this))
        return true;
    // Names were tried first, so a type named "5" wins over the type with code 5. Text that is no
    // whole number, such as "12.5", ends the search.
    bool number = false;
    const qint64 code = text.toLongLong(&number);
    if (!number)
        return false;
    dm->SelectByCode(code);
    return DMObject()->Fetch(this);
}
