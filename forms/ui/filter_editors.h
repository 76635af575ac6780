#pragma once
// The three editor forms of filter parameters (filter_params.h):
//  - TFilterParamTree: the tree-list grid of the older filter frame, one
//    record whose caption and value columns stand in rows of two;
//  - TFilterParamControls: one typed editor per parameter at its own place,
//    with its caption label to the left;
//  - TFilterParamGrid: the vertical grid, rows under category rows, used by
//    the newer filter panel, the report parameters and the constants windows.
// Each reports every change of a value through OnChange (typed text too:
// hiding a panel after typing reloads the list) and lets its owner handle the
// reference, multi-select and file buttons.
#include "filter_params.h"
#include "vertical_grid.h"
#include <QAbstractProxyModel>
#include <QColor>
#include <QPointer>
#include <QTreeView>
#include <functional>

class GridItemDelegate;
class QLabel;
class QStandardItemModel;
class TreeListModel;

// What an editor form calls back.
struct TFilterHandlers
{
    std::function<void()> OnChange;
    std::function<void(int Index)> OnRefButton;
    std::function<void(int Index, int Button)> OnMultiButton;
    std::function<void(int Index)> OnFileButton;
};

// Commits the value typed in an open in-place editor of View.
void CommitOpenEditor(QAbstractItemView *View, QWidget *Editor);

// ---- the tree-list grid

// Shows the columns of the first record of a model in rows of two: column
// 2i and 2i + 1 form row i.
class TColumnPairsProxy : public QAbstractProxyModel
{
    Q_OBJECT
public:
    using QAbstractProxyModel::QAbstractProxyModel;
    void setSourceModel(QAbstractItemModel *Source) override;
    QModelIndex mapToSource(const QModelIndex &Proxy) const override;
    QModelIndex mapFromSource(const QModelIndex &Source) const override;
    QModelIndex index(int Row, int Column, const QModelIndex &Parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &) const override { return {}; }
    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
};

class TFilterParamTree : public QTreeView, public IFilterValues
{
    Q_OBJECT
public:
    explicit TFilterParamTree(QWidget *Parent = nullptr);
    // The columns and the record (BuildParamTree); kind 9 items come from its book.
    void Build(TFilterParams &Params, const TFilterHandlers &Handlers);
    TreeListModel *Model() const { return m_model; }
    // The value column of parameter i in the record is 2i + 1.
    QModelIndex ValueIndex(int Index) const;
    // The parameter of the focused value, -1 for none.
    int FocusedParam() const;
    void FocusParam(int Index);
    // The text being typed in the open editor (empty when none is open).
    QString TypedText() const;
    void CommitEditor();
    // The value text of the focused parameter (the frame's tool tip shows it).
    QString FocusedText() const;

    QString Text(int Index) const override;
    void SetText(int Index, const QString &Text) override;
    QStringList PickItems(int Index) const override;

signals:
    void focusedParamChanged();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void currentChanged(const QModelIndex &Current, const QModelIndex &Previous) override;

private:
    TFilterParams *m_params = nullptr;
    TFilterHandlers m_handlers;
    TreeListModel *m_model;
    TColumnPairsProxy *m_proxy;
    GridItemDelegate *m_delegate;
    bool m_loading = false;
};

// ---- the free layout

class TFilterParamControls : public IFilterValues
{
public:
    // Creates the editors on Container (BuildParamControls); each editor's
    // "Tag" property is its parameter's position.
    void Build(TFilterParams &Params, QWidget *Container, const TFilterHandlers &Handlers);
    const QList<QWidget *> &Editors() const { return m_editors; }
    QWidget *Editor(int Index) const { return m_editors.value(Index); }
    // Keys of the button editors: Alt+Down or Enter presses the first button,
    // Delete or Backspace clears the choice.
    bool EditorKey(int Index, int Key, Qt::KeyboardModifiers Modifiers);

    QString Text(int Index) const override;
    void SetText(int Index, const QString &Text) override;
    bool Checked(int Index) const override;
    void SetChecked(int Index, bool On) override;
    QStringList PickItems(int Index) const override;

private:
    TFilterParams *m_params = nullptr;
    TFilterHandlers m_handlers;
    QList<QWidget *> m_editors;
};

// Empties one editor of any supported class (other controls are left alone).
void ClearFilterControl(QWidget *Control);

// ---- the vertical grid

struct TParamRowStyle
{
    QColor Background;
    QColor Text;
    bool Bold = false;
};

class TFilterParamGrid : public VerticalGrid, public IFilterValues
{
    Q_OBJECT
public:
    explicit TFilterParamGrid(QWidget *Parent = nullptr);
    ~TFilterParamGrid() override;
    // The rows (BuildParamGrid). A constants list is sorted by
    // "Task;IsGlobal;Weight" and grouped under "1. Личные" and "2. Общие".
    void Build(TFilterParams &Params, const TFilterHandlers &Handlers, const TParamRowStyle &RowStyle,
               const TParamRowStyle &CategoryStyle);
    QModelIndex RowOf(int Index) const;
    // The parameter of the focused row, -1 for none.
    int FocusedParam() const;
    void CommitEditor();

    // Marks the empty required rows with Required; with ShowMessage the
    // first of them is focused and named in a balloon. False when one is empty.
    bool CheckRequired(const TParamRowStyle &Required, bool ShowMessage);
    // Empties every row; the required ones are marked and the first focused.
    void Clear(const TParamRowStyle &Required);
    // "(" + Name + " = " + shown text + ") " for every filled row.
    QString Caption() const;
    // The typed value of one parameter as its script variable gets it;
    // invalid for kinds without a variable and unknown names.
    QVariant Value(const QString &NameEng) const;
    // The look-up by code of a five-part reference row.
    void LookupByCode(int Index);
    // Enter on a button row presses its first button.
    bool EnterKey();

    QString Text(int Index) const override;
    void SetText(int Index, const QString &Text) override;
    bool Checked(int Index) const override;
    QStringList PickItems(int Index) const override;
    QVariant LookupKey(int Index) const override;

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void addEditorRow(int Index, const QModelIndex &Parent, int Number);
    void rowValueChanged(const QString &Name);
    QString lookupText(int Index) const;

    TFilterParams *m_params = nullptr;
    TFilterHandlers m_handlers;
    TParamRowStyle m_rowStyle;
    std::vector<std::unique_ptr<QStandardItemModel>> m_lookups; // kind 13 lists, index = parameter
    bool m_quiet = false; // programmatic changes: no look-up by code
};
