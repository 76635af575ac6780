// Pro-forma invoices on Firebird: the validity end, the bank accounts that
// follow the currency and the payer, lines priced from the service prices
// in the line's unit, the copy, and the pro-formas on the balance.
#include "error_of.h"
#include "fin_money_fixture.h"
#include "fin_pd_proforma.h"
#include "fin_pd_process_in.h"
#include "sprstd_pd_sequences.h"

namespace {

using finfx::MoneyTest;

// Builds pro-formas through the model's setters and checks what those setters change in turn, on
// the object in memory and, where storage matters, on a fresh read from the database. The helpers
// insert reference rows and hand back their IDs; proforma() gives an unsaved document and stored()
// reads a saved one anew. Order counts: currency, client and price type have to be set before the
// values that follow from them are checked.
class Proformas : public MoneyTest
{
protected:
    // Inserts a new process at each call, but looks the numerator up by name first, so a program
    // that runs several tests keeps a single one.
    TObjectID numberedProcess()
    {
        // The numerators outlive the tests of the program.
        TpdSequences numerator(session);
        if (!numerator.LoadByKodValue(QStringLiteral("Проформы"))) {
            numerator.SetName(QStringLiteral("Проформы"));
            numerator.TypeObject()->SetValueIndex(TpdSequences::ptYear);
            numerator.SetDatBeg(dt::encodeDate(2024, 1, 1));
            numerator.SetDatEnd(dt::encodeDate(2024, 12, 31));
            numerator.Save();
        }
        TpdFinProcessIn p(session);
        p.SetKod(QStringLiteral("PF"));
        p.SetName(QStringLiteral("Проформа"));
        p.SetSequenceID(numerator.GetID());
        p.Save();
        return p.GetID();
    }

    std::unique_ptr<TpdFinProforma> proforma(TObjectID Currency = 0)
    {
        auto d = std::make_unique<TpdFinProforma>(session);
        // The process is made on first use and kept, so the pro-formas of one test share it.
        // GoogleTest builds a new fixture object for the next test, where the field is 0 again.
        d->SetFlowProcessInID(m_process ? m_process : (m_process = numberedProcess()));
        d->SetProcessStatusID(TpdFlowDoc::psInWork);
        d->SetCurrencyId(Currency ? Currency : rub);
        d->SetDat(day(10));
        d->SetNum(5);
        return d;
    }

    std::unique_ptr<TpdFinProforma> stored(TObjectID ID)
    {
        // With the cache left full, the read could hand back an object the test has just changed,
        // and a value that was not stored would go unnoticed.
        session->ClearCache();
        return std::unique_ptr<TpdFinProforma>(TPDObject::CreateById<TpdFinProforma>(session, ID));
    }

    TObjectID unit(const QString &Short)
    {
        TpdEDIZ u(session);
        if (!u.LoadByKodValue(Short)) {
            u.SetNameShort(Short);
            u.SetNameFull(Short);
            u.Save();
        }
        return u.GetID();
    }

    TObjectID service(const QString &Kod, TObjectID Unit)
    {
        TpdFinUslugi u(session);
        u.SetKod(Kod);
        u.SetName(QStringLiteral("Услуга ") + Kod);
        u.SetEdIzId(Unit);
        u.Save();
        return u.GetID();
    }

    TObjectID typeCost(const QString &Kod)
    {
        TpdFinTypeCost t(session);
        t.SetKod(Kod);
        t.SetName(QStringLiteral("Цена ") + Kod);
        t.Save();
        return t.GetID();
    }

    // Cost is the price of one of the service's own units. Service, price type and currency
    // together pick the row, and a line in another unit is priced from it by the unit ratio.
    void price(TObjectID Service, TObjectID TypeCost, TObjectID Currency, double Cost)
    {
        TpdFinUslugiCost p(session);
        p.SetUslugiId(Service);
        p.SetTypeCostId(TypeCost);
        p.SetCurrencyId(Currency);
        p.SetCostCur(Cost);
        p.Save();
    }

    TObjectID m_process = 0;
};

TEST_F(Proformas, TheValidityEndIsNeverBeforeTheDate)
{
    std::unique_ptr<TpdFinProforma> d = proforma();
    // The setter itself raises an early date: with the document dated day(10), day(5) becomes
    // day(10) before the save, while day(20) passes unchanged.
    d->SetDatEnd(day(5));
    EXPECT_DOUBLE_EQ(d->DatEnd(), day(10));
    d->SetDatEnd(day(20));
    EXPECT_DOUBLE_EQ(d->DatEnd(), day(20));
    d->Save();
    EXPECT_DOUBLE_EQ(stored(d->GetID())->DatEnd(), day(20));
}

TEST_F(Proformas, BankAccountsFollowTheCurrencyAndThePayer)
{
    const TObjectID ownRub = bankAcc(own, rub, QStringLiteral("1111")), ownUsd = bankAcc(own, usd, QStringLiteral("2222"));
    const TObjectID payer = org(QStringLiteral("P1"), QStringLiteral("Плательщик"));
    const TObjectID payerRub = bankAcc(payer, rub, QStringLiteral("3333"));
    bankAcc(payer, usd, QStringLiteral("4444"));

    TpdPeople contact(session);
    contact.SetSurname(QStringLiteral("Иванов"));
    contact.SetOrgID(payer);
    contact.Save();

    auto d = std::make_unique<TpdFinProforma>(session);
    d->SetCurrencyId(rub);
    EXPECT_EQ(d->BankAccInId(), ownRub);
    // One setter fills a chain: the contact gives the client, the client stands in as payer, and
    // the payer with the rouble currency gives account 3333.
    d->SetPeopleClientId(contact.GetID());
    EXPECT_EQ(d->OrgId(), payer) << "the contact person's organisation is the client";
    EXPECT_EQ(d->OrgPlatId(), payer) << "the client pays when no payer is named";
    EXPECT_EQ(d->BankAccOutId(), payerRub);
    EXPECT_EQ(d->BankAccOutBankAcc(), QStringLiteral("3333"));

    d->SetCurrencyId(usd);
    EXPECT_EQ(d->BankAccInId(), ownUsd);
    // The two sides differ: the own account moves to 2222 by itself, while the payer's is cleared
    // although its dollar account 4444 exists, and waits to be picked by number.
    EXPECT_EQ(d->BankAccOutId(), 0) << "the payer's account is chosen anew";

    d->SetBankAccOutBankAcc(QStringLiteral("4444"));
    EXPECT_EQ(d->BankAccOutBankAcc(), QStringLiteral("4444"));
    EXPECT_THROW(d->SetBankAccOutBankAcc(QStringLiteral("9999")), EAbort);
    EXPECT_EQ(d->BankAccOutBankAcc(), QStringLiteral("4444")) << "an unknown number keeps the account";
    d->SetBankAccOutBankAcc(QString());
    EXPECT_EQ(d->BankAccOutId(), 0);
}

TEST_F(Proformas, ALineTakesTheServicesUnitAndPriceInItsOwnUnit)
{
    const TObjectID piece = unit(QStringLiteral("шт")), pack = unit(QStringLiteral("уп"));
    const TObjectID retail = typeCost(QStringLiteral("R")), bulk = typeCost(QStringLiteral("O")),
                    unpriced = typeCost(QStringLiteral("N"));
    const TObjectID cleaning = service(QStringLiteral("U1"), piece);
    // Three different prices, so the amount on the line shows which row was taken: 99 would mean
    // the wrong price type.
    price(cleaning, retail, rub, 12.5);
    price(cleaning, bulk, rub, 99);
    price(cleaning, retail, usd, 4);
    // The ratio is ten pieces to one pack, which makes the pack price 12.5 * 10 / 1 = 125.
    TpdEDIZRecalc pcs(session);
    pcs.SetNominatorID(pack);
    pcs.SetDeNominatorID(piece);
    pcs.SetNom(10);
    pcs.SetDeNom(1);
    pcs.Save();

    struct Case
    {
        const char *what;
        TObjectID currency, unit;
        double price;
        TObjectID lineUnit;
    };
    // A unit of 0 leaves the choice to the service. The pack case sets the unit before the
    // service, then goes to pieces and back to packs, so 125 has to come out again after both
    // changes.
    for (const Case &c : {Case{"the service's unit and price", rub, 0, 12.5, piece},
                          Case{"a pack of ten", rub, pack, 125, pack},
                          Case{"the price of the pro-forma's currency", usd, 0, 4, piece}}) {
        std::unique_ptr<TpdFinProforma> d = proforma(c.currency);
        d->SetTypeCostId(retail);
        auto *l = static_cast<TpdFinProformaLine *>(d->Lines()->New());
        if (c.unit)
            l->SetEdIzId(c.unit);
        l->SetUslugiId(cleaning);
        if (c.unit) {
            // A unit chosen after the service prices the line in it.
            l->SetEdIzId(piece);
            l->SetEdIzId(c.unit);
        }
        EXPECT_EQ(l->EdIzId(), c.lineUnit) << c.what;
        EXPECT_DOUBLE_EQ(l->Sum()->PCost(), c.price) << c.what;
    }

    std::unique_ptr<TpdFinProforma> d = proforma(rub);
    d->SetTypeCostId(unpriced);
    auto *l = static_cast<TpdFinProformaLine *>(d->Lines()->New());
    // The price goes in before the service, because choosing the service is the step that could
    // overwrite it.
    l->Sum()->SetPCost(3);
    l->SetUslugiId(cleaning);
    EXPECT_DOUBLE_EQ(l->Sum()->PCost(), 3) << "without a price of the price type the line keeps its own";
    d->Save();
    EXPECT_EQ(stored(d->GetID())->TypeCost()->Name(), QStringLiteral("Цена N"));
}

TEST_F(Proformas, ACopyIsInWorkWithANewNumberWithoutDebtRecordAndWithCopiesOfTheLines)
{
    std::unique_ptr<TpdFinProforma> source = proforma();
    source->SetOrgId(buyer);
    source->SetInfo(QStringLiteral("Аренда зала"));
    // The debt matches the lines below with their tax: (1 + 2) * 100 = 300, and 20 % more makes
    // 360.
    source->SetMoneyControlID(debt(tdkDebet, -360, buyer));
    for (double kol : {1.0, 2.0}) {
        auto *l = static_cast<TpdFinProformaLine *>(source->Lines()->New());
        l->SetUslugaInfo(QStringLiteral("Услуга"));
        l->Sum()->SetNds(20);
        l->Sum()->SetKol(kol);
        l->Sum()->SetPCost(100);
    }
    source->Save();
    // Closed after the first save, so that the copy has to come out in work from a closed source.
    source->SetProcessStatusID(TpdFlowDoc::psClosed);
    source->Save();
    session->Commit();

    TpdFinProforma copy(session);
    copy.AssignAsNew(source.get());
    copy.Save();
    session->Commit();

    std::unique_ptr<TpdFinProforma> c = stored(copy.GetID());
    EXPECT_NE(c->GetID(), source->GetID());
    EXPECT_EQ(c->ProcessStatusID(), TpdFlowDoc::psInWork);
    EXPECT_NE(c->Num(), source->Num());
    // The expected number is read from the numerator's counter, since it depends on what ran
    // before. This holds while nothing draws another number after copy.Save().
    EXPECT_DOUBLE_EQ(c->Num(), value(QStringLiteral("select fvalue from sequences where name = 'Проформы'")).toDouble());
    EXPECT_EQ(c->MoneyControlID(), 0);
    EXPECT_EQ(c->Info(), QStringLiteral("Аренда зала"));
    EXPECT_EQ(c->OrgId(), buyer);
    ASSERT_EQ(c->Lines()->Count(), 2);
    std::unique_ptr<TpdFinProforma> read = stored(source->GetID());
    for (int i = 0; i < 2; ++i) {
        auto *from = static_cast<TpdFinProformaLine *>(read->Lines()->Items(i));
        auto *to = static_cast<TpdFinProformaLine *>(c->Lines()->Items(i));
        EXPECT_DOUBLE_EQ(to->Sum()->Kol(), from->Sum()->Kol());
        EXPECT_DOUBLE_EQ(to->Sum()->PCost(), 100);
        EXPECT_DOUBLE_EQ(to->Sum()->PSum(), from->Sum()->PSum());
        EXPECT_DOUBLE_EQ(to->Sum()->PSumNds(), from->Sum()->PSumNds());
        EXPECT_EQ(to->UslugaInfo(), QStringLiteral("Услуга"));
    }
    // Counts rows in the table, because a copy that took over the source's lines instead of
    // duplicating them would leave fewer than two here.
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_proforma_line where fin_proforma_id = %1").arg(source->GetID()))
                  .toInt(),
              2)
        << "the source keeps its lines";
}

TEST_F(Proformas, OnTheBalanceAreThoseWhoseRecordsComeFromNoClosedDocument)
{
    const TObjectID other = org(QStringLiteral("B2"));
    struct Row
    {
        TObjectID org;
        bool byDocument, listed;
    };
    QList<TObjectID> expected;
    // The first row is the one to be listed. The other two differ from it in one condition apiece:
    // a record with an account, or another client.
    for (const Row &r : {Row{buyer, false, true}, Row{buyer, true, false}, Row{other, false, false}}) {
        std::unique_ptr<TpdFinProforma> d = proforma();
        d->SetOrgId(r.org);
        const TObjectID record = debt(tdkDebet, -100, r.org);
        // Filling id_account makes the record count as coming from a document; it is done before
        // the pro-forma is linked and saved.
        if (r.byDocument)
            exec(QStringLiteral("update money_control set id_account = 77 where money_control_id = %1").arg(record));
        d->SetMoneyControlID(record);
        d->Save();
        if (r.listed)
            expected << d->GetID();
    }
    // This one has neither client nor debt record and must stay out of the list as well.
    proforma()->Save();
    std::unique_ptr<TpdFinProformaList> l(TpdFinProformaList::CreateOnBalanceByOrg(session, buyer));
    QList<TObjectID> got;
    for (int i = 0; i < l->Count(); ++i)
        got << l->Items(i)->GetID();
    EXPECT_EQ(got, expected);
}

} // namespace
