#pragma once
// The change log of documents: one row per operation on a document of a
// process that keeps the log (who, when, what, the record state and status).
#include "fw_pd_list.h"

class TpdFlowDoc;

class TpdFlowDocLog : public TPDObject
{
    Q_OBJECT
    V_STR(UserName)
    V_DATETIME(Dat)
    V_ID(DocId)
    Q_PROPERTY(TPickObject *ChangeType READ ChangeType)
    V_STR(Info)
    V_STR(Condition)
    V_INT(Status)
    V_STR(TableName)
public:
    Q_INVOKABLE explicit TpdFlowDocLog(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    // The operation codes: 0 "Добавление", 1 "Изменение", 3 "Копирование", 4
    // "Закрытие", 5 "Открытие", 6 "Удаление", 8 "Импорт", 9 "Печать", 10
    // "Экспорт", 11 "Оплата", 12 "Печать чека", 13 "Аннулирование".
    TPickObject *ChangeType();

    // A row for Doc with Info as it is and the document's status, without a
    // condition; only when the document's process keeps the log.
    static void LogDocEvent(TpdFlowDoc *Doc, int ChangeType, const QString &Info);

    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral("$Revision:1.0$"); }

private:
    TPickObject *m_changeType = nullptr;
};

class TpdFlowDocLogList : public TPDListT<TpdFlowDocLog>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowDocLogList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
