#pragma once
// The window "Выгрузка в DBF": the user picks a folder of export scripts
// under the reports folder and a period, marks scripts, and the rows of each
// marked script's query go into a DBF file in the same folder. A script gets
// the variables BegDat and EndDat and leaves one SELECT in Result, which runs
// in a read-only transaction. A structure template "ini<script>.dbf" beside
// the script gives the target its fields; the rows then fill them by name.
#include "form_base.h"
#include <QSqlRecord>
#include <QVariantList>

class QCheckBox;
class QDateEdit;
class QFileSystemModel;
class QListWidget;
class QPushButton;
class QTreeView;
class TfsScript;

class TFormBaseExpDbf : public TFormBase
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseExpDbf)
public:
    TFormBaseExpDbf(QWidget *AOwner, const QString &Section);
    ~TFormBaseExpDbf() override;
    static int GetTreeNum() { return 6118; }
    static QString GetPackageName() { return QStringLiteral("form_base_.bpl"); }
    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The chosen folder; it must lie under the reports folder.
    QString Folder() const { return m_folder; }
    void SetFolder(const QString &Folder);
    // 0 while the editor is empty.
    TDateTime DatBegin() const;
    TDateTime DatEnd() const;
    void SetPeriod(TDateTime Begin, TDateTime End);

    // The session the queries run on: the window's own when set, else the current one.
    TDMSession *Session = nullptr;

    QDateEdit *edpDatBegin, *edpDatEnd;
    QCheckBox *cbAddDatToName;
    QTreeView *dirExp;
    QListWidget *fileExp;
    QPushButton *btnExport;

protected:
    // "_yyyy.mm.dd", and "_yyyy.mm.dd" of the end when it differs; empty
    // unless "Добавить период в наименование" is checked.
    virtual void GetPeriodSuffix(QString &Suffix);
    virtual void AddScriptVariables(TfsScript &Script);
    // Runs the script ScriptFile and its query: m_record and m_rows.
    virtual void RunExportScript(const QString &ScriptFile);
    void FormShow() override;
    void FormClose() override;

private:
    void exportClick();
    void exportOne(const QString &ScriptFile);
    void fillFiles();
    QString reportsRoot() const;

    QFileSystemModel *m_dirs;
    QString m_folder;
    QSqlRecord m_record;
    QList<QVariantList> m_rows;
};

void registerExpDbfForm();
