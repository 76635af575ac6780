#pragma once
// The list core: what every list window does the same way, whichever grid it
// shows its rows in. The list window over the newer grid (TFormBaseCxGrid),
// the older list window (TFormBaseDBGrid) and the filter frames plug into it;
// it holds no widgets, so it is tested without a display.
//
// How a window uses it:
//  - it keeps one TListCore, fills Tree, Session, SettingsDir, SettingsName,
//    Filter (the caller's extra condition) and ListMode, and hands it the
//    bookmark condition (Bookmarks) and the filter frame (Frame) when it has them;
//  - GetFilterSQL() is the WHERE condition of the object-mode list
//    constructor; GetScriptVariables() the text variables of the list-mode
//    and vertical-grid scripts (GetFilterStr among them);
//  - FindListModeScript() names the list-mode script, RunListScript() gives
//    its SQL;
//  - the row commands take their row locks through TRowLocks, check the
//    rows of a delete with CheckRowsToDelete and ask CheckLockState,
//    AskDeleteRows and the rights texts below; a chooser returns SelectedValues.
//
// A filter frame implements IListFilterSource: its condition joins the WHERE
// after the rights and every other part, in parentheses of its own, so that
// an "or" in it cannot widen what the rights let the user see.
#include "fw_types.h"
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class TDMSession;
class TpdTree;

// The condition a filter frame adds to the list.
class IListFilterSource
{
public:
    virtual ~IListFilterSource() = default;
    // The frame's condition; it may begin with "and"/"or", which is dropped.
    // Empty when the frame filters nothing.
    virtual QString Condition() const = 0;
    // Name, value, name, value ... text variables the frame gives the list
    // scripts; they come after the window's own variables.
    virtual QStringList Variables() const { return {}; }
};

// The parts of the WHERE condition, in the order they are joined.
struct TListWhere
{
    QString OwnerFilter;    // the rights of the tree node for the user (GetOwnerFilter)
    QString Filter;         // the caller's extra condition: joined as " and (Filter)"
    QString Bookmark;       // the bookmark's condition: begins with " and " or is empty
    QString TreeFilter;     // the ".tree_sql" condition, joined as it comes
    QString FrameCondition; // the filter frame's condition
    QString EventFilter;    // the window's own extra condition (OnGetFilter): " and (EventFilter)"
    QString LikeFilter;     // a one-shot condition: " and ( LikeFilter ) "

    // The condition without the word "where"; empty when nothing restricts the
    // list. A leading connector (no rights part) is dropped so that the text
    // always stands alone; the frame's condition is joined last as
    // "(<the rest>) and (<frame>)".
    QString Compose() const;
};

// Drops a leading "and"/"or" and the blanks around the text.
QString StripLeadingConnector(const QString &Condition);

// The values of the session that every list script gets.
struct TListScriptEnv
{
    TDateTime DateWPeriodBegin = 0, DateWPeriodEnd = 0, DateWork = 0;
    TObjectID CurrentMol = 0, CurrentMolOrg = 0, CurrentPdr = 0, CurrentOrg = 0;
    TObjectID BaseCurrencyID = 0, CurrentUser = 0;
};
// From the constants and the logged-in user. The organisations come from the
// reference books, which register their reader with SetListScriptOrgReader.
TListScriptEnv CurrentListScriptEnv();
void SetListScriptOrgReader(std::function<void(TListScriptEnv &)> Reader);

class TListCore
{
public:
    // ---- what the window sets
    TpdTree *Tree = nullptr;
    TDMSession *Session = nullptr;
    QString SettingsDir;   // the settings folder of the window (GetFormSettingsDir)
    QString SettingsName;  // the base name of its settings files
    QString Filter;        // the caller's extra condition
    int ListMode = 0;
    // The bookmark condition; unset when the window has no bookmarks.
    std::function<QString()> Bookmarks;
    IListFilterSource *Frame = nullptr;
    // The window's own extra condition (the older list window's OnGetFilter).
    std::function<QString()> OnGetFilter;
    // A condition for the next load only: the next GetScriptVariables (or
    // the window, after its next WHERE condition) clears it.
    QString LikeFilter;
    // Name, value pairs the window adds (AddScriptVariables).
    std::function<void(QStringList &)> AddScriptVariables;
    // Environment values; unset reads CurrentListScriptEnv() each time.
    std::function<TListScriptEnv()> Env;

    // ---- the WHERE condition
    // The owner filter of the node for the logged-in user; empty without a
    // node. A table without an owner column gets the node's condition only.
    QString GetOwnerFilter() const;
    bool OwnerColumn = true;
    // The ".tree_sql" condition of a node with a FilterName; empty otherwise.
    // A script that does not compile raises its own message.
    QString GetTreeFilter() const;
    // The frame's condition; within a load (BeginLoad) computed once.
    QString GetFrameCondition() const;
    TListWhere WhereParts() const;
    QString GetFilterSQL() const { return WhereParts().Compose(); }

    // Starts a load of the list: the filter frame's script runs once, when
    // its condition is first asked for, and that condition serves every
    // script of the load (the list, its detail levels, the vertical grid)
    // until the next load. Without it the script runs at every request.
    void BeginLoad();

    // ---- script variables: name, value, name, value ... as text, in the
    // order the scripts know them. Reads (and so clears) the DocIds condition.
    QStringList GetScriptVariables();

    // ---- the condition of the rows just processed (dataset mode): a list
    // script re-reads exactly those rows through "GetFilterStrDocIds".
    // Replace starts a new condition (the current row alone).
    void AddDocId(const QString &KeyColumn, TObjectID ID, bool Replace);
    const QString &DocIdsFilter() const { return m_docIds; }
    // " or ( <condition> ) ", empty when there is none; clears it.
    QString TakeDocIdsFilter();

    // ---- the list-mode script: <mode>.sqlib/.sqlora/.sql in the settings
    // folder; empty when the window has none.
    QString FindListModeScript() const;
    // Runs the list-mode script with the variable "Filter" = ModeValue and
    // the script variables as text, then the name, value pairs of Extra; its SQL.
    QString RunListScript(const QString &File, const QVariant &ModeValue, const QStringList &Extra = {});

private:
    QString m_docIds;
    bool m_loads = false;                          // BeginLoad was called
    mutable const IListFilterSource *m_conditionOf = nullptr; // the frame m_frameCondition is of
    mutable QString m_frameCondition;
};

// ---- the row commands' checks and texts

class TPDObject;

// The row locks one command takes on a session. They are taken after a
// savepoint of the session's transaction, so that a command which does not go
// on to save or delete gives them back without undoing anything else the
// transaction holds: Release, or the end of the holder unless Keep was called
// (the rows are saved or deleted next, and their locks stay with the transaction).
class TRowLocks
{
public:
    TRowLocks() = default;
    ~TRowLocks();
    TRowLocks(const TRowLocks &) = delete;
    TRowLocks &operator=(const TRowLocks &) = delete;
    // Obj's row lock (TLockResult); the first lock of a stored row sets the
    // savepoint in the row's session.
    int Lock(TPDObject *Obj);
    void Keep();
    void Release();

private:
    TDMSession *m_session = nullptr;
    QString m_savepoint; // empty until the first lock
};

// The checks of a delete of Count rows, all of them before any row goes:
// row by row, Focus(i) makes row i current, MayEdit() must answer true, else
// "Нет прав на удаление записи" is raised, and Lock(i) must pass
// CheckLockState. The first refused row stays current; false when a lock
// refused.
bool CheckRowsToDelete(int Count, const std::function<void(int)> &Focus, const std::function<bool()> &MayEdit,
                       const std::function<int(int)> &Lock);

// A record lock check's result: 0 gives true; 1, 2 and 3 show their message
// ("Предупреждение", information) and give false; anything else false silently.
bool CheckLockState(int LockState);
// "Удалить запис(и)ь?" with Yes and No, No by default: one question for all selected rows.
bool AskDeleteRows();
// Shows "Нет прав на добавление записи"; false.
bool RefuseInsert();
// Raise the rights errors of editing and deleting.
[[noreturn]] void RaiseNoEditRights();
[[noreturn]] void RaiseNoDeleteRights();

// ---- choosing

// What a chooser returns. SelectedKeys are the key values of the view's
// selected rows in the order of its selection list; CurrentKey that of the
// current row. Null without a key field; the current key without
// multi-select; with multi-select an array (element i is selected row
// count - 1 - i; with nothing selected, the current key alone).
QVariant SelectedValues(const QString &KeyField, bool MultiSelect, const QVariantList &SelectedKeys,
                        const QVariant &CurrentKey);
// Values rounded to whole numbers and joined by ", "; empty for none.
QString SelectedIDsText(const QVariantList &Values);
