#pragma once
// Mapper of the discount types (fin_discount_type).
#include "fin_pd_discount_type.h"
#include "sprstd_dm_base_nsi.h"

class TdmFinDiscountType : public TdmBaseNsi
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinDiscountType(TDMSession *Session);
};
