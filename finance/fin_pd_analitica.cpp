/*
 * Finds an analytic item by code; the mapper's select must run before Fetch, which reads its
 * result.
 */
#include "fin_pd_analitica.h"
#include "fw_dm_object.h"
#include <memory>

TpdFinAnalitica *TpdFinAnalitica::CreateByKod(TFWObject *AOwner, const QString &Kod)
{
    std::unique_ptr<TpdFinAnalitica> a(new TpdFinAnalitica(AOwner));
    a->NsiMapper()->SelectByKod(Kod);
    a->DMObject()->Fetch(a.get());
    return a.release();
}
