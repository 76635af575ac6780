#pragma once
// The business process windows: the list of processes (reference book 1021)
// with the definition files and "Удалить все", the process editor with a
// tab per kind of entry, and the entries window (6110) that also serves as
// the picker of print forms and procedures. The list window is the one
// ChooseProcessIn (flow_choose_process.h) offers when a new document's
// process is to be chosen.
#include "flow_pd_processes.h"
#include "form_base_cxgrid.h"
#include "form_base_dbgrid.h"
#include "frame_base_grid.h"

class QTabWidget;
class TqdlDBEdit;

// The check-type names of check and update entries, by TypeCheck value.
QStringList FlowCheckTypeNames();

class TFormProcessIn : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormProcessIn)
public:
    TFormProcessIn(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdProcessIn::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdProcessInList::staticMetaObject; }
    static int GetTreeNum() { return 1021; }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    void CreateListForMode() override;

    // Add, copy, edit and view through the process editor (emInsert ... emCopy).
    void OpenDialog(int EditMode);
    // "Удалить все": processes that documents use stay, and are reported.
    void DeleteAllExecute();
    void ExportToFileExecute();
    void ImportFromFileExecute();

    QAction *aDeleteAll, *aExportFile, *aImportFile;
};

// The entries of one kind of a process, edited in place; a new row belongs
// to the process and is saved at once.
class TFrameFlowProc : public TFrameBaseGrid
{
    Q_OBJECT
public:
    explicit TFrameFlowProc(QWidget *AOwner = nullptr);
    void SetProcessIn(TpdProcessIn *Process, TpdProcessOutList *List);
    // The kind a chosen procedure gives the entry.
    void SetKind(int Kind) { m_kind = Kind; }
    int Kind() const { return m_kind; }
    TpdProcessIn *ProcessIn() const { return m_process; }
    // The procedure of the current entry, chosen from the registered
    // procedures (book 6102) of the frame's kind and the process's class.
    virtual void ChooseProcedure(int Button);

protected:
    // The current entry gets the chosen name and caption and the frame's kind, and is saved.
    void applyChoice(const QString &ProcExport, const QString &Name);
    void addColumn(const char *Field, const QString &Caption, int Width, bool Check = false, bool ReadOnly = false);

private:
    TpdProcessIn *m_process = nullptr;
    int m_kind = -1;
};

class TFrameFlowProcOut : public TFrameFlowProc
{
    Q_OBJECT
public:
    explicit TFrameFlowProcOut(QWidget *AOwner = nullptr);
};

// Checks: NotStartAntiExport silences a failing check, InExt makes it raise;
// the captions say so.
class TFrameFlowProcCheck : public TFrameFlowProc
{
    Q_OBJECT
public:
    explicit TFrameFlowProcCheck(QWidget *AOwner = nullptr);
};

class TFrameFlowProcUpdate : public TFrameFlowProc
{
    Q_OBJECT
public:
    explicit TFrameFlowProcUpdate(QWidget *AOwner = nullptr);
};

class TFrameFlowReport : public TFrameFlowProc
{
    Q_OBJECT
public:
    explicit TFrameFlowReport(QWidget *AOwner = nullptr);
    // Button 0: a registered print form (book 6111); button 1: a report of
    // the report settings list (book 6114), run as a pattern report.
    void ChooseProcedure(int Button) override;
    // A report of the report settings list becomes "-" + its code, or its
    // form name when it has no code: the launcher runs a pattern report then.
    static QString PatternReportName(const QString &FormName, const QString &Kod);
};

// The export routes of one process (the dialog "Экспорт", 6049). A route's
// procedure is chosen from the procedures and classes book (node 1003) among
// the export procedures of the process's class; an external route needs an
// address.
class TFrameFlowRoutes : public TFrameFlowProc
{
    Q_OBJECT
public:
    explicit TFrameFlowRoutes(QWidget *AOwner = nullptr);
    void ChooseProcedure(int Button) override;
};

class TFormFlowProcessInOutDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowProcessInOutDlg)
public:
    TFormFlowProcessInOutDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdProcessIn::staticMetaObject; }
    static int GetTreeNum() { return 6049; }
    void InitDialog() override;
    bool Save() override;
    TFrameFlowRoutes *frRoutes;
};

// The scheduler jobs a process runs (tab "Процедуры таймера"); a job is
// chosen from the scheduler (book 6112) and the link saved with the process.
class TFrameFlowUpdate : public TFrameBaseGrid
{
    Q_OBJECT
public:
    explicit TFrameFlowUpdate(QWidget *AOwner = nullptr);
    void SetProcessIn(TpdProcessIn *Process);
    void ChooseJob();

private:
    TpdProcessIn *m_process = nullptr;
};

class TFormFlowProcessInDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowProcessInDlg)
public:
    TFormFlowProcessInDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdProcessIn::staticMetaObject; }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    void InitDialog() override;
    // Another process with the same code, letter case aside, refuses the save.
    bool CheckBeforeSave() override;

    TqdlDBEdit *edKod, *edName;
    QTabWidget *pcProc;
    TFrameFlowProc *frOpen, *frClose;
    TFrameFlowProcOut *frExport;
    TFrameFlowProcCheck *frCheck;
    TFrameFlowReport *frPrint;
    TFrameFlowProcUpdate *frUpdate;
    TFrameFlowUpdate *frTimer;
};

// The entries of a process (list mode 1: [process, kind]). Deleting disables.
class TFormFlowProcessOut : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowProcessOut)
public:
    TFormFlowProcessOut(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdProcessOut::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdProcessOutList::staticMetaObject; }
    static int GetTreeNum() { return 6110; }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    void CreateListForMode() override;
    // "Выключить процедуру?": the entry stays, disabled.
    void DisableExecute();

protected:
    void FormShow() override;
};
