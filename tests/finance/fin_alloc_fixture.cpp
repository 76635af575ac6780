/*
 * Builds the records that allocation tests pay against and reads back what was paid. invoiceDebt
 * makes a test invoice for the buyer and turns it into a debt record, and fineDebt reloads such a
 * debt to add penalty terms to it. initDoc and payLine then prepare an allocation document whose
 * lines point at those debts by identifier. The helpers lean on the buyer, the rouble currency and
 * the session that the base SetUp makes, so that one runs first.
 */
#include "fin_alloc_fixture.h"
#include "fin_pd_money_fine_doc.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_people.h"
#include "refbooks_constants.h"

namespace finfx {

void AllocTest::SetUp()
{
    MoneyTest::SetUp();
    // A value stored by an earlier test would otherwise carry over into the next one.
    for (const char *code : {"FIN_ARTICLE_NDS", "FIN_ARTICLE_NDS_IN", "ARTICLE_BANK_KOM", "FIN_BALANCE_NDS",
                             "FIN_BALANCE_NDS_IN", "BANK_BUCH_ACCOUNT", "KASSIR_PERIOD", "KASSIR_DATA",
                             "KASSIR_USE_MOL", "KASSIR_USE_ACC", "OST_BY_STATUS", "USE_REVERSE_COURSE"})
        StoreConstValue(QLatin1String(code), QString());
    session->Commit();
}

TObjectID AllocTest::rubContract(const QString &Num)
{
    TpdContract c(session);
    c.InitNew(QVariant());
    c.SetOrgKontrID(buyer);
    c.SetNumContract(Num);
    c.SetCurrencyID(rub);
    c.Save();
    return c.GetID();
}

TObjectID AllocTest::invoiceDebt(TObjectID Contract, double Amount, TTypeDK Side, TObjectID Currency)
{
    std::unique_ptr<TpdFinTestInvoice> inv(invoice(buyer));
    TpdContract c(session);
    c.Load(Contract);
    TMoneyControlTerms t;
    t.TypeDK = Side;
    t.OrgID = buyer;
    t.CurrencyID = Currency ? Currency : rub;
    // A debit goes into the terms as a negative sum: Amount 1000 gives -1000 for tdkDebet and 1000
    // for the other side.
    t.PsumAccount = Side == tdkDebet ? -Amount : Amount;
    t.DatInvoice = day(1);
    t.NumDoc = QStringLiteral("С-%1").arg(Amount);
    // Contract 0 means a debt without a contract, so a null pointer is passed instead of c.
    return CreateMoneyControlByDoc(Contract ? &c : nullptr, inv.get(), t);
}

TObjectID AllocTest::fineDebt(TObjectID Contract, double Fine, double FineMax, int FineEnd, bool Fined,
                              TObjectID *FineDoc)
{
    const TObjectID id = invoiceDebt(Contract, 1000);
    std::unique_ptr<TpdMoneyControl> r = record(id);
    r->SetFine(Fine);
    r->SetFineMax(FineMax);
    r->SetFineDatEnd(FineEnd ? day(FineEnd) : 0);
    r->Save();
    if (Fined) {
        // CreateForDebt works on r, so the penalty terms are set and saved before it.
        std::unique_ptr<TpdFinMoneyFineDoc> d(TpdFinMoneyFineDoc::CreateForDebt(session, r.get()));
        d->SetNum(1);
        d->Save();
        if (FineDoc)
            *FineDoc = d->GetID();
    }
    return id;
}

void AllocTest::initDoc(TpdFinMoneyDoc2 *D, const QString &Distrib, int TypeOpl, double Psum, int Day)
{
    D->SetProcessStatusID(TpdFlowDoc::psInWork);
    D->SetCurrencyId(rub);
    D->SetDat(day(Day));
    D->SetOrgId(buyer);
    D->SetTypeOplIndex(TypeOpl);
    D->SetDistrib(Distrib);
    D->SetPsum(Psum);
    D->SetNum(Day);
    D->Save();
}

TpdFinMoneyLine2Org *AllocTest::payLine(TpdFinMoneyDoc2 *D, TObjectID Record)
{
    TpdFinMoneyLine2Org *l = D->NewLine();
    // Nothing is saved here; the new line waits for the caller to save it.
    l->SetMoneyControlId(Record);
    return l;
}

TObjectID AllocTest::employee(const QString &Name)
{
    TpdPeople p(session);
    p.SetSurname(Name);
    p.Save();
    TpdEmployes e(session);
    e.SetPeopleID(p.GetID());
    e.Save();
    return e.GetID();
}

double AllocTest::rest(TObjectID Record) { return record(Record)->PsumOst(); }

double AllocTest::invoiced(TObjectID Contract)
{
    return value(QStringLiteral("select psum_doc from fin_contract where contract_id = ") + QString::number(Contract))
        .toDouble();
}

int AllocTest::count(const QString &Table, const QString &Where)
{
    return value(QStringLiteral("select count(*) from ") + Table + (Where.isEmpty() ? QString() : QStringLiteral(" where ") + Where))
        .toInt();
}

} // namespace finfx
