#include "fw_structure_updates.h"
#include "codepage.h"
#include "fw_sd_session.h"
#include "fw_sql_object3.h"
#include <QSet>
#include <algorithm>

QList<TStructureUpdate> CollectStructureUpdates(TSDSession *Session)
{
    QList<TStructureUpdate> items;
    QSet<QString> seen;
    for (const QMetaObject *cls : GetPDClassList()) {
        auto *mapper = qobject_cast<TSQLObject3 *>(Session->GetDMObject(cls, true));
        if (!mapper)
            continue;
        QStringList statements, descriptions;
        Session->SyncTable(mapper, &statements, &descriptions);
        for (int i = 0; i < statements.size(); ++i) {
            const QString line = statements.at(i);
            if (line.isEmpty())
                continue;
            TStructureUpdate u;
            u.Kind = line.left(1).toInt();
            QString statement = upperWin1251(line.mid(1)).trimmed() + QLatin1Char(';');
            while (statement.contains(QLatin1String(";;")))
                statement.replace(QLatin1String(";;"), QLatin1String(";"));
            u.Statement = statement;
            u.Description = upperWin1251(descriptions.value(i));
            u.Table = mapper->TableName().toUpper();
            if (seen.contains(u.Statement))
                continue;
            seen.insert(u.Statement);
            items << u;
        }
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const TStructureUpdate &a, const TStructureUpdate &b) { return a.Kind < b.Kind; });
    return items;
}
