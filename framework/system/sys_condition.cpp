#include "sys_condition.h"
#include "fw_dm_object.h"
#include "fw_sql_script.h"
#include <QHash>
#include <QPointer>

TPickObject *TpdCondition::TypeCondition()
{
    if (!m_typeCondition)
        m_typeCondition = TPickObject::CreateByNames(
            this, {QString(), QStringLiteral("Удален"), QStringLiteral("Добавление"), QStringLiteral("Копирование"),
                   QStringLiteral("Импортирован")});
    return m_typeCondition;
}

TPickObject *TpdCondition::TypeObject()
{
    if (!m_typeObject)
        m_typeObject = TPickObject::CreateByNames(
            this, {QStringLiteral("Документ"), QStringLiteral("Линия документа"), QStringLiteral("Справочник")});
    return m_typeObject;
}

bool TpdCondition::IsDeletedRefBookState()
{
    return TypeCondition()->ValueIndex() == tcDeleted && TypeObject()->ValueIndex() == toRefBook;
}

namespace {
// One answer list per session, script and book: a new answer frees the previous
// one, so that asking for every record of an import keeps one list alive.
TpdCondition *stateFromScript(TDMSession *Session, const QString &Script, int TreeNum)
{
    static QHash<QString, QPointer<TpdConditionList>> answers;
    const QString key = QString::number(quintptr(Session)) + QLatin1Char('/') + Script + QLatin1Char('/') +
                        QString::number(TreeNum);
    delete answers.value(key).data();
    auto *l = static_cast<TpdConditionList *>(CreateBySQLScript(&TpdConditionList::staticMetaObject, Session,
                                                                 &TpdCondition::staticMetaObject, Script,
                                                                 QStringLiteral("TreeNum"), TreeNum));
    answers.insert(key, l);
    return l->Count() > 0 ? l->Items(0) : nullptr;
}
} // namespace

TpdCondition *TpdCondition::CreateForNsiInsert(TDMSession *Session, int TreeNum)
{
    return stateFromScript(Session, QStringLiteral("CreateForNsiInsert"), TreeNum);
}

TpdCondition *TpdCondition::CreateForNsiImport(TDMSession *Session, int TreeNum)
{
    return stateFromScript(Session, QStringLiteral("CreateForNsiImport"), TreeNum);
}

TpdCondition *TpdCondition::CreateForNsiCopy(TDMSession *Session, int TreeNum)
{
    return stateFromScript(Session, QStringLiteral("CreateForNsiCopy"), TreeNum);
}
