#include "fw_sequences.h"
#include "fw_main_session.h"
#include "fw_sql_script.h"
#include <QSqlQuery>

TSQLpdSequenceCounter::TSQLpdSequenceCounter(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdSequenceCounter::staticMetaObject;
    MapProperty(c, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("name"));
    MapProperty(c, QStringLiteral("FValue"), 0, 18, QString(), QStringLiteral("fvalue"));
}

void registerSequences()
{
    static bool done = false;
    if (!done) {
        done = true;
        // Not a domain class of its own: the numerators (TpdSequences) are the
        // rows users see; this one only finds the scripts of the table.
        TSQLObjectFactory::Instance()->RegisterClasses<TpdSequenceCounter, TSQLpdSequenceCounter>();
    }
    // Put in place at each call: whoever replaced it meanwhile gets it back.
    TSQLObjectBase::SetNextIDScript([](TSQLObjectBase *Mapper, const QString &Name, TObjectID &ID) {
        TDMSession *session = MainSession() ? MainSession() : Mapper->Session();
        QSqlQuery *q = OpenSQLScript(session, &TpdSequenceCounter::staticMetaObject, QStringLiteral("GetNextID"),
                                     QStringLiteral("Name"), Name);
        if (!q || !q->isValid())
            return false;
        ID = q->value(0).toLongLong();
        q->finish();
        return true;
    });
}
