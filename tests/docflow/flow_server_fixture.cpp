/*
 * Starts a Firebird server and fills a new database with what peers need to number and save test
 * documents: users, tables, statuses, a numerator and one process. The work is done on a session
 * of its own, which is closed at the end. Peers then join with the line from connectLine(), so
 * make() has to run first.
 */
#include "flow_server_fixture.h"
#include "books_fixture.h"
#include "docflow_register.h"
#include "flow_pd_address.h"
#include "flow_pd_process_status.h"
#include "flow_pd_processes.h"
#include "flow_pd_update.h"
#include "flow_test_doc.h"
#include "mapper_tables.h"

namespace flowfx {

void ServerDatabase::make(const QStringList &Users)
{
    server = std::make_unique<testfx::FirebirdServer>();
    database = server->createDatabase(QStringLiteral("flow.fdb"));
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerDocflowModule();
    registerTestDocClasses();
    std::unique_ptr<TSDSession> s(static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession()));
    s->Params = {QStringLiteral("USER NAME=") + server->user(), QStringLiteral("PASSWORD=") + server->password(),
                 QStringLiteral("REMOTE DATABASE=") + database};
    s->UserName = QStringLiteral("tester");
    s->Connect();
    testfx::makeSystemDatabase(s.get(), Users);
    testfx::createMapperTables(s.get(),
                               {&TpdSequences::staticMetaObject, &TpdFlowProgram::staticMetaObject,
                                &TpdTask::staticMetaObject, &TpdFlowType::staticMetaObject,
                                &TpdFlowAddress::staticMetaObject, &TpdProcessIn::staticMetaObject,
                                &TpdProcessOut::staticMetaObject, &TpdProcessStatus::staticMetaObject,
                                &TpdCurrency::staticMetaObject, &TpdTestDoc::staticMetaObject,
                                &TpdTestLine::staticMetaObject},
                               false);
    // Firebird lets rows be written to new tables only after the statements that made them are
    // committed.
    s->Commit();
    std::unique_ptr<QSqlQuery> q(s->CreateQuery());
    // Both places of %1 take the same number, so status 3 is stored as (3, 'S3').
    for (int status = 1; status <= 6; ++status)
        s->ExecSQL(q.get(), QStringLiteral("insert into process_status (ID, name) values (%1, 'S%1')").arg(status),
                   nullptr, nullptr);
    s->ReleaseQuery(q.release());
    TpdSequences numerator(s.get());
    numerator.SetName(QStringLiteral("N_SERVER"));
    numerator.TypeObject()->SetValueIndex(TpdSequences::ptYear);
    numerator.SetDatBeg(dt::encodeDate(2024, 1, 1));
    numerator.Save();
    TpdProcessIn p(s.get());
    p.SetKod(QStringLiteral("SRV"));
    p.SetName(QStringLiteral("Счета"));
    p.SetPDSClass(QStringLiteral("TpdTestDoc"));
    p.SetSequenceID(numerator.GetID());
    p.Save();
    // The peers work on sessions of their own and see the numerator and the process only once they
    // are committed.
    s->Commit();
    processID = p.GetID();
    s->Disconnect();
}

// The peer splits its input at spaces, so the user, the password and the database path must
// contain none. The three values are filled in by one call, so a percent sign in one of them is
// not taken for a placeholder.
QString ServerDatabase::connectLine() const
{
    return QStringLiteral("connect %1 %2 %3").arg(server->user(), server->password(), database);
}

} // namespace flowfx
