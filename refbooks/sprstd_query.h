#pragma once
// Small helpers shared by the reference books: the object's mapper through
// one of its query interfaces, and captions looked up by property name.
#include "fw_pd_object.h"
#include "veltra_error.h"
#include <QList>
#include <QPair>

// The mapper of Obj as its query interface I (named Interface in the error).
template <class I> I *MapperAs(TPDObject *Obj, const char *Interface)
{
    auto *dm = dynamic_cast<I *>(Obj->DMObject());
    if (!dm)
        throw EVeltraError(QString::fromLatin1(Obj->metaObject()->className()) +
                           QStringLiteral(": the mapper has no ") + QLatin1String(Interface));
    return dm;
}

// The caption of PropName in a table of (property, caption), names compared
// without regard to Latin letter case.
bool CaptionFromTable(const QList<QPair<QString, QString>> &Captions, const QString &PropName, QString &Caption);

class TDMSession;
// A date made by the program as a quoted literal of the session's SQL.
QString SqlDateLiteral(TDMSession *Session, TDateTime Date);
