#pragma once
// TFormBaseReportBase, the common ancestor of the report and print-form
// windows: the sessions a report works and reads in, the check of a date
// period, and the values and functions every band report template may use
// (own organisation, head, chief accountant, work date, amounts in words,
// month names). The report kinds derive from it and implement the run
// entries a report class is opened by for given documents (static
// RunReport, RunReportEx, RunReportForNode; see TRunReportProc in
// form_registry.h), registered with RegisterReportClass:
//
//   class TFormInvoicePrint : public TFormBaseReportBase {
//       Q_OBJECT
//       VELTRA_FORM(TFormInvoicePrint)
//   public:
//       static void RunReport(const QVariant &Ids, bool Modal, TpdTree *Tree, const QString &FilePath, int Mode,
//                             const QVariant &AddData, const QString &Key, const QString &Info,
//                             const QString &Extra1, const QString &Extra2);
//   };
//   RegisterReportClass(TFormClassOf<TFormInvoicePrint>(), QString());
#include "form_base.h"
#include "fw_types.h"
#include <memory>

class TDMSession;
class TfrxReport;
class TfsScript;

class TFormBaseReportBase : public TFormBase
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseReportBase)
public:
    TFormBaseReportBase(QWidget *AOwner, const QString &Section);
    ~TFormBaseReportBase() override;

    // ---- virtual operations
    // The report takes a date period.
    virtual bool UsesPeriod() const { return false; }
    virtual TDateTime GetDateFrom() const { return 0; }
    virtual TDateTime GetDateTo() const { return 0; }
    // The condition on the owners of the rows the logged-in user may see on the window's node.
    virtual void GetTreeFilter(QString &SQL);
    // A setting changed: the report is built again before it is shown next.
    virtual void MarkChanged() { Changed = true; }

    // The session of the window, and the one its queries read; the main session when none is set.
    TDMSession *GetSession() const;
    TDMSession *GetReportSession() const;

    // True when DateFrom and DateTo make a period (equal dates do); else the
    // message "Не введена начальная дата" (a start below 0: code -1), "Не
    // введена конечная дата" (-2) or "Начальная дата должна быть меньше
    // конечной" (-3) captioned "Ошибка", and the code in PeriodCheckResult
    // (10 after success).
    bool CheckPeriod(TDateTime DateFrom, TDateTime DateTo);

    // The template variables the window answers: "CURRENTORG" followed by
    // one character and a code (any letter case) gives that parameter of the
    // own organisation; CurrentOrg, CurrentUser, CurrentMol, CurrentMail,
    // CurrentPhone, CurrentEMail, CurrentUNN, CurrentOKPO, CurrentIATA,
    // BossName, BossPost, BookKeeperName, DatFrom, DatTo, DateWork and
    // AddDataReport by their exact names. Other names leave Value as it is.
    void ResolveReportVariable(const QString &Name, QVariant &Value);
    // The template functions, by name in any letter case, with their
    // arguments as the engine evaluated them: MONTH(date) the month in the
    // genitive; ToText(amount, currency id) and ToTextUSD the amount in
    // Russian and English words; IntToText(number, currency id) the whole
    // number in words; PSumToPSumName(amount, currency id) the amount and
    // the currency's unit word. A currency that does not exist gives an empty text.
    virtual void EvalReportFunction(const QString &Name, const QVariant &P1, const QVariant &P2, const QVariant &P3,
                            QVariant &Value);
    // Lets Report's template use the variables and functions above.
    void BindReport(TfrxReport *Report);
    // A function of the window's own for its templates, answered by
    // EvalReportFunction like those above.
    void AddReportFunction(const QString &Declaration, const QString &Description);

    // The settings changed since the report was last built.
    bool Changed = false;
    // Null: the main session.
    TDMSession *Session = nullptr;
    TDMSession *ReportSession = nullptr;
    // An object a descendant hangs on the window; freed with it.
    std::unique_ptr<QObject> OwnedObject;
    // 0 when opened from the task tree; the mode a run entry was given (the
    // print-form launcher gives 1): the data are then built for the given documents.
    int RunMode = 0;
    // Opened by a run entry to show or print a template for given documents.
    bool PrintRun = false;
    // -10 while a check runs, 10 after success, -1, -2, -3 as CheckPeriod says.
    int PeriodCheckResult = 0;
    // What a run entry handed to the window; the template reads it as "AddDataReport".
    QVariant AddData;

private:
    bool resolveVariable(const QString &Name, QVariant &Value);
    TfsScript *reportFunctions();
    std::unique_ptr<TfsScript> m_functions;
};
