/*
 * Loads an organisation's finance documents in one currency into a list, using the mapper of the
 * document class the caller names.
 */
#include "fin_pd_fin_doc.h"
#include "fw_dm_object.h"
#include <memory>

TPDList *TpdFinDocList::CreateOpenByOrgCurrency(const QMetaObject *ListClass, TFWObject *AOwner, TObjectID OrgId,
                                                TObjectID CurrencyId, const QMetaObject *DocClass)
{
    // Null, the base class itself and unrelated classes are refused before any list is created.
    if (!DocClass || DocClass == &TpdFinDoc::staticMetaObject || !InheritsClass(DocClass, &TpdFinDoc::staticMetaObject))
        throw EVeltraError(QStringLiteral("TpdFinDocList.CreateOpenByOrgCurrency: a stored descendant of TpdFinDoc is "
                                          "needed, not %1")
                               .arg(QLatin1String(DocClass ? DocClass->className() : "nil")));
    std::unique_ptr<TPDList> l(TPDList::CreateFor(ListClass ? ListClass : &TpdFinDocList::staticMetaObject, AOwner,
                                                  DocClass, nullptr));
    // The mapper must also implement IdmFinDoc; the cast checks that at run time.
    IDMObject *dm = l->DMObject(DocClass);
    auto *q = dynamic_cast<IdmFinDoc *>(dm);
    if (!q)
        throw EVeltraError(QLatin1String(DocClass->className()) + QStringLiteral(": the mapper has no IdmFinDoc"));
    q->OpenByOrgCurrency(OrgId, CurrencyId);
    l->LoadFrom(DocClass, dm);
    // Until here an exception frees the list; now the caller receives it.
    return l.release();
}
