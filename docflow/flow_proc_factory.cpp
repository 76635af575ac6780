/*
 * Stores named procedures in registration order and finds them by a linear search, which is why
 * the first of two equal names wins. It also maps the kind number of a process entry to its
 * registry, and reads and writes the finance switch kept among the system constants.
 */
#include "flow_proc_factory.h"
#include "refbooks_constants.h"
#include "sys_constants.h"

TFlowProcFactory::TFlowProcFactory(const char *ConcreteClass) : m_className(QString::fromLatin1(ConcreteClass))
{
    // AccessInstance raises this flag just before it creates an instance. Lowering it here at once
    // makes the next direct construction raise again.
    if (!s_constructing)
        throw EVeltraError(QStringLiteral("Access class %1 through Instance only").arg(m_className));
    s_constructing = false;
}

TFlowProcFactory::~TFlowProcFactory()
{
    // The slot may already be empty or hold a newer instance after request 2, so it is cleared
    // only if it still points here.
    if (m_slot && *m_slot == this)
        *m_slot = nullptr;
    for (const auto &item : m_items)
        delete item.second;
}

const TFlowItem *TFlowProcFactory::FindItem(const QString &Name) const
{
    for (const auto &item : m_items)
        if (item.first.compare(Name, Qt::CaseInsensitive) == 0)
            return item.second;
    return nullptr;
}

const TFlowItem *TFlowProcFactory::GetItem(const QString &Name) const
{
    if (const TFlowItem *item = FindItem(Name))
        return item;
    throw EVeltraError(QStringLiteral("Процедура ") + Name + QStringLiteral(" не найдена. Проверьте настройку операции."));
}

TFlowProcFactory *FlowFactoryOfEntryKind(int TypeObject)
{
    switch (TypeObject) {
    case 0:
        return TFlowExportFactory::Instance();
    case 3:
        return TFlowOpenFactory::Instance();
    case 4:
        return TFlowCloseFactory::Instance();
    case 5:
        return TFlowImportFactory::Instance();
    case 7:
        return TFlowCreateFactory::Instance();
    case 9:
        return TFlowCheckFactory::Instance();
    case 10:
        return TFlowUpdateDocFactory::Instance();
    default:
        return nullptr;
    }
}

namespace {
const QString kFinProcessIn = QStringLiteral("IS_FIN_PROCESS_IN");
}

bool IsFinProcessIn()
{
    TpdConstantsList *constants = SessionConstants();
    // A missing constants list reads as false.
    return constants && constants->GetValue(kFinProcessIn, 0) == QLatin1String("1");
}

bool SetFinProcessIn(bool Value)
{
    return SetConstValue(kFinProcessIn, Value ? QStringLiteral("1") : QStringLiteral("0"));
}
