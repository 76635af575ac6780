#pragma once
// The statement dialog: the head (account, balance account, date, number,
// currency and rate, balances) above the lines in an editable grid. Lines
// are typed in or taken over from the payment orders that made them; they
// go to money documents by their routes.
#include "bank_pd_money_doc.h"
#include "bank_pd_money_line.h"
#include "flow_doc_dlg.h"

class QPushButton;
class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;
class TqdlDBMemo;

class TFormBankMoneyDocDlg : public TFormFlowDocCurDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormBankMoneyDocDlg)
public:
    TFormBankMoneyDocDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdBankMoneyDoc::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }
    static QString GetRevision() { return TFormFlowDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.3$"); }
    TpdBankMoneyDoc *Statement() const { return qobject_cast<TpdBankMoneyDoc *>(EditObject); }
    TpdBankMoneyLine *CurrentLine() const;

    void InitDialog() override;
    bool Save() override;
    bool KeepControlState(const QString &ControlName) const override;
    bool CanEditReadOnly() const override { return true; }
    bool GetAllowHeadReadOnly() const override { return true; }
    // A new line: the statement's account and currency.
    void InitNewLine(TPDObject *Line) override;

    // "Пересчитать": the opening balance from the previous statement, then the sums.
    void btRecalcClick();
    // "Загрузить платежки": the loose lines the orders made, chosen in the
    // line list; each taken line puts its order in status 6. The lines that
    // could not be taken are named.
    void aInsertExportedExecute();
    // "Отменить загрузку": the lines made from orders go back to being loose.
    void aDeleteExportedExecute();
    // "Экспортировать", "Отменить экспорт": the selected lines, each committed.
    void pmRunExportToMoneyDocClick();
    void pmRunUnExportToMoneyDocClick();

    TqdlDBButtonEdit *edpBankAcc, *edArticle;
    TqdlDBEdit *edBank, *edOstIn, *edOstInNde, *edObDt, *edObDtNde, *edObKt, *edObKtNde,
        *edOstOut, *edOstOutNde;
    TqdlDBDateEdit *edDatIn;
    TqdlDBMemo *mInfo;
    QPushButton *btRecalc;
    QAction *aInsertExported, *aDeleteExported, *pmRunExportToMoneyDoc, *pmRunUnExportToMoneyDoc;

protected:
    void FormShow() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void reopenLines();
    void walk(bool Export);
};

void registerBankMoneyDocDlg();
