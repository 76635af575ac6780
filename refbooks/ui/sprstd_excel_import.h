#pragma once
// "Загрузка из Excel" (6061): the import templates. A template is added,
// copied, edited and viewed in its dialog; "Загрузить файл" fills the
// template's reference book from a workbook or a DBF table the user picks.
// In list mode 1 only the templates of one domain class are listed.
#include "form_base_dbgrid.h"
#include "sprstd_pd_excel_import.h"
#include <memory>

class TOperationsDlg;

class TFormImportExcel : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormImportExcel)
public:
    TFormImportExcel(QWidget *AOwner, const QString &Section);
    ~TFormImportExcel() override;
    static const QMetaObject *GetPDClass() { return &TpdExcelImport::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdExcelImportList::staticMetaObject; }
    static int GetTreeNum() { return 6061; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    static QList<int> GetListModes() { return {1}; }
    void CreateListForMode() override;
    // The dialog operations over this window's rows, made on first use.
    TOperationsDlg &Operations();
    // Runs the current template on a file the user picks; nothing without a template.
    void LoadFileExecute();

    QAction *aLoadFile;

private:
    std::unique_ptr<TOperationsDlg> m_operations;
};
