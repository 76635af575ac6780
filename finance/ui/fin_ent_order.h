#pragma once
// The service orders of a node's processes (12054), with three commands over
// the selection: empty lines removed, line sums priced again, and closed
// orders of client organisations billed into a services invoice.
#include "fin_pd_ent_accounts.h"
#include "flow_cx_doc.h"

class TFormFinEntOrder : public TFormFlowcxDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntOrder)
public:
    TFormFinEntOrder(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinEntOrder::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinOrderList::staticMetaObject; }
    static int GetTreeNum() { return 12054; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    void DeleteEmptyExecute();
    void RecalcLinesExecute();
    void AddToAccountExecute();

    QAction *aDeleteEmpty, *aRecalcLines, *aAddToAccount;

protected:
    void FormShow() override;

private:
    // Proc for every selected order; one commit at the end, none at all on an error.
    void forEachOrder(const std::function<void(TpdFinEntOrder *)> &Proc);
    // The invoice the order goes into: the client's only open one, a new one
    // under a chosen process, or a chosen one of several; 0 when none.
    TObjectID accountFor(TpdFinEntOrder *Order, TDateTime WorkDate);
};

void registerFinEntOrderWindows();
