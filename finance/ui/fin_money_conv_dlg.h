#pragma once
// The dialogs of a currency conversion: money of one currency leaves the
// cash desk and money of another arrives in exchange, at their rates.
#include "fin_pd_money_doc2_kinds.h"
#include "flow_doc_dlg.h"

class QLabel;
class TqdlDBButtonEdit;
class TqdlDBEdit;
class TqdlDBMemo;

class TFormFinMoneyConvDlg : public TFormFlowDocCurDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyConvDlg)
public:
    TFormFinMoneyConvDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyConv::staticMetaObject; }
    static QString GetRevision() { return TFormFlowDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    bool CheckBeforeSave() override;
    void InitDialog() override;
    bool GetAllowHeadReadOnly() const override { return true; }
    virtual void DocumentShown() {}

    TpdFinMoneyConv *ConvDoc() const;
    void NewDocClick();

    QLabel *lbFrom, *lbTo;
    TqdlDBEdit *edPsum, *edCourseTo, *edPsumTo, *edpSumInKassa;
    TqdlDBButtonEdit *edCurrTo, *OrgName;
    TqdlDBMemo *edRem;
    QPushButton *NewDoc;
    QAction *aNewDoc;

protected:
    void FormShow() override;
    QWidget *m_rows;
};

// Sale of currency: the own organisation and the cash balance after the document.
class TFormFinMoneyConvDlgOrg : public TFormFinMoneyConvDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyConvDlgOrg)
public:
    TFormFinMoneyConvDlgOrg(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormFinMoneyConvDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void InitDialog() override;
    void edOrgSobstvButtonClick();
    void edPsumExit();

    TqdlDBButtonEdit *edOrgSobstv;
};

// Purchase of currency: the "Продали" row shows the document's target
// currency and amount, the "Купили" row its source.
class TFormFinMoneyConvDlgOrgIn : public TFormFinMoneyConvDlgOrg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyConvDlgOrgIn)
public:
    TFormFinMoneyConvDlgOrgIn(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormFinMoneyConvDlgOrg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

void registerFinMoneyConvDialogs();
