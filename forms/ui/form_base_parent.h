#pragma once
// The tree mode of reference books: a companion of an older list window
// (TFormBaseDBGrid) over records with a parent and a folder mark
// (TpdObjectParent: ParentId, TypeZap 1 for a folder). In the hierarchical
// mode the list shows one folder at a time: Enter or a double click opens a
// folder, Backspace goes back up, and the menu creates folders, moves records
// between folders and finds a record by its code; in the flat mode the list
// shows every plain record and no folder. Each list sheet keeps its own
// folder; the window's caption shows the path of the current one.
//
// The window makes it when it is first shown, before its own show handling,
// sets DialogClass and Value, and calls Attach after that handling:
//
//   void FormShow() override {
//       if (!Parent) { Parent = std::make_unique<TFormBaseParent>(this); Parent->DialogClass = ...; }
//       TFormBaseDBGrid::FormShow();
//       Parent->Attach();
//   }
//
// It installs itself into the window's hooks (its condition, its keys, its
// chooser's selected values) and commands (insert, delete, refresh, double
// click), calling what it replaced where the window's own handling goes on.
#include "fw_types.h"
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class GridView;
class QAction;
class QKeyEvent;
class QSplitter;
class QToolButton;
class QWidget;
class TFormBaseDBGrid;
class TPDObject;
class TreeList;
struct TFormClass;

// The folder shown on one list sheet and the names of the folders above it.
struct TParentIDItem
{
    TObjectID ParentID = 0; // 0: the root
    QStringList Names;
};

class TFormBaseParent : public QObject
{
    Q_OBJECT
public:
    explicit TFormBaseParent(TFormBaseDBGrid *ListForm);
    ~TFormBaseParent() override;

    // Takes over the window's commands; once, after the window's show handling.
    void Attach();
    bool Attached() const { return m_attached; }

    // ---- what the window sets before Attach
    // The dialog of new records and folders, and the value it is given.
    const TFormClass *DialogClass = nullptr;
    QVariant Value;
    // No insert, edit, delete, move or folder commands.
    bool ReadOnly = false;
    // A tree of the folders beside the list.
    bool ShowTree = false;
    // After every refresh of the list.
    std::function<void(TFormBaseParent *Sender)> OnRefreshed;
    // After records were moved: the top folders (the last ancestor below the
    // root) of the target (0 for the root) and of the first moved record.
    std::function<void(TObjectID NewTopFolderID, TObjectID OldTopFolderID)> OnMoved;

    // ---- state
    TFormBaseDBGrid *ListForm;
    GridView *Grid = nullptr;
    QString SavedCaption;
    // The hierarchical mode, kept with the window's settings ("\Config\IsParented").
    bool IsParented();
    // One item per list sheet, made as the sheets are visited.
    TParentIDItem &Sheet();
    int SheetIndex() const;
    TObjectID CurrentFolder() { return Sheet().ParentID; }
    // Identifiers selected in other folders: a choice of several records keeps them.
    QSet<TObjectID> RememberedIDs;
    bool CreatingFolder = false;

    // ---- what it does
    // The list's folder condition: the current folder's records, or every
    // plain record in the flat mode.
    QString FolderCondition();
    // The current row opens when it is a folder; true when it did.
    bool EnterFolder();
    // Up to the folder above; nothing at the root.
    void GoUp();
    // Shows Folder (0 the root) on the current sheet and rebuilds the path.
    void ShowFolder(TObjectID Folder);
    // The commands of the list window and its menu.
    void InsertRecord();
    void DeleteRecord();
    void AddToFolder();
    void CreateFolder();
    void DeleteFolder();
    void MoveToFolder();
    void MoveToRoot();
    void FindInGroups();
    void SwitchMode();
    // The chooser's result: the selected rows' keys, then the remembered ones;
    // the current row's identifier alone when nothing is selected.
    QVariant SelectedValues();
    // The window's refresh, then OnRefreshed.
    void RefreshList();
    void UpdateCaption();

    QAction *pmIsParented = nullptr, *pmFind = nullptr, *pmAddToDefinedGroup = nullptr, *pmAddToRoute = nullptr,
            *pmAddGroup = nullptr, *pmAddRoute = nullptr, *pmDeleteFolter = nullptr;
    // The tree pane (with ShowTree).
    QSplitter *TreeSplitter = nullptr;
    QWidget *TreePanel = nullptr;
    TreeList *FolderTree = nullptr;
    QToolButton *ButtonBack = nullptr, *TreeButton = nullptr, *ButttonTree = nullptr;
    bool TreeVisible() const;
    // Reads the folders again (the domain class's "CreateTree" script) and
    // puts the tree on the current folder.
    void ReloadTree();
    // A folder chosen in the tree.
    void TreeFolderChosen(TObjectID Folder);

private:
    QVariant rowValue(const QString &Field) const;
    TObjectID rowID() const { return rowValue(QStringLiteral("ID")).toLongLong(); }
    // A record of the window's domain class loaded by its identifier (null when gone).
    TPDObject *load(TObjectID ID, QObject *Keeper) const;
    // The folder chain above Folder, root first; a chain that runs in a
    // circle stops where it comes back.
    QList<TPDObject *> chain(TObjectID Folder, QObject *Keeper) const;
    TObjectID topFolder(TObjectID ID) const;
    void rememberSelection();
    void restoreSelection();
    void rebuildPath();
    void locateInTree();
    void buildTreePane();
    void moveTo(TObjectID Target);
    bool keyDown(QKeyEvent *Event);
    void setIsParented(bool Value);

    std::vector<TParentIDItem> m_sheets;
    int m_isParented = -1; // -1 until read
    bool m_attached = false;
    bool m_restoring = false;
    std::function<bool(QKeyEvent *)> m_savedKeyDown;
};
