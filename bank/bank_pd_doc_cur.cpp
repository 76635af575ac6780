/*
 * Implements the currency payment order: it turns names of document kinds and languages into
 * indexes, fills dependent fields when a link changes, and manages the deal passport rows it owns.
 * The rows are loaded on first use and then kept in one list, which saving, deleting and copying
 * share. A new order is written in two passes, because its rows need its identifier, and a failure
 * takes the identifiers back.
 */
#include "bank_pd_doc_cur.h"
#include "bank_pd_doc_cur_details.h"
#include "fw_dm_object.h"
#include "sprstd_pd_people.h"

namespace {
// The index of the first name equal to Value without regard to case; -1 for none.
int indexOfName(const QStringList &Names, const QString &Value)
{
    for (int i = 0; i < Names.size(); ++i)
        if (Names[i].compare(Value, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
} // namespace

const QStringList &TpdBankPdDocCur::DocTypeList()
{
    // The letter c of the last four is Latin, as the bank's forms write it.
    static const QStringList names{QStringLiteral("в валюте"), QStringLiteral("c продажей(своб.)"),
                                   QStringLiteral("c продажей(обяз.)"), QStringLiteral("c покупкой"),
                                   QStringLiteral("c конверсией")};
    return names;
}

const QStringList &TpdBankPdDocCur::DocLangList()
{
    static const QStringList names{QStringLiteral("рус."), QStringLiteral("англ.")};
    return names;
}

void TpdBankPdDocCur::DocTypeNames(QStringList &Strings)
{
    Strings.clear();
    Strings << DocTypeList();
}

void TpdBankPdDocCur::DocLangNames(QStringList &Strings)
{
    Strings.clear();
    Strings << DocLangList();
}

void TpdBankPdDocCur::SetCurrencyKonvID(qint64 Value)
{
    if (SetLinkedID(m_currencyKonvId, m_currencyKonv.Ptr(), Value) && IsIdle() && KursKonv() == 0)
        SetKursKonv(1);
}

void TpdBankPdDocCur::SetMolCurId(qint64 Value)
{
    // The link is stored in either case; only the filling of the info fields depends on the order
    // being idle, so values that are being loaded are not overwritten.
    if (!SetLinkedID(m_molCurId, m_molCur.Ptr(), Value) || !IsIdle())
        return;
    TpdPeople *p = MolCur()->People();
    SetInfo1(p->DocType());
    SetInfo2(p->Passport());
    SetInfo3(p->DocIssue());
    SetInfo4(dt::dateToStr(p->DocDat()));
}

void TpdBankPdDocCur::SetDocTypeName(const QString &Value)
{
    // An unknown name gives -1 and leaves the type as it was. The position in the list is the
    // stored value, so the names must not be reordered.
    const int i = indexOfName(DocTypeList(), Value);
    if (i >= 0)
        SetDocType(i);
}

void TpdBankPdDocCur::SetDocLangName(const QString &Value)
{
    const int i = indexOfName(DocLangList(), Value);
    if (i >= 0)
        SetDocLang(i);
}

TpdBankPdDocCurDetailsList *TpdBankPdDocCur::DetailList()
{
    // Without an identifier there is nothing to read, so a new order starts with an empty list.
    // That same list stays in use after the order gets its identifier.
    if (!m_details)
        m_details = HasID() ? TpdBankPdDocCurDetailsList::CreateByPdDoc(this, GetID())
                            : TPDListCreate<TpdBankPdDocCurDetailsList>::Empty(this);
    return m_details;
}

void TpdBankPdDocCur::Save()
{
    // The first pass is needed only for a changed order that has no row yet.
    if (!GetModified() || HasID()) {
        TpdBankPdDoc::Save();
        return;
    }
    DMObject()->Save(this, false);
    try {
        TpdBankPdDoc::Save();
    } catch (...) {
        // The row goes with the caller's rollback: the order is new again.
        if (m_details)
            for (int i = 0; i < m_details->Count(); ++i)
                m_details->Items(i)->DMObjectInstance()->SetID(m_details->Items(i), 0);
        DMObjectInstance()->SetID(this, 0);
        // Without the modified flag a retry would take the short branch at the top and skip the
        // first pass.
        SetModified(true);
        throw;
    }
}

void TpdBankPdDocCur::Delete()
{
    if (HasID()) {
        // The rows are loaded if need be, emptied and saved before the order itself goes, since
        // they refer to it.
        TpdBankPdDocCurDetailsList *rows = DetailList();
        rows->Clear();
        rows->Save();
    }
    TpdBankPdDoc::Delete();
}

void TpdBankPdDocCur::AssignAsNew(TPDObject *Source)
{
    TpdBankPdDoc::AssignAsNew(Source);
    // For a source of another class the base copy is all there is to take.
    auto *source = qobject_cast<TpdBankPdDocCur *>(Source);
    if (!source)
        return;
    TpdBankPdDocCurDetailsList *from = source->DetailList();
    TpdBankPdDocCurDetailsList *to = DetailList();
    for (int i = 0; i < from->Count(); ++i) {
        TpdBankPdDocCurDetails *row = to->New();
        TpdBankPdDocCurDetails *src = from->Items(i);
        // The link to the order is not copied: a row takes its order from the list that holds it.
        row->SetPsNumber(src->PsNumber());
        row->SetPsDate(src->PsDate());
        row->SetGoodsCode(src->GoodsCode());
        row->SetAmount(src->Amount());
        row->SetPaymentCode(src->PaymentCode());
    }
}
