/*
 * Keeps the sum, rate and VAT of a payment order consistent, resolves its linked names, and
 * controls its reopening. The setters recalculate just while the order is idle; otherwise they
 * store values as given. Open is the delicate part: it checks the linked money document, deletes
 * it and reopens the order within one money step. Database changes and the DocID in memory are
 * taken back separately when that fails.
 */
#include "bank_pd_doc.h"
#include "bank_money_doc_link.h"
#include "bank_pd_doc_and_fin_contract.h"
#include "fin_locks.h"
#include "fw_dm_object.h"
#include "fw_functions.h"
#include "refbooks_constants.h"
#include "veltra_error.h"
#include <cmath>
#include <memory>

const QStringList &TpdBankPdDoc::PerevodZaShetList()
{
    // The position in the list is the value stored in PerevodZaShet, so reordering the names would
    // change the meaning of saved orders.
    static const QStringList names{QString(), QStringLiteral("За счёт плательщика"), QStringLiteral("За счёт бенефициара"),
                                   QStringLiteral("Расходы банка-отправителя за счёт плательщика"),
                                   QStringLiteral("Другие расходы за счёт бенефициара")};
    return names;
}

void TpdBankPdDoc::PerevodZaShetNames(QStringList &Strings)
{
    Strings.clear();
    Strings << PerevodZaShetList();
}

TpdOrg *TpdBankPdDoc::OrgCurrent()
{
    // The fallback is returned but not stored, so OrgCurrentId stays 0.
    if (OrgCurrentId() == 0)
        return static_cast<TpdOrg *>(GetCurrentOrg(Session()));
    return GetLinkedObject(m_orgCurrent.Ptr(), m_orgCurrentId);
}

void TpdBankPdDoc::SetSumma(double Value)
{
    // Differences beyond the sixth decimal count as no change, so a VAT entered by hand survives
    // setting the same sum again.
    if (fwRoundTo(6, Value) == fwRoundTo(6, m_summa))
        return;
    m_summa = IsIdle() ? Currency()->Round(Value) : Value;
    // The VAT is taken out of the sum, not added to it: 1200 at 20 percent gives 1200 * 20 / 120 =
    // 200.
    if (IsIdle())
        m_nds = ndsOf(m_summa);
    SetModified(true);
}

void TpdBankPdDoc::SetPercentNds(double Value)
{
    // 20.126 becomes 2012.6 + 0.5 = 2013.1, cut to 2013, and is stored as 20.13.
    const double rate = std::trunc(Value * 100 + 0.5) / 100;
    if (rate == m_percentNds)
        return;
    m_percentNds = rate;
    if (IsIdle())
        m_nds = ndsOf(m_summa);
    SetModified(true);
}

// Sum and rate stay as they are; the next change of either on an idle order replaces this VAT.
void TpdBankPdDoc::SetNds(double Value)
{
    if (SetFloatField(m_nds, Value) && IsIdle())
        m_nds = Currency()->Round(m_nds);
}

QString TpdBankPdDoc::PerevodZaShetName() const
{
    // An index outside the list gives an empty text, as QStringList::value returns a default
    // there.
    return PerevodZaShetList().value(int(std::lround(m_PerevodZaShet)));
}

void TpdBankPdDoc::SetPerevodZaShetName(const QString &Value)
{
    const QStringList &names = PerevodZaShetList();
    for (int i = 0; i < names.size(); ++i) {
        // An empty text equals the first name and so selects index 0.
        if (names[i].compare(Value, Qt::CaseInsensitive) == 0) {
            SetPerevodZaShet(i);
            return;
        }
    }
}

void TpdBankPdDoc::SetContractId(qint64 Value)
{
    if (SetLinkedID(m_contractId, m_contract.Ptr(), Value) && IsIdle())
        SetInfo7(Contract()->ContractName());
}

QString TpdBankPdDoc::Contracts()
{
    // Links added after the text was made do not show in this object. An order without links
    // queries again at each read, as its empty text looks like one not yet made.
    if (!m_contracts.isEmpty() || !HasID())
        return m_contracts;
    std::unique_ptr<TpdBankDocAndFinContractList> links(TpdBankDocAndFinContractList::CreateByPdDoc(Session(), GetID()));
    QStringList parts;
    for (int i = 0; i < links->Count(); ++i) {
        TpdContract *c = links->Items(i)->Contract();
        parts << QStringLiteral("от ") + dt::dateToStr(c->Dat()) + QStringLiteral(" №") + c->NumContract();
    }
    m_contracts = parts.join(QLatin1Char(';'));
    return m_contracts;
}

// A mapper without the order interface raises an error naming the class here, instead of a null
// pointer at the caller.
IdmBankPdDoc *TpdBankPdDoc::Mapper()
{
    auto *dm = dynamic_cast<IdmBankPdDoc *>(DMObject());
    if (!dm)
        throw EVeltraError(QString::fromLatin1(metaObject()->className()) + QStringLiteral(": the mapper has no IdmBankPdDoc"));
    return dm;
}

bool TpdBankPdDoc::IsNumTaken() { return Mapper()->NumExists(m_Num, GetID()); }

// " 15 " gives 15, while "15-A" gives 0, since the whole trimmed text must be a number.
double TpdBankPdDoc::GetNumValue() const
{
    bool ok = false;
    const double n = m_Num.trimmed().toDouble(&ok);
    return ok ? n : 0;
}

void TpdBankPdDoc::AssignAsNew(TPDObject *Source)
{
    TpdFlowDoc::AssignAsNew(Source);
    // Follows the base copy, so the new order gets the current employee whatever the source held.
    SetMolId(GetCurrentMol(Session())->GetID());
}

void TpdBankPdDoc::Open()
{
    if (ProcessStatusID() == psInWork)
        return;
    checkCanReopen();
    // Read again from the database, so the checks below use the stored DocID and not a possibly
    // outdated one in memory.
    std::unique_ptr<TpdBankPdDoc> fresh(static_cast<TpdBankPdDoc *>(CreateById(metaObject(), Session(), GetID())));
    std::unique_ptr<TpdFlowDoc> money(LoadBankMoneyDoc(Session(), fresh->DocID()));
    // Refused before anything is changed: the document exists but has left the imported status.
    if (money->HasID() && fresh->DocID() != 0 && money->ProcessStatusID() != psImported)
        throw EVeltraError(QStringLiteral("Возобновить работу невозможно.\r\n Произведена разноска выписки."));
    // The money document goes with the reopening, or stays when it fails
    // or an open procedure stops it.
    TMoneyStep step(Session());
    // Remembered because undoing the step does not reach this object's field; restore puts it
    // back.
    const TObjectID docId = DocID();
    auto restore = [&] {
        TPDLoadingGuard quiet(this);
        SetDocID(docId);
    };
    try {
        if (money->HasID())
            money->Delete();
        SetDocID(0);
        TpdFlowDoc::Open();
    } catch (...) {
        restore();
        throw;
    }
    // The base Open can also return without an error and without reopening. DocID is then
    // restored, and leaving without Keep undoes the deletion.
    if (ProcessStatusID() != psInWork) {
        restore();
        return;
    }
    step.Keep();
}

// Creates the list and fills it through the mapper's OpenByReestr; the interface name is passed
// along as text.
TpdBankPdDocList *TpdBankPdDocList::CreateByReestr(TFWObject *AOwner, TObjectID ReestrID)
{
    return TPDListCreate<TpdBankPdDocList>::Opened<IdmBankPdDoc>(
        AOwner, "IdmBankPdDoc", [ReestrID](IdmBankPdDoc *dm) { dm->OpenByReestr(ReestrID); });
}
