#pragma once
// "Экспорт финансовых документов" (12026): the registers of one month of
// finance documents each, passed on by the export routes of their process.
// Closing a register in the list runs its exports at once, without waiting
// for the scheduler; the dialog edits its number, date, month and remark.
#include "fin_pd_doc_reestr.h"
#include "flow_doc.h"
#include "form_base_grid_dlg.h"

class QComboBox;
class QSpinBox;
class TqdlDBDateEdit;
class TqdlDBEdit;
class TqdlDBMemo;

class TFormFinDocReestr : public TFormFlowDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormFinDocReestr)
public:
    TFormFinDocReestr(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinDocReestr::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinDocReestrList::staticMetaObject; }
    static int GetTreeNum() { return 12026; }
    static QString GetPackageName() { return QStringLiteral("fin_optional_.bpl"); }
    static QString GetRevision();
    // The engine's close of the selected registers, then the queued exports
    // of the current one when it was closed.
    void CloseExecute();
};

class TFormFinDocReestrDlg : public TdlgBaseDetailsDB
{
    Q_OBJECT
    VELTRA_FORM(TFormFinDocReestrDlg)
public:
    TFormFinDocReestrDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinDocReestr::staticMetaObject; }
    static QString GetRevision() { return TdlgBaseDetailsDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    TpdFinDocReestr *Reestr() const { return qobject_cast<TpdFinDocReestr *>(EditObject); }

    void InitDialog() override;
    bool CheckBeforeSave() override;
    bool Save() override;

    TqdlDBEdit *edNum;
    TqdlDBDateEdit *edDat;
    QComboBox *cbMonth;
    QSpinBox *seYear;
    TqdlDBMemo *mInfo;

private:
    bool m_loading = false;
};

void registerFinDocReestrWindows();
