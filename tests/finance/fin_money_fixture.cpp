/*
 * Sets up the money side of a test: document statuses, two currencies, the own organisation and a
 * buyer, then offers makers for debts, payments, processes and invoices. debt stores a record and
 * pay writes a one-line money document against it, after which record reads it back afresh. Tests
 * find the shared records through rub, usd, own and buyer, which are set again for every test
 * because the base SetUp empties the tables first.
 */
#include "fin_money_fixture.h"
#include "fin_pd_process_in.h"
#include "sprstd_pd_currency_kurs.h"

namespace finfx {

void MoneyTest::SetUp()
{
    FinanceTest::SetUp();
    // Other programs' tests may have emptied the statuses.
    const QStringList statuses = {QStringLiteral("В работе"),     QStringLiteral("Закрыт"),
                                  QStringLiteral("Закрыт, ожидает экспорта"), QStringLiteral("Экспортирован"),
                                  QStringLiteral("Импортирован"), QStringLiteral("Проведён")};
    // The status number is the place in the list plus one, from 1 for В работе to 6 for Проведён,
    // so the order of the names matters. Rows that exist are updated and the others inserted.
    for (int i = 0; i < statuses.size(); ++i)
        exec(QStringLiteral("update or insert into process_status (ID, name) values (%1, '%2') matching (ID)")
                 .arg(i + 1)
                 .arg(statuses.at(i)));
    for (TObjectID *c : {&rub, &usd}) {
        TpdCurrency cur(session);
        cur.SetKod(c == &rub ? QStringLiteral("RUB") : QStringLiteral("USD"));
        cur.SetRoundTo(2);
        cur.Save();
        *c = cur.GetID();
    }
    SetCurrencyID(rub);
    rate(rub, 1, 1);
    own = org(QStringLiteral("OWN"), QStringLiteral("Своя организация"));
    // ORG has to follow the organisation just made, since the one from the previous test has been
    // wiped.
    StoreConstValue(QStringLiteral("ORG"), QString::number(own));
    buyer = org(QStringLiteral("B1"), QStringLiteral("Покупатель"));
    session->Commit();
}

void MoneyTest::rate(TObjectID Currency, int Day, double Kurs)
{
    TpdCurrencyKurs k(session);
    k.SetCurrencyID(Currency);
    k.SetDat(day(Day));
    k.SetKurs(Kurs);
    k.SetKoef(1);
    k.Save();
}

TObjectID MoneyTest::debt(TTypeDK Side, double Amount, TObjectID Org, TObjectID Currency, TObjectID Contract,
                          TObjectID Parent, int Day)
{
    TpdMoneyControl r(session);
    r.SetCurrencyId(Currency ? Currency : rub);
    r.SetCourse(0);
    r.SetTypeDKFull(TypeDKToInt(Side));
    // The sign is the caller's: unlike in invoiceDebt, Amount is passed on as given and not turned
    // by Side. NumDoc takes its size without the sign.
    r.SetPsumAccount(Amount);
    r.SetOrgID(Org);
    r.SetContractId(Contract);
    r.SetParentID(Parent);
    r.SetDatInvoice(day(Day));
    r.SetNumDoc(QStringLiteral("С-%1").arg(qAbs(Amount)));
    r.Save();
    return r.GetID();
}

TObjectID MoneyTest::pay(TObjectID Record, double In, double Out, int Day, double Seen)
{
    std::unique_ptr<TpdMoneyControl> r(record(Record));
    TpdFinMoneyDoc doc(session);
    doc.SetCurrencyId(r->CurrencyId());
    doc.SetDat(day(Day));
    doc.SetDatWire(day(Day));
    doc.SetOrgId(r->OrgID());
    doc.SetNum(Day);
    auto *line = static_cast<TpdFinMoneyDocContract *>(doc.MoneyDocContractList()->New());
    line->SetMoneyControlId(Record);
    line->SetPsumMoneyControlIn(Seen);
    line->SetPsumIn(In);
    line->SetPsumOut(Out);
    // Saving the document saves its line too, so the line's identifier is read only after this.
    doc.Save();
    return line->GetID();
}

TObjectID MoneyTest::process(const QString &Kod, TObjectID TaskID)
{
    TpdFinProcessIn p(session);
    p.SetKod(Kod);
    p.SetName(QStringLiteral("Процесс ") + Kod);
    p.SetTaskID(TaskID);
    p.Save();
    return p.GetID();
}

// The caller owns the returned object.
TpdFinTestInvoice *MoneyTest::invoice(TObjectID Org, TObjectID Process)
{
    auto *d = new TpdFinTestInvoice(session);
    d->SetFlowProcessInID(Process);
    d->SetProcessStatusID(TpdFlowDoc::psInWork);
    d->SetOrgId(Org);
    d->SetCurrencyId(rub);
    d->SetDat(day(1));
    d->SetNum(7);
    d->Save();
    return d;
}

QVariant MoneyTest::value(const QString &Sql)
{
    std::unique_ptr<QSqlQuery> q(session->CreateQuery());
    session->ExecSQL(q.get(), Sql, nullptr, nullptr);
    const QVariant v = q->isValid() ? q->value(0) : QVariant();
    session->ReleaseQuery(q.release());
    return v;
}

std::unique_ptr<TpdMoneyControl> MoneyTest::record(TObjectID ID)
{
    // Without clearing the cache, the load could return a copy from before a database trigger
    // changed the balance.
    session->ClearCache();
    return std::unique_ptr<TpdMoneyControl>(TPDObject::CreateById<TpdMoneyControl>(session, ID));
}

} // namespace finfx
