// A second user of the rental domain: one session on a database, driven line
// by line through standard input; every answer is one line, "ok ..." or
// "error ...". It runs the rent-invoice generator as the generator's dialog
// does.
#include "finance_register.h"
#include "fw_register.h"
#include "fw_sd_session.h"
#include "jkk_pd_generator_acc_rent_doc.h"
#include "program_folder.h"
#include "refbooks_register.h"
#include "rental_register.h"
#include "sys_register.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Empty until the first "connect"; every other command needs it. A later "connect" replaces the
// session.
std::unique_ptr<TSDSession> g_session;

QString run(const QStringList &w)
{
    const QString cmd = w.value(0);
    if (cmd == QLatin1String("connect")) { // connect <user> <password> <database>
        auto *s = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
        s->Params = QStringList{QStringLiteral("USER NAME=") + w.value(1), QStringLiteral("PASSWORD=") + w.value(2),
                                QStringLiteral("REMOTE DATABASE=") + w.value(3)};
        s->UserName = QStringLiteral("peer");
        // The session gets its owner before Connect(), so it is not lost if connecting throws.
        g_session.reset(s);
        s->Connect();
        return QString();
    }
    if (!g_session)
        throw EVeltraError(QStringLiteral("not connected"));
    if (cmd == QLatin1String("generate")) { // generate <generator>: the dialog's "Сформировать", committed
        std::unique_ptr<TpdJkkGeneratorAccRentDoc> g(
            TPDObject::CreateById<TpdJkkGeneratorAccRentDoc>(g_session.get(), w.value(1).toLongLong()));
        g->Generate();
        g_session->Commit();
        // Later commands then read the stored rows again and not objects kept from this run.
        g_session->ClearCache();
        return QString::number(g->Lines()->Count());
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
    registerRentalModule();
    std::string line;
    while (std::getline(std::cin, line)) {
        // Words are split at spaces, so no argument can contain one. A missing argument reads as
        // an empty string, and as 0 where an id is expected.
        const QStringList w = QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.value(0) == QLatin1String("quit"))
            break;
        QString answer;
        try {
            answer = QStringLiteral("ok ") + run(w);
        } catch (const EVeltraError &e) {
            // A failed command leaves nothing in the transaction for the next one to commit.
            if (g_session)
                g_session->Rollback();
            answer = QStringLiteral("error ") + QString(e.message()).replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        // "connect" returns an empty text, so trimming turns "ok " into "ok". std::endl flushes,
        // so a program waiting on the pipe gets the answer at once.
        std::cout << answer.trimmed().toStdString() << std::endl;
    }
    // The session is a global and would otherwise outlive the QCoreApplication, which ends with
    // main.
    g_session.reset();
    return 0;
}
