#pragma once
// Three small money dialogs: the hand correction of one debt record, the
// one-line cash or bank document whose line is built from its head, and the
// mutual offset listing the records that the close turns into money
// documents.
#include "fin_offset_dlg.h"
#include "fin_pd_money_control.h"
#include "fin_pd_money_doc2.h"
#include "form_base_db.h"

class QFormLayout;
class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;
class TqdlDBPickEdit;

// The head both dialogs share: "Касса" (the own organisation, "Тип" (cash
// desk or bank, never offset) and the counterparty, currency and article.
class TFormFinMoneyHeadDlg : public TFormBaseDB
{
    Q_OBJECT
public:
    TFormFinMoneyHeadDlg(QWidget *AOwner, const QString &Section, const QString &Caption);
    void InitDialog() override;

    TqdlDBButtonEdit *edOrgSobstv, *edOrg, *edCurrency, *edArticle;
    TqdlDBPickEdit *edpTypeOpl;
    TqdlDBEdit *edCourse, *edPsum, *edInfo;
    QFormLayout *Head;

protected:
    void FormShow() override;
    // The own-organisation property of the edited object.
    virtual void SetOrgSobstv(TObjectID ID) = 0;
    virtual TObjectID OrgSobstv() = 0;
};

class TFormFinMoneyControlDlg : public TFormFinMoneyHeadDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyControlDlg)
public:
    TFormFinMoneyControlDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdMoneyControl::staticMetaObject; }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    TpdMoneyControl *Record() const { return qobject_cast<TpdMoneyControl *>(EditObject); }

    TqdlDBDateEdit *edDatOpl;

protected:
    void SetOrgSobstv(TObjectID ID) override { Record()->SetOrgSobstvID(ID); }
    TObjectID OrgSobstv() override { return Record()->OrgSobstvID(); }
};

class TFormFinMoneyDocDlg : public TFormFinMoneyHeadDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDocDlg)
public:
    TFormFinMoneyDocDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyDoc2::staticMetaObject; }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    TpdFinMoneyDoc2 *MoneyDoc() const { return qobject_cast<TpdFinMoneyDoc2 *>(EditObject); }
    void InitDialog() override;
    // The single line built anew from the head, the cash question, the base save.
    bool Save() override;

    TqdlDBEdit *edMolTgt;
    TqdlDBDateEdit *edDat;

protected:
    void SetOrgSobstv(TObjectID ID) override { MoneyDoc()->SetOrgSobstvID(ID); }
    TObjectID OrgSobstv() override { return MoneyDoc()->OrgSobstvID(); }

private:
    void replaceLine(TpdFinMoneyDoc2 *Doc);
};

// The offset as a list of records: the head is the counterparty and the
// currency, the lines the records, "Не разнесено" what the lines after the
// first leave of the sum.
class TFormFinMoneyDoc2VzDlg2 : public TFormFlowDocNumDatDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDoc2VzDlg2)
public:
    TFormFinMoneyDoc2VzDlg2(QWidget *AOwner, const QString &Section);
    ~TFormFinMoneyDoc2VzDlg2() override;
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyDoc2::staticMetaObject; }
    static QString GetRevision() { return TFormFlowDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    bool GetAllowHeadReadOnly() const override { return true; }
    void InitDialog() override;
    bool Save() override;

    TpdFinMoneyDoc2 *MoneyDoc() const { return qobject_cast<TpdFinMoneyDoc2 *>(EditObject); }
    void MoneyControlInfoButtonClick();
    void PsumCurChange();

    TqdlDBButtonEdit *edOrg, *edCurrency;
    TqdlDBEdit *edPsum, *edPSumOst;
};

void registerFinMoneyDocDialogs();
