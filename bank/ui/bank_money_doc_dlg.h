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
    // "Загрузить из файла": the lines of a DBF file read through an import
    // template; lines of another currency or dated after the statement are
    // dropped. Counterparties and accounts the file names but the books lack
    // are created only once the user agreed to the list of them.
    void btLoadFromFileClick();
    // "Положить в картотеку": what the bank passed of the current line; the
    // rest of its document waits outside any statement.
    void pmKartotekaClick();
    // "Разбить линию": what is left of the current line's amount goes to a new line.
    void pmClick();
    // "Добавить в настройку счетов": the current line's counterparty, account,
    // currency and posting account become a bank-service rule; what is
    // missing or there already is told in a balloon.
    void pmBankServClick();
    // Administration: every loose line made from an order comes into the
    // statement; the lines no statement can take are deleted.
    void pmAddAllLinesClick();
    void DelUnknownLinesClick();

    // A typed own account number: one match is taken, several or none open
    // the own organisation's accounts (with the text when several).
    void DatasetHeadBankAccBankAccSetText(const QString &Text);
    // Typing into the lines: a counterparty's account, a counterparty, a
    // posting account; each resolved against its book, a chooser when
    // several match.
    void FDatasetBankAccOrgBankAccSetText(const QString &Text);
    void FDatasetOrgNameSetText(const QString &Text);
    void FDatasetFinBalanceKodSetText(const QString &Text);
    // The buttons of the line columns (the field the column shows, which button).
    void LineButtonClick(const QString &Field, int Button);
    // The analytics are editable only where the line has a value that is not
    // the counterparty itself.
    void ApplyColumnStates();

    TqdlDBButtonEdit *edpBankAcc, *edArticle;
    TqdlDBEdit *edBank, *edOstIn, *edOstInNde, *edObDt, *edObDtNde, *edObKt, *edObKtNde,
        *edOstOut, *edOstOutNde;
    TqdlDBDateEdit *edDatIn;
    TqdlDBMemo *mInfo;
    QPushButton *btRecalc;
    QAction *aInsertExported, *aDeleteExported, *btLoadFromFile, *pmKartoteka, *pm, *pmRunExportToMoneyDoc,
        *pmRunUnExportToMoneyDoc, *pmBankServ, *pmAddAllLines, *DelUnknownLines;

protected:
    void FormShow() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void reopenLines();
    void walk(bool Export);
    // The current line in edit state, for a value a handler resolved.
    void setLineField(const char *Field, const QVariant &Value);
    void chooseInto(const char *KeyField, const char *Field, int Book, int ListMode = -100,
                    const QVariant &ModeValue = QVariant());
    void orgCard();
};

// "Проведено": the amount of a statement line the bank passed, on the line's
// own side.
class TFormBankSummaKartoteka : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormBankSummaKartoteka)
public:
    TFormBankSummaKartoteka(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdBankMoneyLine::staticMetaObject; }
    void InitDialog() override;
    // The offered amount accepted as it is, OK is still an OK; Cancel asks
    // nothing unless the amount was changed.
    void BeforeCloseDialog() override { m_closing = true; }
    bool IsModified() const override;

    TqdlDBEdit *edPsumObKt;

protected:
    void FormShow() override;

private:
    bool m_closing = false;
};

void registerBankMoneyDocDlg();
