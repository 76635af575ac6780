/*
 * Builds, reopens and deletes primary documents together with their lines, and computes the
 * figures that reports show for a line. A document creates its line list on first use and becomes
 * that list's parent, which is how a line finds its document again. Reopening removes the balance
 * records of the lines before the base class changes the document's state. Operations that touch
 * several records run inside a TMoneyStep, and Keep is called only after the last of them has
 * succeeded.
 */
#include "fin_pd_primary_doc.h"
#include "fw_dm_object.h"
#include "fin_locks.h"
#include "fin_pd_balance.h"
#include "fw_functions.h"
#include "fw_quiet_errors.h"
#include "fw_sql_object.h"
#include "refbooks_constants.h"
#include "conventions.h"
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

// ---- line types

void TpdPrimaryDocArticle::GetKodValue(QVariant &Value) const { Value = FloatToStr(Kod()); }

bool TpdPrimaryDocArticle::LoadByKodValue(const QVariant &Value)
{
    // Text that is not a number searches for code 0 instead of failing; the caller learns from the
    // result whether a record was fetched.
    bool ok = false;
    const double kod = Value.toString().trimmed().toDouble(&ok);
    dynamic_cast<IDMPrimaryDocArticle *>(DMObject())->SelectByKod(ok ? kod : 0);
    return DMObject()->Fetch(this);
}

bool TpdPrimaryDocArticle::LoadByShortName(const QString &Name)
{
    dynamic_cast<IDMPrimaryDocArticle *>(DMObject())->SelectByShortName(Name);
    return DMObject()->Fetch(this);
}

// ---- documents

TpdPrimaryDocDetailList *TpdPrimaryDoc::PrimaryDocDetail()
{
    // The list is made once and kept, so later calls return the same lines with their unsaved
    // edits. A document without an ID has no stored lines to load and starts with an empty list.
    if (!m_lines)
        m_lines = HasID() ? TpdPrimaryDocDetailList::CreateByPrimaryDoc(this, GetID())
                          : TPDListCreate<TpdPrimaryDocDetailList>::Empty(this);
    return m_lines;
}

QString TpdPrimaryDoc::OrgKontrName()
{
    std::unique_ptr<TPDObject> own(GetCurrentOrg(Session()));
    // Without a current organisation the own ID is 0, so a side that has an ID counts as the other
    // party. When both sides equal the own ID the name stays empty.
    const TObjectID ownID = own ? own->GetID() : 0;
    QString r;
    if (OrgRecID() != ownID)
        r = OrgRec()->Name();
    if (OrgSupID() != ownID)
        r = OrgSup()->Name();
    return r;
}

QString TpdPrimaryDoc::OnlyContractInfo()
{
    TpdContract *c = Contract();
    // A record of type 0 with a parent reports the parent's number and date, and only when both
    // numbers are filled in. With number 5 under contract 12 this gives 12, while
    // OnlyEnclosureInfo gives 5. A record of type 2 reports its own number.
    if (c->TypeZap() == 0 && c->ParentId() != 0) {
        TpdContract *p = c->Parent();
        if (!c->NumContract().trimmed().isEmpty() && !p->NumContract().trimmed().isEmpty())
            return S(" № ") + p->NumContract().trimmed() + S(" от ") + DateTimeToStr(p->Dat());
        return QString();
    }
    if (c->TypeZap() == 2 && !c->NumContract().trimmed().isEmpty())
        return S(" № ") + c->NumContract() + S(" от ") + DateTimeToStr(c->Dat());
    return QString();
}

QString TpdPrimaryDoc::OnlyEnclosureInfo()
{
    TpdContract *c = Contract();
    if (c->TypeZap() != 0 || c->ParentId() == 0 || c->NumContract().trimmed().isEmpty() ||
        c->Parent()->NumContract().trimmed().isEmpty())
        return QString();
    return S(" № ") + c->NumContract() + S(" от ") + DateTimeToStr(c->Dat());
}

void TpdPrimaryDoc::Save()
{
    if (GetModified() && !HasID())
        DMObject()->Save(this, false);
    TpdFlowDoc::Save();
}

void TpdPrimaryDoc::Delete()
{
    // A document without an ID has no stored lines to remove.
    if (HasID()) {
        PrimaryDocDetail()->DeleteAll();
        PrimaryDocDetail()->Save();
    }
    TpdFlowDoc::Delete();
}

void TpdPrimaryDoc::Open()
{
    QList<TObjectID> ids;
    TpdPrimaryDocDetailList *lines = PrimaryDocDetail();
    // Lines without an ID are passed over, as no stored balance record can refer to them.
    for (int i = 0; i < lines->Count(); ++i)
        if (lines->Items(i)->HasID())
            ids << lines->Items(i)->GetID();
    TMoneyStep step(Session());
    try {
        std::unique_ptr<TpdBalanceList> records(TpdBalanceList::CreateByDetailIDs(Session(), ids));
        records->DeleteAll();
        records->Save();
    } catch (const EAbort &) {
        // Passed on unchanged; the handler below would turn an abort into an error message.
        throw;
    } catch (...) {
        throw EVeltraError(S("Ошибка открытия документа - № ") + FloatToStr(NumReg()) + S(" от ") +
                           DateTimeToStr(DatReg()));
    }
    TpdFlowDoc::Open();
    // Reached only when both the balance records are removed and the base class has reopened the
    // document, so the step is not kept for one without the other.
    step.Keep();
}

QString TpdPrimaryDoc::GetExportDescription() { return S("№ ") + FloatToStr(Num()) + S(" от ") + DateToStr(Dat()); }

TpdPrimaryDocList *TpdPrimaryDocList::CreateByDocID(TFWObject *AOwner, TObjectID DocID)
{
    return TPDListCreate<TpdPrimaryDocList>::Where(AOwner, S(" doc_id=") + IDToStr(DocID));
}

TpdPrimaryDocList *TpdPrimaryDocList::CreateInWorkPeriod(TFWObject *AOwner)
{
    // The pointer owns the list while it loads, so an exception does not leak it; release then
    // hands it to the caller.
    std::unique_ptr<TpdPrimaryDocList> l(TPDListCreate<TpdPrimaryDocList>::Empty(AOwner));
    l->LoadWhere(l->PDClass(), BuildPeriodFilter(l->Session(), S("dat_reg"), S("0=0")));
    return l.release();
}

TpdPrimaryDocList *TpdPrimaryDocList::CreateByRegPeriod(TFWObject *AOwner, TDateTime DatFrom, TDateTime DatTo, int Status)
{
    std::unique_ptr<TpdPrimaryDocList> l(TPDListCreate<TpdPrimaryDocList>::Empty(AOwner));
    TDMSession *s = l->Session();
    // Both ends of the period are included.
    l->LoadWhere(l->PDClass(), S(" dat_reg <= '") + s->FormatSQLDate(DatTo) + S("' and  dat_reg >= '") +
                                   s->FormatSQLDate(DatFrom) + S("' and status = ") + QString::number(Status));
    return l.release();
}

bool TpdPrimaryDocList::IsEditableFrom(TpdPrimaryDoc *Doc, TDateTime Date)
{
    return Doc->ProcessStatusID() == TpdFlowDoc::psInWork && (Date == 0 || Doc->DatReg() >= Date);
}

void TpdPrimaryDocList::DeleteBySourceDoc(TDMSession *Session, TObjectID DocID)
{
    std::unique_ptr<TpdPrimaryDocList> made(CreateByDocID(Session, DocID));
    // All documents are checked before the first one is changed: a single one with another status
    // stops the whole operation with nothing reopened.
    for (int i = 0; i < made->Count(); ++i)
        if (made->Items(i)->ProcessStatusID() != TpdFlowDoc::psImported)
            throw EVeltraError(S("Возобновление работы невозможно. \r\n Созданный первичный документ имеет статус "
                                 "отличный от импортирован."));
    TMoneyStep step(Session);
    // Every document is reopened and saved before the first is deleted. The outer step spans both
    // loops and the steps that Open makes for itself.
    for (int i = 0; i < made->Count(); ++i) {
        made->Items(i)->Open();
        made->Items(i)->Save();
    }
    for (int i = 0; i < made->Count(); ++i)
        made->Items(i)->Delete();
    step.Keep();
}

// ---- lines

TpdPrimaryDoc *TpdPrimaryDocDetail::owningDoc() const
{
    // The parent of a line is its list, and the parent of the list is the document. The result is
    // null for a line with no list or in a list owned by something else, and callers then fall
    // back to the stored link.
    TFWObject *list = Parent();
    return list ? qobject_cast<TpdPrimaryDoc *>(list->Parent()) : nullptr;
}

qint64 TpdPrimaryDocDetail::PrimaryDocID() const
{
    // The ID is read from the document at each call, so lines added to a new document report its
    // ID as soon as it has one. While the line has an owning document, a value given to
    // SetPrimaryDocID does not show here.
    if (TpdPrimaryDoc *d = owningDoc())
        return d->GetID();
    return m_primaryDoc.Get() ? m_primaryDoc.Get()->GetID() : m_primaryDocID;
}

void TpdPrimaryDocDetail::SetPrimaryDocID(qint64 Value) { SetLinkedID(m_primaryDocID, m_primaryDoc.Ptr(), Value); }

TpdPrimaryDoc *TpdPrimaryDocDetail::PrimaryDoc()
{
    if (TpdPrimaryDoc *d = owningDoc())
        return d;
    return GetLinkedObject(m_primaryDoc.Ptr(), m_primaryDocID);
}

QString TpdPrimaryDocDetail::DocNum() { return FloatToStr(PrimaryDoc()->Num()); }

void TpdPrimaryDocDetail::Delete()
{
    std::unique_ptr<TpdFinAnalitica> analitica;
    // The analytics record is loaded while the line still holds its ID, but deleted after the
    // line, which refers to it.
    if (FinAnaliticaId() != 0) {
        analitica = std::make_unique<TpdFinAnalitica>(Session());
        analitica->Load(FinAnaliticaId());
    }
    TPDObject::Delete();
    if (!analitica || !analitica->HasID())
        return;
    // Still used elsewhere, the record stays.
    TMoneyStep step(Session());
    try {
        // The cast is unchecked, so the session must be a TSQLSession. If the delete throws, Keep
        // is skipped and the exception ends here; the removal of the line is not undone by this
        // method.
        TQuietErrors quiet(static_cast<TSQLSession *>(Session()));
        analitica->Delete();
        step.Keep();
    } catch (const std::exception &) {
    }
}

TpdPrimaryDocDetailList *TpdPrimaryDocDetailList::CreateByPrimaryDoc(TFWObject *AOwner, TObjectID PrimaryDocID)
{
    return TPDListCreate<TpdPrimaryDocDetailList>::Where(AOwner, S(" primary_doc_id=") + IDToStr(PrimaryDocID));
}

// ---- report lines

bool TpdPrimaryDocDetailRep::sideIs(bool Matches)
{
    TpdPrimaryDoc *d = PrimaryDoc();
    const QString role = d->Contract()->Parent()->FormulaOrg();
    // Comparing with Matches flips the test when it is false. On a buyer's contract, a document
    // with only a recipient gives true for sideIs(true) and false for sideIs(false), so its amount
    // goes to SumDelive and SumPay is 0. With only a supplier it is the other way round.
    const bool rec = (role == S("Покупатель")) == Matches;
    const bool sup = (role == S("Поставщик")) == Matches;
    return (d->OrgRecID() != 0 && rec) || (d->OrgSupID() != 0 && sup);
}

double TpdPrimaryDocDetailRep::SumDelive() { return sideIs(true) ? PSum() : 0; }

double TpdPrimaryDocDetailRep::SumPay() { return sideIs(false) ? PSum() : 0; }

double TpdPrimaryDocDetailRep::Peni()
{
    // The delivery rate takes precedence, and the payment rate is used only when it is 0. A rate
    // of 5 on a claim of 2000 gives 100. The claim sum starts at 0, so SetPretenzSum must be
    // called first for a penalty to appear.
    const double rate = DeliveDayRate() != 0 ? DeliveDayRate() : RecipeDayRate();
    return rate * m_pretenzSum / 100;
}

QString TpdPrimaryDocDetailRep::WholeInfoContract()
{
    // Describes the contract above the document's own; WholeInfoEnclosure describes the document's
    // own.
    TpdContract *c = PrimaryDoc()->Contract()->Parent();
    return c->Name() + S(" № ") + c->NumContract() + S(" от ") + DateTimeToStr(c->Dat());
}

QString TpdPrimaryDocDetailRep::WholeInfoEnclosure()
{
    TpdContract *c = PrimaryDoc()->Contract();
    return c->Name() + S(" № ") + c->NumContract() + S(" от ") + DateTimeToStr(c->Dat()) + S(" в валюте: ") +
           c->Currency()->Kod() + S(" на сумму: ") + FloatToStr(c->PSum());
}

TpdPrimaryDocDetailRepList *TpdPrimaryDocDetailRepList::CreateForReport(TFWObject *AOwner, TDateTime DatTo, TDateTime,
                                                                        const QString &FormulaOrg)
{
    // The selection is left to the query object, which gets only the end date and the role. The
    // list class sets TpdPrimaryDocDetailRep as its item class, which the cast in Items relies on.
    return TPDListCreate<TpdPrimaryDocDetailRepList>::Opened<IDMPrimaryDocDetail>(
        AOwner, "IDMPrimaryDocDetail", [&](IDMPrimaryDocDetail *q) { q->OpenForReport(DatTo, FormulaOrg); });
}
