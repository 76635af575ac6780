// A second user of the bank documents: one session on a database, driven
// line by line through standard input; every answer is one line, "ok ..." or
// "error ...". It makes payment orders as the order dialog does for a new
// one (the numerator's next number, saved and committed) and asks whether a
// typed number is taken.
#include "bank_pd_doc.h"
#include "bank_register.h"
#include "fw_register.h"
#include "fw_sd_session.h"
#include "program_folder.h"
#include "refbooks_register.h"
#include "sys_register.h"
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
    if (cmd == QLatin1String("orders")) { // orders <process id> <count>: each numbered, saved and committed alone
        QStringList numbers;
        for (int i = 0; i < w.value(2).toInt(); ++i) {
            TpdBankPdDoc o(g_session.get());
            o.SetFlowProcessInID(w.value(1).toLongLong());
            o.SetProcessStatusID(TpdFlowDoc::psInWork);
            o.SetDat(dt::encodeDate(2024, 3, 5));
            o.SetNum(QString::number(qint64(o.GetNextNum())));
            o.Save();
            g_session->Commit();
            numbers << o.Num();
        }
        return numbers.join(QLatin1Char(','));
    }
    if (cmd == QLatin1String("order")) { // order <number>: an order of that number, committed
        TpdBankPdDoc o(g_session.get());
        o.SetProcessStatusID(TpdFlowDoc::psInWork);
        o.SetNum(w.value(1));
        o.Save();
        g_session->Commit();
        return QString();
    }
    if (cmd == QLatin1String("taken")) { // taken <number>: whether a new order of that number finds it taken
        TpdBankPdDoc o(g_session.get());
        o.SetNum(w.value(1));
        return o.IsNumTaken() ? QStringLiteral("yes") : QStringLiteral("no");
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
    registerBankModule();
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
