/*
 * Prices work lines, totals them into orders and accounts documents, and converts payments into
 * the base currency. Setters drive the calculation: on an idle object a changed work, quantity,
 * discount or PercentNds leads through the cost price and discount to the rounded sums; otherwise
 * the value is just stored. Saving a line whose sum changed recomputes its order's total from the
 * stored rows. Line lists, currencies and debts are cached on first use, so code that changes rows
 * by script has to drop the cached list. Writes that belong together share one TMoneyStep, kept
 * after the last of them.
 */
#include "fin_pd_ent_accounts.h"
#include "conventions.h"
#include "fin_locks.h"
#include "fin_settings.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include "sprstd_script_lists.h"
#include "veltra_error.h"
#include <QDir>
#include <QSaveFile>
#include <QStringEncoder>
#include <algorithm>
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
inline QVariant idv(TObjectID Value) { return QVariant(qint64(Value)); }

// L's meta object decides the class created, which is what makes the unchecked cast valid; the
// caller owns the list.
template <class L, class PD>
std::unique_ptr<L> scriptList(TFWObject *Owner, const QString &Name, const QStringList &Names, const QVariantList &Values,
                              const QStringList &Numbers = {})
{
    return std::unique_ptr<L>(static_cast<L *>(
        CreateListByBoundScript(&L::staticMetaObject, Owner, &PD::staticMetaObject, Name, Names, Values, Numbers)));
}

// A script that changes rows and returns none.
void execScript(TDMSession *Session, const QMetaObject *PDClass, const QString &Name, const QStringList &Names,
                const QVariantList &Values)
{
    OpenBoundScript(Session, PDClass, Name, Names, Values);
}

} // namespace

// ---- work lines

const QMetaObject *TpdFinEntAccountsLine::GetDocClass() const { return &TpdFinEntAccountsDoc::staticMetaObject; }

TpdFinEntAccountsDoc *TpdFinEntAccountsLine::AccountsDoc() { return static_cast<TpdFinEntAccountsDoc *>(Doc()); }

TpdFinOrder *TpdFinEntAccountsLine::order()
{
    if (!m_order.Get() || m_order.Get()->GetID() != FinOrderId()) {
        m_order.Free();
        // Created as TpdFinEntOrder although the cache is typed by the base class: ApplyDiscounts
        // casts it down to read Extra. Without an order the object stays empty rather than null.
        m_order.Ptr() = new TpdFinEntOrder(this);
        if (FinOrderId() != 0)
            m_order.Get()->Load(FinOrderId());
    }
    return m_order.Get();
}

TpdCurrency *TpdFinEntAccountsLine::roundCurrency() { return AccountsDoc()->RoundCurrency(); }

double TpdFinEntAccountsLine::OrderDiscount() { return FinOrderId() != 0 ? order()->Discount() : 0; }

// A line discount of 0 counts as none: with 0 on the line and 5 on the order the result is 5, with
// 3 on the line it is 3.
double TpdFinEntAccountsLine::EffectiveDiscount() { return m_discount != 0 ? m_discount : OrderDiscount(); }

void TpdFinEntAccountsLine::SetFinEntRabotyId(qint64 Value)
{
    if (SetLinkedID(m_rabotyId, m_raboty.Ptr(), Value) && IsIdle())
        priceFromList();
}

void TpdFinEntAccountsLine::priceFromList()
{
    TDateTime dat = AccountsDoc()->Dat();
    TObjectID pdr = AccountsDoc()->PdrId();
    TpdFinEntTypeRaboty *type = FinEntRaboty()->FinEntTypeRaboty();
    if (FinOrderId() != 0) {
        TpdFinOrder *o = order();
        dat = o->Dat();
        pdr = o->PdrId();
        if (type->Extra() != 0)
            SetDiscount(o->Discount());
        if (type->Discount1() != 0 && type->FinDiscountTypeId() != 0)
            SetDiscount(o->Discount());
    }
    auto prices = scriptList<TpdFinEntPriceLineList, TpdFinEntPriceLine>(
        this, S("CreateByRabotyDatEnd"), {S("FinEntRabotyId"), S("Dat"), S("PdrID")},
        {idv(FinEntRabotyId()), QVariant(double(dat)), idv(pdr)});
    if (prices->Count() == 0)
        return;
    // The cost price goes in first because the setters below recalculate from it. The closing call
    // is still needed: when PercentNds and the discount come out unchanged, their setters skip the
    // recalculation.
    SetCostPrice(prices->Items(0)->CostNde());
    SetPercentNds(prices->Items(0)->PercentNds());
    ApplyDiscounts();
    RecalcFromCostPrice();
}

// Looks up both discounts afresh and replaces the line's own with the larger, so a discount typed
// earlier does not survive a change of quantity unless the order is urgent.
void TpdFinEntAccountsLine::ApplyDiscounts()
{
    double byOrg = 0, byKol = 0;
    TpdFinEntTypeRaboty *type = FinEntRaboty()->FinEntTypeRaboty();
    if (FinOrderId() != 0) {
        auto *o = static_cast<TpdFinEntOrder *>(order());
        // An urgent order's markup stays on the line.
        if (o->Extra() != 0)
            return;
        if (o->OrgID() != 0 && type->FinDiscountType()->DiscountType()->ValueIndex() == 1) {
            auto found = scriptList<TpdFinEntOrgDiscountList, TpdFinEntOrgDiscount>(
                this, S("CreateDiscountbyOrgIDDat"), {S("OrgID"), S("Dat")}, {idv(o->OrgID()), QVariant(double(o->Dat()))});
            if (found->Count() > 0)
                byOrg = found->Items(0)->FinDiscountType()->Percent();
        }
    }
    if (type->Discount2() == 1) {
        auto found = scriptList<TpdFinEntDiscountRefList, TpdFinEntDiscountRef>(
            this, S("CreatebyRabotyIDKol"), {S("RabotyID"), S("Kol")}, {idv(FinEntRabotyId()), QVariant(m_kol)},
            {S("Kol")});
        if (found->Count() > 0) {
            const double p = found->Items(0)->FinDiscountType()->Percent();
            // A quantity discount counts only above the order's. With 5 on the order, a row of 8
            // gives 8; a row of 3 is passed over, and if no client discount applies the line gets
            // 0, which EffectiveDiscount reads as the order's 5.
            if (OrderDiscount() < p)
                byKol = p;
        }
    }
    SetDiscount(std::max(byOrg, byKol));
}

void TpdFinEntAccountsLine::RecalcFromCostPrice()
{
    // Runs first because SetCost recalculates only on a changed price: a new quantity at the same
    // price, or a price held by CostModified, would otherwise leave old sums.
    RecalcSum();
    if (CostModified() == 1)
        return;
    const double d = EffectiveDiscount();
    // A cost price of 200 with a discount of 10 gives 200 - 20 = 180; for a quantity of 3 the
    // change of price then makes the sum 540.
    SetCost(roundCurrency()->RoundDigit(0, CostPrice() - d * CostPrice() / 100));
}

void TpdFinEntAccountsLine::RecalcSum()
{
    SetPsum(m_kol * m_cost);
    // Computed from m_psum after SetPsum has rounded it, so the two calls cannot be swapped. 540
    // at 20 percent gives 108.
    SetPsumNds(m_psum * m_percentNds / 100);
}

// The price holds through later recalculations only while CostModified is 1, which this setter
// does not set.
void TpdFinEntAccountsLine::SetCost(double Value)
{
    if (SetFloatField(m_cost, Value) && IsIdle())
        RecalcSum();
}

void TpdFinEntAccountsLine::SetKol(double Value)
{
    if (!SetFloatField(m_kol, Value) || !IsIdle())
        return;
    ApplyDiscounts();
    RecalcFromCostPrice();
}

void TpdFinEntAccountsLine::SetDiscount(double Value)
{
    if (SetFloatField(m_discount, Value) && IsIdle())
        RecalcFromCostPrice();
}

void TpdFinEntAccountsLine::SetPercentNds(double Value)
{
    if (SetFloatField(m_percentNds, Value) && IsIdle())
        RecalcFromCostPrice();
}

void TpdFinEntAccountsLine::SetPsum(double Value)
{
    if (!SetFloatField(m_psum, Value))
        return;
    // Raised outside the idle state too, which is why Save also asks GetModified.
    m_psumChanged = true;
    if (IsIdle())
        m_psum = roundCurrency()->RoundDigit(0, m_psum);
}

void TpdFinEntAccountsLine::SetPsumNds(double Value)
{
    if (SetFloatField(m_psumNds, Value) && IsIdle())
        m_psumNds = roundCurrency()->RoundDigit(0, m_psumNds);
}

// Works on a freshly loaded order and sums the stored lines, so the line has to be written before
// this call; an order object held elsewhere keeps its old total.
void TpdFinEntAccountsLine::updateOrderTotal()
{
    if (FinOrderId() == 0)
        return;
    TpdFinEntOrder o(Session());
    o.Load(FinOrderId());
    o.RecalcPSumPrice();
    o.Save();
}

void TpdFinEntAccountsLine::Save()
{
    // Read sums never write: only a stored change moves the order's total.
    const bool moved = m_psumChanged && GetModified() && FinOrderId() != 0;
    TMoneyStep step(Session());
    TpdFlowLineDatNum::Save();
    if (moved)
        updateOrderTotal();
    m_psumChanged = false;
    step.Keep();
}

void TpdFinEntAccountsLine::Delete()
{
    // A line with no order, no stored document or no identifier is deleted for good. Its order is
    // noted first and totalled again after the row is gone.
    if (StoredDocId() == 0 || FinOrderId() == 0 || !HasID()) {
        TMoneyStep step(Session());
        const TObjectID orderID = FinOrderId();
        TpdFlowLineDatNum::Delete();
        if (orderID != 0) {
            TpdFinEntOrder o(Session());
            o.Load(orderID);
            o.RecalcPSumPrice();
            o.Save();
        }
        step.Keep();
        return;
    }
    TMoneyStep step(Session());
    // The line stays with its order, so the total needs no new calculation; the order is set to
    // psClosed and the script takes the stored row off the document.
    TpdFinEntOrder o(Session());
    o.Load(FinOrderId());
    o.SetProcessStatusID(TpdFlowDoc::psClosed);
    o.Save();
    execScript(Session(), &TpdFinEntAccountsLine::staticMetaObject, S("DeleteDocID"), {S("ID")}, {idv(GetID())});
    step.Keep();
    AccountsDoc()->SetModified(true);
    {
        // The script has already changed the row; the guarded assignment and the cleared modified
        // mark only bring this object in step with it.
        TPDLoadingGuard off(this);
        SetDocId(0);
    }
    SetModified(false);
}

// ---- orders

const QMetaObject *TpdFinEntOrder::GetLineClass() const { return &TpdFinEntAccountsLine::staticMetaObject; }

// The order keeps the list. A pointer from here goes stale when DropAccountsLines runs, as it does
// in RecalcPSumPrice and SetAccountsID.
TpdFinEntAccountsLineList *TpdFinEntOrder::GetAccountsLines()
{
    if (!m_accountsLines)
        m_accountsLines = TPDListCreate<TpdFinEntAccountsLineList>::Where(
            this, S("fin_order_id = %1 order by fin_ent_accounts_line_id").arg(GetID()),
            &TpdFinEntAccountsLine::staticMetaObject);
    return m_accountsLines;
}

void TpdFinEntOrder::DropAccountsLines()
{
    delete m_accountsLines;
    m_accountsLines = nullptr;
}

void TpdFinEntOrder::RecalcPSumPrice()
{
    // Dropping the cache makes the sum follow the stored rows; unsaved edits on cached lines are
    // lost. An order without lines totals 0, and saving the result is left to the caller.
    DropAccountsLines();
    SetPSumPrice(0);
    TpdFinEntAccountsLineList *lines = GetAccountsLines();
    for (int i = 0; i < lines->Count(); ++i)
        SetPSumPrice(PSumPrice() + lines->Items(i)->Psum());
}

void TpdFinEntOrder::SetAccountsID(qint64 Value)
{
    if (!SetIDField(m_accountsID, Value) || !IsIdle())
        return;
    TMoneyStep step(Session());
    // The script changes rows behind the cached list, so that list is dropped once the step is
    // kept.
    execScript(Session(), &TpdFinEntAccountsLine::staticMetaObject, S("AddToAccountByOrderID"),
               {S("OrderID"), S("AccountID")}, {idv(GetID()), idv(Value)});
    SetProcessStatusID(psPosted);
    step.Keep();
    DropAccountsLines();
}

void TpdFinEntOrder::SetExtra(int Value)
{
    if (!SetIntField(m_extra, Value) || !IsIdle())
        return;
    // Of several discount types of kind 4 the one with the lowest identifier wins; with none the
    // discount stays. SetDiscount may store the order at once.
    std::unique_ptr<TpdFinDiscountTypeList> markups(TPDListCreate<TpdFinDiscountTypeList>::Where(
        this, S("discount_type = 4 order by fin_discount_type_id"), &TpdFinDiscountType::staticMetaObject));
    if (markups->Count() > 0)
        SetDiscount(markups->Items(0)->Percent());
}

void TpdFinEntOrder::SetDiscount(double Value)
{
    // Compared before the base call, which overwrites the old value.
    const bool changed = Value != Discount();
    TpdFinOrder::SetDiscount(Value);
    if (!IsIdle() || !changed)
        return;
    // The discount applies to the sum the discount is based on; stored once more
    // only when that moves the discount amount.
    const double before = PSumDiscount();
    SetPSumDiscount(PSumForDiscount() * Discount() / 100);
    if (PSumDiscount() != before)
        SaveKeepModified();
}

void TpdFinEntOrder::SetDatFakt(TDateTime Value)
{
    const bool changed = Value != DatFakt();
    TpdFinOrder::SetDatFakt(Value);
    if (!changed || !IsIdle() || MemberID() == 0)
        return;
    TMoneyStep step(Session());
    TpdFinEntAccountsLineList *lines = GetAccountsLines();
    for (int i = 0; i < lines->Count(); ++i) {
        TpdFinEntAccountsLine *l = lines->Items(i);
        // Lines already registered keep their date and employee.
        if (l->RegDat() != 0)
            continue;
        l->SetRegDat(Value);
        l->SetEmployesId(MemberID());
        l->Save();
    }
    step.Keep();
}

void TpdFinEntOrder::RecalcDiscount()
{
    // Sums quantity times cost price, the price before discount, so the discount is not taken
    // twice: 2 at 100 and 1 at 50 give 250. The flag tells no rows from a sum of 0; with no rows
    // the former base stays.
    const auto base = [this](const char *Script) {
        auto lines = scriptList<TpdFinEntAccountsLineList, TpdFinEntAccountsLine>(this, S(Script), {S("OrderID")},
                                                                                 {idv(GetID())});
        double sum = 0;
        for (int i = 0; i < lines->Count(); ++i)
            sum += lines->Items(i)->Kol() * lines->Items(i)->CostPrice();
        return std::make_pair(lines->Count() > 0, sum);
    };
    if (auto [found, sum] = base("CreateBySumTypeCalc"); found)
        SetPSumForDiscountCalc(sum);
    if (auto [found, sum] = base("CreateBySumType"); found)
        SetPSumForDiscount(sum);
    TpdFinOrder::RecalcDiscount();
}

void TpdFinEntOrder::AssignAsNew(TPDObject *Source)
{
    auto *src = static_cast<TpdFinEntOrder *>(Source);
    TMoneyStep step(Session());
    TpdFinOrder::AssignAsNew(Source);
    SetOrgID(src->OrgID());
    SetPSumPrice(0);
    // Stored before the lines, which need its identifier to point at.
    Save();
    TpdFinEntAccountsLineList *works = src->GetAccountsLines();
    for (int i = 0; i < works->Count(); ++i) {
        TpdFinEntAccountsLine l(Session());
        // The order goes in before the work: setting the work looks up the price at the order's
        // date and department.
        l.SetFinOrderId(GetID());
        l.SetFinEntRabotyId(works->Items(i)->FinEntRabotyId());
        l.Save();
    }
    DropAccountsLines();
    step.Keep();
}

// Entries have fixed places: number, planned date and time, two contact entries (the employee's
// when OrgID is set, otherwise the order's own), remark, then one per work and the debt last.
QByteArray TpdFinEntOrder::OrderFileBytes()
{
    QStringList lines;
    lines << FloatToStr(Num()) << DateToStr(DatPlan()) + S(" : ") + PlanTime();
    if (OrgID() != 0)
        lines << Employes()->Name() << Employes()->Telephone();
    else
        lines << ClientName() << ClientPhone();
    lines << Rem();
    TpdFinEntAccountsLineList *works = GetAccountsLines();
    for (int i = 0; i < works->Count(); ++i)
        lines << works->Items(i)->FinEntRaboty()->ShortName() + QString(10, QLatin1Char(' ')) + works->Items(i)->Info();
    lines << S("Долг ") + FloatToStr(PSumDolg());
    QStringEncoder cp1251("windows-1251");
    QByteArray bytes;
    for (const QString &l : std::as_const(lines))
        bytes += QByteArray(cp1251(l)) + "\r\n";
    return bytes;
}

void TpdFinEntOrder::WriteOrderFile()
{
    const QString name = Folder();
    if (name.isEmpty())
        return;
    // The name comes from the order's row, which any user can edit: it names
    // a file in the orders folder and nothing outside it.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')) ||
        name == S(".") || name == S(".."))
        throw EVeltraError(S("Имя файла заказа \"") + name + S("\" не должно содержать пути."));
    const QString folder = GetFinEntOrdersFolder(this);
    // An empty name means no file is wanted, but a name without a configured folder is an error.
    if (folder.isEmpty())
        throw EVeltraError(S("Не задана папка файлов заказов."));
    const QString path = QDir(folder).filePath(name);
    const QByteArray bytes = OrderFileBytes();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous file as it was. The first step to fail stops the rest.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EVeltraError(S("Не удалось записать файл заказа ") + QDir::toNativeSeparators(path) + S(": ") +
                           file.errorString());
}

// ---- accounts documents

TpdFinEntAccountsDoc::~TpdFinEntAccountsDoc() { delete m_linesOplata; }

const QMetaObject *TpdFinEntAccountsDoc::GetLineClass() const { return &TpdFinEntAccountsLine::staticMetaObject; }

TpdFlowLineDatNumList *TpdFinEntAccountsDoc::LinesOplata()
{
    if (!m_linesOplata)
        m_linesOplata = TpdFlowLineDatNumList::CreateByDocID(this, &TpdFinEntAccountsDocOpl::staticMetaObject, GetID());
    return m_linesOplata;
}

TpdCurrency *TpdFinEntAccountsDoc::RoundCurrency()
{
    if (!m_roundCurrency.Get())
        m_roundCurrency.Ptr() = TpdCurrency::CreateNDE(this);
    return m_roundCurrency.Get();
}

void TpdFinEntAccountsDoc::SetOrgId(qint64 Value)
{
    if (!SetLinkedID(m_orgId, m_org.Ptr(), Value) || !IsIdle())
        return;
    // The contract belongs to the former client. Discount rows add up, 3 and 2 giving 5, and no
    // rows give 0. The debts are dropped explicitly at the end, since SetContractId does so only
    // when the contract changes.
    SetContractId(0);
    std::unique_ptr<TpdFinEntOrgDiscountList> rows(TPDListCreate<TpdFinEntOrgDiscountList>::ByFilterValues(
        this, S("OrgId"), idv(Value), &TpdFinEntOrgDiscount::staticMetaObject));
    double sum = 0;
    for (int i = 0; i < rows->Count(); ++i)
        sum += rows->Items(i)->Percent();
    SetDiscount(sum);
    ClearDebtCache();
}

void TpdFinEntAccountsDoc::SetContractId(qint64 Value)
{
    if (SetLinkedID(m_contractId, m_contract.Ptr(), Value) && IsIdle())
        ClearDebtCache();
}

bool TpdFinEntAccountsDoc::Close()
{
    TMoneyStep step(Session());
    for (int i = 0; i < Lines()->Count(); ++i)
        Lines()->Items(i)->Save();
    // A refused close returns before Keep, so the line saves above are not kept either.
    if (!TpdFlowDocDatNum::Close())
        return false;
    step.Keep();
    return true;
}

void TpdFinEntAccountsDoc::Delete()
{
    TMoneyStep step(Session());
    LinesOplata()->DeleteAll();
    TpdFlowDocDatNum::Delete();
    step.Keep();
}

void TpdFinEntAccountsDoc::AssignAsNew(TPDObject *Source)
{
    TpdFlowDocDatNum::AssignAsNew(Source);
    SetProcessStatusID(psInWork);
    SetNum(GetNextNum());
    // Otherwise deleting a non-cash copy would detach the source's debt record.
    SetMoneyControlId(0);
}

TpdFinEntAccountsDoc *TpdFinEntAccountsDoc::CreateLatestWithBlank(TFWObject *AOwner, const TFinEntAccountsDocParam &Param)
{
    auto d = std::make_unique<TpdFinEntAccountsDoc>(AOwner);
    dynamic_cast<IDMFinEntAccountsDoc *>(d->DMObject())->OpenLatestWithBlank(Param);
    if (d->DMObject()->NotEof())
        d->DMObject()->Fetch(d.get());
    return d.release();
}

TpdFinEntAccountsDocList *TpdFinEntAccountsDocList::CreateByTree(TFWObject *AOwner, TObjectID TreeId,
                                                                 const QString &Filter, const QMetaObject *DocClass)
{
    // The class picks both the mapper and the items' class, so a derived document is listed
    // through its own mapper.
    const QMetaObject *c = DocClass ? DocClass : &TpdFinEntAccountsDoc::staticMetaObject;
    auto l = std::make_unique<TpdFinEntAccountsDocList>(AOwner);
    TDMObject *dm = l->Session()->GetDMObject(c);
    dynamic_cast<IDMFinEntAccountsDoc *>(dm)->OpenByTree(TreeId, Filter);
    l->LoadFrom(c, dm);
    return l.release();
}

// ---- non-cash accounts documents

TpdOrg *TpdFinEntAccountsDocBn::CurrentOrg()
{
    if (!m_currentOrg.Get()) {
        m_currentOrg.Ptr() = new TpdOrg(this);
        const TObjectID id = GetCurrentOrg(this)->GetID();
        if (id != 0)
            m_currentOrg.Get()->Load(id);
    }
    return m_currentOrg.Get();
}

TpdFinEntContract *TpdFinEntAccountsDocBn::FinEntContract()
{
    if (!m_finEntContract.Get()) {
        std::unique_ptr<TpdFinEntContractList> found(TPDListCreate<TpdFinEntContractList>::ByFilterValues(
            this, S("ContractId"), idv(ContractId()), &TpdFinEntContract::staticMetaObject));
        // Made even when nothing is found, so the result is not null but may be an empty contract.
        m_finEntContract.Ptr() = new TpdFinEntContract(this);
        if (ContractId() != 0 && found->Count() > 0)
            m_finEntContract.Get()->Load(found->Items(0)->GetID());
    }
    return m_finEntContract.Get();
}

TpdFinEntPriceDoc *TpdFinEntAccountsDocBn::FinEntPriceDoc()
{
    if (!m_priceDocFound) {
        // Set before the search so that a null result is remembered and the script is not run
        // again.
        m_priceDocFound = true;
        auto found = scriptList<TpdFinEntPriceDocList, TpdFinEntPriceDoc>(this, S("CreateByDatPdr"), {S("PdrID"), S("Dat")},
                                                                          {idv(PdrId()), QVariant(double(Dat()))});
        if (found->Count() > 0) {
            m_priceDoc.Ptr() = new TpdFinEntPriceDoc(this);
            m_priceDoc.Get()->Load(found->Items(0)->GetID());
        }
    }
    return m_priceDoc.Get();
}

double TpdFinEntAccountsDocBn::Dolg()
{
    // Debts are read once and reused until ClearDebtCache; the outstanding amounts are added first
    // and the total is rounded once.
    if (!m_debts.Get())
        m_debts.Ptr() = TpdMoneyControlList::CreateForPayment(this, tdkNone, OrgId(), 0, GetCurrencyID(), 0, 0, 0);
    double sum = 0;
    for (int i = 0; i < m_debts.Get()->Count(); ++i)
        sum += m_debts.Get()->Items(i)->PsumOst();
    return RoundCurrency()->Round(sum);
}

void TpdFinEntAccountsDocBn::ClearDebtCache()
{
    if (IsIdle())
        m_debts.Free();
}

void TpdFinEntAccountsDocBn::RecalcSums()
{
    // Adds up the lines' own sums instead of recalculating from prices, so the totals agree with
    // the lines.
    double psum = 0, nds = 0, snds = 0;
    for (int i = 0; i < Lines()->Count(); ++i) {
        psum += Line(i)->Psum();
        nds += Line(i)->PsumNds();
        snds += Line(i)->PsumSNds();
    }
    SetPsum(psum);
    SetPsumNds(nds);
    SetPsumSNds(snds);
    ClearDebtCache();
}

void TpdFinEntAccountsDocBn::Delete()
{
    if (Lines()->Count() > 0)
        throw EVeltraError(S("Документ содержит линии, удаление невозможно"));
    TMoneyStep step(Session());
    if (MoneyControlId() != 0) {
        TpdMoneyControl *mc = MoneyControl();
        // The record keeps its payments; the contract no longer counts the
        // amount as invoiced, as a withdrawn debt would not be.
        if (mc->ContractId() != 0 && mc->PsumAccount() != 0)
            mc->Contract()->AddToTotals(-std::abs(mc->PsumAccount()), 0);
        // The contract's total is lowered first because the amount is read from the record, which
        // is cleared here. With abs, 500 and -500 both take 500 off.
        mc->SetPsumAccount(0);
        mc->SetIdAccount(0);
        mc->SetDatInvoice(0);
        mc->Save();
    }
    TpdFinEntAccountsDoc::Delete();
    step.Keep();
}

// ---- payments

TpdCurrency *TpdFinEntAccountsDocOpl::baseCurrency()
{
    if (!m_base.Get()) {
        m_base.Ptr() = new TpdCurrency(this);
        if (GetBaseCurrencyID() != 0)
            m_base.Get()->Load(GetBaseCurrencyID());
    }
    return m_base.Get();
}

void TpdFinEntAccountsDocOpl::SetCurrencyId(qint64 Value)
{
    // The rate is taken on the document's date, and a changed rate recalculates the amount through
    // SetCourse.
    if (SetLinkedID(m_currencyId, m_currency.Ptr(), Value) && IsIdle())
        SetCourse(Currency()->CrossCourse(baseCurrency(), 2, Doc()->Dat()));
}

void TpdFinEntAccountsDocOpl::SetPsumOplCurr(double Value)
{
    if (SetFloatField(m_psumOplCurr, Value) && IsIdle())
        RecalcNde();
}

void TpdFinEntAccountsDocOpl::SetCourse(double Value)
{
    if (SetFloatField(m_course, Value) && IsIdle())
        RecalcNde();
}

// Both the amount and the rate setter end here: 100 at a rate of 2.5 gives 250.
void TpdFinEntAccountsDocOpl::RecalcNde() { SetPsumOplNde(baseCurrency()->Round(m_psumOplCurr * m_course)); }
