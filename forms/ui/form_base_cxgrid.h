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
// window shares. With a ".bookmark" file the sheet tabs are bookmarks
// (list_bookmarks.h).
#include "filter_frame.h"
#include "form_base_db.h"
#include "list_bookmarks.h"
#include "list_core.h"
#include <functional>
#include <memory>

class GridView;
class QAbstractItemModel;
class QAction;
class QMenu;
class QSplitter;
class QTabBar;
class QTimer;
class TpdReportVColumnList;
class VerticalGrid;
class TDataSet;
class TDataSetModel;
class TPDListDataset;
class TSqlListModel;
class GridColumnSet;
class TpdReportBandList;
class TpdReportColumnList;

// Appends a row to an object list's dataset in place, a copy of Source when
// given, and puts the grid on it; the list windows and the editable grid frame
// insert this way.
void AppendListRow(TPDListDataset *Dataset, const TPDObject *Source, GridView *Grid);

class TParamsCxGrid : public TParamsBase
{
public:
    TParamsCxGrid() { MultiSelect = true; }
    QString KeyField;            // the field a chooser returns; several ("ID;Name") give an array a row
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

class TFormBaseCxGrid : public TFormBaseDB, public IBookmarkHost
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseCxGrid)
public:
    TFormBaseCxGrid(QWidget *AOwner, const QString &Section);
    ~TFormBaseCxGrid() override;

    void SetParams(TParamsBase *AParams) override;
    void InitMDI(TpdTree *ATree, const QString &Caption) override;
    bool IgnoreCtrlEnter() const override { return true; }
    // Captions and hints of the commands from the language file.
    void ApplyLangResource() override;

    // ---- virtual operations
    // A double click on a cell: a chooser or dialog takes the row (OK).
    virtual void TableView1CellDblClick();
    virtual QString GetSettingsName() const;
    // Name, value pairs for the list scripts after the window's own.
    virtual void AddScriptVariables(QStringList &List) {}
    virtual QString GetFilterSQL();
    // List = the list class's "where" list of the filter condition.
    virtual void CreateListByFilter();
    // A window with list modes other than 0 and no script makes its list here.
    virtual void CreateListForMode();
    // Refused with the message of the ".ini" file's "Init" section when the
    // user may not see the list; then the list of the window's mode.
    virtual void LoadData();
    virtual void BeforeLoadData() {}
    virtual TpdReportColumnList *GetColumnList();
    // The ".band" list (read once; empty without the file).
    TpdReportBandList *GetBandList();
    // The detail script of a level (from 1): "<mode>_detail.sqlib<level>"
    // (or "ora"), else "<mode>_detail.sql<level>"; empty when neither exists.
    virtual QString GetDetailSQLFile(int Level);
    // Captions and tabs of the detail levels from "Levels.ini" on disk.
    virtual void LoadLevels();
    // The ".vcolumn" list of the vertical record grid (read once).
    virtual TpdReportVColumnList *GetVColumnList();
    // The rows of the vertical record grid ("vgrid.sql"), made on first use.
    TSqlListModel *GetVGridDataset();
    // Runs "vgrid.sql" for the current row (MainID = its "ID").
    void RefreshVGrid();
    // Runs the refresh without a sender: the dataset is read again, the list not rebuilt.
    virtual void RefreshList();
    // False makes the delete command stop after its checks and question.
    virtual bool AllowDelete() { return true; }
    // Moves to the row whose key fields hold Value (letter case ignored, by beginning).
    virtual bool LocateValue(const QString &KeyFields, const QVariant &Value);
    // What a chooser returns (SelectedValues of the list core).
    virtual QVariant GetSelectedValues();
    virtual bool GetMultiSelect() const;
    virtual void SetMultiSelect(bool Value);
    // The user may add records on the window's node.
    virtual bool CanInsert();
    // True makes the row commands check rights and locks without list parameters.
    virtual bool CheckRecordRights() const { return false; }
    // True lets a read-only window in edit mode still edit its rows.
    virtual bool CanEditReadOnly() const { return false; }
    virtual void BeforeDeleteObject(TPDObject *Obj) {}
    virtual void AfterPostRecord() {}
    // Auto-edit (AutoEdit, off in the base): entering the grid starts an
    // edit, leaving it posts the row, and the grid stays editable.
    virtual bool IsAutoEdit() const { return AutoEdit; }
    // Run when an auto-edit window's grid is entered without rows: the new
    // row's object and the object the window edits.
    virtual void GridEntered(TPDObject *RowObject, TPDObject *AEditObject) {}
    // The rights of the user on the current row's owner.
    virtual bool CanEditCurrent();
    // CanInsert, else the message "Нет прав на добавление записи" and false.
    virtual bool CheckCanInsert();
    // The domain class of the rows (the objects of dataset mode).
    virtual const QMetaObject *GetObjectPDClass() const { return FormClass()->GetPDClass(); }
    // Enables the row commands after the current object (object mode only).
    virtual void UpdateActions(TDataSet *Dataset = nullptr);
    // True makes the window ignore stored grid layouts.
    virtual bool IgnoreSavedLayout() const { return false; }
    // Switching sheets saves the old sheet's layout and loads the new one's.
    virtual bool LayoutPerSheet() const { return true; }
    // The read-only look when a read-only window is shown.
    virtual bool UseReadOnlyStyle() const { return true; }
    // The window shows the filter panels of the newer family; the older list
    // window (form_base_dbgrid.h) answers false.
    virtual bool NewerFamily() const { return true; }

    // ---- bookmarks
    // A manager of the window's class; the base manager by default.
    virtual TFormBaseBookmark *CreateBookmarks() { return new TFormBaseBookmark(); }
    // The ".bookmark" file exists.
    virtual bool HasBookmarkFile() const;
    TFormBaseBookmark *Bookmarks() const { return m_bookmarks.get(); }

    // ---- layouts and sheets
    // The current sheet's caption (the first when none is current).
    QString GetLayoutName() const override;
    void SaveLayout(const QString &Sheet) override;
    void LoadLayout(const QString &Sheet) override;
    void NewSheet();
    void RenameSheet();
    void DeleteSheet();
    // The read-only colour of the grid's cells, on or off.
    void SetReadOnlyLook(bool On);

    // ---- list commands
    // The print preview of what the grid shows.
    void PrintExecute();
    // The search dialog over the grid's rows (F7).
    void SearchExecute();
    // Shows or hides the filter row.
    void FilterExecute();
    // The filter frame, or "Поиск не настроен." without one.
    void LikeFindExecute();
    // The selected rows (or the current one) into the exchange database and
    // its archive; AsNew makes them new records there.
    void ExportSelectedToExchange(bool AsNew);
    // The rows of an exchange archive the user chooses, into the window's session.
    void ImportFromExchange();
    // The administrator gives the selected rows another owner.
    void ChangeOwnerExecute();
    // The column settings window (reference book RefBook) of this window's settings.
    void ColumnSettingsExecute(int RefBook);
    // The parameters of the filter panel's file on disk (".filter_control", else ".filter").
    void FilterSettingsExecute();

    // ---- interfaces
    TParamsCxGrid *GetParams() const { return dynamic_cast<TParamsCxGrid *>(Params); }
    QString GetSettingsDir() const;
    // The settings folder on disk, whatever serves the files.
    QString GetSettingsDiskDir() const;
    // The refresh command; FromCommand rebuilds the list (Algorithm of the refresh).
    void RefreshExecute(bool FromCommand);

    // ---- rows
    // Proc(object, Param) for every selected row in the order of the
    // selection, or for the current row. In dataset mode each row's object is
    // loaded by its "ID" (a row deleted meanwhile is skipped) and its
    // condition collected for "GetFilterStrDocIds".
    using TRowProc = std::function<void(TPDObject *Obj, const QVariant &Param)>;
    void ForEachSelected(const QVariant &Param, bool KeepSelection, bool Refresh, const TRowProc &Proc);
    // The FieldName values of the selected rows as whole numbers joined by ", ".
    QString GetSelectedIDs(const QString &FieldName);
    void SetListReadOnly(bool Value);
    bool ListReadOnly() const { return m_listReadOnly; }
    // Add (or, with Copy, copy the current row), edit and delete: the commands.
    void InsertExecute(bool Copy);
    void EditExecute();
    void DeleteExecute();
    // Posts a pending edit of the rows.
    void PostRow();
    // The object of the current row in object mode (null in dataset mode).
    TPDObject *CurrentObject() const;
    // The key values of the selected rows in the order they were selected
    // (Field may name several fields: an array of their values a row).
    QVariantList SelectedKeys(const QString &Field) const;

    // ---- choosing: the window of class Cls shown modally as a chooser
    static bool ShowChooser(const TFormClass *Cls, TParamsCxGrid &Params);
    static bool Choose(const TFormClass *Cls, const QString &KeyField, QVariant &Value,
                       const QString &NewRecordField, const QVariant &NewRecordValue, bool MultiSelect,
                       const QString &Filter, TpdTree *Tree, TDMSession *Session, bool AutoCommit);
    static bool ChooseInMode(const TFormClass *Cls, const QString &KeyField, QVariant &Value, TpdTree *Tree,
                             int ListMode, const QVariant &ModeValue, const QString &Caption, bool ReadOnly,
                             bool MultiSelect, const QString &Filter, TDMSession *Session, bool AutoCommit,
                             QObject *FilterObject);
    static bool ChooseWithSetup(const TFormClass *Cls, const QString &KeyField, QVariant &Value,
                                const std::function<void(QObject *Form)> &OnCreateForm);
    // The reference-book chooser's way in (TFormClass::Choose).
    static bool ChooseFromClass(const TFormClass *Cls, TChooseRequest &Request);
    // The grid's model: the SQL rows in dataset mode, the adapter's in object mode.
    QAbstractItemModel *GridModel() const;

    // ---- IBookmarkHost
    QString BookmarkBase() const override;
    TDMSession *BookmarkSession() const override { return GetSession(); }
    void SetBookmarkTabs(const QStringList &Captions) override;
    int BookmarkTabCount() const override;
    QString BookmarkTabCaption(int Index) const override;
    void SelectBookmarkTab(int Index) override;
    QObject *TakeShownList() override;
    void ShowKeptList(QObject *List) override;
    bool ReloadList() override;
    TObjectID CurrentRowID() const override;
    // Alt with a digit selects a bookmark.
    bool FormKeyDown(QKeyEvent *Event) override;

    int ListMode = 0;
    bool DatasetMode = false;
    bool AutoEdit = false;
    // A ".vcolumn" file exists: the vertical record grid is shown beside the list.
    bool VColumnMode = false;
    bool Ready = false;
    bool ShownOnce = false;
    // Freed with its session when that goes first.
    QPointer<TPDList> List;
    TListCore Core;
    // The filter panel from the ".filter"/".filter_control" file, made at the first show.
    TFilterPanelHost FilterPanel;
    GridView *Grid;
    QSplitter *Splitter;
    VerticalGrid *VGrid;
    QTimer *TimerVGrid;
    TSqlListModel *VGridDataset = nullptr;
    TPDListDataset *FDataset;
    TDataSetModel *DatasetModel;
    TSqlListModel *SqlModel;
    // The detail levels' rows and columns, index = level - 1.
    QList<TSqlListModel *> DetailModels;
    QList<GridColumnSet *> DetailColumns;
    QAction *aRefresh, *aInsert, *aEdit, *aCopy, *aDelete, *aForm, *aSelectAll, *aCancelSel, *aSave;
    QAction *aListNext, *aListPrev;
    QAction *aFilter, *aPrint, *aExport, *aProperties, *aLikeFind, *aExportExchange, *aImportExchange;
    // Search (F7) and sort (F6, no handler in the base), in the menu "Список" with the other list commands.
    QAction *aSearch, *aSort;
    QMenu *pmGridList;
    QMenu *btAdmin, *btTreeAdmin;
    QMenu *pmMainMenu;
    // The viewer of the current row (the "Просмотр" command, F3); none in the base.
    std::function<void()> OnForm;
    QTabBar *ListSet;
    int SheetIndex = 0;
    // Called with the window before its layout is saved.
    std::function<void(TFormBaseCxGrid *)> OnSaveConfig;
    // What a chooser with a key field and multi-select returns, instead of the
    // window's own selection (a companion that keeps a selection across loads).
    std::function<QVariant()> OnGetSelectedValues;
    // While set (normally) the delete command asks before deleting.
    bool ConfirmDelete = true;
    // A row of a window of the task tree may be dragged out of the grid (onto
    // a node of the tree), carrying the name of the window's child frame; a
    // window with drags of its own switches it off.
    bool RowDragEnabled = true;
    static inline const QString RowDragMime = QStringLiteral("application/x-veltra-list-row");
    // Sees the window's keys before its own handling; true consumes the key.
    // A companion that installs its own calls the one it found.
    std::function<bool(QKeyEvent *Event)> OnKeyDown;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    // The class name that names the user's grid folder.
    QString LayoutClassName() const;
    void SetupSheets();
    void ReadSheets();
    void WriteSheets();
    void ListSetChange(int NewIndex);
    void SetupCommands();
    void SetupVGrid();
    // Binds the vertical record grid when the window has one and its script exists.
    void BindVGrid();
    // The administrator and transfer menus for whom they are meant.
    void ShowAdminMenus();
    // The ".column" list's columns in dataset mode (once, at the first load).
    void BuildGridColumns();
    // A level under the main rows for every detail script, numbered without gaps.
    void CreateDetailLevels();
    // The columns of view View: 0 the main view, n the view of detail level n; null when none.
    GridColumnSet *ViewColumns(int View) const;
    // Fills the core from the window and its parameters before a load.
    void PrepareCore();
    // The window's ".ini" settings file (sections "Init" and "Grid").
    QString IniFile() const;
    // The first load of a shown window. A list that cannot be read closes
    // its window and shows why (nothing for a silent abort): false.
    bool LoadShownList();
    // The commands check rights and locks (list parameters or CheckRecordRights).
    bool WithChecks() const { return GetParams() || CheckRecordRights(); }
    bool AutoCommit() const { return GetParams() && GetParams()->AutoCommit; }
    // Dataset mode: the object of the row's "ID" (null when it is gone).
    TPDObject *RowObject(int SourceRow, QObject *Keeper);
    // The source rows to work on: the selected ones in order, else the current one.
    QList<int> RowsToProcess() const;
    void SetRowEditing(bool On);
    // The focus came into the grid from elsewhere in the window, or left it.
    void GridEnter();
    void GridExit();
    // The line under the list follows the load of SqlModel (made anew by the bookmarks).
    void FollowLoad();

private:
    std::unique_ptr<TParamsCxGridMDI> m_ownParams;
    std::unique_ptr<TFormBaseBookmark> m_bookmarks;
    TpdReportColumnList *m_columnList = nullptr;
    std::unique_ptr<TpdReportBandList> m_bandList;
    std::unique_ptr<TpdReportVColumnList> m_vcolumnList;
    bool m_columnsBuilt = false;
    bool m_listReadOnly = false;
    bool m_fitAfterLoad = false; // the columns wait for the first rows to be fitted
    bool m_closingUnloaded = false; // the list could not be read: the window is closing
    QString m_sheet; // the sheet whose layout the grid shows
    QColor m_plainContent;
};

// The rows of the vertical record grid: a category "Описание" first, then a
// category for every entry whose Group is 1 and a row for every other entry.
void BuildVGridRows(VerticalGrid *Grid, TpdReportVColumnList *VColumnList);

// Export of what the grid shows into a file the user chooses (its kind by its
// extension: Excel, HTML, text or XML), only the selected rows when the user
// says so; offers to open it. The file written; empty when cancelled. The
// dialog opens in the folder of the user's last export, at first in the
// user's documents.
QString ExportGrid(QWidget *Window, GridView *Grid);

// The bands and columns of a grid from a ".column" list, with the band
// list's hidden bands: ViewColumns gives the columns of a view (0 the main
// one, n detail level n; null skips the row). Columns only for
// administrators are left out unless MayAdmin.
void BuildColumnsFromList(GridView *Grid, TpdReportColumnList *List, TpdReportBandList *Bands, bool MayAdmin,
                          const std::function<GridColumnSet *(int View)> &ViewColumns);

// Object mode with a ".column" file: the designed columns bound to its
// fields take its captions and hide as it says.
void ApplyColumnCaptions(GridView *Grid, TpdReportColumnList *ColumnList);

// The grid's layout into the user's file of sheet Name of the window class
// (or FileName); a failure is told by a tray balloon.
void SaveGridLayout(GridView *Grid, const QString &FormClassName, const QString &Name,
                    const QString &FileName = QString());
// The user's stored layouts of the window class belong to one revision of
// it: under another revision they are deleted (the sheets themselves stay),
// so that the window starts from its designed layout again.
void DropLayoutsOfOtherRevision(const QString &FormClassName, const QString &Revision);
// Restores the layout: column widths fit their contents when there is no
// file, stored layouts are off or IgnoreSaved; a file that cannot be read is
// deleted and the defaults shown. True when a layout was applied.
bool RestoreGridLayout(GridView *Grid, const QString &FileName, const QString &FormClassName, const QString &Name,
                       bool IgnoreSaved);

// A checked item of the list's popup menu, "btRefresh": while it is set the
// window reads its list again whenever it is activated.
QAction *AddRefreshOnActivation(TFormBaseCxGrid *Form, const QString &Caption);
