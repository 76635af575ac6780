#pragma once
// The skeleton of the grid kit's tree models (the tree list, the vertical
// grid): nodes owned by their parents, each with a payload, addressed by
// indexes whose internal pointer is the node. A derived model gives the
// columns and what a node shows.
#include <QAbstractItemModel>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

template <typename Payload>
class TreeNodeModel : public QAbstractItemModel
{
public:
    explicit TreeNodeModel(QObject *parent = nullptr) : QAbstractItemModel(parent) {}

    // Children hang under the first column only.
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override
    {
        if (column < 0 || column >= columnCount(parent) || (parent.isValid() && parent.column() != 0))
            return QModelIndex();
        const Node *p = nodeOf(parent);
        if (row < 0 || row >= int(p->children.size()))
            return QModelIndex();
        return createIndex(row, column, p->children[size_t(row)].get());
    }

    QModelIndex parent(const QModelIndex &child) const override
    {
        return child.isValid() ? indexOf(nodeOf(child)->parent) : QModelIndex();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        if (parent.isValid() && parent.column() != 0)
            return 0;
        return int(nodeOf(parent)->children.size());
    }

protected:
    struct Node
    {
        Node *parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        Payload payload;

        int row() const
        {
            if (!parent)
                return 0;
            const auto &siblings = parent->children;
            const auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto &n) { return n.get() == this; });
            return it == siblings.end() ? 0 : int(it - siblings.begin());
        }
    };

    // The node of an index; the invisible root for an invalid one.
    Node *nodeOf(const QModelIndex &index) const
    {
        return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
    }

    // The index of a node; invalid for the root.
    QModelIndex indexOf(const Node *node, int column = 0) const
    {
        if (!node || node == m_root.get())
            return QModelIndex();
        return createIndex(node->row(), column, const_cast<Node *>(node));
    }

    // A new node under parent (any column of it) at row, kept within the
    // children (INT_MAX appends); its index in the first column.
    QModelIndex insertNodeAt(const QModelIndex &parent, int row, Payload payload)
    {
        const QModelIndex p = parent.isValid() ? parent.siblingAtColumn(0) : QModelIndex();
        Node *pn = nodeOf(p);
        row = std::clamp(row, 0, int(pn->children.size()));
        beginInsertRows(p, row, row);
        auto n = std::make_unique<Node>();
        n->parent = pn;
        n->payload = std::move(payload);
        Node *raw = n.get();
        pn->children.insert(pn->children.begin() + row, std::move(n));
        endInsertRows();
        return indexOf(raw);
    }

    bool removeNodeAt(const QModelIndex &node)
    {
        if (!node.isValid())
            return false;
        Node *n = nodeOf(node);
        Node *p = n->parent;
        const int row = n->row();
        beginRemoveRows(indexOf(p), row, row);
        p->children.erase(p->children.begin() + row);
        endRemoveRows();
        return true;
    }

    void removeAllNodes()
    {
        beginResetModel();
        m_root = std::make_unique<Node>();
        endResetModel();
    }

    // Depth first, parents before their children: the first node the
    // predicate accepts, null when none does.
    const Node *findNodeWhere(const std::function<bool(const Node &)> &accept) const
    {
        return findUnder(m_root.get(), accept);
    }

    // Every node, depth first, parents before their children.
    void forEachNode(const std::function<void(const Node &)> &visit) const { visitUnder(m_root.get(), visit); }

private:
    static const Node *findUnder(const Node *n, const std::function<bool(const Node &)> &accept)
    {
        for (const auto &c : n->children) {
            if (accept(*c))
                return c.get();
            if (const Node *found = findUnder(c.get(), accept))
                return found;
        }
        return nullptr;
    }

    static void visitUnder(const Node *n, const std::function<void(const Node &)> &visit)
    {
        for (const auto &c : n->children) {
            visit(*c);
            visitUnder(c.get(), visit);
        }
    }

    std::unique_ptr<Node> m_root = std::make_unique<Node>();
};
