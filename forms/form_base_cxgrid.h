#pragma once
// TFormBaseCxGrid, the list window over the grid that most reference books,
// journals and document lists derive from. It shows the records of one
// domain class in one of two modes, fixed per window class by its settings
// files:
//  - object mode: a TPDList through the dataset adapter (FDataset); the
//    columns are the window's own;
//  - dataset mode (a ".column" file exists): the rows of the list-mode
//    script "<mode>.sql" of the settings folder, read page by page
//    (TSqlListModel), with the columns built from the ".column" list.
// The WHERE condition, the script variables and the checks of the row
// commands come from the list core (list_core.h), which the older list
// window shares.
#include "form_base_db.h"
#include "list_core.h"
#include <functional>

class GridView;
class QAction;
class TDataSetModel;
class TPDListDataset;
class TSqlListModel;
class TpdReportColumnList;

class TParamsCxGrid : public TParamsBase
{
public:
    TParamsCxGrid() { MultiSelect = true; }
    QString KeyField;            // the column a chooser returns
    QVariant Value;              // the preselected key on entry
    QString NewRecordField;
    QVariant NewRecordValue = QString();
    QVariant ModeValue;          // "Filter" of the list-mode script
    QString Filter;              // an extra SQL condition
    TpdTree *Tree = nullptr;
    int ListMode = -100;         // -100 keeps the window's own mode
    bool AutoCommit = true;
    QString Caption;
    bool ReadOnly = false;
    std::function<void(QObject *Form)> OnCreateForm;
    QVariant Result;
    QObject *FilterObject = nullptr;
    void RefreshForm() override;
};

// The parameters a window made for itself when opened from the task tree; the window owns them.
class TParamsCxGridMDI : public TParamsCxGrid
{
};

class TFormBaseCxGrid : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseCxGrid)
public:
    TFormBaseCxGrid(QWidget *AOwner, const QString &Section);
    ~TFormBaseCxGrid() override;

    void SetParams(TParamsBase *AParams) override;
    void InitMDI(TpdTree *ATree, const QString &Caption) override;
    bool IgnoreCtrlEnter() const override { return true; }

    // ---- virtual operations
    virtual QString GetSettingsName() const;
    // Name, value pairs for the list scripts after the window's own.
    virtual void AddScriptVariables(QStringList &List) {}
    virtual QString GetFilterSQL();
    // List = the list class's "where" list of the filter condition.
    virtual void CreateListByFilter();
    // A window with list modes other than 0 and no script makes its list here.
    virtual void CreateListForMode();
    virtual void LoadData();
    virtual void BeforeLoadData() {}
    virtual TpdReportColumnList *GetColumnList();
    // Runs the refresh without a sender: the dataset is read again, the list not rebuilt.
    virtual void RefreshList();

    // ---- interfaces
    TParamsCxGrid *GetParams() const { return dynamic_cast<TParamsCxGrid *>(Params); }
    QString GetSettingsDir() const;
    // The refresh command; FromCommand rebuilds the list (Algorithm of the refresh).
    void RefreshExecute(bool FromCommand);
    // The grid's model: the SQL rows in dataset mode, the adapter's in object mode.
    QAbstractItemModel *GridModel() const;

    int ListMode = 0;
    bool DatasetMode = false;
    bool Ready = false;
    bool ShownOnce = false;
    TPDList *List = nullptr;
    TListCore Core;
    GridView *Grid;
    TPDListDataset *FDataset;
    TDataSetModel *DatasetModel;
    TSqlListModel *SqlModel;
    QAction *aRefresh;

protected:
    void FormShow() override;
    // The ".column" list's columns in dataset mode (once, at the first load).
    void BuildGridColumns();
    // Fills the core from the window and its parameters before a load.
    void PrepareCore();

private:
    std::unique_ptr<TParamsCxGridMDI> m_ownParams;
    TpdReportColumnList *m_columnList = nullptr;
    bool m_columnsBuilt = false;
};
