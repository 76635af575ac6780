/*
 * Builds a list from a named SQL script. The new list supplies the session, and the mapper of
 * PDClass carries the named values, runs the statement and then feeds its rows to the list. The
 * values therefore have to be set on the mapper before OpenSQL.
 */
#include "sprstd_bound_scripts.h"
#include "fw_dm_object.h"
#include "fw_sql_object.h"
#include "fw_sql_script.h"
#include "veltra_error.h"
#include <memory>

TPDList *CreateListByBoundScript(const QMetaObject *ListClass, TFWObject *Owner, const QMetaObject *PDClass,
                                 const QString &SQLName, const QStringList &Names, const QVariantList &Values)
{
    // Until release() hands the list to the caller, this pointer deletes it if a later step
    // throws, such as the mapper check below.
    std::unique_ptr<TPDList> l(TPDList::CreateFor(ListClass, Owner, PDClass, nullptr));
    TDMSession *s = l->Session();
    const QString file = FindSQLScriptFile(s, PDClass, SQLName);
    const QString sql = RunSQLScriptFile(s, file, QVariant(Names), QVariant(Values));
    TDMObject *dm = s->GetDMObject(PDClass);
    auto *mapper = dynamic_cast<TSQLObjectBase *>(dm);
    if (!mapper)
        throw EVeltraError(QStringLiteral("The mapper of %1 takes no parameters").arg(QLatin1String(PDClass->className())));
    for (int i = 0; i < Names.size(); ++i) {
        // When Values is shorter than Names, value(i) gives an invalid QVariant, which takes the
        // default branch and passes an empty string.
        const QVariant v = Values.value(i);
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong: mapper->SetParamID(Names.at(i), v.toLongLong()); break;
        case QMetaType::Double: mapper->SetParamDateTime(Names.at(i), v.toDouble()); break;
        default: mapper->SetParamString(Names.at(i), v.toString());
        }
    }
    dm->OpenSQL(sql, file);
    l->LoadFrom(PDClass, dm);
    return l.release();
}
