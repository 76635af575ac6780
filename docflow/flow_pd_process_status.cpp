/*
 * Seeds the status table: each name gets its list position plus one as identifier, and a row is
 * written only where loading that identifier found none, so a repeated run adds nothing.
 */
#include "flow_pd_process_status.h"
#include "fw_dm_object.h"

void CreateProcessStatuses(TDMSession *Session)
{
    const QStringList names = {QStringLiteral("В работе"),     QStringLiteral("Закрыт"),
                               QStringLiteral("Закрыт, ожидает экспорта"), QStringLiteral("Экспортирован"),
                               QStringLiteral("Импортирован"), QStringLiteral("Проведён")};
    for (int i = 0; i < names.size(); ++i) {
        TpdProcessStatus s(Session);
        s.Load(i + 1);
        if (s.HasID())
            continue;
        s.SetID(i + 1);
        s.SetName(names.at(i));
        s.DMObject()->Save(&s, true);
    }
}
