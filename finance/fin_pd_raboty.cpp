/*
 * Loads an entry by its code through the mapper and leaves child codes to a shared function.
 */
#include "fin_pd_raboty.h"
#include "fin_pd_types.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"

bool TpdRaboty::LoadByKod(const QString &Kod)
{
    MapperAs<IDMRaboty>(this, "IDMRaboty")->SelectByKod(Kod);
    return DMObject()->Fetch(this);
}

QString TpdRaboty::NextChildKod() { return ::NextChildKod(this); }
