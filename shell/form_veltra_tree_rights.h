#pragma once
// "Настройка прав" (task-tree number 6119): the task tree seen by one chosen
// user or group, a tick per node for seeing it, and below the entries and
// owners of the current node. Every value shown and copied is the stored one;
// every change goes through the checks of sys_admin (administrators and
// administrators of the node only) and is committed at once.
#include "form_base.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFormVeltraTreeRights : public TFormBaseMDI
{
    Q_OBJECT
    VELTRA_FORM(TFormVeltraTreeRights)
public:
    TFormVeltraTreeRights(QWidget *AOwner, const QString &Section);
    ~TFormVeltraTreeRights() override;
    static int GetTreeNum() { return 6119; }
    static QString GetPackageName() { return QStringLiteral("veltra_.bpl"); }
    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // Reads the entries again and rebuilds the tree for the chosen user or group.
    void ShowNodeRights();
    // The row of a node (nullptr when not shown).
    QTreeWidgetItem *RowOf(TObjectID NodeID) const;
    TObjectID SelectedGroupID() const;
    void SelectUserGroup(TObjectID ID);

    QComboBox *cbUser;
    // The employee whose user is shown; chosen from the employees (6039).
    QLineEdit *edEmployes;
    QToolButton *btEmployes;
    QCheckBox *cbOnlyVisible, *cbExpanded, *cbSimple;
    QTreeWidget *tvTree, *lvEntries, *lvOwners;
    QLabel *lbInherited;
    QAction *aRefresh, *aDeleteSubtree, *aCopyRights, *aUserAdd, *aUserDelete, *aOwnerAdd, *aOwnerDelete, *aUsers;
    QWidget *LowerPanel;

    // "Добавить" and "Удалить" under "Владельцы": an owners row of the current entry.
    void OwnerAddClick();
    void OwnerDeleteClick();

    // The employee's button: the first user who stands for the chosen employee is shown.
    void ChooseEmployee();

    // "Копировать права пользователя": the chosen user's rights replace those of the selected one.
    void CopyRightsClick();
    // "Добавить" and "Удалить" under "Пользователи": an entry of the current node.
    void UserAddClick();
    void UserDeleteClick();

    enum { colName = 0, colView, colOnlyOwn, colGroup, colInherited };
    enum { colEntryName = 0, colEnabled, colAdmin, colEntryOnlyOwn };

protected:
    void FormShow() override;

private:
    void fillRow(QTreeWidgetItem *Row, TpdTree *Node, QTreeWidgetItem *ParentRow);
    void addChildren(QTreeWidgetItem *ParentRow, TpdTree *Node);
    TpdTreeRights *entryFor(TObjectID NodeID, TpdUserGroup *G, QSet<TObjectID> &Seen);
    QList<TpdTreeRights *> entriesOf(TObjectID NodeID) const;
    TpdTree *nodeOf(QTreeWidgetItem *Row) const;
    TpdTree *currentNode() const;
    void showNodeEntries();
    void showOwners();
    void viewChanged(QTreeWidgetItem *Row);
    void entryChanged(QTreeWidgetItem *Row);
    void ownerChanged(QTreeWidgetItem *Row);
    TObjectID currentEntryGroup() const;
    void deleteSubtree();
    void showEmployee();
    // Runs a change: committed when it succeeds, rolled back and shown when refused; the tree is rebuilt.
    template <class F> void change(F &&Command);

    QPointer<TpdUserGroupList> m_users;
    QPointer<TpdTreeRightsList> m_entries;
    QPointer<TpdTree> m_root;
    bool m_filling = false;
};

void registerTreeRightsWindow();
