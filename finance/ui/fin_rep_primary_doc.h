#pragma once
// "Контроль задолженности по поставкам": the deliveries and payments of the
// primary documents up to a report date, per counterparty, contract and
// enclosure, with the claim sum, filtered by the deals' state and an
// organisation and printed through its template.
#include "fin_pd_primary_doc.h"
#include "flow_base_report.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QToolButton;
class TqdlDBDateEdit;
class GridDateEdit;

class TFormRepPrimaryDoc : public TFormBaseReport
{
    Q_OBJECT
    VELTRA_FORM(TFormRepPrimaryDoc)
public:
    enum Deals { dlOpen = 0, dlClosed = 1, dlAll = 2 };

    TFormRepPrimaryDoc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdPrimaryDocDetailRep::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdPrimaryDocDetailRepList::staticMetaObject; }
    static int GetTreeNum() { return 12178; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return QStringLiteral("2"); }
    int GetReportPages() override { return 4; }
    bool CheckSettings() override;
    void RefreshData() override;

    // The choices of the settings page.
    TDateTime ReportDate() const;
    void SetOrg(TObjectID ID, const QString &Name);
    // "Контроль санкций" is "Да".
    bool Sanctions() const;
    // "", "Покупатель" or "Поставщик" for the contract filter.
    QString ContractType() const;

    // Leaves out the rows of List the choices exclude, sorts the rest and
    // gives each its claim sum.
    static void Complete(TpdPrimaryDocDetailRepList *List, TObjectID OrgID, int DealsIndex);
    // The claim of each row: what was delivered less what was paid, running
    // over the rows of one enclosure and starting again at the next.
    static void SetClaimSums(TpdPrimaryDocDetailRepList *List);
    bool ResolveVariable(const QString &Name, QVariant &Value);

    GridDateEdit *edDat;
    QComboBox *cbDeals;
    QLineEdit *edOrg;
    QToolButton *btOrg;
    QButtonGroup *rgSanctions, *rgContracts;
    TObjectID OrgID = 0;

protected:
    void FormShow() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
};

void registerFinRepPrimaryDocWindows();
