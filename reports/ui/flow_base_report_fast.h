#pragma once
// TFormBaseReportFast, the base of the reports whose data come from a report
// script and whose layout is a template, both found by the report's class
// name C (flow_report_files.h): the script C\C.sql<ib|ora> with the template
// C\C.frf, else C.sql with C.frf. The script's "Result" is the SQL text, run
// through the mapper of the window's domain class; the template previews
// over its rows (dataset "frDBDataSet"). Descendants add their settings on
// "Настройка" and hand them to the script in AddScriptVariables; values the
// SQL names as ":Name" are bound, never written into the text.
#include "form_base_report.h"
#include <memory>

class QAction;
class QTabWidget;
class TfrxDataSource;
class TfrxPreviewForm;
class TfrxReport;
class TSqlListModel;

class TFormBaseReportFast : public TFormBaseReportBase
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseReportFast)
public:
    enum Page { pgSetting = 0, pgFastReport = 1 };

    TFormBaseReportFast(QWidget *AOwner, const QString &Section);
    ~TFormBaseReportFast() override;

    static QString GetRevision() { return TFormBaseReportBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // Opens the class's window for the documents Ids (only Ids, Modal,
    // TemplateFile and Mode are used).
    static void RunReportOf(const TFormClass *Class, const QVariant &Ids, bool Modal, TpdTree *Tree,
                            const QString &TemplateFile, int Mode, const QVariant &AddData, const QString &Key,
                            const QString &Info, const QString &Extra1, const QString &Extra2);

    // ---- virtual operations
    // Runs the report script and opens its SQL.
    virtual void RefreshData();
    // Whether the user may leave the settings page: the period check when
    // the report takes one; false in any case.
    virtual bool CheckSettings();
    // Declares the descendant's variables on the script before it compiles.
    virtual void AddScriptVariables(TfsScript &Script) {}

    // "Обновить": the data again, and the template page shown again.
    void Refresh();
    void SetPage(int Index);

    QVariant DocIds;
    QString TemplateFileName;
    bool TemplateLoaded = false;

    QTabWidget *PageControl;
    QWidget *TabSheetSetting, *TabSheetFastReport;
    TfrxPreviewForm *frPreview;
    std::unique_ptr<TfrxReport> frReport;
    std::unique_ptr<TfsScript> fsScript;
    // The rows of the script's SQL, and the template's dataset over them.
    TSqlListModel *Rows;
    std::shared_ptr<TfrxDataSource> frDBDataSet;
    QAction *ActRefresh, *ActionPageUp, *ActionPageDown, *ToolButton10;

protected:
    void FormShow() override;
    void PageControlChange(int Index);
    void ShowPrintedForm();
    // Loads the template (from the packed store while it serves the files);
    // false when the file does not exist.
    bool LoadTemplate(const QString &Name);

private:
    int m_page = 0;
    bool m_changingPage = false;
    bool m_shown = false;
};
