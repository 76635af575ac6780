#pragma once
// TFormBaseReport, the base of the report and print forms that show a list
// of domain objects: the page "Настройка" (the descendant's settings), the
// page "Отчет" (a grid over the list with a title and named sheets, each
// sheet keeping its own grid, title and print layout), the page "Типовой
// отчет" (a template over the list, dataset "frDBDataSet") and the page
// "График" (a chart the descendant fills, shown a page at a time).
//
// Opened from a task-tree node the window starts on its settings and builds
// its list (GetListFilter over its domain class) the first time an output
// page is shown; opened for documents (RunReport, ShowReportForm) it builds
// the list with FillPrintList and shows the template.
//
//   class TFormActPrint : public TFormBaseReport {
//       Q_OBJECT
//       VELTRA_FORM(TFormActPrint)
//   public:
//       using TFormBaseReport::TFormBaseReport;
//       static const QMetaObject *GetPDClass() { return &TpdAct::staticMetaObject; }
//       static const QMetaObject *GetPDListClass() { return &TpdActList::staticMetaObject; }
//       static QString GetRevision() { return TFormBaseReport::GetRevision() + "$Revision:1.0$"; }
//       void FillPrintList() override;   // ReportList from DocIds
//       int GetReportPages() override { return 4; }
//   };
//   RegisterReportForm(TFormClassOf<TFormActPrint>(), QString());
#include "form_base_report.h"
#include <QPageLayout>
#include <QPointer>
#include "fw_pd_list.h"
#include <memory>

class GridView;
class QAction;
class QChartView;
class QLabel;
class QPlainTextEdit;
class QTabBar;
class TReportChartPage;
class TReportGridCommands;
class TReportSheets;
class QTabWidget;
class QToolBar;
class QToolButton;
class TDataSetModel;
class TfrxDataSource;
class TfrxPreviewForm;
class TfrxReport;
class TPDList;
class TPDListDataset;

// Registers a report or print-form class in the report-class registry
// (a class name registered already raises "Класс <name> уже зарегистрирован").
void RegisterReportForm(const TFormClass *ReportClass, const QString &Caption);
// Shows a print form for documents: the window of ReportClass with the
// section "DEF", RunMode Mode, DocIds and Tree (may be null), its settings
// and grid pages hidden, modally; freed afterwards.
void ShowReportForm(const TFormClass *ReportClass, int Mode, const QVariant &DocIds, TpdTree *Tree);

// A list the window owns while its session lives: the session frees the
// lists it owns when it closes, which may come before the window goes.
class TReportListHolder
{
public:
    TReportListHolder() = default;
    TReportListHolder(const TReportListHolder &) = delete;
    TReportListHolder &operator=(const TReportListHolder &) = delete;
    ~TReportListHolder() { reset(); }
    void reset(TPDList *List = nullptr);
    TPDList *get() const { return m_list.data(); }
    TPDList *operator->() const { return m_list.data(); }
    explicit operator bool() const { return !m_list.isNull(); }

private:
    QPointer<TPDList> m_list;
};

class TFormBaseReport : public TFormBaseReportBase
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseReport)
public:
    enum Page { pgSetting = 0, pgReport = 1, pgFastReport = 2, pgChart = 3 };

    TFormBaseReport(QWidget *AOwner, const QString &Section);
    ~TFormBaseReport() override;

    // "0", not the inherited chain: descendants append their own revision.
    static QString GetRevision() { return QStringLiteral("0"); }

    // ---- run entries of a print form for documents, for the class that is
    // run (the order of the arguments is the callers' contract; only Ids,
    // Modal, TemplateFile and Mode are used).
    static void RunReportOf(const TFormClass *Class, const QVariant &Ids, bool Modal, TpdTree *Tree,
                            const QString &TemplateFile, int Mode, const QVariant &AddData, const QString &Key,
                            const QString &Info, const QString &Extra1, const QString &Extra2);
    static void RunReportExOf(const TFormClass *Class, const QVariant &Ids, bool Modal, TpdTree *Tree,
                              const QString &TemplateFile, int Mode, const QVariant &AddData, int Number,
                              const QString &Key, const QString &Info, const QString &Extra1, const QString &Extra2);

    // ---- virtual operations
    // The SQL condition of the list opened from the task tree; empty: every row.
    virtual void GetListFilter(QString &Filter) {}
    // Builds ReportList again: by GetListFilter in list mode (RunMode 0),
    // by FillPrintList otherwise.
    virtual void RefreshData();
    // Builds ReportList for RunMode and DocIds; every print form implements it.
    virtual void FillPrintList();
    // Whether the user may leave the settings page. The base checks the
    // period when the report takes one, and answers false in any case.
    virtual bool CheckSettings();
    // The output pages: 2 the grid, 4 the template, 8 the chart.
    virtual int GetReportPages() { return 2; }
    // The value of the title macro "[Name]"; empty by default.
    virtual void GetTitleMacro(const QString &Name, QString &Value) {}
    // Brings the chart page up to date: the page label and the paging buttons.
    virtual void RefreshChart();

    void SaveLayout(const QString &Sheet) override;
    void LoadLayout(const QString &Sheet) override;

    // ---- title
    void SetTitle(const QString &Text);
    // TitleTemplate with each "[name]" replaced by its macro's value (the
    // same name in any letter case has the same value); values are not
    // searched for macros again.
    QString ExpandTitle() const;
    // Starts ("Изменить заголовок" on) or ends editing the title's template.
    void SetTitleEditing(bool On);

    // ---- sheets
    // Switches to the sheet list of another set (descendants pass their
    // mode): the current list is saved, the other one loaded.
    void SelectSheetSet(const QString &Name);
    void NewSheet();
    void RenameSheet();
    void DeleteSheet();

    // Shows page Index, or shows or hides it, without asking CheckSettings
    // (the program's own changes).
    void SetPage(int Index);
    void SetPageVisible(int Index, bool Visible);
    // Hides the pages GetReportPages does not name.
    void ApplyReportPages();

    // The grid page's commands.
    void Refresh();
    void SaveToFile();
    void ShowPD();
    // Prints every chart page in turn.
    void PrintChart();

    // ---- state
    QVariant DocIds;
    TReportListHolder ReportList;
    QString DefaultTitle, TitleTemplate;
    bool TemplateLoaded = false;
    // The template file loaded (the designer saves there).
    QString TemplateFileName;

    // ---- components
    QTabWidget *PageControl;
    QWidget *TabSheetSetting, *TabSheetReport, *TabSheetFastReport;
    TReportChartPage *TabSheetChart;
    QToolBar *ReportBar;
    QWidget *PanelTitle;
    QPlainTextEdit *MemoPanel1;
    GridView *DBGrid;
    QTabBar *ListSet;
    TReportSheets *Sheets;
    TReportGridCommands *GridCommands;
    TPDListDataset *FDataset;
    TDataSetModel *DataSource;
    std::shared_ptr<TfrxDataSource> frDBDataSet;
    std::unique_ptr<TfrxReport> frReport;
    TfrxPreviewForm *frPreview;
    QAction *ActPreview, *ActFilter, *ActRefresh, *ActSave, *ActPageSetup, *ActPrintSetup, *ActionBestFit,
        *ActFullCollaps, *ActFullExpand, *ToolButtonGrouping, *ToolButtonFooter, *pmShowPD, *pmMemoEdit, *mpDefault, *ActionPageUp, *ActionPageDown,
        *ToolButton10;

protected:
    void FormShow() override;
    void FormClose() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

    // A page change: leaving the grid saves its layout; leaving the settings
    // page asks CheckSettings when the user caused the change (a refusal
    // brings the settings back); then the data are built when needed and the
    // page is shown.
    void PageControlChange(int Index);

    // Loads the template "<reports folder>\<class>.frf", else "<class>.frf".
    void LoadDefaultTemplate();
    // Prepares the template over the list and shows it.
    void ShowPrintedForm();

private:
    void buildPages();
    void buildActions();
    void ensureColumns();

    int m_page = 0;
    bool m_titleEditing = false;
    bool m_changingPage = false;
    bool m_shown = false;
};
