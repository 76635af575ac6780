#pragma once
// TFrameBaseGrid: the editable grid that dialogs embed for a list of detail
// records (the lines of a document, the members of a group ...). Rows are
// edited in place: Enter in the last editable cell posts the row and goes on
// editing the next one. It has its own small command set, keeps its grid
// layout per user in the registry under "<root>\<owner class>_<frame name>"
// (value "Config\DBGrid"), and with AutoCommit commits a posted row through
// the row object's session (rolls back a cancelled one).
#include <QFrame>
#include <functional>

class GridView;
class QAction;
class QMenu;
class TDataSetModel;
class TFormStorage;
class TPDList;
class TPDListDataset;
class TPDObject;

class TFrameBaseGrid : public QFrame
{
    Q_OBJECT
public:
    explicit TFrameBaseGrid(QWidget *AOwner = nullptr);
    // Stores the grid's layout.
    ~TFrameBaseGrid() override;

    // Restores the stored layout (after the frame's columns are set up);
    // with "Загружать по умолчанию" on, the stored layout is erased instead.
    virtual void LoadSettings();
    virtual bool IsAutoEdit() const { return false; }
    // The list shown (not owned).
    void SetList(TPDList *List);

    void SetReadOnly(bool Value);
    bool ReadOnly() const { return m_readOnly; }
    // Whole rows are selected, several at a time, and Delete removes all of them.
    void SetMultiRows(bool Value);
    bool MultiRows() const { return m_multiRows; }
    // No column from ColumnIndex (in display order) on is a tab stop.
    bool IsLast(int ColumnIndex) const;
    // The registry key of the stored layout, bound when the frame is first
    // shown or its layout loaded.
    QString StorageKey() const;

    // ---- commands
    void aRefreshExecute();
    void aEditExecute();
    void aInsertExecute(bool Copy);
    void aDeleteExecute();
    // The class information of the current row's object (reference book 6113),
    // for direct members of ADMINISTRATORS.
    void btShowPDClick();
    TPDObject *CurrentObject() const;

    bool AutoCommit = false;
    bool ConfirmDelete = true;
    GridView *DBGrid;
    TPDListDataset *FDataset;
    TDataSetModel *DatasetModel;
    QAction *aRefresh, *aEdit, *aInsert, *aDelete, *aCopy, *aForm;
    QMenu *pmMainMenu;
    // The viewer of the current row ("Подробнее", F3); none in the base.
    std::function<void()> OnForm;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    void updateMenu();
    void setEditing(bool On);
    void storeLayout();
    void bindKey();
    QString m_key;
    bool m_readOnly = false;
    bool m_multiRows = false;
    bool m_keepEditing = false;
};
