#pragma once
// The building costs of a month (8006) and the cost invoices that pass them
// on to tenants (8008), each with its dialog; the cost invoice list shows the
// current invoice's lines in a frame beside its grid.
#include "flow_cx_doc.h"
#include "flow_doc.h"
#include "flow_doc_dlg.h"
#include "form_cx_frame_adapter.h"
#include "frame_base_cx_grid.h"
#include "jkk_pd_costs_doc.h"
#include "qdl_controls.h"

class TJkkModePicker;

class TFormFlowJkkCostDoc : public TFormFlowDocNumDat
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowJkkCostDoc)
public:
    TFormFlowJkkCostDoc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdJkkCostsDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdJkkCostsDocList::staticMetaObject; }
    static int GetTreeNum() { return 8006; }
    static QString GetPackageName() { return QStringLiteral("jkk_.bpl"); }
    static QString GetRevision() { return TFormFlowDocNumDat::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

class TFormJkkCostDocDlg : public TFormFlowDocNumDatDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormJkkCostDocDlg)
public:
    TFormJkkCostDocDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdJkkCostsLine::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("jkk_.bpl"); }
    static QString GetRevision() { return TFormFlowDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    TpdJkkCostsDoc *CostsDoc() const { return qobject_cast<TpdJkkCostsDoc *>(EditObject); }

    void InitDialog() override;
    bool Save() override;
    void FinRabotyNameButtonClick();

    TqdlDBPickEdit *edMonth;
    TqdlDBEdit *edYear, *edSpace, *edEdiz, *edFine, *edFineMax;
    TqdlDBButtonEdit *edpCurrency, *edpJkkBuildingAdress;
    TqdlDBDateEdit *edFineDat;

protected:
    void FormShow() override;
};

// The lines of a cost invoice, read-only.
class TFrameAccountCostLine : public TFrameBasecxGrid
{
    Q_OBJECT
public:
    explicit TFrameAccountCostLine(QWidget *AOwner = nullptr);
};

class TFormFrameAdapterAccountCostLine : public TFormCxFrameAdapter
{
    Q_OBJECT
public:
    explicit TFormFrameAdapterAccountCostLine(TFormBaseCxGrid *AListForm);
    // The lines of the invoice in the current row; none on an empty list.
    TPDList *GetDetailList() override;
};

class TFormAccountCostDoc : public TFormFlowcxDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormAccountCostDoc)
public:
    TFormAccountCostDoc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdJkkAccountCostsDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdJkkAccountCostsDocList::staticMetaObject; }
    static int GetTreeNum() { return 8008; }
    static QString GetPackageName() { return QStringLiteral("jkk_.bpl"); }
    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.2$"); }
    // 2 [organisation, currency]: its documents no longer in work.
    static QList<int> GetListModes() { return {2}; }
    void CreateListForMode() override;
    bool HasBookmarkFile() const override { return false; }

    QAction *btRefresh;
    TFormFrameAdapterAccountCostLine *Detail = nullptr;

protected:
    void FormShow() override;
    void changeEvent(QEvent *Event) override;
};

class TFormJkkAccountCostDocDlg : public TFormFlowCxDocCurDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormJkkAccountCostDocDlg)
public:
    TFormJkkAccountCostDocDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdJkkAccountCostsLine::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("jkk_.bpl"); }
    static QString GetRevision() { return TFormFlowCxDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.2$"); }
    TpdJkkAccountCostsDoc *Invoice() const { return qobject_cast<TpdJkkAccountCostsDoc *>(EditObject); }
    // The contracts a cost invoice of the organisation may name: the
    // dialog's first filter, or the one after the organisation changed.
    static QString ContractFilter(qint64 OrgID, bool Changed);

    void InitDialog() override;
    bool CheckBeforeSave() override;
    bool Save() override;
    void TableView1FinRabotyNamePropertiesButtonClick();
    // Another organisation, other contracts.
    void DatasetHeadOrgIDChange();

    TqdlDBPickEdit *edMonth;
    TqdlDBEdit *edYear, *edFine, *edFineMax, *edPsum;
    TqdlDBLookupEdit *edOrg, *edContract;
    TJkkModePicker *edJkkBuildingAdress;
    TqdlDBDateEdit *edFineDat;
    TqdlDBMemo *edInfo;

protected:
    void FormShow() override;

private:
    qint64 m_orgID = -1;
};
