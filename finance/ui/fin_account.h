#pragma once
// "Счета-фактуры" (12018): the received and issued invoices of the node's
// processes in the work period; an invoice not yet posted (no posting date)
// stands out in the error colours. The dialogs and the print form of the
// invoices are in fin_account_dlg and fin_account_rep.
#include "fin_pd_account.h"
#include "flow_cx_doc.h"
#include "grid_view.h"

class TFormAccount : public TFormFlowcxDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormAccount)
public:
    TFormAccount(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinAccount::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinAccountList::staticMetaObject; }
    static int GetTreeNum() { return 12018; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // The colours of a row: an invoice without posting date in the error style.
    GridCellStyle RowStyle(int Row) const;

protected:
    void CreateListByFilter() override;
};

void registerFinAccountWindows();
