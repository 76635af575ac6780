#pragma once
// Powers of attorney (12053) with their goods lines, and the salary terms of
// the employees (12087) edited in one grid.
#include "fin_pd_dover_doc.h"
#include "fin_pd_employes_salary.h"
#include "flow_cx_doc.h"
#include "flow_doc_dlg.h"
#include "form_base_dbgrid.h"

class QComboBox;
class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;
class TqdlDBMemo;
class TSmallBook;

class TFormFinDoverDoc : public TFormFlowcxDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormFinDoverDoc)
public:
    TFormFinDoverDoc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinDoverDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinDoverDocList::staticMetaObject; }
    static int GetTreeNum() { return 12053; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.1$"); }
};

class TFormFinDoverDocDlg : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinDoverDocDlg)
public:
    TFormFinDoverDocDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinDoverDoc::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormFlowCxDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.3$"); }
    void InitDialog() override;

    TpdFinDoverDoc *Dover() const { return qobject_cast<TpdFinDoverDoc *>(EditObject); }
    // The payer's accounts, "<account> <currency>", the chosen one current.
    void FillBankAccounts();
    // Days of validity of a new power of attorney (FIN_DOVER_INC_DATEND, 9 when not a number).
    static int ValidDays();

    TqdlDBDateEdit *edDatEnd, *edPasportDatVyd;
    TqdlDBButtonEdit *edOrgPlat, *edMol, *edOrgKontr;
    QComboBox *cbBankAcc;
    TqdlDBEdit *edPost, *edPasportSerie, *edPasportNum, *edPasportVydan;
    TqdlDBMemo *edNameDoc;

private:
    QList<TObjectID> m_accounts;
};

class TFormFinEmployesSalary : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEmployesSalary)
public:
    TFormFinEmployesSalary(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdEmployesSalary::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdEmployesSalaryList::staticMetaObject; }
    static int GetTreeNum() { return 12087; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The own organisation of the current row, among the own organisations only.
    void OrgButtonClick();
    // "Нерабочие дни": the current employee's days off (book 6062).
    void FreeDaysExecute();

    TSmallBook *Book;
    QAction *aFreeDays;

private:
    TObjectID m_insertOrg = 0;
};

void registerFinDoverWindows();
