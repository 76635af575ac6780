#pragma once
// "Основания" (12003): the contracts with counterparties and their
// enclosures, a tree of two levels kept in folder mode (a contract is a
// folder, its enclosures its records). Other windows choose a contract here,
// narrowed by the list mode:
//   2  value org           contracts where the organisation is either party
//   3, 4, [org, ...]       the same for [0]
//   5  value org           contracts where it is the counterparty
//   13                     contracts only (no enclosures), and the caller's filter
//   14 [org, date]         either party, in force on the date
// The dialog "Основание" adds and edits one record.
#include "fin_pd_contract.h"
#include "form_base_db.h"
#include "form_base_dbgrid.h"
#include <memory>

class TFormBaseParent;
class TStdBookDialogs;
class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;
class TqdlDBMemo;
class TqdlcxDBPickEdit;

class TFormFinContractParented : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFinContractParented)
public:
    TFormFinContractParented(QWidget *AOwner, const QString &Section);
    ~TFormFinContractParented() override;
    static const QMetaObject *GetPDClass() { return &TpdContract::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdContractList::staticMetaObject; }
    static int GetTreeNum() { return 12003; }
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static QList<int> GetListModes() { return {2, 3, 4, 5, 13, 14}; }

    QString GetFilterSQL() override;
    void CreateListForMode() override { CreateListByFilter(); }

    std::unique_ptr<TFormBaseParent> Parent;
    std::unique_ptr<TStdBookDialogs> Dialogs;

protected:
    void FormShow() override;

private:
    QVariant modeValue() const;
};

class TFormFinContractParentedDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormFinContractParentedDlg)
public:
    TFormFinContractParentedDlg(QWidget *AOwner, const QString &Section);

    void InitDialog() override;
    // A contract names its counterparty.
    bool CheckBeforeSave() override;

    TqdlDBEdit *edRem, *edNumContract, *edNum, *edName, *edContractName, *edPSum, *edPercentNds, *edPSumNds;
    TqdlDBDateEdit *edDat, *edDatBeg, *edDatEnd, *edDatClose;
    TqdlcxDBPickEdit *edFormulaOrg;
    TqdlDBButtonEdit *edOrgKontr, *edFinArticle, *edCurrency;
    TqdlDBMemo *edContent;

private:
    TpdContract *contract() const;
};
