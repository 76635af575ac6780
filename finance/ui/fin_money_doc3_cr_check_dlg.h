#pragma once
// The dialogs of card payments credited by an acquiring bank or a settlement
// system: the counterparty is the bank, the bank's commission is a rate on
// the document and a sum on every line, and the day's transactions can be
// loaded from the bank's or the settlement system's statement file.
#include "fin_money_doc2_org_dlg.h"

class TFormFinMoneyDoc3OrgDlgCrCheck : public TFormFinMoneyDoc3OrgDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDoc3OrgDlgCrCheck)
public:
    TFormFinMoneyDoc3OrgDlgCrCheck(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormFinMoneyDoc3OrgDlg::GetRevision() + QStringLiteral("$Revision:1.4$"); }

    bool Save() override;
    void InitDialog() override;
    bool ShowSumInKassa() const override { return false; }
    void LinesEntered() override;
    void AfterDebtChosen(TpdFinMoneyLine2Org *Line) override;
    void UpdateDistribView() override;
    QString GetDebtFilterText() const override;

    TpdFinMoneyDoc2CrCheck *CrCheck() const;
    // The process of the document among the three card processes: 1 the
    // settlement system, 2 the acquiring bank, 3 the payment service, else 0.
    int CardProcess() const;

    virtual void InsertCardLine();
    void DatasetHeadBankComChange();
    void DatasetHeadCurrencyIdChange();
    void btReclacComClick();
    void pmLoadLinesClick();
    void DBGridBasiNsiInfoButtonClick();

    TqdlDBEdit *edBankCom, *edPSumBankCom, *edPsumOstH;
    QPushButton *btReclacCom;
    QAction *pmLoadLines;

protected:
    void FormShow() override;
    // The currency the document had when it was last looked at.
    TObjectID m_currency = 0;
};

class TFormFinMoneyDoc3OrgDlgCrCheckNds : public TFormFinMoneyDoc3OrgDlgCrCheck
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDoc3OrgDlgCrCheckNds)
public:
    TFormFinMoneyDoc3OrgDlgCrCheckNds(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyDoc2CrCheck::staticMetaObject; }

protected:
    void FormShow() override;
};

class TFormFinMoneyDoc3OrgDlgCrCheckKom : public TFormFinMoneyDoc3OrgDlgCrCheckNds
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDoc3OrgDlgCrCheckKom)
public:
    TFormFinMoneyDoc3OrgDlgCrCheckKom(QWidget *AOwner, const QString &Section);
    void InitDialog() override;
    void UpdateDistribView() override {}
    void InsertCardLine() override;

    TqdlDBEdit *edPsumNds, *edPSumCom;

protected:
    void FormShow() override;
};

void registerFinCrCheckDialogs();
