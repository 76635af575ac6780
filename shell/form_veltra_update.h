#pragma once
// The scheduler's jobs: the list window "Планировщик" (6112), where
// administrators keep them and anybody runs his own at once, and the dialog
// of one job. The main window's scheduler waits while the list is open and
// takes the jobs again when it closes.
#include "flow_pd_update.h"
#include "form_base_cx_operations_dlg.h"
#include "form_base_db.h"
#include "form_base_dbgrid.h"
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TqdlDBButtonEdit;
class TqdlDBCheckEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;
class TqdlDBPickEdit;

class TFormVeltraUpdate : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormVeltraUpdate)
public:
    TFormVeltraUpdate(QWidget *AOwner, const QString &Section);
    ~TFormVeltraUpdate() override;
    static const QMetaObject *GetPDClass() { return &TpdVeltraUpdate::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdVeltraUpdateList::staticMetaObject; }
    static int GetTreeNum() { return 6112; }
    static QString GetPackageName() { return QStringLiteral("veltra_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // Every job, whoever it is assigned to, of the kind of the side bar's choice.
    void CreateListForMode() override;
    void CreateListByFilter() override { CreateListForMode(); }
    // The side bar's item: 0 every job, 1 "Получение", 2 "Отправка"; the label tells which.
    void SetTypeProcFilter(int Filter, const QString &Label);
    int TypeProcFilter() const { return m_typeProc; }
    // "Выполнить": the selected jobs (or the current one) run at once, then
    // "Выполнено". Users outside ADMINISTRATORS run only jobs assigned to them.
    void RunExecute();
    void InsertExecute();
    void EditExecute();
    void aFormExecute();
    // The buttons of "Пользователь", "Отправить сообщение", "Адрес" and "Запустить след.".
    void ChooseInColumn(const QString &Field);
    // The folder chosen for "Адрес" (the current one preselected); empty when cancelled.
    static std::function<QString(const QString &Current)> &ChooseFolder();

    QAction *aRun;
    QPushButton *btRun;
    QLabel *lbMessage;
    QGroupBox *gbProcs;
    QPushButton *btIncoming, *btOutgoing, *btOther;

protected:
    void FormShow() override;
    void FormClose() override;
    void TableView1CellDblClick() override;

private:
    TOperationsDlg &ops();
    std::unique_ptr<TOperationsDlg> m_ops;
    int m_typeProc = 0;
};

class TFormVeltraUpdateDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormVeltraUpdateDlg)
public:
    TFormVeltraUpdateDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdVeltraUpdate::staticMetaObject; }
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }

    void edUserButtonClick();
    void edUserMessageButtonClick();
    void edPathButtonClick();
    void btSendTestMailClick();

    QTabWidget *Pages;
    QGroupBox *gbLaunch;
    TqdlDBPickEdit *edName, *edTypeObjectName, *edTypeProcName;
    TqdlDBEdit *edVersion, *edInfo, *edNameRus, *edUser, *edMinutes, *edUrl, *edPath, *edParams, *edSortIndex,
        *edUserMessage, *edUpdateVersion;
    TqdlDBDateEdit *edDateRun, *edDateDone;
    TqdlDBEdit *edTimeRun;
    TqdlDBCheckEdit *chInMainForm, *edOnlyError;
    TqdlDBButtonEdit *edNextProcInfo, *edFlowMailExpAddress;
    QPushButton *btUser, *btUserMessage, *btPath, *btSendTestMail;

protected:
    void FormShow() override;
};

void registerSchedulerWindows();
