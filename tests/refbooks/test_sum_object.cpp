// The line sum calculator: rounding to the line's and the national currency,
// the flow of an edit through price, sum and VAT, and a line saved and loaded
// through its mapper keeping the amounts it was stored with.
#include "books_fixture.h"
#include "fw_sql_object3.h"
#include "sprstd_pd_currency.h"
#include "sprstd_sum_object.h"
#include <vector>

namespace {

// Feeds edits into the sum calculator by property name and compares the amounts that come out.
// Each case is a row of steps applied in order, since a later edit may recompute what an earlier
// one typed, followed by the expected values. Two tests run such tables on a calculator owned by a
// bare record, one without and one with national amounts. The last one puts the calculator into a
// mapped line to see that loading recalculates nothing. Every line takes its currency from a
// static pointer that the fixture sets before each test.
struct Step
{
    const char *Prop; // "Kurs" sets the rate
    double Value;
};

// Qt's setProperty returns false for an undeclared name, so a misspelled step is reported. The
// assertion leaves only this helper; the calling test goes on to its expectations.
void applySteps(TSumObject *Sums, const std::vector<Step> &Steps)
{
    for (const Step &s : Steps) {
        if (qstrcmp(s.Prop, "Kurs") == 0)
            Sums->SetKurs(s.Value);
        else
            ASSERT_TRUE(Sums->setProperty(s.Prop, s.Value)) << s.Prop;
    }
}

void expectValues(const TSumObject *Sums, const std::vector<Step> &Expected)
{
    // EXPECT_DOUBLE_EQ allows for the last bits of a double, so a rounded 30.39 matches the
    // literal however it was reached.
    for (const Step &e : Expected)
        EXPECT_DOUBLE_EQ(Sums->property(e.Prop).toDouble(), e.Value) << e.Prop;
}

// A document line as the document modules keep one: its amounts in the
// calculator, mapped to its own columns through property paths.
class TpdSumTestLine : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(TSumObjectWithNde *Sums READ Sums)
public:
    Q_INVOKABLE explicit TpdSumTestLine(TFWObject *AOwner = nullptr)
        : TPDObject(AOwner), m_sums(new TSumObjectWithNde(this, LineCurrency, LineCurrency, 2.5, false))
    {
    }
    TSumObjectWithNde *Sums() const { return m_sums; }
    // Static because the invokable constructor receives nothing but an owner. It has to be set
    // before a line is made, loaded lines included, as the calculator takes the currency in that
    // constructor.
    static inline TpdCurrency *LineCurrency = nullptr;

private:
    TSumObjectWithNde *m_sums;
};

class TdmSumTestLine : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmSumTestLine(TDMSession *Session) : TSQLObject3(Session)
    {
        // The sums with VAT are not mapped: they follow from the stored sum and VAT.
        for (const char *p : {"Kol", "PCost", "PSum", "Nds", "PSumNds", "PCostNde", "PSumNde", "PSumNdsNde"})
            MapProperty(&TpdSumTestLine::staticMetaObject, QStringLiteral("Sums.") + QLatin1String(p), 6, 18,
                        QString(), QString::fromLatin1(p));
    }
    void GetTableName(QString &Name) const override { Name = QStringLiteral("test_sum_line"); }
};

class SumLines : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        RegisterPDClass<TpdSumTestLine>(QStringLiteral("Строка"));
        // The mapper is registered before makeDatabase, which is given only the meta object of the
        // record class.
        TSQLObjectFactory::Instance()->RegisterClasses<TpdSumTestLine, TdmSumTestLine>();
        makeDatabase({&TpdSumTestLine::staticMetaObject});
    }
    void SetUp() override
    {
        BooksTest::SetUp();
        TpdSumTestLine::LineCurrency = currency(2);
    }

    // A currency with an identifier rounds to Digits decimals; Digits < 0 gives none.
    TpdCurrency *currency(int Digits)
    {
        if (Digits < 0)
            return nullptr;
        auto *c = new TpdCurrency(session);
        c->SetID(100 + Digits);
        c->SetRoundTo(Digits);
        return c;
    }
};

TEST_F(SumLines, EditsFlowThroughPriceSumAndVat)
{
    struct Case
    {
        const char *Name;
        int Digits;
        std::vector<Step> Steps, Expected;
    };
    // Rounding happens at each stage, not at the end: 10.126 becomes 10.13 and three of them make
    // 30.39, not 30.38. In whole units 10.5 becomes 11, two make 22, and 18 percent of that, 3.96,
    // becomes 4.
    const Case cases[] = {
        {"the price is rounded, the sum follows it", 2, {{"Kol", 3}, {"PCost", 10.126}},
         {{"PCost", 10.13}, {"PSum", 30.39}, {"PSumNds", 0}, {"PSumWithNds", 30.39}}},
        {"VAT of a small sum", 2, {{"Nds", 20}, {"PSum", 0.05}}, {{"PSumNds", 0.01}, {"PSumWithNds", 0.06}}},
        {"the rate is cut to six decimals first", 2, {{"Kol", 1}, {"PCost", 100}, {"Nds", 19.9999999}},
         {{"Nds", 20}, {"PSumNds", 20}, {"PSumWithNds", 120}}},
        {"a typed VAT is kept, rounded", 2, {{"Kol", 1}, {"PCost", 10}, {"Nds", 20}, {"PSumNds", 2.345}},
         {{"PSum", 10}, {"PSumNds", 2.35}, {"PSumWithNds", 12.35}}},
        {"a new sum recomputes a typed VAT and keeps the price", 2,
         {{"Kol", 1}, {"PCost", 10}, {"Nds", 20}, {"PSumNds", 2.345}, {"PSum", 20}},
         {{"PCost", 10}, {"Kol", 1}, {"PSum", 20}, {"PSumNds", 4}}},
        {"the sum with VAT is never set", 2, {{"Nds", 10}, {"PSum", 10}, {"PSumWithNds", 99}}, {{"PSumWithNds", 11}}},
        {"without a currency nothing is rounded", -1, {{"Kol", 3}, {"PCost", 10.126}, {"Nds", 20}},
         {{"PCost", 10.126}, {"PSum", 30.378}, {"PSumNds", 6.0756}, {"PSumWithNds", 36.4536}}},
        {"whole units", 0, {{"Kol", 2}, {"PCost", 10.5}, {"Nds", 18}}, {{"PCost", 11}, {"PSum", 22}, {"PSumNds", 4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TPDObject line(session);
        auto *sums = new TSumObject(&line, currency(c.Digits), 1, false);
        applySteps(sums, c.Steps);
        expectValues(sums, c.Expected);
        // The steps touched only the calculator, so the mark shows that it reports edits to its
        // owner.
        EXPECT_TRUE(line.Modified());
    }
}

TEST_F(SumLines, NationalAmountsFollowTheRate)
{
    struct Case
    {
        const char *Name;
        int NdeDigits;
        double Kurs;
        // Tells whether an edit of the price also sets the national price. A new rate sets it
        // either way.
        bool CostFlag;
        std::vector<Step> Steps, Expected;
    };
    // National VAT is taken from the national sum: 0.07 at rate 10 gives 0.7, and 20 percent of it
    // is 0.14, whereas converting the rounded VAT of 0.01 would give 0.10. The national sum comes
    // from the rounded sum: 30.39 at 2.5 is 75.975, stored as 75.98.
    const Case cases[] = {
        {"the national VAT comes from the national sum", 2, 10, false, {{"Nds", 20}, {"PSum", 0.07}},
         {{"PSumNds", 0.01}, {"PSumNde", 0.7}, {"PSumNdsNde", 0.14}, {"PSumWithNdsNde", 0.84}}},
        {"a price without the flag leaves the national price", 2, 2.5, false, {{"Kol", 3}, {"PCost", 10.126}},
         {{"PCostNde", 0}, {"PSumNde", 75.98}}},
        {"a price with the flag gives the national price", 2, 2.5, true, {{"Kol", 3}, {"PCost", 10.126}},
         {{"PCostNde", 25.33}, {"PSumNde", 75.98}}},
        {"a new rate converts price and sum without the flag", 2, 2.5, false,
         {{"Kol", 3}, {"PCost", 10.126}, {"Nds", 20}, {"Kurs", 4}},
         {{"PCostNde", 40.52}, {"PSumNde", 121.56}, {"PSumNdsNde", 24.31}, {"PCost", 10.13}, {"PSum", 30.39}}},
        {"national amounts take the national decimals", 0, 2.5, true, {{"Kol", 1}, {"PCost", 10.13}},
         {{"PCost", 10.13}, {"PCostNde", 25}, {"PSumNde", 25}}},
        {"a typed national VAT is kept, rounded", 2, 2, false, {{"PSum", 10}, {"Nds", 20}, {"PSumNdsNde", 4.444}},
         {{"PSumNde", 20}, {"PSumNdsNde", 4.44}, {"PSumWithNdsNde", 24.44}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TPDObject line(session);
        auto *sums = new TSumObjectWithNde(&line, currency(2), currency(c.NdeDigits), c.Kurs, c.CostFlag);
        applySteps(sums, c.Steps);
        expectValues(sums, c.Expected);
    }
}

TEST_F(SumLines, LoadedLineKeepsItsStoredAmountsUntilEdited)
{
    TpdSumTestLine line(session);
    TSumObjectWithNde *s = line.Sums();
    // The order matters. The sum of 31 is typed after quantity and price, which would give 30, and
    // both VAT amounts come after the sum, which would recompute them.
    applySteps(s, {{"Kol", 3}, {"PCost", 10}, {"Nds", 20}, {"PSum", 31}, {"PSumNds", 9}, {"PSumNdsNde", 16}});
    ASSERT_DOUBLE_EQ(s->PSumNde(), 77.5);
    line.Save();
    session->Commit();

    login(QStringLiteral("Bob"));
    std::unique_ptr<TpdSumTestLine> loaded(TPDObject::CreateById<TpdSumTestLine>(session, line.GetID()));
    // None of the typed amounts agrees with a calculation: 20 percent of 31 is 6.2 and of 77.5 is
    // 15.5. Reading 9 and 16 back proves that loading did not recalculate; 40 is 31 plus 9.
    expectValues(loaded->Sums(), {{"Kol", 3}, {"PCost", 10}, {"PSum", 31}, {"Nds", 20}, {"PSumNds", 9},
                                  {"PSumNde", 77.5}, {"PSumNdsNde", 16}, {"PSumWithNds", 40}});
    EXPECT_FALSE(loaded->Modified());

    loaded->Sums()->SetKol(4);
    EXPECT_TRUE(loaded->Modified());
    // The first edit drops the typed amounts: 4 by 10 is 40 with VAT 8, and at rate 2.5 that is
    // 100 with VAT 20.
    expectValues(loaded->Sums(), {{"PSum", 40}, {"PSumNds", 8}, {"PSumNde", 100}, {"PSumNdsNde", 20}});
}

} // namespace

#include "test_sum_object.moc"
