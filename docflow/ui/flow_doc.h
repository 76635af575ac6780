#pragma once
// Document list windows of the older grid. TFormFlowDoc adds the status and
// process columns, the close and reopen, postings and process-entry
// commands; TFormFlowDoc2 routes every row command through the document
// operations and shows the status tabs (with a ".bookmark" file);
// TFormFlowDocNumDat lists the numbered and dated documents of the work
// period, TFormFlowDocCur those in a currency.
#include "flow_cx_doc.h"
#include "form_base_grid_dlg.h"

class TFormFlowDoc : public TFormBaseEQGrid, public TFlowDocBaseActions
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowDoc)
public:
    TFormFlowDoc(QWidget *AOwner, const QString &Section);

    TFlowDocCommands Commands;

    void ApplyLangResource() override;

protected:
    void FormShow() override;
};

class TFormFlowDoc2 : public TFormFlowDoc, public IFlowDocList, public TFlowDocActions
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
    void TableView1CellDblClick() override;

    void RunOperation(int Operation, bool NoConfirm = false) { Commands.RunOperation(Operation, NoConfirm); }
    TpdFlowDoc *GetCurrentDoc() { return Commands.GetCurrentDoc(); }
    void PrintDocument(bool UseEx, int ExtraValue, bool SingleOnly) { Commands.PrintDocument(UseEx, ExtraValue, SingleOnly); }

    // "Подробнее": switches the embedded detail frame, when there is one.
    QAction *aDetail;

protected:
    void FormShow() override;
};

class TFormFlowDocNumDat : public TFormFlowDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowDocNumDat)
public:
    TFormFlowDocNumDat(QWidget *AOwner, const QString &Section);
    static QString GetRevision();
    // List mode 1: the documents of the work period that match the filter.
    static QList<int> GetListModes() { return {1}; }
    void CreateListForMode() override;
};

// Documents in a currency: their currency and rate besides number and date.
class TFormFlowDocCur : public TFormFlowDocNumDat
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowDocCur)
public:
    TFormFlowDocCur(QWidget *AOwner, const QString &Section);
    static QString GetRevision();
};
