/*
 * Carries out the windowless steps after a login and the deleting and moving of task-tree nodes.
 * ResetWorkDate and FitWorkDateToPeriod work in opposite directions: the first moves the period to
 * the date, the second moves the date to the period. The folder steps write only where a usable
 * value is missing, and they change the login's copy in memory only after the store has taken the
 * value. DeleteSubtree and MoveTreeNode do not call CanDeleteSubtree or CanMoveTreeNode, so a
 * caller asks those first.
 */
#include "shell_setup.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "refbooks_constants.h"
#include "sys_helpers.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "veltra_error.h"
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <memory>

void StampLoginTime()
{
    TpdUserGroup *user = LoginContext().User;
    TDMSession *s = MainSession();
    if (!user || !s)
        return;
    try {
        if (user->Lock() != lrLocked)
            return;
        user->SetLoginTime(dt::now());
        user->Save();
        s->Commit();
    } catch (...) {
        // The login time is a convenience: it never stops a login.
    }
}

bool ResetWorkDate(TDateTime Today)
{
    // The time of day is cut off so that two logins on one day compare equal: 45000.75 becomes
    // 45000, and a stored 45000 then ends the method below.
    const TDateTime today = std::floor(Today);
    const TDateTime previous = GetDateWork();
    if (previous == today)
        return false;
    if (!SetDateWork(today))
        return false;
    // A user's first login: his lists of the work period show its month, not nothing.
    if (previous <= 0 && GetDateWPeriodBegin() <= 0 && GetDateWPeriodEnd() <= 0) {
        // The last day is one month after the first, less one day, so month lengths need no table:
        // 15 February 2024 gives 1 to 29 February.
        const QDate d = dt::toDate(today);
        const QDate first(d.year(), d.month(), 1);
        SetWorkPeriod(dt::fromDate(first), dt::fromDate(first.addMonths(1).addDays(-1)));
    }
    // Takes no date, so it has to run after SetDateWork has stored the new one.
    FitPeriodToWorkDate();
    return true;
}

void FitWorkDateToPeriod()
{
    TDateTime work = GetDateWork();
    const TDateTime begin = GetDateWPeriodBegin(), end = GetDateWPeriodEnd();
    const TDateTime before = work;
    // For a period of 10 to 20, a date of 25 becomes 20 and one of 5 becomes 10. The begin is
    // tested against the date already moved, so it has the last word.
    if (end > 0 && end < work)
        work = end;
    if (begin > 0 && begin > work)
        work = begin;
    if (work != before)
        SetDateWork(work);
}

void SetLoginMol(TFWObject *Owner)
{
    TpdUserGroup *user = LoginContext().User;
    const QMetaObject *cls = FindPDClass(QStringLiteral("TpdMol"));
    if (!user || user->MolID() == 0 || !cls)
        return;
    std::unique_ptr<TPDObject> mol(TPDObject::CreateById(cls, Owner, user->MolID()));
    if (mol->HasID())
        SetCurrentMol(Owner, mol.get());
}

void EnsureFormFolder(const QString &Folder)
{
    const QString folder = GetFormFolder();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return;
    if (SetFormFolder(Folder)) {
        FolderSettings().Forms = Folder;
        if (MainSession())
            MainSession()->Commit();
    }
}

void EnsureReportsFolder(const QString &ProgramFolder)
{
    if (!GetReportsFolder().isEmpty())
        return;
    const QString reports = QDir(ProgramFolder).filePath(QStringLiteral("Reports")) + QLatin1Char('/');
    if (SetReportsFolder(reports)) {
        FolderSettings().Reports = reports;
        if (MainSession())
            MainSession()->Commit();
    }
}

// ---- task-tree nodes

bool CanDeleteSubtree(TpdTree *Node)
{
    // One refused node anywhere below refuses the whole branch, before anything has been deleted.
    if (!CanEditOwnerRecord(Node, Node->GetOwner()))
        return false;
    TpdTreeList *children = Node->Children();
    for (int i = 0; i < children->Count(); ++i)
        if (!CanDeleteSubtree(children->Items(i)))
            return false;
    return true;
}

void DeleteSubtree(TpdTree *Node)
{
    TpdTreeList *children = Node->Children();
    for (int i = 0; i < children->Count(); ++i)
        DeleteSubtree(children->Items(i));
    // The rights entries refer to the node by its ID, so they go before its row.
    DeleteTreeNodeRights(Node);
    // The children are gone already: delete the node's own row only.
    Node->TPDObject::Delete();
}

bool CanMoveTreeNode(TpdTree *Node, TpdTree *Target)
{
    // The IDs are compared as well as the pointers, since one node can be loaded as two objects.
    if (!Node || !Target || Node == Target || Node->GetID() == Target->GetID())
        return false;
    if (Node->ParentID() == Target->GetID())
        return false;
    // Target must not lie below Node.
    for (TpdTree *n = Target->ParentNode(); n; n = n->ParentNode())
        if (n->GetID() == Node->GetID())
            return false;
    return true;
}

void MoveTreeNode(TDMSession *Session, TObjectID NodeID, TObjectID NewParentID)
{
    std::unique_ptr<TpdTree> node(TPDObject::CreateById<TpdTree>(Session, NodeID));
    if (!node->HasID())
        return;
    if (node->IsClone() == 1)
        raiseError(kMoveFilterRefused);
    node->LoadSubtree();
    node->SetParentID(NewParentID);
    node->Save();
    Session->Commit();
}
