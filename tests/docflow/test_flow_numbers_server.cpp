// Two users numbering documents at the same time: two program processes on
// one database of a Firebird server that the test starts, each taking the
// next number of the same numerator, saving and closing documents in its
// own transactions. No number is given twice and none is skipped.
#include "books_fixture.h"
#include "docflow_register.h"
#include "fb_server.h"
#include "flow_pd_address.h"
#include "flow_pd_process_status.h"
#include "flow_pd_processes.h"
#include "flow_pd_update.h"
#include "flow_test_doc.h"
#include "mapper_tables.h"
#include <QProcess>
#include <QSet>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/prctl.h>

namespace {

// One program process with its own session, driven line by line.
class Peer
{
public:
    Peer()
    {
        m_process.setProgram(QStringLiteral(VELTRA_FLOW_PEER_PATH));
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start();
        m_started = m_process.waitForStarted(10000);
    }
    ~Peer()
    {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    void send(const QString &Line)
    {
        m_process.write((Line + QLatin1Char('\n')).toUtf8());
        m_process.waitForBytesWritten(10000);
    }
    // "ok" and the result, "error" and the message, or why no answer came.
    QString answer()
    {
        if (!m_started)
            return QStringLiteral("no peer: ") + m_process.errorString();
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(120000))
                return QStringLiteral("no answer: ") + QString::fromUtf8(m_process.readAllStandardError());
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

private:
    QProcess m_process;
    bool m_started = false;
};

TEST(FlowNumbersOnServer, TwoUsersNumberingAtOnceNeverGetTheSameNumber)
{
    std::unique_ptr<testfx::FirebirdServer> server;
    QString database;
    try {
        server = std::make_unique<testfx::FirebirdServer>();
        database = server->createDatabase(QStringLiteral("numbers.fdb"));
    } catch (const EVeltraError &e) {
        FAIL() << e.message().toStdString();
    }
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerDocflowModule();
    registerTestDocClasses();
    TObjectID processID = 0;
    {
        std::unique_ptr<TSDSession> s(static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession()));
        s->Params = {QStringLiteral("USER NAME=") + server->user(), QStringLiteral("PASSWORD=") + server->password(),
                     QStringLiteral("REMOTE DATABASE=") + database};
        s->UserName = QStringLiteral("tester");
        s->Connect();
        testfx::makeSystemDatabase(s.get(), {});
        testfx::createMapperTables(s.get(),
                                   {&TpdSequences::staticMetaObject, &TpdFlowProgram::staticMetaObject,
                                    &TpdTask::staticMetaObject, &TpdFlowType::staticMetaObject,
                                    &TpdFlowAddress::staticMetaObject, &TpdProcessIn::staticMetaObject,
                                    &TpdProcessOut::staticMetaObject, &TpdProcessStatus::staticMetaObject,
                                    &TpdCurrency::staticMetaObject, &TpdTestDoc::staticMetaObject,
                                    &TpdTestLine::staticMetaObject},
                                   false);
        s->Commit();
        std::unique_ptr<QSqlQuery> q(s->CreateQuery());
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
        s->Commit();
        processID = p.GetID();
        s->Disconnect();
    }

    Peer a, b;
    for (Peer *peer : {&a, &b}) {
        peer->send(QStringLiteral("connect %1 %2 %3").arg(server->user(), server->password(), database));
        ASSERT_EQ(peer->answer(), QStringLiteral("ok"));
    }
    constexpr int kEach = 120;
    for (Peer *peer : {&a, &b})
        peer->send(QStringLiteral("number %1 %2").arg(processID).arg(kEach));
    QList<int> numbers;
    for (Peer *peer : {&a, &b}) {
        const QString answer = peer->answer();
        ASSERT_TRUE(answer.startsWith(QLatin1String("ok "))) << answer.toStdString();
        for (const QString &n : answer.mid(3).split(QLatin1Char(',')))
            numbers << n.toInt();
    }
    ASSERT_EQ(numbers.size(), 2 * kEach);
    EXPECT_EQ(QSet<int>(numbers.cbegin(), numbers.cend()).size(), 2 * kEach) << "no number given twice";
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers.first(), 1);
    EXPECT_EQ(numbers.last(), 2 * kEach) << "none skipped";
}

} // namespace
