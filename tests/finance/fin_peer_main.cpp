// A second user of the finance model: one session on a database, driven line
// by line through standard input; every answer is one line, "ok ..." or
// "error ...". It makes contracts and enclosures as a user's dialog does.
#include "fin_pd_contract.h"
#include "finance_register.h"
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

// A new record under Parent (0: a contract), saved; its number.
QString newContract(TObjectID Parent)
{
    TpdContract c(g_session.get());
    c.SetParentId(Parent);
    c.InitNew(QVariant());
    c.SetName(QStringLiteral("Договор"));
    c.Save();
    return QString::number(qint64(c.Num()));
}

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
    if (cmd == QLatin1String("contracts")) { // contracts <parent> <count>: each saved and committed alone
        QStringList numbers;
        for (int i = 0; i < w.value(2).toInt(); ++i) {
            numbers << newContract(w.value(1).toLongLong());
            g_session->Commit();
        }
        return numbers.join(QLatin1Char(','));
    }
    if (cmd == QLatin1String("hold")) // hold <parent>: saved, not committed
        return newContract(w.value(1).toLongLong());
    if (cmd == QLatin1String("commit")) {
        g_session->Commit();
        return QString();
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
    registerFinanceModule();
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
