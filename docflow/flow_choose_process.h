#pragma once
// Which business process a new document of a task-tree node follows.
#include "fw_types.h"
#include <QString>
#include <QVariant>

class TDMSession;
class TpdTree;

// The processes a new document of Node may follow: those of the node or of
// one of its ancestors that do not run by themselves ("Авто"); a process
// whose flag was never set is not one that runs by itself. Without a node,
// none.
QString ProcessInNodeFilter(TpdTree *Node);

// The process of a new document. The processes the user may read (through
// the node of the process book, else Tree) are listed by ListMode: 1 the
// four values of ModeValue for blank-stock operations, 2 the one process
// ModeValue names, otherwise those matching Filter. None: a message and
// false; exactly one: that one, without a window; several: the user
// chooses in the processes' list window (TFormProcessIn when the program
// registered it, else the window of the processes' book). ID gets the process.
bool ChooseProcessIn(TObjectID &ID, const QVariant &ModeValue, int ListMode, TDMSession *Session, TpdTree *Tree,
                     const QString &Filter);
