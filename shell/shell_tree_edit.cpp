/*
 * Copies branches of the task tree within a database and turns them into XML. Copying and writing
 * both recurse through Children, so a cycle check comes first; without it a node that lies below
 * itself would keep the recursion from ending. In a copy each node is saved before its rights and
 * children are made, because these refer to it by ID. Reading XML back is left to
 * ImportTaskTreeElement.
 */
#include "shell_tree_edit.h"
#include "conventions.h"
#include "fw_dm_object.h"
#include "flow_pd_processes.h"
#include "flow_process_defs.h"
#include "fw_pd_list.h"
#include "shell_first_start.h"
#include "sys_condition.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include <QMetaProperty>
#include <memory>

namespace {
// What a copy takes over from its source; the identifier, parent and children are its own.
const char *const kCopiedProperties[] = {"Name",      "Num",       "Dll",         "Form",        "FormSettings",
                                         "IconID",    "ConditionID", "FilterName", "FilterSQL", "Order",
                                         "Description", "ShowToolbar", "SyncURL",   "HelpURL"};

// Works on two levels: the entries hang on the node, and the refinement rows hang on their entry.
// Copy must have been saved already, since its ID goes into each new entry.
void copyRights(TDMSession *Session, TpdTree *Source, TpdTree *Copy)
{
    // The node's own stored entries: the copy is open to whom the source is.
    std::unique_ptr<TpdTreeRightsList> entries(TpdTreeRightsList::CreateForTree(Session, Source));
    // Starts empty, so New adds entries for the copy while those of the source are only read.
    std::unique_ptr<TpdTreeRightsList> copies(TPDListCreate<TpdTreeRightsList>::Empty(Session));
    const int count = entries->Count();
    for (int i = 0; i < count; ++i) {
        TpdTreeRights *entry = entries->Items(i);
        TpdTreeRights *c = copies->New();
        c->SetTreeId(Copy->GetID());
        c->SetGroupId(entry->GroupId());
        c->SetEnabled(entry->Enabled());
        c->SetTreeAdmin(entry->TreeAdmin());
        c->SetOnlyOwn(entry->OnlyOwn());
        // Saved before its rows, which name it as their parent.
        c->Save();
        std::unique_ptr<TpdTreeRightsAddList> rows(TpdTreeRightsAddList::CreateForRights(Session, entry->GetID()));
        std::unique_ptr<TpdTreeRightsAddList> rowCopies(TPDListCreate<TpdTreeRightsAddList>::Empty(Session));
        for (int j = 0; j < rows->Count(); ++j) {
            TpdTreeRightsAdd *r = rowCopies->New();
            r->SetParentId(c->GetID());
            r->SetGroupId(rows->Items(j)->GroupId());
            r->SetCanRead(rows->Items(j)->CanRead());
            r->SetCanWrite(rows->Items(j)->CanWrite());
            r->Save();
        }
    }
}

// The value goes in as a text node, so characters such as < and & in a filter's SQL are escaped
// when the document is written.
void addText(QDomElement &Parent, const QString &Name, const QString &Text)
{
    QDomElement e = Parent.ownerDocument().createElement(Name);
    e.appendChild(Parent.ownerDocument().createTextNode(Text));
    Parent.appendChild(e);
}
} // namespace

TpdTree *CopyTreeNode(TDMSession *Session, TpdTree *Source, bool WithChildren, int IsCloneValue, qint64 NewParentID)
{
    // Children are read before the copy is saved: a copy under its own source is no child of it yet.
    if (WithChildren)
        CheckSubtreeHasNoCycle(Source);
    // Held by a unique_ptr until the end, so the object is freed when a save or a child's copy
    // raises.
    std::unique_ptr<TpdTree> copy(new TpdTree(Session));
    // The values go through Qt's property system by name: a new property of TpdTree is not copied
    // until it is listed above, and a misspelt name raises no error.
    for (const char *name : kCopiedProperties)
        copy->setProperty(name, Source->property(name));
    copy->SetIsClone(IsCloneValue);
    // Has to follow the loop, which has just set the plain name: "Orders" becomes "Orders (copy)"
    // for 0 and "Orders (filtered)" for any other value.
    copy->SetName(Source->Name() + (IsCloneValue == 0 ? QStringLiteral(" (copy)") : QStringLiteral(" (filtered)")));
    copy->SetParentID(NewParentID);
    copy->Save();
    copyRights(Session, Source, copy.get());
    if (WithChildren) {
        TpdTreeList *children = Source->Children();
        // The children are gathered first, so the saves made while copying cannot change what the
        // loop walks through.
        QList<TpdTree *> order;
        for (int i = 0; i < children->Count(); ++i)
            order << children->Items(i);
        // The row is saved by then, so only the object in memory is deleted. Children are copied
        // with 0, so below a " (filtered)" node they still get " (copy)".
        for (TpdTree *child : order)
            delete CopyTreeNode(Session, child, true, 0, copy->GetID());
    }
    return copy.release();
}

void WriteTreeNodeXml(QDomElement &Parent, TpdTree *Node)
{
    QDomElement e = Parent.ownerDocument().createElement(QStringLiteral("tree"));
    // A QDomElement is a handle to shared data, so what is added to e after this still lands in
    // the document.
    Parent.appendChild(e);
    addText(e, QStringLiteral("Name"), Node->Name());
    addText(e, QStringLiteral("Num"), QString::number(Node->Num()));
    addText(e, QStringLiteral("Dll"), Node->Dll());
    addText(e, QStringLiteral("Form"), Node->Form());
    addText(e, QStringLiteral("IconID"), QString::number(Node->IconID()));
    addText(e, QStringLiteral("FilterName"), Node->FilterName());
    addText(e, QStringLiteral("FilterSQL"), Node->FilterSQL());
    // The condition travels by its code, as an ID holds only within one database. Without a
    // condition the element stays empty and Condition() is not called.
    addText(e, QStringLiteral("Condition"), Node->ConditionID() ? Node->Condition()->Code() : QString());
    addText(e, QStringLiteral("SyncUrl"), Node->SyncURL());
    addText(e, QStringLiteral("HelpUrl"), Node->HelpURL());
    addText(e, QStringLiteral("Order"), FloatToStr(Node->Order()));
    addText(e, QStringLiteral("Description"), Node->Description());
    addText(e, QStringLiteral("ShowToolbar"), QString::number(Node->ShowToolbar()));
    addText(e, QStringLiteral("IsClone"), QString::number(Node->IsClone()));
    std::unique_ptr<TpdProcessInList> processes(
        TPDListCreate<TpdProcessInList>::ByFilterValues(Node->Session(), QStringLiteral("TreeID"), Node->GetID()));
    for (int i = 0; i < processes->Count(); ++i)
        WriteProcessXml(processes->Items(i), e);
    // Child nodes become "tree" elements inside this one, so the nesting of the XML mirrors the
    // tree.
    TpdTreeList *children = Node->Children();
    for (int i = 0; i < children->Count(); ++i)
        WriteTreeNodeXml(e, children->Items(i));
}

QDomDocument TaskTreeXml(TpdTree *Node)
{
    CheckSubtreeHasNoCycle(Node);
    QDomDocument doc;
    // An XML declaration must stand before everything else in the document, so it is added ahead
    // of the root.
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("root"));
    doc.appendChild(root);
    WriteTreeNodeXml(root, Node);
    return doc;
}

QString TreeXmlFileName(const QString &Name)
{
    return Name.contains(QLatin1String(".xml")) ? Name : Name + QStringLiteral(".xml");
}

QStringList ReadTreeNodesXml(TDMSession *Session, const QDomElement &Element, qint64 ParentID)
{
    return ImportTaskTreeElement(Session, Element, ParentID);
}
