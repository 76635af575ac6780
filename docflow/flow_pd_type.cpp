/*
 * Turns a kind's numeric code into text and finds a kind from such text, ignoring spaces around
 * the number.
 */
#include "flow_pd_type.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"

void TpdFlowType::GetKodValue(QVariant &Value) const { Value = QString::number(m_Kod, 'g', 15); }

bool TpdFlowType::LoadByKodValue(const QVariant &Value)
{
    bool ok = false;
    const double kod = Value.toString().trimmed().toDouble(&ok);
    if (!ok)
        return false;
    MapperAs<IDMFlowType>(this, "IDMFlowType")->OpenByKod(kod);
    return DMObject()->Fetch(this);
}
