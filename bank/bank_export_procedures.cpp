/*
 * Turns bank statements and payment orders into money documents, through functions that the export
 * factory holds by name. Each function reads its source anew in the export's session, so that its
 * changes share the export's fate. The statement exports walk the lines and filter them by the
 * route's condition. The order exports build and save the document here, then store its identifier
 * in the order's DocID, which the order's reopening uses to find the document again.
 */
#include "bank_export_procedures.h"
#include "bank_pd_doc_and_fin_contract.h"
#include "bank_pd_doc_cur.h"
#include "bank_pd_money_line.h"
#include "fin_locks.h"
#include "fin_pd_bank_docs.h"
#include "fin_pd_bank_serv.h"
#include "fin_pd_money_doc2_kinds.h"
#include "flow_proc_factory.h"
#include "fw_dm_object.h"
#include "veltra_error.h"
#include <memory>

namespace {

const QString kRevision = QStringLiteral("$Revision:1.0$");

// The statement the export names, read in the export's own session.
std::unique_ptr<TpdBankMoneyDoc> loadStatement(TFlowExportArgs &A)
{
    return std::unique_ptr<TpdBankMoneyDoc>(TPDObject::CreateById<TpdBankMoneyDoc>(A.Session, A.DocID));
}

// Shared body of the incoming and outgoing export; In chooses which turnover a line must have.
TObjectID exportLines(TFlowExportArgs &A, bool In)
{
    std::unique_ptr<TpdBankMoneyDoc> doc(loadStatement(A));
    TpdFlowLineDatNumList *lines = doc->Lines();
    for (int i = 0; i < lines->Count(); ++i) {
        auto *line = static_cast<TpdBankMoneyLine *>(lines->Items(i));
        // A line with PsumObDt 500 and PsumObKt 0 passes for the incoming export, while the
        // outgoing one skips it because 0 <= 0. Lines marked as exported are passed over, so
        // running the export again leaves them alone.
        if (line->IsExported() == 1 || (In ? line->PsumObDt() : line->PsumObKt()) <= 0)
            continue;
        if (TpdBankMoneyLine::MatchCondition(A.Info, line))
            line->CreateMoneyDoc(A.TargetID);
    }
    // One run may create several documents or none, so no single identifier is returned.
    return 0;
}

TObjectID exportIn(TFlowExportArgs &A) { return exportLines(A, true); }

TObjectID exportOut(TFlowExportArgs &A) { return exportLines(A, false); }

// Closes the matching lines by setting their mark, without creating a document. The direction of
// the turnover plays no part here, unlike in exportLines.
TObjectID exportToEmpty(TFlowExportArgs &A)
{
    std::unique_ptr<TpdBankMoneyDoc> doc(loadStatement(A));
    TpdFlowLineDatNumList *lines = doc->Lines();
    for (int i = 0; i < lines->Count(); ++i) {
        auto *line = static_cast<TpdBankMoneyLine *>(lines->Items(i));
        if (line->IsExported() == 1 || !TpdBankMoneyLine::MatchCondition(A.Info, line))
            continue;
        // Once saved, the mark makes exportLines skip the line as well.
        line->SetIsExported(1);
        line->Save();
    }
    // No document was created, so the statement's own identifier is the result.
    return doc->GetID();
}

// Copies the order into a bank money document on the process A.TargetID and links the two both
// ways: ParentDocId leads to the order, the order's DocID to the document.
TObjectID exportOrder(TFlowExportArgs &A)
{
    if (A.TargetID == 0)
        throw EVeltraError(QStringLiteral("Неправильно задан код бизнес-процесса!"));
    // Every order is read as a currency order: the same row.
    std::unique_ptr<TpdBankPdDocCur> order(TPDObject::CreateById<TpdBankPdDocCur>(A.Session, A.DocID));
    // Opened before the first write and kept after the last one. An exception in between leaves
    // without Keep, so the document does not stay behind without the order's link to it.
    TMoneyStep step(A.Session);
    TpdFinMoneyDoc2Bank m(A.Session);
    m.SetDat(order->Dat());
    // An order number that does not read as a number arrives here as 0.
    m.SetNum(order->GetNumValue());
    m.SetPsum(order->Summa());
    m.SetRateNds(order->PercentNds());
    m.SetPsumNds(order->Nds());
    m.SetRem(order->Description());
    m.SetOrgId(order->OrgId());
    m.SetFlowProcessInID(A.TargetID);
    m.SetProcessStatusID(TpdFlowDoc::psImported);
    m.SetTypeOplIndex(TpdFinMoneyDoc2::toBank);
    // An order for 1200 gives Psum 1200, PsumDoc -1200 and PSumOst 1200. Both values are read back
    // from the document, so they follow the sum as its setter stored it.
    m.SetPsumDoc(-m.Psum());
    m.SetPSumOst(m.Psum());
    // OrgCurrent falls back to the session's own organisation when the order names no payer;
    // OrgCurrentId would give 0 in that case.
    m.SetOrgSobstvID(order->OrgCurrent()->GetID());
    m.SetParentDocId(order->GetID());
    m.SetBankAccId(order->BankSrcId());
    // The first service entry of the paying account supplies the balance article; without an entry
    // the article is left unset here.
    std::unique_ptr<TpdBankServList> serv(TpdBankServList::CreateByBankAccId(A.Session, order->BankSrcId()));
    if (serv->Count() > 0)
        m.SetFinBalanceID(serv->Items(0)->BalanceArticleId());
    m.SetBankAccOrgId(order->BankTgtId());
    m.Save();
    // Has to follow the document's Save, since the identifier must exist before the order can hold
    // it.
    order->SetDocID(m.GetID());
    order->Save();
    step.Keep();
    return m.GetID();
}

// The order into an outgoing bank document of the older kind, with a line
// per contract it pays. Everything in the export's session: a rollback of the
// export leaves no document without its lines and no order pointing at none.
TObjectID exportOrderToBankDoc(TFlowExportArgs &A)
{
    std::unique_ptr<TpdBankPdDocCur> order(TPDObject::CreateById<TpdBankPdDocCur>(A.Session, A.DocID));
    TMoneyStep step(A.Session);
    TpdBankDK m(A.Session);
    m.SetDat(order->Dat());
    m.SetNum(order->GetNumValue());
    m.SetPsum(order->Summa());
    m.SetRateNds(order->PercentNds());
    m.SetRem(order->Description());
    m.SetOrgId(order->OrgId());
    m.SetFlowProcessInID(A.TargetID);
    m.SetProcessStatusID(TpdFlowDoc::psImported);
    m.SetBankAccId(order->BankSrcId());
    m.SetBankAccOrgId(order->BankTgtId());
    m.Save();
    order->SetDocID(m.GetID());
    order->Save();
    // Read after the document was saved, because each line below needs its identifier. An order
    // without contract links yields a document without lines.
    std::unique_ptr<TpdBankDocAndFinContractList> links(TpdBankDocAndFinContractList::CreateByPdDoc(A.Session, order->GetID()));
    for (int i = 0; i < links->Count(); ++i) {
        TpdBankDocAndFinContract *link = links->Items(i);
        // A new object for each link, so that each Save writes a line of its own.
        TpdBankDKContract line(A.Session);
        line.SetContractId(link->ContractId());
        line.SetPsumOut(link->PsumCur());
        line.SetRateNDS(link->PercentNds());
        line.SetPSumNDS(link->PsumNds());
        line.SetMoneyDocId(m.GetID());
        line.Save();
    }
    step.Keep();
    return m.GetID();
}

} // namespace

// The procedures are local to this source, so registering them here is how the rest of the program
// reaches them. ExportDocPP is given by name and function alone; the others also carry a title,
// the class they apply to and a revision.
void registerBankExportProcedures()
{
    TFlowExportFactory *f = TFlowExportFactory::Instance();
    f->RegisterProc(QStringLiteral("ExportDocPP"), exportOrderToBankDoc);
    f->RegisterProc(QStringLiteral("ExportDoc2PP"), exportOrder, QStringLiteral("Экспорт платежного поручения"),
                    &TpdBankPdDoc::staticMetaObject, kRevision);
    f->RegisterProc(QStringLiteral("ExportBankToMoneyDoc2In"), exportIn,
                    QStringLiteral("Создание денежного документа для выписки банка"), &TpdBankMoneyDoc::staticMetaObject,
                    kRevision);
    f->RegisterProc(QStringLiteral("ExportBankToMoneyDoc2Out"), exportOut,
                    QStringLiteral("Создание денежного документа для выписки банка расход"),
                    &TpdBankMoneyDoc::staticMetaObject, kRevision);
    f->RegisterProc(QStringLiteral("ExportBankToEmpty"), exportToEmpty,
                    QStringLiteral("Закрытие линии выписки без создания денежного документа"),
                    &TpdBankMoneyDoc::staticMetaObject, kRevision);
}
