/*
 * Builds cashier reports as a chain in which each report starts from the closing rests of the one
 * before it. FillLines carries those rests over, adds the documents not yet counted and ties each
 * to its line; ClearLines undoes the ties and removes the lines, so it has to run before a refill.
 * Close repeats that pair on the next report, if there is one and it is still open. The kind,
 * currency and account from TypeOplIndex, CurrencyId and KassaAccountId select the chain in the
 * searches. Changes that touch both documents and lines run inside a TMoneyStep, with Keep() as
 * the last act.
 */
#include "fin_pd_kassir_doc.h"
#include "conventions.h"
#include "fin_locks.h"
#include "fin_pd_money_doc2.h"
#include "fin_settings.h"
#include "fw_sql_object.h"
#include "sprstd_query.h"
#include <cmath>
#include <memory>

namespace {

inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// Close uses this to decide whether the next report may still be refilled; the statuses listed
// here all forbid it.
bool reportClosed(qint64 Status)
{
    return Status == TpdFlowDoc::psClosed || Status == TpdFlowDoc::psQueued || Status == TpdFlowDoc::psExported ||
           Status == TpdFlowDoc::psPosted;
}

IdmFinKassirDoc *reportMapper(TDMSession *Session)
{
    // The session hands out a general mapper object, so the cast checks at run time that it offers
    // the report's queries; callers never get null.
    auto *dm = dynamic_cast<IdmFinKassirDoc *>(Session->GetDMObject(&TpdFinKassirDoc::staticMetaObject));
    if (!dm)
        throw EVeltraError(QStringLiteral("TpdFinKassirDoc: the mapper has no IdmFinKassirDoc"));
    return dm;
}

// The first row the mapper holds, in a new report under AOwner (empty when none).
template <class F> TpdFinKassirDoc *firstReport(TFWObject *AOwner, F &&Open)
{
    // If Open or Fetch throws, the pointer deletes the new report; otherwise release() passes it
    // to the caller, who has to delete it. Test HasID() on the result, because a search that finds
    // nothing still returns an object.
    std::unique_ptr<TpdFinKassirDoc> r(new TpdFinKassirDoc(AOwner));
    Open(reportMapper(r->Session()));
    r->DMObject()->Fetch(r.get());
    return r.release();
}

TpdFinKassirLine *kassirLine(TpdFinKassirDoc *Doc, int Index)
{
    // The cast relies on GetLineClass() naming TpdFinKassirLine.
    return static_cast<TpdFinKassirLine *>(Doc->Lines()->Items(Index));
}

} // namespace

// ---- the line

const QMetaObject *TpdFinKassirLine::GetDocClass() const { return &TpdFinKassirDoc::staticMetaObject; }

TpdFinKassirDoc *TpdFinKassirLine::KassirDoc() { return qobject_cast<TpdFinKassirDoc *>(Doc()); }

void TpdFinKassirLine::Delete()
{
    // A line without an id can have no documents tied to it, so the inherited deletion is enough.
    if (!HasID()) {
        TpdFlowLineDatNum::Delete();
        return;
    }
    TMoneyStep step(Session());
    // The documents are untied and saved before the row goes, so none is left pointing at a
    // deleted line.
    std::unique_ptr<TpdFinMoneyDoc2List> docs(TpdFinMoneyDoc2List::CreateByKassirLine(Session(), GetID()));
    for (int i = 0; i < docs->Count(); ++i) {
        docs->Items(i)->SetFinKassirLineId(0);
        docs->Items(i)->Save();
    }
    TpdFlowLineDatNum::Delete();
    step.Keep();
}

TpdFinKassirLine *TpdFinKassirLine::CreateLastBefore(TFWObject *AOwner, TDateTime Date, TObjectID CurrencyID,
                                                     TObjectID MolID)
{
    std::unique_ptr<TpdFinKassirLine> l(new TpdFinKassirLine(AOwner));
    // The query is opened first, since Fetch fills the line from the row the mapper then holds.
    MapperAs<IdmFinKassirLine>(l.get(), "IdmFinKassirLine")->OpenLastBefore(Date, CurrencyID, MolID);
    l->DMObject()->Fetch(l.get());
    return l.release();
}

// ---- the report

TpdFinKassirDoc::~TpdFinKassirDoc() = default;

const QMetaObject *TpdFinKassirDoc::GetLineClass() const { return &TpdFinKassirLine::staticMetaObject; }

IdmFinKassirDoc *TpdFinKassirDoc::Mapper() { return reportMapper(Session()); }

double TpdFinKassirDoc::sumOf(double (TpdFinKassirLine::*Field)() const)
{
    double r = 0;
    for (int i = 0; i < Lines()->Count(); ++i)
        r += (kassirLine(this, i)->*Field)();
    return r;
}

TPickObject *TpdFinKassirDoc::TypeOpl()
{
    // The pick object is made on first use. Its index is set before the callback is attached, so
    // this first setting cannot call back into SetTypeOplIndex.
    if (!m_typeOplPick) {
        m_typeOplPick = TPickObject::CreateByNames(this, TpdMoneyControl::TypeOplNames());
        m_typeOplPick->SetValueIndex(m_typeOpl);
        m_typeOplPick->OnSetName = [this](int, int NewIndex) { SetTypeOplIndex(NewIndex); };
    }
    // Called for its side effect: it drops the key that does not belong to the current kind.
    TypeOplIndex();
    return m_typeOplPick;
}

int TpdFinKassirDoc::TypeOplIndex()
{
    // A report keeps only the key of its kind: the cashier or the bank account.
    if (IsIdle()) {
        // Reading the index can therefore change an idle report: kind 0 clears the bank account,
        // any other kind clears the cashier.
        if (m_typeOpl == 0)
            SetBankAccOrgId(0);
        else
            SetMolId(0);
    }
    return m_typeOpl;
}

void TpdFinKassirDoc::SetTypeOplIndex(int Value)
{
    // The field is set even when no pick object exists yet; TypeOpl() copies it in when it creates
    // one.
    SetIntField(m_typeOpl, Value);
    if (m_typeOplPick)
        m_typeOplPick->SetValueIndex(Value);
}

// Going through TypeOplIndex() first clears the unused key of an idle report.
TObjectID TpdFinKassirDoc::KassaAccountId() { return TypeOplIndex() == 0 ? MolId() : BankAccOrgId(); }

TpdFinKassirDoc *TpdFinKassirDoc::CreatePrevReport(TFWObject *AOwner, int Kind, bool ClosedOnly, TDateTime Date,
                                                   TObjectID CurrencyID, TObjectID Account)
{
    return firstReport(AOwner, [&](IdmFinKassirDoc *dm) { dm->OpenPrev(Kind, ClosedOnly, Date, CurrencyID, Account); });
}

TpdFinKassirDoc *TpdFinKassirDoc::CreateNextReport(TFWObject *AOwner, int Kind, bool ClosedOnly, TDateTime Date,
                                                   TObjectID CurrencyID, TObjectID Account)
{
    return firstReport(AOwner, [&](IdmFinKassirDoc *dm) { dm->OpenNext(Kind, ClosedOnly, Date, CurrencyID, Account); });
}

bool TpdFinKassirDoc::HasLaterReport(int Kind, TDateTime Date, TObjectID CurrencyID, TObjectID Account)
{
    return Mapper()->CountLater(Kind, Date, CurrencyID, Account);
}

TDateTime TpdFinKassirDoc::GetBeginDate()
{
    // A report not dated yet follows the latest one.
    const TDateTime before = Dat() > 0 ? Dat() : dt::encodeDate(3000, 1, 1);
    std::unique_ptr<TpdFinKassirDoc> prev(
        CreatePrevReport(Session(), TypeOplIndex(), false, before, CurrencyId(), KassaAccountId()));
    // A previous report ending on 10 May gives 11 May.
    return prev->HasID() ? prev->Dat() + 1 : GetKassirData(this);
}

void TpdFinKassirDoc::SetPeriodByDate(TDateTime Date)
{
    const int kind = TypeOplIndex();
    const TObjectID currency = CurrencyId(), account = KassaAccountId();
    TDateTime p = Date;
    // With a later report present, the search starts from the year 3000 and so finds the latest
    // report of the chain, not the one just before Date.
    if (HasLaterReport(kind, Date, currency, account))
        p = dt::encodeDate(3000, 1, 1);
    {
        std::unique_ptr<TpdFinKassirDoc> prev(CreatePrevReport(Session(), kind, false, p, currency, account));
        p = prev->HasID() ? prev->Dat() + 1 : GetKassirData(this);
    }
    {
        // The day after the found report is kept only if some report covers it; otherwise the
        // requested date is used.
        std::unique_ptr<TpdFinKassirDocList> covering(TpdFinKassirDocList::CreateByDate(Session(), kind, p, currency,
                                                                                        account));
        if (covering->Count() == 0)
            p = Date;
    }
    // From here p is never earlier than the requested date.
    if (Date > p)
        p = Date;
    const QDate d = dt::toDate(p);
    switch (GetKassirPeriod(this)) {
    case 0:
        SetDat(p);
        SetDatBeg(p);
        break;
    case 1: {
        // Qt numbers Monday 1 and Sunday 7. For Wednesday 15 May 2024 this adds 1 - 3 = -2 days,
        // giving Monday the 13th, and the period ends on Sunday the 19th.
        const QDate monday = d.addDays(1 - d.dayOfWeek());
        SetDatBeg(dt::fromDate(monday));
        SetDat(dt::fromDate(monday.addDays(6)));
        break;
    }
    case 2: {
        // Splits the month into 1-10, 11-20 and 21 to the month's end: day 17 gives 11 to 20, day
        // 25 of a 31-day month gives 21 to 31.
        const int first = d.day() <= 10 ? 1 : d.day() <= 20 ? 11 : 21;
        const int last = first == 21 ? d.daysInMonth() : first + 9;
        SetDatBeg(dt::fromDate(QDate(d.year(), d.month(), first)));
        SetDat(dt::fromDate(QDate(d.year(), d.month(), last)));
        break;
    }
    case 3:
        SetDatBeg(dt::fromDate(QDate(d.year(), d.month(), 1)));
        SetDat(dt::fromDate(QDate(d.year(), d.month(), d.daysInMonth())));
        break;
    default:
        // Any other setting leaves both dates as they were.
        break;
    }
    // Drops the time of day from the end date, which is the fraction of the day number.
    SetDat(std::floor(Dat()));
}

TpdFinMoneyDoc2List *TpdFinKassirDoc::MoneyDocList()
{
    // Loaded once and then reused, so code that ties further documents has to call
    // FreeMoneyDocList() to have them show up.
    if (!m_moneyDocs)
        m_moneyDocs = TpdFinMoneyDoc2List::CreateByKassirDoc(this, GetID());
    return m_moneyDocs;
}

void TpdFinKassirDoc::FreeMoneyDocList()
{
    delete m_moneyDocs;
    // Nulling the pointer makes the next MoneyDocList() load the list again.
    m_moneyDocs = nullptr;
}

void TpdFinKassirDoc::ClearLines()
{
    TMoneyStep step(Session());
    TpdFinMoneyDoc2List *docs = MoneyDocList();
    // The loop counts on delete taking the document out of the list, so that Items(0) is the next
    // one; it ends with the cached list empty.
    while (docs->Count() > 0) {
        TpdFinMoneyDoc2 *d = docs->Items(0);
        d->SetFinKassirLineId(0);
        d->Save();
        delete d;
    }
    // Lines go last, once no document refers to them.
    Lines()->Clear();
    Lines()->Save();
    step.Keep();
}

void TpdFinKassirDoc::FillLines()
{
    TMoneyStep step(Session());
    // The lines refer to the report.
    if (!HasID())
        SaveKeepModified();
    TpdFlowLineDatNumList *lines = Lines();
    // Only a report without a start date is cleared here. For the others the caller does it, or
    // carried rests would be added beside the old lines.
    if (DatBeg() == 0) {
        lines->Clear();
        lines->Save();
    }
    const int kind = TypeOplIndex();
    const TObjectID currency = CurrencyId(), account = KassaAccountId();
    // A new line has no turnover yet, so its closing rest equals its opening one. It is saved at
    // once because documents are tied to it by its id.
    auto newLine = [&](TObjectID Currency, TObjectID Mol, double Rest, double Num) {
        auto *l = static_cast<TpdFinKassirLine *>(lines->New());
        l->SetCurrencyId(Currency);
        l->SetMolId(Mol);
        l->SetPsumCurrIn(Rest);
        l->SetPsumCurrOut(Rest);
        l->SetNum(Num);
        l->SetDat(Dat());
        l->Save();
        return l;
    };
    {
        // ClosedOnly is false, so rests are carried from an open report too.
        std::unique_ptr<TpdFinKassirDoc> prev(CreatePrevReport(Session(), kind, false, Dat(), currency, account));
        if (prev->HasID())
            for (int i = 0; i < prev->Lines()->Count(); ++i) {
                TpdFinKassirLine *from = kassirLine(prev.get(), i);
                // A closing rest of 700 opens the new line with 700, numbered one higher; a rest
                // of 0 gets no line unless a document in that currency turns up.
                if (from->PsumCurrOut() != 0)
                    newLine(from->CurrencyId(), from->MolId(), from->PsumCurrOut(), from->Num() + 1);
            }
    }
    std::unique_ptr<TpdFinMoneyDoc2List> docs(
        TpdFinMoneyDoc2List::CreateNotInKassir(Session(), kind, account, currency, Dat()));
    for (int i = 0; i < docs->Count(); ++i) {
        TpdFinMoneyDoc2 *m = docs->Items(i);
        TpdFinKassirLine *line = nullptr;
        // The first line in the document's currency takes it; the search stops there.
        for (int j = 0; j < lines->Count() && !line; ++j)
            if (kassirLine(this, j)->CurrencyId() == m->CurrencyId())
                line = kassirLine(this, j);
        if (!line)
            line = newLine(m->CurrencyId(), MolId(), 0, Num());
        // The sign picks the side, and outgoing amounts are added up as positive numbers.
        if (m->PsumDoc() > 0)
            line->SetPsumCurrOborotIn(line->PsumCurrOborotIn() + m->PsumDoc());
        else
            line->SetPsumCurrOborotOut(line->PsumCurrOborotOut() + std::abs(m->PsumDoc()));
        // Worked out anew from the line's totals after each document: a rest of 700 with documents
        // of 300 and -150 ends at 700 + 300 - 150 = 850.
        line->SetPsumCurrOut(line->PsumCurrIn() + line->PsumCurrOborotIn() - line->PsumCurrOborotOut());
        m->SetFinKassirLineId(line->GetID());
        m->Save();
    }
    // The turnovers changed after newLine had saved the lines, so they are written here.
    lines->Save();
    // A list loaded earlier would lack the documents tied just now.
    FreeMoneyDocList();
    step.Keep();
}

bool TpdFinKassirDoc::Close()
{
    TMoneyStep step(Session());
    const int kind = TypeOplIndex();
    // Only the nearest later report is looked at; reports after that one are not refilled here.
    if (HasLaterReport(kind, Dat(), CurrencyId(), KassaAccountId())) {
        std::unique_ptr<TpdFinKassirDoc> next(
            CreateNextReport(Session(), kind, false, Dat(), CurrencyId(), KassaAccountId()));
        if (next->HasID()) {
            // A closed later report stands on the rests it was closed with.
            if (reportClosed(next->ProcessStatusID()))
                throw EVeltraError(S("Нельзя закрыть отчет. Есть закрытый отчет с более поздней датой"));
            // Clearing comes first because it unties the documents, which lets FillLines find them
            // as uncounted again.
            next->ClearLines();
            next->FillLines();
            next->Save();
        }
    }
    // A refused close returns before Keep(), so the refill of the next report is not kept either.
    if (!TpdFlowDocDatNum::Close())
        return false;
    step.Keep();
    return true;
}

double TpdFinKassirDoc::GetNextNum()
{
    // Two users numbering at once take turns.
    HoldNumberingLock(static_cast<TSQLSession *>(Session()), S("FIN_KASSIR_DOC"));
    // The number is read only after the lock is held, and within the report's own kind, currency
    // and account.
    return Mapper()->MaxNumSQL(TypeOplIndex(), GetID(), CurrencyId(), KassaAccountId());
}

bool TpdFinKassirDoc::NumExists(const QVariant &Num, const QVariant &)
{
    // The second argument plays no part; the same number may be judged differently for another
    // kind, account or currency.
    return Mapper()->NumExistsSQL(TypeOplIndex(), Num.toDouble(), KassaAccountId(), GetID(), CurrencyId());
}

// ---- lists

TpdFinKassirDocList *TpdFinKassirDocList::CreateByDate(TFWObject *AOwner, int Kind, TDateTime Date,
                                                       TObjectID CurrencyID, TObjectID Account)
{
    return TPDListCreate<TpdFinKassirDocList>::Opened<IdmFinKassirDoc>(
        AOwner, "IdmFinKassirDoc", [&](IdmFinKassirDoc *dm) { dm->OpenCovering(Kind, Date, CurrencyID, Account); });
}

TpdFinKassirDocList *TpdFinKassirDocList::CreateForExport(TFWObject *AOwner, const QMetaObject *PDClass,
                                                          TDateTime DateTo, TDateTime DateFrom)
{
    return TPDListCreate<TpdFinKassirDocList>::Opened<IdmFinKassirDoc>(
        AOwner, "IdmFinKassirDoc", [&](IdmFinKassirDoc *dm) { dm->OpenForExport(DateTo, DateFrom); }, PDClass);
}

void TpdFinKassirDocList::ProcessTreeFilter(TDMSession *Session, QString &Filter, int TreeID)
{
    // Appends to the filter, so conditions already in the string stay.
    Filter += reportMapper(Session)->ProcessFilter(TreeID);
}
