#pragma once
// "Архив печатных форм" (reference book 1025): the prepared reports the
// pattern report archived, who made them and when; a double click shows
// the archived file as it was prepared, nothing recalculated.
#include "form_base_dbgrid.h"
#include "frx_prepared.h"

class TfrxPreviewForm;

class TFormFlowReports : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowReports)
public:
    TFormFlowReports(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass();
    static const QMetaObject *GetPDListClass();
    static int GetTreeNum() { return 1025; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    void TableView1CellDblClick() override;
    // Shows the file of the current row (ReportDir + FileName); a missing
    // file fails with the file's error.
    void OpenReport();
    // The button of the "Файл" column: a chosen .fp3 file fills ReportDir and FileName.
    void ChooseFile();

    // The preview window of the last opened report.
    QPointer<QWidget> PreviewWindow;
    TfrxPreviewForm *Preview = nullptr;

private:
    TfrxPreparedReport m_report;
};
