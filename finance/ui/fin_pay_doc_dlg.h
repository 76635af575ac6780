#pragma once
// "Расчетный лист": the money documents that pay one document, presented by
// its payment source. Each payment row is saved as it is posted, with one
// line on a debt record of its own, closed and tied to the paid document.
#include "fin_pd_money_doc2.h"
#include "fin_pd_money_doc_pay.h"
#include "form_base_grid_dlg.h"

class QLabel;
class TqdlDBEdit;

class TFormFinDocPayDlg : public TFormBaseDBGridDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinDocPayDlg)
public:
    TFormFinDocPayDlg(QWidget *AOwner, const QString &Section);
    ~TFormFinDocPayDlg() override;
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyDocPay::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGridDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    TpdFinMoneyDocPay *Source() const { return qobject_cast<TpdFinMoneyDocPay *>(EditObject); }

    // The dialog works on the source itself: a source is a view of the paid
    // document, which a copy would not reach.
    void SetParams(TParamsBase *AParams) override;
    void InitDialog() override;
    // The payments were saved row by row.
    bool Save() override { return true; }

    // A new payment row takes the source's parties, currency and form.
    void InitPayment(TpdFinMoneyDoc2 *Doc);
    // Before the row is saved: the document is reopened and loose from the paid one.
    void BeforePostPayment(TpdFinMoneyDoc2 *Doc);
    // After it is saved: its single line, debt record, close and the cash check.
    void AfterPostPayment(TpdFinMoneyDoc2 *Doc);
    TpdFinMoneyDoc2 *CurrentPayment() const;

    TqdlDBEdit *edMolSrc, *edMolTgt, *edOrg, *edCurrency, *edPSumMoneyAll;
    QLabel *lbDebt, *lbSaldo, *lbExtraMessage;
};
