#pragma once
// The service order dialog with its works tree, the on-the-spot order
// dialog, the work-line dialog, the payment and discount dialogs of an order,
// and the grid frame of service lines.
#include "fin_pd_ent_accounts.h"
#include "form_base_db.h"
#include "frame_base_grid.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;
class TqdlDBMemo;

// The service lines of an order or an invoice.
class TFrameFinEntAccountsLine : public TFrameBaseGrid
{
    Q_OBJECT
public:
    explicit TFrameFinEntAccountsLine(QWidget *AOwner = nullptr);
    void SetColumnVisible(const QString &Field, bool Visible);
    // "Сделал": an employee of book 6039 for the current line.
    void ChooseEmployee();
};

class TFormFinEntOrderDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntOrderDlg)
public:
    TFormFinEntOrderDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinEntOrder::staticMetaObject; }

    void InitDialog() override;
    // The ticket file, the lines' registration, then who accepted and the due date.
    bool CheckBeforeSave() override;
    // Stored in the operation's transaction, as every document dialog does.
    bool Save() override;

    TpdFinEntOrder *Order() const { return qobject_cast<TpdFinEntOrder *>(EditObject); }
    // The order saved, the line in the work-line dialog; then the lines and the price again.
    void OpenLine(TpdFinEntAccountsLine *Line, int Mode, TObjectID Work);
    void OpenPayment();
    void OpenDiscount();
    void OpenFolder();
    void RefreshLines();

    TqdlDBEdit *edNum, *edPlanTime, *edClientName, *edClientPhone, *edDiscount, *edPSumPrice, *edPSumOpl, *edFolder;
    TqdlDBDateEdit *edDat, *edDatPlan, *edDatFakt;
    TqdlDBButtonEdit *edOrg, *edEmployes, *edMember, *edPdr;
    TqdlDBMemo *edRem;
    TFrameFinEntAccountsLine *FrameLines;
    QTreeWidget *TreeWorks;
    QPushButton *btPayment, *btDiscount, *btFolder;

protected:
    // The due checks of the base; the on-the-spot order has none.
    virtual bool CheckAcceptance();
    bool eventFilter(QObject *Object, QEvent *Event) override;

private:
    void fillWorks();
    void workClicked(QTreeWidgetItem *Item);
    bool admin() const;
    QTreeWidgetItem *m_pressedOnCurrent = nullptr;
};

class TFormFinEntOrderDlg2 : public TFormFinEntOrderDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntOrderDlg2)
public:
    TFormFinEntOrderDlg2(QWidget *AOwner, const QString &Section);

protected:
    bool CheckAcceptance() override { return true; }
};

// "Описание работы": one service line.
class TFormFinOrderDlgDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormFinOrderDlgDlg)
public:
    TFormFinOrderDlgDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinEntAccountsLine::staticMetaObject; }
    void InitDialog() override;

    TqdlDBButtonEdit *edWork, *edEmployes;
    TqdlDBEdit *edEdiz, *edCostPrice, *edKol, *edDiscount, *edCost, *edPsum, *edInfo;
    TqdlDBDateEdit *edRegDat;

private:
    TpdFinEntAccountsLine *line() const { return qobject_cast<TpdFinEntAccountsLine *>(EditObject); }
};

// The payment and discount dialogs: saving recalculates the order's discount first.
class TFormFinOrderDlgDlgOrder : public TFormBaseDB
{
    Q_OBJECT
public:
    using TFormBaseDB::TFormBaseDB;
    bool Save() override;
};

class TFormFinOrderDlgDlgOpl : public TFormFinOrderDlgDlgOrder
{
    Q_OBJECT
    VELTRA_FORM(TFormFinOrderDlgDlgOpl)
public:
    TFormFinOrderDlgDlgOpl(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinEntOrder::staticMetaObject; }
    TqdlDBEdit *edClientName, *edClientPhone, *edPSumPaid, *edPSumDolg, *edPSumOpl;
};

class TFormFinOrderDlgDlgDiscount : public TFormFinOrderDlgDlgOrder
{
    Q_OBJECT
    VELTRA_FORM(TFormFinOrderDlgDlgDiscount)
public:
    TFormFinOrderDlgDlgDiscount(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinEntOrder::staticMetaObject; }
    TqdlDBEdit *edPSumForDiscountCalc, *edPSumForDiscount, *edPSumDiscount;
};

void registerFinEntOrderDialogs();
