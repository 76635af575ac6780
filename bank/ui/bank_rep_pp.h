#pragma once
// The payment-order print form ("Платежное поручение", 46006): the template
// over the printed orders, the amount in figures grouped by thousands
// (SummaCur), in words in the order's own currency (ToText), and the
// parameters of the recipient (ORGSRC…) and of the payer (ORGTGT…).
#include "bank_pd_doc_cur.h"
#include "flow_base_report.h"

// The amount as the form prints it: groups of three figures separated by
// blanks, then a blank and the decimals with their separator ("1 234 567 ,89");
// without decimals the text ends in a blank.
QString BankSummaCur(double Summa, int Decimals);

class TFormBankRepPP : public TFormBaseReport
{
    Q_OBJECT
    VELTRA_FORM(TFormBankRepPP)
public:
    TFormBankRepPP(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdBankPdDocCur::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdBankPdDocCurList::staticMetaObject; }
    static int GetTreeNum() { return 46006; }
    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void FillPrintList() override;
    int GetReportPages() override { return 4; }
    void EvalReportFunction(const QString &Name, const QVariant &P1, const QVariant &P2, const QVariant &P3,
                            QVariant &Value) override;
    // The form's own variables; false for the names left to the base.
    bool Resolve(const QString &Name, QVariant &Value);
    // The order under the template's cursor.
    TpdBankPdDocCur *CurrentOrder() const;

protected:
    void FormShow() override;

private:
    void prepareTemplate();
};

void registerBankRepPP();
