/*
 * Takes back what closing a bank statement wrote, so that work on it can resume. Two passes over
 * the statement's lines run inside one money step, and an exception in either pass undoes both.
 */
#include "fin_optional_open_procedures.h"
#include "fin_flow_procedures.h"
#include "fin_locks.h"
#include "fin_pd_bank_docs.h"
#include "fin_proc_doc.h"
#include "flow_proc_factory.h"
#include "fw_dm_object.h"
#include "fw_quiet_errors.h"
#include "fw_sql_object.h"
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// The penalty lines the close charged go first, then the debt records the
// statement's own lines made; a line that pays an invoice keeps the
// statement closed.
void openStatementFineLines(TFlowOpenArgs &A)
{
    auto *d = ProcDocAs<TpdBankDK>(A.Doc);
    TDMSession *s = d->Session();
    // A refusal at the third line also brings back what was already removed for the first two.
    TMoneyStep step(s);
    TpdFinMoneyDocContractList *lines = d->MoneyDocContractList();
    for (int i = 0; i < lines->Count(); ++i)
        if (lines->Items(i)->HasID())
            DropFineLines(s, lines->Items(i)->GetID(), true);
    for (int i = 0; i < lines->Count(); ++i) {
        auto *line = static_cast<TpdBankSrcContract *>(lines->Items(i));
        const TObjectID recordID = line->MoneyControlId();
        if (recordID == 0)
            continue;
        if (line->MoneyControl()->IdAccount() != 0)
            throw EVeltraError(S("Возобновление работы невозможно."));
        // Loaded separately, because the line's own link is cleared before the record is deleted.
        TpdMoneyControl record(s);
        record.Load(recordID);
        // The stored line must stop naming the record before the record can go.
        line->SetMoneyControlId(0);
        line->Save();
        // The record is already gone; clearing the line's reference was all that was left to do.
        if (!record.HasID())
            continue;
        try {
            // The database's own error is kept quiet here, since the message below replaces it.
            TQuietErrors quiet(static_cast<TSQLSession *>(s));
            record.Delete();
        } catch (const std::exception &) {
            throw EVeltraError(S("Записи таблицы баланса используются.\nВозобновление работы невозможно."));
        }
    }
    step.Keep();
}
} // namespace

void registerFinOptionalOpenProcedures()
{
    TFlowOpenFactory::Instance()->RegisterProc(S("OpenFinMoneyDoc4FineLine"), openStatementFineLines,
                                               S("Возобновление работы с пеней"), &TpdBankDK::staticMetaObject,
                                               S("$Revision:1.0$"));
}
