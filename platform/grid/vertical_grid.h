#pragma once
// The vertical grid: rows of caption and editor, grouped under category
// rows. It serves the parameter editors (values kept in the rows) and the
// record detail view (rows bound to the fields of one row of a model).
#include "grid_editors.h"
#include "tree_node_model.h"
#include <QIcon>
#include <QPointer>
#include <QTreeView>

class GridItemDelegate;

// A row: its editor's settings (the images are the model's), then what the
// row itself shows and holds.
struct VerticalGridRow : GridEditorOptions
{
    VerticalGridRow() { type = FieldType::String; }
    enum class Kind { Category, Editor };
    Kind kind = Kind::Editor;
    QString name;          // rows are found by it
    QString caption;
    QString hint;
    // A check box without a value is grayed when allowed; it then reads as
    // grayedValue (when given) and shows grayedText.
    bool allowGrayed = false;
    QVariant grayedValue;
    QString grayedText;
    QString displayFormat;
    int imageIndex = -1;
    QString fieldName;     // bound rows: the field of the data row
    QVariant value;        // unbound rows keep their value here
    int tag = 0;
    // Look: the owner's row and category styles, the required mark.
    QColor background;
    QColor textColor;
    bool bold = false;
    bool centred = false;  // the caption of a category row
    bool expanded = true;  // a category row when it is added
};

class VerticalGridModel : public TreeNodeModel<VerticalGridRow>
{
    Q_OBJECT
public:
    enum Role : int { RowNameRole = Qt::UserRole + 0x400, RowKindRole };

    explicit VerticalGridModel(QObject *parent = nullptr);
    ~VerticalGridModel() override;

    // Rows are addressed by the index of their caption (column 0).
    QModelIndex addCategory(const QModelIndex &parent, const QString &name, const QString &caption,
                            const QString &hint = QString());
    QModelIndex addRow(const QModelIndex &parent, const VerticalGridRow &row);
    void clear();
    QModelIndex findRow(const QString &name) const;
    const VerticalGridRow &row(const QModelIndex &index) const;
    // Changes of look or settings; the value goes through setValue.
    void updateRow(const QModelIndex &index, const std::function<void(VerticalGridRow &)> &change);
    QList<QModelIndex> editorRows() const; // top to bottom, categories skipped
    QList<QModelIndex> allRows() const;    // top to bottom

    QVariant value(const QModelIndex &index) const;
    QVariant value(const QString &name) const { return value(findRow(name)); }
    bool isGrayed(const QModelIndex &index) const;
    bool setValue(const QModelIndex &index, const QVariant &value);
    bool setValue(const QString &name, const QVariant &value) { return setValue(findRow(name), value); }
    QString displayText(const QModelIndex &index) const;
    GridEditorOptions editorOptions(const QModelIndex &index) const;
    void setImages(const QList<QIcon> &images) { m_images = images; }

    // The record detail view: rows with a field name show and edit that
    // field of one row of the model; -1 shows nothing.
    void setDataSource(QAbstractItemModel *model);
    QAbstractItemModel *dataSource() const { return m_source; }
    void setSourceRow(int row);
    int sourceRow() const { return m_sourceRow; }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void valueChanged(const QString &name);

private:
    int sourceColumn(const QString &field) const;
    void sourceChanged();
    QVariant storedValue(const QModelIndex &index) const;

    QList<QIcon> m_images;
    QPointer<QAbstractItemModel> m_source;
    int m_sourceRow = -1;
    QList<QMetaObject::Connection> m_sourceConnections;
};

class VerticalGrid : public QTreeView
{
    Q_OBJECT
public:
    explicit VerticalGrid(QWidget *parent = nullptr);
    VerticalGridModel *gridModel() const { return m_model; }
    void setCaptionWidth(int width); // the row header width
    int captionWidth() const;
    void setImages(const QList<QIcon> &images);
    QModelIndex focusedRow() const;
    bool focusRow(const QString &name);
    // Category rows span both columns and open as they ask.
    void refreshRows();
    // The open in-place editor and the text typed in it so far.
    QWidget *activeEditor() const;
    QString editorText() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private slots:
    void rowsAdded(const QModelIndex &parent, int first, int last);

signals:
    void valueChanged(const QString &name);
    void editButtonClicked(const QString &name, int button);
    void editValueRejected(const QString &name);

private:
    void shapeRow(const QModelIndex &index);
    VerticalGridModel *m_model;
    GridItemDelegate *m_delegate;
};
