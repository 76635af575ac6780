#pragma once
// The class browser: the registered domain classes as a tree of inheritance,
// with their captions, versions and descriptions. A window of the task tree.
#include "form_base.h"
#include "form_base_grid_dlg.h"
#include "sys_tree.h"

class QTreeWidget;
class QTreeWidgetItem;

class TFormClassBrowser : public TFormBase
{
    Q_OBJECT
    VELTRA_FORM(TFormClassBrowser)
    // The widths of the four columns, kept with the window's state.
    Q_PROPERTY(QString ColumnWidths READ ColumnWidths WRITE SetColumnWidths)
public:
    TFormClassBrowser(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 6106; }
    static QString GetPackageName() { return QStringLiteral("veltra_.bpl"); }

    // Rebuilds the tree and keeps the focus on the class it was on.
    void Refresh();
    QString ColumnWidths() const;
    void SetColumnWidths(const QString &Widths);

    QTreeWidget *tvClasses;
    QAction *aRefresh;

protected:
    void FormShow() override;

private:
    QTreeWidgetItem *addClass(const QMetaObject *Class);
    QTreeWidgetItem *findRow(const QString &ClassName) const;
};

// "Номера справочников" (1002): the task-tree nodes with their numbers, the
// chooser of a node by its number (the business processes' "Узел дерева").
// List mode 1, its own: every node; 2: the nodes numbered as the mode value.
// Nodes are changed in the tree itself: nothing is added, edited or deleted here.
class TFormDictionaryNum : public TFormBaseEQGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormDictionaryNum)
public:
    TFormDictionaryNum(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdTree::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdTreeList::staticMetaObject; }
    static int GetTreeNum() { return 1002; }
    static QString GetPackageName() { return QStringLiteral("veltra_.bpl"); }
    static QString GetRevision();
    static QList<int> GetListModes() { return {1, 2}; }
    void CreateListForMode() override;
    // The nodes are nobody's records: a chooser in list mode 0 lists them all too.
    void CreateListByFilter() override;

protected:
    void FormShow() override;
};

void registerShellWindows();
