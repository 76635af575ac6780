/*
 * Keeps a bank statement's balances, lines and export mark consistent. The opening balance comes
 * from the neighbouring statement and the turnovers from the lines, so the closing balance follows
 * without being stored. Loose lines are copied in under their own identifiers, and lines made from
 * other documents can be let go again. Reopening first removes the money documents made from the
 * statement and then clears the export marks, all within one money step that is undone unless it
 * is kept.
 */
#include "bank_pd_money_doc.h"
#include "fw_dm_object.h"
#include "bank_money_doc_link.h"
#include "bank_pd_money_line.h"
#include "fin_pd_bank_serv.h"
#include "fin_locks.h"
#include "fin_pd_money_doc.h"
#include "sprstd_script_lists.h"
#include "refbooks_constants.h"
#include "veltra_error.h"
#include <QSqlQuery>
#include <algorithm>
#include <memory>

void TpdBankMoneyDoc::SetBankAccId(qint64 Value)
{
    if (!SetLinkedID(m_bankAccId, m_bankAcc.Ptr(), Value) || !IsIdle())
        return;
    SetCurrencyId(BankAcc()->CurrencyId());
    // A balance account already chosen is kept; otherwise the first service of the bank account
    // decides, and with no service it stays empty.
    if (BalArtId() != 0)
        return;
    std::unique_ptr<TpdBankServList> services(TpdBankServList::CreateByBankAccId(Session(), Value));
    if (services->Count() > 0)
        SetBalArtId(services->Items(0)->BalanceArticleId());
}

void TpdBankMoneyDoc::CalcSums()
{
    // PsumOstOut adds the Dt turnover and subtracts the Kt one: an opening balance of 100 with 50
    // and 30 closes at 120.
    double dt = 0, kt = 0, dtNde = 0, ktNde = 0;
    TpdFlowLineDatNumList *lines = Lines();
    for (int i = 0; i < lines->Count(); ++i) {
        auto *l = static_cast<TpdBankMoneyLine *>(lines->Items(i));
        dt += l->PsumObDt();
        kt += l->PsumObKt();
        dtNde += l->PsumObDtNde();
        ktNde += l->PsumObKtNde();
    }
    SetPsumObDt(dt);
    SetPsumObKt(kt);
    SetPsumObDtNde(dtNde);
    SetPsumObKtNde(ktNde);
}

TpdBankMoneyDoc *TpdBankMoneyDoc::createNear(TFWObject *AOwner, TObjectID ID, TObjectID BankAccID, TDateTime Dat,
                                             bool Next)
{
    // The smart pointer frees the statement if the mapper check, the opening or the fetch throws;
    // on success the result is released to the caller.
    std::unique_ptr<TpdBankMoneyDoc> doc(new TpdBankMoneyDoc(AOwner));
    auto *dm = dynamic_cast<IdmBankMoneyDoc *>(doc->DMObject());
    if (!dm)
        throw EVeltraError(QStringLiteral("TpdBankMoneyDoc: the mapper has no IdmBankMoneyDoc"));
    if (Next)
        dm->OpenNext(ID, BankAccID, Dat);
    else
        dm->OpenPrevious(ID, BankAccID, Dat);
    // Callers test HasID on the result, since a statement without an identifier means that there
    // is no neighbour on that side.
    doc->DMObject()->Fetch(doc.get());
    return doc.release();
}

TpdBankMoneyDoc *TpdBankMoneyDoc::CreatePrevious(TFWObject *AOwner, TObjectID ID, TObjectID BankAccID, TDateTime Dat)
{
    return createNear(AOwner, ID, BankAccID, Dat, false);
}

TpdBankMoneyDoc *TpdBankMoneyDoc::CreateNext(TFWObject *AOwner, TObjectID ID, TObjectID BankAccID, TDateTime Dat)
{
    return createNear(AOwner, ID, BankAccID, Dat, true);
}

void TpdBankMoneyDoc::RecalcOstIn()
{
    std::unique_ptr<TpdBankMoneyDoc> prev(CreatePrevious(Session(), GetID(), BankAccId(), Dat()));
    SetPsumOstIn(prev->HasID() ? prev->PsumOstOut() : 0);
    SetPsumOstInNde(prev->HasID() ? prev->PsumOstOutNde() : 0);
    CalcSums();
}

void TpdBankMoneyDoc::RecalcDatPrev()
{
    std::unique_ptr<TpdBankMoneyDoc> next(CreateNext(Session(), GetID(), BankAccId(), Dat()));
    // Takes over the date that the following statement holds as its previous one; without a
    // following statement DatPrev stays unchanged.
    if (next->HasID())
        SetDatPrev(next->DatPrev());
}

void TpdBankMoneyDoc::CheckUniqueDate()
{
    // Identifiers bound as whole numbers, the date as a date.
    std::unique_ptr<TPDList> same(CreateListByBoundScript(
        &TpdBankMoneyDocList::staticMetaObject, Session(), &TpdBankMoneyDoc::staticMetaObject,
        QStringLiteral("CheckByDatID"),
        {QStringLiteral("BankAccID"), QStringLiteral("BalArtId"), QStringLiteral("Dat"), QStringLiteral("ID")},
        {qint64(BankAccId()), qint64(BalArtId()), double(Dat()), qint64(GetID())}));
    // Any row counts as a duplicate, so the script must not return this statement itself.
    if (same->Count() > 0)
        throw EVeltraError(QStringLiteral("Документ с такой датой уже существует"));
}

void TpdBankMoneyDoc::TakeOwnBankAcc()
{
    std::unique_ptr<TpdOrgBankAccList> accounts(
        TpdOrgBankAccList::CreateByOrgId(Session(), GetCurrentOrg(Session())->GetID()));
    // Going through the setter also brings the currency and, if still empty, the balance account.
    if (accounts->Count() == 1)
        SetBankAccId(accounts->Items(0)->GetID());
}

void TpdBankMoneyDoc::AttachLines(TPDList *List)
{
    QList<TpdBankMoneyLine *> sorted;
    for (int i = 0; i < List->Count(); ++i)
        sorted << static_cast<TpdBankMoneyLine *>(List->Items(i));
    // Sorts the pointers only, so List keeps its order. Kt sums of 100, 0 and 30 are taken as 0,
    // 30, 100, which puts purely incoming lines first; equal sums stay in their given order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](TpdBankMoneyLine *a, TpdBankMoneyLine *b) { return a->PsumObKt() < b->PsumObKt(); });
    TpdFlowLineDatNumList *lines = Lines();
    for (TpdBankMoneyLine *source : std::as_const(sorted)) {
        // A line the statement already holds is updated in place, so attaching the same line twice
        // does not double it.
        TPDObject *copy = lines->LocateByID(source->GetID()) ? lines->Current() : nullptr;
        if (!copy) {
            copy = lines->New();
            // The copy takes over the source's identifier and so stands for the same line, not for
            // a second one.
            copy->DMObjectInstance()->SetID(copy, source->GetID());
        }
        copy->Assign(source);
        auto *line = static_cast<TpdBankMoneyLine *>(copy);
        // Must come after Assign, which could otherwise put the source's own document link back.
        line->SetDocId(GetID());
        line->SetModified(true);
        line->Save();
    }
}

void TpdBankMoneyDoc::AttachAllLines()
{
    std::unique_ptr<TPDList> loose(CreateListByBoundScript(&TpdBankMoneyLineList::staticMetaObject, Session(),
                                                           &TpdBankMoneyLine::staticMetaObject,
                                                           QStringLiteral("CreateAllLines"), {}, {}));
    AttachLines(loose.get());
}

bool TpdBankMoneyDoc::AllLinesExported(const TPDObject *Marked)
{
    // The look goes round from where the last one stopped: while a statement
    // is routed its lines are marked one after another, so it stops at once.
    TpdFlowLineDatNumList *lines = Lines();
    const int count = lines->Count();
    for (int k = 0; k < count; ++k) {
        // With 5 lines and a start at 3 the order is 3, 4, 0, 1, 2. The remainder also brings a
        // start that lies beyond a shortened list back into range.
        const int i = (m_unexportedAt + k) % count;
        auto *line = static_cast<TpdBankMoneyLine *>(lines->Items(i));
        // The statement read on its own has its own copy of the marked line.
        const bool marked = line == Marked || (Marked->HasID() && line->GetID() == Marked->GetID());
        if (!marked && line->IsExported() != 1) {
            m_unexportedAt = i;
            return false;
        }
    }
    // A statement without lines also ends here and counts as fully exported.
    return true;
}

void TpdBankMoneyDoc::DetachOrderLines(TPDList *List)
{
    // Runs from the end because a removed line shifts the ones after it.
    for (int i = List->Count() - 1; i >= 0; --i) {
        auto *line = static_cast<TpdBankMoneyLine *>(List->Items(i));
        if (line->ParentID() == 0)
            continue;
        // The first call updates the stored line, the second frees the object, so pointers to it
        // are invalid afterwards.
        line->Delete();
        delete line;
    }
}

bool TpdBankMoneyDoc::CanOpen()
{
    std::unique_ptr<TpdFinMoneyDocList> made(
        TpdFinMoneyDocList::CreateByDocRem(&TpdFinMoneyDocList::staticMetaObject, Session(), GetID()));
    // All documents are checked before the first is deleted, so a refusal leaves every one of them
    // in place.
    for (int i = 0; i < made->Count(); ++i)
        if (made->Items(i)->ProcessStatusID() != psImported)
            throw EVeltraError(QStringLiteral("Созданный документ имеет статус отличный от импортирован."));
    for (int i = 0; i < made->Count(); ++i)
        made->Items(i)->Delete();
    return true;
}

void TpdBankMoneyDoc::Open()
{
    if (ProcessStatusID() == psInWork)
        return;
    // The money documents deleted by CanOpen stay when an open procedure
    // stops the reopening or a step fails.
    TMoneyStep step(Session());
    TpdFlowDocCur::Open();
    // Returning here leaves the step without Keep, so whatever the attempt changed is undone.
    if (ProcessStatusID() != psInWork)
        return;
    TpdFlowLineDatNumList *lines = Lines();
    for (int i = 0; i < lines->Count(); ++i) {
        auto *line = static_cast<TpdBankMoneyLine *>(lines->Items(i));
        {
            // The statement's own mark is cleared below, once.
            TPDLoadingGuard quiet(line);
            line->SetIsExported(0);
        }
        // The flag is set by hand so that the line is saved with its cleared mark.
        line->SetModified(true);
        line->Save();
    }
    SetIsExported(0);
    Save();
    step.Keep();
}

void TpdBankMoneyDoc::AssignAsNew(TPDObject *Source)
{
    TpdFlowDocCur::AssignAsNew(Source);
    // Reset after the base call so that nothing it copied survives: the number, import log and
    // export mark belong to the source, and the copy is dated with the working date.
    SetNum(0);
    SetNumStr(QString());
    SetImpLog(QString());
    SetIsExported(0);
    SetDat(GetDateWork());
}

const QMetaObject *TpdBankMoneyDoc::GetLineClass() const { return &TpdBankMoneyLine::staticMetaObject; }
