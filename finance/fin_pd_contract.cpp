/*
 * Keeps a tree of numbered contracts and enclosures consistent while they are edited. Setters
 * check and derive values only when the object is idle; otherwise they store what they are given,
 * so a loaded record keeps its stored values. A number given on creation or on a move is
 * provisional, because Save takes the number again under the numbering lock before the base class
 * stores the record. The remaining code builds display texts from the record and its parents, and
 * turns typed names or codes back into indexes and references.
 */
#include "fin_pd_contract.h"
#include "conventions.h"
#include "fin_pd_types.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"
#include <cmath>
#include <memory>

namespace {
QString lines(const QStringList &Items) { return Items.join(QStringLiteral("\r\n")); }
bool blank(const QString &Text) { return Text.trimmed().isEmpty(); }
} // namespace

const QStringList &TpdContract::ConditionNames()
{
    // The position in the list is the stored ConditionPay value, so new names may only be added at
    // the end.
    static const QStringList names = {QString(), QStringLiteral("Предоплата"), QStringLiteral("По факту"),
                                      QStringLiteral("Ежемесячно")};
    return names;
}

const QStringList &TpdContract::PeriodNames()
{
    // Position 0 is a single space rather than an empty string, so an empty text does not match it
    // in periodIndex.
    static const QStringList names = {QStringLiteral(" "),           QStringLiteral("ежедневно"),
                                      QStringLiteral("еженедельно"), QStringLiteral("ежемесячно"),
                                      QStringLiteral("ежеквартально"), QStringLiteral("ежегодно")};
    return names;
}

const QStringList &TpdContract::FormulaOrgNames()
{
    static const QStringList names = {QStringLiteral(" "), QStringLiteral("Поставщик"), QStringLiteral("Покупатель")};
    return names;
}

IDMContract *TpdContract::ContractMapper() { return MapperAs<IDMContract>(this, "IDMContract"); }

// Compares without letter case. An unknown text gives -1, which the text getters show as an empty
// string because QStringList::value returns a default for an index out of range.
int TpdContract::periodIndex(const QString &Text)
{
    for (int i = 0; i < PeriodNames().size(); ++i)
        if (PeriodNames().at(i).compare(Text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The date alone when it has no time.
QString TpdContract::dateText(double Date) const { return DateTimeToStr(Date); }

// ---- numbering

double TpdContract::NextRootNum() { return ContractMapper()->MaxNum(0) + 1; }
double TpdContract::NextNumInParent(TObjectID ParentID) { return ContractMapper()->MaxNum(ParentID) + 1; }

void TpdContract::InitNew(const QVariant &Param)
{
    // The base class goes first, since the lines below already depend on ParentId.
    TpdObjectParent::InitNew(Param);
    // An enclosure starts with its contract's counterparty, which SetParentId later requires to
    // match when a stored record is moved.
    SetOrgKontrID(ParentId() != 0 ? Parent()->OrgKontrID() : 0);
    if (ParentId() == 0)
        SetNum(NextRootNum());
}

void TpdContract::SetParentId(qint64 Value)
{
    // An unchanged parent, or a call while the object is not idle, goes straight to the base class
    // without a check or a new number.
    if (Value == ParentId() || !IsIdle()) {
        TpdObjectParent::SetParentId(Value);
        return;
    }
    // Only a stored record moving under another contract is checked. A new record, or one becoming
    // a contract itself (Value 0), skips the comparison.
    if (Value != 0 && HasID()) {
        // Checked before anything changes: a refused move leaves the record as it was.
        std::unique_ptr<TpdContract> target(new TpdContract(this));
        target->Load(Value);
        if (target->OrgKontrID() != OrgKontrID())
            throw EVeltraError(QStringLiteral("Не совпадает организация."));
    }
    TpdObjectParent::SetParentId(Value);
    // The number follows the new place: if the largest number under the parent is 4, the record
    // gets 5.
    SetNum(Value == 0 ? NextRootNum() : NextNumInParent(Value));
    // Asks Save to take the number again. A record without an ID needs no flag, as Save numbers it
    // anyway.
    m_renumber = HasID();
}

void TpdContract::Save()
{
    // An unmodified record takes neither the lock nor a number, and a stored one that was not
    // moved keeps its number.
    if (GetModified() && (!HasID() || m_renumber)) {
        // Another user may have numbered a record in the same place since this
        // one got its number: the number is taken again under the lock, which
        // holds until the transaction ends.
        ContractMapper()->LockNumbering();
        // Replaces any number set before, so the one shown during editing may differ from the one
        // stored.
        SetNum(ParentId() == 0 ? NextRootNum() : NextNumInParent(ParentId()));
    }
    TpdObjectParent::Save();
    // Cleared only after the base class has saved; if that throws, the flag stays and the next
    // attempt numbers the record again.
    m_renumber = false;
}

// Joins the numbers from the contract down: enclosure 3 of contract 12 gives "12.3".
QString TpdContract::Kod()
{
    const QString own = FloatToStr(m_Num);
    return ParentId() != 0 ? Parent()->Kod() + QLatin1Char('.') + own : own;
}

bool TpdContract::LoadByKodValue(const QVariant &Value)
{
    // The lookup goes by the number on paper, while Kod is built from Num.
    ContractMapper()->SelectByNumContract(Value.toString());
    return DMObject()->Fetch(this);
}

// ---- sums

void TpdContract::SetPSum(double Value)
{
    if (!SetFloatField(m_psum, Value) || !IsIdle())
        return;
    // The tax field is written directly, not through SetPSumNds, which stops when the tax is
    // unchanged. At 0 percent the tax stays 0, yet the total must still follow the new sum. With
    // 20 percent, a sum of 1000 gives a tax of 200 and a total of 1200.
    SetFloatField(m_psumNds, m_psum * m_percentNds / 100);
    SetPSumAccount(m_psum + m_psumNds);
}

// The new tax goes through SetPSumNds, which in turn updates the total.
void TpdContract::SetPercentNds(double Value)
{
    if (SetFloatField(m_percentNds, Value) && IsIdle())
        SetPSumNds(m_psum * m_percentNds / 100);
}

// A tax entered by hand changes the total but leaves PercentNds as it is; the next change of the
// sum or the percentage calculates the tax again.
void TpdContract::SetPSumNds(double Value)
{
    if (SetFloatField(m_psumNds, Value) && IsIdle())
        SetPSumAccount(m_psum + m_psumNds);
}

// ---- dates: a value that contradicts the other date is refused before it is stored

void TpdContract::SetDatBeg(double Value)
{
    // A date of 0 means not set, so the start is compared only with an end above 0. Equal dates
    // pass.
    if (Value != m_datBeg && IsIdle()) {
        if (Value < 0)
            Value = 0;
        else if (m_datEnd > 0 && Value > m_datEnd)
            throw EVeltraError(QStringLiteral("Начальная дата должна быть меньше конечной"));
    }
    SetDateField(m_datBeg, Value);
}

void TpdContract::SetDatEnd(double Value)
{
    if (Value != m_datEnd && IsIdle()) {
        // A negative end becomes 0, and 0 removes the end date without any comparison.
        if (Value < 0)
            Value = 0;
        else if (Value > 0 && Value < m_datBeg)
            throw EVeltraError(QStringLiteral("Конечная дата должна быть больше начальной"));
    }
    SetDateField(m_datEnd, Value);
}

// The closing date is not compared with the start or the end.
void TpdContract::SetDatClose(double Value) { SetDateField(m_datClose, Value < 0 && IsIdle() ? 0 : Value); }

// ---- payment kind

void TpdContract::SetTypeOpl(int Value)
{
    // The field is stored before the pick list moves, so a handler call coming back from the list
    // finds the new value in place.
    SetIntField(m_typeOpl, Value);
    if (m_typeOplDataSet)
        m_typeOplDataSet->SetValueIndex(Value);
}

TPickObject *TpdContract::TypeOplDataSet()
{
    if (!m_typeOplDataSet) {
        m_typeOplDataSet = TPickObject::CreateByNames(this, ContractPayTypeNames());
        // The current index is set before the handler is attached, so filling the list cannot call
        // SetTypeOpl.
        m_typeOplDataSet->SetValueIndex(m_typeOpl);
        m_typeOplDataSet->OnSetName = [this](int, int NewIndex) { SetTypeOpl(NewIndex); };
    }
    return m_typeOplDataSet;
}

// ---- texts

QString TpdContract::ContractInfo() const
{
    // Number and date are added independently, so either may be absent.
    QString t = m_Rem;
    if (!blank(m_NumContract))
        t += QStringLiteral(" № ") + m_NumContract;
    if (m_Dat > 0)
        t += QStringLiteral(" от ") + DateToStr(m_Dat);
    return t;
}

QString TpdContract::EnclosureOnlyInfo() const
{
    return blank(m_NumContract) ? QString() : QStringLiteral("№ ") + m_NumContract + QStringLiteral(" от ") + dateText(m_Dat);
}

QString TpdContract::ContractName()
{
    QString t;
    if (TypeZap() == 0 && !blank(Parent()->NumContract()))
        t += Parent()->Rem() + QStringLiteral(" № ") + Parent()->NumContract() + QStringLiteral(" от ") +
             dateText(Parent()->Dat()) + QLatin1Char(' ');
    if (!blank(m_NumContract))
        t += QLatin1Char(' ') + m_Rem + QStringLiteral(" № ") + m_NumContract + QStringLiteral(" от ") + dateText(m_Dat);
    return t + QLatin1Char(' ') + m_Name;
}

// Climbs to the root, innermost name first: an enclosure A of contract B gives "A. B". A parent
// without an ID ends the recursion.
QString TpdContract::ContractEnclosureName()
{
    return Parent()->HasID() ? m_Name + QStringLiteral(". ") + Parent()->ContractEnclosureName() : m_Name;
}

QString TpdContract::FormulaOrgList() const { return lines(FormulaOrgNames()); }
QString TpdContract::PeriodTextList() const { return lines(PeriodNames()); }

// ConditionPay is a floating-point field, so it is rounded to an index; a value outside the list
// gives an empty text.
QString TpdContract::ConditionPayName() const { return ConditionNames().value(int(std::lround(m_ConditionPay))); }

void TpdContract::SetConditionPayName(const QString &Value)
{
    if (Value == ConditionPayName())
        return;
    // The match is exact, including letter case, and an unknown name leaves the condition
    // unchanged.
    const int i = ConditionNames().indexOf(Value);
    if (i >= 0)
        SetConditionPay(i);
}

QString TpdContract::GetParentContractInfo()
{
    TpdContract *p = Parent();
    return blank(p->NumContract()) ? QString()
                                   : QStringLiteral("№ ") + p->NumContract() + QStringLiteral(" от ") + dateText(p->Dat());
}

QString TpdContract::GetParentContractReportInfo()
{
    TpdContract *p = Parent();
    QString t;
    if (!blank(p->NumContract()))
        t = QStringLiteral("№ ") + p->NumContract();
    if (p->Dat() > 0)
        t += QStringLiteral(" от ") + dateText(p->Dat()) + QLatin1Char(' ');
    return t + p->Name();
}

QString TpdContract::GetEnclosureReportInfo() const
{
    QString t = m_Name;
    if (!blank(m_NumContract))
        t += QStringLiteral(" № ") + m_NumContract;
    if (m_Dat > 0)
        t += QStringLiteral(" от ") + dateText(m_Dat) + QLatin1Char(' ');
    return t;
}

// Lists the record first and then its parents, separated by "/". It stops at a parent that has
// neither Num nor a date.
QString TpdContract::GetNumberChain()
{
    QString t = QStringLiteral("№ ") + m_NumContract + QStringLiteral(" от ") + dateText(m_Dat);
    if (ParentId() != 0 && (Parent()->Num() != 0 || Parent()->Dat() > 0))
        t += QLatin1Char('/') + Parent()->GetNumberChain();
    return t;
}

// ---- references through names and codes

namespace {
// A name or code assigned to a reference re-points it by code; an empty text
// clears it, a code of nothing changes nothing. Nothing happens while the
// contract is read.
template <class T, class Current, class Clear>
void repointByKod(TpdContract *C, const QString &Value, T *(TpdContract::*Linked)(), Current &&Shown, Clear &&ClearID)
{
    if (C->Loading())
        return;
    // The linked object itself loads the other row, so no setter of the contract runs and the
    // contract has to be marked as modified here. Text equal to what is shown already is skipped
    // before any lookup.
    if (Value.isEmpty())
        ClearID();
    else if (Value != Shown() && (C->*Linked)()->LoadByKod(Value))
        C->SetModified(true);
}
} // namespace

void TpdContract::SetOrgKontrName(const QString &Value)
{
    repointByKod(this, Value, &TpdContract::OrgKontr, [this] { return OrgKontrName(); }, [this] { SetOrgKontrID(0); });
}

void TpdContract::SetOrgName(const QString &Value)
{
    repointByKod(this, Value, &TpdContract::Org, [this] { return OrgName(); }, [this] { SetOrgID(0); });
}

void TpdContract::SetCurrencyKod(const QString &Value)
{
    repointByKod(this, Value, &TpdContract::Currency, [this] { return CurrencyKod(); }, [this] { SetCurrencyID(0); });
}

void TpdContract::SetFinArticleShortName(const QString &Value)
{
    repointByKod(this, Value, &TpdContract::FinArticle, [this] { return FinArticleShortName(); },
                 [this] { SetFinArticleID(0); });
}

TpdContractList *TpdContractList::CreateByOrg(TFWObject *AOwner, TObjectID OrgID)
{
    return TPDListCreate<TpdContractList>::Opened<IDMContract>(AOwner, "IDMContract",
                                                               [OrgID](IDMContract *dm) { dm->SelectByOrg(OrgID); });
}
