// The script engine and the formula evaluator under load.
//   CompileAndRunSqlScript: a typical 30-line list-mode SQL script, compiled and
//     run 10,000 times (a new engine each time, as the SQL script files do).
//   RunCompiledSqlScript: the same script compiled once, run with new values.
//   ScriptLoop: 100,000 turns of a loop with a call and string work.
//   ScriptTextsAndArrays: 20,000 texts kept in an array and a text grown line
//     by line, the work the memory meter counts.
//   StringListTextAppend: 20,000 lines appended to a TStringList through
//     "sl.Text := sl.Text + line" (linear: the lines there are are kept, not
//     joined and split again on every turn).
//   TParserFormula: a posting formula evaluated 100,000 times.
#include "conventions.h"
#include "fs_script.h"
#include "fw_parser.h"
#include "fw_types.h"
#include <benchmark/benchmark.h>

namespace {

// Measures how fast Pascal scripts compile and run in TfsScript and how fast TParser evaluates a
// formula. The script benchmarks go through the same order: declare outside variables if the
// script needs them, set the text, compile, execute, then read Result. The first two share this
// script and declare(), which supplies the names the script uses but does not declare itself. The
// script only puts the SQL together as text; no database takes part.
const char *const kListScript = R"(// Contracts of a building, with the list window's filters
var
  s, w: String;
begin
  s := 'select d.id, d.kod, d.dat, d.name, d.summa, o.name as org_name ' +
       'from contract d ' +
       'left join org o on o.id = d.org_id ';
  w := ' where 1=1';
  if not VarIsNull(Filter) and (Filter <> 0) then
    w := w + ' and d.building_id = ' + IntToStr(Filter);
  if DatBeg > 0 then
    w := w + ' and d.dat >= ''' + DateToStr(DatBeg) + '''';
  if DatEnd > 0 then
    w := w + ' and d.dat <= ''' + DateToStr(DatEnd) + '''';
  if Trim(OrgName) <> '' then
    w := w + ' and upper(o.name) like ' + QuotedStr('%' + UpperCase(Trim(OrgName)) + '%');
  case State of
    1: w := w + ' and d.condition_id in (1, 2)';
    2: w := w + ' and d.is_closed = 1';
  else
    w := w + ' and d.is_deleted = 0';
  end;
  if GetFilterStr <> '' then
    w := w + ' and ' + GetFilterStr;
  if ExternalFilter <> '' then
    w := w + ExternalFilter;
  Result := s + w + ' order by d.dat desc, d.kod';
end.)";

// Must run before compile(), as the script refers to these names. The values are chosen so that
// each optional condition is added: with i = 0 the script writes building_id = 1000, both date
// limits, the name search and the two extra filters.
void declare(TfsScript &s, int i)
{
    s.addVariable(QStringLiteral("Filter"), QStringLiteral("Variant"), qint64(1000 + i));
    s.addVariable(QStringLiteral("DatBeg"), QStringLiteral("TDateTime"), dt::encodeDate(2024, 1, 1));
    s.addVariable(QStringLiteral("DatEnd"), QStringLiteral("TDateTime"), dt::encodeDate(2024, 1, 31));
    s.addVariable(QStringLiteral("OrgName"), QStringLiteral("string"), QStringLiteral("ромашка"));
    // Cycles through the branches of the case: 0 takes the else branch, 1 the condition_id test
    // and 2 the is_closed test.
    s.addVariable(QStringLiteral("State"), QStringLiteral("Integer"), i % 3);
    s.addVariable(QStringLiteral("GetFilterStr"), QStringLiteral("string"), QStringLiteral("d.owner_id = 3"));
    // The script appends this text as it stands, so it brings its own leading " and "; for
    // GetFilterStr the script adds that itself.
    s.addVariable(QStringLiteral("ExternalFilter"), QStringLiteral("string"), QStringLiteral(" and d.summa > 0"));
}

void CompileAndRunSqlScript(benchmark::State &state)
{
    const QString text = QString::fromUtf8(kListScript);
    int i = 0;
    for (auto _ : state) {
        // Creating the engine, declaring, compiling, running and destroying it all fall within the
        // measured time; only the conversion of the source text is left outside.
        TfsScript s;
        declare(s, i++);
        s.setText(text);
        if (!s.compile())
            state.SkipWithError("compile");
        s.execute();
        benchmark::DoNotOptimize(s.variableText(QStringLiteral("Result")));
    }
}
BENCHMARK(CompileAndRunSqlScript)->Iterations(10000)->Unit(benchmark::kMicrosecond);

void RunCompiledSqlScript(benchmark::State &state)
{
    TfsScript s;
    declare(s, 0);
    s.setText(QString::fromUtf8(kListScript));
    // When the compile fails here, the run is marked as an error and the loop below does not
    // execute its body.
    if (!s.compile())
        state.SkipWithError("compile");
    int i = 0;
    for (auto _ : state) {
        // Only Filter changes between runs, so State stays 0 from declare() and the else branch is
        // always taken. The first turn sets Filter to 0, for which the script leaves out the
        // building condition; from 1 on it is there.
        s.setVariable(QStringLiteral("Filter"), qint64(i++));
        s.execute();
        benchmark::DoNotOptimize(s.variableText(QStringLiteral("Result")));
    }
}
BENCHMARK(RunCompiledSqlScript)->Iterations(10000)->Unit(benchmark::kMicrosecond);

void ScriptLoop(benchmark::State &state)
{
    TfsScript s;
    // One run calls Sq with each value from 0 to 99 a thousand times, adding 328,350 * 1,000 =
    // 328,350,000 to n. The text t grows only on every thousandth turn, 100 times in all.
    s.setText(QStringLiteral(
        "function Sq(x: Integer): Integer; begin Result := x * x; end;\n"
        "var i, n: Integer; t: String;\n"
        "begin\n"
        "  for i := 1 to 100000 do\n"
        "  begin\n"
        "    n := n + Sq(i mod 100);\n"
        "    if i mod 1000 = 0 then t := t + IntToStr(i) + ',';\n"
        "  end;\n"
        "  Result := n;\n"
        "end."));
    if (!s.compile())
        state.SkipWithError("compile");
    for (auto _ : state) {
        s.execute();
        benchmark::DoNotOptimize(s.variable(QStringLiteral("Result")));
    }
    // kIsRate only divides by the time, so the turns of all iterations are multiplied out here.
    state.counters["turns/s"] = benchmark::Counter(100000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ScriptLoop)->Unit(benchmark::kMillisecond);

void ScriptTextsAndArrays(benchmark::State &state)
{
    TfsScript s;
    // The array holds all 20,000 texts of 201 to 205 characters at once, while t takes every tenth
    // one with a line break. Starting from an empty t, Result is 412,889 + 20,000 = 432,889.
    s.setText(QStringLiteral(
        "var a: array of String; i: Integer; t: String;\n"
        "begin\n"
        "  SetLength(a, 20000);\n"
        "  for i := 0 to 19999 do\n"
        "  begin\n"
        "    a[i] := StringOfChar('x', 200) + IntToStr(i);\n"
        "    if i mod 10 = 0 then t := t + a[i] + #13#10;\n"
        "  end;\n"
        "  Result := Length(t) + Length(a);\n"
        "end."));
    if (!s.compile())
        state.SkipWithError("compile");
    for (auto _ : state) {
        s.execute();
        benchmark::DoNotOptimize(s.variable(QStringLiteral("Result")));
    }
    state.counters["turns/s"] = benchmark::Counter(20000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ScriptTextsAndArrays)->Unit(benchmark::kMillisecond);

void StringListTextAppend(benchmark::State &state)
{
    TfsScript s;
    // Each turn reads the whole text and assigns it back one line longer, ending in a line break
    // so that the next line starts on its own. Count must be read before Free; a run creates and
    // frees its own list.
    s.setText(QStringLiteral(
        "var sl: TStringList; i: Integer;\n"
        "begin\n"
        "  sl := TStringList.Create;\n"
        "  for i := 1 to 20000 do\n"
        "    sl.Text := sl.Text + 'line ' + IntToStr(i) + #13#10;\n"
        "  Result := sl.Count;\n"
        "  sl.Free;\n"
        "end."));
    if (!s.compile())
        state.SkipWithError("compile");
    for (auto _ : state) {
        s.execute();
        benchmark::DoNotOptimize(s.variable(QStringLiteral("Result")));
    }
    state.counters["lines/s"] = benchmark::Counter(20000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(StringListTextAppend)->Unit(benchmark::kMillisecond);

void TParserFormula(benchmark::State &state)
{
    TParser p;
    // The condition is true, so the ROUND branch counts; its argument is 25012.5, an exact tie, so
    // the last digit depends on the rounding rule. INT takes its operand without brackets, unlike
    // the other functions here.
    const QString formula = QStringLiteral("IF(1500.75 > 1000, ROUND(1500.75 * 20 / 120 * 100) / 100, 0) + INT 2.5 - FRAC(3.25) + 2 * (3 + 4)");
    for (auto _ : state)
        benchmark::DoNotOptimize(p.Calculate(formula));
}
BENCHMARK(TParserFormula)->Iterations(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Runs once before the benchmarks, none of which sets up formats itself.
    InitFormatSettings(); // as the program's start-up does
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
