// A second user of the program: one session on a database, driven line by line
// through standard input; every answer is one line, "ok ..." or "error ...".
#include "fb_database.h"
#include "peer_classes.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

std::unique_ptr<TSDSession> g_session;

QString run(const QStringList &w)
{
    const QString cmd = w.value(0);
    if (cmd == QLatin1String("connect")) {  // connect <user> <password> <database>
        g_session.reset(peer::connect(w.value(3), w.value(1), w.value(2)));
        return QString();
    }
    if (!g_session)
        throw EVeltraError(QStringLiteral("not connected"));
    TSDSession *s = g_session.get();
    if (cmd == QLatin1String("create")) {
        peer::createTables(s);
        return QString();
    }
    if (cmd == QLatin1String("add")) {  // add <name>: saved, not committed
        TpdPeerRow o(s);
        o.SetName(w.value(1));
        o.Save();
        return QString::number(o.GetID());
    }
    if (cmd == QLatin1String("save")) {  // save <count>: each new object saved and committed
        QStringList ids;
        for (int i = 0; i < w.value(1).toInt(); ++i) {
            TpdPeerRow o(s);
            o.SetName(QStringLiteral("новая %1").arg(i));
            o.Save();
            s->Commit();
            ids << QString::number(o.GetID());
        }
        return ids.join(QLatin1Char(','));
    }
    if (cmd == QLatin1String("take")) {  // take <counter> <count>: the numbers, each taken alone
        QStringList values;
        for (int i = 0; i < w.value(2).toInt(); ++i)
            values << QString::number(s->IncSequence(w.value(1), 1));
        return values.join(QLatin1Char(','));
    }
    if (cmd == QLatin1String("mode")) {  // mode <n>: how new objects get identifiers (0 shared, 1 per table)
        IDAllocation().Mode = w.value(1).toInt();
        return QString();
    }
    if (cmd == QLatin1String("rename")) {  // rename <id> <name>: saved, not committed
        TpdPeerRow o(s);
        o.Load(w.value(1).toLongLong());
        o.SetName(w.value(2));
        o.Save();
        return QString();
    }
    if (cmd == QLatin1String("lock")) {  // lock <id>: the lock code
        TpdPeerRow o(s);
        o.Load(w.value(1).toLongLong());
        return QString::number(o.Lock());
    }
    if (cmd == QLatin1String("names")) {  // the names of all rows, as a list reads them
        std::unique_ptr<TPDList> l(TPDList::CreateAll(nullptr, s, &TpdPeerRow::staticMetaObject));
        QStringList names;
        for (int i = 0; i < l->Count(); ++i)
            names << static_cast<TpdPeerRow *>(l->Items(i))->Name();
        names.sort();
        return names.join(QLatin1Char(','));
    }
    if (cmd == QLatin1String("commit")) {
        s->Commit();
        return QString();
    }
    if (cmd == QLatin1String("rollback")) {
        s->Rollback();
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
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList w = QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.value(0) == QLatin1String("quit"))
            break;
        QString answer;
        try {
            answer = QStringLiteral("ok ") + run(w);
        } catch (const EVeltraError &e) {
            answer = QStringLiteral("error ") + QString(e.message()).replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        std::cout << answer.trimmed().toStdString() << std::endl;
    }
    g_session.reset();
    return 0;
}
