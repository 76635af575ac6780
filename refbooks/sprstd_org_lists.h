#pragma once
// Organisation lists made by the SQL script files of the table org. The
// scripts build the statement's shape only: every value they are given is
// bound to the statement's parameter of the same name (":aName", ":TreeId"),
// so a typed text never becomes SQL text.
#include "sprstd_pd_org.h"

// The organisations of script SQLName ("SQL\ORG\<SQLName>.sql") under Owner
// (a session); Names and Values are the script's variables and the
// statement's parameters alike.
TpdOrgList *CreateOrgListByScript(TFWObject *Owner, const QString &SQLName, const QStringList &Names,
                                  const QVariantList &Values);

// UserID is GroupID or a member of it, directly or through nested groups, in
// the memberships Members (group, member pairs); a cycle of groups ends the
// walk instead of repeating it.
bool IsUserInGroup(const QList<QPair<TObjectID, TObjectID>> &Members, TObjectID UserID, TObjectID GroupID);
// The same over the memberships loaded at login.
bool IsUserInGroup(TObjectID UserID, TObjectID GroupID);

// Refuses (RaiseTreeCycle) a parent for Node under which Node itself already
// lies, so that the organisation tree never runs in a circle.
void CheckOrgTreeParent(TpdOrgTree *Node);
