#pragma once
// Tool bars of the modules: a module registers under a name the procedure
// that builds its bar; when the main window is first shown, the shell has
// every registered procedure build its bar on the main window.
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QMainWindow;

using TShowBarProc = std::function<void(QMainWindow *BarManager)>;

class TBarItem
{
public:
    TShowBarProc ShowBar;
};

class TVeltraBarFactory
{
public:
    // Raises "Access class TVeltraBarFactory through Instance only": the
    // instance is made by AccessInstance.
    TVeltraBarFactory();
    TVeltraBarFactory(const TVeltraBarFactory &) = delete;
    TVeltraBarFactory &operator=(const TVeltraBarFactory &) = delete;
    // Frees the registrations; the current instance is also forgotten.
    ~TVeltraBarFactory();

    // 0 the instance (none possibly), 1 the same made when there is none,
    // 2 forgets it without freeing it; any other request raises.
    static TVeltraBarFactory *AccessInstance(int Request);
    static TVeltraBarFactory *Instance() { return AccessInstance(1); }

    // Appends the registration; a name registered before is registered again
    // and both procedures run.
    void RegisterBar(const QString &Name, TShowBarProc ShowBar);
    // Runs every registered procedure on the bar manager, in registration order.
    void CreateBars(QMainWindow *BarManager) const;

    int Count() const { return int(m_items.size()); }
    QString Names(int Index) const { return m_items.at(Index).first; }

private:
    QList<QPair<QString, TBarItem *>> m_items;
};
