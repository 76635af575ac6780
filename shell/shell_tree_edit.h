#pragma once
// Changes of the task tree made by its administrators: copies of a node with
// its subtree and rights, and branches carried between databases as XML.
#include <QDomDocument>
#include <QString>

class TDMSession;
class TpdTree;

// A new node under NewParentID with Source's properties, IsClone set to
// IsCloneValue and " (copy)" (IsCloneValue 0) or " (filtered)" (1) after the
// name; Source's rights entries and their owners rows are copied to it. With
// WithChildren each child follows, in order, as a copy under the new node.
// Returns the new node (the caller owns it); nothing is committed.
TpdTree *CopyTreeNode(TDMSession *Session, TpdTree *Source, bool WithChildren, int IsCloneValue, qint64 NewParentID);

// The "tree" element of Node and its whole subtree, with the business
// processes of each node, appended to Parent.
void WriteTreeNodeXml(QDomElement &Parent, TpdTree *Node);
// A document "root" holding the branch of Node.
QDomDocument TaskTreeXml(TpdTree *Node);
// The name a user typed for the file, with ".xml" after it unless it holds ".xml".
QString TreeXmlFileName(const QString &Name);
// Creates one node under ParentID for every "tree" child of Element, with its
// processes and subtree; returns the names of nodes whose processes could not
// be read (no document-flow module). Nothing is committed.
QStringList ReadTreeNodesXml(TDMSession *Session, const QDomElement &Element, qint64 ParentID);
