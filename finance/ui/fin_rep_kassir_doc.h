#pragma once
// The cash book printed from a cashier report (12069) and the cash order
// printed for one or several money documents.
#include "fin_pd_kassir_doc.h"
#include "fin_pd_money_doc2_kinds.h"
#include "flow_base_report.h"
#include "flow_base_report_fast.h"

class GridButtonEdit;

class TFormFinRepKassirDoc : public TFormBaseReportFast
{
    Q_OBJECT
    VELTRA_FORM(TFormFinRepKassirDoc)
public:
    TFormFinRepKassirDoc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinKassirDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinKassirDocList::staticMetaObject; }
    static int GetTreeNum() { return 12069; }
    static QString GetPackageName() { return QStringLiteral("fin_optional_.bpl"); }
    static QString GetRevision() { return TFormBaseReportFast::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The report field's button: a cashier report from the book 12055.
    void ChooseReport();
    // Takes the cashier report of ID and shows it in the field.
    void SetReport(TObjectID ID);
    bool CheckSettings() override;
    void AddScriptVariables(TfsScript &Script) override;
    // "Currency", "PSumCurrIn", "DatEnd", "DatBeg" and "MolName"; false for other names.
    bool ResolveVariable(const QString &Name, QVariant &Value) const;

    GridButtonEdit *edReport;
    TObjectID ReportID = 0;
    double PsumCurrIn = 0, PsumCurrOut = 0;
    TDateTime Dat = 0;
    QString DatBegText, MolName, CurrencyKod;

protected:
    void FormShow() override;

private:
    bool m_bound = false;
};

class TFormFinRepMoneyDoc2CashMolDlg : public TFormBaseReport
{
    Q_OBJECT
    VELTRA_FORM(TFormFinRepMoneyDoc2CashMolDlg)
public:
    TFormFinRepMoneyDoc2CashMolDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyDoc2Bank::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinMoneyDoc2List::staticMetaObject; }
    static int GetTreeNum() { return 12092; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void FillPrintList() override;
    int GetReportPages() override { return 4; }

    // The money document the template is on.
    TpdFinMoneyDoc2 *CurrentDoc() const;
    // The order's variables for the current document; false for other names.
    bool ResolveVariable(const QString &Name, QVariant &Value);

protected:
    void FormShow() override;

private:
    bool m_bound = false;
};
