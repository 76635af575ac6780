// The document class chain on a real database: the course that follows the
// date and the currency (a missing rate reported, not taken as 1), the
// totals of the lines in document and national currency, lines that follow
// their document's course and currency, numbers and captions, the queries by
// number and by work period, and the lines deleted with their document.
#include "flow_doc_fixture.h"
#include "refbooks_constants.h"
#include "ui_service.h"

using namespace flowfx;

namespace {

const TDateTime kMarch1 = dt::encodeDate(2024, 3, 1);
const TDateTime kMarch5 = dt::encodeDate(2024, 3, 5);
const TDateTime kMarch10 = dt::encodeDate(2024, 3, 10);

class DocChain : public DocTest
{
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        rub = currency(QStringLiteral("RUB"));
        eur = currency(QStringLiteral("EUR"), 2, {{kMarch5, 2}, {kMarch10, 3}});
        usd = currency(QStringLiteral("USD"), 0, {{kMarch5, 1.5}});
        ASSERT_TRUE(SetCurrencyID(rub));
        ASSERT_TRUE(SetUseReverseCourse(false));
        session->Commit();
        p = process(QStringLiteral("MONEY"));
    }
    // A document in euro of March 5th (course 2) with lines of net sums at 20 %.
    TpdTestDoc *euroDoc(const QList<double> &Sums)
    {
        TpdTestDoc *d = newDoc(p, kMarch5);
        d->SetCurrencyId(eur);
        for (double s : Sums) {
            auto *line = static_cast<TpdTestLine *>(d->Lines()->New());
            line->Sum()->SetNds(20);
            line->Sum()->SetPSum(s);
        }
        return d;
    }
    static QString sums(TpdTestDoc *D)
    {
        return QStringLiteral("%1/%2/%3 %4/%5/%6")
            .arg(D->PSum())
            .arg(D->PSumNds())
            .arg(D->PSumWithNds())
            .arg(D->PSumNde())
            .arg(D->PSumNdsNde())
            .arg(D->PSumWithNdsNde());
    }
    static QString lineSums(TpdTestLine *L)
    {
        TSumObjectWithNde *s = L->Sum();
        return QStringLiteral("%1/%2/%3 %4/%5/%6")
            .arg(s->PSum())
            .arg(s->PSumNds())
            .arg(s->GetPSumWithNds())
            .arg(s->PSumNde())
            .arg(s->PSumNdsNde())
            .arg(s->GetPSumWithNdsNde());
    }
    static TpdTestLine *line(TpdTestDoc *D, int I) { return static_cast<TpdTestLine *>(D->Lines()->Items(I)); }

    TObjectID rub = 0, eur = 0, usd = 0;
    TpdProcessIn *p = nullptr; // the session frees it
};

TEST_F(DocChain, TheCourseFollowsDateAndCurrencyAndAMissingRateIsReported)
{
    ScriptedUi ui;
    std::unique_ptr<TpdTestDoc> d(newDoc(p, kMarch5));
    EXPECT_EQ(d->Course(), 1);
    d->SetCurrencyId(eur);
    EXPECT_EQ(d->Course(), 2);
    d->SetDat(kMarch10);
    EXPECT_EQ(d->Course(), 3);
    EXPECT_TRUE(ui.messages().isEmpty());
    // No rate on the 1st: the user is told, and the course stays.
    d->SetDat(kMarch1);
    EXPECT_EQ(d->Course(), 3);
    EXPECT_EQ(ui.messages(),
              QStringList{QStringLiteral("Не найден курс валюты EUR на 01.03.2024. Курс документа не изменён: 3.")});
    ui.clear();

    // The national currency has the course 1 whatever the date.
    d->SetCurrencyId(rub);
    EXPECT_EQ(d->Course(), 1);
    d->SetDat(kMarch10);
    EXPECT_EQ(d->Course(), 1);
    EXPECT_TRUE(ui.messages().isEmpty());

    // A currency chosen through the object by its code counts as a new currency.
    d->Currency()->SetKod(QStringLiteral("USD"));
    EXPECT_EQ(d->CurrencyId(), usd);
    EXPECT_EQ(d->Course(), 1.5);

    // A stored course is kept as it is when the document is read.
    d->SetCurrencyId(eur);
    d->SetCourse(2.9);
    d->Save();
    session->Commit();
    std::unique_ptr<TpdTestDoc> loaded(TPDObject::CreateById<TpdTestDoc>(session, d->GetID()));
    EXPECT_EQ(loaded->Course(), 2.9);
    EXPECT_EQ(loaded->CurrencyId(), eur);
}

TEST_F(DocChain, TheTotalsAddUpTheLinesInBothCurrenciesAndSurviveAReload)
{
    std::unique_ptr<TpdTestDoc> d(euroDoc({100, 100}));
    EXPECT_EQ(lineSums(line(d.get(), 0)), QStringLiteral("100/20/120 200/40/240"));
    d->CalcSums();
    EXPECT_EQ(sums(d.get()), QStringLiteral("200/40/240 400/80/480"));
    // Quantity and price give the net sum.
    auto *priced = static_cast<TpdTestLine *>(d->Lines()->New());
    priced->Sum()->SetNds(10);
    priced->Sum()->SetPCost(12.345);
    priced->Sum()->SetKol(3);
    EXPECT_EQ(lineSums(priced), QStringLiteral("37.05/3.71/40.76 74.1/7.41/81.51"));
    d->Lines()->DeleteAt(2);
    d->CalcSums();
    EXPECT_EQ(sums(d.get()), QStringLiteral("200/40/240 400/80/480")) << "a line waiting for deletion is not counted";
    d->Save();
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("test_line"), QStringLiteral("test_doc_id = %1").arg(d->GetID())), 2);
    EXPECT_EQ(valueOf(QStringLiteral("select sum(psum_s_nds_nde) from test_line where test_doc_id = %1").arg(d->GetID()))
                  .toDouble(),
              480);

    std::unique_ptr<TpdTestDoc> loaded(TPDObject::CreateById<TpdTestDoc>(session, d->GetID()));
    EXPECT_EQ(sums(loaded.get()), QStringLiteral("200/40/240 400/80/480"));
    ASSERT_EQ(loaded->Lines()->Count(), 2);
    EXPECT_EQ(lineSums(line(loaded.get(), 1)), QStringLiteral("100/20/120 200/40/240"));
    loaded->CalcSums();
    EXPECT_FALSE(loaded->GetModified()) << "the sums read back are the sums computed";
}

TEST_F(DocChain, LinesFollowTheCourseAndTheCurrencyOfTheirDocument)
{
    std::unique_ptr<TpdTestDoc> d(euroDoc({100, 100}));
    // The rate of the 10th: the national amounts of the lines follow.
    d->SetDat(kMarch10);
    EXPECT_EQ(lineSums(line(d.get(), 0)), QStringLiteral("100/20/120 300/60/360"));
    d->CalcSums();
    EXPECT_EQ(sums(d.get()), QStringLiteral("200/40/240 600/120/720"));

    // Another currency: the lines round by it and convert at its course.
    d->SetDat(kMarch5);
    d->SetCurrencyId(usd);
    TpdTestLine *l = line(d.get(), 0);
    l->Sum()->SetPSum(100.456);
    EXPECT_EQ(lineSums(l), QStringLiteral("100/20/120 150/30/180"));
    // A course typed by the user reaches them too.
    d->SetCourse(2.5);
    EXPECT_EQ(lineSums(l), QStringLiteral("100/20/120 250/50/300"));

    // A line's amounts in the document's currency and in national currency.
    double amount = 0, national = 0;
    EXPECT_TRUE(l->SetSumWithWork(amount, national, 10.6));
    EXPECT_EQ(amount, 11);
    EXPECT_EQ(national, 27.5);
}

TEST_F(DocChain, TheReverseCourseDividesTheNationalAmount)
{
    std::unique_ptr<TpdTestDoc> d(euroDoc({100}));
    TpdTestLine *l = line(d.get(), 0);
    const struct
    {
        bool reverse;
        double national;
    } cases[] = {{false, 20}, {true, 5}};
    for (const auto &c : cases) {
        ASSERT_TRUE(SetUseReverseCourse(c.reverse));
        double amount = 0, national = 0;
        l->SetSumWithWork(amount, national, 10);
        EXPECT_EQ(amount, 10);
        EXPECT_EQ(national, c.national) << c.reverse;
    }
}

TEST_F(DocChain, NumbersCaptionsAndTheLinesOfANewDocument)
{
    std::unique_ptr<TpdTestDoc> d(newDoc(p, dt::encodeDate(2014, 3, 5)));
    d->SetNum(7.5);
    EXPECT_EQ(d->NumStr(), QStringLiteral("7,5"));
    d->SetNum(12);
    EXPECT_EQ(d->NumStr(), QStringLiteral("12"));
    EXPECT_EQ(d->GetDocCaption(), QString()) << "a new document has no caption";
    static_cast<TpdTestLine *>(d->Lines()->New())->Sum()->SetPSum(1);
    static_cast<TpdTestLine *>(d->Lines()->New())->Sum()->SetPSum(2);
    d->Save();
    session->Commit();
    EXPECT_EQ(d->GetDocCaption(), QStringLiteral("№ 12 от 05.03.2014"));
    EXPECT_EQ(count(QStringLiteral("test_line"), QStringLiteral("test_doc_id = %1").arg(d->GetID())), 2)
        << "the lines of a new document refer to its row";

    std::unique_ptr<TpdTestDoc> loaded(TPDObject::CreateById<TpdTestDoc>(session, d->GetID()));
    EXPECT_EQ(loaded->Num(), 12);
    EXPECT_EQ(loaded->NumStr(), QString()) << "the number's text is not stored";
    ASSERT_EQ(loaded->Lines()->Count(), 2);
    // A line read on its own finds its document by identifier.
    std::unique_ptr<TpdTestLine> alone(
        TPDObject::CreateById<TpdTestLine>(session, loaded->Lines()->Items(0)->GetID()));
    EXPECT_EQ(alone->DocId(), d->GetID());
    EXPECT_EQ(alone->Doc()->Num(), 12);
    // Read again, it comes from the session's copy of the row, sums and all.
    std::unique_ptr<TpdTestLine> again(TPDObject::CreateById<TpdTestLine>(session, alone->GetID()));
    EXPECT_EQ(again->Sum()->PSum(), alone->Sum()->PSum());
    EXPECT_NE(again->Sum()->PSum(), 0);
}

TEST_F(DocChain, DocumentsAreFoundByTheirNumberBoundAndByTheWorkPeriod)
{
    for (const auto &[num, dat] : {std::pair{12.0, kMarch5}, std::pair{13.0, kMarch10},
                                   std::pair{14.0, dt::encodeDate(2024, 4, 2)}}) {
        std::unique_ptr<TpdTestDoc> d(newDoc(p, dat));
        d->SetNum(num);
        d->Save();
    }
    session->Commit();
    auto byNum = [&](const QString &Value) {
        std::unique_ptr<TpdTestDocList> l(TPDListCreate<TpdTestDocList>::Opened<IDMFlowDocDatNum>(
            session, "IDMFlowDocDatNum", [&](IDMFlowDocDatNum *q) { q->OpenByNum(Value); }));
        return l->Count();
    };
    StatementLog log;
    EXPECT_EQ(byNum(QStringLiteral("13")), 1);
    EXPECT_EQ(byNum(QStringLiteral(" 13,0 ")), 1);
    EXPECT_EQ(log.last(QStringLiteral("num =")), QStringLiteral("SELECT * FROM TEST_DOC where num = :Num"));
    EXPECT_EQ(errorOf([&] { byNum(QStringLiteral("13 or 1=1")); }),
              QStringLiteral("Номер документа должен быть числом: 13 or 1=1"));
    EXPECT_EQ(count(QStringLiteral("test_doc")), 3);

    auto inPeriod = [&] {
        std::unique_ptr<TpdFlowDocDatNumList> l(
            TpdFlowDocDatNumList::CreateInPeriod(session, QStringLiteral("status = 1"), &TpdTestDoc::staticMetaObject));
        QList<double> nums;
        for (int i = 0; i < l->Count(); ++i)
            nums << l->Items(i)->Num();
        std::sort(nums.begin(), nums.end());
        return nums;
    };
    ASSERT_TRUE(SetWorkPeriod(kMarch1, dt::encodeDate(2024, 3, 31)));
    EXPECT_EQ(inPeriod(), (QList<double>{12, 13}));
    EXPECT_EQ(log.last(QStringLiteral("0 = 0")),
              QStringLiteral("SELECT * FROM TEST_DOC where 0 = 0  and Dat >= '01.03.2024' and Dat <= '31.03.2024' and "
                             "status = 1"));
    ASSERT_TRUE(SetWorkPeriod(0, 0));
    EXPECT_EQ(inPeriod(), (QList<double>{12, 13, 14}));
    EXPECT_EQ(log.last(QStringLiteral("0 = 0")), QStringLiteral("SELECT * FROM TEST_DOC where 0 = 0  and status = 1"));
}

TEST_F(DocChain, DeletingADocumentDeletesItsLinesUnlessItKeepsThem)
{
    for (bool keep : {false, true}) {
        std::unique_ptr<TpdTestDoc> d(euroDoc({100, 50}));
        d->SetNum(keep ? 2 : 1);
        d->Save();
        session->Commit();
        const TObjectID id = d->GetID();
        std::unique_ptr<TpdTestDoc> loaded(TPDObject::CreateById<TpdTestDoc>(session, id));
        loaded->KeepLines = keep;
        loaded->Delete();
        session->Commit();
        EXPECT_EQ(count(QStringLiteral("test_doc"), QStringLiteral("id = %1").arg(id)), 0);
        EXPECT_EQ(count(QStringLiteral("test_line"), QStringLiteral("test_doc_id = %1").arg(id)), keep ? 2 : 0) << keep;
    }
}

TEST_F(DocChain, ANewDocumentWhoseLinesFailToSaveStaysNew)
{
    std::unique_ptr<TpdTestDoc> d(euroDoc({100, 50}));
    // A record state that does not exist: the second line's row is refused.
    line(d.get(), 1)->SetConditionID(987654321);
    EXPECT_FALSE(errorOf([&] { d->Save(); }).isEmpty());
    session->Rollback();
    EXPECT_EQ(d->GetID(), 0) << "its row went with the rollback";
    EXPECT_EQ(line(d.get(), 0)->GetID(), 0);
    line(d.get(), 1)->SetConditionID(0);
    d->Save();
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("test_doc"), QStringLiteral("id = %1").arg(d->GetID())), 1);
    EXPECT_EQ(count(QStringLiteral("test_line"), QStringLiteral("test_doc_id = %1").arg(d->GetID())), 2);
}

} // namespace
