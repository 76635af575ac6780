/*
 * Finds a delivery type by its code through the mapper and builds a task's list of operations on
 * first request.
 */
#include "sprstd_pd_small_books.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"

bool TpdTypeDostavka::LoadByKod(const QString &Kod)
{
    MapperAs<IDMTypeDostavka>(this, "IDMTypeDostavka")->SelectByKod(Kod);
    // Fetch reads the row that SelectByKod has just selected on this object's mapper, so the
    // selection comes first.
    return DMObject()->Fetch(this);
}

TPickObject *TpdCourseTypeTask::TypeOper()
{
    if (!m_typeOper)
        m_typeOper = TPickObject::CreateByNames(
            this, {QStringLiteral("продажа (>)"), QStringLiteral("покупка (<)"), QStringLiteral("обмен")});
    return m_typeOper;
}
