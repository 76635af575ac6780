/*
 * Opens SQL that script files generate and binds the caller's values to it as parameters. A list
 * request finds the script by name, runs it, binds the values on the class's mapper and loads the
 * list from that mapper's rows.
 */
#include "sprstd_script_lists.h"
#include "fw_dm_object.h"
#include "fw_sql_object.h"
#include "fw_sql_script.h"
#include "veltra_error.h"
#include <memory>

QSqlQuery *OpenBoundScript(TDMSession *Session, const QMetaObject *PDClass, const QString &SQLName,
                           const QStringList &Names, const QVariantList &Values, const QStringList &Numbers)
{
    return OpenBoundScriptFile(Session, PDClass, FindSQLScriptFile(Session, PDClass, SQLName), Names, Values, Numbers);
}

QSqlQuery *OpenBoundScriptFile(TDMSession *Session, const QMetaObject *PDClass, const QString &File,
                               const QStringList &Names, const QVariantList &Values, const QStringList &Numbers)
{
    // The script sees the same names and values as variables, so it can shape the statement by
    // them, for instance leaving out a condition.
    const QString sql = RunSQLScriptFile(Session, File, QVariant(Names), QVariant(Values));
    TDMObject *dm = Session->GetDMObject(PDClass);
    auto *mapper = dynamic_cast<TSQLObjectBase *>(dm);
    if (!mapper)
        throw EVeltraError(QStringLiteral("The mapper of %1 takes no parameters").arg(QLatin1String(PDClass->className())));
    // The query's parameters are the mapper's only while it opens: left in
    // its list they would turn up in its next insert or update.
    const int own = mapper->Params().Count();
    // A destructor does the truncation so that the mapper's list is restored after OpenSQL returns
    // and also when binding or opening throws.
    struct Restore
    {
        TSQLObjectBase *m;
        int n;
        ~Restore() { m->Params().Truncate(n); }
    } restore{mapper, own};
    for (int i = 0; i < Names.size(); ++i) {
        if (!sql.contains(QLatin1Char(':') + Names.at(i), Qt::CaseInsensitive))
            continue;
        // A name without a matching value gives an invalid variant, which is bound as empty text,
        // or as 0 when the name is in Numbers.
        const QVariant v = Values.value(i);
        if (Numbers.contains(Names.at(i))) {
            mapper->SetParamFloat(Names.at(i), v.toDouble());
            continue;
        }
        // The variant's type picks the binding: 5 goes in as an identifier, 5.0 as a date and "5"
        // as text. An amount held in a double therefore has to be named in Numbers.
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong: mapper->SetParamID(Names.at(i), v.toLongLong()); break;
        case QMetaType::Double: mapper->SetParamDateTime(Names.at(i), v.toDouble()); break;
        default: mapper->SetParamString(Names.at(i), v.toString());
        }
    }
    return dm->OpenSQL(sql, File);
}

TPDList *CreateListByBoundScript(const QMetaObject *ListClass, TFWObject *Owner, const QMetaObject *PDClass,
                                 const QString &SQLName, const QStringList &Names, const QVariantList &Values,
                                 const QStringList &Numbers)
{
    std::unique_ptr<TPDList> l(TPDList::CreateFor(ListClass, Owner, PDClass, nullptr));
    TDMSession *s = l->Session();
    // The returned query is not needed, because LoadFrom reads the rows through the mapper of the
    // same class.
    OpenBoundScript(s, PDClass, SQLName, Names, Values, Numbers);
    l->LoadFrom(PDClass, s->GetDMObject(PDClass));
    return l.release();
}
