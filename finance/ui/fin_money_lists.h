#pragma once
// "Денежные операции" (12085): the money documents with their counterparty.
// Adding, editing and closing open the money dialogs through the business
// process of each document. Documents marked X stay out of the list until
// aX (Ctrl+Alt+P) shows them. "Аннулировать" moves the current document's
// payments to a transfer document entered in its dialog.
#include "fin_pd_money_doc2.h"
#include "flow_cx_doc.h"

class TFormFinMoneyDocAll : public TFormFlowcxDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDocAll)
public:
    TFormFinMoneyDocAll(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyDoc2::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinMoneyDoc2List::staticMetaObject; }
    static int GetTreeNum() { return 12085; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    QString GetFilterSQL() override;

    QAction *aX, *aAnnul;
    void AnnulExecute();

protected:
    void FormShow() override;
};

void registerFinMoneyListWindows();
