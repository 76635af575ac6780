// Units of measure and their conversions on a real database.
#include "books_fixture.h"
#include "sprstd_pd_ediz.h"

namespace {

// These tests save units of measure and the conversions between them through TpdEDIZ and
// TpdEDIZRecalc, then read the results back through the same classes and with plain SQL. SetUp
// empties both tables before each test, and the helpers unit() and conversion() return the
// identifiers from which a test builds its small graph of units. Refusals are compared by their
// full message text, so rewording a message breaks a test. Plain SQL updates also plant states
// that the classes refuse to save, to show how the classes cope with such rows.
class Units : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite() { makeDatabase({&TpdEDIZ::staticMetaObject, &TpdEDIZRecalc::staticMetaObject}); }

    void SetUp() override
    {
        BooksTest::SetUp();
        // Units refer to each other through their base, so these links are cleared before the rows
        // are deleted; conversions are listed ahead of the units they point to.
        exec(QStringLiteral("update ediz set ed_iz_base_id = null"));
        wipe({"ediz_recalc", "ediz"});
    }

    // A base of 0 means no base unit. The helper saves but does not commit, which is left to the
    // test.
    TObjectID unit(const QString &shortName, const QString &full, TObjectID base = 0)
    {
        TpdEDIZ u(session);
        u.SetNameShort(shortName);
        u.SetNameFull(full);
        u.SetEDIZBaseID(base);
        u.SetRoundTo(3);
        u.Save();
        return u.GetID();
    }

    // The price factor is nom / denom, from the nominator unit to the denominator unit: 1 and 1000
    // turn a price per tonne into a price per kilogram.
    TObjectID conversion(TObjectID from, TObjectID to, double nom, double denom)
    {
        TpdEDIZRecalc r(session);
        r.SetNominatorID(from);
        r.SetDeNominatorID(to);
        r.SetNom(nom);
        r.SetDeNom(denom);
        r.Save();
        return r.GetID();
    }
};

TEST_F(Units, UnitWithItsBaseRoundTrips)
{
    const TObjectID kg = unit(QStringLiteral("кг"), QStringLiteral("килограмм"));
    const TObjectID g = unit(QStringLiteral("г"), QStringLiteral("грамм"), kg);
    session->Commit();
    login(QStringLiteral("Bob"));
    std::unique_ptr<TpdEDIZ> u(TPDObject::CreateById<TpdEDIZ>(session, g));
    EXPECT_EQ(u->NameShort(), QStringLiteral("г"));
    EXPECT_EQ(u->RoundTo(), 3);
    EXPECT_EQ(u->EDIZBaseNameShort(), QStringLiteral("кг"));
    EXPECT_EQ(u->EDIZBaseNameFull(), QStringLiteral("килограмм"));
    TpdEDIZ byKey(session);
    // The key is stored as "кг" but looked up in capitals: the search ignores case, while
    // KodValue() gives back the stored spelling.
    ASSERT_TRUE(byKey.LoadByKodValue(QStringLiteral("КГ")));
    EXPECT_EQ(byKey.GetID(), kg);
    EXPECT_EQ(byKey.KodValue().toString(), QStringLiteral("кг"));
}

TEST_F(Units, PriceIsRecalculatedInOneDirectionOnly)
{
    const TObjectID a = unit(QStringLiteral("т"), QStringLiteral("тонна"));
    const TObjectID b = unit(QStringLiteral("кг"), QStringLiteral("килограмм"));
    conversion(a, b, 1, 1000);
    std::unique_ptr<TpdEDIZRecalcList> pair(TpdEDIZRecalcList::CreateByPair(session, a, b));
    ASSERT_EQ(pair->Count(), 1);
    // 500 * 1 / 1000 = 0.5.
    EXPECT_DOUBLE_EQ(pair->Items(0)->RecalcPrice(500), 0.5);
    EXPECT_EQ(pair->Items(0)->NomName(), QStringLiteral("тонна"));
    EXPECT_EQ(pair->Items(0)->DeNomName(), QStringLiteral("килограмм"));
    // The pair is ordered: the row saved for a to b is not found for b to a.
    std::unique_ptr<TpdEDIZRecalcList> reverse(TpdEDIZRecalcList::CreateByPair(session, b, a));
    EXPECT_EQ(reverse->Count(), 0) << "no inversion";

    // Nom compared after rounding to six decimals.
    TpdEDIZRecalc *r = pair->Items(0);
    // 1.0000001 rounds to 1.000000, equal to the loaded value, so the row stays unmodified;
    // 1.00001 still differs after rounding.
    r->SetNom(1.0000001);
    EXPECT_FALSE(r->GetModified());
    r->SetNom(1.00001);
    EXPECT_TRUE(r->GetModified());
}

TEST_F(Units, ZeroDenominatorIsRefusedAndNeverDividedBy)
{
    const TObjectID a = unit(QStringLiteral("т"), QStringLiteral("тонна"));
    const TObjectID b = unit(QStringLiteral("кг"), QStringLiteral("килограмм"));
    const QString refused = QStringLiteral("Знаменатель пересчёта единиц измерения не может быть равен нулю.");
    struct Case
    {
        double denom;
        bool saved;
    };
    // 0.000001 is the smallest positive value that six decimals can hold, so it marks the border
    // between refused and saved.
    const Case cases[] = {
        {0, false},
        {0.0000004, false}, // zero once kept to the column's six decimals
        {0.000001, true},
        {1000, true},
    };
    for (const Case &c : cases) {
        TpdEDIZRecalc r(session);
        r.SetNominatorID(a);
        r.SetDeNominatorID(b);
        r.SetNom(1);
        r.SetDeNom(c.denom);
        // errorOf gives an empty string when the save succeeds. A refused row must also be left
        // without an identifier.
        EXPECT_EQ(errorOf([&] { r.Save(); }), c.saved ? QString() : refused) << c.denom;
        EXPECT_EQ(r.HasID(), c.saved) << c.denom;
    }
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from ediz_recalc where denominator = 0")).toInt(), 0);

    // A row added through the unit's list is refused the same way, and the
    // unit is not saved without it.
    std::unique_ptr<TpdEDIZ> ua(TPDObject::CreateById<TpdEDIZ>(session, a));
    ua->SetNameFull(QStringLiteral("метрическая тонна"));
    // SetDeNom is not called on this row, so its denominator is still zero when the unit is saved.
    TpdEDIZRecalc *n = ua->RecalcList()->New();
    n->SetNominatorID(a);
    n->SetDeNominatorID(b);
    n->SetNom(2);
    EXPECT_EQ(errorOf([&] { ua->Save(); }), refused);
    // Committing after the refusal would make a half-done save permanent, so the old name proves
    // that the rename was not left in the transaction.
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select name_full from ediz where ediz_id = %1").arg(a)).toString(),
              QStringLiteral("тонна"));

    // A zero written by another program stops the recalculation instead of
    // giving an infinite price.
    exec(QStringLiteral("update ediz_recalc set denominator = 0"));
    session->Commit();
    // The list is created after the update so that it loads the zeros. Two rows were saved for
    // this same pair above, hence the check for at least one.
    std::unique_ptr<TpdEDIZRecalcList> pair(TpdEDIZRecalcList::CreateByPair(session, a, b));
    ASSERT_GE(pair->Count(), 1);
    EXPECT_EQ(errorOf([&] { pair->Items(0)->RecalcPrice(500); }),
              QStringLiteral("Цену нельзя пересчитать: знаменатель пересчёта единиц измерения равен нулю."));
}

TEST_F(Units, DeletingAUnitDeletesItsConversions)
{
    const TObjectID a = unit(QStringLiteral("a"), QStringLiteral("A"));
    const TObjectID b = unit(QStringLiteral("b"), QStringLiteral("B"));
    const TObjectID c = unit(QStringLiteral("c"), QStringLiteral("C"));
    // Unit a is the nominator of one conversion and the denominator of another; the third does not
    // touch it and must survive.
    conversion(a, b, 1, 2);
    conversion(c, a, 3, 1);
    const TObjectID kept = conversion(b, c, 1, 5);
    std::unique_ptr<TpdEDIZ> ua(TPDObject::CreateById<TpdEDIZ>(session, a));
    EXPECT_EQ(ua->RecalcList()->Count(), 2) << "either side";
    ua->Delete();
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from ediz")).toInt(), 2);
    // list() joins the identifiers with commas, and joined text does not convert to a number, so
    // the comparison holds only if the kept row is the sole one left.
    EXPECT_EQ(valueOf(QStringLiteral("select list(ed_iz_recalc_id) from ediz_recalc")).toLongLong(), kept);

    // A conversion added through the unit's list is saved with the unit.
    std::unique_ptr<TpdEDIZ> ub(TPDObject::CreateById<TpdEDIZ>(session, b));
    // None of the unit's own fields is set here, so Save() has to reach the list regardless. The
    // total of 2 is the kept conversion plus this one.
    TpdEDIZRecalc *n = ub->RecalcList()->New();
    n->SetNominatorID(b);
    n->SetDeNominatorID(b);
    n->SetNom(1);
    n->SetDeNom(1);
    ub->Save();
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from ediz_recalc")).toInt(), 2);
}

// A unit's base chain may not come back to the unit: such a save is refused,
// and a loop written by another program does not hang the check.
TEST_F(Units, BaseUnitChainThatLoopsIsRefused)
{
    const TObjectID t = unit(QStringLiteral("т"), QStringLiteral("тонна"));
    const TObjectID kg = unit(QStringLiteral("кг"), QStringLiteral("килограмм"), t);
    const TObjectID g = unit(QStringLiteral("г"), QStringLiteral("грамм"), kg);
    const QString refused = QStringLiteral("Единица измерения не может быть базовой для самой себя, в том числе через "
                                           "цепочку базовых единиц.");
    struct Case
    {
        TObjectID unit, base;
        bool saved;
    };
    // The cases share the same rows and run in order. The refused ones leave the chain г, кг, т
    // intact, so {t, g} still walks three steps; {g, t} shortens the chain and has to come after
    // it.
    const Case cases[] = {
        {t, t, false},  // itself
        {t, kg, false}, // two steps
        {t, g, false},  // three steps
        {g, t, true},   // a shorter chain, no loop
        {t, 0, true},   // no base
    };
    for (const Case &c : cases) {
        std::unique_ptr<TpdEDIZ> u(TPDObject::CreateById<TpdEDIZ>(session, c.unit));
        u->SetEDIZBaseID(c.base);
        EXPECT_EQ(errorOf([&] { u->Save(); }), c.saved ? QString() : refused) << c.unit << " " << c.base;
        session->Commit();
        // A missing base reads as 0, the same value that the cases use for it. After a refusal the
        // base from the setup must still be there: none for т, кг for the others.
        EXPECT_EQ(valueOf(QStringLiteral("select coalesce(ed_iz_base_id, 0) from ediz where ediz_id = %1").arg(c.unit))
                      .toLongLong(),
                  c.saved ? c.base : c.unit == t ? 0 : kg)
            << c.unit << " " << c.base;
    }

    // A loop already in the table: a unit outside it saves, one inside is refused.
    exec(QStringLiteral("update ediz set ed_iz_base_id = %1 where ediz_id = %2").arg(kg).arg(t));
    session->Commit();
    // The walk from the new unit goes г, т, кг and back to т: it circles without meeting the new
    // unit, so it has to end by itself and let the save through.
    const TObjectID box = unit(QStringLiteral("ящ"), QStringLiteral("ящик"), g);
    EXPECT_NE(box, 0);
    std::unique_ptr<TpdEDIZ> u(TPDObject::CreateById<TpdEDIZ>(session, kg));
    // Only the name changes, yet the save is refused, because the chain from кг leads through т
    // back to кг.
    u->SetNameFull(QStringLiteral("кило"));
    EXPECT_EQ(errorOf([&] { u->Save(); }), refused);
}

} // namespace
