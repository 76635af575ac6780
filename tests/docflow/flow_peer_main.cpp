// A second user of the engine: one session on a database, driven line by
// line through standard input; every answer is one line, "ok ..." or
// "error ...". It numbers, saves, closes, locks and changes documents of the
// test class as a user of the program does.
#include "docflow_register.h"
#include "flow_test_doc.h"
#include "fw_register.h"
#include "fw_sd_session.h"
#include "list_core.h"
#include "refbooks_register.h"
#include "sys_register.h"
#include "ui_service.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <iostream>
#include <memory>
#include <string>

namespace {

std::unique_ptr<TSDSession> g_session;

QString run(const QStringList &w)
{
    const QString cmd = w.value(0);
    if (cmd == QLatin1String("connect")) { // connect <user> <password> <database>
        auto *s = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
        s->Params = QStringList{QStringLiteral("USER NAME=") + w.value(1), QStringLiteral("PASSWORD=") + w.value(2),
                                QStringLiteral("REMOTE DATABASE=") + w.value(3)};
        s->UserName = QStringLiteral("peer");
        g_session.reset(s);
        s->Connect();
        return QString();
    }
    if (!g_session)
        throw EVeltraError(QStringLiteral("not connected"));
    if (cmd == QLatin1String("number")) { // number <process id> <count>: the numbers of the documents made
        QStringList numbers;
        for (int i = 0; i < w.value(2).toInt(); ++i) {
            TpdTestDoc d(g_session.get());
            d.SetFlowProcessInID(w.value(1).toLongLong());
            d.SetProcessStatusID(TpdFlowDoc::psInWork);
            d.SetDat(dt::encodeDate(2024, 3, 5));
            d.SetNum(d.GetNextNum());
            d.Save();
            // Every other one is closed at once, in the same transaction.
            if (i % 2 == 0 && !d.Close())
                throw EVeltraError(QStringLiteral("not closed"));
            g_session->Commit();
            numbers << QString::number(d.Num());
        }
        return numbers.join(QLatin1Char(','));
    }
    if (cmd == QLatin1String("edit")) { // edit <doc id>: locks the document and moves it to 01.04.2024, uncommitted
        TpdTestDoc d(g_session.get());
        d.Load(w.value(1).toLongLong());
        if (d.Lock() != lrLocked)
            throw EVeltraError(QStringLiteral("not locked"));
        d.SetDat(dt::encodeDate(2024, 4, 1));
        d.Save();
        return QString();
    }
    if (cmd == QLatin1String("commit")) {
        g_session->Commit();
        return QString();
    }
    if (cmd == QLatin1String("lock")) { // lock <doc id>: what the user is told, or "free" (the lock then let go)
        TpdTestDoc d(g_session.get());
        d.Load(w.value(1).toLongLong());
        ScriptedUi ui;
        const bool free = CheckLockState(d.Lock());
        g_session->Rollback();
        return free ? QStringLiteral("free") : ui.messages().join(QLatin1Char('|'));
    }
    throw EVeltraError(QStringLiteral("unknown command ") + cmd);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir logs;
    SetProgramFolder(logs.path());
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerDocflowModule();
    registerTestDocClasses();
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList w = QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.value(0) == QLatin1String("quit"))
            break;
        QString answer;
        try {
            answer = QStringLiteral("ok ") + run(w);
        } catch (const EVeltraError &e) {
            if (g_session)
                g_session->Rollback();
            answer = QStringLiteral("error ") + QString(e.message()).replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        std::cout << answer.trimmed().toStdString() << std::endl;
    }
    g_session.reset();
    return 0;
}
