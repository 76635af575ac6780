#pragma once
// "Начисления пени" (12061): the penalty documents by kind ("Не
// обработанные", "Нарушения", "Все"), with "Сформировать", which makes a
// document for every counterparty with overdue debt as of the work date;
// and the document's dialog, where "Рассчитать пени" charges the overdue
// debt records of its counterparty, contract and currency up to its date.
#include "fin_pd_money_fine_doc.h"
#include "flow_doc.h"
#include "flow_doc_dlg.h"
#include "flow_operations.h"

class QAction;
class QPushButton;
class QTabWidget;
class QToolButton;
class TFrameFineMoneyFineLine;
class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;
class TqdlDBMemo;
class TqdlDBPickEdit;

class TProcOperationsDocFine : public TProcOperationsDoc
{
public:
    using TProcOperationsDoc::TProcOperationsDoc;
};

class TFormFinMoneyFine : public TFormFlowDocCur
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyFine)
public:
    TFormFinMoneyFine(QWidget *AOwner, const QString &Section);
    ~TFormFinMoneyFine() override;
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyFineDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinMoneyFineDocList::staticMetaObject; }
    static int GetTreeNum() { return 12061; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowDocCur::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void CreateListForMode() override;
    std::unique_ptr<TProcOperationsBase> CreateOperations() override
    {
        return std::make_unique<TProcOperationsDocFine>(TGridFamily::Older);
    }

    // 1 "Не обработанные", 2 "Нарушения", 3 "Все": the tab under the grid.
    int ListKind() const;
    void ListKindChange(int NewIndex);
    // The page "Авансы": every penalty line without a document.
    void PageLinesEnter();
    // "Сформировать": one transaction; the list is refreshed whatever was made.
    void pmCalcClick();

    QTabWidget *PageControl;
    QWidget *PageDocs;
    TFrameFineMoneyFineLine *FrameLines;
    QAction *pmCalc;

protected:
    void FormShow() override;

private:
    std::unique_ptr<TpdFinMoneyFineLineList> m_lines;
};

class TFormFinMoneyFineDlg : public TFormFlowDocCurDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyFineDlg)
public:
    TFormFinMoneyFineDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyFineDoc::staticMetaObject; }
    static QString GetRevision() { return TFormFlowDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    bool CheckBeforeSave() override;
    bool Save() override;
    void InitDialog() override;
    // A line added by hand takes the document's currency, counterparty and contract.
    void InitNewLine(TPDObject *Line) override;

    TpdFinMoneyFineDoc *FineDoc() const { return qobject_cast<TpdFinMoneyFineDoc *>(EditObject); }
    void btPenaltyFeeClick();
    // 0: the counterparty from book 6001; 1: its card.
    void edpOrgButtonClick(int Index);
    // A typed name looked up in book 6001; the current counterparty stays when nothing matches.
    void DatasetHeadOrgNameSetText(const QString &Text);

    TqdlDBButtonEdit *edpOrg, *edpContract;
    QToolButton *btOrgCard;
    TqdlDBEdit *edNumInvoice, *edPsumInvoice, *edFine, *edFineMax, *edPsumFine;
    TqdlDBDateEdit *edpDatInvoice, *edpFineDat;
    TqdlDBPickEdit *edpPrDoc;
    TqdlDBMemo *mInfo;
    QPushButton *btPenaltyFee;

protected:
    void FormShow() override;

private:
    void checkFilled();
};

void registerFinPenaltyWindows();
