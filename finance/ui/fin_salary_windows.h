#pragma once
// "Начисление з/п" (12088): one accrual per employee, organisation and
// month, with its lines below. "Рассчитать" recalculates the accruals in
// work and makes the missing months of every employee up to the work date's
// month; "Разноска платежей" pays the current accrual.
#include "fin_pd_kassa.h"
#include "fin_pd_salary.h"
#include "flow_bookmark_doc.h"
#include "flow_doc.h"
#include "flow_doc_dlg.h"
#include "form_frame_adapter.h"
#include "frame_base_grid.h"

class QLineEdit;
class QPushButton;
class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;

class TFinSalaryBookmark : public TFlowDocBookmark
{
public:
    void FillDefault(QStringList &Names) override;
};

// The lines of an accrual, read-only, with the total of "Начислено".
class TFrameSalaryLine : public TFrameBaseGrid
{
    Q_OBJECT
public:
    explicit TFrameSalaryLine(QWidget *AOwner = nullptr);
};

class TFormFrameSalaryLine : public TFormFrameAdapter
{
    Q_OBJECT
public:
    explicit TFormFrameSalaryLine(TFormBaseDBGrid *AListForm);
    TPDList *GetDetailList() override;
};

class TFormFinSalaryNew : public TFormFlowDocCur
{
    Q_OBJECT
    VELTRA_FORM(TFormFinSalaryNew)
public:
    TFormFinSalaryNew(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinSalary::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinSalaryList::staticMetaObject; }
    static int GetTreeNum() { return 12088; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormFlowDocCur::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    TFormBaseBookmark *CreateBookmarks() override { return new TFinSalaryBookmark(); }

    // The whole run is one transaction: a failure leaves nothing of it.
    void CalcExecute();
    void PayExecute();
    void ReportExecute();

    QAction *aCalc, *aPay, *aReport;
    TFormFrameSalaryLine *Detail = nullptr;
};

class TFormFinSalatyNewDlg : public TFormFlowDocCurDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinSalatyNewDlg)
public:
    TFormFinSalatyNewDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinSalary::staticMetaObject; }
    static QString GetRevision() { return TFormFlowDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void InitDialog() override;
    bool CheckBeforeSave() override;
    bool Save() override;

    TpdFinSalary *Salary() const;
    void CalcClick();

    TqdlDBButtonEdit *edOrg, *edEmployes, *edOrgSobstv;
    QLineEdit *edPeriod;
    TqdlDBDateEdit *edDatCalc;
    TqdlDBEdit *edPsumCalc, *edPsumMin, *edPSumFin;
    QPushButton *btCalc;

private:
    void checkFilled();
    void chooseArticle();
    void recalcLines();
};

// The older salary: cash-desk documents of the node with employees' lines,
// accrued ("Начисление зарплаты") or paid out ("Выдача зарплаты").
class TFormSalary : public TFormFlowDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormSalary)
public:
    TFormSalary(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinKassa::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinKassaList::staticMetaObject; }
    static int GetTreeNum() { return 12023; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
};

class TFormSalaryDlg : public TFormBaseGridDetailsDB
{
    Q_OBJECT
public:
    // In: the lines show what is accrued, else what is paid out.
    TFormSalaryDlg(QWidget *AOwner, const QString &Section, bool In);
    static const QMetaObject *GetPDClass() { return &TpdFinKassa::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return QStringLiteral("4"); }
    void InitDialog() override;
    bool CheckBeforeSave() override;
    bool Save() override;

    TpdFinKassa *Kassa() const { return qobject_cast<TpdFinKassa *>(EditObject); }
    void OrgNameButtonClick();
    void ContractNameButtonClick();
    void ArticleButtonClick();

    TqdlDBEdit *edNum, *edCourse, *edCurrency, *edRem, *edPdr, *edMol;
    TqdlDBDateEdit *edDat;

private:
    void chooseInto(const char *IdField, int Book, int ListMode, const QVariant &ModeValue);
};

class TFormSalaryDlgIn : public TFormSalaryDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormSalaryDlgIn)
public:
    TFormSalaryDlgIn(QWidget *AOwner, const QString &Section) : TFormSalaryDlg(AOwner, Section, true) {}
    static QString GetRevision() { return TFormSalaryDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

class TFormSalaryDlgOut : public TFormSalaryDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormSalaryDlgOut)
public:
    TFormSalaryDlgOut(QWidget *AOwner, const QString &Section) : TFormSalaryDlg(AOwner, Section, false) {}
    static QString GetRevision() { return TFormSalaryDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

void registerFinSalaryWindows();
