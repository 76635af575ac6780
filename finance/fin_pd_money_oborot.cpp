/*
 * Keeps the turnover rows of money holdings consistent with the balance snapshots taken from them,
 * and supplies what a row displays from its line, document and exchange rate. Linked objects are
 * fetched on first use and then kept by the row. Saving or deleting a movement first asks the
 * mapper for the latest snapshot and throws if the movement falls before it. Taking a snapshot
 * reads the opening balances for a date, removes the snapshots from that date on and saves the
 * balances as new rows, in one step.
 */
#include "fin_pd_money_oborot.h"
#include "conventions.h"
#include "fin_locks.h"
#include "fin_pd_money_doc.h"
#include "fw_sql_object.h"
#include "sprstd_query.h"
#include <memory>

namespace {
TDMSession *sessionOf(TFWObject *Object)
{
    // The search begins with the object itself, so a session may be passed as well as anything
    // owned beneath one.
    for (TFWObject *p = Object; p; p = p->Parent())
        if (auto *s = qobject_cast<TDMSession *>(p))
            return s;
    throw EVeltraError(QStringLiteral("TpdFinMoneyOborot: no session"));
}

IdmFinMoneyOborot *mapperOf(TFWObject *Object)
{
    // The session yields a general mapper object, so the cast checks that it really offers this
    // interface, and a wrong one is reported by name.
    auto *dm = dynamic_cast<IdmFinMoneyOborot *>(sessionOf(Object)->GetDMObject(&TpdFinMoneyOborot::staticMetaObject));
    if (!dm)
        throw EVeltraError(QStringLiteral("TpdFinMoneyOborot: the mapper has no IdmFinMoneyOborot"));
    return dm;
}
} // namespace

// ---- what the row shows of its line and document

TpdFinMoneyDocContract *TpdFinMoneyOborot::Line()
{
    if (!m_line)
        m_line = TpdFinMoneyDocContract::CreateByMoneyOborot(nullptr, this, GetID());
    return m_line;
}

TpdFinMoneyDoc *TpdFinMoneyOborot::MoneyDoc()
{
    if (!m_doc) {
        m_doc = new TpdFinMoneyDoc(this);
        // Loaded once, with the DocId of that moment; later calls return the same object.
        m_doc->Load(m_DocId);
    }
    return m_doc;
}

QString TpdFinMoneyOborot::FinArticleName() { return Line()->FinArticle()->Name(); }
QString TpdFinMoneyOborot::FinArticle() { return Line()->FinArticleShortName(); }
QString TpdFinMoneyOborot::ContractInfo() { return Line()->ContractName(); }
QString TpdFinMoneyOborot::Rem() { return MoneyDoc()->Rem(); }

// A row with a responsible person is shown by department and person, one without by its bank and
// account.
QString TpdFinMoneyOborot::BankPdr() { return MolId() != 0 ? PdrName() : BankRacc()->Bank()->Name(); }
QString TpdFinMoneyOborot::AccountMol() { return MolId() != 0 ? MolName() : BankAcc(); }

QString TpdFinMoneyOborot::OrgName()
{
    // The line's own counterparty comes first; the document's header stands in when the line names
    // none.
    return Line()->OrgID() != 0 ? Line()->OrgName() : MoneyDoc()->OrgName();
}

QString TpdFinMoneyOborot::OrgCountry() { return Line()->Org()->CountryName(); }

QString TpdFinMoneyOborot::StatusMolName()
{
    if (m_StatusMol == 0)
        return MolName() + QStringLiteral("(касса)");
    if (m_StatusMol == 1)
        return MolName() + QStringLiteral("(под отчёт)");
    return QString();
}

TpdCurrencyKurs *TpdFinMoneyOborot::rate()
{
    // The rates are looked up once, as of the row's date. An empty list is kept too, so a currency
    // without a rate is not queried again, and its converted sums come out as 0.
    if (!m_rates)
        m_rates = TpdCurrencyKursList::CreateLastByDat(this, Currency(), m_Dat);
    return m_rates->Count() > 0 ? m_rates->Items(0) : nullptr;
}

double TpdFinMoneyOborot::KursNDE()
{
    TpdCurrencyKurs *k = rate();
    return k ? k->Kurs() : 0;
}

double TpdFinMoneyOborot::KursBase()
{
    TpdCurrencyKurs *k = rate();
    return k ? k->KursBase() : 0;
}

// ---- movements and the snapshots

void TpdFinMoneyOborot::checkBeforeSnapshot(TDateTime Date)
{
    // The comparison is strict because a snapshot holds the balance at the start of its day. With
    // a snapshot of the 10th, a movement of the 9th is refused while one of the 10th passes.
    // Without a snapshot nothing is refused.
    const TDateTime last = LastBalanceDate(this);
    if (last > 0 && Date < last)
        throw EVeltraError(QStringLiteral("Остатки денежных средств сформированы на %1: движение от %2 изменило бы "
                                          "их. Удалите остатки с %2 и сформируйте их заново.")
                               .arg(DateToStr(last), DateToStr(Date)));
}

// Moving a row from the 5th to the 15th across a snapshot of the 10th is refused, since the 5th
// counts. Snapshot rows and unmodified rows skip the check. The stored date is renewed only after
// the save has succeeded.
void TpdFinMoneyOborot::Save()
{
    // The earlier of the dates the movement had and has counts.
    if (GetModified() && m_PrOborot == poMovement)
        checkBeforeSnapshot(m_storedDat >= 0 ? qMin(m_storedDat, m_Dat) : m_Dat);
    TPDObject::Save();
    m_storedDat = m_Dat;
}

void TpdFinMoneyOborot::Delete()
{
    // The date as stored decides, not one edited in memory since, because the stored movement is
    // what the snapshot included. A row never saved has nothing to protect.
    if (HasID() && m_PrOborot == poMovement)
        checkBeforeSnapshot(m_storedDat >= 0 ? m_storedDat : m_Dat);
    TPDObject::Delete();
}

// ---- lists and routines

TpdFinMoneyOborotList *TpdFinMoneyOborotList::CreateByDoc(const QMetaObject *ListClass, TFWObject *AOwner,
                                                          TObjectID DocID)
{
    // A ListClass passed in must derive from TpdFinMoneyOborotList, as the cast at the end does
    // not check it.
    std::unique_ptr<TPDList> l(TPDList::CreateFor(ListClass ? ListClass : &TpdFinMoneyOborotList::staticMetaObject,
                                                  AOwner, &TpdFinMoneyOborot::staticMetaObject, nullptr));
    IDMObject *dm = l->DMObject(&TpdFinMoneyOborot::staticMetaObject);
    dynamic_cast<IdmFinMoneyOborot &>(*dm).OpenByDoc(DocID);
    l->LoadFrom(&TpdFinMoneyOborot::staticMetaObject, dm);
    return static_cast<TpdFinMoneyOborotList *>(l.release());
}

TpdFinMoneyOborotList *TpdFinMoneyOborotList::CreateOpeningBalance(TFWObject *AOwner, TDateTime Date)
{
    return TPDListCreate<TpdFinMoneyOborotList>::Opened<IdmFinMoneyOborot>(
        AOwner, "IdmFinMoneyOborot", [&](IdmFinMoneyOborot *q) { q->OpenOpeningBalance(Date); });
}

TpdFinMoneyOborotList *TpdFinMoneyOborotList::CreateStatement(TFWObject *AOwner, const QString &Filter,
                                                              TDateTime DateBeg, TDateTime DateEnd,
                                                              TObjectID CurrencyId)
{
    return TPDListCreate<TpdFinMoneyOborotList>::Opened<IdmFinMoneyOborot>(
        AOwner, "IdmFinMoneyOborot",
        [&](IdmFinMoneyOborot *q) { q->OpenStatement(Filter, DateBeg, DateEnd, CurrencyId); });
}

// The leading colons pick the free function; without them the method would call itself endlessly.
void TpdFinMoneyOborotList::DeleteBalanceFrom(TFWObject *AOwner, TDateTime Date) { ::DeleteBalanceFrom(AOwner, Date); }

void MakeBalanceSnapshot(TFWObject *SessionObject, TDateTime Date)
{
    TDMSession *s = sessionOf(SessionObject);
    // Two users taking snapshots at once would write them twice.
    HoldNumberingLock(static_cast<TSQLSession *>(s), QStringLiteral("FIN_MONEY_OBOROT_BALANCE"));
    TMoneyStep step(s);
    std::unique_ptr<TpdFinMoneyOborotList> rows(TpdFinMoneyOborotList::CreateOpeningBalance(s, Date));
    // Snapshots later than Date go as well and are not made again here.
    mapperOf(s)->DeleteBalanceFrom(Date);
    for (int i = 0; i < rows->Count(); ++i) {
        TpdFinMoneyOborot *row = rows->Items(i);
        // Clearing the ID and marking the row modified make the loaded balance be stored as a new
        // row. PrOborot is not set here, so it stays as the mapper delivered it.
        row->SetID(0);
        row->SetDat(Date);
        row->SetModified(true);
        row->Save();
    }
    step.Keep();
}

void DeleteBalanceFrom(TFWObject *SessionObject, TDateTime Date) { mapperOf(SessionObject)->DeleteBalanceFrom(Date); }

TDateTime LastBalanceDate(TFWObject *SessionObject) { return mapperOf(SessionObject)->LastBalanceDateUpTo(700000); }
