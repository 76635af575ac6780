#pragma once
// Document list windows of the newer grid. TFormFlowcxDoc adds to the list
// window the status and process columns and the close and reopen commands;
// TFormFlowcxDoc2 routes every row command through the document operations
// and adds the state column, the status toggle and the state and process
// changes. Modules derive their document lists from TFormFlowcxDoc2.
#include "flow_doc_list.h"
#include "form_base_cxgrid.h"

class TFormFlowcxDoc : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowcxDoc)
public:
    TFormFlowcxDoc(QWidget *AOwner, const QString &Section);

    QAction *ActCloseDoc, *ActOpenDoc;
};

class TFormFlowcxDoc2 : public TFormFlowcxDoc, public IFlowDocList
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowcxDoc2)
public:
    TFormFlowcxDoc2(QWidget *AOwner, const QString &Section);

    TPDObject *GetCurrentObject() override { return Commands.CurrentDocObject(); }
    std::unique_ptr<TProcOperationsBase> CreateOperations() override;
    bool ListAutoCommit() const override { return AutoCommit(); }
    QString GetFilterSQL() override { return Commands.AppendNodeFilter(TFormFlowcxDoc::GetFilterSQL()); }

    void RunOperation(int Operation, bool NoConfirm = false) { Commands.RunOperation(Operation, NoConfirm); }
    TpdFlowDoc *GetCurrentDoc() { return Commands.GetCurrentDoc(); }

    TFlowDocCommands Commands;
    QAction *aCondition, *aChangeProcess;
};

// The document-list commands wired to a window of either family: the row
// commands, close and reopen through RunOperation, the save button as
// "Статус", the state column and the "Состояние" and "Изменить Б/П" actions
// (made here, returned for the window's menus).
void SetupFlowDocCommands(TFormBaseCxGrid *Form, TFlowDocCommands &Commands, QAction *CloseAction,
                          QAction *OpenAction, QAction *&ConditionAction, QAction *&ProcessAction);
// The identifier, status and process columns of a document list.
void AddFlowDocColumns(TFormBaseCxGrid *Form);
// The close and reopen actions of a document list, in its popup menu.
void CreateCloseOpenActions(TFormBaseCxGrid *Form, QAction *&CloseAction, QAction *&OpenAction);
