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
#include "form_base_grid_dlg.h"
#include "frame_base_grid.h"

class QPushButton;
class QTabWidget;
class TqdlDBEdit;
class TqdlDBButtonEdit;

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

    // Mode 1 reads the services of the cash register module, which the program does not have yet.
    static QList<int> GetListModes() { return {13, 14, 15, 16, 17, 18, 19, 20}; }
    void CreateListForMode() override;

    // Add, copy, edit and view through the process editor (emInsert ... emCopy).
    void OpenDialog(int EditMode);
    // The editor and the class of the process it edits; a module's variant
    // of the window edits its own kind of process.
    virtual const TFormClass *DialogClass() const;
    virtual const QMetaObject *ProcessClass() const { return &TpdProcessIn::staticMetaObject; }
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
    // The button of a column of the current entry.
    virtual void FieldButton(const QString &Field, int Button);
    // The reports folder with Sub in it, both made when missing.
    static QString ScriptFolder(const QString &Sub);

protected:
    // Writes Value into Field of the current entry through the grid, which saves it.
    void setCurrentField(const char *Field, const QVariant &Value);
    // Chooses from Book and writes the first key field into Field.
    bool chooseInto(const char *Field, int Book, int ListMode, const QVariant &ModeValue, const QString &KeyField,
                    bool ReadOnly);
    void chooseFileInto(const char *Field, const QString &Folder, const QString &Filter);
    // A script the entries run: a name of the program's store under Sub while
    // the store is in use (entries find their scripts there), else a file of
    // the reports folder's Sub.
    void chooseScriptInto(const char *Field, const QString &Sub, const QString &Filter);
    // The script of a check or update entry, from the SQL folder of the reports.
    void chooseScriptFile();
    void addButtonColumn(const char *Field, const QString &Caption, int Width);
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
    void FieldButton(const QString &Field, int Button) override;
};

// Checks: NotStartAntiExport silences a failing check, InExt makes it raise;
// the captions say so.
class TFrameFlowProcCheck : public TFrameFlowProc
{
    Q_OBJECT
public:
    explicit TFrameFlowProcCheck(QWidget *AOwner = nullptr);
    void FieldButton(const QString &Field, int Button) override;
};

class TFrameFlowProcUpdate : public TFrameFlowProc
{
    Q_OBJECT
public:
    explicit TFrameFlowProcUpdate(QWidget *AOwner = nullptr);
    void FieldButton(const QString &Field, int Button) override;
};

class TFrameFlowReport : public TFrameFlowProc
{
    Q_OBJECT
public:
    explicit TFrameFlowReport(QWidget *AOwner = nullptr);
    // Button 0: a registered print form (book 6111); button 1: a report of
    // the report settings list (book 6114), run as a pattern report.
    void ChooseProcedure(int Button) override;
    void FieldButton(const QString &Field, int Button) override;
    // A report of the report settings list becomes "-" + its code, or its
    // form name when it has no code: the launcher runs a pattern report then.
    static QString PatternReportName(const QString &FormName, const QString &Kod);
};

// The export routes of one process (the dialog "Экспорт", 6049). A route's
// procedure is chosen from the procedures and classes book (node 1003) among
// the export procedures of the process's class; an external route needs an
// address. In list mode 1 (mode value: a process) it is the picker of the
// routes a document is exported by: OK reads "Экспорт", and "Экспорт всего"
// takes every route.
class TFormFlowProcessInOutDlg : public TFormBaseGridDetailsDB
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowProcessInOutDlg)
public:
    TFormFlowProcessInOutDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdProcessIn::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdProcessOutList::staticMetaObject; }
    static int GetTreeNum() { return 6049; }
    static QString GetRevision();
    void InitDialog() override;
    static QList<int> GetListModes() { return {1}; }
    void CreateListForMode() override;
    bool Save() override;
    void ChooseProcedure();
    void ChooseAddress();
    void ExportAllExecute();
    QPushButton *btnExportAll;

protected:
    void FormShow() override;

private:
    TpdProcessIn *Process() const;
    // The process whose routes are shown: the edited one, or the mode value's.
    TObjectID ProcessID() const;
    // Writes a chosen value into Field of the current route.
    void setRouteField(const char *Field, const QVariant &Chosen);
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
    // The page of the active tab, under the task tree's help address.
    QString GetHelpURL() const override;

    // The domain class, from the registered classes (book 6101) of the
    // dialog of the process's node.
    void ChoosePDClass();
    // The dialog form, from the registered dialogs (book 6103) of the class.
    void ChooseForm();
    // The create and import procedures of the class (book 6102).
    void ChooseProcCreate();
    void ChooseProcImport();

    TqdlDBEdit *edKod, *edName;
    TqdlDBButtonEdit *edpTree, *edpTaskName, *edpType, *edpSequence, *edpPD, *edpForm, *edpProcCreate,
        *edpProcImport;
    QTabWidget *pcProc;
    TFrameFlowProc *frOpen, *frClose;
    TFrameFlowProcOut *frExport;
    TFrameFlowProcCheck *frCheck;
    TFrameFlowReport *frPrint;
    TFrameFlowProcUpdate *frUpdate;
    TFrameFlowUpdate *frTimer;

private:
    TpdProcessIn *Process() const;
    // Writes a chosen value and shows the header again.
    void setHeaderField(const char *Field, const QVariant &Value);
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

    static QList<int> GetListModes() { return {1}; }
    void CreateListForMode() override;
    // "Выключить процедуру?": the entry stays, disabled.
    void DisableExecute();

protected:
    void FormShow() override;
};
