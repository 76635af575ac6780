#pragma once
// TFormBaseReportPattern, the pattern report that needs no code: its
// parameters are the lines of the report's ".info" file, edited in a
// vertical grid on the page "Настройка". Their values reach the query
// scripts as script variables (and the SQL as bound parameters where a
// script names them as ":NAME"), the printed form as the report values
// "PARAM_<NameEng>" (and the engine's "param_<NameEng>"), and the archive
// record as its filter text and Info1..Info3. The values are kept per user
// in "Settings.list" of the report's form folder.
//
// The shell opens it for a report node whose window class is not
// registered; the print launcher for a print entry named "-<code>".
#include "filter_params.h"
#include "flow_base_report_pattern_int.h"

class QLabel;
class TFilterParamGrid;
struct TParamRowStyle;

class TFormBaseReportPattern : public TFormBaseReportPatternInt
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseReportPattern)
public:
    TFormBaseReportPattern(QWidget *AOwner, const QString &Section);
    ~TFormBaseReportPattern() override;

    void PrepareReport() override;
    void AddSystemVariables(TfsScript &Script) override;
    void SetPrintVariables() override;
    void FillArchiveRecord(TpdReports *Record) override;

    // The parameters of the ".info" file (empty without one).
    TFilterParams &Params() { return m_params; }
    // Whether every required parameter has a value; with ShowMessage the
    // first empty one is focused and named in a balloon.
    bool CheckRequiredParams(bool ShowMessage);
    // The user's "Settings.list" of this report.
    QString ValuesFile();

    TFilterParamGrid *VGridSettings;
    QLabel *cxFilterResultPanel;

protected:
    void FormClose() override;
    bool PageChanging(int From, int To) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void buildParams();
    void refreshFilterPanel();
    static TParamRowStyle rowStyle();
    static TParamRowStyle errorStyle();
    static TParamRowStyle categoryStyle();

    TFilterParams m_params;
    bool m_built = false;
    bool m_loaded = false;
    bool m_checking = false;
    int m_checks = 0; // checks that showed their message
};
