#pragma once
// The money-document lists: "Денежные операции" (12085) and "Движение
// наличных денежных средств" (12059), with the lines of the current
// document below; adding, editing and closing open the money dialogs through
// the business process of each document. Documents marked X stay out of the
// lists until aX (Ctrl+Alt+P) shows them. Beside them the statement lines
// (12060) and the payments against one debt (12089).
#include "fin_pd_bank_docs.h"
#include "fin_pd_money_doc2.h"
#include "flow_cx_doc.h"
#include "form_base_dbgrid.h"
#include "form_cx_frame_adapter.h"
#include "frame_base_cx_grid.h"

// The lines of a money document, read-only.
class TFrameDoc2Line : public TFrameBasecxGrid
{
    Q_OBJECT
public:
    explicit TFrameDoc2Line(QWidget *AOwner = nullptr);
};

// The lines of the document in the list's current row; none on an empty list.
class TFormFrameAdapterDoc2Line : public TFormCxFrameAdapter
{
    Q_OBJECT
public:
    explicit TFormFrameAdapterDoc2Line(TFormBaseCxGrid *AListForm);
    TPDList *GetDetailList() override;
};

// What the two document lists share: the X filter, the lines below and the
// refresh on activation.
class TFormFinMoneyDocList : public TFormFlowcxDoc2
{
    Q_OBJECT
public:
    TFormFinMoneyDocList(QWidget *AOwner, const QString &Section, const QString &Caption);
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyDoc2::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinMoneyDoc2List::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    QString GetFilterSQL() override;

    QAction *aX, *btRefresh;
    TFormFrameAdapterDoc2Line *Detail = nullptr;

protected:
    void FormShow() override;
    void changeEvent(QEvent *Event) override;
};

class TFormFinMoneyDocAll : public TFormFinMoneyDocList
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDocAll)
public:
    TFormFinMoneyDocAll(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 12085; }

    // "Аннулировать": the current document's payments move to a transfer
    // document entered in its dialog.
    void AnnulExecute();
    // "Заполнить договора": each line of the selected documents takes its debt record's contract.
    void FixAccountExecute();
    // "Показать без договоров": the documents of the condition with a line off its debt's contract.
    void ShowWrongExecute();

    QAction *pmTransfer, *pmShowWrong, *pmFixAccount;

protected:
    void FormShow() override;
    void CreateListByFilter() override;

private:
    bool m_showWrong = false;
};

class TFormFinMoneyDoc2Mol : public TFormFinMoneyDocList
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDoc2Mol)
public:
    TFormFinMoneyDoc2Mol(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 12059; }

    // "Пересчет номеров": the documents from the current one on take the
    // numerator's numbers again, exported ones excepted.
    void RecalcNumExecute();

    QAction *btRecalcNum;
};

class TFormFinMoneyDocContract : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDocContract)
public:
    TFormFinMoneyDocContract(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdBankSrcContract::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdBankSrcContractList::staticMetaObject; }
    static int GetTreeNum() { return 12060; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // 1: the lines under the condition; 2 [first, second]: the lines the mapper selects for the two.
    static QList<int> GetListModes() { return {1, 2}; }
    void CreateListForMode() override;
};

class TFormFinMoneyLine2Org : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyLine2Org)
public:
    TFormFinMoneyLine2Org(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyLine2Org::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinMoneyLine2OrgList::staticMetaObject; }
    static int GetTreeNum() { return 12089; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // 1 [debt record]: the payments made against it.
    static QList<int> GetListModes() { return {1}; }
    void CreateListForMode() override;

protected:
    void FormShow() override;
};

void registerFinMoneyListWindows();
