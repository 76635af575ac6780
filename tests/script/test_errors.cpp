// Bad scripts: compile errors and run-time errors carry their position; endless
// loops and deep recursion are stopped with a message; nothing crashes.
#include "script_test_util.h"
#include <QElapsedTimer>
#include <QThread>

namespace {

// One table row. The expected text has to match in full, message and position both; an empty one
// says that the script must pass without an error.
struct BadScript
{
    const char *script;
    const char *error; // "message @ line:column"
};

class CompileErrors : public ::testing::TestWithParam<BadScript>
{
};

TEST_P(CompileErrors, MessageAndPosition)
{
    const BadScript &b = GetParam();
    EXPECT_EQ(compileError(QString::fromUtf8(b.script)), QString::fromUtf8(b.error)) << b.script;
}

// The position is where the trouble was noticed, counted from 1. A missing semicolon is reported
// at the token found in its place, 3:3 in the first row; an unclosed string or comment at its
// opening; a wrong number of arguments at the function's name, but an argument that is no variable
// at the argument, 2:7 for Inc(5). An end that never comes is reported past the last line break,
// at 3:1. The last row has nothing to report: its parentheses nest within the limit that
// DeepNestingIsRefusedWithoutCrashing goes beyond.
const BadScript kCompileErrors[] = {
    {"begin\n  Result := 1\n  Result := 2;\nend.", "Ожидается ';' @ 3:3"},
    {"begin\n  Result := Foo + 1;\nend.", "Неизвестный идентификатор: 'Foo' @ 2:13"},
    {"begin\n  Result := 'abc;\nend.", "Незакрытая строка @ 2:13"},
    {"begin { never closed\n end.", "Незакрытый комментарий @ 1:7"},
    {"begin (* never closed\n end.", "Незакрытый комментарий @ 1:7"},
    {"begin\n  if 1 > 2 Result := 3;\nend.", "Ожидается 'then' @ 2:12"},
    {"begin\n  Result := (1 + 2;\nend.", "Ожидается ')' @ 2:19"},
    {"begin\n  Result := ;\nend.", "Ожидается выражение @ 2:13"},
    {"begin\n  Result := 1 +;\nend.", "Ожидается выражение @ 2:16"},
    {"var x: Integer;\nvar x: String;\nbegin end.", "Идентификатор уже объявлен: 'x' @ 2:5"},
    {"var x: TNoSuchType;\nbegin end.", "Неизвестный тип: 'TNoSuchType' @ 1:8"},
    {"begin\n  Result := IntToStr(1, 2);\nend.", "Слишком много параметров для 'IntToStr' @ 2:13"},
    {"begin\n  Result := Copy('a');\nend.", "Недостаточно параметров для 'Copy' @ 2:13"},
    {"begin\n  Inc(5);\nend.", "Параметр 1 функции 'Inc' должен быть переменной @ 2:7"},
    {"const C = 1;\nbegin\n  C := 2;\nend.", "Левая часть не может быть присвоена @ 3:3"},
    {"begin\n  1 := 2;\nend.", "Ожидается оператор @ 2:3"},
    {"begin\n  Result = 2;\nend.", "Ожидается ':=' @ 2:10"},
    {"begin\n  Break;\nend.", "'Break' вне цикла @ 2:3"},
    {"begin\n  x := 1;\nend.", "Неизвестный идентификатор: 'x' @ 2:3"},
    {"begin\n  Result := 1;\n", "Ожидается 'end' @ 3:1"},
    {"begin\n  Result := 1;\nend;\nend.", "Неожиданный 'end' @ 4:1"},
    {"begin\n  if True then Result := 1; else Result := 2;\nend.", "Неожиданный 'else' @ 2:29"},
    {"begin\n  Result := 2 ? 3;\nend.", "Недопустимый символ '?' @ 2:15"},
    {"begin\n  Result := 12abc;\nend.", "Неверное число '12a' @ 2:13"},
    {"function F(a: Integer): Integer;\nbegin\n  Result := a;\nend;\nbegin\n  Result := F;\nend.", "Недостаточно параметров для 'F' @ 6:13"},
    {"procedure P;\nbegin\nend;\nprocedure P;\nbegin\nend;\nbegin end.", "Идентификатор уже объявлен: 'P' @ 4:11"},
    // the constructs of report and installation scripts, misused
    {"procedure P;\n  procedure Q; begin end;\nbegin\nend;\nbegin\n  Q;\nend.", "Неизвестный идентификатор: 'Q' @ 6:3"},
    {"procedure P;\n  procedure Q; begin end;\n  procedure Q; begin end;\nbegin\nend;\nbegin end.", "Идентификатор уже объявлен: 'Q' @ 3:13"},
    {"type T = record A: Integer; end;\nvar r: T;\nbegin\n  r.B := 1;\nend.", "В записи T нет поля 'B' @ 4:5"},
    {"type T = record A: Integer; end;\nvar r: T;\nbegin\n  r.A(1);\nend.", "Поле 'A' не является методом @ 4:6"},
    {"type T = record A, A: Integer; end;\nbegin end.", "Поле уже объявлено: 'A' @ 1:20"},
    {"type T = record case Integer of 1: (A: Integer); end;\nbegin end.", "Вариантные записи не поддерживаются @ 1:17"},
    {"type T = class end;\nbegin end.", "Объявление классов не поддерживается @ 1:10"},
    {"type T = Integer;\nvar T: String;\nbegin end.", "Идентификатор уже объявлен: 'T' @ 2:5"},
    {"type S = set of Double;\nbegin end.", "Множество может состоять только из чисел, символов или перечисления @ 1:23"},
    // the range a set is declared over must be one
    {"type S = set of 10..1;\nbegin end.", "Неверный диапазон @ 1:17"},
    {"type S = set of 'ab'..'z';\nbegin end.", "Неверный диапазон @ 1:17"},
    {"var s: set of ''..'z';\nbegin end.", "Неверный диапазон @ 1:15"},
    {"type C = (Red, Green);\nvar Red: Integer;\nbegin end.", "Идентификатор уже объявлен: 'Red' @ 2:5"},
    {"var i: Integer;\nbegin\n  with i do ;\nend.", "Оператор with применим к записи или объекту @ 3:8"},
    {"begin\n  with 5 do ;\nend.", "Оператор with применим к записи или объекту @ 2:8"},
    {"begin\n  try\n  except\n    on E: ENoSuchError do ;\n  end;\nend.", "Неизвестный класс исключения: 'ENoSuchError' @ 4:11"},
    {"begin\n  try\n  except\n    on E: Exception do ;\n  end;\n  Result := E.Message;\nend.", "Неизвестный идентификатор: 'E' @ 6:13"},
    {"begin\n  try\n  except\n    on Exception ;\n  end;\nend.", "Ожидается 'do' @ 4:18"},
    {"var i: Integer;\nbegin\n  Result := i is TStringList;\nend.", "Оператор 'is' применим только к объектам @ 3:15"},
    {"var sl: TStringList;\nbegin\n  Result := sl as 5;\nend.", "Ожидается имя класса @ 3:19"},
    {"var i, n: Integer;\nbegin\n  n := 5;\n  for i in n do ;\nend.", "Для for..in ожидается массив, множество, строка или список @ 4:12"},
    {"var i: Integer;\nbegin\n  for i in 5 do ;\nend.", "Для for..in ожидается массив, множество, строка или список @ 3:12"},
    {"var s: set of Byte;\nbegin\n  Include(s + [1], 2);\nend.", "Параметр 1 функции 'Include' должен быть переменной @ 3:13"},
    {"var sl: TStringList;\nbegin\n  sl := TStringList;\nend.", "Ожидается '.Create' @ 3:20"},
    {"begin\n  for 1 := 1 to 2 do ;\nend.", "Ожидается идентификатор @ 2:7"},
    {"const C = 1;\nbegin\n  for C := 1 to 2 do ;\nend.", "Ожидается переменная цикла @ 3:7"},
    {"var i: Integer;\nbegin\n  for i = 1 to 2 do ;\nend.", "Ожидается ':=' @ 3:9"},
    {"var i: Integer;\nbegin\n  while i < 3 Inc(i);\nend.", "Ожидается 'do' @ 3:15"},
    {"begin\n  repeat\n  Result := 1;\nend.", "Неожиданный 'end' @ 4:1"},
    {"begin\n  case 1 of\n    1: ;\n  Result := 2;\nend.", "Ожидается ':' @ 4:10"},
    {"begin\n  try\n    Result := 1;\n  end;\nend.", "Неожиданный 'end' @ 4:3"},
    {"var a: array[5..1] of Integer;\nbegin end.", "Неверные границы массива @ 1:14"},
    {"var a: array[0..100000000] of Integer;\nbegin end.", "Слишком большой массив @ 1:8"},
    {"var a: array['a'..'b'] of Integer;\nbegin end.", "'a' не является допустимым целым числом @ 1:14"},
    {"const X = 'abc';\nvar a: array[0..X] of Integer;\nbegin end.", "'abc' не является допустимым целым числом @ 2:14"},
    {"var d: TDateTime = 'never';\nbegin end.", "'never' не является допустимой датой @ 1:20"},
    {"begin\n  Result := (((((((((((((((((((((((((((((((((((((((((1)))))))))))))))))))))))))))))))))))))))));\nend.", ""},
};

// googletest numbers the cases from 0 by row, so a row put in the middle changes the names of
// those after it.
INSTANTIATE_TEST_SUITE_P(Table, CompileErrors, ::testing::ValuesIn(kCompileErrors));

TEST(CompileErrorsExtra, ErrorPositionIsLineColonColumn)
{
    TfsScript s;
    // setLines takes the source as a list, one string a line. The b stands in the fourth string
    // after two spaces, a, a space, := and a space, so at column 8.
    s.setLines({QStringLiteral("var"), QStringLiteral("  a: Integer;"), QStringLiteral("begin"),
                QStringLiteral("  a := b;"), QStringLiteral("end.")});
    EXPECT_FALSE(s.compile());
    EXPECT_EQ(s.errorMsg(), QStringLiteral("Неизвестный идентификатор: 'b'"));
    EXPECT_EQ(s.errorPos(), QStringLiteral("4:8"));
    EXPECT_EQ(s.errorLine(), 4);
    EXPECT_EQ(s.errorColumn(), 8);
}

// execute() is called without compile(), so it has to compile the script itself and turn the
// failure into an exception.
TEST(CompileErrorsExtra, ExecuteOfABadScriptRaisesTheCompileError)
{
    TfsScript s;
    s.setText(QStringLiteral("begin\n  Result := ;\nend."));
    try {
        s.execute();
        // FAIL leaves the test at once; without it a script that ran through would pass with no
        // check made.
        FAIL() << "no error";
    } catch (const EfsScriptError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Ожидается выражение"));
        EXPECT_EQ(e.position(), QStringLiteral("2:13"));
        // message() is text() with the position added in brackets; text() alone stays free of it.
        EXPECT_EQ(e.message(), QStringLiteral("Ожидается выражение (позиция 2:13)"));
    }
}

TEST(CompileErrorsExtra, DeepNestingIsRefusedWithoutCrashing)
{
    QString deep = QStringLiteral("begin Result := ") + QString(100000, QLatin1Char('(')) + QStringLiteral("1")
        + QString(100000, QLatin1Char(')')) + QStringLiteral("; end.");
    EXPECT_TRUE(compileError(deep).startsWith(QStringLiteral("Слишком глубокая вложенность @ 1:")));

    QString ifs = QStringLiteral("begin ");
    for (int i = 0; i < 20000; ++i)
        ifs += QStringLiteral("if True then ");
    ifs += QStringLiteral("Result := 1; end.");
    EXPECT_TRUE(compileError(ifs).startsWith(QStringLiteral("Слишком глубокая вложенность @ 1:")));

    // Each of the 50000 spaces is replaced by an opening begin, and none is closed. The nesting
    // error has to come up before the parser can reach the end of the text and miss an end.
    QString blocks = QString(50000, QLatin1Char(' ')).replace(QLatin1Char(' '), QStringLiteral("begin "));
    EXPECT_TRUE(compileError(blocks).startsWith(QStringLiteral("Слишком глубокая вложенность")));
}

// Operators in a row, not nested, so the limit here is another one with its own message: 900
// additions still compile, 5000 do not.
TEST(CompileErrorsExtra, LongFlatExpressionsAreFineUpToALimit)
{
    QString sum = QStringLiteral("begin Result := 0");
    for (int i = 0; i < 500; ++i)
        sum += QStringLiteral(" + 1");
    sum += QStringLiteral("; end.");
    EXPECT_EQ(runScript(sum), QStringLiteral("500"));

    QString concat = QStringLiteral("var s: String; begin s := 'x'; Result := s");
    for (int i = 0; i < 900; ++i)
        concat += QStringLiteral(" + s");
    concat += QStringLiteral("; end.");
    EXPECT_EQ(runScript(concat).size(), 901);

    QString tooLong = QStringLiteral("var s: String; begin Result := s");
    for (int i = 0; i < 5000; ++i)
        tooLong += QStringLiteral(" + s");
    tooLong += QStringLiteral("; end.");
    EXPECT_TRUE(compileError(tooLong).startsWith(QStringLiteral("Слишком сложное выражение")));
}

// ---- run-time errors -------------------------------------------------------------------

class RuntimeErrors : public ::testing::TestWithParam<BadScript>
{
};

// runtimeError puts "compile: " before a compile error, so a row whose script does not even
// compile cannot match its expected text.
TEST_P(RuntimeErrors, MessageAndPosition)
{
    const BadScript &b = GetParam();
    EXPECT_EQ(runtimeError(QString::fromUtf8(b.script)), QString::fromUtf8(b.error)) << b.script;
}

// Variables start at zero or nil, which the first rows rely on. An arithmetic error is mostly
// placed at the operator, 3:16 for the div in 10 div a, but s := s + 1 is placed at the :=, like a
// failed conversion on assignment. A failed call is placed at the function's name. A set names its
// first element out of range: adding [3..12] to a set of 1..10 names 11. In the last row 16
// characters doubled 22 times make 67108864, the limit, and the next doubling is refused.
const BadScript kRuntimeErrors[] = {
    {"var a: Integer;\nbegin\n  Result := 10 div a;\nend.", "Деление на ноль @ 3:16"},
    {"var a: Double;\nbegin\n  Result := 1 / a;\nend.", "Деление на ноль @ 3:15"},
    {"begin\n  Result := StrToInt('12x');\nend.", "'12x' не является допустимым целым числом @ 2:13"},
    {"begin\n  Result := StrToFloat('abc');\nend.", "'abc' не является допустимым числом @ 2:13"},
    {"begin\n  Result := StrToDate('31.02.2024');\nend.", "'31.02.2024' не является допустимой датой @ 2:13"},
    {"begin\n  Result := 'abc' * 2;\nend.", "'abc' не является допустимым числом @ 2:19"},
    {"var a: array[1..3] of Integer;\nbegin\n  a[4] := 1;\nend.", "Индекс 4 вне границ массива (1..3) @ 3:4"},
    {"var s: String;\nbegin\n  s := 'ab';\n  Result := s[3];\nend.", "Индекс 3 вне границ строки (длина 2) @ 4:14"},
    {"var i: Integer;\nbegin\n  i := Null;\nend.", "Нельзя преобразовать Null в Integer @ 3:5"},
    {"var sl: TStringList;\nbegin\n  Result := sl.Count;\nend.", "Обращение к 'Count' у пустого объекта (nil) @ 3:16"},
    {"var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  Result := sl[0];\nend.", "Индекс списка вне границ (0) @ 4:15"},
    {"var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  sl.Free;\n  sl.Add('x');\nend.", "Обращение к 'Add' у освобождённого объекта @ 5:6"},
    {"var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  sl.NoSuch := 1;\nend.", "У объекта TStringList нет свойства 'NoSuch' @ 4:6"},
    {"var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  sl.Count := 1;\nend.", "Свойство 'TStringList.Count' доступно только для чтения @ 4:6"},
    {"var x: Integer;\nbegin\n  x := 5;\n  Result := x.Name;\nend.", "'.Name' применено не к объекту, а к значению типа Integer @ 4:15"},
    {"begin\n  raise Exception.Create('Сумма не задана');\nend.", "Сумма не задана @ 2:3"},
    {"procedure Check(x: Integer);\nbegin\n  if x < 0 then\n    RaiseException('negative');\nend;\nbegin\n  Check(1);\n  Check(-1);\nend.", "negative @ 4:5"},
    {"begin\n  raise;\nend.", "raise без исключения вне блока except @ 2:3"},
    {"begin\n  Result := EncodeDate(2024, 13, 1);\nend.", "Неверные аргументы EncodeDate: 2024, 13, 1 @ 2:13"},
    {"begin\n  Result := Format('%d', ['x']);\nend.", "Формат '%d' не соответствует аргументу @ 2:13"},
    {"begin\n  Result := 1 in 5;\nend.", "Справа от 'in' ожидается множество или массив @ 2:15"},
    {"begin\n  Result := True + 1;\nend.", "Несовместимые типы для операции '+': Boolean и Integer @ 2:18"},
    // a text that is no number in arithmetic with a number
    {"begin\n  Result := 'id=' + 5;\nend.", "'id=' не является допустимым числом @ 2:19"},
    {"var n: Integer;\nbegin\n  n := 5;\n  Result := 'x' + n;\nend.", "'x' не является допустимым числом @ 4:17"},
    {"var s: String;\nbegin\n  s := 'a';\n  s := s + 1;\nend.", "'a' не является допустимым числом @ 4:5"},
    {"begin\n  Result := 'Дата: ' + Date;\nend.", "'Дата: ' не является допустимой датой @ 2:22"},
    // records, sets, casts and loops over what cannot be looped
    {"type T = record A: Integer; end;\nvar r: T;\nbegin\n  r := 5;\nend.", "Нельзя преобразовать Integer в T @ 4:5"},
    {"var v: Variant;\nbegin\n  v := 5;\n  Result := v.A;\nend.", "'.A' применено не к объекту, а к значению типа Integer @ 4:15"},
    {"var s: set of Byte;\nbegin\n  s := 5;\nend.", "Нельзя преобразовать Integer в Set @ 3:5"},
    // a set holds only what its range allows, however the element comes in
    {"type TS = set of 1..10;\nvar s: TS;\nbegin\n  s := [1, 200];\nend.", "Значение 200 вне диапазона множества (1..10) @ 4:5"},
    {"var s: set of 1..10;\nbegin\n  Include(s, 0);\nend.", "Значение 0 вне диапазона множества (1..10) @ 3:3"},
    {"var s: set of 1..10;\nbegin\n  s := [5] + [11];\nend.", "Значение 11 вне диапазона множества (1..10) @ 3:5"},
    {"var s: set of 1..10;\nbegin\n  s := [1];\n  s := s + [3..12];\nend.", "Значение 11 вне диапазона множества (1..10) @ 4:5"},
    {"var w: set of 1..300; n: set of 1..10;\nbegin\n  w := [200];\n  n := w;\nend.", "Значение 200 вне диапазона множества (1..10) @ 4:5"},
    {"type TS = set of 1..10;\nprocedure P(x: TS);\nbegin\nend;\nbegin\n  P([3, 12]);\nend.", "Значение 12 вне диапазона множества (1..10) @ 6:3"},
    {"var s: set of -5..5;\nbegin\n  Include(s, -6);\nend.", "Значение -6 вне диапазона множества (-5..5) @ 3:3"},
    {"var s: set of 'a'..'f';\nbegin\n  s := ['a'..'z'];\nend.", "Значение 'g' вне диапазона множества ('a'..'f') @ 3:5"},
    {"var s: set of 'a'..'f';\nbegin\n  Include(s, 'ab');\nend.", "Значение 'ab' вне диапазона множества ('a'..'f') @ 3:3"},
    {"var o: TObject;\nbegin\n  o := TStringList.Create;\n  Result := (o as Exception).Message;\nend.", "Неверное приведение типа: TStringList не является Exception @ 4:16"},
    {"var v: Variant;\nbegin\n  v := 5;\n  for Result in v do ;\nend.", "Значение типа Integer нельзя перебрать в цикле for..in @ 4:3"},
    {"begin\n  with TStringList.Create do\n    NoSuch := 1;\nend.", "Неизвестный идентификатор: 'NoSuch' @ 3:5"},
    {"begin\n  try\n    Result := 1 div 0;\n  except\n    on E: EConvertError do Result := 'no';\n  end;\nend.", "Деление на ноль @ 3:17"},
    {"var s: String;\nbegin\n  s := StringOfChar('x', 100000000);\nend.", "Слишком длинная строка (более 67108864 символов) @ 3:8"},
    {"var s: String;\nbegin\n  s := 'xxxxxxxxxxxxxxxx';\n  while True do s := s + s;\nend.", "Слишком длинная строка (более 67108864 символов) @ 4:19"},
};

INSTANTIATE_TEST_SUITE_P(Table, RuntimeErrors, ::testing::ValuesIn(kRuntimeErrors));

TEST(RuntimeErrorsExtra, ErrorIsKeptOnTheScript)
{
    TfsScript s;
    s.setText(QStringLiteral("var a: Integer;\nbegin\n  a := 1 div a;\nend."));
    ASSERT_TRUE(s.compile());
    EXPECT_THROW(s.execute(), EfsScriptError);
    EXPECT_EQ(s.errorMsg(), QStringLiteral("Деление на ноль"));
    EXPECT_EQ(s.errorPos(), QStringLiteral("3:10"));
}

// An error raised by a host function has to reach the caller as it was thrown, not changed into a
// script error, and yet a script can catch it in try..except.
TEST(RuntimeErrorsExtra, ProgramErrorsPassUnchanged)
{
    fsAddModule(QStringLiteral("test.failing"), [](TfsScript &unit) {
        // The function is declared in plain script syntax, and args.at(0) is its parameter s. The
        // handler's return type is written out because the body only throws and would otherwise be
        // deduced as void.
        unit.addMethod(QStringLiteral("function FailWith(s: String): String"),
                       [](const QString &, const QVariantList &args) -> QVariant { raiseError(args.at(0).toString()); });
    });
    TfsScript s;
    s.setText(QStringLiteral("begin\n  Result := FailWith('Файл SQL\\ORG\\y.sql не найден!');\nend."));
    try {
        s.execute();
        FAIL() << "no error";
    } catch (const EfsScriptError &) {
        // Caught ahead of the program's error class, so that an error wrapped by the engine fails
        // the test and cannot be mistaken for the original.
        FAIL() << "wrapped";
    } catch (const EVeltraError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Файл SQL\\ORG\\y.sql не найден!"));
    }
    EXPECT_EQ(s.errorPos(), QStringLiteral("2:13"));
    // a script can catch them
    s.setText(QStringLiteral("begin try FailWith('x'); except Result := 'caught ' + ExceptionMessage; end; end."));
    // setText replaces the failed script, and the same object runs the new one; ExceptionMessage
    // gives the bare text of the error.
    s.execute();
    EXPECT_EQ(s.variableText(QStringLiteral("Result")), QStringLiteral("caught x"));
    // Modules are kept outside the script object, so the name has to be taken out again or later
    // tests would still find FailWith.
    fsRemoveModule(QStringLiteral("test.failing"));
}

// EAbort means that the user has been told already; changed into a script error it could be shown
// once more.
TEST(RuntimeErrorsExtra, AbortPassesThroughUnchanged)
{
    fsAddModule(QStringLiteral("test.abort"), [](TfsScript &unit) {
        unit.addMethod(QStringLiteral("procedure AbortNow"), [](const QString &, const QVariantList &) -> QVariant { raiseAbort(); });
    });
    TfsScript s;
    s.setText(QStringLiteral("begin AbortNow; end."));
    EXPECT_THROW(s.execute(), EAbort);
    fsRemoveModule(QStringLiteral("test.abort"));
}

// ---- endless loops and recursion ----------------------------------------------------------------

TEST(Limits, EndlessLoopsAreStoppedByTheStepBudget)
{
    // Each script spends its steps in another way: an empty body, a repeat, a counter that i - 1 +
    // 1 leaves at 0, an error raised and caught, a for of 2000000000 passes, procedure calls, and
    // a try..finally with nothing in it.
    const char *const loops[] = {
        "begin\n  while True do ;\nend.",
        "var i: Integer;\nbegin\n  repeat\n    i := i + 1;\n  until False;\nend.",
        "var i: Integer;\nbegin\n  i := 0;\n  while i < 10 do\n    i := i - 1 + 1;\nend.",
        "begin\n  while True do\n    try\n      raise Exception.Create('x');\n    except\n    end;\nend.",
        "var i: Integer;\nbegin\n  for i := 1 to 2000000000 do ;\nend.",
        "procedure P;\nbegin\nend;\nbegin\n  while 1 = 1 do P;\nend.",
        "begin\n  while True do\n    try\n    finally\n    end;\nend.",
    };
    for (const char *text : loops) {
        QElapsedTimer t;
        t.start();
        const QString err = runtimeError(QString::fromUtf8(text), 100000);
        EXPECT_TRUE(err.startsWith(QStringLiteral("Превышен предел числа шагов скрипта (100000): возможно, бесконечный цикл @ ")))
            << text << "\n" << err;
        // A bound on time as well, in milliseconds, since steps that each took long would keep the
        // caller waiting in spite of the budget.
        EXPECT_LT(t.elapsed(), 2000) << text;
    }
}

TEST(Limits, BudgetIsPerRunAndCanBeRaised)
{
    TfsScript s;
    s.setText(QStringLiteral("var i, n: Integer; begin for i := 1 to 1000 do n := n + i; Result := n; end."));
    // The thousand passes fit into 5000 steps but not into the 500 set further down.
    s.setMaxSteps(5000);
    s.execute();
    s.execute(); // the count starts again at each run
    // 1000 * 1001 / 2 = 500500 after the second run as well: n starts from 0 again and does not
    // add to the first result.
    EXPECT_EQ(s.variableText(QStringLiteral("Result")), QStringLiteral("500500"));
    s.setMaxSteps(500);
    EXPECT_THROW(s.execute(), EfsScriptError);
    EXPECT_EQ(s.maxSteps(), 500);
    // Zero brings back the default; it does not mean unlimited.
    s.setMaxSteps(0);
    EXPECT_EQ(s.maxSteps(), TfsScript::kDefaultMaxSteps);
}

// The first two figures are written out and not taken from the constants, so a changed default
// fails here.
TEST(Limits, DefaultLimits)
{
    TfsScript s;
    EXPECT_EQ(s.maxSteps(), 10000000);
    EXPECT_EQ(s.maxCallDepth(), 1000);
    s.setMaxCallDepth(-1);
    EXPECT_EQ(s.maxCallDepth(), TfsScript::kDefaultMaxCallDepth);
}

TEST(Limits, DeepRecursionIsRefused)
{
    const QString text = QStringLiteral("function F(n: Integer): Integer;\nbegin\n  Result := F(n + 1);\nend;\nbegin\n  F(0);\nend.");
    EXPECT_EQ(runtimeError(text), QStringLiteral("Слишком глубокая рекурсия (более 1000 вложенных вызовов) @ 3:13"));
    // The 0 leaves the step limit at its default, as runtimeError sets a limit only when it is not
    // zero.
    EXPECT_EQ(runtimeError(text, 0, 50), QStringLiteral("Слишком глубокая рекурсия (более 50 вложенных вызовов) @ 3:13"));
    // a limit above what the stack holds is caught by the stack guard
    const QString err = runtimeError(text, 0, 100000000);
    // The number in the message is left open here, since the stack ends the recursion long before
    // 100000000 calls.
    EXPECT_TRUE(err.startsWith(QStringLiteral("Слишком глубокая рекурсия"))) << err;
}

TEST(Limits, RecursionWithinTheLimitWorks)
{
    // 900 * 901 / 2 = 405450. With the call for n = 0 that is 901 nested calls, close to the
    // default limit of 1000, and they must still fit on the stack.
    EXPECT_EQ(runScript(QStringLiteral("function Sum(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := n + Sum(n - 1); end;"
                                       "begin Result := Sum(900); end.")),
              QStringLiteral("405450"));
}

// Each level has its own except that would set 0. If one of them caught the error, its call would
// return and the script would end without an error, so the error has to pass through all the
// handlers on its way out.
TEST(Limits, RecursionErrorCannotBeCaughtByTheScript)
{
    const QString text = QStringLiteral(
        "function F(n: Integer): Integer; begin try Result := F(n + 1); except Result := 0; end; end;\n"
        "begin Result := F(0); end.");
    EXPECT_TRUE(runtimeError(text).startsWith(QStringLiteral("Слишком глубокая рекурсия")));
}

TEST(Limits, DeeplyNestedArraysDoNotExhaustTheStack)
{
    // Each pass wraps the array in another, 200000 levels deep. Code that went through the levels
    // by calling itself, to copy, compare or free them, would run out of stack.
    const QString build = QStringLiteral("var a: Variant; i: Integer;\nbegin\n  a := VarArrayOf([0]);\n"
                                         "  for i := 1 to 200000 do a := VarArrayOf([a]);\n");
    EXPECT_EQ(runtimeError(build + QStringLiteral("end.")), QString());
    EXPECT_EQ(runtimeError(build + QStringLiteral("  Result := a = a;\nend.")),
              QStringLiteral("Слишком глубокая вложенность массивов (более 64) @ 5:15"));
    TfsScript s;
    s.setText(build + QStringLiteral("  Result := a;\nend."));
    s.execute();
    EXPECT_FALSE(s.variable(QStringLiteral("Result")).isValid()); // too deep to hand over
    // The two ways to read the value differ: variable() gives an invalid one, evaluate() throws.
    EXPECT_THROW(s.evaluate(QStringLiteral("a")), EfsScriptError);
}

// ---- memory ---------------------------------------------------------------------------------------

namespace {
// The run-time error of the script under a memory cap of `megabytes`.
QString memoryError(const QString &text, qint64 megabytes)
{
    // execute() compiles as well, so a compile error would come back in the same form as a
    // run-time one; callers therefore compare the text or its start and not just whether it is
    // empty.
    TfsScript s;
    s.setText(text);
    s.setMaxMemory(megabytes * 1024 * 1024);
    try {
        s.execute();
    } catch (const EfsScriptError &e) {
        return e.text() + QStringLiteral(" @ ") + e.position();
    }
    return QString();
}
} // namespace

TEST(Limits, MemoryThatGrowsWithoutEndEndsTheScript)
{
    const QString over = QStringLiteral("Скрипт занял слишком много памяти (более 16 МБ): большие строки или массивы @ ");
    // Each script holds on to what it makes, in elements, lines, record fields or the parameters
    // of calls that have not returned. Where a number is appended, it makes every text different,
    // so none can share memory: 100000 texts of 10000 characters would need about 2 GB at two
    // bytes a character. In the recursive case 500 calls with 100000 characters each come to about
    // 100 MB at once, and 500 stays below the call limit of 1000. The row with try..except shows
    // that the error ends the script even there.
    const struct
    {
        const char *what;
        const char *script;
    } growing[] = {
        {"texts kept in an array",
         "var a: array of String; i: Integer;\nbegin\n  SetLength(a, 100000);\n"
         "  for i := 0 to 99999 do\n    a[i] := StringOfChar('x', 10000) + IntToStr(i);\nend."},
        {"arrays kept in arrays",
         "var a, b: array of Variant; i: Integer;\nbegin\n  SetLength(a, 100000);\n"
         "  for i := 0 to 99999 do begin\n    SetLength(b, 10000 + i);\n    a[i] := b;\n  end;\nend."},
        {"a text built in place",
         "var s: String;\nbegin\n  while True do\n    s := s + StringOfChar('y', 1000000);\nend."},
        {"lines of a string list",
         "var sl: TStringList; i: Integer;\nbegin\n  sl := TStringList.Create;\n"
         "  for i := 1 to 100000 do\n    sl.Add(StringOfChar('z', 10000) + IntToStr(i));\nend."},
        {"records in a list of fields",
         "type TR = record S: String; end;\nvar a: array of TR; i: Integer;\nbegin\n  SetLength(a, 100000);\n"
         "  for i := 0 to 99999 do\n    a[i].S := StringOfChar('r', 10000) + IntToStr(i);\nend."},
        {"caught and tried again",
         "var a: array of String; i: Integer;\nbegin\n  SetLength(a, 100000);\n  try\n"
         "    for i := 0 to 99999 do a[i] := StringOfChar('x', 10000) + IntToStr(i);\n"
         "  except\n    Result := 'caught';\n  end;\nend."},
        {"lines appended through Text",
         "var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n"
         "  while True do\n    sl.Text := sl.Text + StringOfChar('t', 100000) + #13#10;\nend."},
        {"a fresh text bound to a parameter of every recursive call",
         "function F(s: String; n: Integer): Integer;\nbegin\n  Result := n;\n"
         "  if n > 0 then Result := F(StringOfChar('p', 100000) + IntToStr(n), n - 1);\nend;\n"
         "begin\n  F('', 500);\nend."},
        {"a fresh array bound to a Variant parameter of every recursive call",
         "function F(a; n: Integer): Integer;\nbegin\n  Result := n;\n"
         "  if n > 0 then Result := F(VarArrayCreate([0, 20000], varVariant), n - 1);\nend;\n"
         "begin\n  F(0, 500);\nend."},
    };
    for (const auto &g : growing) {
        const QString err = memoryError(QString::fromUtf8(g.script), 16);
        EXPECT_TRUE(err.startsWith(over)) << g.what << ": " << err;
    }
}

TEST(Limits, MemoryThatIsLetGoDoesNotCount)
{
    // 2 GB made and dropped one text after another, and one text of 20 MB
    // shared by a whole array: under a cap of 64 MB
    EXPECT_EQ(memoryError(QStringLiteral("var s: String; i: Integer;\nbegin\n  for i := 1 to 1000 do\n"
                                         "    s := StringOfChar('x', 1000000) + IntToStr(i);\nend."),
                          64),
              QString());
    // Counted anew for each element, the 20 MB text would come to about 2 TB; this passes only if
    // a shared text is not charged for every element.
    EXPECT_EQ(memoryError(QStringLiteral("var a: array of String; s: String; i: Integer;\nbegin\n"
                                         "  s := StringOfChar('x', 10000000);\n  SetLength(a, 100000);\n"
                                         "  for i := 0 to 99999 do a[i] := s;\nend."),
                          64),
              QString());
    TfsScript s;
    EXPECT_EQ(s.maxMemory(), TfsScript::kDefaultMaxMemory);
    // As with the steps, zero brings back the default, which is 512 MB.
    s.setMaxMemory(0);
    EXPECT_EQ(s.maxMemory(), 512LL * 1024 * 1024);
}

TEST(Limits, ScriptRunsOnASmallThreadStackWithoutCrashing)
{
    // The script runs inside run(), so on the stack of the new thread and not on that of the test;
    // the error is handed back through err.
    struct Runner : QThread
    {
        QString err;
        void run() override
        {
            // The depth limit is set out of reach, so what stops the recursion is the guard on the
            // stack.
            err = runtimeError(QStringLiteral("function F(n: Integer): Integer; begin Result := F(n + 1) + 1; end; begin F(0); end."), 0,
                               100000000);
        }
    } r;
    // Has to be set before start() to have an effect; 512 KB is smaller than the usual stack of a
    // main thread.
    r.setStackSize(512 * 1024);
    r.start();
    // After wait() err is ready to read, and r must not be destroyed while its thread is running.
    r.wait();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Слишком глубокая рекурсия"))) << r.err;
}

} // namespace
