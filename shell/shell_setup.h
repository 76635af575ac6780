#pragma once
// The steps of the set-up after a login that need no window: the login time,
// the work date and period, the folders and the responsible person of the
// user; and the deleting and moving of task-tree nodes.
#include "fw_types.h"
#include "refbooks_constants.h"
#include <QString>

class TDMSession;
class TFWObject;
class TpdTree;

// Stores the current time as the logged-in user's LoginTime and commits,
// unless another session holds the user's row; any error is ignored.
void StampLoginTime();
// When Today differs from the work date it becomes the work date and the
// period is fitted to it (FitPeriodToWorkDate). True when the work date changed.
bool ResetWorkDate(TDateTime Today);
// A work date after the period end becomes the end; one before the period
// begin becomes the begin. Empty bounds do not count.
void FitWorkDateToPeriod();
// The responsible person the user stands for becomes the current one, when the
// user names one that exists (and the class of responsible persons is registered).
void SetLoginMol(TFWObject *Owner);
// A form folder that is not an existing folder becomes Folder, the data
// folder where list windows may write (the user's own row and the folder of
// the login).
void EnsureFormFolder(const QString &Folder);
// An empty reports folder becomes ProgramFolder + "Reports/" (the common row
// and the folder of the login).
void EnsureReportsFolder(const QString &ProgramFolder);

// The logged-in user may change the node and every node below it.
bool CanDeleteSubtree(TpdTree *Node);
// Deletes the nodes below Node, deepest first, then Node, each with its
// rights entries and their refinements. The caller commits.
void DeleteSubtree(TpdTree *Node);
// Whether Node may be put under Target: not onto itself, its parent or a node below it.
bool CanMoveTreeNode(TpdTree *Node, TpdTree *Target);
// Loads the node afresh, puts it under NewParentID, saves and commits. A filter
// node is refused ("Запрещено перемещать фильтр.").
void MoveTreeNode(TDMSession *Session, TObjectID NodeID, TObjectID NewParentID);

inline const QString kDeleteNodeQuestion = QStringLiteral("Удалить злемент?");
inline const QString kDeleteNodeRefused = QStringLiteral("У Вас нет прав для удаления этого узла или одного из дочерних");
inline const QString kMoveFilterRefused = QStringLiteral("Запрещено перемещать фильтр.");
