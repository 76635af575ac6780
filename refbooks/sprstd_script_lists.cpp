#include "sprstd_script_lists.h"
#include "fw_dm_object.h"
#include "fw_sql_object.h"
#include "fw_sql_script.h"
#include "veltra_error.h"
#include <memory>

TPDList *CreateListByBoundScript(const QMetaObject *ListClass, TFWObject *Owner, const QMetaObject *PDClass,
                                 const QString &SQLName, const QStringList &Names, const QVariantList &Values)
{
    std::unique_ptr<TPDList> l(TPDList::CreateFor(ListClass, Owner, PDClass, nullptr));
    TDMSession *s = l->Session();
    const QString file = FindSQLScriptFile(s, PDClass, SQLName);
    const QString sql = RunSQLScriptFile(s, file, QVariant(Names), QVariant(Values));
    TDMObject *dm = s->GetDMObject(PDClass);
    auto *mapper = dynamic_cast<TSQLObjectBase *>(dm);
    if (!mapper)
        throw EVeltraError(QStringLiteral("The mapper of %1 takes no parameters").arg(QLatin1String(PDClass->className())));
    // The query's parameters are the mapper's only while it opens.
    const int own = mapper->Params().Count();
    struct Restore
    {
        TSQLObjectBase *m;
        int n;
        ~Restore() { m->Params().Truncate(n); }
    } restore{mapper, own};
    for (int i = 0; i < Names.size(); ++i) {
        const QVariant v = Values.value(i);
        const int type = v.typeId();
        if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
            type == QMetaType::ULongLong)
            mapper->SetParamID(Names.at(i), v.toLongLong());
        else
            mapper->SetParamString(Names.at(i), v.toString());
    }
    dm->OpenSQL(sql, file);
    l->LoadFrom(PDClass, dm);
    return l.release();
}
