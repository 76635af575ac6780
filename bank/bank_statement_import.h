#pragma once
// The steps both statement imports share: a new statement with its process,
// the currency check against the statement the list stands on, the own
// account, the line a payment order or an earlier import already made, the
// counterparty, and the comparison of the file's balances with the
// statement's. A statement file comes from outside: whatever it holds that
// the program cannot take is refused with a message before anything stays
// written.
#include "bank_pd_money_doc.h"
#include "bank_pd_money_line.h"
#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <map>
#include <QVariant>
#include <memory>
#include <vector>
#include <functional>

// The choice of a new statement's process in the book of business processes
// (6032, list mode 19 for statements); the window layer installs it. Without
// it the Ui service is asked alone, and with no one to answer nothing is chosen.
using TProcessChooser = std::function<bool(QVariant &Value)>;
TProcessChooser &StatementProcessChooser();

// The file's balances and turnovers, compared with the statement's.
struct TStatementTotals
{
    double OstIn = 0, OstInNde = 0, ObDt = 0, ObDtNde = 0, ObKt = 0, ObKtNde = 0, OstOut = 0, OstOutNde = 0;
};

class TStatementImport
{
public:
    TStatementImport(TDMSession *Session, TpdBankMoneyDoc *Current, const QString &ChooseConstant,
                     const QString &NoProcessMessage, QChar LogSeparator);
    ~TStatementImport();

    // A statement in status 5 with its process: the current statement's, or
    // the one the user chooses.
    std::unique_ptr<TpdBankMoneyDoc> NewStatement();
    void CheckCurrency(TpdBankMoneyDoc *Doc);
    // The statement's balance article and account from the bank-cash service
    // row of Account in the statement's currency; an account the organisation
    // does not have refuses the import.
    void FindOwnAccount(TpdBankMoneyDoc *Doc, const QString &Account);
    // A line of the account with that number and date that was there before
    // this import began and is not taken yet. Side 1 wants a debit (money
    // out, PsumObKt), side -1 a credit of Amount; the oldest such line.
    std::unique_ptr<TpdBankMoneyLine> ExistingLine(const QString &Num, TDateTime DocDat, TObjectID BankAccID, int Side,
                                                   double Amount);
    // A line that belongs to no statement becomes Doc's; one made from a
    // payment order marks the order taken into a statement. The line (or
    // Doc's copy of it) is returned.
    TpdBankMoneyLine *Reuse(TpdBankMoneyDoc *Doc, std::unique_ptr<TpdBankMoneyLine> Found);
    // A new line of Doc with the number and date.
    TpdBankMoneyLine *NewLine(TpdBankMoneyDoc *Doc, const QString &Num, TDateTime DocDat);
    // The file's amounts in the statement's currency, rounded by it, and in
    // the national currency as the file gives them; a line with both sides
    // is refused.
    static void SetAmounts(TpdBankMoneyDoc *Doc, TpdBankMoneyLine *Line, double Dt, double DtNde, double Kt,
                           double KtNde);
    // The counterparty's account found for the line; what it brings is set by Counterparty.
    static void TakeAccount(TpdBankMoneyLine *Line, TObjectID BankAccOrgID);
    // The counterparty from the account found for the line, or a log line.
    void Counterparty(TpdBankMoneyDoc *Doc, TpdBankMoneyLine *Line, const QString &Account, const QString &BankKod,
                      const QString &BankName, const QString &Unn, const QString &Name);
    // Recalculates Doc and logs every pair that differs after rounding; the
    // turnovers only when the file gives them.
    void Check(TpdBankMoneyDoc *Doc, const TStatementTotals &File, bool Turnovers = true);
    static void AddLog(TpdBankMoneyDoc *Doc, const QString &Text);
    // Text longer than Limit characters refuses the import, naming What.
    static QString Bounded(const QString &Text, int Limit, const QString &What);
    // Blanks removed, "." or "," as the decimal separator; no number reads as 0.
    static double Number(const QString &Text);

    TDMSession *Session() const { return m_session; }

private:
    TDMSession *m_session;
    TpdBankMoneyDoc *m_current;
    QString m_chooseConstant, m_noProcess;
    QChar m_separator;
    struct Known
    {
        std::unique_ptr<TPDList> Lines;
        QMultiHash<QString, int> ByNum;
    };
    // The lines of an account and day, read once per import.
    Known &known(TObjectID BankAccID, TDateTime DocDat);
    std::map<std::pair<TObjectID, qint64>, Known> m_known;
    struct Party
    {
        QString BankKod;
        TObjectID Org = 0, FinBalance = 0;
    };
    QHash<TObjectID, Party> m_parties;
    QSet<TObjectID> m_taken;
    std::vector<std::unique_ptr<TpdBankMoneyLine>> m_held;
};

// Shows the wait window while the import runs.
class TImportWait
{
public:
    explicit TImportWait(const QString &Text);
    ~TImportWait();
};
