#pragma once
// The tree list: nodes with a value per column, a check box per node when
// asked, editors per column kind (text, check, pick, date, buttons), and a
// payload per node for the window (an identifier, an object).
#include "grid_editors.h"
#include "tree_node_model.h"
#include <QIcon>
#include <QTreeView>
#include <vector>

class GridItemDelegate;

struct TreeListColumn
{
    QString name;
    QString caption;
    int width = 120;
    bool visible = true;
    bool readOnly = false;
    GridEditorKind editorKind = GridEditorKind::Text;
    FieldType type = FieldType::String;
    QStringList pickItems;
    int buttonCount = 1;
    QVariant checkedValue = true;
    QVariant uncheckedValue = false;
    QColor color;        // background; invalid = the view's
    QString displayFormat;
    bool password = false; // values typed and shown masked
};

// What a node of the tree list holds.
struct TreeListNode
{
    QVariantList values; // one per column
    QVariant data;       // the window's payload
    Qt::CheckState check = Qt::Unchecked;
    int image = -1;
};

class TreeListModel : public TreeNodeModel<TreeListNode>
{
    Q_OBJECT
public:
    enum Role : int { NodeDataRole = Qt::UserRole + 0x300 };

    explicit TreeListModel(QObject *parent = nullptr);
    ~TreeListModel() override;

    int addColumn(const TreeListColumn &column);
    const TreeListColumn &column(int i) const { return m_columns.at(i); }
    // Changes the settings of a column after it was added.
    void updateColumn(int i, const std::function<void(TreeListColumn &)> &change);
    int columnIndex(const QString &name) const;
    int columnCountTotal() const { return m_columns.size(); }

    // Check boxes in front of the nodes (the first column).
    void setCheckBoxes(bool on);
    bool checkBoxes() const { return m_checkBoxes; }
    void setImages(const QList<QIcon> &images) { m_images = images; }

    // Nodes are addressed by the index of their first column.
    QModelIndex addNode(const QModelIndex &parent, const QVariantList &values, const QVariant &data = QVariant());
    QModelIndex insertNode(const QModelIndex &parent, int row, const QVariantList &values,
                           const QVariant &data = QVariant());
    bool removeNode(const QModelIndex &node);
    void clear();
    int nodeCount() const; // all levels

    QVariant value(const QModelIndex &node, int column) const;
    bool setValue(const QModelIndex &node, int column, const QVariant &value);
    QVariant nodeData(const QModelIndex &node) const;
    void setNodeData(const QModelIndex &node, const QVariant &data);
    Qt::CheckState checkState(const QModelIndex &node) const;
    void setCheckState(const QModelIndex &node, Qt::CheckState state);
    void setImageIndex(const QModelIndex &node, int image);
    // First node, depth first, whose column holds the value (texts compared
    // without regard to letter case); invalid when none.
    QModelIndex findNode(int column, const QVariant &value) const;
    QModelIndex findNodeByData(const QVariant &data) const;
    QList<QModelIndex> checkedNodes() const; // depth first
    GridEditorOptions editorOptions(const QModelIndex &index) const;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void nodeCheckChanged(const QModelIndex &node);
    void valueChanged(const QModelIndex &node, int column);

private:
    std::vector<TreeListColumn> m_columns;
    bool m_checkBoxes = false;
    QList<QIcon> m_images;
};

class TreeList : public QTreeView
{
    Q_OBJECT
public:
    explicit TreeList(QWidget *parent = nullptr);
    TreeListModel *treeModel() const { return m_model; }
    // Applies the columns' widths and visibility after they were added.
    void applyColumns();
    QModelIndex focusedNode() const;
    void setFocusedNode(const QModelIndex &node);
    void fullExpand() { expandAll(); }
    void fullCollapse() { collapseAll(); }

signals:
    void editButtonClicked(const QModelIndex &index, int button);
    void editValueRejected(const QModelIndex &index);

private:
    TreeListModel *m_model;
    GridItemDelegate *m_delegate;
};
