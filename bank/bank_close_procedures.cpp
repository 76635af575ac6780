/*
 * Four procedures that run on a bank document as it is closed, each bound by name to a document
 * class in registerBankCloseProcedures. Two work on the balances of a statement: one recalculates
 * them, the other compares the closing balance with the opening balance of the next statement. The
 * other two copy a payment order or a bank money document into a new statement line and save it. A
 * procedure returns true when done or when there is nothing to do, and refuses by throwing.
 */
#include "bank_close_procedures.h"
#include "bank_pd_doc.h"
#include "bank_pd_money_line.h"
#include "fin_pd_money_doc2_kinds.h"
#include "flow_proc_factory.h"
#include "fw_dm_object.h"
#include "fw_functions.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <memory>

namespace {

const QString kRevision = QStringLiteral("$Revision:1.2$");

bool recalcOst(TFlowCloseArgs &A)
{
    auto *doc = static_cast<TpdBankMoneyDoc *>(A.Doc);
    // Without a date or an account the statement has no place in a chain of balances, so nothing
    // is recalculated and the result is still true.
    if (doc->Dat() == 0 || doc->BankAccId() == 0)
        return true;
    doc->RecalcOstIn();
    doc->RecalcDatPrev();
    // Runs last, once the opening balance and the previous date have been recalculated.
    doc->CalcSums();
    return true;
}

bool calcOst(TFlowCloseArgs &A)
{
    auto *doc = static_cast<TpdBankMoneyDoc *>(A.Doc);
    std::unique_ptr<TpdBankMoneyDoc> next(TpdBankMoneyDoc::CreateNext(A.Doc->Session(), doc->GetID(), doc->BankAccId(), doc->Dat()));
    // CreateNext hands back an object even when no later statement is found; the missing ID tells
    // that there is nothing to compare.
    if (!next->HasID())
        return true;
    // Sums of doubles: a difference below the fifth decimal is none.
    if (fwRoundTo(5, doc->PsumOstOut()) == fwRoundTo(5, next->PsumOstIn()))
        return true;
    const QString text = QStringLiteral("Необходимо пересчитать начальные остатки. Выписка за ") + dt::dateToStr(next->Dat());
    // The same mismatch has two outcomes. If the next statement is closed or queued, the exception
    // refuses; in any other status the user only sees the warning and the procedure returns true.
    if (next->ProcessStatusID() == TpdFlowDoc::psClosed || next->ProcessStatusID() == TpdFlowDoc::psQueued)
        throw EVeltraError(text);
    Ui().message(text, UiMessageKind::Warning);
    return true;
}

// The caller owns the line. It shares the session of the source document.
TpdBankMoneyLine *newLine(TpdFlowDoc *Source)
{
    // A loose line: it belongs to no statement until one takes it in.
    return new TpdBankMoneyLine(Source->Session());
}

bool createOrderLine(TFlowCloseArgs &A)
{
    auto *order = static_cast<TpdBankPdDoc *>(A.Doc);
    std::unique_ptr<TpdBankMoneyLine> line(newLine(order));
    line->SetBankAccOrgId(order->BankTgtId());
    line->SetBankAccId(order->BankSrcId());
    line->SetFinBalanceAccountId(order->BalanceArticleId());
    line->SetNum(order->Num());
    line->SetRem(order->Description() + QLatin1Char(' ') + order->DescriptionAdd());
    line->SetDocName(order->FlowProcessName());
    line->SetCurrencyID(order->CurrencyId());
    line->SetDocDat(order->Dat());
    line->SetPsumObKt(order->Summa());
    // An order with ID 0 cannot be a parent. Throwing before Save stores nothing, and the
    // unique_ptr frees the line.
    if (order->GetID() == 0)
        throw EVeltraError(QStringLiteral("Ошибка ParentId is null!"));
    line->SetParentID(order->GetID());
    line->SetDocFoundation(order->Foundation());
    line->Save();
    return true;
}

bool createCreditLine(TFlowCloseArgs &A)
{
    auto *doc = static_cast<TpdFinMoneyDoc2Bank *>(A.Doc);
    std::unique_ptr<TpdBankMoneyLine> line(newLine(doc));
    line->SetBankAccId(doc->BankAccId());
    line->SetBankAccOrgId(doc->BankAccOrgId());
    line->SetDocDat(doc->Dat());
    // Precision 15 keeps long numbers in plain digits: 1234567 stays "1234567", where the default
    // of 6 would give "1.23457e+06".
    line->SetNum(QString::number(doc->Num(), 'g', 15));
    line->SetCurrencyID(doc->CurrencyId());
    // An outgoing document holds its sum as a negative PsumDoc: that is money
    // out of the account, the credit side of the statement.
    if (doc->PsumDoc() <= 0) {
        // The sign is dropped, as the side already tells the direction: -150 is stored as 150 in
        // PsumObKt. A zero sum also takes this branch.
        line->SetPsumObKt(-doc->PsumDoc());
        line->SetFinBalanceId(doc->FinBalanceID());
        line->SetFinBalanceAccountId(doc->FinBalanceMolID());
    } else {
        // For incoming money the sum goes to the debit side and the two balance references change
        // places compared with the branch above.
        line->SetPsumObDt(doc->PsumDoc());
        line->SetFinBalanceId(doc->FinBalanceMolID());
        line->SetFinBalanceAccountId(doc->FinBalanceID());
    }
    line->SetRem(doc->Rem());
    line->SetDocFoundation(doc->Foundation());
    line->SetDocDat(doc->Dat());
    line->SetDocName(doc->FlowProcessName());
    line->SetParentID(doc->GetID());
    line->Save();
    return true;
}

} // namespace

void registerBankCloseProcedures()
{
    // The class given with each name must fit the static_cast in its procedure, since the
    // procedures do not check the type of A.Doc themselves.
    TFlowCloseFactory *f = TFlowCloseFactory::Instance();
    f->RegisterProc(QStringLiteral("RecalcOstByMoneyBankDoc"), recalcOst, QStringLiteral("Пересчет остатков"),
                    &TpdBankMoneyDoc::staticMetaObject, kRevision);
    f->RegisterProc(QStringLiteral("CalcOstByMoneyBankDoc"), calcOst, QStringLiteral("Проверка остатков"),
                    &TpdBankMoneyDoc::staticMetaObject, kRevision);
    f->RegisterProc(QStringLiteral("CreateMoneyBankLine"), createOrderLine, QStringLiteral("Создание линии выписки"),
                    &TpdBankPdDoc::staticMetaObject, kRevision);
    f->RegisterProc(QStringLiteral("CreateMoneyDoc2BankLine"), createCreditLine, QStringLiteral("Создание линии выписки"),
                    &TpdFinMoneyDoc2BankCredit::staticMetaObject, kRevision);
}
