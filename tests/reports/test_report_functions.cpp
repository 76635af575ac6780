// The script functions of the reports and of the working context, called
// from scripts as report scripts call them, on the logged-in database.
#include "conventions.h"
#include "flow_functions_report.h"
#include "fs_script.h"
#include "fw_functions.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include "reports_fixture.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_org.h"

using namespace reportsfx;

namespace {

// The value a script leaves in Result.
QVariant run(const QString &Script)
{
    // A script that does not compile throws with the message and position, so the test shows the
    // cause instead of an empty Result. Errors raised while it executes pass through to the
    // caller, which the month 13 check relies on.
    TfsScript s;
    s.setText(Script);
    if (!s.compile())
        throw EVeltraError(s.errorMsg() + QLatin1Char(' ') + s.errorPos());
    s.execute();
    return s.variable(QStringLiteral("Result"));
}

// An unset Result and an empty text look the same here; both come out as an empty string.
QString runText(const QString &Script) { return run(Script).toString(); }

} // namespace

class ReportFunctionsTest : public ReportsTest
{
};

TEST_F(ReportFunctionsTest, FormatSumWritesAmountsWithBlanksBetweenThousandsAndAPoint)
{
    // Comma and point are both read as the decimal mark, and halves round away from zero:
    // -9876543,215 gives .22 and 1234,5 with no decimals gives 1 235. Zero is left blank unless
    // the third argument is True. Text that is no number, including one with both marks, comes
    // back unchanged.
    struct Case
    {
        const char *script;
        const char *result;
    } cases[] = {
        {"Result := FormatSum('1234,5', 2)", "1 234.50"},
        {"Result := FormatSum('1234.5', 2)", "1 234.50"},
        {"Result := FormatSum('-9876543,215', 2)", "-9 876 543.22"},
        {"Result := FormatSum('1234,5', 0)", "1 235"},
        {"Result := FormatSum('0', 2)", ""},
        {"Result := FormatSum('0', 2, True)", "0.00"},
        {"Result := FormatSum('abc', 2)", "abc"},
        {"Result := FormatSum('1,234.5', 2)", "1,234.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(runText(QString::fromUtf8(c.script)), QString::fromUtf8(c.result)) << c.script;
    // The program's separators are as they were.
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
    // FormatFloat still writes a comma, so the point in the amounts above did not come from
    // changing the global settings for good.
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), 1.5), QStringLiteral("1,50"));
}

TEST_F(ReportFunctionsTest, TextAndCalendarFunctions)
{
    // Each part is followed by a line break, the last one too, and the empty part between the two
    // delimiters keeps its own line.
    EXPECT_EQ(runText(QStringLiteral("Result := ParseText('a;;b', ';')")), QStringLiteral("a\r\n\r\nb\r\n"));
    // Only the delimiter's first character counts; without one the text is one line.
    EXPECT_EQ(runText(QStringLiteral("Result := ParseText('a,b;c', ',;')")), QStringLiteral("a\r\nb;c\r\n"));
    EXPECT_EQ(runText(QStringLiteral("Result := ParseText('a;b', '')")), QStringLiteral("a;b\r\n"));
    // The end of a month is its last millisecond, not midnight of the last day; 2024 is a leap
    // year, hence the 29th.
    EXPECT_EQ(runText(QStringLiteral("Result := FormatDateTime('dd.mm.yyyy hh:nn:ss.zzz', EndOfAMonth(2024, 2))")),
              QStringLiteral("29.02.2024 23:59:59.999"));
    EXPECT_EQ(runText(QStringLiteral("Result := FormatDateTime('dd.mm.yyyy hh:nn', StartOfAMonth(2023, 12))")),
              QStringLiteral("01.12.2023 00:00"));
    // Days are counted from 1, so the last day of the leap year 2024 is 366.
    EXPECT_EQ(run(QStringLiteral("Result := DayOfTheYear(EncodeDate(2024, 1, 1))")).toInt(), 1);
    EXPECT_EQ(run(QStringLiteral("Result := DayOfTheYear(EncodeDate(2024, 12, 31))")).toInt(), 366);
    // A month outside the year raises an error out of the script and does not roll over into
    // January.
    EXPECT_FALSE(errorOf([] { run(QStringLiteral("Result := StartOfAMonth(2024, 13)")); }).isEmpty());
}

TEST_F(ReportFunctionsTest, AmountsInWordsInACurrency)
{
    std::unique_ptr<TpdCurrency> byn(new TpdCurrency(session));
    byn->SetKod(QStringLiteral("BYN"));
    byn->SetName(QStringLiteral("Белорусский рубль"));
    // Russian needs three forms of a noun after a number: one for 1 and 21, one for 2 to 4, one
    // for 5 and more. The same three follow for the hundredth part.
    byn->SetInword1(QStringLiteral("рубль"));
    byn->SetInword3(QStringLiteral("рубля"));
    byn->SetInword5(QStringLiteral("рублей"));
    byn->SetInword1_100(QStringLiteral("копейка"));
    byn->SetInword3_100(QStringLiteral("копейки"));
    byn->SetInword5_100(QStringLiteral("копеек"));
    byn->SetRoundTo(2);
    // The currency must be saved before its ID is read below, as the scripts refer to it by that
    // ID alone.
    byn->Save();
    session->Commit();
    const QString id = QString::number(byn->GetID());
    EXPECT_EQ(runText(QStringLiteral("Result := PSumToTextCurrency(21.05, %1, False, False, ' ')").arg(id)),
              byn->PSumToText(21.05, false, false, QStringLiteral(" ")));
    // The comparison above would also pass if both sides were empty, so the wording is checked
    // too. 21 takes the singular form, which is not contained in either of the other two.
    EXPECT_TRUE(runText(QStringLiteral("Result := PSumToTextCurrency(21.05, %1, False, False, ' ')").arg(id))
                    .contains(QStringLiteral("рубль")));
    // The whole amount in words, without the currency's words.
    EXPECT_EQ(runText(QStringLiteral("Result := IntToText(125.9, %1)").arg(id)), NumToWords(false, 125));
    EXPECT_TRUE(NumToWords(false, 125).contains(QStringLiteral("двадцать пять"), Qt::CaseInsensitive));
    // With currency ID 0 the result is empty, although the amount itself could be written in
    // words.
    EXPECT_EQ(runText(QStringLiteral("Result := IntToText(125, 0)")), QString());
    // A currency that is not stored gives the words of an empty currency.
    EXPECT_EQ(runText(QStringLiteral("Result := PSumToTextCurrency(3, 999999, False, False, ' ')")),
              TpdCurrency(session).PSumToText(3, false, false, QStringLiteral(" ")));
}

TEST_F(ReportFunctionsTest, GetConstReadsTheUsersOwnValueOrTheCommonOne)
{
    // The common value is stored first, while the user has none. The second argument True lets
    // GetConst fall back to it; without that argument the answer is empty.
    StoreConstValue(QStringLiteral("REPORT_TEST_CONST"), QStringLiteral("общее"));
    EXPECT_EQ(runText(QStringLiteral("Result := GetConst('REPORT_TEST_CONST', True)")), QStringLiteral("общее"));
    EXPECT_EQ(runText(QStringLiteral("Result := GetConst('REPORT_TEST_CONST')")), QString());
    SetUserConstValue(QStringLiteral("REPORT_TEST_CONST"), QStringLiteral("своё"));
    EXPECT_EQ(runText(QStringLiteral("Result := GetConst('REPORT_TEST_CONST')")), QStringLiteral("своё"));
    // The user's own value wins even where the common one is allowed.
    EXPECT_EQ(runText(QStringLiteral("Result := GetConst('REPORT_TEST_CONST', True)")), QStringLiteral("своё"));
    // Both constants were written without a commit, so the rollback removes them.
    session->Rollback();
}

TEST_F(ReportFunctionsTest, GetOrgParamReadsAnOpenParameterOfTheOrganisation)
{
    useShippedStore();
    const TObjectID orgID = addOrg(QStringLiteral("ООО \"Ромашка\""), QStringLiteral("R1"));
    // Makes a parameter with its code also as its name and returns the ID, which exists only after
    // Save(). Closed set to 1 marks a parameter that GetOrgParam must pass over.
    const auto param = [&](const QString &Kod, int Closed) {
        std::unique_ptr<TpdOrgParams> p(new TpdOrgParams(session));
        p->SetKod(Kod);
        p->SetNameRus(Kod);
        p->SetFlClose(Closed);
        p->Save();
        return p->GetID();
    };
    const auto value = [&](TObjectID Param, const QString &Text) {
        std::unique_ptr<TpdOrgParamsValues> v(new TpdOrgParamsValues(session));
        v->SetOrgID(orgID);
        v->SetOrgParamsID(Param);
        v->SetFvalue(Text);
        v->Save();
    };
    value(param(QStringLiteral("OKPO"), 0), QStringLiteral("O'Brien 123"));
    // The closed parameter does get a value, so the empty answer below comes from the closed flag
    // and not from missing data.
    value(param(QStringLiteral("OLDUNN"), 1), QStringLiteral("999"));
    session->Commit();
    const QString id = QString::number(orgID);
    // The code in any letter case; the value as it is, its quote too.
    EXPECT_EQ(runText(QStringLiteral("Result := GetOrgParam(%1, 'okpo')").arg(id)), QStringLiteral("O'Brien 123"));
    EXPECT_EQ(runText(QStringLiteral("Result := GetOrgParam(%1, 'OLDUNN')").arg(id)), QString());
    EXPECT_EQ(runText(QStringLiteral("Result := GetOrgParam(%1, 'NONE')").arg(id)), QString());
    // A code that tries to be SQL is only a code.
    EXPECT_EQ(runText(QStringLiteral("Result := GetOrgParam(%1, 'x'') or 1=1 or (''a')").arg(id)), QString());
}

TEST_F(ReportFunctionsTest, ContextFunctionsGiveTheValuesOfTheMomentTheScriptRuns)
{
    // Without a work period the far past; without a responsible person "0".
    SetWorkPeriod(0, 0);
    // The expected text comes from the session's own formatting of day -700000, so the test does
    // not depend on how such a date is written.
    EXPECT_EQ(runText(QStringLiteral("Result := DateWPeriodBegin")), session->FormatSQLDate(-700000));
    EXPECT_EQ(runText(QStringLiteral("Result := DateWPeriodEnd")), session->FormatSQLDate(-700000));
    EXPECT_EQ(runText(QStringLiteral("Result := CurrentMol")), QStringLiteral("0"));
    EXPECT_EQ(runText(QStringLiteral("Result := CurrentPdr")), QStringLiteral("0"));
    SetDateWork(dt::encodeDate(2025, 3, 10));
    SetWorkPeriod(dt::encodeDate(2025, 3, 1), dt::encodeDate(2025, 3, 31));
    // Names in any letter case.
    EXPECT_EQ(runText(QStringLiteral("Result := datework")), QStringLiteral("10.03.2025"));
    // Joining the two with a plus sign also shows that the functions return text and not date
    // numbers.
    EXPECT_EQ(runText(QStringLiteral("Result := DATEWPERIODBEGIN + '-' + DateWPeriodEnd")),
              QStringLiteral("01.03.2025-31.03.2025"));
    // The work date changes between two scripts, and the second must see the new one; a value
    // remembered from the first call would fail here.
    SetDateWork(dt::encodeDate(2025, 4, 1));
    EXPECT_EQ(runText(QStringLiteral("Result := DateWork")), QStringLiteral("01.04.2025"));
    const TObjectID orgID = addOrg(QStringLiteral("Своя"), QStringLiteral("OWN"));
    // The organisation is read back by its ID and stays alive in own until the test ends, past the
    // scripts that ask for it.
    std::unique_ptr<TpdOrg> own(TPDObject::CreateById<TpdOrg>(session, orgID));
    SetCurrentOrg(session, own.get());
    SetBaseCurrencyID(77);
    EXPECT_EQ(runText(QStringLiteral("Result := CurrentOrg")), QString::number(orgID));
    EXPECT_EQ(runText(QStringLiteral("Result := BaseCurrencyID")), QStringLiteral("77"));
    // Drops whatever this test wrote and did not commit.
    session->Rollback();
}
