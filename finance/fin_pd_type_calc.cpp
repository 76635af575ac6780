/*
 * Holds calculation types and their balance settings, the rows with a debit and a credit formula.
 * A row finds its type through the list it sits in and falls back on its stored identifier when it
 * stands alone. The type creates that list on demand, and its Save, Delete and import keep the
 * rows in step with the type's identifier. Formulas are translated between the user's names and
 * the stored ones by plain text replacement.
 */
#include "fin_pd_type_calc.h"
#include "conventions.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"

namespace {
// Longer names first, so that "Сум" never eats the start of "СумУч".
const QStringList &userNames()
{
    static const QStringList n = QStringLiteral("СумУч;СумНДС;Сум").split(QLatin1Char(';'));
    return n;
}
const QStringList &storedNames()
{
    // Must keep the order of userNames(), since replaceAll pairs the lists by index. Here too the
    // shortest name, psum, comes last because the others start with it.
    static const QStringList n = QStringLiteral("psumuch;psumnds;psum").split(QLatin1Char(';'));
    return n;
}
QString replaceAll(QString Text, const QStringList &From, const QStringList &To)
{
    // "СумУч-Сум" becomes "psumuch-psum": the first pass takes СумУч, the last the remaining Сум.
    // With Сум first, the result would be "psumУч-psum".
    for (int i = 0; i < From.size(); ++i)
        Text.replace(From.at(i), To.at(i), Qt::CaseSensitive);
    return Text;
}
} // namespace

// ---- TpdBalanceSetting

QString TpdBalanceSetting::FormulaToStored(const QString &Formula) { return replaceAll(Formula, userNames(), storedNames()); }
QString TpdBalanceSetting::FormulaFromStored(const QString &Formula) { return replaceAll(Formula, storedNames(), userNames()); }

TpdFinTypeCalc *TpdBalanceSetting::owningType() const
{
    // Two steps up: the row's parent must be the list and the list's parent the type. Otherwise
    // the result is null.
    if (auto *list = qobject_cast<TpdBalanceSettingList *>(TFWObject::Parent()))
        return qobject_cast<TpdFinTypeCalc *>(list->TFWObject::Parent());
    return nullptr;
}

TpdFinTypeCalc *TpdBalanceSetting::TypeCalc()
{
    if (TpdFinTypeCalc *t = owningType())
        return t;
    return GetLinkedObject(m_typeCalc.Ptr(), m_typeCalcID);
}

// Reading can change the row: if its type has just been stored as 15 while the row still holds 0,
// an idle row takes 15 here.
qint64 TpdBalanceSetting::TypeCalcID()
{
    if (TpdFinTypeCalc *t = owningType()) {
        // A row in a type's list belongs to that type, also once the type is stored.
        if (t->GetID() != m_typeCalcID && IsIdle())
            SetTypeCalcID(t->GetID());
        return t->GetID();
    }
    return m_typeCalc.Get() ? m_typeCalc.Get()->GetID() : m_typeCalcID;
}

void TpdBalanceSetting::SetTypeCalcID(qint64 Value) { SetLinkedID(m_typeCalcID, m_typeCalc.Ptr(), Value); }

QString TpdBalanceSetting::TypeCalcName() { return TypeCalc()->Name(); }
QString TpdBalanceSetting::DocName() { return TypeCalc()->Name(); }
QString TpdBalanceSetting::DocShortName() { return TypeCalc()->ShortName(); }
QString TpdBalanceSetting::DocInfo() { return TypeCalc()->Info(); }
double TpdBalanceSetting::DocKod() { return TypeCalc()->Kod(); }

void TpdBalanceSetting::deriveTypeDK()
{
    // The side is set only when exactly one formula is filled: Ob alone gives credit, Sr alone
    // debit, both or neither none.
    TTypeDK dk = tdkNone;
    if (!m_formulaOb.isEmpty() && m_formulaSr.isEmpty())
        dk = tdkCredit;
    else if (m_formulaOb.isEmpty() && !m_formulaSr.isEmpty())
        dk = tdkDebet;
    SetTypeDK(TypeDKToInt(dk));
}

void TpdBalanceSetting::SetFormulaOb(const QString &Value)
{
    if (SetStrField(m_formulaOb, Value) && IsIdle())
        deriveTypeDK();
}

void TpdBalanceSetting::SetFormulaSr(const QString &Value)
{
    if (SetStrField(m_formulaSr, Value) && IsIdle())
        deriveTypeDK();
}

void TpdBalanceSetting::SetPrimaryDocArticleShortName(const QString &Value)
{
    // Only an empty name has an effect, dropping the link; other text leaves the article as it is.
    // The two setters below work alike.
    if (Value.isEmpty())
        SetPrimaryDocArticleID(0);
}

void TpdBalanceSetting::SetBalanceArticleObShortName(const QString &Value)
{
    if (Value.isEmpty())
        SetBalanceArticleObID(0);
}

void TpdBalanceSetting::SetBalanceArticleSrShortName(const QString &Value)
{
    if (Value.isEmpty())
        SetBalanceArticleSrID(0);
}

TpdBalanceSettingList *TpdBalanceSettingList::CreateByTypeCalc(TFWObject *AOwner, TObjectID TypeCalcID)
{
    return TPDListCreate<TpdBalanceSettingList>::Opened<IDMBalanceSetting>(
        AOwner, "IDMBalanceSetting", [TypeCalcID](IDMBalanceSetting *dm) { dm->SelectByTypeCalc(TypeCalcID); });
}

// ---- TpdFinTypeCalc

TpdBalanceSettingList *TpdFinTypeCalc::BalanceSettingList()
{
    // Built once with this type as owner, which is what owningType() looks for. A type without an
    // identifier gets an empty list, with no query.
    if (!m_rows)
        m_rows = HasID() ? TpdBalanceSettingList::CreateByTypeCalc(this, GetID())
                         : TPDListCreate<TpdBalanceSettingList>::Empty(this);
    return m_rows;
}

void TpdFinTypeCalc::GetKodValue(QVariant &Value) const { Value = FloatToStr(m_Kod); }

bool TpdFinTypeCalc::LoadByKodValue(const QVariant &Value)
{
    double kod = 0;
    // Text that is not a number is looked up as code 0.
    if (!TryStrToFloat(Value.toString(), kod))
        kod = 0;
    MapperAs<IDMFinTypeCalc>(this, "IDMFinTypeCalc")->SelectByKod(kod);
    return DMObject()->Fetch(this);
}

void TpdFinTypeCalc::Save()
{
    if (GetModified() && !HasID()) {
        // A new type's own row is written first to give it an identifier, which its settings need
        // when the full save reaches them.
        DMObject()->Save(this, false);
        try {
            TPDObject::Save();
        } catch (...) {
            // The caller's rollback takes the row: the type is new again.
            DMObjectInstance()->SetID(this, 0);
            throw;
        }
        return;
    }
    TPDObject::Save();
}

void TpdFinTypeCalc::Delete()
{
    if (HasID()) {
        // The settings are removed while the type still exists, so that none is left pointing at a
        // deleted type.
        BalanceSettingList()->Clear();
        BalanceSettingList()->Save();
    }
    TPDObject::Delete();
}

void TpdFinTypeCalc::DoCopyFrom(TPDObject *Source, const QMetaObject *TypeInfo, bool Import, bool SkipLists, bool AsNew)
{
    TPDObject::DoCopyFrom(Source, TypeInfo, Import, SkipLists, AsNew);
    // An ordinary copy ends here; only an import writes to the database at once.
    if (!Import)
        return;
    // The type is saved before the loop so that GetID() is a stored identifier when the rows take
    // it.
    SaveKeepModified();
    TpdBalanceSettingList *rows = BalanceSettingList();
    for (int i = 0; i < rows->Count(); ++i)
        rows->Items(i)->SetTypeCalcID(GetID());
    rows->Save();
}
