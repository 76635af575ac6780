/*
 * Spreads the average-cost flag through the goods tree and loads goods by number. SetAverageCost
 * calls itself on the members, so a change travels down through nested groups, while SetParentId
 * fetches the flag from the new parent.
 */
#include "fin_pd_tmc.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"
#include "sys_functions.h"

bool TpdTmc::CanCascadeAverageCost()
{
    if (TypeZap() < 1)
        return false;
    if (Children()->Count() == 0)
        return true;
    return IsAdministrator();
}

void TpdTmc::SetAverageCost(const QString &Value)
{
    if (!SetStrField(m_averageCost, Value) || !IsIdle() || !CanCascadeAverageCost())
        return;
    TpdObjectParentedList *members = Children();
    for (int i = 0; i < members->Count(); ++i) {
        auto *m = static_cast<TpdTmc *>(members->Items(i));
        m->SetAverageCost(Value);
        m->Save();
    }
}

void TpdTmc::SetParentId(qint64 Value)
{
    const qint64 was = ParentId();
    TpdObjectParented::SetParentId(Value);
    // Without a new group there is no flag to take, so the old one stays.
    if (Value == was || Value == 0 || !IsIdle())
        return;
    SetAverageCost(static_cast<TpdTmc *>(Parent())->AverageCost());
}

bool TpdTmc::LoadByKodValue(const QVariant &Value)
{
    MapperAs<IDMTmc>(this, "IDMTmc")->SelectByNum(Value.toString());
    return DMObject()->Fetch(this);
}
