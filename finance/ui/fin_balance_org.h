#pragma once
// "Баланс с организацией" (12071): the debt-control records, and below them
// a strip with the balance of the organisation and account chosen in the
// window's filter, by the finance documents and by the ledger. From a record
// the user opens the document that raised it; the node's administrators may
// delete a record, as a reopened document would withdraw it.
#include "fin_pd_money_control.h"
#include "form_base_cxgrid.h"
#include "form_cx_frame_adapter.h"
#include "frame_base_cx_grid.h"

class MemTableModel;

class TFrameSprstdFinBalance : public TFrameBasecxGrid
{
    Q_OBJECT
public:
    explicit TFrameSprstdFinBalance(QWidget *AOwner = nullptr);
    ~TFrameSprstdFinBalance() override;
    // Reads the balance of OrgID and BalArtID again ("GetBalanceByOrg").
    void Refresh();

    TObjectID OrgID = 0, BalArtID = 0;
    TDMSession *Session = nullptr;
    // The rows shown; the frame owns them.
    MemTableModel *Dataset = nullptr;
};

// Places the strip under the list; it follows the filter, not the current row.
class TFormFrameAdapterBalance : public TFormCxFrameAdapter
{
    Q_OBJECT
public:
    TFormFrameAdapterBalance(TFormBaseCxGrid *AListForm, TFrameSprstdFinBalance *AFrame)
        : TFormCxFrameAdapter(AListForm, AFrame, true)
    {
    }
    TPDList *GetDetailList() override { return nullptr; }
    void RefreshDetail() override {}
};

class TFormMoneyControl : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormMoneyControl)
public:
    TFormMoneyControl(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdMoneyControl::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdMoneyControlList::staticMetaObject; }
    static int GetTreeNum() { return 12071; }
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    // After the list: the strip takes the filter's organisation and account.
    void RefreshBalance();
    // The document that raised the current record, for viewing or (the
    // node's administrators) editing; nothing when anything is missing.
    void OpenSourceDoc(bool Edit);
    // "Удалить": the record is withdrawn as its document's reopening would,
    // refused while payments or a continuation hang on it.
    void DeleteRecordExecute();

    TFrameSprstdFinBalance *Balance = nullptr;
    TFormFrameAdapterBalance *Adapter = nullptr;
    QAction *aDeleteRecord;

protected:
    void FormShow() override;
};

void registerFinBalanceOrgWindows();
