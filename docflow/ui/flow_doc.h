#pragma once
// Document list windows of the older grid. TFormFlowDoc adds the status and
// process columns and the close and reopen commands; TFormFlowDoc2 routes
// every row command through the document operations and shows the status
// tabs (with a ".bookmark" file); TFormFlowDocNumDat lists the numbered and
// dated documents of the work period.
#include "flow_doc_list.h"
#include "form_base_grid_dlg.h"

class TFormFlowDoc : public TFormBaseEQGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowDoc)
public:
    TFormFlowDoc(QWidget *AOwner, const QString &Section);

    QAction *ActCloseDoc, *ActOpenDoc;
};

class TFormFlowDoc2 : public TFormFlowDoc, public IFlowDocList
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowDoc2)
public:
    TFormFlowDoc2(QWidget *AOwner, const QString &Section);

    TPDObject *GetCurrentObject() override { return Commands.CurrentDocObject(); }
    std::unique_ptr<TProcOperationsBase> CreateOperations() override;
    bool ListAutoCommit() const override { return AutoCommit(); }
    QString GetFilterSQL() override { return Commands.AppendNodeFilter(TFormFlowDoc::GetFilterSQL()); }
    TFormBaseBookmark *CreateBookmarks() override;

    void RunOperation(int Operation, bool NoConfirm = false) { Commands.RunOperation(Operation, NoConfirm); }
    TpdFlowDoc *GetCurrentDoc() { return Commands.GetCurrentDoc(); }

    TFlowDocCommands Commands;
    QAction *aCondition, *aChangeProcess;
};

class TFormFlowDocNumDat : public TFormFlowDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowDocNumDat)
public:
    TFormFlowDocNumDat(QWidget *AOwner, const QString &Section);
    // List mode 1: the documents of the work period that match the filter.
    void CreateListForMode() override;
};
