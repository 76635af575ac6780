/*
 * Builds the two pick lists of a rate type on first use and keeps them, and finds a type by its
 * name rather than by its numeric code.
 */
#include "sprstd_pd_kurs_type.h"
#include "fw_dm_object.h"
#include "veltra_error.h"

TPickObject *TpdKursType::TypeOper()
{
    if (!m_typeOper)
        m_typeOper = TPickObject::CreateByNames(
            this, {QString(), QStringLiteral("касса"), QStringLiteral("банк"), QStringLiteral("зачет")});
    return m_typeOper;
}

TPickObject *TpdKursType::TypeOperFin()
{
    if (!m_typeOperFin)
        m_typeOperFin = TPickObject::CreateByNames(
            this, {QString(), QStringLiteral("продажа (>)"), QStringLiteral("покупка (<)")});
    return m_typeOperFin;
}

bool TpdKursType::LoadByKodValue(const QVariant &Value)
{
    auto *dm = dynamic_cast<IDMKursType *>(DMObject());
    if (!dm)
        throw EVeltraError(QStringLiteral("TpdKursType: the mapper has no IDMKursType"));
    // The selection must be opened before Fetch, which reads its result into this object.
    dm->SelectByName(Value.toString());
    return DMObject()->Fetch(this);
}
