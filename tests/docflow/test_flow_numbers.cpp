// Document numbers on a real database: the process's numerator hands out the
// next number and takes back only its last; a number must be unique among
// the documents of every process sharing the numerator within its period.
#include "flow_doc_fixture.h"

using namespace flowfx;

namespace {

class FlowNumbers : public DocTest
{
protected:
    static qint64 counter(const QString &Name)
    {
        return valueOf(QStringLiteral("select fvalue from sequences where name = '%1'").arg(Name)).toLongLong();
    }
    TpdTestDoc *numbered(TpdProcessIn *P, double Num, TDateTime Dat)
    {
        TpdTestDoc *d = newDoc(P, Dat);
        d->SetNum(Num);
        d->Save();
        session->Commit();
        return d;
    }
};

TEST_F(FlowNumbers, TheNumeratorGivesTheNextNumberAndTakesBackOnlyItsLast)
{
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("NUM")));
    std::unique_ptr<TpdTestDoc> first(newDoc(p.get())), second(newDoc(p.get()));
    first->SetNum(first->GetNextNum());
    second->SetNum(second->GetNextNum());
    EXPECT_EQ(first->Num(), 1);
    EXPECT_EQ(second->Num(), 2);
    EXPECT_EQ(counter(QStringLiteral("TEST_SEQ")), 2) << "numbers are taken in a transaction of their own";

    second->ReleaseNum();
    EXPECT_EQ(counter(QStringLiteral("TEST_SEQ")), 1);
    second->SetNum(second->GetNextNum());
    EXPECT_EQ(second->Num(), 2);
    // 1 is no longer the last number given: it is not taken back.
    first->ReleaseNum();
    EXPECT_EQ(counter(QStringLiteral("TEST_SEQ")), 2);

    // Deleting a document gives its number back.
    second->Save();
    second->Delete();
    session->Commit();
    EXPECT_EQ(counter(QStringLiteral("TEST_SEQ")), 1);
    // A number the numerator cannot have given is never taken back.
    first->SetNum(1.5);
    first->ReleaseNum();
    EXPECT_EQ(counter(QStringLiteral("TEST_SEQ")), 1);
}

TEST_F(FlowNumbers, ARunOfNumbersIsTakenAtOnceAfterTheNumbersGivenBefore)
{
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("RUN"), QStringLiteral("TEST_RUN")));
    std::unique_ptr<TpdTestDoc> d(newDoc(p.get()));
    EXPECT_EQ(d->GetNextNum(), 1);
    EXPECT_EQ(d->TakeNumbers(3), QList<double>({2, 3, 4}));
    EXPECT_EQ(counter(QStringLiteral("TEST_RUN")), 4);
    EXPECT_TRUE(d->TakeNumbers(0).isEmpty());
    EXPECT_EQ(d->GetNextNum(), 5);

    // Without a numerator every document gets 1, as one by one.
    p->SetSequenceID(0);
    p->Save();
    session->Commit();
    std::unique_ptr<TpdTestDoc> bare(newDoc(p.get()));
    EXPECT_EQ(bare->TakeNumbers(2), QList<double>({1, 1}));
    EXPECT_EQ(counter(QStringLiteral("TEST_RUN")), 5);
}

TEST_F(FlowNumbers, ANumberIsUniqueAmongTheProcessesOfTheNumeratorWithinItsPeriod)
{
    std::unique_ptr<TpdProcessIn> a(process(QStringLiteral("A"))), b(process(QStringLiteral("B")));
    std::unique_ptr<TpdProcessIn> other(process(QStringLiteral("C"), QStringLiteral("TEST_OTHER")));
    std::unique_ptr<TpdTestDoc> existing(numbered(a.get(), 5, dt::encodeDate(2024, 3, 5)));
    std::unique_ptr<TpdTestDoc> lastYear(numbered(a.get(), 6, dt::encodeDate(2023, 12, 31)));

    const struct
    {
        TpdProcessIn *process;
        QVariant num;
        bool exists;
    } cases[] = {
        {b.get(), 5.0, true},               // another process of the numerator
        {a.get(), 5.0, true},
        {b.get(), QStringLiteral("5"), true}, // a number typed as text
        {b.get(), 7.0, false},
        {b.get(), 6.0, false},              // used only before the numerator's period
        {other.get(), 5.0, false},          // another numerator
    };
    for (const auto &c : cases) {
        std::unique_ptr<TpdTestDoc> d(newDoc(c.process));
        EXPECT_EQ(d->NumExists(c.num), c.exists) << c.process->Kod().toStdString() << " " << c.num.toString().toStdString();
    }
    // The document's own number is no duplicate.
    EXPECT_FALSE(existing->NumExists(5.0));

    std::unique_ptr<TpdTestDoc> d(newDoc(b.get()));
    StatementLog log;
    EXPECT_EQ(errorOf([&] { d->CheckUniqueNum(5.0); }), QStringLiteral("Номер документа должен быть уникален"));
    EXPECT_EQ(log.last(QStringLiteral("sequences_id")),
              QStringLiteral("SELECT * FROM TEST_DOC where flow_process_in_id in  (select id from flow_process_in where  "
                             "sequences_id=%1) and id<>0 and dat between '01.01.2024' and '31.12.2024' and num=:num_value")
                  .arg(a->SequenceID()));
    EXPECT_EQ(errorOf([&] { d->CheckUniqueNum(8.0); }), QString());
}

TEST_F(FlowNumbers, ANumeratorWithoutAnEndOfPeriodKeepsNumbersUniqueFromItsStartOn)
{
    // A numerator that never starts again: its period has a beginning only.
    TpdSequences numerator(session);
    numerator.SetName(QStringLiteral("TEST_FOREVER"));
    numerator.SetDatBeg(dt::encodeDate(2024, 1, 1));
    numerator.Save();
    session->Commit();
    ASSERT_EQ(numerator.DatEnd(), 0);
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("FOREVER"), QStringLiteral("TEST_FOREVER")));
    std::unique_ptr<TpdTestDoc> old(numbered(p.get(), 3, dt::encodeDate(2027, 6, 1)));
    std::unique_ptr<TpdTestDoc> before(numbered(p.get(), 4, dt::encodeDate(2023, 6, 1)));
    std::unique_ptr<TpdTestDoc> d(newDoc(p.get()));
    EXPECT_TRUE(d->NumExists(3.0));
    EXPECT_FALSE(d->NumExists(4.0)) << "a number of the numbering before its start";
}

} // namespace
