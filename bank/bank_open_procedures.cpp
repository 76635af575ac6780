/*
 * Undoes the traces that bank documents left in statements when they are reopened. Orders and bank
 * credit documents share deleteLines, which finds their statement lines by ParentID and throws to
 * refuse the reopening. A reopened statement instead has the export of each line undone. The
 * reopening code gets at these functions through the factory filled at the end.
 */
#include "bank_open_procedures.h"
#include "bank_pd_doc.h"
#include "bank_pd_money_line.h"
#include "fin_pd_money_doc2_kinds.h"
#include "flow_proc_factory.h"
#include "fw_dm_object.h"
#include "veltra_error.h"
#include <memory>

namespace {

const QString kRevision = QStringLiteral("$Revision:1.2$");

// The loose lines of the document go; a line already in a statement that is
// no longer in work refuses the reopening.
void deleteLines(TpdFlowDoc *Doc, const QString &Refusal)
{
    std::unique_ptr<TpdBankMoneyLineList> lines(TpdBankMoneyLineList::CreateByParentID(Doc->Session(), Doc->GetID()));
    // Going backwards keeps the remaining indices valid should a deletion shorten the list.
    for (int i = lines->Count() - 1; i >= 0; --i) {
        TpdBankMoneyLine *line = lines->Items(i);
        // DocId 0 marks a line that belongs to no statement, which needs no check. A line in a
        // statement still in work is deleted as well.
        if (line->DocId() != 0) {
            std::unique_ptr<TpdBankMoneyDoc> statement(TPDObject::CreateById<TpdBankMoneyDoc>(Doc->Session(), line->DocId()));
            // The caller's text ends in "№", so number and date complete it: for statement 15 the
            // message reads "... в выписку №15 за" and its date.
            if (statement->ProcessStatusID() != TpdFlowDoc::psInWork)
                throw EVeltraError(Refusal + statement->NumStr() + QStringLiteral(" за ") + dt::dateToStr(statement->Dat()));
        }
        // Clears the link to the source document before Delete, so the line is no longer tied to
        // it when the deletion runs; keep this order.
        line->SetParentID(0);
        line->Delete();
    }
}

void deleteOrderLines(TFlowOpenArgs &A) { deleteLines(A.Doc, QStringLiteral("Документ внесен в выписку №")); }

void deleteCreditLines(TFlowOpenArgs &A) { deleteLines(A.Doc, QStringLiteral("документ внесен в выписку №")); }

// Calls UndoExport on each line without testing the export mark first. The cast is unchecked and
// relies on the registration below, which ties the procedure to TpdBankMoneyDoc.
void undoStatementExport(TFlowOpenArgs &A)
{
    TpdFlowLineDatNumList *lines = static_cast<TpdBankMoneyDoc *>(A.Doc)->Lines();
    for (int i = 0; i < lines->Count(); ++i)
        static_cast<TpdBankMoneyLine *>(lines->Items(i))->UndoExport();
}

} // namespace

// The class given with each name must match what the procedure expects of A.Doc.
void registerBankOpenProcedures()
{
    TFlowOpenFactory *f = TFlowOpenFactory::Instance();
    f->RegisterProc(QStringLiteral("DeleteMoneyBankLine"), deleteOrderLines, QStringLiteral("Удаление линий выписки"),
                    &TpdBankPdDoc::staticMetaObject, kRevision);
    f->RegisterProc(QStringLiteral("DeleteMoneyDoc2BankLine"), deleteCreditLines, QStringLiteral("Удаление линий выписки"),
                    &TpdFinMoneyDoc2BankCredit::staticMetaObject, kRevision);
    f->RegisterProc(QStringLiteral("DeleteExportBankToMoneyDoc2"), undoStatementExport,
                    QStringLiteral("Удаление денежного документа"), &TpdBankMoneyDoc::staticMetaObject, kRevision);
}
