// Standard functions that report scripts and scripts from an installation
// use, with ordinary and edge values, under the program's conventions
// (decimal separator ",").
#include "script_test_util.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// One row of a test: script text and the expected text, both UTF-8 literals. In the Functions
// table the first field is a single expression, while the Errors test puts a whole script there.
struct Call
{
    const char *expression;
    const char *result;
};

class Functions : public ::testing::TestWithParam<Call>
{
};

// Places the expression into a one-line script and compares the result as text, so a Boolean is
// expected as "True" and a number in its formatted form. The expression is printed on failure.
TEST_P(Functions, GiveResult)
{
    const Call &c = GetParam();
    EXPECT_EQ(runScript(QStringLiteral("begin Result := %1; end.").arg(QString::fromUtf8(c.expression))),
              QString::fromUtf8(c.result))
        << c.expression;
}

// DaysBetween and MonthsBetween ignore argument order and count whole units: 15 January to 14
// March is 1 month, yet 31 January to 29 February is also 1, as both are month ends. ffFixed with
// precision 4 rounds 1234.5678 to 1235 before adding decimals, and -0.004 loses its sign when it
// rounds to zero. StrToCurr takes a comma or a point and keeps four decimals: 12.3457 + 0.1 =
// 12.4457. In the varArray row, "and" binds tighter than "<>", so the masked type is what is
// compared with 0.
const Call kCalls[] = {
    // days and months between, leap years and month ends
    {"DaysBetween(EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 1))", "29"},
    {"DaysBetween(EncodeDate(2023, 2, 1), EncodeDate(2023, 3, 1))", "28"},
    {"DaysBetween(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 1) + EncodeTime(23, 59, 59, 999))", "0"},
    {"DaysBetween(EncodeDate(2024, 1, 2) + 0.25, EncodeDate(2024, 1, 1) + 0.25)", "1"},
    {"MonthsBetween(EncodeDate(2024, 1, 31), EncodeDate(2024, 2, 29))", "1"},
    {"MonthsBetween(EncodeDate(2024, 2, 1), EncodeDate(2024, 3, 1))", "1"},
    {"MonthsBetween(EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 1))", "1"},
    {"MonthsBetween(EncodeDate(2024, 1, 15), EncodeDate(2024, 3, 14))", "1"},
    {"MonthsBetween(EncodeDate(2024, 3, 31), EncodeDate(2024, 4, 30))", "1"},
    {"MonthsBetween(EncodeDate(2023, 12, 31), EncodeDate(2024, 12, 31))", "12"},
    {"MonthsBetween(EncodeDate(2024, 5, 5), EncodeDate(2024, 5, 5))", "0"},
    {"DateToStr(IncYear(EncodeDate(2024, 2, 29)))", "28.02.2025"},
    {"DateToStr(IncYear(EncodeDate(2024, 2, 29), 4))", "29.02.2028"},
    {"DateToStr(IncYear(EncodeDate(2024, 6, 1), -1))", "01.06.2023"},
    {"DateTimeToStr(DateOf(EncodeDate(2024, 3, 5) + 0.75))", "05.03.2024"},
    {"FormatDateTime('hh:nn', TimeOf(EncodeDate(2024, 3, 5) + 0.75))", "18:00"},
    {"TimeOf(EncodeDate(2024, 3, 5)) = 0", "True"},
    {"DateTimeToStr(StartOfTheMonth(EncodeDate(2024, 2, 15) + 0.5))", "01.02.2024"},
    {"DateTimeToStr(EndOfTheMonth(EncodeDate(2024, 2, 15)))", "29.02.2024 23:59:59"},
    {"DateToStr(EndOfTheMonth(EncodeDate(2023, 2, 1)))", "28.02.2023"},
    {"DateToStr(EndOfTheMonth(EncodeDate(2024, 12, 31)))", "31.12.2024"},
    {"EndOfTheMonth(EncodeDate(2024, 1, 31)) < EncodeDate(2024, 2, 1)", "True"},
    {"ValidDate('29.02.2024')", "True"},
    {"ValidDate('29.02.2023')", "False"},
    {"ValidDate('31.04.2024')", "False"},
    {"ValidDate('abc')", "False"},
    {"ValidDate(2024, 12, 31)", "True"},
    {"ValidDate(2024, 2, 30)", "False"},
    {"ValidDate(0, 1, 1)", "False"},
    {"DateToStr(VarToDateTime('05.03.2024'))", "05.03.2024"},
    {"DateToStr(VarToDateTime(45000))", "15.03.2023"},
    {"VarToDateTime(EncodeDate(2024, 1, 1)) = EncodeDate(2024, 1, 1)", "True"},
    // trigonometry and chance
    {"Sin(0) + Cos(0)", "1"},
    {"FormatFloat('0.000', Tan(Pi / 4))", "1,000"},
    {"FormatFloat('0.00000', ArcTan(1) * 4)", "3,14159"},
    {"Sin(-Pi / 2)", "-1"},
    {"ArcTan(-1) = -ArcTan(1)", "True"},
    {"Random(1) + Random(0) + Random(-5)", "0"},
    // variant types
    {"VarType(1) = varInteger", "True"},
    {"VarType(10000000000) = varInt64", "True"},
    {"VarType(1.5) = varDouble", "True"},
    {"VarType('a') = varString", "True"},
    {"VarType(Null) = varNull", "True"},
    {"VarType(Unassigned) = varEmpty", "True"},
    {"VarType(True) = varBoolean", "True"},
    {"VarType(Date) = varDate", "True"},
    {"VarType(VarArrayOf([1, 2])) and varArray <> 0", "True"},
    // numbers as text
    {"FloatToStrF(1234.567, ffFixed, 15, 2)", "1234,57"},
    {"FloatToStrF(1234.567, ffNumber, 15, 2)", "1 234,57"},
    {"FloatToStrF(-1234.567, ffCurrency, 15, 2)", "-1 234,57 р."},
    {"FloatToStrF(1234.5678, ffFixed, 4, 2)", "1235,00"},
    {"FloatToStrF(-0.005, ffFixed, 15, 2)", "-0,01"},
    {"FloatToStrF(-0.004, ffFixed, 15, 2)", "0,00"},
    {"FloatToStrF(1234.5, ffExponent, 4, 2)", "1,235E+03"},
    {"FloatToStrF(0.1 + 0.2, ffGeneral, 15, 0)", "0,3"},
    {"FloatToStrF(0.00001, ffGeneral, 15, 0)", "1E-5"},
    {"FloatToStrF(123456, ffGeneral, 3, 0)", "1,23E5"},
    {"CurrToStr(1.23456)", "1,2346"},
    {"CurrToStr(100)", "100"},
    {"CurrToStr(StrToCurr('12,34567') + StrToCurr(' 0.1 '))", "12,4457"},
    // texts
    {"UpCase('a') + UpCase('ж')", "AЖ"},
    {"NameCase('иВАНОВ иван-пЕТРОВИЧ')", "Иванов Иван-Петрович"},
    {"NameCase('')", ""},
    {"AnsiQuotedStr('it''s', '''')", "'it''s'"},
    {"AnsiQuotedStr('a\"b', '\"')", "\"a\"\"b\""},
    {"LastDelimiter('\\.', 'C:\\dir\\file.txt')", "12"},
    {"LastDelimiter('\\', 'C:\\dir\\file.txt')", "7"},
    {"LastDelimiter('/', 'abc')", "0"},
    {"ExtractFileName('C:\\dir\\file.txt')", "file.txt"},
    {"ExtractFileName('reports/x.fr3')", "x.fr3"},
    {"ExtractFileName('name')", "name"},
    {"ExtractFileName('dir\\')", ""},
    {"FormatMaskText('000-000-000 00;0;_', '12345678901')", "123-456-789 01"},
    {"FormatMaskText('!\\(999\\)000-00-00;0;_', '4951234567')", "(495)123-45-67"},
    {"FormatMaskText('000-000;0;_', '123')", "123-___"},
    {"FormatMaskText('00/00/0000;1;_', '05.03.2024')", "05.03.2024"},
    {"FormatMaskText('>LL-000;0;_', 'ab123')", "AB-123"},
    {"FormatMaskText('', 'abc')", ""},
};

// Makes a separate test of each row, named by its index in the table. A row inserted in the middle
// therefore shifts the names of those after it.
INSTANTIATE_TEST_SUITE_P(Table, Functions, ::testing::ValuesIn(kCalls));

TEST(FunctionsExtra, RandomStaysInItsRange)
{
    // Result starts as True and is only ever turned to False in the loop, and the last line joins
    // it with the set check, so an early failure is kept. The set must end up with ten members,
    // meaning each value from 0 to 9 was drawn. Over 2000 draws a missing value is practically
    // impossible, even though Randomize makes every run different.
    EXPECT_EQ(runScript(QStringLiteral(
                  "var i, r: Integer; f: Double; seen: set of Byte;\n"
                  "begin\n"
                  "  Randomize;\n"
                  "  Result := True;\n"
                  "  for i := 1 to 2000 do begin\n"
                  "    r := Random(10); f := Random;\n"
                  "    if (r < 0) or (r > 9) or (f < 0) or (f >= 1) then Result := False;\n"
                  "    Include(seen, r);\n"
                  "  end;\n"
                  "  Result := Result and (Length(seen) = 10);\n"
                  "end.")),
              QStringLiteral("True"));
}

TEST(FunctionsExtra, Errors)
{
    // The expected text is the message followed by line and column, both counted from 1. Each call
    // stands on the second line after two spaces and the ten characters of "Result := ", hence
    // 2:13. The position is that of the function name, not of the bad argument, so changing the
    // indentation changes the expected values.
    const Call errors[] = {
        {"begin\n  Result := VarToDateTime(Null);\nend.", "Нельзя преобразовать Null в TDateTime @ 2:13"},
        {"begin\n  Result := VarToDateTime('завтра');\nend.", "'завтра' не является допустимой датой @ 2:13"},
        {"begin\n  Result := StrToCurr('1,2,3');\nend.", "'1,2,3' не является допустимым числом @ 2:13"},
        {"begin\n  Result := FloatToStrF(1, 7, 2, 2);\nend.", "Неверный формат FloatToStrF: 7 @ 2:13"},
        {"begin\n  Result := ValidDate(2024, 1);\nend.", "ValidDate ожидает текст или год, месяц и день @ 2:13"},
        {"begin\n  Result := AnsiQuotedStr('a', '');\nend.", "AnsiQuotedStr ожидает один символ кавычки @ 2:13"},
        {"begin\n  Result := IncYear(Date, 100000);\nend.", "Слишком большое число лет @ 2:13"},
    };
    // EXPECT_EQ does not stop the loop, so one wrong message does not hide the others.
    for (const Call &e : errors)
        EXPECT_EQ(runtimeError(QString::fromUtf8(e.expression)), QString::fromUtf8(e.result)) << e.expression;
}

TEST(FunctionsExtra, StringListFilesInTheSystemCodePage)
{
    // Deletes the folder with its contents when the test ends, also when an ASSERT leaves early.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Creates both levels in mixed case, so the script's later path in other letter cases has
    // something different to match.
    QDir(dir.path()).mkpath(QStringLiteral("Reports/Out"));
    const QString folder = dir.path();
    // written in WIN1251 with CR LF, found again through a Windows-style
    // path in another letter case
    TfsScript s;
    // Set once and used by all three scripts below: setText replaces the text, but the variable
    // stays.
    s.addVariable(QStringLiteral("Folder"), QStringLiteral("String"), folder);
    // The list is cleared between saving and loading, so what Result shows can only come from the
    // file. The backslashes are doubled for C++, and the script sees single ones.
    s.setText(QStringLiteral("var sl: TStringList;\n"
                             "begin\n"
                             "  sl := TStringList.Create;\n"
                             "  try\n"
                             "    sl.Add('Сумма: 1 234,50');\n"
                             "    sl.Add('Итого');\n"
                             "    sl.SaveToFile(Folder + '\\Reports\\Out\\list.txt');\n"
                             "    sl.Clear;\n"
                             "    sl.LoadFromFile(Folder + '\\REPORTS\\out\\LIST.TXT');\n"
                             "    Result := IntToStr(sl.Count) + ':' + sl[0] + '|' + sl[1];\n"
                             "  finally\n"
                             "    sl.Free;\n"
                             "  end;\n"
                             "end."));
    s.execute();
    EXPECT_EQ(s.variableText(QStringLiteral("Result")), QStringLiteral("2:Сумма: 1 234,50|Итого"));
    // Opened with the real folder names and forward slashes, which proves that the script's
    // backslash path led into the existing folders and did not become part of a file name.
    QFile f(folder + QStringLiteral("/Reports/Out/list.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is read without text translation, so the line ends are compared as written. The
    // last line has a CR LF too, and the count of 2 above shows that it does not become an extra
    // empty item on loading.
    EXPECT_EQ(f.readAll(), QByteArray("\xD1\xF3\xEC\xEC\xE0: 1 234,50\r\n\xC8\xF2\xEE\xE3\xEE\r\n"));
    f.close();

    // a file that starts with the UTF-8 mark is read as UTF-8
    QFile u(folder + QStringLiteral("/utf8.txt"));
    ASSERT_TRUE(u.open(QIODevice::WriteOnly));
    // The mark is written by hand because toUtf8 does not add one. The lines are parted by LF
    // alone and the last has no line end, so this form of file must load as well.
    u.write("\xEF\xBB\xBF" + QStringLiteral("Ёлка\nвторая").toUtf8());
    u.close();
    // The two items are joined with nothing between them, so a mark or line end left in either
    // would show up in the comparison.
    s.setText(QStringLiteral("var sl: TStringList; begin sl := TStringList.Create; sl.LoadFromFile(Folder + '/utf8.txt'); "
                             "Result := sl[0] + sl[1]; sl.Free; end."));
    s.execute();
    EXPECT_EQ(s.variableText(QStringLiteral("Result")), QStringLiteral("Ёлкавторая"));

    // a missing file is an error the script can catch
    s.setText(QStringLiteral("var sl: TStringList; begin sl := TStringList.Create; try sl.LoadFromFile(Folder + '/none.txt'); "
                             "except on E: Exception do Result := Copy(E.Message, 1, 24); end; sl.Free; end."));
    s.execute();
    // Copy keeps the first 24 characters, exactly the fixed words with their final space, so the
    // check does not depend on what follows them. Getting this text also shows that the except
    // block ran and execute returned normally.
    EXPECT_EQ(s.variableText(QStringLiteral("Result")), QStringLiteral("Не удалось открыть файл "));
}

} // namespace
