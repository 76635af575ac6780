// Staff documents and registers on Firebird: powers of attorney and business
// trips filled from the employee's identity document, expense estimates with
// their year, codes and copy into the next year, and the registers of
// finance-document exports that reopen only with an empty export queue.
#include "fin_money_fixture.h"
#include "fin_pd_doc_reestr.h"
#include "fin_pd_dover_doc.h"
#include "fin_pd_smeta.h"
#include "flow_pd_export.h"
#include "sprstd_pd_people.h"
#include "ui_service.h"

namespace {

using finfx::MoneyTest;

// Checks staff documents, expense estimates and export registers by filling them, saving them and
// reading them back. employee() and pdr() store the people and departments that the documents
// point at, and stored() clears the session cache before loading, so what it returns reflects the
// table and not an object still in memory. Direct SQL changes rows behind the objects' backs,
// which shows what a document keeps for itself and what it looks up.
class StaffDocs : public MoneyTest
{
protected:
    // An employee of a department with a passport.
    TObjectID employee(const QString &Passport, TObjectID Pdr = 0)
    {
        TpdPeople p(session);
        p.SetSurname(QStringLiteral("Сидоров"));
        p.SetPassport(Passport);
        p.SetDocType(QStringLiteral("Паспорт"));
        p.SetDocIssue(QStringLiteral("ОВД Центрального района"));
        p.SetDocDat(dt::encodeDate(2010, 2, 1));
        // The person is saved first, because the employee row takes the identifier that this
        // gives.
        p.Save();
        TpdEmployes e(session);
        e.SetPeopleID(p.GetID());
        e.SetPdrID(Pdr);
        e.Save();
        return e.GetID();
    }
    TObjectID pdr(int Num)
    {
        TpdPdr d(session);
        d.SetNum(Num);
        d.SetName(QStringLiteral("Отдел %1").arg(Num));
        d.Save();
        return d.GetID();
    }
    // The caller owns the result. Clearing the cache affects the whole session, not just the
    // object asked for.
    template <class T> std::unique_ptr<T> stored(TObjectID ID)
    {
        session->ClearCache();
        return std::unique_ptr<T>(TPDObject::CreateById<T>(session, ID));
    }
};

// The identity is copied at the moment the employee changes. Setting the same employee again,
// saving and loading all leave the copied or typed text alone.
TEST_F(StaffDocs, ChoosingTheEmployeeFillsTheIdentityAndReadingNeverDoes)
{
    const TObjectID sales = pdr(7);
    const TObjectID first = employee(QStringLiteral("4500 123456"), sales);
    // Made without a department, so a trip given this employee must show 0 there.
    const TObjectID second = employee(QStringLiteral("4600 654321"));

    TpdFinDoverDoc poa(session);
    poa.SetNum(15);
    poa.SetDat(day(1));
    poa.SetMolId(first);
    EXPECT_EQ(poa.PasportNum(), QStringLiteral("4500 123456"));
    // This field receives the kind of document, not a series of digits.
    EXPECT_EQ(poa.PasportSerie(), QStringLiteral("Паспорт"));
    EXPECT_EQ(poa.PasportVydan(), QStringLiteral("ОВД Центрального района"));
    EXPECT_DOUBLE_EQ(poa.PasportDatVyd(), dt::encodeDate(2010, 2, 1));
    auto *l = static_cast<TpdFinDoverLine *>(poa.Lines()->New());
    l->SetNameTmc(QStringLiteral("Бумага"));
    // Seven decimals go in, and six are expected after reading: 2.1234567 comes back as 2.123457.
    l->SetKol(2.1234567);
    poa.Save();

    TpdFinKomandirovkaDoc trip(session);
    trip.SetNum(3);
    trip.SetDat(day(2));
    trip.SetMolId(first);
    // One text is built from four fields of the person: kind, number, issuer and the date as
    // dd.MM.yyyy.
    EXPECT_EQ(trip.InfoDoc(), QStringLiteral("Паспорт №4500 123456, выдан ОВД Центрального района 01.02.2010"));
    EXPECT_EQ(trip.PdrId(), sales);
    trip.Save();

    // Typed over, then the same employee again: nothing changes.
    poa.SetPasportNum(QStringLiteral("исправлено"));
    poa.SetMolId(first);
    trip.SetInfoDoc(QStringLiteral("исправлено"));
    // Emptied rather than changed, to show that the repeated employee does not fill a blank
    // either.
    trip.SetPdrId(0);
    trip.SetMolId(first);
    EXPECT_EQ(poa.PasportNum(), QStringLiteral("исправлено"));
    EXPECT_EQ(trip.InfoDoc(), QStringLiteral("исправлено"));
    EXPECT_EQ(trip.PdrId(), 0);
    poa.Save();
    trip.Save();

    // The person's documents change later: the stored documents keep theirs.
    exec(QStringLiteral("update people set passport = 'новый' where passport = '4500 123456'"));
    session->Commit();
    std::unique_ptr<TpdFinDoverDoc> p = stored<TpdFinDoverDoc>(poa.GetID());
    EXPECT_EQ(p->PasportNum(), QStringLiteral("исправлено"));
    EXPECT_EQ(p->MolId(), first);
    ASSERT_EQ(p->Lines()->Count(), 1);
    auto *line = static_cast<TpdFinDoverLine *>(p->Lines()->Items(0));
    EXPECT_EQ(line->NameTmc(), QStringLiteral("Бумага"));
    EXPECT_DOUBLE_EQ(line->Kol(), 2.123457);
    std::unique_ptr<TpdFinKomandirovkaDoc> t = stored<TpdFinKomandirovkaDoc>(trip.GetID());
    EXPECT_EQ(t->InfoDoc(), QStringLiteral("исправлено"));
    EXPECT_EQ(t->MolId(), first);

    // Another employee brings his own.
    p->SetMolId(second);
    EXPECT_EQ(p->PasportNum(), QStringLiteral("4600 654321"));
    t->SetMolId(second);
    EXPECT_EQ(t->PdrId(), 0);
    EXPECT_TRUE(t->InfoDoc().startsWith(QStringLiteral("Паспорт №4600 654321")));

    // Found by number as typed.
    std::unique_ptr<TpdFinDoverDocList> byNum(new TpdFinDoverDocList(session));
    // The search by number belongs to an interface of the list's data object, hence the cast. It
    // has to be opened first, since LoadFrom() then fills the list from that same data object.
    dynamic_cast<IDMFlowDocDatNum *>(byNum->DMObject(&TpdFinDoverDoc::staticMetaObject))->OpenByNum(QStringLiteral("15"));
    byNum->LoadFrom(&TpdFinDoverDoc::staticMetaObject, byNum->DMObject(&TpdFinDoverDoc::staticMetaObject));
    ASSERT_EQ(byNum->Count(), 1);
    EXPECT_EQ(byNum->Items(0)->GetID(), poa.GetID());
}

TEST_F(StaffDocs, DeletingDocumentsTakesTheirOwnRowsOnly)
{
    const TObjectID e = employee(QStringLiteral("1"));
    TpdFinDoverDoc poa(session);
    poa.SetMolId(e);
    static_cast<TpdFinDoverLine *>(poa.Lines()->New())->SetNameTmc(QStringLiteral("Краска"));
    poa.Save();
    // Two trips with the same employee, dates and order number. A delete that matched on anything
    // but the trip's own identifier would take both.
    TpdFinKomandirovkaDoc kept(session), gone(session);
    for (TpdFinKomandirovkaDoc *d : {&kept, &gone}) {
        d->SetMolId(e);
        d->SetDatBeg(day(3));
        d->SetDatEnd(day(6));
        d->SetPrikazNum(QStringLiteral("12-к"));
        d->Save();
    }
    session->Commit();
    // The temporary owner lives to the end of the statement, so the object still exists while
    // Delete() runs.
    stored<TpdFinKomandirovkaDoc>(gone.GetID())->Delete();
    stored<TpdFinDoverDoc>(poa.GetID())->Delete();
    session->Commit();
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_komandirovka_doc")).toInt(), 1);
    EXPECT_EQ(stored<TpdFinKomandirovkaDoc>(kept.GetID())->PrikazNum(), QStringLiteral("12-к"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_dover_doc")).toInt(), 0);
    // The line of the power of attorney must go with its document.
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_dover_line")).toInt(), 0);
}

TEST_F(StaffDocs, EstimateTakesOnlyYearsThatMakeADate)
{
    // Collects the messages shown to the user. A wrong year is reported that way, and the year
    // stays as it was.
    ScriptedUi ui;
    TpdFinSmeta s(session);
    s.SetYear(2024);
    struct Case
    {
        int year;
        bool taken;
    };
    // Both ends are tried: -1 and 10000 are refused and leave 2024 standing, while 9999 is the
    // last year taken.
    const Case cases[] = {{-1, false}, {10000, false}, {9999, true}, {2025, true}};
    for (const Case &c : cases) {
        const int before = s.Year();
        // Cleared each round, or the message of a refused year would be counted against the next
        // case.
        ui.clear();
        s.SetYear(c.year);
        EXPECT_EQ(s.Year(), c.taken ? c.year : before) << c.year;
        EXPECT_EQ(ui.messages(), c.taken ? QStringList() : QStringList{QStringLiteral("Некорректный год!")}) << c.year;
    }
}

TEST_F(StaffDocs, EstimateCodesSumsAndDuplicates)
{
    const TObjectID rent = article(QStringLiteral("A1"));
    article(QStringLiteral("F1"), 0, true);
    TpdFinSmeta s(session);
    s.SetFinArticleKod(QStringLiteral("a1"));
    EXPECT_EQ(s.FinArticleId(), rent) << "codes are compared in upper case";
    EXPECT_EQ(s.FinArticleName(), QStringLiteral("Статья A1"));
    struct Case
    {
        const char *code;
        bool aborts;
    };
    // The first code belongs to no article made here. F1 does exist, but was created with the flag
    // set and is refused as well. Either way EAbort is thrown and the estimate keeps the article
    // it had.
    for (const Case &c : {Case{"НЕТ", true}, Case{"F1", true}}) {
        bool aborted = false;
        try {
            s.SetFinArticleKod(QString::fromUtf8(c.code));
        } catch (const EAbort &) {
            aborted = true;
        }
        EXPECT_EQ(aborted, c.aborts) << c.code;
        EXPECT_EQ(s.FinArticleId(), rent) << c.code;
    }
    s.SetCurrencyKod(QStringLiteral("USD"));
    EXPECT_EQ(s.CurrencyId(), usd);
    s.SetYear(2024);
    s.SetPSum1(1.1234567);
    EXPECT_DOUBLE_EQ(s.PSum1(), 1.1234567) << "taken exactly";
    s.SetPSum2(2);
    s.SetPSum3(3);
    s.SetPSum4(4);
    // Sum(0) to Sum(3) give the four parts and Sum(4) their total, 1.1234567 + 2 + 3 + 4 =
    // 10.1234567. Index 5 lies past them and gives 0.
    const double sums[] = {1.1234567, 2, 3, 4, 10.1234567, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(s.Sum(i), sums[i]) << i;
    // With this value the stored year total is 1.25 + 2 + 3 + 4 = 10.25.
    s.SetPSum1(1.25);
    // Saving the estimate never writes the books it points at.
    s.FinArticle()->SetName(QStringLiteral("Изменено"));
    s.Save();
    EXPECT_EQ(value(QStringLiteral("select name from fin_article where fin_article_id = %1").arg(rent)).toString(),
              QStringLiteral("Статья A1"));
    std::unique_ptr<TpdFinSmeta> r = stored<TpdFinSmeta>(s.GetID());
    EXPECT_DOUBLE_EQ(r->PSumYear(), 10.25);
    EXPECT_EQ(r->Year(), 2024);
    EXPECT_FALSE(r->Check()) << "its own row";

    // Check() returns true when another stored row has the same article, currency and year. The
    // twin is never saved, and changing its currency alone is enough to end the clash.
    TpdFinSmeta twin(session);
    twin.SetFinArticleId(rent);
    twin.SetCurrencyId(usd);
    twin.SetYear(2024);
    EXPECT_TRUE(twin.Check());
    twin.SetCurrencyId(rub);
    EXPECT_FALSE(twin.Check());
    // An empty code clears the currency, whereas an unknown article code aborts and changes
    // nothing.
    s.SetCurrencyKod(QString());
    EXPECT_EQ(s.CurrencyId(), 0);
}

TEST_F(StaffDocs, EstimatesCopyIntoTheYearAfterTheLatest)
{
    TpdFinSmeta probe(session);
    // With no estimates the latest year is 0, and the copy must not take that for a year to copy
    // from.
    EXPECT_EQ(probe.LastYear(), 0);
    TpdFinSmeta::CopyToNextYear(session);
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_smeta")).toInt(), 0) << "nothing to copy";

    const TObjectID a = article(QStringLiteral("A")), b = article(QStringLiteral("B"));
    // The 2023 row must stay behind, because the copy takes the rows of the latest year alone.
    for (auto [year, art, sum] : {std::tuple{2023, a, 5.0}, std::tuple{2024, a, 10.0}, std::tuple{2024, b, 20.0}}) {
        TpdFinSmeta s(session);
        s.SetYear(year);
        s.SetFinArticleId(art);
        s.SetCurrencyId(rub);
        s.SetPSum3(sum);
        s.Save();
    }
    // The first call copies 2024 into 2025. The second finds 2025 to be the latest and copies it
    // into 2026, so 10 and 20 appear three times and 5 once.
    TpdFinSmeta::CopyToNextYear(session);
    TpdFinSmeta::CopyToNextYear(session);
    session->Commit();
    EXPECT_EQ(probe.LastYear(), 2026);
    // Folds the whole table into one string of year:article:sum, so a missing, extra or misplaced
    // row shows in a single comparison. The inner query fixes the order of the seven rows.
    EXPECT_EQ(value(QStringLiteral("select list(years || ':' || fin_article_id || ':' || cast(p_sum3 as integer), ',')"
                                   " from (select * from fin_smeta order by years, fin_article_id)"))
                  .toString(),
              QStringLiteral("2023:%1:5,2024:%1:10,2024:%2:20,2025:%1:10,2025:%2:20,2026:%1:10,2026:%2:20")
                  .arg(a)
                  .arg(b));
    std::unique_ptr<TpdFinSmetaList> l(TpdFinSmetaList::CreateByYear(session, 2025));
    EXPECT_EQ(l->Count(), 2);
}

TEST_F(StaffDocs, RegisterOfAMonthReopensOnlyWithAnEmptyExportQueue)
{
    TpdFinDocReestr r(session);
    r.SetFlowProcessInID(process(QStringLiteral("REESTR")));
    // The status is set directly and Close() is not called, so the one queue entry this test adds
    // is the one below.
    r.SetProcessStatusID(TpdFlowDoc::psClosed);
    r.SetNum(5);
    r.SetDat(dt::encodeDate(2024, 4, 1));
    r.SetDatBegin(dt::encodeDate(2024, 3, 1));
    r.SetDatEnd(dt::encodeDate(2024, 3, 31));
    r.SetInfo(QStringLiteral("Март"));
    r.Save();
    // The register is dated April but covers March. The month shown is March, while the export
    // description uses the number and the April date.
    EXPECT_EQ(r.Month(), QStringLiteral("Март"));
    EXPECT_EQ(r.Year(), 2024);
    EXPECT_EQ(r.GetExportDescription(), QStringLiteral("№ 5 от 01.04.2024"));

    TpdExport queued(session);
    // Any queued export blocks the reopening, even one that belongs to a different document.
    queued.SetDocID(r.GetID() + 1000); // another document's export
    queued.SetDescription(QStringLiteral("№ 1 от 01.03.2024"));
    queued.Save();
    session->Commit();
    std::unique_ptr<TpdFinDocReestr> closed = stored<TpdFinDocReestr>(r.GetID());
    EXPECT_DOUBLE_EQ(closed->DatEnd(), dt::encodeDate(2024, 3, 31));
    EXPECT_EQ(errorOf([&] { closed->Open(); }),
              QStringLiteral("Очередь на экспорт не пуста. Возобновление работы невозможно."));
    // Drops whatever the failed Open() may have left in the transaction before the stored status
    // is read.
    session->Rollback();
    EXPECT_EQ(stored<TpdFinDocReestr>(r.GetID())->ProcessStatusID(), TpdFlowDoc::psClosed);

    exec(QStringLiteral("delete from flow_export"));
    session->Commit();
    std::unique_ptr<TpdFinDocReestr> again = stored<TpdFinDocReestr>(r.GetID());
    // An empty string from errorOf() means that nothing was thrown.
    EXPECT_EQ(errorOf([&] { again->Open(); }), QString());
    session->Commit();
    EXPECT_EQ(stored<TpdFinDocReestr>(r.GetID())->ProcessStatusID(), TpdFlowDoc::psInWork);
}

} // namespace
