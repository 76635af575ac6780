#pragma once
// "Книга учета денежных операций" (12055): the cashier reports of a cash
// desk or an own bank account, and the report's dialog "Отчет", whose
// period follows the previous report and the setting KASSIR_PERIOD and
// whose lines "Загрузить обороты" builds from the period's money documents.
#include "fin_pd_kassir_doc.h"
#include "flow_doc.h"
#include "flow_doc_dlg.h"

class QAction;
class QPushButton;
class TFrameFinMoneyDoc2Mol;
class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBPickEdit;

class TFormFinKassirDoc : public TFormFlowDocNumDat
{
    Q_OBJECT
    VELTRA_FORM(TFormFinKassirDoc)
public:
    TFormFinKassirDoc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinKassirDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinKassirDocList::staticMetaObject; }
    static int GetTreeNum() { return 12055; }
    static QString GetPackageName() { return QStringLiteral("fin_optional_.bpl"); }
    static QString GetRevision() { return TFormFlowDocNumDat::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    QString GetFilterSQL() override;

    // "Обновлять по активизации", checked at start.
    QAction *btRefresh;

protected:
    void changeEvent(QEvent *Event) override;
};

class TFormFinKassirDocDlg : public TFormFlowDocNumDatDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinKassirDocDlg)
public:
    TFormFinKassirDocDlg(QWidget *AOwner, const QString &Section);
    ~TFormFinKassirDocDlg() override;
    static const QMetaObject *GetPDClass() { return &TpdFinKassirDoc::staticMetaObject; }
    static QString GetRevision() { return TFormFlowDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    bool CheckBeforeSave() override;
    bool Save() override;
    void InitDialog() override;
    bool GetAllowHeadReadOnly() const override { return true; }

    TpdFinKassirDoc *Report() const { return qobject_cast<TpdFinKassirDoc *>(EditObject); }
    // "Не указана дата!", "Не указана валюта!".
    void CheckDateCurrency();
    void btnLoadClick();
    void btnUnloadClick();
    void edpTypeOplChange(int Index);
    void edpCurrencyButtonClick();
    // A typed code becomes the currency; an unknown one keeps the old and the focus.
    void edpCurrencyExit();
    // Leaving the cashier or the bank account: the period of a new report.
    void edBankAccBankAccExit();

    TqdlDBDateEdit *edDateBeg;
    TqdlDBPickEdit *edpTypeOpl;
    TqdlDBButtonEdit *edMolName, *edBankAccBankAcc, *edpCurrency, *edOrgSobstv;
    QPushButton *btnLoad, *btnUnload;
    TFrameFinMoneyDoc2Mol *Frame;

protected:
    void FormShow() override;

private:
    void showDeskField();
    void setPeriod();
    void refreshDocs();
};

void registerFinKassirWindows();
