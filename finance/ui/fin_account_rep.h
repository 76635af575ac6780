#pragma once
// The print form of an issued invoice (12043, "Счета"): the template named
// after the class over the one invoice ("frDBDataSet") and its lines
// ("frDBDataSetLines"), with the head of the organisation, the average VAT
// rate, the works' descriptions and the counterparties' parameters
// (ORGSRC… of the recipient, ORGTGT… of the issuer) as variables.
#include "fin_pd_account.h"
#include "flow_base_report.h"

class TFormAccountReport : public TFormBaseReport
{
    Q_OBJECT
    VELTRA_FORM(TFormAccountReport)
public:
    TFormAccountReport(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinAccountSale::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinAccountList::staticMetaObject; }
    static int GetTreeNum() { return 12043; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void FillPrintList() override;
    int GetReportPages() override { return 4; }
    // The value of a template variable of the printed invoice; false for names left to the engine.
    bool Resolve(const QString &Name, QVariant &Value);
    // The mean of the lines' VAT rates; 0 for an invoice without lines.
    static double AverageRateNds(TpdFinAccount *Invoice);

protected:
    void FormShow() override;

private:
    TpdFinAccount *current() const;
    void prepareTemplate();
    std::shared_ptr<class TFinPrintRows> m_lines;
};
