#pragma once
// The parameter settings windows: administrators define the parameters of a
// report (its ".info" file) and of a list window's filter panel (its
// ".filter" or ".filter_control" file) as the rows of a list; every change
// is written to the file at once. TFormBaseReportInfoBaseDlg composes the
// setting of a look-up parameter (kind 13).
//
// The windows show their rows through the list window of the program's grid
// (object mode, the designed columns below).
#include "form_base_cxgrid.h"

class QLineEdit;
class QPushButton;

// The ".info" file of a report for the mode value [Folder, Form]: while the
// store serves the files "<Folder>\<Form>\<Form>.info" (just "<Form>" as the
// folder when Folder is empty), otherwise under the reports folder
// "<REPORTS_FOLDER>\<Folder>\<Form>\<Form>.info", its folder made on disk.
QString ReportInfoFile(const QVariant &ModeValue);

// The registered window of a reference book (book 6100, "Справочник."):
// its tree number and domain class; false when the user cancels.
bool ChooseBookWindow(qint64 &TreeNum, QString &ClassName);
// The reference setting "tree number,Class,Field": the window, then one of
// its class's fields (book 6113, "Поле справочника."). False, and Setting
// unchanged, when either choice is cancelled.
bool ChooseRefBookSetting(QString &Setting);

// The six pieces of a look-up setting joined by "^" in their order; a
// setting with fewer pieces leaves the rest empty.
QStringList SplitLookupSetting(const QString &Setting);
QString JoinLookupSetting(const QStringList &Pieces);

class TFormBaseReportInfoBaseDlg : public TFormBase
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseReportInfoBaseDlg)
public:
    TFormBaseReportInfoBaseDlg(QWidget *AOwner, const QString &Section);
    // In and out: OK joins the edits into it, "Cancel" leaves it.
    QString Setting;
    QLineEdit *edPdClass, *edFields, *edFieldsNames, *edFieldsCaptions, *edFieldsSize, *edKeyFields;
    QPushButton *btOk, *btCancel;

    void edPdClassClick();
    void btOkClick();

protected:
    void FormShow() override;

private:
    QList<QLineEdit *> edits() const;
};

class TFormBaseReportInfoBase : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseReportInfoBase)
public:
    TFormBaseReportInfoBase(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static const QMetaObject *GetPDClass() { return &TpdReportInfoBase::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdReportInfoBaseList::staticMetaObject; }

    // The setting button of the current parameter: kinds 2 and 7 choose a
    // book's field, kind 13 opens the look-up dialog; a new setting is saved
    // at once. Other kinds do nothing.
    void DBGridSettingButtonClick();

protected:
    // A column of the designed list over the dataset field Field (a path of
    // an object property is edited through it); the column's index.
    int AddColumn(const QString &Field, FieldType Type, const QString &Caption,
                  GridEditorKind Kind = GridEditorKind::Text, int MaxLength = 0);
    void FormShow() override;
    QString GetSettingsName() const override { return QStringLiteral("TFormBaseReportInfoBase"); }
    int m_settingColumn = -1;
};

class TFormBaseReportInfoLine : public TFormBaseReportInfoBase
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseReportInfoLine)
public:
    TFormBaseReportInfoLine(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormBaseReportInfoBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static const QMetaObject *GetPDClass() { return &TpdReportInfoLine::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdReportInfoLineList::staticMetaObject; }

    // The file the rows come from: list mode 2 names it, any other mode the
    // report [Folder, Form] (ReportInfoFile).
    QString InfoFile() const;
    void CreateListByFilter() override;
    void CreateListForMode() override;

protected:
    void FormShow() override;
    QString GetSettingsName() const override { return QStringLiteral("TFormBaseReportInfoLine"); }
};

void registerReportInfoForms();
