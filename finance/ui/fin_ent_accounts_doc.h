#pragma once
// The lists of accounts documents for works: "Счета за работу" (18016) and
// the non-cash "Счета клиентам" (18008). Documents marked X stay out until
// aX (Ctrl+Alt+Y) shows them, drawn in the X colour.
#include "fin_pd_ent_accounts.h"
#include "flow_cx_doc.h"
#include "grid_view.h"

class QAction;

class TFormFinEntAccountsDoc : public TFormFlowcxDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntAccountsDoc)
public:
    TFormFinEntAccountsDoc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinEntAccountsDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinEntAccountsDocList::staticMetaObject; }
    static int GetTreeNum() { return 18016; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    // 2: the script "CreateByTmc" over the window's condition; 3 [OrgID]: the
    // client's documents still in work; any other: the node's documents.
    static QList<int> GetListModes() { return {2, 3}; }

    QString GetFilterSQL() override;
    void CreateListForMode() override { createList(); }
    void CreateListByFilter() override { createList(); }
    // The silver of the X style for a marked document, white otherwise.
    GridCellStyle RowStyle(int Row) const;

    QAction *aX;

protected:
    void createList();
};

class TFormFinEntAccountsDocBN : public TFormFinEntAccountsDoc
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntAccountsDocBN)
public:
    TFormFinEntAccountsDocBN(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinEntAccountsDocBn::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinEntAccountsDocBnList::staticMetaObject; }
    static int GetTreeNum() { return 18008; }
    static QString GetRevision() { return TFormFinEntAccountsDoc::GetRevision() + QStringLiteral("$Revision:1.1$"); }
};

void registerFinEntAccountsDocWindows();
