/*
 * Keeps money documents and their lines consistent: setting a field recomputes the rates, amounts
 * and VAT that depend on it, and closing or reopening a document moves its line amounts into or
 * out of the contracts' paid totals. Line setters derive further values when the field changed and
 * the object is idle, so reading a row does not start the cascade. A line finds its document
 * through the list that holds it, and the document builds that list on first use. Before a line is
 * written or deleted, it settles with the debt records it paid or is about to pay, within the
 * caller's transaction.
 */
#include "fin_pd_money_doc.h"
#include "conventions.h"
#include "fin_locks.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include "sprstd_query.h"
#include <QSqlQuery>
#include <cmath>
#include <memory>

namespace {
// A number made of spaces counts as missing, so ContractName does not build a title around it.
bool blank(const QString &Text) { return Text.trimmed().isEmpty(); }

// The date and, when it is not midnight, the time.
QString dateText(TDateTime Date) { return DateTimeToStr(Date); }

} // namespace

// ======================================================================
// Lines

TpdFinMoneyDocContract::~TpdFinMoneyDocContract() = default;

// MoneyDoc() loads the linked document as this class and casts the result to TpdFinMoneyDoc, so a
// class returned here must derive from it.
const QMetaObject *TpdFinMoneyDocContract::MoneyDocClass() const { return &TpdFinMoneyDoc::staticMetaObject; }

// A line held by a document's list answers with that very document, including its unsaved edits. A
// line that stands alone, such as one from CreateByMoneyOborot, gets the document through m_docId
// and keeps it in m_doc.
TpdFinMoneyDoc *TpdFinMoneyDocContract::MoneyDoc()
{
    if (TFWObject *list = Parent(); list && qobject_cast<TPDList *>(list))
        if (auto *doc = qobject_cast<TpdFinMoneyDoc *>(list->Parent()))
            return doc;
    TPDObject *cache = m_doc.Get();
    GetLinkedObjectImpl(MoneyDocClass(), cache, m_docId);
    // The helper works on a plain TPDObject pointer, so the object it left there has to be put
    // back into the typed cache, or the next call would not find it.
    m_doc.Ptr() = static_cast<TpdFinMoneyDoc *>(cache);
    return m_doc.Get();
}

// The identifier is copied from the document at each call. A line added to a new document starts
// with 0, and the document gets its identifier when its row is inserted, so a value remembered
// earlier would be out of date when the line is saved.
qint64 TpdFinMoneyDocContract::MoneyDocId()
{
    if (TFWObject *list = Parent(); list && qobject_cast<TPDList *>(list))
        if (auto *doc = qobject_cast<TpdFinMoneyDoc *>(list->Parent())) {
            SetIDField(m_docId, doc->GetID());
            return m_docId;
        }
    if (m_doc.Get())
        SetIDField(m_docId, m_doc.Get()->GetID());
    return m_docId;
}

void TpdFinMoneyDocContract::SetMoneyDocId(qint64 Value) { SetLinkedID(m_docId, m_doc.Ptr(), Value); }

// A contract belongs to its counterparty, so another counterparty drops the contract. That runs on
// through SetContractId(0) to the currency, the course and the amount.
void TpdFinMoneyDocContract::SetOrgID(qint64 Value)
{
    if (SetLinkedID(m_orgId, m_org.Ptr(), Value) && IsIdle())
        SetContractId(0);
}

// Rate from the line's currency to the document's currency on Date; both the line and its document
// must be reachable.
double TpdFinMoneyDocContract::crossCourseOn(TDateTime Date)
{
    return Currency()->CrossCourse(MoneyDoc()->Currency(), 2, Date);
}

// A new currency takes its cross rate on the document's date, and SetCourse then recomputes
// PSumCur from the incoming or outgoing amount.
void TpdFinMoneyDocContract::SetCurrencyID(qint64 Value)
{
    if (SetLinkedID(m_currencyId, m_currency.Ptr(), Value) && IsIdle())
        SetCourse(crossCourseOn(MoneyDoc()->Dat()));
}

void TpdFinMoneyDocContract::SetContractId(qint64 Value)
{
    // The cached title is dropped before the early return, because a contract set while the line
    // is being loaded makes it stale too.
    m_contractNameMade = false;
    if (!SetLinkedID(m_contractId, m_contract.Ptr(), Value) || !IsIdle())
        return;
    // A contract without an article leaves the line's article as it is, and so does clearing the
    // contract.
    if (Value != 0 && Contract()->FinArticleID() != 0)
        SetFinArticleId(Contract()->FinArticleID());
    // The currency of the debt being paid goes before that of the contract. HasMoneyControl() has
    // to be asked first, since GetMoneyControlIDValue throws in this base class. With neither a
    // debt nor a contract the currency becomes 0.
    if (HasMoneyControl() && GetMoneyControlIDValue() != 0)
        SetCurrencyID(GetMoneyControlValue()->CurrencyId());
    else
        SetCurrencyID(Value != 0 ? Contract()->CurrencyID() : 0);
}

void TpdFinMoneyDocContract::SetPSumNDS(double Value)
{
    // The rounded value goes straight into the field; the setter has already noted the change.
    if (SetFloatField(m_psumNds, Value) && IsIdle())
        m_psumNds = Currency()->Round(m_psumNds);
}

void TpdFinMoneyDocContract::SetRateNDS(double Value)
{
    // VAT is counted on top of PSumCur here: 200 at a rate of 10 gives 200 * 10 / 100 = 20.
    if (SetFloatField(m_rateNds, Value) && IsIdle())
        SetPSumNDS(m_psumCur * m_rateNds / 100);
}

void TpdFinMoneyDocContract::SetPSumCur(double Value)
{
    if (!SetFloatField(m_psumCur, Value) || !IsIdle())
        return;
    // Rounding comes before the VAT, so that the tax is taken from the amount the line really
    // holds.
    m_psumCur = Currency()->Round(m_psumCur);
    // VAT on top of the amount, as the lines have it.
    SetPSumNDS(m_psumCur * m_rateNds / 100);
}

void TpdFinMoneyDocContract::SetDat(TDateTime Value)
{
    if (SetDateField(m_dat, Value) && IsIdle())
        SetCourse(crossCourseOn(m_dat));
}

// A missing rate is looked up for the line's date on first use and kept. It is written to the
// field, not through SetCourse, so merely reading the rate does not recompute the amounts.
double TpdFinMoneyDocContract::Course()
{
    if (m_course == 0 && IsIdle())
        SetFloatField(m_course, Currency()->CourseOnDate(2, m_dat));
    return m_course;
}

void TpdFinMoneyDocContract::SetCourse(double Value)
{
    if (!SetFloatField(m_course, Value) || !IsIdle())
        return;
    // Course() is read back instead of using Value: a course set to 0 is replaced by the rate of
    // the line's date, and the amount then follows that rate.
    const double course = Course();
    // The incoming amount is used when there is one, otherwise the outgoing one. With 100 coming
    // in and a course of 4, PSumCur becomes 100 * (1 / 4) = 25.
    const double amount = m_psumIn != 0 ? m_psumIn : m_psumOut;
    SetPSumCur(course == 0 ? 0 : amount * (1 / course));
}

double TpdFinMoneyDocContract::CalcPSumNDS()
{
    if (!IsIdle())
        return 0;
    SetModified(true);
    return Currency()->Round(m_rateNds * m_psumCur / (m_rateNds + 100));
}

// Converts the incoming amount into PSumCur by dividing by the course; without a rate the result
// is 0, not a division by zero. With a course of 4 and a VAT rate of 20, an amount of 100 on a new
// line gives PSumCur 25, and SetPSumCur then sets the VAT to 5.
void TpdFinMoneyDocContract::SetPsumIn(double Value)
{
    if (!SetFloatField(m_psumIn, Value) || !IsIdle())
        return;
    SetPSumNDS(CalcPSumNDS());
    const double course = Course();
    SetPSumCur(course == 0 ? 0 : m_psumIn * (1 / course));
}

// Mirrors SetPsumIn for the outgoing side. The two amounts do not clear each other, and SetCourse
// prefers the incoming one when both are set.
void TpdFinMoneyDocContract::SetPsumOut(double Value)
{
    if (!SetFloatField(m_psumOut, Value) || !IsIdle())
        return;
    SetPSumNDS(CalcPSumNDS());
    const double course = Course();
    SetPSumCur(course == 0 ? 0 : m_psumOut * (1 / course));
}

// Restates PSumCur in the document's currency by way of the two rates: 50 at a line course of 2
// and a document course of 4 gives 2 * 50 / 4 = 25. A document without a rate gives 0.
double TpdFinMoneyDocContract::PSumCurReport()
{
    const double docCourse = MoneyDoc()->Course();
    if (docCourse == 0)
        return 0;
    return MoneyDoc()->Currency()->Round(Course() * m_psumCur / docCourse);
}

double TpdFinMoneyDocContract::PSumInCurRep()
{
    const double course = m_course != 0 ? m_course : Currency()->CourseOnDate(2, m_dat);
    return course == 0 ? 0 : m_psumCur / course;
}

// The organisation found by its code is applied through SetOrgID, so typing another code drops the
// contract just as choosing another organisation does.
void TpdFinMoneyDocContract::SetOrgName(const QString &Value)
{
    repointByCode<TpdOrg>(this, Value, OrgName(), [](TpdOrg &o, const QString &v) { return o.LoadByKod(v); },
                          [this](qint64 id) { SetOrgID(id); });
}

void TpdFinMoneyDocContract::SetCurrencyKod(const QString &Value)
{
    repointByCode<TpdCurrency>(this, Value, CurrencyKod(),
                               [](TpdCurrency &c, const QString &v) { return c.LoadByKod(v); },
                               [this](qint64 id) { SetCurrencyID(id); });
}

void TpdFinMoneyDocContract::SetFinArticleShortName(const QString &Value)
{
    repointByCode<TpdArticle>(this, Value, FinArticleShortName(),
                              [](TpdArticle &a, const QString &v) { return a.LoadByKod(v); },
                              [this](qint64 id) { SetFinArticleId(id); });
}

// Builds the title once and keeps it until SetContractId. A TypeZap of 0 gives an annex with its
// parent contract, as in "Прил. № 3 от ... Дог. № 15 от ...", and needs both numbers; a TypeZap of
// 2 gives the contract alone. Other kinds and missing numbers give an empty title.
QString TpdFinMoneyDocContract::ContractName()
{
    if (m_contractNameMade)
        return m_contractName;
    m_contractName.clear();
    TpdContract *c = Contract();
    if (c->TypeZap() == 0 && !blank(c->NumContract()) && !blank(c->Parent()->NumContract()))
        m_contractName = QStringLiteral("Прил. № ") + c->NumContract() + QStringLiteral(" от ") + dateText(c->Dat()) +
                         QStringLiteral(" Дог. № ") + c->Parent()->NumContract() + QStringLiteral(" от ") +
                         dateText(c->Parent()->Dat());
    else if (c->TypeZap() == 2 && !blank(c->NumContract()))
        m_contractName = QStringLiteral("Дог. № ") + c->NumContract() + QStringLiteral(" от ") + dateText(c->Dat());
    // The title counts as made only for a contract that has an identifier; for an empty contract
    // it is built again at the next call.
    m_contractNameMade = c->HasID();
    return m_contractName;
}

// The title is derived, so a typed text cannot select a contract and is ignored; only emptying the
// field has an effect, and it removes the contract.
void TpdFinMoneyDocContract::SetContractName(const QString &Value)
{
    // A user's edit; a copied or loaded line keeps its contract.
    if (!Value.isEmpty() || !IsIdle())
        return;
    m_contractName.clear();
    SetContractId(0);
}

qint64 TpdFinMoneyDocContract::DocOrgID() { return MoneyDoc()->OrgId(); }

QString TpdFinMoneyDocContract::MoneyDocInfo()
{
    return FloatToStr(MoneyDoc()->Num()) + QStringLiteral(" от ") + DateToStr(MoneyDoc()->Dat());
}

// Line classes whose HasMoneyControl() is true must override this and the two methods after it;
// the callers here ask HasMoneyControl() first, so lines without debts do not get to the
// exception.
TObjectID TpdFinMoneyDocContract::GetMoneyControlIDValue()
{
    throw EVeltraError(QStringLiteral("The function GetMoneyControlIDValue must be defined"));
}

TpdMoneyControl *TpdFinMoneyDocContract::GetMoneyControlValue()
{
    throw EVeltraError(QStringLiteral("The function GetMoneyControlValue must be defined"));
}

void TpdFinMoneyDocContract::FillMoneyControlID(TObjectID)
{
    throw EVeltraError(QStringLiteral("The function FillMoneyControlID must be defined"));
}

// Tells whether the line's debt link leaves it open to change. A line without a debt record may
// change; one whose record belongs to a contract with TypeOpl 1 may not, nor may one whose record
// continues another.
bool TpdFinMoneyDocContract::CanChange()
{
    if (!HasMoneyControl())
        return true;
    TpdMoneyControl *r = GetMoneyControlValue();
    if (!r->HasID())
        return true;
    if (r->Contract()->TypeOpl() == 1)
        return false;
    return r->ParentID() == 0;
}

// Notes which record the stored row pays and how much. Save and Delete compare against this and
// not against the current fields, which the user may have edited since.
void TpdFinMoneyDocContract::RememberStored()
{
    m_storedRecord = m_MoneyControlId;
    m_storedPaid = paidAmount();
}

// Brings the line into step with its document, settles with the debt records, and then writes the
// row. The order matters: TakePayment may refuse, and it must do so before the row exists.
// Unmodified lines return at once, so code that needs a line written has to mark it modified.
void TpdFinMoneyDocContract::Save()
{
    if (!GetModified())
        return;
    if (MoneyDocId() != 0) {
        TpdFinMoneyDoc *doc = MoneyDoc();
        if (OrgID() == 0) {
            // A new line takes the document's counterparty: no other
            // counterparty's contract to lose.
            TPDLoadingGuard quiet(this);
            SetOrgID(doc->OrgId());
        } else {
            // A line that already has a counterparty goes through the full setter: if the
            // document's counterparty differs, the line's contract is dropped with the old one.
            SetOrgID(doc->OrgId());
        }
        // The line takes the posting date of the document, and a changed date brings a new cross
        // rate and a new PSumCur. This has to come before the debt checks, which use paidAmount().
        SetDat(doc->DatWire());
    }
    TDMSession *s = Session();
    // Both values are fixed before the row is written, as TPDObject::Save gives a new line its
    // identifier.
    const TObjectID record = m_MoneyControlId;
    const bool stored = HasID();
    // The debt it paid before moves first: its payers wait for this transaction.
    if (stored && m_storedRecord != 0 && (m_storedRecord != record || !sameFloat(m_storedPaid, paidAmount())))
        TpdMoneyControl::HoldForLineChange(s, m_storedRecord);
    // A new line, another record or another amount has to be checked as a payment. Moving a stored
    // payment of 100 from record A to record B holds A above and then takes 100 on B; changing
    // only the amount holds and checks the same record. A line whose payment did not change skips
    // both.
    if (record != 0 && (!stored || record != m_storedRecord || !sameFloat(m_storedPaid, paidAmount())))
        TpdMoneyControl::TakePayment(s, record, paidAmount(), m_PsumMoneyControlIn, GetID());
    TPDObject::Save();
    // From here on the written values are the ones to compare with; a refusal or a failed write
    // does not reach this line and leaves the old ones.
    RememberStored();
}

void TpdFinMoneyDocContract::Delete()
{
    // The stored record is held, not the one now in the field: the deletion frees the debt that
    // the row in the database pays.
    if (HasID() && m_storedRecord != 0)
        TpdMoneyControl::HoldForLineChange(Session(), m_storedRecord);
    TPDObject::Delete();
}

// Reads the line of one turnover row. The pointer is released to the caller at the very end, so a
// failure in the query or the fetch frees the line.
TpdFinMoneyDocContract *TpdFinMoneyDocContract::CreateByMoneyOborot(const QMetaObject *LineClass, TFWObject *AOwner,
                                                                    TObjectID OborotID)
{
    const QMetaObject *cls = LineClass ? LineClass : &TpdFinMoneyDocContract::staticMetaObject;
    std::unique_ptr<TPDObject> line(TPDObject::Create(cls, AOwner));
    auto *dm = MapperAs<IdmFinMoneyDocContract>(line.get(), "IdmFinMoneyDocContract");
    dm->OpenByMoneyOborot(OborotID);
    line->DMObject()->Fetch(line.get());
    return static_cast<TpdFinMoneyDocContract *>(line.release());
}

// ---- line lists

namespace {
// Shared body of the line list constructors: it makes the list, lets Open run one query on the
// mapper of the line class, and loads the rows from that same mapper. Null classes stand for the
// base list and the base line. The list is freed if a step throws.
template <class F>
TpdFinMoneyDocContractList *linesOf(const QMetaObject *ListClass, TFWObject *AOwner, const QMetaObject *LineClass,
                                    F &&Open)
{
    const QMetaObject *lineClass = LineClass ? LineClass : &TpdFinMoneyDocContract::staticMetaObject;
    std::unique_ptr<TPDList> l(TPDList::CreateFor(ListClass ? ListClass : &TpdFinMoneyDocContractList::staticMetaObject,
                                                  AOwner, lineClass, nullptr));
    // LoadFrom has to get the mapper on which the query was opened, because the open rows are kept
    // there.
    IDMObject *dm = l->DMObject(lineClass);
    auto *q = dynamic_cast<IdmFinMoneyDocContract *>(dm);
    if (!q)
        throw EVeltraError(QLatin1String(lineClass->className()) + QStringLiteral(": the mapper has no IdmFinMoneyDocContract"));
    Open(q);
    l->LoadFrom(lineClass, dm);
    return static_cast<TpdFinMoneyDocContractList *>(l.release());
}
} // namespace

TpdFinMoneyDocContractList *TpdFinMoneyDocContractList::CreateByMoneyDoc(const QMetaObject *ListClass,
                                                                         TFWObject *AOwner,
                                                                         const QMetaObject *LineClass, TObjectID DocID)
{
    return linesOf(ListClass, AOwner, LineClass, [&](IdmFinMoneyDocContract *q) { q->OpenByMoneyDoc(DocID); });
}

TpdFinMoneyDocContractList *TpdFinMoneyDocContractList::CreateInWorkPeriod(const QMetaObject *ListClass,
                                                                           TFWObject *AOwner,
                                                                           const QMetaObject *LineClass)
{
    return linesOf(ListClass, AOwner, LineClass, [&](IdmFinMoneyDocContract *q) { q->OpenInWorkPeriod(); });
}

TpdFinMoneyDocContractList *TpdFinMoneyDocContractList::CreateForActSverki(const QMetaObject *ListClass,
                                                                           TFWObject *AOwner,
                                                                           const QMetaObject *LineClass, TObjectID OrgId,
                                                                           TObjectID ContractId, TDateTime DateFrom,
                                                                           TDateTime DateTo)
{
    return linesOf(ListClass, AOwner, LineClass, [&](IdmFinMoneyDocContract *q) {
        q->OpenForActSverki(OrgId, ContractId, DateFrom, DateTo);
    });
}

// ======================================================================
// The document

const QStringList &TpdFinMoneyDoc::StatusMolNames()
{
    // The position of a text is the stored status number (0 for none, 1 for "под отчёт"), so
    // reordering the list would change the meaning of existing documents.
    static const QStringList names = {QString(), QStringLiteral("под отчёт")};
    return names;
}

IdmFinMoneyDoc *TpdFinMoneyDoc::Mapper() { return MapperAs<IdmFinMoneyDoc>(this, "IdmFinMoneyDoc"); }

const QMetaObject *TpdFinMoneyDoc::LineClass() const { return &TpdFinMoneyDocContract::staticMetaObject; }

// A stored document reads its lines on first use, a new one starts with an empty list. The list
// stays owned by the document until FreeLines, Reset or AssignAsNew drops it, so callers should
// not keep the pointer across those.
TpdFinMoneyDocContractList *TpdFinMoneyDoc::MoneyDocContractList()
{
    if (!m_lines) {
        m_lines = HasID() ? TpdFinMoneyDocContractList::CreateByMoneyDoc(nullptr, this, LineClass(), GetID())
                          : static_cast<TpdFinMoneyDocContractList *>(TPDList::CreateFor(
                                &TpdFinMoneyDocContractList::staticMetaObject, this, LineClass(), nullptr));
        // The handler is attached after the rows are loaded, so lines read from the database do
        // not pass through LineAdded and keep their own article and currency.
        m_lines->OnNotify = [this](TFWObject *, TPDObject *Line, int Code) { LineAdded(Line, Code); };
    }
    LinesLoaded();
    return m_lines;
}

TpdFinMoneyOborotList *TpdFinMoneyDoc::MoneyOborotList()
{
    if (!m_oborots)
        m_oborots = TpdFinMoneyOborotList::CreateByDoc(nullptr, this, GetID());
    return m_oborots;
}

// Gives a line added by the user the document's article and currency; SetCurrencyID also derives
// its course. While the document is being loaded or copied nothing is filled in, and other
// notifications are ignored.
void TpdFinMoneyDoc::LineAdded(TPDObject *Line, int Code)
{
    if (!IsIdle() || Code != ncAdded)
        return;
    auto *line = static_cast<TpdFinMoneyDocContract *>(Line);
    line->SetMoneyDocId(GetID());
    line->SetFinArticleId(FinArticle()->GetID());
    line->SetCurrencyID(CurrencyId());
    SetModified(true);
}

TpdArticle *TpdFinMoneyDoc::FinArticle()
{
    if (!m_finArticle.Get()) {
        m_finArticle.Ptr() = new TpdArticle(this);
        m_finArticle.Get()->Load(FinArticleID());
    }
    return m_finArticle.Get();
}

// The document has no article of its own: it shows that of its first line, and 0 when there are no
// lines.
qint64 TpdFinMoneyDoc::FinArticleID()
{
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    return lines->Count() == 0 ? 0 : lines->Items(0)->FinArticleId();
}

void TpdFinMoneyDoc::SetFinArticleID(qint64 Value)
{
    if (Value == FinArticleID())
        return;
    // The cached article object has to follow the change, or FinArticle() would go on showing the
    // old one and LineAdded would hand it to new lines.
    if (m_finArticle.Get()) {
        if (Value == 0)
            m_finArticle.Free();
        else
            m_finArticle.Get()->Load(Value);
    }
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    if (lines->Count() == 0)
        return;
    for (int i = 0; i < lines->Count(); ++i)
        lines->Items(i)->SetFinArticleId(Value);
    SetModified(true);
}

void TpdFinMoneyDoc::SetFinArticleShortName(const QString &Value)
{
    if (!IsIdle())
        return;
    if (Value.isEmpty()) {
        TpdFinMoneyDocContractList *lines = MoneyDocContractList();
        for (int i = 0; i < lines->Count(); ++i)
            lines->Items(i)->SetFinArticleId(0);
        return;
    }
    if (Value != FinArticleShortName() && FinArticle()->LoadByKod(Value))
        SetModified(true);
}

namespace {
// The responsible person of tab number Text in department PdrID; 0 when none.
TObjectID molOf(TFWObject *Owner, const QString &Text, TObjectID PdrID)
{
    std::unique_ptr<TpdMol> mol(TpdEmployes::CreateByTabNum<TpdMol>(Owner, Text, false));
    return mol->HasID() && mol->PdrID() == PdrID ? mol->GetID() : 0;
}
} // namespace

// The text is a tab number, looked up within the source department, so the department has to be
// set first. An unknown number or a person from another department leaves the present one in
// place.
void TpdFinMoneyDoc::SetMolSrcName(const QString &Value)
{
    if (!IsIdle())
        return;
    if (Value.isEmpty())
        SetMolSrcId(0);
    else if (Value != MolSrcName())
        if (const TObjectID id = molOf(this, Value, PdrSrcId()))
            SetMolSrcId(id);
}

// Works as SetMolSrcName does, with the lookup tied to the receiving department.
void TpdFinMoneyDoc::SetMolTgtName(const QString &Value)
{
    if (!IsIdle())
        return;
    if (Value.isEmpty())
        SetMolTgtId(0);
    else if (Value != MolTgtName())
        if (const TObjectID id = molOf(this, Value, PdrTgtId()))
            SetMolTgtId(id);
}

void TpdFinMoneyDoc::SetPdrSrcName(const QString &Value)
{
    repointByCode<TpdPdr>(this, Value, PdrSrcName(), [](TpdPdr &p, const QString &v) { return p.LoadByNum(v); },
                          [this](qint64 id) { SetPdrSrcId(id); });
}

void TpdFinMoneyDoc::SetPdrTgtName(const QString &Value)
{
    repointByCode<TpdPdr>(this, Value, PdrTgtName(), [](TpdPdr &p, const QString &v) { return p.LoadByNum(v); },
                          [this](qint64 id) { SetPdrTgtId(id); });
}

void TpdFinMoneyDoc::SetStatusMolTgtText(const QString &Value)
{
    if (Value == StatusMolTgtText())
        return;
    // A text that is not in the list gives -1 and leaves the status alone.
    const int i = StatusMolNames().indexOf(Value);
    if (i >= 0)
        SetMolTgtStatus(i);
}

// What depends on the counterparty goes with it: the contracts of the lines and the bank details.
void TpdFinMoneyDoc::clearLinesForOrg()
{
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    for (int i = 0; i < lines->Count(); ++i)
        lines->Items(i)->SetContractId(0);
    SetBankAccOrg(QString());
    SetBankKodOrg(0);
    // Cleared separately because SetBankAccOrg stops early when the text was already empty, even
    // if an account is still linked.
    SetBankAccOrgId(0);
}

void TpdFinMoneyDoc::SetOrgId(qint64 Value)
{
    if (SetLinkedID(m_orgId, m_org.Ptr(), Value) && IsIdle())
        clearLinesForOrg();
}

void TpdFinMoneyDoc::SetOrgName(const QString &Value)
{
    repointByCode<TpdOrg>(this, Value, OrgName(), [](TpdOrg &o, const QString &v) { return o.LoadByKod(v); },
                          [this](qint64 id) { SetOrgId(id); });
}

void TpdFinMoneyDoc::SetBankAccOrgId(qint64 Value)
{
    if (!SetLinkedID(m_bankAccOrgId, m_bankAccOrg.Ptr(), Value) || !IsIdle())
        return;
    // The number and the bank code are copies taken from the account, so they are refreshed
    // together with the link; an account of 0 leaves them to the values of an empty one.
    SetStrField(m_bankAccOrgText, BankAccOrgP()->BankAcc());
    SetBankKodOrg(BankAccOrgP()->Bank()->Kod().toDouble());
}

void TpdFinMoneyDoc::SetBankAccOrg(const QString &Value)
{
    if (!SetStrField(m_bankAccOrgText, Value) || !IsIdle())
        return;
    if (Value.isEmpty()) {
        SetBankAccOrgId(0);
        return;
    }
    std::unique_ptr<TpdOrgBankAcc> acc(new TpdOrgBankAcc(this));
    if (acc->LoadByBankAcc(Value)) {
        // The organisation must come before the account: a changed organisation clears the bank
        // details through clearLinesForOrg and would wipe out an account set earlier.
        // SetBankAccOrgId then restores the number. A number that is not found stays as typed
        // text.
        SetOrgId(acc->OrgId());
        SetBankAccOrgId(acc->GetID());
    }
}

void TpdFinMoneyDoc::SetBankAccId(qint64 Value)
{
    // The document takes the currency of its own account, and the course follows through
    // SetCurrencyId.
    if (SetLinkedID(m_bankAccId, m_bankAcc.Ptr(), Value) && IsIdle())
        SetCurrencyId(BankAcc()->CurrencyId());
}

void TpdFinMoneyDoc::SetBankAccDB(const QString &Value)
{
    if (!IsIdle() || Value == BankAccDB())
        return;
    if (Value.isEmpty()) {
        SetBankAccId(0);
        return;
    }
    std::unique_ptr<TpdOrgBankAcc> acc(new TpdOrgBankAcc(this));
    if (acc->LoadByBankAcc(Value))
        SetBankAccId(acc->GetID());
}

// The rate is taken on the posting date, not on the document's date.
void TpdFinMoneyDoc::setCourseFromRate() { SetCourse(Currency()->CourseOnDate(2, m_datWire)); }

void TpdFinMoneyDoc::SetCurrencyId(qint64 Value)
{
    if (SetLinkedID(m_currencyId, m_currency.Ptr(), Value) && IsIdle())
        setCourseFromRate();
}

void TpdFinMoneyDoc::SetCurrencyKod(const QString &Value)
{
    repointByCode<TpdCurrency>(this, Value, CurrencyKod(),
                               [](TpdCurrency &c, const QString &v) { return c.LoadByKod(v); },
                               [this](qint64 id) { SetCurrencyId(id); });
}

void TpdFinMoneyDoc::SetDat(TDateTime Value)
{
    if (Value < 0)
        Value = 0;
    if (SetDateField(m_dat, Value))
        DatChanged();
}

void TpdFinMoneyDoc::SetDatWire(TDateTime Value)
{
    if (Value < 0)
        Value = 0;
    if (SetDateField(m_datWire, Value) && IsIdle())
        setCourseFromRate();
}

// While loading, the field is returned as it is; afterwards a rate not yet known is looked up once
// for the posting date. SetCourse marks the rate as known even when it is 0, so a stored 0 is not
// replaced.
double TpdFinMoneyDoc::Course()
{
    // The rate of a document that was read stands as stored: documents of the
    // past do not change when the rate table does.
    if (!m_courseKnown && !Loading()) {
        m_course = Currency()->CourseOnDate(2, m_datWire);
        m_courseKnown = true;
    }
    return m_course;
}

void TpdFinMoneyDoc::SetCourse(double Value)
{
    m_courseKnown = true;
    SetFloatField(m_course, Value);
}

// Extracts the VAT contained in the document's amount, whereas the lines add it on top of PSumCur:
// 120 at a rate of 20 holds 20 * 120 / 120 = 20. It also marks the document as modified.
double TpdFinMoneyDoc::CalcPsumNds()
{
    if (!IsIdle())
        return 0;
    SetModified(true);
    return Currency()->Round(m_rateNds * m_psum / (m_rateNds + 100));
}

void TpdFinMoneyDoc::SetPsum(double Value)
{
    if (SetFloatField(m_psum, Value))
        SetPsumNds(CalcPsumNds());
}

void TpdFinMoneyDoc::SetRateNds(double Value)
{
    if (SetFloatField(m_rateNds, Value) && IsIdle())
        SetPsumNds(CalcPsumNds());
}

qint64 TpdFinMoneyDoc::CurrentOrgID() { return IDOf(GetCurrentOrg(this)); }

// The part of the document's amount not yet spread over incoming lines: 1000 with lines of 300 and
// 500 leaves 200. A negative result means the lines exceed the document. While the document is not
// idle the answer is 0 and the lines are not touched.
double TpdFinMoneyDoc::PSumDocMinusPSumLinesIn()
{
    return IsIdle() ? m_psum - SumPsumIn(MoneyDocContractList()) : 0;
}

double TpdFinMoneyDoc::PSumDocMinusPSumLinesOut()
{
    return IsIdle() ? m_psum - SumPsumOut(MoneyDocContractList()) : 0;
}

void TpdFinMoneyDoc::DeleteEmptyLines()
{
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    // Goes from the end, since deleting a line shifts the ones after it and a forward loop would
    // skip the next.
    for (int i = lines->Count() - 1; i >= 0; --i)
        if (lines->Items(i)->PsumIn() == 0 && lines->Items(i)->PsumOut() == 0)
            lines->DeleteAt(i);
}

bool TpdFinMoneyDoc::IsNumUnique() { return Mapper()->IsNumUnique(m_Num, GetID()); }

// Adds the balance before the date to the part of the same day; the second query is given this
// document's identifier.
double TpdFinMoneyDoc::BankAccRest(TDateTime Date, TObjectID BankAccId)
{
    return Mapper()->BankAccRestBefore(Date, BankAccId) + Mapper()->BankAccRestSameDay(Date, BankAccId, GetID());
}

double TpdFinMoneyDoc::MolRest(TDateTime Date, TObjectID MolId, TObjectID CurrencyId)
{
    return Mapper()->MolRestBefore(Date, MolId, CurrencyId) + Mapper()->MolRestSameDay(Date, MolId, CurrencyId, GetID());
}

// The next access reads the lines from the database again, so unsaved changes to them are lost.
void TpdFinMoneyDoc::FreeLines()
{
    delete m_lines;
    m_lines = nullptr;
}

bool TpdFinMoneyDoc::AllLinesDeletable()
{
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    for (int i = 0; i < lines->Count(); ++i)
        if (!lines->Items(i)->CanDelete())
            return false;
    return true;
}

// ---- life cycle

void TpdFinMoneyDoc::payContracts(int Sign)
{
    // Goes through the lines with a contract and adds their amounts to its paid total, with Sign 1
    // on closing and -1 on reopening. The contract is loaded afresh for each line, so several
    // lines may pay the same one.
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    for (int i = 0; i < lines->Count(); ++i) {
        TpdFinMoneyDocContract *line = lines->Items(i);
        if (line->ContractId() == 0)
            continue;
        TpdContract contract(Session());
        contract.Load(line->ContractId());
        // The line's amount in its own currency, which is the contract's as a
        // rule; a line in another currency is converted on the posting date.
        double amount = line->PSumCur();
        // An amount of 100 at a cross rate of 1.5 becomes 150 in the contract's currency, and
        // reopening subtracts the converted amount.
        if (line->CurrencyID() != contract.CurrencyID())
            amount = contract.Currency()->Round(amount * line->Currency()->CrossCourse(contract.Currency(), 2, m_datWire));
        contract.AddToTotals(0, Sign * amount);
    }
}

namespace {
// A document in one of these states has added its lines to the contracts'
// paid totals: it was closed here. New, in work and imported ones have not.
bool paidIntoContracts(qint64 Status)
{
    return Status == TpdFlowDoc::psClosed || Status == TpdFlowDoc::psQueued || Status == TpdFlowDoc::psExported ||
           Status == TpdFlowDoc::psPosted;
}
} // namespace

bool TpdFinMoneyDoc::Close()
{
    // Decided before TpdFlowDoc::Close can change the status. A document that already counts in
    // the totals, such as a queued or exported one, must not be added a second time.
    const bool adds = !paidIntoContracts(ProcessStatusID());
    TMoneyStep step(Session());
    if (adds)
        payContracts(1);
    // Both a refusal and an exception leave before Keep(), so the totals written above are not
    // kept without the closing.
    if (!TpdFlowDoc::Close())
        return false;
    step.Keep();
    return true;
}

void TpdFinMoneyDoc::Open()
{
    if (ProcessStatusID() == psInWork)
        return;
    TMoneyStep step(Session());
    // The status has to be read before TpdFlowDoc::Open changes it. New and imported documents
    // never added their lines, so nothing is taken off for them.
    if (paidIntoContracts(ProcessStatusID()))
        payContracts(-1);
    TpdFlowDoc::Open();
    step.Keep();
}

void TpdFinMoneyDoc::Save()
{
    if (!GetModified() || HasID()) {
        TpdFlowDoc::Save();
        return;
    }
    // A new document gets its row first: its lines refer to it.
    DMObject()->Save(this, false);
    try {
        TpdFlowDoc::Save();
    } catch (...) {
        if (m_lines)
            for (int i = 0; i < m_lines->Count(); ++i)
                if (TpdFinMoneyDocContract *line = m_lines->Items(i); line->GetModified()) {
                    line->DMObjectInstance()->SetID(line, 0);
                    line->SetModified(true);
                }
        // Without an identifier the document counts as new again, so a repeated Save inserts its
        // row first as before; the exception then goes on to the caller.
        DMObjectInstance()->SetID(this, 0);
        throw;
    }
}

void TpdFinMoneyDoc::Delete()
{
    // Lines and turnover rows go before the document's own row, as they refer to it. Deleting the
    // lines also holds the debts they paid.
    if (HasID()) {
        MoneyDocContractList()->DeleteAll();
        MoneyOborotList()->DeleteAll();
    }
    TpdFlowDoc::Delete();
}

// Both lists and the cached article belong to the previous contents, so they are dropped without
// touching the database and built again on demand. The rate becomes unknown too, or the next
// document would keep the old one.
void TpdFinMoneyDoc::Reset()
{
    TpdFlowDoc::Reset();
    delete m_lines;
    m_lines = nullptr;
    delete m_oborots;
    m_oborots = nullptr;
    m_finArticle.Free();
    m_courseKnown = false;
}

void TpdFinMoneyDoc::AssignAsNew(TPDObject *Source)
{
    auto *source = static_cast<TpdFinMoneyDoc *>(Source);
    TpdFlowDoc::AssignAsNew(Source);
    // While assigning, this document had the source's identifier and may have
    // read the source's lines and turnover rows: they are dropped, never
    // deleted (clearing the list would delete the source's lines on save).
    delete m_lines;
    m_lines = nullptr;
    delete m_oborots;
    m_oborots = nullptr;
    SetNum(GetNextNum());
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    TpdFinMoneyDocContractList *from = source->MoneyDocContractList();
    for (int i = 0; i < from->Count(); ++i) {
        auto *line = static_cast<TpdFinMoneyDocContract *>(lines->New());
        // Assign brings over the source's links as well, so the document, turnover row and debt
        // are reset after it, not before.
        line->Assign(from->Items(i));
        line->SetMoneyDocId(GetID());
        line->SetMoneyOborotID(0);
        // A copy pays no debt: the debt was paid by the source.
        line->SetMoneyControlId(0);
        line->SetPsumMoneyControlIn(0);
        // An unmodified line is skipped by its Save, so the copy has to be marked to be written.
        line->SetModified(true);
    }
}

QString TpdFinMoneyDoc::GetExportDescription()
{
    return QStringLiteral("№ ") + FloatToStr(m_Num) + QStringLiteral(" от ") + DateToStr(m_dat);
}

// ---- document lists

namespace {
// The document counterpart of linesOf: one query on the mapper of the document class, loaded
// through the same mapper, with the list freed if a step throws.
template <class F>
TpdFinMoneyDocList *docsOf(const QMetaObject *ListClass, TFWObject *AOwner, const QMetaObject *DocClass, F &&Open)
{
    const QMetaObject *docClass = DocClass ? DocClass : &TpdFinMoneyDoc::staticMetaObject;
    std::unique_ptr<TPDList> l(
        TPDList::CreateFor(ListClass ? ListClass : &TpdFinMoneyDocList::staticMetaObject, AOwner, docClass, nullptr));
    IDMObject *dm = l->DMObject(docClass);
    auto *q = dynamic_cast<IdmFinMoneyDoc *>(dm);
    if (!q)
        throw EVeltraError(QLatin1String(docClass->className()) + QStringLiteral(": the mapper has no IdmFinMoneyDoc"));
    Open(q);
    l->LoadFrom(docClass, dm);
    return static_cast<TpdFinMoneyDocList *>(l.release());
}
} // namespace

TpdFinMoneyDocList *TpdFinMoneyDocList::CreateByFilterTree(const QMetaObject *ListClass, TFWObject *AOwner,
                                                           const QString &Filter, int TreeNum)
{
    return docsOf(ListClass, AOwner, nullptr, [&](IdmFinMoneyDoc *q) { q->OpenByFilterTree(Filter, TreeNum); });
}

TpdFinMoneyDocList *TpdFinMoneyDocList::CreateExportedInPeriod(const QMetaObject *ListClass, TFWObject *AOwner,
                                                               const QMetaObject *DocClass, TDateTime DateFrom,
                                                               TDateTime DateTo)
{
    return docsOf(ListClass, AOwner, DocClass, [&](IdmFinMoneyDoc *q) { q->OpenExportedInPeriod(DateFrom, DateTo); });
}

TpdFinMoneyDocList *TpdFinMoneyDocList::CreateByDocRem(const QMetaObject *ListClass, TFWObject *AOwner, TObjectID DocID)
{
    return docsOf(ListClass, AOwner, nullptr, [&](IdmFinMoneyDoc *q) { q->OpenByDocRem(DocID); });
}

// ---- sums and the work period

namespace {
// Adds the values as they stand, without converting currencies, so a sum of PSumCur makes sense
// for lines in one currency. An empty list gives 0.
double sumOf(TpdFinMoneyDocContractList *Lines, double (TpdFinMoneyDocContract::*Field)() const)
{
    double s = 0;
    for (int i = 0; i < Lines->Count(); ++i)
        s += (Lines->Items(i)->*Field)();
    return s;
}
} // namespace

double SumPSumCur(TpdFinMoneyDocContractList *Lines) { return sumOf(Lines, &TpdFinMoneyDocContract::PSumCur); }
double SumPsumIn(TpdFinMoneyDocContractList *Lines) { return sumOf(Lines, &TpdFinMoneyDocContract::PsumIn); }
double SumPSumNDS(TpdFinMoneyDocContractList *Lines) { return sumOf(Lines, &TpdFinMoneyDocContract::PSumNDS); }
double SumPsumOut(TpdFinMoneyDocContractList *Lines) { return sumOf(Lines, &TpdFinMoneyDocContract::PsumOut); }

bool IsInWorkPeriod(TFWObject *, TDateTime Date)
{
    const TDateTime begin = GetDateWPeriodBegin(), end = GetDateWPeriodEnd();
    // Both bounds belong to the period, and a bound of 0 is open. With 100 and 130 as bounds, 100
    // and 130 are inside and 131 is outside; with an end of 0, 131 is inside too.
    return !(begin > 0 && Date < begin) && !(end > 0 && Date > end);
}
