#pragma once
// Document list windows of the newer grid. TFormFlowcxDoc adds to the list
// window the status and process columns, the close and reopen commands, the
// postings commands (for accountants) and the administrator's commands that
// run a process entry by hand; TFormFlowcxDoc2 routes every row command
// through the document operations and adds the state column, the status
// toggle, the state and process changes, printing and the logs. Modules
// derive their document lists from TFormFlowcxDoc2.
#include "flow_doc_list.h"
#include "form_base_cxgrid.h"
#include <QStyle>

class GridView;

// The commands every document list has, made by SetupFlowDocBase.
struct TFlowDocBaseActions
{
    QAction *ActCloseDoc = nullptr, *ActOpenDoc = nullptr;
    QAction *aFormPostings = nullptr, *aDeletePostings = nullptr, *aShowPostings = nullptr;
    QAction *aRunOpen = nullptr, *aRunExport = nullptr, *aRunClose = nullptr;
};

// The commands of the operations windows, made by SetupFlowDocCommands.
struct TFlowDocActions
{
    QAction *aCondition = nullptr, *aChangeProcess = nullptr;
    QAction *aPrintDoc = nullptr, *aExportPdf = nullptr;
    QAction *aLog = nullptr, *aLogPrint = nullptr, *aClearLog = nullptr;
    QAction *aProcessEdit = nullptr;
};

class TFormFlowcxDoc : public TFormBaseCxGrid, public TFlowDocBaseActions
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowcxDoc)
public:
    TFormFlowcxDoc(QWidget *AOwner, const QString &Section);

    TFlowDocCommands Commands;

    void ApplyLangResource() override;

protected:
    void FormShow() override;
};

class TFormFlowcxDoc2 : public TFormFlowcxDoc, public IFlowDocList, public TFlowDocActions
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowcxDoc2)
public:
    TFormFlowcxDoc2(QWidget *AOwner, const QString &Section);

    TPDObject *GetCurrentObject() override { return Commands.CurrentDocObject(); }
    std::unique_ptr<TProcOperationsBase> CreateOperations() override;
    bool ListAutoCommit() const override { return AutoCommit(); }
    QString GetFilterSQL() override { return Commands.AppendNodeFilter(TFormFlowcxDoc::GetFilterSQL()); }
    void TableView1CellDblClick() override;

    void RunOperation(int Operation, bool NoConfirm = false) { Commands.RunOperation(Operation, NoConfirm); }
    TpdFlowDoc *GetCurrentDoc() { return Commands.GetCurrentDoc(); }
    void PrintDocument(bool UseEx, int ExtraValue, bool SingleOnly) { Commands.PrintDocument(UseEx, ExtraValue, SingleOnly); }

protected:
    void FormShow() override;
};

// The base commands of a document list of either family: the close and
// reopen actions, the postings and the process-entry commands, wired to
// Commands, in the window's menus.
void SetupFlowDocBase(TFormBaseCxGrid *Form, TFlowDocCommands &Commands, TFlowDocBaseActions &Actions,
                      TGridFamily Family);
// The document-list commands of the operations windows of either family:
// the row commands, close and reopen through RunOperation, the save button
// as "Статус", the state column and the state, process, print and log
// commands (made here, in the window's menus and tool buttons).
void SetupFlowDocCommands(TFormBaseCxGrid *Form, TFlowDocCommands &Commands, const TFlowDocBaseActions &Base,
                          TFlowDocActions &Actions, TGridFamily Family);
// What a shown window offers to whom: the postings to accountants, the logs
// to administrators (Actions null for a base window).
void ShowFlowDocItems(const TFlowDocBaseActions &Base, const TFlowDocActions *Actions);
// A column of a document list; the engine's own (tag 1) are read-only.
void AddFlowDocColumn(GridView *Grid, const QString &Field, const QString &Caption, int Width, bool Visible, int Tag);
// The identifier, status and process columns of a document list.
void AddFlowDocColumns(TFormBaseCxGrid *Form);
// The document-list captions and hints from the language file (the window's
// own texts where the file has none), for the items the window has.
void ApplyFlowDocLangResource(TFormBaseCxGrid *Form);
// Adds a tool button for Action, with Picture, to the window's tool-button panel.
void AddFlowDocToolButton(TFormBaseCxGrid *Form, const char *Name, QAction *Action, QStyle::StandardPixmap Picture);
