#pragma once
// The accounts document dialogs: the small one that records the blank's
// series and number (a new document continues the latest blank), and the
// non-cash invoice for works with its lines priced from the price list.
#include "fin_pd_ent_accounts.h"
#include "flow_doc_dlg.h"

class QAction;
class TqdlDBButtonEdit;
class TqdlDBCheckEdit;
class TqdlDBEdit;
class TqdlDBDateEdit;
class TqdlDBNsiEdit;
class QGroupBox;

class TFormFinEntAccountsDocDlg : public TFormFlowDocNumDatDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntAccountsDocDlg)
public:
    TFormFinEntAccountsDocDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinEntAccountsDoc::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormFlowDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    TpdFinEntAccountsDoc *AccountsDoc() const { return qobject_cast<TpdFinEntAccountsDoc *>(EditObject); }

    // The blank number after Previous: its whole number plus 1, a text that
    // is no whole number counting as 0.
    static QString NextBlankNum(const QString &Previous);

    void InitDialog() override;
    bool Save() override;

    TqdlDBEdit *edBlankSerie, *edBlankNum, *edInfo;
};

class TFormFinEntAccountsDocDlgBn : public TFormFinEntAccountsDocDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntAccountsDocDlgBn)
public:
    TFormFinEntAccountsDocDlgBn(QWidget *AOwner, const QString &Section);
    ~TFormFinEntAccountsDocDlgBn() override;
    static const QMetaObject *GetPDClass() { return &TpdFinEntAccountsDocBn::staticMetaObject; }
    static QString GetRevision() { return TFormFinEntAccountsDocDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    void InitDialog() override;
    void InitNewLine(TPDObject *Line) override;
    bool CheckRecordRights() const override { return true; }
    // "Зарегистрировал" takes the Tab only for administrators.
    void UpdateLineTabStops();

    TqdlDBButtonEdit *edOrg, *edContract;
    TqdlDBEdit *edDiscount, *edDolg, *edWarrantyFio, *edWarrantyDoc, *edPdr, *edX;
    TqdlDBNsiEdit *edPurpose;
    TqdlDBDateEdit *edDatReg, *edPayDat;
    QGroupBox *gbAccountant;
    QAction *aX;

protected:
    void FormShow() override;
};

void registerFinEntAccountsDocDialogs();
