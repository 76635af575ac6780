#pragma once
// What the tree views of reference books share (the tree mode of a list
// window, the window with a group tree): the tree of groups filled from rows,
// the question before a folder with records goes, and the guard of their
// menu and key commands.
#include "fw_types.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QList>
#include <QString>

class TreeListModel;

struct TGroupRow
{
    TObjectID ID = 0;
    TObjectID ParentID = 0;
    QString Name;
    int Image = 0;
};

// One node per row (its data the identifier), parents before their
// children; a row whose parent is not among the rows stands at the top, and
// rows whose parents run in a circle are left out.
void FillGroupTree(TreeListModel *Model, const QList<TGroupRow> &Rows);

// "Папка не пустая. Удалить её со всем содержимым?" with Yes and No, No by default.
bool AskDeleteFolderWithContents();

// Runs a command of a window; its error is shown, since nobody up the stack
// of a menu item, key or click would hear of it.
template <class F> void RunGuarded(F &&Command)
{
    try {
        Command();
    } catch (const EAbort &) {
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
    }
}

// Holds a flag for the time of a step.
struct TFlagHold
{
    bool &Flag;
    bool Old;
    TFlagHold(bool &F, bool Value) : Flag(F), Old(F) { Flag = Value; }
    ~TFlagHold() { Flag = Old; }
    TFlagHold(const TFlagHold &) = delete;
    TFlagHold &operator=(const TFlagHold &) = delete;
};
