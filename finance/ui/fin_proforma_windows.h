#pragma once
// "Проформа" (12062): the proformas of the node's processes in the work
// period, and the proforma dialog with its services lines.
#include "fin_pd_proforma.h"
#include "flow_cx_doc.h"
#include "flow_doc_dlg.h"

class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;
class TqdlDBLookupEdit;
class TqdlDBMemo;

class TFormFinProforma : public TFormFlowcxDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormFinProforma)
public:
    TFormFinProforma(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinProforma::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinProformaList::staticMetaObject; }
    static int GetTreeNum() { return 12062; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    // 2 [organisation]: the proformas of one organisation.
    static QList<int> GetListModes() { return {2}; }
    QString GetFilterSQL() override;
    void CreateListForMode() override;
};

class TFormFinProformaDlg : public TFormFlowCxDocCurDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinProformaDlg)
public:
    TFormFinProformaDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinProforma::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinProformaList::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormFlowCxDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.5$"); }
    TpdFinProforma *Proforma() const { return qobject_cast<TpdFinProforma *>(EditObject); }
    // The contracts offered for the organisation (none without one).
    static QString ContractFilter(TObjectID OrgID);
    // The employees not dismissed before the work date.
    static QString EmployeeFilter();

    void InitDialog() override;
    // The head checks, then the dates and the lines; the base recalculates the sums on saving.
    bool CheckBeforeSave() override;
    // The head's save checks; the first failing one is shown (false).
    bool CheckHead();
    // Another organisation, other contracts.
    void OrgChanged();

    // Head choosers: the book into the field, the proforma marked modified.
    void ChooseOrg(bool Payer);
    void ChoosePeople();
    void ChooseBankAccIn();
    void ChooseBankAccOut();
    void ChooseLineService();
    void ChooseLineUnit();

    TqdlDBDateEdit *edDatEnd;
    TqdlDBEdit *edPsum, *edPsumNds, *edPsumWithNds;
    TqdlDBButtonEdit *edBankAccIn, *edOrg, *edPeopleClient, *edOrgPlat, *edBankAccOut;
    TqdlDBEdit *edBankInKod, *edBankInName, *edBankOutName;
    TqdlDBLookupEdit *edContract, *edEmployee;
    TqdlDBMemo *edInfo;

private:
    void choose(const QString &Key, int Book, int Mode, const QVariant &ModeValue,
                const std::function<void(TpdFinProforma *, TObjectID)> &Apply);
    TObjectID m_orgID = -1;
};

void registerFinProformaWindows();
