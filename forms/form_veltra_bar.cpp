/*
 * Keeps one factory that owns the registered bar items and runs their procedures in turn.
 * AccessInstance raises g_constructing just before it creates the factory, and the constructor
 * throws when the flag is down, so the object cannot be made directly.
 */
#include "form_veltra_bar.h"
#include "veltra_error.h"

namespace {
TVeltraBarFactory *g_instance = nullptr;
bool g_constructing = false;
} // namespace

TVeltraBarFactory::TVeltraBarFactory()
{
    if (!g_constructing)
        throw EVeltraError(QStringLiteral("Access class %1 through Instance only").arg(QStringLiteral("TVeltraBarFactory")));
    // Lowered at once, so that one permission serves one construction.
    g_constructing = false;
}

TVeltraBarFactory::~TVeltraBarFactory()
{
    for (const auto &item : m_items)
        delete item.second;
    // The comparison matters after request 2: a forgotten factory deleted later must not clear the
    // pointer to its successor.
    if (g_instance == this)
        g_instance = nullptr;
}

TVeltraBarFactory *TVeltraBarFactory::AccessInstance(int Request)
{
    switch (Request) {
    case 0:
        return g_instance;
    case 1:
        if (!g_instance) {
            g_constructing = true;
            try {
                g_instance = new TVeltraBarFactory();
            } catch (...) {
                g_constructing = false;
                throw;
            }
        }
        return g_instance;
    case 2:
        g_instance = nullptr;
        return nullptr;
    default:
        throw EVeltraError(QStringLiteral("Illegal request %1 in AccessInstance").arg(Request));
    }
}

void TVeltraBarFactory::RegisterBar(const QString &Name, TShowBarProc ShowBar)
{
    auto *item = new TBarItem;
    item->ShowBar = std::move(ShowBar);
    m_items.append({Name, item});
}

void TVeltraBarFactory::CreateBars(QMainWindow *BarManager) const
{
    for (const auto &item : m_items)
        if (item.second->ShowBar)
            item.second->ShowBar(BarManager);
}
