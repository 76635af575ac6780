#pragma once
// The order windows the service modules derive theirs from: the list of
// orders (marked ones hidden until aX shows them, ToX marks the selection,
// "Выдано" stamps it handed over) and the order dialog with the customer,
// the dates, the discount and the sums to pay.
#include "fin_pd_order.h"
#include "flow_doc.h"
#include "flow_doc_dlg.h"

class QAction;
class QGroupBox;
class QPushButton;
class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;
class TqdlDBMemo;

class TFormFinOrder : public TFormFlowDocNumDat
{
    Q_OBJECT
    VELTRA_FORM(TFormFinOrder)
public:
    TFormFinOrder(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinOrder::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinOrderList::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowDocNumDat::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    QString GetFilterSQL() override;
    // Every selected order marked X, in one commit; only while aX shows the marked ones.
    void ToXExecute();
    // "Выдано": every selected order handed over on the work date, in one commit.
    void SettledExecute();

    QAction *aX, *ToX, *pmSettled;
};

class TFormFinOrderDlg : public TFormFlowDocNumDatDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinOrderDlg)
public:
    TFormFinOrderDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinOrder::staticMetaObject; }
    static QString GetRevision() { return TFormFlowDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    TpdFinOrder *Order() const { return qobject_cast<TpdFinOrder *>(EditObject); }

    void InitDialog() override;
    bool CheckBeforeSave() override;

    // "Применить": the discount of the discount types, then the sums.
    void ApplyDiscountExecute();
    // "Файл": a file of the orders' folder into Folder.
    void FolderButtonClick();
    // The second chooser of "Принял": the own organisation's employees at the order's date.
    void ChooseMemberOfOrg();
    // Either a counterparty or a walk-in client: the other side locks while one is filled.
    void UpdateCustomerReadOnly();

    // Off in a derived dialog that lets an order be saved without them.
    bool CheckRequirements = true;

    TqdlDBButtonEdit *edFolder, *edOrg, *edEmployes, *edMember;
    TqdlDBEdit *edPhone, *edPSumPrice, *edDiscount, *edPlanTime, *edPdr, *edX;
    TqdlDBEdit *edClientName, *edClientPhone, *edPSumDiscount, *edPSumPaid, *edPSumDolg, *edPSumOpl;
    TqdlDBMemo *edRem;
    TqdlDBDateEdit *edDatFakt, *edDatPlan;
    QGroupBox *gbClient, *gbPlan, *gbCalc;
    QPushButton *btApply;
    QAction *aX;

protected:
    void FormShow() override;
};
