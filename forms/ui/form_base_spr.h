#pragma once
// TFormBaseSpr, the base of the reference-book windows whose records form a
// tree of groups (TpdObjectParented: Name, ParentId, TypeZap 1 for a group):
// a tree of the groups beside the list. In the hierarchical mode the list
// shows the group chosen in the tree (Enter and a double click open a group,
// Backspace goes up); otherwise every record. Records dragged from the list
// onto the tree move into the group chosen there. A book without any group
// gets its root group, named after the window, when it is first shown.
#include "form_base_dbgrid.h"
#include <QStringList>

class QMimeData;
class QSplitter;
class TreeList;

class TFormBaseSpr : public TFormBaseList
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseSpr)
public:
    TFormBaseSpr(QWidget *AOwner, const QString &Section);
    ~TFormBaseSpr() override;
    static QString GetRevision() { return TFormBaseList::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // ---- virtual operations
    // The caption of the window and the name of its root group: the window's caption.
    virtual QString GetRootGroupName();
    // The groups of the book (every record with type_zap 1), read again.
    virtual void CreateTreeList();
    // A new root group gets the code 1 when RootGroupHasKod.
    virtual void InitRootGroup(TPDObject *Obj);
    virtual bool RootGroupHasKod() { return false; }

    // In the hierarchical mode the list is the records of the tree's current group.
    void BeforeLoadData() override;
    void CreateListByFilter() override;
    // A double click: a group opens, a record goes to the window's own handling.
    void TableView1CellDblClick() override;

    // ---- commands
    // "Добавить группу": a new row that is a group.
    void InsertGroup();
    // "Иерархический": the mode changes and the tree goes to the current record's group.
    void SwitchTreeMode();
    // Delete: a group with records asks once and goes with all of them.
    void DeleteRecord();
    // Backspace: the group above; Enter on a group: into it.
    void GoUp();
    bool OpenGroup();
    // What a drag from the list carries: the identifiers of the dragged records.
    QMimeData *DragData();
    // A drop of records on the tree: each goes into the tree's current group.
    void DropRecords(const QStringList &IDs);

    bool TreeMode = true;
    // The group the list shows (0 none).
    TObjectID GroupID = 0;
    bool RelocateToParent = false;
    bool CreatingGroup = false;
    QWidget *DragSource = nullptr;
    QStringList DraggedIDs;
    // The groups and the tree that shows them.
    TPDList *GroupList = nullptr;
    QWidget *PanelCenter;
    TreeList *dxDBTree;
    QSplitter *Splitter1;
    QAction *aInsertGroup, *pmTreeMode;

    // The group current in the tree; 0 none.
    TObjectID TreeGroup() const;
    // Puts the tree on a group; false when the tree has no such group.
    bool LocateGroup(TObjectID ID);

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *Event) override;
    bool CheckBeforeOk() override;
    void AfterPostRecord() override;
    bool eventFilter(QObject *Object, QEvent *Event) override;

private:
    // The group's ParentId as the tree knows it; -1 when the tree lacks the group.
    TObjectID treeParent(TObjectID ID) const;
    bool isGroupRow() const;
    void startDrag();
    // Rebuilds the tree and puts it on Group again, opened.
    void rebuildTree(TObjectID Group);
    bool m_locating = false;
    QPoint m_pressAt;
    bool m_pressed = false;
};
