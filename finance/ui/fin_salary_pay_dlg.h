#pragma once
// "Оплата ЗП": the payment sheet over a salary accrual. The accrual names
// its own organisation; the sheet shows it and never lets it be chosen.
#include "fin_pay_doc_dlg.h"

class TqdlDBButtonEdit;

class TFormFinDocPayDlgSalary : public TFormFinDocPayDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinDocPayDlgSalary)
public:
    TFormFinDocPayDlgSalary(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyDocPaySalary::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }

    TqdlDBButtonEdit *edOrgSobstv;
};

void registerFinSalaryPayDialog();
