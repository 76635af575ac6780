/*
 * Builds the rental tables on top of the finance database and fills them with the records the
 * rental tests start from. The suite set-up registers the rental classes and creates their tables
 * once; each test then runs between two wipes, one before the base set-up and one before the base
 * tear-down. The makers write through the mapped classes on the shared session, and most hand back
 * the id that the next maker needs, so a building comes before its rooms and a unit before its
 * service. They leave the commit to the test, except for rentProcess, which commits.
 */
#include "rental_fixture.h"
#include "fin_pd_process_in.h"
#include "flow_pd_task.h"
#include "jkk_pd_costs_doc.h"
#include "rental_register.h"
#include "sprstd_pd_sequences.h"

namespace rentfx {

QList<const QMetaObject *> rentalClasses()
{
    return {&TpdJkkBuilding::staticMetaObject,        &TpdJkkRoom::staticMetaObject,
            &TpdJkkObjectRent::staticMetaObject,      &TpdJkkServiceRabot::staticMetaObject,
            &TpdJkkContractDoc::staticMetaObject,     &TpdJkkContractLine::staticMetaObject,
            &TpdJkkServiceContract::staticMetaObject, &TpdJkkGeneratorAccRentDoc::staticMetaObject,
            &TpdJkkAccountRentDoc::staticMetaObject,  &TpdJkkAccountRentLine::staticMetaObject,
            &TpdJkkCostsDoc::staticMetaObject,        &TpdJkkCostsLine::staticMetaObject,
            &TpdJkkAccountCostsDoc::staticMetaObject, &TpdJkkAccountCostsLine::staticMetaObject};
}

void createRentalTables(TSDSession *Session)
{
    // The registration is repeated here so that the function can also be called by a program that
    // does not go through SetUpTestSuite.
    registerRentalModule();
    testfx::createMapperTables(Session, rentalClasses(), false);
    Session->Commit();
}

void RentalTest::SetUpTestSuite()
{
    registerRentalModule();
    makeFinanceDatabase({{QStringLiteral("rental"), createRentalTables}});
}

void RentalTest::wipeRental(TSDSession *Session)
{
    // The order matters: lines go before their documents, and rooms, purposes and buildings go
    // last because contracts refer to them. A new rental table has to be added here as well as to
    // rentalClasses(), or its rows live on into the next test.
    for (const char *t : {"jkk_account_costs_line", "jkk_account_costs_doc", "jkk_costs_line", "jkk_costs_doc",
                          "jkk_account_rent_line", "jkk_account_rent_doc", "jkk_generator_acc_rent_doc",
                          "jkk_service_contract", "jkk_contract_line", "jkk_contract_doc", "jkk_service_rabot",
                          "jkk_room", "jkk_object_rent", "jkk_building"}) {
        std::unique_ptr<QSqlQuery> q(Session->CreateQuery());
        Session->ExecSQL(q.get(), QStringLiteral("delete from ") + QLatin1String(t), nullptr, nullptr);
        // If ExecSQL throws, the unique_ptr frees the query. Otherwise release() gives the pointer
        // up to the session, so that it is not freed twice.
        Session->ReleaseQuery(q.release());
    }
    Session->Commit();
}

void RentalTest::SetUp()
{
    {
        // The wipe runs on a session of its own, which is gone at the end of the block, before the
        // base set-up begins.
        std::unique_ptr<TSDSession> s(open());
        wipeRental(s.get());
    }
    MoneyTest::SetUp();
}

void RentalTest::TearDown()
{
    if (session) {
        // wipeRental ends with a commit. Without the rollback first, that commit would also store
        // whatever the test had left unfinished in other tables.
        session->Rollback();
        wipeRental(session);
    }
    MoneyTest::TearDown();
}

TObjectID RentalTest::building(const QString &Adress, double Koef)
{
    TpdJkkBuilding b(session);
    // The code is the first 20 characters of the address, so addresses that differ only later get
    // the same code.
    b.SetKod(Adress.left(20));
    b.SetAdress(Adress);
    b.SetKoefBuilding(Koef);
    b.Save();
    return b.GetID();
}

TObjectID RentalTest::room(TObjectID Building, const QString &Num, double NormSpace)
{
    TpdJkkRoom r(session);
    r.SetNum(Num);
    r.SetNormSpace(NormSpace);
    r.SetJkkBuildingId(Building);
    r.Save();
    return r.GetID();
}

TObjectID RentalTest::purpose(const QString &Name, double Cost1m2, TObjectID Currency)
{
    TpdJkkObjectRent p(session);
    p.SetKod(Name.left(20));
    p.SetName(Name);
    p.SetCurrencyId(Currency);
    p.SetCost1m2(Cost1m2);
    p.Save();
    return p.GetID();
}

TpdJkkContractDoc *RentalTest::rentContract(TObjectID Org, TObjectID Building, TDateTime Beg, TDateTime End,
                                            const QList<QPair<TObjectID, TObjectID>> &Lines)
{
    auto *c = new TpdJkkContractDoc(session);
    c->SetProcessStatusID(TpdFlowDoc::psInWork);
    // The number is the count of stored contracts plus one: 1 for the first, 2 for the second. It
    // can repeat after a delete: with 1, 2 and 3 stored and 1 deleted, the next is 3 again.
    c->SetNum(count(QStringLiteral("jkk_contract_doc")) + 1);
    c->SetDat(Beg);
    c->SetOrgId(Org);
    c->SetDatBeg(Beg);
    c->SetDatEnd(End);
    c->SetCurrencyId(rub);
    c->SetJkkBuildingId(Building);
    for (const auto &l : Lines) {
        auto *line = static_cast<TpdJkkContractLine *>(c->Lines()->New());
        line->SetJkkRoomId(l.first);
        line->SetJkkObjectRentId(l.second);
    }
    // The totals are taken from the lines, so they come after the loop. The finance contract
    // carries the total, so it is synchronised after them, and the save comes last to store the
    // contract with its link.
    c->RecalcTotals();
    c->SyncFinContract();
    c->Save();
    return c;
}

TObjectID RentalTest::unit(const QString &NameShort)
{
    TpdEDIZ u(session);
    u.SetNameShort(NameShort);
    u.SetNameFull(NameShort);
    u.SetRoundTo(3);
    u.Save();
    return u.GetID();
}

TObjectID RentalTest::service(const QString &Name, TObjectID Unit)
{
    TpdRaboty r(session);
    // The code is cut to 10 characters; "Контейнеры" just fits.
    r.SetKod(Name.left(10));
    r.SetName(Name);
    r.SetEDIZID(Unit);
    r.Save();
    return r.GetID();
}

void RentalTest::offer(TObjectID Building, TObjectID Service)
{
    TpdJkkServiceRabot s(session);
    s.SetJkkBuildingId(Building);
    s.SetFinRabotyId(Service);
    s.Save();
}

void RentalTest::take(TpdJkkContractDoc *C, TObjectID Service, double Quantity)
{
    // The service row is created in the contract's own list and stored by saving the contract.
    // Totals and finance contract are not brought up to date here.
    TpdJkkServiceContract *s = C->LinesRaboty()->New();
    s->SetFinRabotyId(Service);
    s->SetQuantity(Quantity);
    C->Save();
}

TObjectID RentalTest::rentProcess()
{
    TpdSequences numerator(session);
    // An existing numerator is reused. A new one covers 1 January to 31 December 2024, the year
    // date() takes by default.
    if (!numerator.LoadByKodValue(QStringLiteral("JKK_RENT"))) {
        numerator.SetName(QStringLiteral("JKK_RENT"));
        numerator.TypeObject()->SetValueIndex(TpdSequences::ptYear);
        numerator.SetDatBeg(date(1, 1));
        numerator.SetDatEnd(date(31, 12));
        numerator.Save();
    }
    TpdTask task(session);
    task.SetName(QStringLiteral("Аренда"));
    task.Save();
    TpdFinProcessIn p(session);
    p.SetKod(QStringLiteral("JKK_RENT"));
    p.SetName(QStringLiteral("Счета за аренду"));
    p.SetPDSClass(QStringLiteral("TpdJkkAccountRentDoc"));
    p.SetSequenceID(numerator.GetID());
    p.SetTaskID(task.GetID());
    p.Save();
    // The form is written by an SQL update of the process row, so the process has to be saved
    // first.
    dialogOf(p.GetID(), QStringLiteral("TFormJkkAccountRentDocDlg"));
    session->Commit();
    return p.GetID();
}

void RentalTest::dialogOf(TObjectID Process, const QString &Form)
{
    // The invoice dialog belongs to the rental windows, which this program
    // does not load: a process names it as a stored process does.
    exec(QStringLiteral("update flow_process_in set form = '%1' where id = %2").arg(Form).arg(Process));
}

int RentalTest::count(const QString &Table, const QString &Where)
{
    return value(QStringLiteral("select count(*) from ") + Table + QStringLiteral(" where ") + Where).toInt();
}

} // namespace rentfx
