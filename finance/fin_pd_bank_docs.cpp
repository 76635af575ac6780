/*
 * Handles bank documents and their lines: turnover rows, links to debt records, closing and
 * deletion. MakeMoneyOborot saves a turnover row for each line and keeps its identifier in the
 * line, which the line's Delete uses to remove the row. In an outgoing statement Close runs
 * CloseLine on each line before the base close, and a line without a debt record gets one there.
 * Documents and lines name each other's class through LineClass and MoneyDocClass, and the casts
 * of lines here depend on that pairing.
 */
#include "fin_pd_bank_docs.h"
#include "fin_locks.h"
#include "fw_dm_object.h"
#include "fin_pd_money_oborot.h"
#include "conventions.h"
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

// ---- bank document

const QMetaObject *TpdFinBankContract::MoneyDocClass() const { return &TpdBank::staticMetaObject; }

void TpdFinBankContract::Delete()
{
    // Read before the base Delete, since the line can't be relied on to hold it afterwards.
    const TObjectID oborot = MoneyOborotID();
    TpdFinMoneyDocContract::Delete();
    if (oborot == 0)
        return;
    TpdFinMoneyOborot row(Session());
    row.Load(oborot);
    // The row may already be gone; then Load leaves no identifier and there is nothing to delete.
    if (row.HasID())
        row.Delete();
}

void TpdBank::MakeMoneyOborot()
{
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    for (int i = 0; i < lines->Count(); ++i) {
        TpdFinMoneyDocContract *line = lines->Items(i);
        TpdFinMoneyOborot *row = line->MoneyOborot();
        row->SetDat(DatWire());
        row->SetPrOborot(TpdFinMoneyOborot::poMovement);
        row->SetDocId(GetID());
        row->SetBankRaccId(BankAccId());
        row->SetCurrencyID(CurrencyId());
        if (line->PsumIn() > 0)
            row->SetPsumIn(line->PsumIn());
        if (line->PsumOut() > 0)
            row->SetPsumOut(line->PsumOut());
        row->Save();
        // The identifier is taken after Save, when a new row has one. The lines are saved once
        // after the loop to store these links; without them Delete would not find the rows.
        line->SetMoneyOborotID(row->GetID());
    }
    lines->Save();
}

// ---- outgoing statement

const QMetaObject *TpdBankSrcContract::MoneyDocClass() const { return &TpdBankSrc::staticMetaObject; }

TpdMoneyControl *TpdBankSrcContract::MoneyControl()
{
    // The cached record belongs to one identifier and is freed when the line points to another.
    // Don't keep a pointer from MoneyControl across a change of MoneyControlId.
    if (m_moneyControlCachedFor != MoneyControlId()) {
        m_moneyControl.Free();
        m_moneyControlCachedFor = MoneyControlId();
    }
    return GetLinkedObject(m_moneyControl.Ptr(), m_moneyControlCachedFor);
}

void TpdBankSrcContract::SetMoneyControlId(qint64 Value)
{
    if (Value == MoneyControlId())
        return;
    // The new identifier must be in place first, because the MoneyControl calls below load the
    // record by it.
    TpdFinMoneyDocContract::SetMoneyControlId(Value);
    if (!IsIdle())
        return;
    // Unlinking with 0 keeps the line's contract and only resets the remembered rest to 0.
    if (Value != 0)
        SetContractId(MoneyControl()->ContractId());
    SetPsumMoneyControlIn(Value != 0 ? MoneyControl()->PsumOst() : 0);
}

double TpdBankSrcContract::SumSrc()
{
    if (!IsIdle() || MoneyControlId() == 0 || MoneyControl()->CurrencyId() == 0)
        return 0;
    // A rest of 100 at a course of 2.5 gives 250, rounded by the rules of the line's currency.
    return Currency()->Round(Course() * MoneyControl()->PsumOst());
}

void TpdBankSrcContract::CloseLine()
{
    if (PsumIn() == 0 && PsumOut() == 0)
        throw EVeltraError(S("Не введено суммы"));
    // A line that already pays a record needs no new one; this also keeps a repeated close from
    // making a second record.
    if (MoneyControlId() != 0)
        return;
    TpdFinMoneyDoc *doc = MoneyDoc();
    TpdMoneyControl record(Session());
    record.SetFlowProcessInId(doc->FlowProcessInID());
    record.SetDatInvoice(doc->Dat());
    record.SetNumDoc(FloatToStr(doc->Num()));
    record.SetOrgID(doc->OrgId());
    record.SetCurrencyId(CurrencyID());
    record.SetPsumAccount(0);
    record.SetContractId(ContractId());
    // The incoming amount decides: if it is not 0 the record is a debit, even when an outgoing
    // amount is present, otherwise a credit.
    record.SetTypeDKFull(TypeDKToInt(PsumIn() != 0 ? tdkDebet : tdkCredit));
    record.Save();
    // Needs the identifier given by Save. On an idle line the setter also copies the contract back
    // from the record, which is why the contract was put into it above.
    SetMoneyControlId(record.GetID());
    doc->Save();
}

TpdBankSrcContractList *TpdBankSrcContractList::CreateByMoneyControl(const QMetaObject *ListClass, TFWObject *AOwner,
                                                                     TObjectID MoneyControlId, TObjectID ExcludeLineId)
{
    // The unique_ptr frees the list if the mapper check or the loading throws. ListClass must be
    // TpdBankSrcContractList or a descendant, as the final static_cast does not check it.
    std::unique_ptr<TPDList> l(TPDList::CreateFor(ListClass ? ListClass : &TpdBankSrcContractList::staticMetaObject,
                                                  AOwner, &TpdBankSrcContract::staticMetaObject, nullptr));
    auto *q = dynamic_cast<IdmBankSrcContract *>(l->DMObject());
    if (!q)
        throw EVeltraError(S("TpdBankSrcContractList: the mapper has no IdmBankSrcContract"));
    q->OpenByMoneyControl(MoneyControlId, ExcludeLineId);
    l->LoadFrom(l->PDClass(), l->DMObject());
    return static_cast<TpdBankSrcContractList *>(l.release());
}

TpdBankSrcContract *TpdBankSrcContract::CreateLastByMoneyControl(const QMetaObject *LineClass, TFWObject *AOwner,
                                                                 TObjectID MoneyControlId, TObjectID ExcludeLineId)
{
    std::unique_ptr<TPDObject> line(TPDObject::Create(LineClass ? LineClass : &staticMetaObject, AOwner));
    auto *q = dynamic_cast<IdmBankSrcContract *>(line->DMObject());
    if (!q)
        throw EVeltraError(S("TpdBankSrcContract: the mapper has no IdmBankSrcContract"));
    q->OpenByMoneyControl(MoneyControlId, ExcludeLineId);
    // The query returns the newest line first, so a single Fetch is enough to get the last
    // payment.
    line->DMObject()->Fetch(line.get());
    return static_cast<TpdBankSrcContract *>(line.release());
}

void TpdBankSrc::Delete()
{
    // Checked before anything is removed, so a refusal leaves the document whole. A document
    // without an identifier skips the check.
    if (HasID() && !AllLinesDeletable())
        throw EVeltraError(S("Документ содержит нередактируемые линии\r\nУдаление невозможно"));
    TpdBank::Delete();
}

bool TpdBankSrc::CanOpen()
{
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    for (int i = 0; i < lines->Count(); ++i)
        if (!static_cast<TpdBankSrcContract *>(lines->Items(i))->CanOpenLine())
            return false;
    return TpdBank::CanOpen();
}

bool TpdBankSrc::Close()
{
    // Keep is reached only after every line and the base close succeed. An exception from
    // CloseLine or a false from the base close leaves the step unkept, so debt records made for
    // earlier lines are not confirmed without the closed document.
    TMoneyStep step(Session());
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    for (int i = 0; i < lines->Count(); ++i)
        static_cast<TpdBankSrcContract *>(lines->Items(i))->CloseLine();
    if (!TpdBank::Close())
        return false;
    step.Keep();
    return true;
}

// ---- statement with correspondent accounts

const QMetaObject *TpdBankDKContract::MoneyDocClass() const { return &TpdBankDK::staticMetaObject; }

void TpdBankDKContract::SetBalanceArticleKod(const QString &Value)
{
    // The code is looked up in the whole chart here, while the document's own setter below
    // searches within its bank account.
    repointByCode<TpdBalanceArticle>(
        this, Value, BalanceArticleKod(), [](TpdBalanceArticle &a, const QString &v) { return a.LoadByKod(v); },
        [this](qint64 id) { SetBalanceArticleId(id); }, false);
}

void TpdBankDK::SetBalanceArticleKod(const QString &Value)
{
    // The lookup uses the current BankAccId, so the bank account has to be set before the code.
    repointByCode<TpdBalanceArticle>(
        this, Value, BalanceArticleKod(),
        [this](TpdBalanceArticle &a, const QString &v) { return a.LoadByKodForBankAcc(v, BankAccId()); },
        [this](qint64 id) { SetBalanceArticleId(id); }, false);
}

bool TpdBankDK::LoadByKodValue(const QVariant &Value)
{
    bool ok = false;
    // " 15 " is read as 15, while "15a" or an empty key returns false without a query and leaves
    // the object unchanged.
    const double num = Value.toString().trimmed().toDouble(&ok);
    if (!ok)
        return false;
    DMObject()->CreateByFilterValues(QStringLiteral("Num"), num);
    return DMObject()->Fetch(this);
}
