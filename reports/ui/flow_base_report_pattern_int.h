#pragma once
// TFormBaseReportPatternInt, the report whose whole definition lies outside
// the code: a record of the report list and the files of its folder (query
// scripts, titles, templates; flow_report_files.h). The window finds its
// record by its task-tree node (the record whose identifier is the node's
// number with the sign turned) or by a report code, runs the master and
// detail queries with the system variables, and shows the rows on the page
// "Отчет" (a grid with the detail level "Описание") and the printed form on
// "Типовой отчет" (the template over the datasets "SQLDataset",
// "SQLDataset<n>", "SQLDatasetDetail", "SQLDatasetDetail<n>").
//
// The first page "Настройка" carries the settings of descendants; the
// queries run the first time an output page is shown, and again after a
// setting changed (MarkChanged) or on "Обновить" (Ctrl+R).
#include "form_base_report.h"
#include <QDateTime>
#include <QStringList>
#include <functional>
#include <memory>

class GridView;
class PivotChartView;
class PivotGridView;
class TpdReportColumnList;
class GridColumnSet;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QTextBrowser;
class TpdReports;
class QSyntaxHighlighter;
class QTabBar;
class QTabWidget;
class QTableWidget;
class TReportChartPage;
class TReportGridCommands;
class TReportSheets;
class QMenu;
class QToolBar;
class TfrxDataSource;
class TfrxPreviewForm;
class TfrxReport;
class TpdReportInfo;
class TpdReportInfoList;
class TPatternReportFiles;
class TSqlListModel;

class TFormBaseReportPatternInt : public TFormBaseReportBase
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseReportPatternInt)
public:
    TFormBaseReportPatternInt(QWidget *AOwner, const QString &Section);
    ~TFormBaseReportPatternInt() override;

    static QString GetRevision() { return TFormBaseReportBase::GetRevision() + QStringLiteral("$Revision:1.30$"); }

    // ---- run entries of the class that is run (the order of the arguments
    // is the callers' contract)
    // Opens the window for the documents DocIds: modal with the section
    // "DEF", else as a child window of the main window.
    static void RunReportOf(const TFormClass *Class, const QVariant &DocIds, bool Modal, TpdTree *Tree, const QString &ReportCode, int ReportMode,
                          const QVariant &PrintParams, const QString &TemplateSuffix, const QString &FilterName,
                          const QString &FileSuffix, const QString &TemplateFile);
    // Runs the report without showing it and prints it (PrintMode 0 and any
    // mode not below), or exports it through the PDF filter (1), the
    // spreadsheet filter (2).
    static void RunReportExOf(const TFormClass *Class, const QVariant &DocIds, bool Unused, TpdTree *Tree, const QString &ReportCode,
                            int ReportMode, const QVariant &PrintParams, int PrintMode, const QString &TemplateSuffix,
                            const QString &FilterName, const QString &FileSuffix, const QString &TemplateFile);
    // Runs the report without showing it and exports it as Folder\FileName.pdf
    // (asking for the file first when ShowDialog).
    static void RunReportForNodeOf(const TFormClass *Class, const QVariant &DocIds, bool Unused, TpdTree *Tree, const QString &ReportCode,
                                 int ReportMode, const QVariant &PrintParams, int Unused2,
                                 const QString &TemplateSuffix, const QString &FilterName, const QString &FileSuffix,
                                 const QString &TemplateFile, bool ShowDialog, const QString &Folder,
                                 const QString &FileName);

    // ---- virtual operations
    // The report list, read on first use.
    virtual TpdReportInfoList *GetReportInfoList();
    // Caption, query datasets, grid columns.
    virtual void PrepareReport();
    // The system variables of the query and title scripts (below).
    virtual void AddSystemVariables(TfsScript &Script);
    // The report variables of the printed form, made again before each script runs.
    virtual void SetPrintVariables();
    // Runs a script file of the report; its "Result" as text.
    virtual QString RunScriptFile(const QString &FileName);
    // The variables fetched from the web page's GET address (below).
    virtual void AddWebVariables(TfsScript &Script);
    // Report-specific fields of an archive record before it is saved.
    virtual void FillArchiveRecord(TpdReports *Record) { (void)Record; }

    // ---- the archive of prepared reports (REPORTS_FOLDER_SAVE)
    // Before a print, export or mail: the prepared report goes to the
    // archive folder with a row naming the operation; nothing when no folder is set.
    void SaveToArchive(const QString &Oper);
    // "В папку": the row is described in the dialog "Отчет" first; a
    // cancelled dialog leaves neither row nor file.
    void btSaveRepClick();
    // "<FormName>_yyyy_mm_dd_hh_nn_ss.fp3"
    static QString ArchiveFileName(const QString &FormName, const QDateTime &At);
    // The moment an archive file is named after (the clock; tests set it).
    static std::function<QDateTime()> ArchiveClock;
    // The name of the variable that holds the client's mail address
    // ("Client" + /root/org/Email of PrintReport.xml), set by SetPrintVariables.
    static QString ClientEmailVariable;

    // The report's record: found once; null when the report is not
    // configured (the balloon has been shown then).
    TpdReportInfo *GetReportInfo();
    // The output pages of the record: 2 the grid, 4 the printed form.
    int GetOutputs();
    // Runs every query and shows the active output page. False when a
    // query failed or was cancelled (the failure has been shown).
    bool Refresh();
    // The help address of the output pages: the root's help address, the
    // form name (or the report's name) and the page's file.
    QString GetHelpURL() const override;

    // ---- state
    QString ReportCode;
    QVariant DocIds;
    QString TemplateFile, TemplateSuffix, FilterName, FileSuffix;
    // The paths of the queries in the order they were prepared: master 0,
    // detail 0, the numbered masters, the numbered details.
    QStringList QueryFiles;
    QList<TSqlListModel *> MasterDatasets, DetailDatasets;

    // ---- the page "Браузер": the rows of master query 1 as XML
    // (flow_report_xml.h) written to P.xml, or with Transform the HTML that
    // the report folder's "style.xsl" makes of it in P.html, and shown.
    // Nothing happens when master query 1 has no rows.
    void WriteReportXml(bool Transform);
    // While "На дату" is checked: the GET address's "date" parameter becomes the date.
    void edDateChange();
    // "Получить": the queries of the report's outputs run again.
    void tbGetClick();
    // "Отправить": the shown document goes to the POST address.
    void tbPostClick();
    void ToolButtonSaveWebClick();
    // Saves the shown document as an XML document under FileName; nothing
    // when no document is shown.
    void SaveBrowserDocument(const QString &FileName);
    // The file the browser shows; empty when none.
    QString BrowserDocument;

    // ---- the page "Редактирование запросов" (developer mode)
    // Loads the query of the chosen "Датасет" (asking first when the text
    // was changed); false when the user cancelled.
    bool SwitchEditorQuery(int Index);
    void ToolButtonSaveScriptClick();
    void ToolButtonSaveAsClick();
    void ToolButtonAddClick();
    // Compiles the editor's text: "Compiled" or the error in the status line
    // (the caret goes to a "line:column" position); true when it compiled.
    bool ToolButtonCompileClick();
    // Runs the chosen query with the editor's text and shows its rows.
    void ToolButtonRunClick();
    bool ScriptChanged = false;

    // "Сохранить" on the grid page: Excel, HTML, XML or text ("|a\tb|" lines)
    // by the chosen name's extension, then "Открыть файл ?".
    void SaveGridToFile();
    QAction *ActSave;

    // ---- the grid page's sheets, commands and the rows' documents
    // A sheet's grid layout lies in the user's form folder
    // (FORM_FOLDER\Form\<user>\<FormName>\<sheet>.grid); its page setup in
    // the window's storage under "Config\<sheet>".
    void SaveLayout(const QString &Sheet) override;
    void LoadLayout(const QString &Sheet) override;
    // The row's document (columns DOC_ID and FLOW_PROC_IN_ID, both set) in
    // the dialog of its process: for viewing, or for editing.
    void OpenRowDocument(bool Edit);
    // The administrator's settings of the report's columns and bands.
    void ColumnSettingsExecute();
    void BandSettingsExecute();
    QTabBar *ListSet;
    TReportSheets *Sheets;

    // ---- the pages "График" (the series are the descendants') and "Excel"
    // (the grid exported as a workbook to <reports folder>\<FolderName>\<FormName>
    // on disk and shown read-only from that file)
    void RefreshChart();
    void RefreshSpreadsheet();
    // "Сохранить" on the spreadsheet page: the workbook under a name the user chooses, then "Открыть файл ?".
    void SaveSpreadsheet();
    // The workbook the spreadsheet page shows; empty before its first refresh.
    QString SpreadsheetFile;
    TReportChartPage *TabSheetChart;
    QWidget *TabSheetDbf;
    QTableWidget *Spreadsheet;
    QLabel *SpreadsheetStatus;
    QAction *tbSaveExcel;
    TReportGridCommands *GridCommands;
    QAction *aShowDoc, *aEditDoc, *pmColumnsSettings, *pmBands;
    QMenu *pmAdmin;

    // ---- the page "Анализ": a pivot over master query 0, with its chart below
    // when the report has the chart bit too
    // The columns of F + (FormSettings or FormName) + ".column", by Num; read once.
    TpdReportColumnList *GetColumnList();
    // The pivot's fields from the columns marked AddToPivot.
    void SetupPivotFields();
    QWidget *TabSheetPivot;
    QLabel *PivotTitle;
    PivotGridView *cxPivot;
    PivotChartView *PivotChart;

    // ---- mail: the printed form as an attachment from the chosen sender
    void tbEmailClick();

    // ---- components
    QTabWidget *PageControl;
    QWidget *TabSheetSetting, *TabSheetReport, *TabSheetFastReport;
    QToolBar *ReportBar;
    QPlainTextEdit *MemoTitle;
    GridView *cxGrid;
    TfrxPreviewForm *frPreview;
    std::unique_ptr<TfrxReport> frReport;
    QAction *ActRefresh, *ActionPageUp, *ActionPageDown;
    QWidget *TabSheetWeb;
    QTextBrowser *WebBrowser;
    QCheckBox *cbOnDate;
    QDateEdit *edDate;
    QLineEdit *edGet, *edPost;
    QAction *ToolButtonSaveWeb, *ToolButtonPrintWeb, *ToolButtonHtml, *tbGet, *tbPost;
    QWidget *TabSheetEditor;
    QPlainTextEdit *fsSyntaxMemo1;
    QTabWidget *EditorPages;
    QTableView *ResultGrid;
    // The properties "Датасет", "Путь" and "Стиль скрипта".
    QComboBox *cbDataset, *cbScriptStyle;
    QLineEdit *edPath;
    QLabel *EditorStatus;
    QAction *ToolButtonSaveScript, *ToolButtonSaveAs, *ToolButtonAdd, *ToolButtonCompile, *ToolButtonRun;
    QComboBox *cbMailFrom;
    QAction *tbEmail;
    QAction *tbExcel, *tbPdf, *tbJpeg, *btSaveRep;

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *Event) override;
    void FormClose() override;
    // Whether the user may leave page From for page To; a refusal keeps From.
    virtual bool PageChanging(int From, int To) { (void)From; (void)To; return true; }

    // Runs master or detail query Number: the script gives the SQL, which
    // runs on the report session into the query's dataset. A missing detail
    // file hides the level "Описание" and runs nothing. FromEditor runs the
    // query editor's text in place of the file.
    void RunQuery(bool Detail, int Number, bool FromEditor = false);
    // The files of the report (after GetReportInfo found it).
    const TPatternReportFiles &Files();
    // Loads the template of the printed form; false when there is none
    // (MissingTemplate then names the last path looked for).
    bool LoadTemplate();
    QString MissingTemplate;
    // The red "FILE NOT FOUND:" text on the pages of a shown window without template.
    void ShowTemplateMissing();
    // Prepares the printed form from the datasets and shows it.
    void ShowPrintedForm();
    // The column file of the grid: F + (FormSettings or FormName) + ".column".
    QString ColumnFile();

private:
    void PageControlChange(int Index);
    void createWebPage();
    void createEditorPage();
    void createMailBox();
    void createSaveActions();
    void createGridPage();
    void createChartAndSheetPages();
    // The row of the grid's current record and the value of a field there; 0 without one.
    qint64 rowValue(const QString &Field) const;
    // Archives with Oper, then exports the prepared report through the filter of Extension.
    void exportWithArchive(const QString &Extension, const QString &Oper);
    // The client's category from PrintReport.xml (only with master queries).
    void setClientVariables();
    // The editor's query: detail or master and its number, by position in QueryFiles.
    bool editorQuery(bool &Detail, int &Number) const;
    void loadEditorFile(int Index);
    void fillEditorDatasets();
    void buildColumns(GridColumnSet *Columns, TSqlListModel *Model);
    void showTitle();
    void prepareQuery(bool Detail, int Number, const QString &File);
    // Refresh without the page work (the hidden runs): false on failure.
    bool runQueries();
    static std::unique_ptr<TFormBaseReportPatternInt> hiddenRun(const TFormClass *Class, const QVariant &DocIds, TpdTree *Tree,
                                                               const QString &ReportCode, int ReportMode,
                                                               const QVariant &PrintParams,
                                                               const QString &TemplateSuffix,
                                                               const QString &FilterName, const QString &FileSuffix,
                                                               const QString &TemplateFile);

    std::unique_ptr<TpdReportInfoList> m_list;
    std::unique_ptr<TpdReportColumnList> m_columns;
    bool m_pivotReady = false;
    bool m_listColumns = false;
    TpdReportInfo *m_info = nullptr;
    bool m_infoLooked = false;
    int m_outputs = 0;
    std::unique_ptr<TPatternReportFiles> m_files;
    std::unique_ptr<TfsScript> m_script;
    std::unique_ptr<GridColumnSet> m_detailColumns;
    QList<std::shared_ptr<TfrxDataSource>> m_sources;
    bool m_prepared = false;
    bool m_templateLoaded = false;
    bool m_refreshing = false;
    int m_page = 0;
    QStringList m_editorNames;
    int m_editorIndex = -1;
    QSyntaxHighlighter *m_highlighter = nullptr;
};
