#pragma once
// List bookmarks: named preset views of a list window ("в работе",
// "закрытые", "все" ...). The window's sheet tabs become the bookmarks;
// switching a tab shows that bookmark's rows, read once and kept, so that
// coming back to a bookmark does not read the database again until the
// window's refresh reloads it. Alt with a digit jumps to a bookmark.
//
// The manager holds no widgets: a window (of either list family) gives it
// its tabs, the list it shows and its refresh through IBookmarkHost. The
// names come from the ".bookmark" file and the condition from the
// ".bookmark_sql" script of the window's settings folder; without the
// script a derived manager supplies both (FillDefault, GetFilterSQL).
#include "fw_types.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class TDMSession;
class TPDObject;

class IBookmarkHost
{
public:
    virtual ~IBookmarkHost() = default;
    // The settings folder + "\" + the settings name of the window.
    virtual QString BookmarkBase() const = 0;
    virtual TDMSession *BookmarkSession() const = 0;
    // Replaces the tabs by Captions (without the sheet commands) and selects
    // the first one without switching.
    virtual void SetBookmarkTabs(const QStringList &Captions) = 0;
    virtual int BookmarkTabCount() const = 0;
    virtual QString BookmarkTabCaption(int Index) const = 0;
    // Makes the tab current; the window's tab change calls SelectBookmark.
    virtual void SelectBookmarkTab(int Index) = 0;
    // The list the window shows, taken from it (null when none); the window
    // then shows nothing until it is given a list or reloads.
    virtual QObject *TakeShownList() = 0;
    // Shows List (taken before) again, without reading the database.
    virtual void ShowKeptList(QObject *List) = 0;
    // Reads the list of the current bookmark (the window's refresh); false
    // when the window has no refresh.
    virtual bool ReloadList() = 0;
    // The identifier of the current row; 0 when none.
    virtual TObjectID CurrentRowID() const = 0;
};

class TFormBaseBookmark
{
public:
    TFormBaseBookmark() = default;
    virtual ~TFormBaseBookmark();
    TFormBaseBookmark(const TFormBaseBookmark &) = delete;
    TFormBaseBookmark &operator=(const TFormBaseBookmark &) = delete;

    void Attach(IBookmarkHost *Host) { m_host = Host; }
    IBookmarkHost *Host() const { return m_host; }

    // ---- what a derived manager supplies
    // The bookmark whose kept list follows deletions; -1 for none.
    virtual int GetDefaultIndex() { return -1; }
    // The names when there is no ".bookmark_sql" script.
    virtual void FillDefault(QStringList &Names) {}
    // The bookmark an object belongs to.
    virtual int IndexOfObject(TPDObject *Obj) { return 0; }
    // The condition of the current bookmark when there is no script.
    virtual void GetFilterSQL(QString &SQL) { SQL.clear(); }
    // A list for the current bookmark when the window cannot reload; null in the base.
    virtual QObject *CreateList() { return nullptr; }

    // Names, tabs and one empty slot per bookmark; the first tab is selected.
    void LoadBookmarks();
    // Shows the bookmark of the tab TabIndex: the kept list, or a reload.
    void SelectBookmark(int TabIndex);
    // The condition of the current bookmark, with its own leading connector.
    QString GetBookmarkFilter();
    // After a delete: the kept lists lose the current row's record.
    void DropDeletedObject();
    // Alt+1 ... Alt+9 select that tab when it exists: true when the key was used.
    bool KeyDown(int Key, Qt::KeyboardModifiers Modifiers);

    // "1. name", "2. name" ...
    QStringList Names;
    // One kept list per bookmark (null until the bookmark was shown and left,
    // or once its session freed it).
    QList<QPointer<QObject>> Lists;
    // The bookmark shown, -1 for none.
    int Current = 0;
    bool UsesScript = false;
    // Replaces the window's settings base when set.
    QString BaseName;

private:
    QString base() const;
    IBookmarkHost *m_host = nullptr;
};

// The bookmarks of the newer list window are the same set: the newer window
// does not move a changed record between its kept lists.
using TFormBaseCxBookmark = TFormBaseBookmark;
