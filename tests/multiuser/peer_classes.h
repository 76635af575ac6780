/*
 * Gives tests one persistent class with its table mapping, and the steps to use it on a Firebird
 * database. connect registers the classes before it creates and opens a session; createTables then
 * needs that session to build the tables.
 */
#pragma once
// The one domain class that the peer processes and the tests of several users share.
#include "fw_pd_list.h"
#include "fw_sd_session.h"
#include "fw_sql_object3.h"

class TpdPeerRow : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
public:
    // Q_INVOKABLE lets the object be constructed through its meta-object.
    Q_INVOKABLE explicit TpdPeerRow(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
};

class TdmPeerRow : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmPeerRow(TDMSession *Session) : TSQLObject3(Session)
    {
        const QMetaObject *c = &TpdPeerRow::staticMetaObject;
        // Name holds up to 60 characters and Owner up to 30.
        MapProperty(c, QStringLiteral("Name"), 0, 60, QString(), QStringLiteral("name"));
        MapProperty(c, QStringLiteral("Owner"), 0, 30, QString(), QStringLiteral("owner"));
        MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
    }
    void GetTableName(QString &Name) const override { Name = QStringLiteral("PEER_ROW"); }
};

namespace peer {

inline void registerClasses()
{
    static bool done = false;
    if (done)
        return;
    // connect calls this for each session, so the flag limits registration to once per process.
    done = true;
    RegisterPDClass<TpdPeerRow>(QStringLiteral("Строка (тест)"));
    TSQLObjectFactory::Instance()->RegisterClasses<TpdPeerRow, TdmPeerRow>();
}

// A connected Firebird session on Database, as the login makes it.
inline TSDSession *connect(const QString &Database, const QString &User, const QString &Password)
{
    registerClasses();
    auto *s = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
    // The parameters must be in place before Connect, which uses them to log in.
    s->Params = QStringList{QStringLiteral("SQL Dialect=3"), QStringLiteral("LOCAL CHARSET=WIN1251"),
                            QStringLiteral("USER NAME=") + User, QStringLiteral("PASSWORD=") + Password,
                            QStringLiteral("REMOTE DATABASE=") + Database};
    s->UserName = QStringLiteral("peer");
    s->Connect();
    return s;
}

// The counters table and PEER_ROW, from the mapper's own collected DDL.
inline void createTables(TSDSession *s)
{
    // The counters table is created ahead of PEER_ROW.
    for (const QString &ddl : s->SequencesTableDDL())
        s->ExecDDL(ddl);
    QStringList statements, descriptions;
    static_cast<TSQLObject3 *>(s->GetDMObject(&TpdPeerRow::staticMetaObject))->SyncTable(&statements, &descriptions);
    for (QString st : statements) {
        // The first character of each collected entry is dropped before execution; st is a copy,
        // so the list stays intact.
        st = st.mid(1);
        while (!st.trimmed().isEmpty()) {
            // TakeStatement cuts one statement off the front of st, and that shortening is what
            // ends the loop. Blank pieces are skipped.
            const QString piece = TakeStatement(st).trimmed();
            if (!piece.isEmpty())
                s->ExecDDL(piece);
        }
    }
}

} // namespace peer
