// Numerators and the small reference books on a real database: period ends,
// period texts and the renewal at start-up.
#include "books_fixture.h"
#include "sprstd_pd_sequences.h"
#include "sprstd_pd_small_books.h"
#include "ui_service.h"
#include <functional>
#include <utility>

namespace {

// Checks numerators, the rows of the sequences table, and a few small reference books against a
// real database. The tests create rows through numerator(), IncSequence or plain setters, commit
// them, and then look at what UpdateSequences, Save or a new load makes of them, often through a
// second session that plays another user. The thread running through most of it is the counter: an
// object reads it, IncSequence moves it meanwhile, and saving the object must not move it back.
// The suite shares one database, so SetUp clears the numerators before a test, and scripted
// answers must stand ready before UpdateSequences asks.
class Numerators : public testfx::BooksTest
{
protected:
    // Runs once for the suite, so the tables and whatever a test commits outlive that test. The
    // couriers, vehicle owners and course tasks refer to organisations and course types, so those
    // classes are in the list too.
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdSequences::staticMetaObject, &TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject,
                      &TpdCountry::staticMetaObject, &TpdCity::staticMetaObject, &TpdOrg::staticMetaObject,
                      &TpdKursType::staticMetaObject,
                      &TpdCurrier::staticMetaObject, &TpdTypeDostavka::staticMetaObject,
                      &TpdObjectPriobretenia::staticMetaObject, &TpdOwnerAuto::staticMetaObject,
                      &TpdCourseTypeTask::staticMetaObject});
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        // Counter rows without a kind stay unless their name starts with N, which spares counters
        // such as the one that hands out identifiers. A new test must therefore name its
        // numerators N-something, or its untyped rows leak into the next test.
        exec(QStringLiteral("delete from sequences where ftype is not null or name like 'N%'"));
        session->Commit();
    }

    // Saves a numerator but does not commit it; a test that wants another session to see it
    // commits afterwards. The default value 41 means that the next number taken is 42, while a
    // restart goes back to the DefVal of 1, so the two outcomes cannot be confused. The caller
    // owns the result.
    TpdSequences *numerator(const QString &name, int kind, TDateTime beg, double val = 41)
    {
        auto *s = new TpdSequences(session);
        s->SetName(name);
        s->SetVal(val);
        s->SetDefVal(1);
        s->SetDatBeg(beg);
        // The kind is an index into Names(), so the pt constants must keep the order of that list.
        // The start date is set before the kind because a kind chosen without a start takes the
        // working date.
        s->TypeObject()->SetName(s->TypeObject()->Names().at(kind));
        s->Save();
        return s;
    }
};

// Works on unsaved objects, since the end and the text follow from the start and the kind alone. A
// month that starts on 10 February 2024 ends on the 29th, as 2024 is a leap year.
TEST_F(Numerators, PeriodEndsAndTexts)
{
    struct Case
    {
        int kind;
        TDateTime beg, end;
        const char *period;
    };
    // The quarter rows tell a calendar quarter from a start plus three months: 15 February must
    // give 31 March, not the middle of May. The last row has a start but no kind, and so has
    // neither an end (0) nor a text.
    const Case cases[] = {
        {TpdSequences::ptDay, dt::encodeDate(2024, 5, 7), dt::encodeDate(2024, 5, 7), "07.05.2024"},
        {TpdSequences::ptMonth, dt::encodeDate(2024, 2, 10), dt::encodeDate(2024, 2, 29), "Февраль"},
        // A quarter ends with its calendar quarter, wherever in it the numerator starts.
        {TpdSequences::ptQuarter, dt::encodeDate(2024, 1, 1), dt::encodeDate(2024, 3, 31), "1-й квартал"},
        {TpdSequences::ptQuarter, dt::encodeDate(2024, 1, 31), dt::encodeDate(2024, 3, 31), "1-й квартал"},
        {TpdSequences::ptQuarter, dt::encodeDate(2024, 2, 15), dt::encodeDate(2024, 3, 31), "1-й квартал"},
        {TpdSequences::ptQuarter, dt::encodeDate(2024, 3, 31), dt::encodeDate(2024, 3, 31), "1-й квартал"},
        {TpdSequences::ptQuarter, dt::encodeDate(2024, 5, 15), dt::encodeDate(2024, 6, 30), "2-й квартал"},
        {TpdSequences::ptQuarter, dt::encodeDate(2024, 10, 1), dt::encodeDate(2024, 12, 31), "4-й квартал"},
        {TpdSequences::ptYear, dt::encodeDate(2024, 5, 15), dt::encodeDate(2024, 12, 31), "2024 год"},
        {TpdSequences::ptNone, dt::encodeDate(2024, 5, 15), 0, ""},
    };
    for (const Case &c : cases) {
        TpdSequences s(session);
        s.SetDatBeg(c.beg);
        s.TypeObject()->SetName(s.TypeObject()->Names().at(c.kind));
        EXPECT_EQ(s.DatEnd(), c.end) << c.period;
        EXPECT_EQ(s.Period(), QString::fromUtf8(c.period));
    }

    // A kind chosen without a start takes the working date.
    ASSERT_TRUE(SetDateWork(dt::encodeDate(2024, 2, 10)));
    // The name is given directly here and no start is set, so 10 February can only come from the
    // working date, and the end is then worked out from it.
    TpdSequences s(session);
    s.TypeObject()->SetName(QStringLiteral("месяц"));
    EXPECT_EQ(s.DatBeg(), dt::encodeDate(2024, 2, 10));
    EXPECT_EQ(s.DatEnd(), dt::encodeDate(2024, 2, 29));
}

// Four numerators meet 2 April 2024. The day, the month and the quarter all ended on 31 March and
// are due; the year runs to 31 December and is left alone.
TEST_F(Numerators, RenewalAcrossAQuarterBoundary)
{
    // Holds 1 January, the start shared by the quarterly and the yearly numerator. The first
    // therefore ends on 31 March and the second on 31 December.
    const TDateTime march = dt::encodeDate(2024, 1, 1);
    std::unique_ptr<TpdSequences> daily(numerator(QStringLiteral("N-день"), TpdSequences::ptDay, dt::encodeDate(2024, 3, 31)));
    std::unique_ptr<TpdSequences> monthly(numerator(QStringLiteral("N-месяц"), TpdSequences::ptMonth, dt::encodeDate(2024, 3, 1)));
    std::unique_ptr<TpdSequences> quarterly(numerator(QStringLiteral("N-квартал"), TpdSequences::ptQuarter, march));
    std::unique_ptr<TpdSequences> yearly(numerator(QStringLiteral("N-год"), TpdSequences::ptYear, march));
    session->Commit();

    ScriptedUi ui;
    // Answers are used in the order of the questions, and those come in name order, so Yes goes to
    // the quarter and No to the month. Renaming a numerator can swap them.
    ui.answers = {UiButton::Yes, UiButton::No}; // quarter: start again; month: go on
    // The half is noon, as the fraction of a TDateTime is the time of day. The new daily start is
    // compared below with the bare date, so the renewal has to drop the time.
    UpdateSequences(session, dt::encodeDate(2024, 4, 2) + 0.5);
    EXPECT_EQ(ui.questions(),
              (QStringList{QStringLiteral("Начать нумерацию N-квартал (Тип - квартал) с 1 / продолжить нумерацию?"),
                           QStringLiteral("Начать нумерацию N-месяц (Тип - месяц) с 1 / продолжить нумерацию?")}))
        << "in name order; the daily one without a question, the yearly one not due";

    login(QStringLiteral("Bob"));
    // Loads a numerator anew by name, so that the checks read stored values and not the four
    // objects made above. It uses EXPECT because a fatal GoogleTest assertion cannot stand in a
    // function that returns a value.
    auto reload = [&](const QString &name) {
        auto *s = new TpdSequences(session);
        EXPECT_TRUE(s->LoadByKodValue(name)) << name.toStdString();
        return std::unique_ptr<TpdSequences>(s);
    };
    // The small n is deliberate input: the name was saved with a capital N, and the lookup must
    // ignore case.
    auto d = reload(QStringLiteral("n-день"));
    EXPECT_EQ(d->Val(), 1.0);
    EXPECT_EQ(d->DatBeg(), dt::encodeDate(2024, 4, 2));
    EXPECT_EQ(d->DatEnd(), dt::encodeDate(2024, 4, 2));
    auto m = reload(QStringLiteral("N-месяц"));
    EXPECT_EQ(m->Val(), 41.0) << "No keeps the value";
    EXPECT_EQ(m->DatBeg(), dt::encodeDate(2024, 4, 1));
    // floor leaves just the date, so an end stored with a time of day on 30 April passes as well.
    EXPECT_EQ(std::floor(m->DatEnd()), dt::encodeDate(2024, 4, 30));
    auto q = reload(QStringLiteral("N-квартал"));
    EXPECT_EQ(q->Val(), 1.0);
    EXPECT_EQ(q->DatBeg(), dt::encodeDate(2024, 4, 1));
    EXPECT_EQ(std::floor(q->DatEnd()), dt::encodeDate(2024, 6, 30)) << "the calendar quarter, not the month";
    EXPECT_EQ(q->Period(), QStringLiteral("2-й квартал"));
    auto y = reload(QStringLiteral("N-год"));
    EXPECT_EQ(y->Val(), 41.0);
    // The yearly numerator keeps both its value of 41 and its start, which shows that a numerator
    // not yet due is not touched.
    EXPECT_EQ(y->DatBeg(), march);

    // In May only the monthly one is due again (and the daily one, without a question).
    ui.clear();
    // The month renewed above ended on 30 April and is due again. The quarter now runs to 30 June
    // and the year to 31 December, so neither may ask.
    UpdateSequences(session, dt::encodeDate(2024, 5, 20));
    EXPECT_EQ(ui.questions(),
              QStringList{QStringLiteral("Начать нумерацию N-месяц (Тип - месяц) с 1 / продолжить нумерацию?")});
}

// Follows one numerator through five dates. Started on 15 February, it is still valid on 31 March,
// is renewed on 1 April up to 30 June, and is next due on 1 July.
TEST_F(Numerators, AQuarterStartedMidQuarterIsRenewedOnceAQuarter)
{
    std::unique_ptr<TpdSequences> q(numerator(QStringLiteral("N-квартал"), TpdSequences::ptQuarter,
                                              dt::encodeDate(2024, 2, 15)));
    session->Commit();
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    struct Day
    {
        TDateTime today;
        int questions;
    };
    // Due when its calendar quarter is over, and then not again until the next one is.
    for (const Day &d : {Day{dt::encodeDate(2024, 3, 31), 0}, Day{dt::encodeDate(2024, 4, 1), 1},
                         Day{dt::encodeDate(2024, 6, 1), 0}, Day{dt::encodeDate(2024, 6, 30), 0},
                         Day{dt::encodeDate(2024, 7, 1), 1}}) {
        ui.clear();
        // Each date works on the row as the dates before it left it, so the dates must stay in
        // rising order. A renewal that counted three months from 15 February would ask on the
        // wrong days.
        UpdateSequences(session, d.today);
        EXPECT_EQ(ui.questions().size(), d.questions) << dt::dateToStr(d.today).toStdString();
    }
}

// Save may write the counter only when SetVal changed it. The test keeps an object open while a
// second session takes numbers, then saves it and looks at the next number handed out.
TEST_F(Numerators, SavingANumeratorNeverWritesBackNumbersOthersTook)
{
    std::unique_ptr<TpdSequences> made(numerator(QStringLiteral("N-счёт"), TpdSequences::ptNone, 0));
    session->Commit();
    std::unique_ptr<TSDSession> other(open());
    // IncSequence adds the step and returns the new value, so the first take on 41 gives 42. The
    // name is in capitals while the row has small letters, and both must mean the same counter.
    auto take = [&] { return other->IncSequence(QStringLiteral("N-СЧЁТ"), 1); };

    // Another user takes numbers while the numerator is open here.
    TpdSequences s(session);
    // From here on the object holds 41. If Save wrote back the whole row, the two takes below
    // would be undone and 42 would be handed out a second time.
    ASSERT_TRUE(s.LoadByKodValue(QStringLiteral("N-счёт")));
    EXPECT_EQ(take(), 42);
    EXPECT_EQ(take(), 43);
    s.SetDefVal(5);
    s.TypeObject()->SetName(QStringLiteral("год"));
    s.Save();
    session->Commit();
    EXPECT_EQ(take(), 44) << "the other fields saved, the counter left as the takes moved it";
    EXPECT_EQ(valueOf(QStringLiteral("select defvalue from sequences where name='N-счёт'")).toInt(), 5);

    // A value the user sets on purpose is written.
    s.SetVal(100);
    s.Save();
    session->Commit();
    EXPECT_EQ(take(), 101);

    // A counter row that documents made (no identifier of its own) gets one
    // without losing the numbers taken meanwhile.
    EXPECT_EQ(other->IncSequence(QStringLiteral("N-ОБЩИЙ"), 1), 1);
    TpdSequences shared(session);
    ASSERT_TRUE(shared.LoadByKodValue(QStringLiteral("N-ОБЩИЙ")));
    EXPECT_EQ(other->IncSequence(QStringLiteral("N-ОБЩИЙ"), 1), 2);
    shared.SetDefVal(1);
    shared.Save();
    session->Commit();
    EXPECT_GT(shared.GetID(), 0);
    EXPECT_EQ(other->IncSequence(QStringLiteral("N-ОБЩИЙ"), 1), 3);

    // A new numerator that starts from 0 hands out 1 first.
    std::unique_ptr<TpdSequences> zero(numerator(QStringLiteral("N-ноль"), TpdSequences::ptNone, 0, 0));
    session->Commit();
    EXPECT_EQ(other->IncSequence(QStringLiteral("N-НОЛЬ"), 1), 1);
    EXPECT_EQ(other->IncSequence(QStringLiteral("N-НОЛЬ"), 1), 2);
}

// Runs Meanwhile at the first question, as another user's work that falls
// between reading the numerators and saving them.
class InterruptedUi : public ScriptedUi
{
public:
    std::function<void()> meanwhile;
    UiButton ask(const UiQuestion &q) override
    {
        // The callback is taken out of the member before it runs, so it runs once, and a later
        // question goes straight to the scripted answer.
        if (auto f = std::exchange(meanwhile, nullptr))
            f();
        return ScriptedUi::ask(q);
    }
};

// Numbers are taken at the moment when UpdateSequences has read the row and waits for an answer.
// Whichever button is chosen, it may not write the value it read before the question.
TEST_F(Numerators, RenewalKeepsNumbersOthersTookMeanwhile)
{
    std::unique_ptr<TpdSequences> m(numerator(QStringLiteral("N-месяц"), TpdSequences::ptMonth, dt::encodeDate(2024, 3, 1)));
    session->Commit();
    std::unique_ptr<TSDSession> other(open());
    auto take = [&] { return other->IncSequence(QStringLiteral("N-МЕСЯЦ"), 1); };
    const TDateTime april = dt::encodeDate(2024, 4, 2);

    // "No": the numbering goes on from the numbers taken meanwhile.
    {
        InterruptedUi ui;
        ui.answers = {UiButton::No};
        // The counter goes from 41 to 43 while the question is open. No must move the period on
        // without restoring 41, hence 44 afterwards.
        ui.meanwhile = [&] {
            EXPECT_EQ(take(), 42);
            EXPECT_EQ(take(), 43);
        };
        UpdateSequences(session, april);
        EXPECT_EQ(ui.questions().size(), 1);
    }
    EXPECT_EQ(take(), 44);

    // Two users renew at once and both answer "Yes": the numbering starts
    // again once, and the numbers the first took after it stay taken.
    exec(QStringLiteral("update sequences set dat_end='31.03.2024' where name='N-месяц'"));
    session->Commit();
    {
        InterruptedUi ui;
        ui.answers = {UiButton::Yes};
        ui.meanwhile = [&] {
            ScriptedUi theirs;
            theirs.answers = {UiButton::Yes};
            // The second user finishes a whole renewal inside the first user's question: the
            // counter restarts at 1 and the takes give 2 and 3. The first user's Yes then meets a
            // period already renewed; a second restart would hand out 2 again instead of 4.
            UpdateSequences(other.get(), april);
            EXPECT_EQ(theirs.questions().size(), 1);
            EXPECT_EQ(take(), 2);
            EXPECT_EQ(take(), 3);
        };
        UpdateSequences(session, april);
        EXPECT_EQ(ui.questions().size(), 1);
    }
    EXPECT_EQ(take(), 4);
    EXPECT_EQ(valueOf(QStringLiteral("select dat_beg from sequences where name='N-месяц'")).toDate(), QDate(2024, 4, 1));
}

TEST_F(Numerators, AFailedReadOfANumeratorRaises)
{
    // A column computed from the owner that the engine cannot convert for
    // one numerator: finding it by name reports the error, not "no such numerator".
    std::unique_ptr<TpdSequences> made(numerator(QStringLiteral("N-сломан"), TpdSequences::ptNone, 0));
    session->Commit();
    // The cast fails just for the row with this name, because its owner is text and not a number;
    // other rows give 0. The table stays readable except where the test wants an error.
    session->ExecDDL(QStringLiteral("alter table sequences add owner_number computed by "
                                    "(iif(name='N-сломан', cast(owner as integer), 0))"));
    TpdSequences s(session);
    // Starts as true and keeps that value if the load raises, so a 0 in the failure message tells
    // that the load quietly answered "not found".
    bool found = true;
    const QString error = errorOf([&] { found = s.LoadByKodValue(QStringLiteral("N-сломан")); });
    // The failed read is ended and the column dropped before the result is checked, because later
    // tests use the same table.
    session->Rollback();
    session->ExecDDL(QStringLiteral("alter table sequences drop owner_number"));
    EXPECT_TRUE(error.contains(QLatin1String("conversion error"))) << error.toStdString() << " found " << found;
}

TEST_F(Numerators, CounterRowsOfTheSessionStayApart)
{
    // Counters made by documents share the identifier -1: renewing one of
    // them must leave the others, the identifier counter among them.
    session->IncSequence(QStringLiteral("N-ПЕРВЫЙ"), 5);
    session->IncSequence(QStringLiteral("N-ВТОРОЙ"), 7);
    session->Commit();
    const QVariant before = valueOf(QStringLiteral("select fvalue from sequences where name='N-ВТОРОЙ'"));
    TpdSequences s(session);
    ASSERT_TRUE(s.LoadByKodValue(QStringLiteral("n-первый")));
    s.SetDefVal(1);
    s.TypeObject()->SetName(QStringLiteral("день"));
    // An update that picked its row by the identifier -1 alone would change both counters, giving
    // the second one this kind and this value.
    s.Save();
    session->Commit();
    EXPECT_GT(s.GetID(), 0) << "the row got an identifier of its own";
    EXPECT_EQ(valueOf(QStringLiteral("select fvalue from sequences where name='N-ВТОРОЙ'")), before);
    // Still one row under this name: the save changed the existing counter and did not insert a
    // numerator beside it.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from sequences where upper(name)='N-ПЕРВЫЙ'")).toInt(), 1);
    EXPECT_TRUE(valueOf(QStringLiteral("select ftype from sequences where name='N-ВТОРОЙ'")).isNull());
    EXPECT_EQ(session->IncSequence(QStringLiteral("N-ПЕРВЫЙ"), 1), s.Val() + 1) << "documents go on counting it";
}

TEST_F(Numerators, SmallBooksRoundTrip)
{
    // Both organisations and the course type are saved before the books that refer to them,
    // because their identifiers are copied by GetID further down.
    TpdOrg org(session), receiver(session);
    org.SetName(QStringLiteral("Перевозчик"));
    org.Save();
    receiver.SetName(QStringLiteral("Получатель"));
    receiver.Save();
    TpdKursType kursType(session);
    kursType.SetName(QStringLiteral("Биржевой"));
    kursType.Save();
    TpdTypeDostavka t(session);
    t.SetName(QStringLiteral("Самовывоз"));
    t.SetKod(QStringLiteral("sv"));
    t.Save();
    TpdCurrier c(session);
    c.SetNum(QStringLiteral("А123ВС"));
    c.SetAuto(QStringLiteral("ГАЗель"));
    c.SetOrgId(org.GetID());
    c.Save();
    TpdObjectPriobretenia p(session);
    p.SetKod(QStringLiteral("01"));
    p.SetName(QStringLiteral("Для перепродажи"));
    p.Save();
    TpdOwnerAuto o(session);
    o.SetAutomobile(QStringLiteral("МАЗ"));
    o.SetOrgPoluhId(receiver.GetID());
    o.Save();
    TpdCourseTypeTask k(session);
    k.SetTask(QStringLiteral("Продажа валюты"));
    k.TypeOper()->SetValueIndex(2);
    k.SetKursTypeId(kursType.GetID());
    k.Save();
    session->Commit();

    login(QStringLiteral("Bob"));
    TpdTypeDostavka t2(session);
    // The code was saved as "sv"; finding it as "SV" shows that the lookup by code ignores case.
    ASSERT_TRUE(t2.LoadByKodValue(QStringLiteral("SV")));
    EXPECT_EQ(t2.Name(), QStringLiteral("Самовывоз"));
    std::unique_ptr<TpdCurrier> c2(TPDObject::CreateById<TpdCurrier>(session, c.GetID()));
    EXPECT_EQ(c2->Num(), QStringLiteral("А123ВС"));
    EXPECT_EQ(c2->Auto(), QStringLiteral("ГАЗель"));
    // Organisation names are stored in capitals, so "Перевозчик" comes back as "ПЕРЕВОЗЧИК",
    // whereas the names of the other books here keep their case.
    EXPECT_EQ(c2->Org()->Name(), QStringLiteral("ПЕРЕВОЗЧИК"));
    std::unique_ptr<TpdObjectPriobretenia> p2(TPDObject::CreateById<TpdObjectPriobretenia>(session, p.GetID()));
    EXPECT_EQ(p2->Name(), QStringLiteral("Для перепродажи"));
    std::unique_ptr<TpdOwnerAuto> o2(TPDObject::CreateById<TpdOwnerAuto>(session, o.GetID()));
    EXPECT_EQ(o2->Automobile(), QStringLiteral("МАЗ"));
    EXPECT_EQ(o2->OrgPoluh()->Name(), QStringLiteral("ПОЛУЧАТЕЛЬ"));
    std::unique_ptr<TpdCourseTypeTask> k2(TPDObject::CreateById<TpdCourseTypeTask>(session, k.GetID()));
    // Index 2, set before the save, reads back as this name. Reordering the operation kinds would
    // break the match.
    EXPECT_EQ(k2->TypeOper()->Name(), QStringLiteral("обмен"));
    EXPECT_EQ(k2->KursType()->Name(), QStringLiteral("Биржевой"));
}

} // namespace
