#pragma once
// The administrator's windows over the text list files that configure
// reports and list windows: the column groups (".band"), the columns of the
// grid (".column") and of the vertical grid (".vcolumn"), the list of reports
// ("Reports.list") and the constant definitions ("Const.list"). Each edits its
// file as an ordinary list; a saved row rewrites its line at once.
#include "form_base_dbgrid.h"
#include "form_base_report_info.h"
#include "form_report_info.h"

class QGroupBox;
class QLineEdit;

// Adds an object-mode column over Field (a property path) to a settings
// window's grid and dataset; Band is the grid band it sits in. The column's index.
int AddSettingsColumn(TFormBaseCxGrid *Form, const QString &Field, FieldType Type, const QString &Caption,
                      GridEditorKind Kind = GridEditorKind::Text, int Band = 0);

class TFormBaseReportBand : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseReportBand)
public:
    TFormBaseReportBand(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static const QMetaObject *GetPDClass() { return &TpdReportBand::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdReportBandList::staticMetaObject; }
    void CreateListForMode() override;
    void CreateListByFilter() override { CreateListForMode(); }

protected:
    QString GetSettingsName() const override { return QStringLiteral("TFormBaseReportBand"); }
};

class TFormBaseReportColumn : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseReportColumn)
public:
    TFormBaseReportColumn(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.2$"); }
    static const QMetaObject *GetPDClass() { return &TpdReportColumn::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdReportColumnList::staticMetaObject; }
    void CreateListForMode() override;
    void CreateListByFilter() override { CreateListForMode(); }
    // The band button: a band of the same settings chosen by its name.
    void BandButtonClick();

protected:
    void FormShow() override;
    QString GetSettingsName() const override { return QStringLiteral("TFormBaseReportColumn"); }

private:
    int m_bandColumn = -1;
};

class TFormBaseReportVColumn : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseReportVColumn)
public:
    TFormBaseReportVColumn(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static const QMetaObject *GetPDClass() { return &TpdReportVColumn::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdReportVColumnList::staticMetaObject; }
    void CreateListForMode() override;
    void CreateListByFilter() override { CreateListForMode(); }

protected:
    QString GetSettingsName() const override { return QStringLiteral("TFormBaseReportVColumn"); }
};

class TFormBaseReportInfo : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseReportInfo)
public:
    TFormBaseReportInfo(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.9$"); }
    static const QMetaObject *GetPDClass() { return &TpdReportInfo::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdReportInfoList::staticMetaObject; }
    void CreateListForMode() override;
    void CreateListByFilter() override { CreateListForMode(); }

    // The buttons of the grid's columns.
    void PDClassButtonClick();
    void FrfPathButtonClick();
    void FormSettingsButtonClick();
    // The commands over the current report.
    void ParamsExecute();
    void BandsExecute();
    void ColumnsExecute();
    // The print settings group: shown filled from "PrintReport.xml", saved back.
    void OrgSettingsExecute();
    void OrgObjectButtonClick();
    void OrgEmailButtonClick();
    void OrgSaveClick();

    QGroupBox *gbPrint;
    QLineEdit *edObject, *edSql, *edEmail;

protected:
    void FormShow() override;
    QString GetSettingsName() const override { return QStringLiteral("TFormBaseReportInfo"); }

private:
    TpdReportInfo *current() const;
    // Writes Value into Field of the current row through the dataset, so that its line is saved.
    void setField(const QString &Field, const QString &Value);
    // The chosen file's name without its folder and Extension (letter case ignored); empty when cancelled.
    QString chooseName(const QString &Filter, const QString &Extension);
    QString m_listFile;
};

class TFormBaseReportInfoConst : public TFormBaseReportInfoBase
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseReportInfoConst)
public:
    TFormBaseReportInfoConst(QWidget *AOwner, const QString &Section);
    ~TFormBaseReportInfoConst() override;
    static QString GetRevision() { return TFormBaseReportInfoBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static const QMetaObject *GetPDClass() { return &TpdReportInfoConst::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdReportInfoConstList::staticMetaObject; }
    void CreateListForMode() override;
    void CreateListByFilter() override { CreateListForMode(); }

protected:
    void FormShow() override;
    QString GetSettingsName() const override { return QStringLiteral("TFormBaseReportInfoConst"); }
};

void registerReportSettingsForms();
