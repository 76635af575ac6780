/*
 * Binds the document list window of tree node 18004 to its object and list classes through static
 * getters, and leaves the list behaviour itself to TFormFlowcxDoc2.
 */
#pragma once
// "Договора" (18004): the enterprise-service contracts as documents of their
// business processes.
#include "fin_pd_ent_contract.h"
#include "flow_cx_doc.h"

class TFormFinEntContract : public TFormFlowcxDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntContract)
public:
    TFormFinEntContract(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinEntContract::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinEntContractList::staticMetaObject; }
    static int GetTreeNum() { return 18004; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    // The base revision comes first, so the string carries both classes' revisions.
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.1$"); }
};

void registerFinEntContractWindows();
