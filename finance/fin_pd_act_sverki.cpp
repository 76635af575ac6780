/*
 * Builds an act that sets a counterparty's debts against its payments over a period and keeps a
 * balance per currency. Choosing a party, contract or date derives the start date and number from
 * the previous act, and a new party or contract also clears rows gathered for the old one.
 * LoadLines then runs bound scripts, copies their records into saved lines and ends with
 * RecalcTurnovers, which chains each currency's opening balance, turnovers and closing balance. A
 * setting decides whether the opening balance comes from the previous act or is computed from
 * everything before the period. Most setters derive further values only while the object is idle,
 * so loading stored data does not overwrite it.
 */
#include "fin_pd_act_sverki.h"
#include "conventions.h"
#include "fin_settings.h"
#include "fw_dm_object.h"
#include "fw_functions.h"
#include "fw_sql_object.h"
#include "sprstd_query.h"
#include "sprstd_script_lists.h"
#include "ui_service.h"
#include <QSqlQuery>
#include <cmath>
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// These numbers go straight to the mapper's OpenByKind, so they must agree with how it selects
// lines. The debt lines in Lines() are not opened through them here.
enum { kindPayments = 1, kindManual = 2, kindWire = 3 };
} // namespace

// ---- lines

const QMetaObject *TpdActSverkiLine::GetDocClass() const { return &TpdActSverkiDoc::staticMetaObject; }

void TpdActSverkiLine::SetMoneyControlId(qint64 Value)
{
    // Filling happens only for a changed, non-zero link on an idle line. Setting the link to 0
    // therefore leaves the amounts and texts copied earlier in place.
    if (!SetLinkedID(m_moneyControlId, m_moneyControl.Ptr(), Value) || !IsIdle() || Value == 0)
        return;
    FillFromDebt(MoneyControl());
}

// Copies the debt's values into the line. A debt record of -500 becomes 500 on the line, and on an
// idle line setting that amount also recalculates the VAT.
void TpdActSverkiLine::FillFromDebt(TpdMoneyControl *R)
{
    SetNumDoc(R->NumDoc());
    SetInfo(R->FlowProcessIn()->Name());
    SetDatLine(R->DatInvoice());
    // A debt of the counterparty (a negative record) is the act's credit.
    SetPsumAccount(-R->PsumAccount());
    SetCurrencyDogId(R->CurrencyId());
    SetOrgId(R->OrgID());
}

void TpdActSverkiLine::SetMoneyDocContractId(qint64 Value)
{
    if (!SetLinkedID(m_moneyDocContractId, m_moneyDocContract.Ptr(), Value) || !IsIdle() || Value == 0)
        return;
    FillFromPayment(MoneyDocContract());
}

void TpdActSverkiLine::FillFromPayment(TpdFinMoneyLine2Org *L)
{
    TpdFinMoneyDoc2 *doc = L->MoneyDoc();
    SetMoneyDocId(doc->GetID());
    // The wire date takes precedence; the document's own date is used only when the wire date is
    // 0.
    SetDatLine(doc->DatWire() != 0 ? doc->DatWire() : doc->Dat());
    // The payment currency has to be set before SetPsumOplCurr below, which rounds by it. It comes
    // from the document, while the contract currency further down comes from the payment line, so
    // the two may differ.
    SetCurrencyOplId(doc->CurrencyId());
    SetOrgId(doc->OrgId());
    SetCurrencyDogId(L->CurrencyId());
    SetCourseOplDog(L->Course());
    SetPsumOplCurr(L->PSumInOut());
    // Money in is the act's debit, money out its credit.
    SetPsumOplCurrDog(L->PsumIn() != 0 ? std::abs(L->PsumCur()) : -std::abs(L->PsumCur()));
    SetNumDoc(FloatToStr(doc->Num()));
    SetInfo(doc->FlowProcessName());
}

void TpdActSverkiLine::SetPsumAccount(double Value)
{
    // The idle check keeps a stored VAT amount from being recomputed while the line is being
    // loaded.
    if (SetFloatField(m_psumAccount, Value) && IsIdle())
        recalcNds();
}

void TpdActSverkiLine::SetPercentAccountNds(double Value)
{
    if (SetFloatField(m_percentNds, Value) && IsIdle())
        recalcNds();
}

// The VAT contained in the amount.
void TpdActSverkiLine::recalcNds()
{
    // Takes the tax out of a gross amount: 120 at 20 percent gives 120 * 20 / 120 = 20. A rate of
    // -100 would make the divisor zero, so it yields 0.
    SetPsumAccountNds(m_percentNds + 100 != 0 ? m_psumAccount * m_percentNds / (m_percentNds + 100) : 0);
}

void TpdActSverkiLine::SetPsumOplCurr(double Value)
{
    // Rounds by the rules of the payment currency. With no currency set the value stays as given,
    // and the rounded result is written directly to the field so the setter is not entered again.
    if (SetFloatField(m_psumOplCurr, Value) && IsIdle() && CurrencyOplId() != 0)
        m_psumOplCurr = CurrencyOpl()->Round(m_psumOplCurr);
}

namespace {
TpdActSverkiLineList *linesOfKind(TFWObject *AOwner, TObjectID ActID, int Kind)
{
    return TPDListCreate<TpdActSverkiLineList>::Opened<IdmActSverkiLine>(
        AOwner, "IdmActSverkiLine", [&](IdmActSverkiLine *dm) { dm->OpenByKind(ActID, Kind); });
}
} // namespace

TpdActSverkiLineList *TpdActSverkiLineList::CreatePayments(TFWObject *AOwner, TObjectID ActID)
{
    return linesOfKind(AOwner, ActID, kindPayments);
}

TpdActSverkiLineList *TpdActSverkiLineList::CreateManual(TFWObject *AOwner, TObjectID ActID)
{
    return linesOfKind(AOwner, ActID, kindManual);
}

TpdActSverkiLineList *TpdActSverkiLineList::CreateWire(TFWObject *AOwner, TObjectID ActID)
{
    return linesOfKind(AOwner, ActID, kindWire);
}

// Folds lines that share a contract currency and a money document into one, adding up their three
// amounts. Other fields, such as date and info, stay those of the surviving line. Nothing is saved
// here.
void TpdActSverkiLineList::MergeByMoneyDoc()
{
    // The loop compares neighbours only, so equal pairs must first be brought together by sorting.
    Sort(S("CurrencyDogId;MoneyDocId"));
    // Walking down lets a run collapse into its first line: amounts 10, 20, 30 become 10, 50 and
    // then 60. The index of a deleted line is not visited again.
    for (int i = Count() - 1; i > 0; --i) {
        TpdActSverkiLine *prev = Items(i - 1), *line = Items(i);
        if (prev->CurrencyDogId() != line->CurrencyDogId() || prev->MoneyDocId() != line->MoneyDocId())
            continue;
        prev->SetPsumAccount(prev->PsumAccount() + line->PsumAccount());
        prev->SetPsumOplCurrDog(prev->PsumOplCurrDog() + line->PsumOplCurrDog());
        prev->SetPsumOplCurr(prev->PsumOplCurr() + line->PsumOplCurr());
        delete line;
    }
}

// The row owns the act object that ActSverkiDoc() loads on demand.
TpdFinActSverkiDocOborot::~TpdFinActSverkiDocOborot() { delete m_act; }

// Once the act object is present its own id is used; until then the stored id answers.
qint64 TpdFinActSverkiDocOborot::ActSverkiDocId() const { return m_act ? m_act->GetID() : m_actId; }

void TpdFinActSverkiDocOborot::SetActSverkiDocId(qint64 Value) { SetLinkedID(m_actId, m_act, Value); }

TpdActSverkiDoc *TpdFinActSverkiDocOborot::ActSverkiDoc() { return GetLinkedObject(m_act, m_actId); }

TpdFinActSverkiDocOborotList *TpdFinActSverkiDocOborotList::CreateByAct(TFWObject *AOwner, TObjectID ActID)
{
    return TPDListCreate<TpdFinActSverkiDocOborotList>::Where(AOwner, S("act_sverki_doc_id = ") + QString::number(ActID));
}

// ---- the act

IdmActSverkiDoc *TpdActSverkiDoc::Mapper() { return MapperAs<IdmActSverkiDoc>(this, "IdmActSverkiDoc"); }

const QMetaObject *TpdActSverkiDoc::GetLineClass() const { return &TpdActSverkiLine::staticMetaObject; }

// Creates the list on first use and keeps it in the caller's member. An act without an id has
// nothing to query by, so it gets an empty list, and that same list stays in use after the act is
// saved.
TpdActSverkiLineList *TpdActSverkiDoc::kindList(TpdActSverkiLineList *&List, int Kind)
{
    if (!List)
        List = HasID() ? linesOfKind(this, GetID(), Kind) : TPDListCreate<TpdActSverkiLineList>::Empty(this);
    return List;
}

TpdActSverkiLineList *TpdActSverkiDoc::LinesVyp() { return kindList(m_vyp, kindPayments); }
TpdActSverkiLineList *TpdActSverkiDoc::LinesManual() { return kindList(m_manual, kindManual); }
TpdActSverkiLineList *TpdActSverkiDoc::LinesWire() { return kindList(m_wire, kindWire); }

TpdFinActSverkiDocOborotList *TpdActSverkiDoc::LinesOborot()
{
    if (!m_oborot)
        m_oborot = HasID() ? TpdFinActSverkiDocOborotList::CreateByAct(this, GetID())
                           : TPDListCreate<TpdFinActSverkiDocOborotList>::Empty(this);
    return m_oborot;
}

// Saving right after clearing carries the removal through at once, without waiting for the act
// itself to be saved.
void TpdActSverkiDoc::deleteRows(TPDList *List)
{
    List->Clear();
    List->Save();
}

void TpdActSverkiDoc::SetOrgId(qint64 Value)
{
    if (!SetLinkedID(m_orgId, m_org.Ptr(), Value) || !IsIdle())
        return;
    // The period is derived after the link has changed, because the search for the previous act
    // uses the new party.
    SetPeriodFromPrevious();
    for (TPDList *l : {static_cast<TPDList *>(Lines()), static_cast<TPDList *>(LinesVyp()),
                       static_cast<TPDList *>(LinesManual()), static_cast<TPDList *>(LinesWire())})
        deleteRows(l);
}

void TpdActSverkiDoc::SetOrgTreeId(qint64 Value)
{
    if (!SetLinkedID(m_orgTreeId, m_orgTree.Ptr(), Value) || !IsIdle())
        return;
    SetPeriodFromPrevious();
    for (TPDList *l : {static_cast<TPDList *>(Lines()), static_cast<TPDList *>(LinesVyp()),
                       static_cast<TPDList *>(LinesManual()), static_cast<TPDList *>(LinesWire())})
        deleteRows(l);
}

void TpdActSverkiDoc::SetContractId(qint64 Value)
{
    if (!SetLinkedID(m_contractId, m_contract.Ptr(), Value) || !IsIdle())
        return;
    SetPeriodFromPrevious();
    // The act may not start before its contract. If the previous act suggests 1 March but the
    // contract begins on 10 March, the start moves to 10 March.
    if (Value != 0 && Contract()->DatBeg() > DatBeg())
        SetDatBeg(Contract()->DatBeg());
    // Unlike a change of party, a change of contract also drops the turnover rows.
    for (TPDList *l : {static_cast<TPDList *>(Lines()), static_cast<TPDList *>(LinesVyp()),
                       static_cast<TPDList *>(LinesOborot()), static_cast<TPDList *>(LinesManual()),
                       static_cast<TPDList *>(LinesWire())})
        deleteRows(l);
}

void TpdActSverkiDoc::SetDat(TDateTime Value)
{
    const TDateTime was = Dat();
    TpdFlowDocDatNum::SetDat(Value);
    // Compares what the base setter actually left in place, so the period is derived again only
    // when the date really changed.
    if (Dat() != was && IsIdle())
        SetPeriodFromPrevious();
}

// Never returns null: when no earlier act is found the result is a new act without an id, so
// callers test HasID(). The caller owns the result.
TpdActSverkiDoc *TpdActSverkiDoc::CreatePrevious(TFWObject *AOwner, TObjectID TreeID, TObjectID OrgID,
                                                 TObjectID ContractID, TDateTime Dat)
{
    std::unique_ptr<TpdActSverkiDocList> l(TPDListCreate<TpdActSverkiDocList>::Opened<IdmActSverkiDoc>(
        AOwner, "IdmActSverkiDoc", [&](IdmActSverkiDoc *dm) { dm->OpenPrevious(TreeID, OrgID, ContractID, Dat); }));
    if (l->Count() == 0)
        return new TpdActSverkiDoc(AOwner);
    // Loaded afresh by id, because the list and its items go away when this method returns.
    return TPDObject::CreateById<TpdActSverkiDoc>(AOwner, l->Items(0)->GetID());
}

// Proposes the start date and number that continue the chain of acts.
void TpdActSverkiDoc::SetPeriodFromPrevious()
{
    const TDateTime cashStart = GetKassirData(this);
    // A start date that is set and differs from the cash start counts as chosen already. Both the
    // date and the number are then left alone.
    if (DatBeg() > 0 && DatBeg() != cashStart)
        return;
    std::unique_ptr<TpdActSverkiDoc> prev(CreatePrevious(this, OrgTreeId(), OrgId(), ContractId(), Dat()));
    if (prev->HasID()) {
        // Flooring drops the time of day before stepping to the next day: an end of 45000.75 gives
        // a start of 45001.
        SetDatBeg(std::floor(prev->DatEnd()) + 1);
        SetNum(prev->Num() + 1);
    } else {
        // The first act in a chain starts with its contract, or with the cash start if there is no
        // contract.
        SetDatBeg(ContractId() != 0 ? Contract()->DatBeg() : cashStart);
        SetNum(1);
    }
}

// Missing header fields stop the save with an error, while a break in the chain of periods only
// asks the user. Either the party or the party tree is enough.
void TpdActSverkiDoc::CheckHeader()
{
    if (Dat() == 0 || Num() == 0 || DatBeg() == 0 || DatEnd() == 0)
        throw EVeltraError(S("Документ не заполнен."));
    if (OrgTreeId() == 0 && OrgId() == 0)
        throw EVeltraError(S("Контрагент не задан."));
    // When previous acts are not used for balances, their periods need not join up.
    if (GetFinActNotUseApplyed(this))
        return;
    std::unique_ptr<TpdActSverkiDoc> prev(CreatePrevious(this, OrgTreeId(), OrgId(), ContractId(), DatEnd()));
    // Whole days are compared: after an act ending 31 March, a start on 1 April fits and 3 April
    // is a gap. Without a previous act there is no gap.
    const bool gap = prev->HasID() && std::floor(prev->DatEnd()) + 1 != std::floor(DatBeg());
    if (!gap && DatBeg() <= DatEnd())
        return;
    UiQuestion q;
    q.caption = S("Вопрос");
    q.text = S(" Дата начала периода не совпадает с датой предыдущего акта конца периода.") + S(" (") +
             dt::dateToStr(prev->DatEnd()) + S(")") + QLatin1Char('\n') + S("Сохранить документ?");
    q.defaultButton = UiButton::No;
    // Any answer but Yes aborts, and No is the default button.
    if (Ui().ask(q) != UiButton::Yes)
        raiseAbort();
}

bool TpdActSverkiDoc::NumExistsInYear()
{
    // The act's own id goes along so that the mapper can tell it from other acts with the same
    // number.
    return Mapper()->NumExistsInYear(Num(), Dat(), ContractId(), OrgTreeId(), OrgId(), FlowProcessInID(),
                                     GetID());
}

// Fills two parallel lists, so a name and its value must keep the same position. For an opening
// balance the range runs from 0 to the period's start instead of from start to end, and previous
// acts are ignored.
void TpdActSverkiDoc::scriptParams(bool SaldoIn, TObjectID CurrencyID, QStringList &Names, QVariantList &Values)
{
    const bool notUsePrevious = SaldoIn || GetFinActNotUseApplyed(this);
    Names = {S("OrgId"),  S("ContractId"), S("DatBeg"),         S("DatEnd"),
             S("TaskID"), S("OrgTreeId"),  S("NotUsePrevious"), S("CurrencyId")};
    Values = {qint64(OrgId()),
              qint64(ContractId()),
              double(SaldoIn ? 0 : DatBeg()),
              double(SaldoIn ? DatBeg() : DatEnd()),
              qint64(FlowProcessIn()->TaskID()),
              qint64(OrgTreeId()),
              int(notUsePrevious ? 1 : 0),
              qint64(CurrencyID)};
}

// Gathers debts, payments and wires for the period with one shared set of parameters, saving each
// line as it is made. Manual lines are not touched.
void TpdActSverkiDoc::LoadLines(bool RecalcOpening)
{
    // Lines store the act's id, so an unsaved act must get one first.
    if (!HasID())
        Save();
    deleteRows(LinesVyp());
    deleteRows(LinesWire());
    QStringList names;
    QVariantList values;
    scriptParams(false, 0, names, values);

    std::unique_ptr<TPDList> debts(CreateListByBoundScript(&TpdMoneyControlList::staticMetaObject, Session(),
                                                           &TpdMoneyControl::staticMetaObject, S("CreateToAct"), names,
                                                           values));
    for (int i = 0; i < debts->Count(); ++i) {
        auto *r = static_cast<TpdMoneyControl *>(debts->Items(i));
        auto *l = static_cast<TpdActSverkiLine *>(Lines()->New());
        l->SetDocId(GetID());
        {
            // The guard stops the link setter from filling the line by itself. The explicit fill
            // that follows uses the record already at hand, and runs after the guard has ended so
            // that VAT and rounding are still derived.
            TPDLoadingGuard quiet(l);
            l->SetMoneyControlId(r->GetID());
        }
        l->FillFromDebt(r);
        l->Save();
    }

    std::unique_ptr<TPDList> payments(CreateListByBoundScript(&TpdFinMoneyLine2OrgList::staticMetaObject, Session(),
                                                              &TpdFinMoneyLine2Org::staticMetaObject, S("CreateToAct"),
                                                              names, values));
    for (int i = 0; i < payments->Count(); ++i) {
        auto *p = static_cast<TpdFinMoneyLine2Org *>(payments->Items(i));
        // A payment with neither money in nor money out would add an empty line.
        if (p->PsumIn() == 0 && p->PsumOut() == 0)
            continue;
        auto *l = static_cast<TpdActSverkiLine *>(LinesVyp()->New());
        l->SetDocId(GetID());
        {
            TPDLoadingGuard quiet(l);
            l->SetMoneyDocContractId(p->GetID());
        }
        l->FillFromPayment(p);
        l->Save();
    }

    // Read whole first: the rows stay the mapper's, and saving a line reuses its query.
    QList<QVariantList> rows;
    QSqlQuery *wires = OpenBoundScript(Session(), &TpdActSverkiLine::staticMetaObject, S("CreateToActWire"), names,
                                       values);
    // The query arrives already standing on its first row, so the loop tests isValid() first and
    // calls next() only afterwards. Starting with next() would lose a row.
    for (bool row = wires && wires->isValid(); row; row = wires->next()) {
        QVariantList r;
        for (int c = 0; c < 7; ++c)
            r << wires->value(c);
        rows << r;
    }
    for (const QVariantList &r : rows) {
        auto *l = static_cast<TpdActSverkiLine *>(LinesWire()->New());
        l->SetDocId(GetID());
        l->SetWireID(r.at(0).toLongLong());
        l->SetDatLine(dt::fromDateTime(r.at(1).toDateTime()));
        l->SetNumDoc(r.at(2).toString());
        l->SetCurrencyDogId(r.at(3).toLongLong());
        // A wire has a single currency and a single amount, so column 3 fills both currencies and
        // column 5 all three sums. The currency goes in before the payment sum, which is rounded
        // by it.
        l->SetCurrencyOplId(r.at(3).toLongLong());
        l->SetCourseOplDog(r.at(4).toDouble());
        l->SetPsumAccount(r.at(5).toDouble());
        l->SetPsumOplCurrDog(r.at(5).toDouble());
        l->SetPsumOplCurr(r.at(5).toDouble());
        l->SetInfo(r.at(6).toString());
        l->SetOrgId(OrgId());
        l->Save();
    }
    // Comes last because the turnovers are requested by act id and need the lines saved.
    RecalcTurnovers(RecalcOpening);
}

// Previous must not be null, but it may be an act without an id. In that case, or when it has no
// row for the currency, the carried balance is 0.
double TpdActSverkiDoc::OpeningBalance(TObjectID CurrencyID, TpdActSverkiDoc *Previous)
{
    if (!GetFinActNotUseApplyed(this)) {
        if (!Previous->HasID())
            return 0;
        TpdFinActSverkiDocOborotList *rows = Previous->LinesOborot();
        for (int i = 0; i < rows->Count(); ++i)
            if (rows->Items(i)->CurrencyId() == CurrencyID)
                return rows->Items(i)->BalanceOut();
        return 0;
    }
    // What the lines of everything before the period would give, debit less credit.
    QStringList names;
    QVariantList values;
    scriptParams(true, CurrencyID, names, values);
    double balance = 0;
    std::unique_ptr<TPDList> debts(CreateListByBoundScript(&TpdMoneyControlList::staticMetaObject, Session(),
                                                           &TpdMoneyControl::staticMetaObject,
                                                           S("CreateToActSaldoIn"), names, values));
    // Debt records keep their own sign here, while act lines store it reversed. A record of -200
    // is a credit of 200 and lowers the balance by 200.
    for (int i = 0; i < debts->Count(); ++i)
        balance += static_cast<TpdMoneyControl *>(debts->Items(i))->PsumAccount();
    std::unique_ptr<TPDList> payments(CreateListByBoundScript(&TpdFinMoneyLine2OrgList::staticMetaObject, Session(),
                                                              &TpdFinMoneyLine2Org::staticMetaObject,
                                                              S("CreateToActSaldoIn"), names, values));
    for (int i = 0; i < payments->Count(); ++i) {
        auto *p = static_cast<TpdFinMoneyLine2Org *>(payments->Items(i));
        // The sign comes from the direction of the money, not from the stored amount: money in
        // raises the balance, money out lowers it.
        if (p->PsumIn() != 0)
            balance += std::abs(p->PsumCur());
        else if (p->PsumOut() != 0)
            balance -= std::abs(p->PsumCur());
    }
    QSqlQuery *wires = OpenBoundScript(Session(), &TpdActSverkiLine::staticMetaObject, S("CreateToActWireSaldoIn"),
                                       names, values);
    for (bool row = wires && wires->isValid(); row; row = wires->next())
        balance += wires->value(5).toDouble();
    return fwRoundTo(6, balance);
}

// Rebuilds one row for each currency found in the previous act's open balances or in this act's
// lines. Existing rows are reused, so a currency does not get a second one.
void TpdActSverkiDoc::RecalcTurnovers(bool RecalcOpening)
{
    std::unique_ptr<TpdActSverkiDoc> prev(CreatePrevious(this, OrgTreeId(), OrgId(), ContractId(), DatBeg()));
    QList<TObjectID> currencies;
    auto add = [&](TObjectID ID) {
        if (ID != 0 && !currencies.contains(ID))
            currencies << ID;
    };
    if (prev->HasID()) {
        TpdFinActSverkiDocOborotList *rows = prev->LinesOborot();
        // A currency with a non-zero closing balance is carried on even if this period has no
        // lines in it.
        for (int i = rows->Count() - 1; i >= 0; --i)
            if (rows->Items(i)->BalanceOut() != 0)
                add(rows->Items(i)->CurrencyId());
    }
    for (int i = 0; i < LinesVyp()->Count(); ++i) {
        add(LinesVyp()->Items(i)->CurrencyOplId());
        // The turnover counts in the contract's currency.
        add(LinesVyp()->Items(i)->CurrencyDogId());
    }
    for (TpdActSverkiLineList *l : {static_cast<TpdActSverkiLineList *>(static_cast<TPDList *>(Lines())),
                                    LinesManual(), LinesWire()})
        for (int i = 0; i < l->Count(); ++i)
            add(l->Items(i)->CurrencyDogId());

    TpdFinActSverkiDocOborotList *rows = LinesOborot();
    for (TObjectID cur : currencies) {
        TpdFinActSverkiDocOborot *row = nullptr;
        for (int i = 0; i < rows->Count() && !row; ++i)
            if (rows->Items(i)->CurrencyId() == cur)
                row = rows->Items(i);
        const bool added = !row;
        if (added)
            row = static_cast<TpdFinActSverkiDocOborot *>(rows->New());
        row->SetActSverkiDocId(GetID());
        row->SetCurrencyId(cur);
        // A new row always needs an opening balance. An existing one keeps its value unless the
        // caller asks for it to be recalculated.
        if (added || RecalcOpening)
            row->SetBalanceIn(OpeningBalance(cur, prev.get()));
        // Kind 1 is the debit turnover and kind 2 the credit. Both are asked of the mapper instead
        // of being summed from the lists in memory.
        row->SetOborotDt(Mapper()->SumTurnover(1, cur, GetID()));
        row->SetOborotKt(Mapper()->SumTurnover(2, cur, GetID()));
        // With an opening balance of 100, debit 50 and credit 30, the closing balance is 120. The
        // next act can take it as its opening balance.
        row->SetBalanceOut(row->BalanceIn() + row->OborotDt() - row->OborotKt());
        row->Save();
    }
}

void TpdActSverkiDoc::Delete()
{
    // Dependent rows go before the act they refer to. An act without an id has no stored rows to
    // remove.
    if (HasID()) {
        deleteRows(LinesVyp());
        deleteRows(LinesOborot());
        deleteRows(LinesManual());
        deleteRows(LinesWire());
    }
    TpdFlowDocDatNum::Delete();
}
