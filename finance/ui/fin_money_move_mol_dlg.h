#pragma once
// Cash moved from one cashier to another: who gives, who takes, in which
// organisations, by cash desk or bank, and the giver's cash after it.
#include "fin_pd_money_doc2_kinds.h"
#include "flow_doc_dlg.h"

class QLabel;
class TqdlDBButtonEdit;
class TqdlDBEdit;
class TqdlDBMemo;
class TqdlDBPickEdit;

class TFormFinMoneyMoveMolDlg : public TFormFlowDocCurDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyMoveMolDlg)
public:
    TFormFinMoneyMoveMolDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyConvMol::staticMetaObject; }
    static QString GetRevision() { return TFormFlowDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    bool GetAllowHeadReadOnly() const override { return true; }
    // A currency, both cashiers and both organisations, else "Документ не заполнен.".
    bool CheckBeforeSave() override;

    TpdFinMoneyConvMol *MoveDoc() const;
    // An own organisation chosen into Field ("OrgSobstvID", "OrgId").
    void chooseOwnOrg(const char *Field);
    void edPsumExit();

    QLabel *lbFrom, *lbTo, *lbMolSrc, *lbMolTgt;
    TqdlDBButtonEdit *edMolSrc, *edMolTgt, *edOrgSobstv, *edOrg;
    TqdlDBPickEdit *edTypeOpl;
    TqdlDBEdit *edPsum, *edSumInKassa;
    TqdlDBMemo *edRem;

protected:
    void FormShow() override;
};

// The same move seen by the cashier who receives it.
class TFormFinMoneyMoveMolDlgIn : public TFormFinMoneyMoveMolDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyMoveMolDlgIn)
public:
    TFormFinMoneyMoveMolDlgIn(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormFinMoneyMoveMolDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

void registerFinMoneyMoveMolDialogs();
