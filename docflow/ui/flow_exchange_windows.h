#pragma once
// The windows of the document exchange: the export queue (1010) with its run,
// the export log (1011) and the import log (1014) with the viewer of the
// exchanged files, and the import queue (1013) over the local exchange
// database with the import run.
#include "flow_exchange_viewer.h"
#include "flow_pd_export.h"
#include "form_base_grid_dlg.h"

class QTabWidget;
class QTextBrowser;

class TFormFlowExport : public TFormBaseEQGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowExport)
public:
    TFormFlowExport(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdExport::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdExportList::staticMetaObject; }
    static int GetTreeNum() { return 1010; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }

    // "Экспортировать": the queued exports of the list, then the list again.
    void ExportExecute();
    // "Удалить все": every queued export shown is deleted.
    void DeleteAllExecute();
    void AfterOpenMDI() override;

    QAction *aExportRun, *aDeleteAll;
};

// The export log; the import log is its twin.
class TFormExportLog : public TFormBaseEQGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormExportLog)
public:
    TFormExportLog(QWidget *AOwner, const QString &Section);
    ~TFormExportLog() override;
    static const QMetaObject *GetPDClass() { return &TpdExportLog::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdExportLogList::staticMetaObject; }
    static int GetTreeNum() { return 1011; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TrimRevision(TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.0$")); }

    // "Очистить": the rows from the current one on, up to the first that names a file.
    void ClearExecute();
    // Opens the current row's file with its program.
    void OpenFileExecute();
    // The page "Подробно" shows the current row's file; back on "Лог" the files shown are removed.
    void PageChanged(int Index);
    void NextExecute();
    void PriorExecute();
    void AfterOpenMDI() override;

    QTabWidget *PageControl1;
    QWidget *tsLog, *tsDetail;
    QTextBrowser *WebBrowserLog;
    QAction *aNext, *aPrior;
    TExchangeFileViewer Viewer;

protected:
    void FormClose() override;
    // The constant with the password of the exchange archives.
    virtual QString PasswordConstant() const { return QStringLiteral("SN1"); }
    void showFile(const QString &Path);
};

class TFormImportLog : public TFormExportLog
{
    Q_OBJECT
    VELTRA_FORM(TFormImportLog)
public:
    TFormImportLog(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdImportLog::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdImportLogList::staticMetaObject; }
    static int GetTreeNum() { return 1014; }

protected:
    QString PasswordConstant() const override { return QStringLiteral("SN2"); }
};

class TFormFlowImport : public TFormBaseEQGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowImport)
public:
    TFormFlowImport(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdImport::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdImportList::staticMetaObject; }
    static int GetTreeNum() { return 1013; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }

    // Connects the exchange session when it is not; raises
    // "Ошибка при подключении к базе данных в каталоге <folder>" when it cannot.
    static void EnsureExchangeConnected();
    // "Выбрать файл для импорта": another exchange archive unpacked into the exchange folder.
    void ChooseFileExecute();
    // "Импортировать": the rows of the list into the main database.
    void ImportExecute();
    void CreateListForMode() override;
    void CreateListByFilter() override;
    void AfterOpenMDI() override;

    QAction *aChooseFile, *aImport;

protected:
    void FormShow() override;
    void FormClose() override;
};

void registerExchangeWindows();
