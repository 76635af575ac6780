/*
 * Turns a list of objects into primary documents with detail lines. run() stores the settings and
 * sorts the list by the document fields; neighbours with equal fields form a group, and a group
 * becomes one document. ExportGroup splits the group in the same way by the line fields, and
 * ExportLine writes one detail for such a run, plus a balance line if asked for. The hooks
 * FillHeader, FillLine, FillBalanceLine and AfterExport supply the content. TPutDoc, at the end,
 * is an object carrying the values of a single posting.
 */
#include "fin_export_flow_process.h"
#include "fin_locks.h"
#include "fin_pd_process_in.h"
#include "flow_default_procs.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

void TExportFlowProcess::run(TFWObject *Owner, TPDList *List, const QString &DocFields, const QString &LineFields,
                             TObjectID ProcessInID, bool WithBalance)
{
    m_owner = Owner;
    m_list = List;
    m_docFields = DocFields;
    m_lineFields = LineFields;
    m_processInID = ProcessInID;
    m_withBalance = WithBalance;
    if (!List || List->Count() == 0)
        return;
    try {
        // One step spans the whole list: when a later group fails, Keep is not reached for the
        // earlier ones either.
        TMoneyStep step(List->Session());
        runGroups();
        step.Keep();
    } catch (const EVeltraError &e) {
        throw EVeltraError(S("Ошибка создания первичного документа. ") + S(" ") + e.message());
    } catch (const std::exception &e) {
        throw EVeltraError(S("Ошибка создания первичного документа. ") + S(" ") + QString::fromUtf8(e.what()));
    }
}

std::unique_ptr<TPDList> TExportFlowProcess::newGroup() const
{
    // Built with the same list class and item class as the source, so the hooks see the kind of
    // list the caller passed in.
    return std::unique_ptr<TPDList>(TPDList::CreateFor(m_list->metaObject(), m_owner, m_list->PDClass(), nullptr));
}

void TExportFlowProcess::runGroups()
{
    // Only neighbours are compared, so equal keys must stand together: keys 1, 2, 1 would give
    // three documents unsorted, but give two once sorted.
    m_list->Sort(m_docFields);
    std::unique_ptr<TPDList> group = newGroup();
    group->AddCopy(m_list->Items(0));
    for (int i = 1; i < m_list->Count(); ++i) {
        if (CompareByFields(m_list->Items(i), m_list->Items(i - 1), m_docFields) != 0) {
            if (!ExportGroup(group.get()))
                throw EAbort(QString());
            group = newGroup();
        }
        group->AddCopy(m_list->Items(i));
    }
    // The loop exports a group when the next one begins, so the last group is still waiting here.
    if (!ExportGroup(group.get()))
        throw EAbort(QString());
}

TpdPrimaryDoc *TExportFlowProcess::CreateTargetDoc()
{
    if (m_processInID == 0)
        return nullptr;
    std::unique_ptr<TpdFinProcessIn> process(TPDObject::CreateById<TpdFinProcessIn>(m_owner, m_processInID));
    std::unique_ptr<TpdFlowDoc> made(CreateFlowDoc(process.get(), true, 0));
    if (!made)
        return nullptr;
    auto *doc = qobject_cast<TpdPrimaryDoc *>(made.get());
    if (!doc)
        throw EVeltraError(S("Бизнес процесс ") + process->Name() + S(" создает не первичный документ."));
    // Ownership is given up only after the cast has succeeded; on the throw above, made still
    // frees the document. The caller must take over the returned pointer.
    made.release();
    doc->SetProcessStatusID(TpdFlowDoc::psClosed);
    return doc;
}

bool TExportFlowProcess::ExportGroup(TPDList *GroupList)
{
    if (GroupList->Count() == 0)
        return true;
    std::unique_ptr<TpdPrimaryDoc> doc(CreateTargetDoc());
    // No target document, as with process 0, breaks off the whole export, not just the group.
    if (!doc)
        throw EAbort(QString());
    FillHeader(doc.get(), GroupList);
    // Set after FillHeader, so it replaces both the closed status from CreateTargetDoc and any
    // status the hook has set.
    doc->SetProcessStatusID(TpdFlowDoc::psImported);
    // The lines store the document's ID, so the document is saved before the first of them.
    doc->Save();
    GroupList->Sort(m_lineFields);
    std::unique_ptr<TPDList> run = newGroup();
    run->AddCopy(GroupList->Items(0));
    for (int i = 1; i < GroupList->Count(); ++i) {
        if (CompareByFields(GroupList->Items(i), GroupList->Items(i - 1), m_lineFields) != 0) {
            ExportLine(run.get(), doc->GetID());
            run = newGroup();
        }
        run->AddCopy(GroupList->Items(i));
    }
    ExportLine(run.get(), doc->GetID());
    AfterExport(doc.get());
    return true;
}

void TExportFlowProcess::ExportLine(TPDList *LineList, TObjectID PrimaryDocID)
{
    TpdPrimaryDocDetail line(m_owner);
    line.SetPrimaryDocID(PrimaryDocID);
    FillLine(&line, LineList);
    line.Save();
    // The balance line is a second detail of the same document, filled from the same source rows.
    if (!m_withBalance)
        return;
    TpdPrimaryDocDetail second(m_owner);
    second.SetPrimaryDocID(PrimaryDocID);
    FillBalanceLine(&second, LineList);
    second.Save();
}

void TExportFlowProcess::FillBalanceLine(TpdPrimaryDocDetail *, TPDList *)
{
    // An export run with WithBalance must override the hook; the error thrown here ends the run.
    throw EVeltraError(S("TExportFlowProcess.FillBalanceLine: abstract error"));
}

void TExportFlowProcess::SetDetail(TpdPrimaryDocDetail *Detail, TObjectID CurrencyID, TObjectID FinArticleID,
                                   double PSum, double PSumNDS, TObjectID PrimaryDocArticleID, double PSumUch,
                                   TObjectID BalanceArticleObID, TObjectID BalanceArticleSrID)
{
    Detail->SetCurrencyID(CurrencyID);
    Detail->SetFinArticleID(FinArticleID);
    Detail->SetPSum(PSum);
    Detail->SetPSumNDS(PSumNDS);
    Detail->SetPrimaryDocArticleID(PrimaryDocArticleID);
    Detail->SetPSumUch(PSumUch);
    Detail->SetBalanceArticleObID(BalanceArticleObID);
    Detail->SetBalanceArticleSrID(BalanceArticleSrID);
}

void TExportFlowProcess::FillPrimaryDocHeader(TpdPrimaryDoc *Doc, const QString &Rem, TDateTime Dat, TDateTime DatReg,
                                              double Num, double NumReg, TObjectID OrgSupID, TObjectID OrgRecID,
                                              TObjectID ContractID, TObjectID DocID)
{
    Doc->SetDat(Dat);
    Doc->SetDatReg(DatReg);
    Doc->SetNum(Num);
    Doc->SetNumReg(NumReg);
    Doc->SetOrgSupID(OrgSupID);
    Doc->SetOrgRecID(OrgRecID);
    Doc->SetContractID(ContractID);
    Doc->SetDocID(DocID);
    Doc->SetRem(Rem);
}

TPutDoc::TPutDoc(TFWObject *AOwner, TObjectID ProcessInID, TObjectID OrgID, TObjectID ContractParentID, TDateTime Dat,
                 const QString &NumReg, TObjectID CurrencyID, TObjectID InvoiceID, double InvoiceSum)
    : TPDObject(AOwner), m_processInID(ProcessInID), m_orgID(OrgID), m_contractParentID(ContractParentID),
      m_currencyID(CurrencyID), m_invoiceID(InvoiceID), m_dat(Dat), m_numReg(NumReg), m_invoiceSum(InvoiceSum)
{
    // Values given to the constructor do not count as a change.
    SetModified(false);
}

void TPutDoc::SetMoneyControlID(TObjectID Value)
{
    // Setting the same ID again keeps the record already loaded.
    if (Value == m_moneyControlID)
        return;
    // The held record belongs to the old ID and is released before the new one is stored.
    m_moneyControl.Free();
    m_moneyControlID = Value;
}
