#pragma once
// The payment-document lists: all payment documents (46000), payment orders
// (46003) and payment requests (46004), each derived from the one before.
// The first writes the selected orders into the client-bank files of the
// BPS bank and of Priorbank; the request list is also the chooser a
// register takes its requests from.
#include "bank_pd_doc_cur.h"
#include "bank_pd_doc_pt.h"
#include "flow_cx_doc.h"

class QPlainTextEdit;
class QDateEdit;

// The list windows strip the revision marks from the whole text.
QString BankStripRevision(QString Text);

class TFormBankPdDoc : public TFormFlowcxDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormBankPdDoc)
public:
    TFormBankPdDoc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdBankPdDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdBankPdDocList::staticMetaObject; }
    static int GetTreeNum() { return 46000; }
    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }
    static QString GetRevision() { return BankStripRevision(TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.2$")); }
    // 1 [account, "1"]: the requests a register may take ("CreateForReestr").
    static QList<int> GetListModes() { return {1}; }
    void CreateListForMode() override;

    // The first bank's file of the selected orders.
    void pmBpsExpClick();
    // The second bank's file, of the document type given (0: by the order).
    void ExportPrior(int DocumentType);

    QPlainTextEdit *mDescriptionFull;
    QDateEdit *edBankDat;
    QAction *pmBpsExp, *pmPriorExp, *N181, *N182, *N183, *N491011, *N621;

protected:
    void FormShow() override;

private:
    // The selected rows' identifiers in the order of the selection, or the current row's.
    QList<TObjectID> exportIds() const;
    // Refuses the whole export when one selected order is in work or in a statement.
    void checkReady(const QList<TObjectID> &Ids);
    using TWriter = std::function<void(TpdBankPdDocCur *Order, QIODevice *Stream, int Index)>;
    void exportTo(const QString &Prefix, const QString &DirConstant, const QString &ProgressText,
                  const QString &BalloonText, const TWriter &Writer);
    void showCurrentDescription();
};

class TFormBankDocPP : public TFormBankPdDoc
{
    Q_OBJECT
    VELTRA_FORM(TFormBankDocPP)
public:
    TFormBankDocPP(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdBankPdDocCur::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdBankPdDocCurList::staticMetaObject; }
    static int GetTreeNum() { return 46003; }
    static QString GetRevision() { return BankStripRevision(TFormBankPdDoc::GetRevision() + QStringLiteral("$Revision:1.0$")); }
    // The work period, unless a quick search is pending.
    QString GetFilterSQL() override;
    // The current row's balance account and transfer costs, for a new order.
    QVariant GetOperationParam() override;
    // The document's own check speaks before it is printed.
    void PrintExecute();
};

class TFormBankPdDocPT : public TFormBankDocPP
{
    Q_OBJECT
    VELTRA_FORM(TFormBankPdDocPT)
public:
    TFormBankPdDocPT(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdBankPdDocPT::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdBankPdDocPTList::staticMetaObject; }
    static int GetTreeNum() { return 46004; }
    static QString GetRevision() { return BankStripRevision(TFormBankDocPP::GetRevision() + QStringLiteral("$Revision:1.0$")); }
};

void registerBankPdDocForms();
