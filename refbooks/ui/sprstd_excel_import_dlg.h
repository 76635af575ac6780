#pragma once
// "Загрузка Excel файла": one import template, its head above the grid of
// its lines. A workbook's lines name a column number, a DBF table's a field
// name: the grid shows the one the template's source needs.
#include "form_base_grid_dlg.h"
#include "sprstd_pd_excel_import.h"

class TqdlDBButtonEdit;
class TqdlDBCheckEdit;
class TqdlDBEdit;

class TFormExcelImportDlg : public TFormBaseDBGridDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormExcelImportDlg)
public:
    TFormExcelImportDlg(QWidget *AOwner, const QString &Section);
    ~TFormExcelImportDlg() override;
    static const QMetaObject *GetPDClass() { return &TpdExcelImportLine::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdExcelImportLineList::staticMetaObject; }
    static QString GetRevision() { return TFormBaseDBGridDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    void InitDialog() override;
    bool Save() override;
    TpdExcelImport *Template() const;
    // The column number for a workbook, the field name for a DBF table.
    void ShowSourceColumns();
    // The domain class of the template, from the book of classes (6101).
    void ChoosePdName();
    // The property a line fills, from the book of the class's properties (6113).
    void ChoosePropName();

    TqdlDBEdit *edName, *edInfo, *edIgnoreFirst;
    TqdlDBButtonEdit *edPdName;
    TqdlDBCheckEdit *cbIgnoreLast, *cbIsDbf;

private:
    void refreshLines();
};
