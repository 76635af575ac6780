/*
 * Turns the lines of a bank statement into primary documents of a target process. Both registered
 * exports run the same function; its Debit flag selects the sum to read, the roles of the own
 * organisation and the counterparty, and the sides of the accounts. Lines are sorted by
 * counterparty first, so one open document can take details until the counterparty changes.
 */
#include "bank_primary_doc_export.h"
#include "bank_pd_money_line.h"
#include "fin_locks.h"
#include "fin_pd_primary_doc.h"
#include "flow_pd_processes.h"
#include "flow_proc_factory.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include "veltra_error.h"
#include <algorithm>
#include <memory>

#define S QStringLiteral

namespace {

// The primary document of the target process, made in the export's own
// session so that a rollback of the export takes it with it.
std::unique_ptr<TpdPrimaryDoc> newPrimaryDoc(TFlowExportArgs &A, TpdBankMoneyDoc *Statement, TObjectID Org, bool Debit)
{
    if (A.TargetID == 0)
        throw EVeltraError(S("Ошибка при создании документа."));
    TpdProcessIn process(A.Session);
    process.Load(A.TargetID);
    // The class is known only at run time from the process, so its ancestry is checked before the
    // static_cast below relies on it.
    const QMetaObject *cls = FindPDClass(process.PDSClass());
    if (!cls || !cls->inherits(&TpdPrimaryDoc::staticMetaObject))
        throw EVeltraError(S("Бизнес процесс ") + process.Name() + S(" создает не первичный документ."));
    std::unique_ptr<TpdPrimaryDoc> doc(static_cast<TpdPrimaryDoc *>(TPDObject::Create(cls, A.Session)));
    doc->SetFlowProcessInID(A.TargetID);
    doc->SetProcessStatusID(TpdFlowDoc::psImported);
    doc->SetNum(doc->GetNextNum());
    // The statement's number is its text; a text that is no number gives 0.
    doc->SetNumReg(Statement->NumStr().trimmed().toDouble());
    doc->SetDat(Statement->Dat());
    doc->SetDatReg(Statement->Dat());
    const TObjectID own = GetCurrentOrg(A.Session)->GetID();
    // exportToPrimaryDocs reads the counterparty back from these fields, OrgSupID for debit and
    // OrgRecID for credit, so both places must change together.
    doc->SetOrgRecID(Debit ? own : Org);
    doc->SetOrgSupID(Debit ? Org : own);
    doc->SetDocID(Statement->GetID());
    doc->Save();
    return doc;
}

TObjectID exportToPrimaryDocs(TFlowExportArgs &A, bool Debit)
{
    std::unique_ptr<TpdBankMoneyDoc> statement(TPDObject::CreateById<TpdBankMoneyDoc>(A.Session, A.DocID));
    TpdFlowLineDatNumList *all = statement->Lines();
    QList<TpdBankMoneyLine *> lines;
    for (int i = 0; i < all->Count(); ++i)
        lines << static_cast<TpdBankMoneyLine *>(all->Items(i));
    // Only the local pointer list is sorted; lines of one counterparty keep their statement order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](TpdBankMoneyLine *a, TpdBankMoneyLine *b) { return a->OrgId() < b->OrgId(); });
    TMoneyStep step(A.Session);
    std::unique_ptr<TpdPrimaryDoc> doc;
    for (TpdBankMoneyLine *line : std::as_const(lines)) {
        const double sum = Debit ? line->PsumObDt() : line->PsumObKt();
        // Skips lines of the other side, whose sum here is zero. A counterparty with such lines
        // only gets no document.
        if (sum <= 0)
            continue;
        // Counterparties 5, 5, 7 give two documents: the first line opens one, the second reuses
        // it, the third opens the next.
        if (!doc || line->OrgId() != (Debit ? doc->OrgSupID() : doc->OrgRecID()))
            doc = newPrimaryDoc(A, statement.get(), line->OrgId(), Debit);
        TpdPrimaryDocDetail d(A.Session);
        d.SetPrimaryDocID(doc->GetID());
        d.SetCurrencyID(statement->CurrencyId());
        d.SetFinArticleID(line->FinAnaliticaId());
        // The statement's account stands opposite the line's account; credit swaps the two sides.
        d.SetBalanceArticleObID(Debit ? line->FinBalanceId() : statement->BalArtId());
        d.SetBalanceArticleSrID(Debit ? statement->BalArtId() : line->FinBalanceId());
        d.SetPSum(sum);
        d.Save();
    }
    step.Keep();
    return 0;
}

} // namespace

void registerBankPrimaryDocExports()
{
    TFlowExportFactory *f = TFlowExportFactory::Instance();
    const QString revision = S("$Revision:1.0$");
    f->RegisterProc(S("ExportFinMoneyBankDocDt"), [](TFlowExportArgs &A) { return exportToPrimaryDocs(A, true); },
                    S("Создание п/д для выписки банка дебет"), &TpdBankMoneyDoc::staticMetaObject, revision);
    f->RegisterProc(S("ExportFinMoneyBankDocKt"), [](TFlowExportArgs &A) { return exportToPrimaryDocs(A, false); },
                    S("Создание п/д для выписки банка кредит"), &TpdBankMoneyDoc::staticMetaObject, revision);
}
