#include "fw_sequences.h"
#include "fw_main_session.h"
#include "fw_sql_script.h"
#include <QSqlQuery>

TSQLpdSequences::TSQLpdSequences(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdSequences::staticMetaObject;
    MapProperty(c, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("name"));
    MapProperty(c, QStringLiteral("FValue"), 0, 18, QString(), QStringLiteral("fvalue"));
}

void registerSequences()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterPDClass<TpdSequences>(QString());
    TSQLObjectFactory::Instance()->RegisterClasses<TpdSequences, TSQLpdSequences>();
    TSQLObjectBase::SetNextIDScript([](TSQLObjectBase *Mapper, const QString &Name, TObjectID &ID) {
        TDMSession *session = MainSession() ? MainSession() : Mapper->Session();
        QSqlQuery *q = OpenSQLScript(session, &TpdSequences::staticMetaObject, QStringLiteral("GetNextID"),
                                     QStringLiteral("Name"), Name);
        if (!q || !q->isValid())
            return false;
        ID = q->value(0).toLongLong();
        q->finish();
        return true;
    });
}
