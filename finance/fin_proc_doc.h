#pragma once
// The document a finance procedure was run on, as the class it is meant for.
#include "flow_pd_doc.h"
#include "veltra_error.h"

template <class T> T *ProcDocAs(TpdFlowDoc *Doc)
{
    auto *d = qobject_cast<T *>(Doc);
    if (!d)
        throw EVeltraError(QStringLiteral("The procedure is meant for %1").arg(QLatin1String(T::staticMetaObject.className())));
    return d;
}
