#include "sys_condition.h"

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
