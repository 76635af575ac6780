#pragma once
// The structure-update window: what the registered mappers expect of the
// database and it lacks, as statements an administrator in developer mode runs
// one by one or all together; the program's version recorded in the database.
#include "form_base.h"
#include "fw_sql_ddl.h"
#include "fw_structure_updates.h"
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class TSDSession;

class TFormVeltraDBUpdate : public TFormBaseMDI
{
    Q_OBJECT
    VELTRA_FORM(TFormVeltraDBUpdate)
public:
    TFormVeltraDBUpdate(QWidget *AOwner, const QString &Section);
    ~TFormVeltraDBUpdate() override;
    static int GetTreeNum() { return 6116; }
    static QString GetPackageName() { return QStringLiteral("veltra_.bpl"); }
    static QString GetRevision() { return TFormBaseMDI::GetRevision() + QStringLiteral("$Revision:1.9$"); }
    // The name of the kind as the grid groups it.
    static QString KindName(int Kind);
    // "<program folder>update_<version>_BUILD_<build>.log", dots made "_".
    static QString LogFileName();
    // The failures of "Обновить все" are shown here (a message window by default).
    static std::function<void(QWidget *, const QString &)> &ShowFailuresHook();

    // Collects the statements again (only in developer mode) and shows the versions.
    void RefreshList();
    // "Обновить": the selected rows, each part of a statement committed by
    // itself; the first failing part stops the command.
    void RunSelected();
    // "Обновить все": every new table and changed type (and database object);
    // failures are collected and shown at the end.
    void RunAll();
    // "Сохранить в файл".
    void SaveToFile();
    // "Обновить № версии": the program's version and build become the database's.
    void StoreVersion();

    QLabel *lbProgramVersion, *lbProgramBuild, *lbBaseVersion, *lbBaseBuild, *lbLogFile;
    QTreeWidget *Grid;
    QPushButton *btVersion, *btRun, *btRunAll, *btSave;
    QCheckBox *cbSaveLog;
    QList<TStructureUpdate> Items;
    // Every statement that ran, in run order.
    QStringList SessionLog;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    TSDSession *session() const;
    void showVersions();
    void execute(const QString &Statement);
    bool m_logWritten = false;
};

void registerStructureUpdateWindow();
