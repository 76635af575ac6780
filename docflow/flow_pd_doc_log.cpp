/*
 * Writes a log row for an operation on a document. LogDocEvent fills a temporary object in the
 * document's session and saves it at once, with the operation code used as an index into the list
 * that ChangeType builds.
 */
#include "flow_pd_doc_log.h"
#include "flow_pd_doc.h"
#include "fw_dm_object.h"
#include "sys_rights.h"

TPickObject *TpdFlowDocLog::ChangeType()
{
    // The empty names hold places 2 and 7, so that position and operation code agree: "Импорт"
    // stays at 8.
    if (!m_changeType)
        m_changeType = TPickObject::CreateByNames(
            this, {QStringLiteral("Добавление"), QStringLiteral("Изменение"), QString(), QStringLiteral("Копирование"),
                   QStringLiteral("Закрытие"), QStringLiteral("Открытие"), QStringLiteral("Удаление"), QString(),
                   QStringLiteral("Импорт"), QStringLiteral("Печать"), QStringLiteral("Экспорт"),
                   QStringLiteral("Оплата"), QStringLiteral("Печать чека"), QStringLiteral("Аннулирование")});
    return m_changeType;
}

void TpdFlowDocLog::LogDocEvent(TpdFlowDoc *Doc, int ChangeType, const QString &Info)
{
    if (Doc->FlowProcessIn()->IsLoged() != 1)
        return;
    TpdFlowDocLog log(Doc->Session());
    TpdUserGroup *user = LoginContext().User;
    log.SetUserName(user ? user->Name() : Doc->Session()->UserName);
    log.SetDocId(Doc->GetID());
    log.SetDat(dt::now());
    log.SetInfo(Info);
    log.ChangeType()->SetValueIndex(ChangeType);
    log.SetStatus(int(Doc->ProcessStatusID()));
    log.SetTableName(Doc->TableNameUpper());
    log.Save();
}
