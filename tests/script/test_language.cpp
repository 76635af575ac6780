// The language: statements, operators, types and the standard functions, as a
// table of snippets and the Result each one leaves.
#include "script_test_util.h"

namespace {

// One row of the table below: a script and the text its Result must have afterwards. The rows
// travel from kSnippets through ValuesIn to the LanguageTable fixture, and GivesResult runs one of
// them at a time. The struct has no constructor, so a row can be written as a plain pair of braces
// and the table is filled in before any start-up code runs. Both members point at string literals,
// which live as long as the program, so a copied row stays valid and nothing has to be freed.
struct Snippet
{
    // Read as UTF-8 and turned into a QString before it runs, so the file must be saved and
    // compiled with UTF-8 literals. The script then counts characters and not bytes:
    // Length('Привет') must be 6, though the word takes 12 bytes here. Two layers of escapes meet
    // in these literals. The compiler resolves \n and \" first, so the script sees a real line
    // break or quote, while #13#10 and a doubled quote reach the script as typed. A zero byte
    // would end the script early, as the length comes from the terminator.
    const char *script;
    // The text form of Result, so its type is lost: X * 2 with X = 1.5 is expected as 3, and an
    // unset Result looks the same as an empty string. A row that cares about the type asks inside
    // the script, as the VarType(v) = varDouble row does, and expects True. Many rows use Result
    // as a log of the order of events. In the Continue inside try row, pass 1 adds 1 and a dot,
    // pass 2 adds only the dot from finally, pass 3 adds 3 and a dot, giving 1..3. in the end.
    const char *result;
};

// Google Test builds a new fixture object for each row and destroys it afterwards, so the
// separator object is made and dropped around each script and no row inherits it from the one
// before. It is held through a pointer because it is created in SetUp and not with the fixture,
// and it goes away with the fixture once the body is done. StringListText at the end does not use
// this fixture; its script handles only whole numbers and text, so no decimal separator comes into
// its result.
class LanguageTable : public ::testing::TestWithParam<Snippet>
{
protected:
    // Runs before the body of the test. The expected texts are written with a point, such as 3.5
    // for 7 / 2 or 5-x-2.35 from Format, so the separator is given here and not left to the
    // machine's locale. The object has to be kept in the member: a local one would be destroyed
    // when SetUp returns, before the script starts. The point governs what is expected on output,
    // yet input may still use a comma, as '1,5' + 1 must give 2.5 under the same setting.
    void SetUp() override { m_sep = std::make_unique<DecimalSeparatorScope>(QLatin1Char('.')); }
    std::unique_ptr<DecimalSeparatorScope> m_sep;
};

// This body is only a pattern; the rows are attached to it by the instantiation after the table.
// Each row becomes a test of its own, so a failing row doesn't keep the later ones from running.
// The tests are numbered by position from 0, as Snippets/LanguageTable.GivesResult/3 for the empty
// script, the fourth row. A row inserted in the middle therefore shifts the numbers of those after
// it, and a saved filter would then pick another snippet.
TEST_P(LanguageTable, GivesResult)
{
    // A reference is enough here, because Google Test keeps the parameter alive until the test is
    // over.
    const Snippet &s = GetParam();
    // The comparison is exact: letter case, spaces and line ends all count, so a row about Text
    // has to spell out the final \r\n. The script is added to the message because the framework
    // knows no printer for Snippet and would show the row only as raw bytes. That matters most for
    // rows that end in a Boolean. The one with a = 9223372036854775807 tests a + b, a * 2 and -a -
    // 2 for the right sign, which wrapping 64-bit sums would get wrong, and a failure there shows
    // just False against True.
    EXPECT_EQ(runScript(QString::fromUtf8(s.script)), QString::fromUtf8(s.result)) << s.script;
}

// Each row is a complete script and relies on no other, so rows can be added or moved freely
// within their group. Many are built so that two likely rules give different texts. Round(2.5) +
// Round(3.5) + Round(-2.5) is 2 + 4 - 2 = 4, as halves go to the even number, while
// FormatFloat('0', ...) moves halves away from zero and joins 3, 4 and -3 into 34-3. Arrays are
// copied by assignment: after b := a and b[0] := 2 the result is 12, where a shared array would
// give 22.
const Snippet kSnippets[] = {
    // structure
    {"begin Result := 'a'; end.", "a"},
    {"Result := 'bare statements';", "bare statements"},
    {"Result := 'x'; Result := Result + 'y'", "xy"},
    {"", ""},
    {"begin end.", ""},
    {"begin Result := 1 end. anything after the final end is ignored", "1"},
    {"program P; uses Classes; var i: Integer; begin i := 2; Result := i * 3; end.", "6"},
    {"var s: String; begin s := 'q'; Result := s; end.", "q"},
    {"var a, b: Integer; c: Double; begin a := 7; b := 2; c := a / b; Result := c; end.", "3.5"},
    {"var i: Integer = 5; begin Result := i; end.", "5"},
    {"const N = 10; S = 'abc'; begin Result := S + IntToStr(N * 2); end.", "abc20"},
    {"const X: Double = 1.5; begin Result := X * 2; end.", "3"},
    // comments, case and strings
    {"// line\n{ block\n still }\n(* old\n style *) BEGIN result := 'ok' END.", "ok"},
    {"begin Result := 'it''s'; end.", "it's"},
    {"begin Result := 'a'#13#10'b'; end.", "a\r\nb"},
    {"begin Result := #65#$42'C'; end.", "ABC"},
    {"begin Result := ''; end.", ""},
    {"begin Result := 'Привет, ' + 'мир'; end.", "Привет, мир"},
    // arithmetic and precedence
    {"begin Result := 2 + 3 * 4; end.", "14"},
    {"begin Result := (2 + 3) * 4; end.", "20"},
    {"begin Result := 10 - 2 - 3; end.", "5"},
    {"begin Result := 7 div 2; end.", "3"},
    {"begin Result := -7 div 2; end.", "-3"},
    {"begin Result := 7 mod 3; end.", "1"},
    {"begin Result := -7 mod 3; end.", "-1"},
    {"begin Result := 1 / 4; end.", "0.25"},
    {"begin Result := 2 * -3; end.", "-6"},
    {"begin Result := -2 * 3 + 1; end.", "-5"},
    {"begin Result := 1 shl 4; end.", "16"},
    {"begin Result := 256 shr 2; end.", "64"},
    {"begin Result := 6 and 3; end.", "2"},
    {"begin Result := 6 or 3; end.", "7"},
    {"begin Result := 6 xor 3; end.", "5"},
    {"begin Result := not 0; end.", "-1"},
    {"begin Result := 9223372036854775807 + 1 > 0; end.", "True"},
    {"begin Result := 0.1 + 0.2; end.", "0.3"},
    {"begin Result := 1e20; end.", "1E20"},
    {"begin Result := 1.5e-7; end.", "1.5E-7"},
    {"begin Result := $FF; end.", "255"},
    // texts and numbers together: the text is read as a number, as variants do
    {"begin Result := '5' + 1; end.", "6"},
    {"begin Result := 1 + '5'; end.", "6"},
    {"begin Result := ' 2.5 ' + 0.25; end.", "2.75"},
    {"begin Result := '1,5' + 1; end.", "2.5"},
    {"begin Result := 'id=' + IntToStr(5); end.", "id=5"},
    {"var s: String; begin s := '10'; s := s + 5; Result := s; end.", "15"},
    {"var v: Variant; begin v := '7'; v := v + 1; Result := VarType(v) = varDouble; end.", "True"},
    {"begin Result := EncodeDate(2024, 3, 5) + '1' = EncodeDate(2024, 3, 6); end.", "True"},
    {"begin Result := EncodeDate(2024, 3, 5) - '01.03.2024'; end.", "4"},
    {"begin Result := 'a' + True; end.", "aTrue"},
    {"begin Result := '10' - 3; end.", "7"},
    {"begin Result := '4' * '2'; end.", "8"},
    {"begin Result := 'a' + Null + 'b'; end.", "ab"},
    {"begin Result := VarIsNull(1 + Null); end.", "True"},
    // comparisons and logic
    {"begin Result := 3 >= 3; end.", "True"},
    {"begin Result := 'x' <> 'y'; end.", "True"},
    {"begin Result := 'a' < 'b'; end.", "True"},
    {"begin Result := 'B' = 'b'; end.", "False"},
    {"begin Result := '10' = 10; end.", "True"},
    {"begin Result := 2.0 = 2; end.", "True"},
    {"begin Result := Null = Null; end.", "True"},
    {"begin Result := Null = 0; end.", "False"},
    {"begin Result := (1 < 2) and (2 < 3); end.", "True"},
    {"begin Result := (1 > 2) or not (2 > 3); end.", "True"},
    {"begin Result := True xor True; end.", "False"},
    {"var a: array of Integer; begin Result := (Length(a) > 0) and (a[0] = 1); end.", "False"},
    {"begin Result := 3 in [1, 2, 3]; end.", "True"},
    {"begin Result := 'c' in ['a'..'z']; end.", "True"},
    {"begin Result := 15 in [1..9, 20]; end.", "False"},
    // if / case
    {"var x: Integer; begin x := 5; if x > 3 then Result := 'big' else Result := 'small'; end.", "big"},
    {"var x: Integer; begin x := 1; if x > 3 then Result := 'big' else if x > 0 then Result := 'pos' else Result := 'neg'; end.", "pos"},
    {"begin if False then else Result := 'else'; end.", "else"},
    {"var x: Integer; begin x := 4; case x of 1: Result := 'one'; 2, 3: Result := 'few'; 4..9: Result := 'many'; else Result := 'lots'; end; end.", "many"},
    {"var x: Integer; begin x := 40; case x of 1: Result := 'one'; else Result := 'lots'; Result := Result + '!'; end; end.", "lots!"},
    {"var s: String; begin s := 'b'; case s of 'a': Result := 1; 'b': Result := 2; end; end.", "2"},
    {"begin case 7 of 1: Result := 'x'; end; Result := Result + 'none'; end.", "none"},
    // loops
    {"var i, s: Integer; begin s := 0; for i := 1 to 10 do s := s + i; Result := s; end.", "55"},
    {"var i: Integer; begin for i := 3 downto 1 do Result := Result + IntToStr(i); end.", "321"},
    {"var i: Integer; begin for i := 5 to 1 do Result := 'ran'; Result := Result + 'done'; end.", "done"},
    {"var i: Integer; begin i := 0; while i < 5 do i := i + 2; Result := i; end.", "6"},
    {"var i: Integer; begin i := 0; repeat Inc(i); until i >= 3; Result := i; end.", "3"},
    {"var i: Integer; begin for i := 1 to 10 do begin if i = 4 then Break; Result := Result + IntToStr(i); end; end.", "123"},
    {"var i: Integer; begin for i := 1 to 5 do begin if i mod 2 = 0 then Continue; Result := Result + IntToStr(i); end; end.", "135"},
    {"var i, j: Integer; begin for i := 1 to 3 do for j := 1 to 3 do if j > i then Break else Result := Result + IntToStr(j); end.", "112123"},
    {"var i: Integer; begin i := 0; while True do begin Inc(i, 10); if i > 25 then Break; end; Result := i; end.", "30"},
    {"begin Result := 'before'; Exit; Result := 'after'; end.", "before"},
    // procedures and functions
    {"function Twice(x: Integer): Integer; begin Result := x * 2; end; begin Result := Twice(21); end.", "42"},
    {"function F(a: Integer; b: Integer = 10): Integer; begin Result := a + b; end; begin Result := F(1) + F(1, 2); end.", "14"},
    {"function Fact(n: Integer): Int64; begin if n <= 1 then Fact := 1 else Fact := n * Fact(n - 1); end; begin Result := Fact(20); end.", "2432902008176640000"},
    {"procedure Add(var acc: String; const s: String); begin acc := acc + s + ';'; end; var t: String; begin Add(t, 'a'); Add(t, 'b'); Result := t; end.", "a;b;"},
    {"procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end; var x, y: Integer; begin x := 1; y := 2; Swap(x, y); Result := IntToStr(x) + IntToStr(y); end.", "21"},
    {"function A(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := B(n - 1) + 1; end;\n"
     "function B(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := A(n - 1) + 10; end;\n"
     "begin Result := A(3); end.", "12"},
    {"function Sign(x: Double): Integer; begin if x < 0 then begin Result := -1; Exit; end; Result := 1; end; begin Result := Sign(-5) + Sign(3); end.", "0"},
    {"function Pick(x: Integer): String; begin if x = 1 then Exit('one'); Result := 'other'; end; begin Result := Pick(1) + Pick(2); end.", "oneother"},
    {"var G: Integer; procedure Bump; begin G := G + 1; end; begin Bump; Bump; Result := G; end.", "2"},
    {"function Trim(s: String): String; begin Result := '[' + s + ']'; end; begin Result := Trim(' x '); end.", "[ x ]"},
    // arrays
    {"var a: array[1..3] of Integer; begin a[1] := 10; a[3] := 30; Result := a[1] + a[2] + a[3]; end.", "40"},
    {"var a: array[0..1, 0..1] of String; begin a[1, 0] := 'x'; a[0][1] := 'y'; Result := a[1][0] + a[0, 1]; end.", "xy"},
    {"var a: array of String; begin SetLength(a, 2); a[0] := 'p'; a[1] := 'q'; Result := a[0] + a[1] + IntToStr(Length(a)) + IntToStr(High(a)); end.", "pq21"},
    {"var a, b: array of Integer; begin SetLength(a, 1); a[0] := 1; b := a; b[0] := 2; Result := IntToStr(a[0]) + IntToStr(b[0]); end.", "12"},
    {"var v: Variant; begin v := VarArrayOf([1, 'two', 3.5]); Result := v[1] + IntToStr(VarArrayHighBound(v, 1)); end.", "two2"},
    {"var v: Variant; begin v := [10, 20]; Result := v[0] + v[1]; end.", "30"},
    {"var a: array[1..2] of Integer; begin a[1] := '7'; Result := a[1] + 1; end.", "8"},
    // string indexing and functions
    {"var s: String; begin s := 'abc'; Result := s[2]; end.", "b"},
    {"var s: String; begin s := 'abc'; s[1] := 'X'; Result := s; end.", "Xbc"},
    {"begin Result := Copy('Hello', 2, 3); end.", "ell"},
    {"begin Result := Copy('Hello', 4, 100) + Copy('Hello', 0, 1) + Copy('Hello', 9, 1); end.", "loH"},
    {"begin Result := Pos('lo', 'Hello') + Pos('z', 'Hello'); end.", "4"},
    {"begin Result := Length('Привет'); end.", "6"},
    {"begin Result := '[' + Trim('  a b ' + #9) + ']'; end.", "[a b]"},
    {"begin Result := TrimLeft('  a ') + '|' + TrimRight(' a  ') + '|'; end.", "a | a|"},
    {"begin Result := UpperCase('абв abc') + LowerCase('ABC'); end.", "АБВ ABCabc"},
    {"begin Result := QuotedStr('O''Brien'); end.", "'O''Brien'"},
    {"begin Result := StringReplace('a-b-c', '-', '+', [rfReplaceAll]); end.", "a+b+c"},
    {"begin Result := StringReplace('a-b-c', '-', '+', []); end.", "a+b-c"},
    {"begin Result := StringReplace('aXbxc', 'x', '_', [rfReplaceAll, rfIgnoreCase]); end.", "a_b_c"},
    {"begin Result := IntToHex(255, 4); end.", "00FF"},
    {"begin Result := Chr(65) + IntToStr(Ord('a')); end.", "A97"},
    {"begin Result := StringOfChar('-', 3); end.", "---"},
    {"var s: String; begin s := 'abcdef'; Delete(s, 2, 3); Insert('XY', s, 2); Result := s; end.", "aXYef"},
    {"begin Result := CompareText('abc', 'ABC') = 0; end.", "True"},
    {"begin Result := SameText('Abc', 'aBC'); end.", "True"},
    {"begin Result := Format('%d-%s-%.2f', [5, 'x', 2.345]); end.", "5-x-2.35"},
    {"begin Result := Format('%5d|%-5s|%x', [42, 'ab', 255]); end.", "   42|ab   |FF"},
    {"begin Result := Format('%.3d %s', [7, 'ok']); end.", "007 ok"},
    {"begin Result := Format('%n', [1234567.891]); end.", "1 234 567.89"},
    {"begin Result := Format('100%%', []); end.", "100%"},
    // conversions
    {"begin Result := IntToStr(StrToInt('  42 ') + 1); end.", "43"},
    {"begin Result := StrToIntDef('x', -1); end.", "-1"},
    {"begin Result := StrToFloat('2,5') + StrToFloat('0.5'); end.", "3"},
    {"begin Result := StrToFloatDef('abc', 1.5); end.", "1.5"},
    {"begin Result := FloatToStr(1 / 3); end.", "0.333333333333333"},
    {"begin Result := FloatToStr(100); end.", "100"},
    {"begin Result := FormatFloat('0.00', 2.5); end.", "2.50"},
    {"begin Result := FormatFloat('#,##0.00', 1234567.891); end.", "1 234 567.89"},
    {"begin Result := FormatFloat('0.##', 2.5); end.", "2.5"},
    {"begin Result := FormatFloat('0', 2.5) + FormatFloat('0', 3.5) + FormatFloat('0', -2.5); end.", "34-3"},
    {"begin Result := FormatFloat('000', 7); end.", "007"},
    {"begin Result := FormatFloat('0.00 руб.', 12); end.", "12.00 руб."},
    {"begin Result := FormatFloat('0.00;(0.00);zero', -5) + FormatFloat('0.00;(0.00);zero', 0); end.", "(5.00)zero"},
    {"begin Result := FormatFloat('0.00', 1.005); end.", "1.01"}, // ties judged on 15 digits
    {"begin Result := FormatFloat('0.0E+00', 12345); end.", "1.2E+04"},
    {"begin Result := Round(2.5) + Round(3.5) + Round(-2.5); end.", "4"},
    {"begin Result := Trunc(-2.7) + Trunc(2.7); end.", "0"},
    {"begin Result := Frac(2.75); end.", "0.75"},
    {"begin Result := Int(-2.75); end.", "-2"},
    {"begin Result := Abs(-3) + Abs(-1.5); end.", "4.5"},
    {"begin Result := Sqrt(16) + Sqr(3) + Power(2, 10); end.", "1037"},
    {"begin Result := Max(3, 7) + Min(3, 7); end.", "10"},
    {"var i: Integer; begin i := 2.5; Result := i; end.", "2"},
    {"var d: Double; begin d := '1.25'; Result := d * 2; end.", "2.5"},
    {"var b: Boolean; begin b := 'true'; Result := b; end.", "True"},
    {"var c: Currency; begin c := 1.23456; Result := c; end.", "1.2346"},
    {"begin Result := BoolToStr(True, True) + BoolToStr(False); end.", "True0"},
    {"begin Result := VarToStr(Null) + VarToStr(5); end.", "5"},
    {"var v: Variant; begin Result := VarIsEmpty(v); v := Null; Result := Result + ' ' + BoolToStr(VarIsNull(v), True); end.", "True True"},
    // dates
    {"begin Result := DateToStr(EncodeDate(2024, 3, 5)); end.", "05.03.2024"},
    {"begin Result := DateToStr(StrToDate('1.2.2024') + 30); end.", "02.03.2024"},
    {"begin Result := FormatDateTime('yyyy-mm-dd hh:nn:ss', EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0)); end.", "2024-03-05 14:07:09"},
    {"begin Result := FormatDateTime('dd.mm.yy', EncodeDate(2024, 12, 31)); end.", "31.12.24"},
    {"begin Result := FormatDateTime('d mmmm yyyy', EncodeDate(2024, 8, 1)); end.", "1 августа 2024"},
    {"begin Result := FormatDateTime('dddddd', EncodeDate(2024, 8, 1)); end.", "1 августа 2024 г."},
    {"begin Result := FormatDateTime('dd/mm/yyyy', EncodeDate(2024, 8, 1)); end.", "01.08.2024"},
    {"begin Result := DateTimeToStr(EncodeDate(2024, 3, 5) + EncodeTime(1, 2, 3, 0)); end.", "05.03.2024 01:02:03"},
    {"begin Result := DateTimeToStr(EncodeDate(2024, 3, 5)); end.", "05.03.2024"},
    {"begin Result := DayOfWeek(EncodeDate(2024, 3, 3)); end.", "1"},
    {"begin Result := DateToStr(IncMonth(EncodeDate(2024, 1, 31))); end.", "29.02.2024"},
    {"begin Result := DateToStr(IncMonth(EncodeDate(2024, 3, 15), -3)); end.", "15.12.2023"},
    {"var y, m, d: Word; begin DecodeDate(EncodeDate(2023, 11, 7), y, m, d); Result := IntToStr(y) + '/' + IntToStr(m) + '/' + IntToStr(d); end.", "2023/11/7"},
    {"var d: TDateTime; begin d := '15.06.2024'; Result := DateToStr(d + 1); end.", "16.06.2024"},
    {"var d: TDateTime; begin d := EncodeDate(2024, 1, 10); Result := d - EncodeDate(2024, 1, 1); end.", "9"},
    {"var d: TDateTime; begin Result := d; end.", ""},
    {"begin Result := YearOf(EncodeDate(2020, 2, 29)) + MonthOf(EncodeDate(2020, 2, 29)); end.", "2022"},
    {"begin Result := EncodeDate(2024, 1, 1) > EncodeDate(2023, 12, 31); end.", "True"},
    {"begin Result := 'Дата: ' + DateToStr(EncodeDate(2024, 1, 2)); end.", "Дата: 02.01.2024"},
    // exceptions
    {"begin try Result := 1 div 0; except Result := 'caught: ' + ExceptionMessage; end; end.", "caught: Деление на ноль"},
    {"begin try raise Exception.Create('boom'); except Result := ExceptionMessage; end; end.", "boom"},
    {"begin try try raise Exception.Create('inner'); finally Result := 'fin;'; end; except Result := Result + ExceptionMessage; end; end.", "fin;inner"},
    {"begin try try RaiseException('a'); except raise; end; except Result := 'again ' + ExceptionMessage; end; end.", "again a"},
    {"var i: Integer; begin for i := 1 to 3 do try if i = 2 then Continue; Result := Result + IntToStr(i); finally Result := Result + '.'; end; end.", "1..3."},
    {"function F: Integer; begin try Result := 1; Exit; finally Result := 2; end; end; begin Result := F; end.", "2"},
    // TStringList
    {"var sl: TStringList; begin sl := TStringList.Create; try sl.Add('a'); sl.Add('b'); Result := IntToStr(sl.Count) + sl[1] + sl.Strings[0]; finally sl.Free; end; end.", "2ba"},
    {"var sl: TStringList; begin sl := TStringList.Create; sl.Add('x'); sl.Add('y'); Result := sl.Text; sl.Free; end.", "x\r\ny\r\n"},
    // Text := Text + more: the lines there are stay, the new text's lines follow
    {"var sl: TStringList; i: Integer; begin sl := TStringList.Create; for i := 1 to 3 do sl.Text := sl.Text + IntToStr(i) + #13#10; Result := sl.CommaText; end.", "1,2,3"},
    {"var sl: TStringList; begin sl := TStringList.Create; sl.Text := sl.Text + 'a'; sl.Text := sl.Text + 'b'; Result := sl.CommaText; end.", "a,b"},
    {"var sl: TStringList; begin sl := TStringList.Create; sl.Add('a'); sl.Text := sl.Text + #10'b'#13'c'#13#10#13#10'd'; Result := IntToStr(sl.Count) + ':' + sl.CommaText; end.", "6:a,,b,c,,d"},
    {"var sl: TStringList; begin sl := TStringList.Create; sl.Text := sl.Text + ''; sl.Add(''); sl.Text := sl.Text + Null + '' + Unassigned; Result := IntToStr(sl.Count) + '|' + sl.Text + '|'; end.", "1|\r\n|"},
    {"var sl: TStringList; begin sl := TStringList.Create; sl.Add('x'#13'y'); sl.Text := sl.Text + 'z'; Result := IntToStr(sl.Count) + ':' + sl.CommaText; end.", "3:x,y,z"},
    {"var sl: TStringList; begin sl := TStringList.Create; sl.Add('a'); sl[0] := 'p'#10'q'; sl.Text := sl.Text + 'r'; Result := sl.CommaText; end.", "p,q,r"},
    {"var sl: TStringList; begin sl := TStringList.Create; sl.Sorted := True; sl.Add('m'); sl.Text := sl.Text + 'z'#13#10'b'; Result := sl.CommaText; end.", "b,m,z"},
    {"var sl: TStringList; begin sl := TStringList.Create; sl.Text := sl.Text + True + 'x'; Result := sl.CommaText; end.", "Truex"},
    {"var sl: TStringList; function More: String; begin sl.Add('lost'); Result := 'b'; end; begin sl := TStringList.Create; sl.Add('a'); sl.Text := sl.Text + More; Result := sl.CommaText; end.", "a,b"},
    {"var sl, other: TStringList; function Swap: String; begin sl := other; Result := 'b'; end; begin sl := TStringList.Create; other := TStringList.Create; other.Add('o'); sl.Add('a'); sl.Text := sl.Text + Swap; Result := other.CommaText; end.", "a,b"},
    {"procedure Fill(sl: TStringList); var i: Integer; procedure AddOne; begin sl.Text := sl.Text + IntToStr(i); end; begin for i := 1 to 3 do AddOne; end; var l: TStringList; begin l := TStringList.Create; Fill(l); Result := l.CommaText; end.", "1,2,3"},
    {"var sl: TStringList; begin sl := TStringList.Create; sl.Delimiter := ';'; sl.DelimitedText := 'a;b c;d'; Result := IntToStr(sl.Count) + ':' + sl.CommaText; end.", "4:a,b,c,d"},
    {"var sl: TStringList; begin sl := TStringList.Create; sl.StrictDelimiter := True; sl.Delimiter := ';'; sl.DelimitedText := 'a;b c;d'; Result := IntToStr(sl.Count) + ':' + sl.CommaText; end.", "3:a,\"b c\",d"},
    {"var sl: TStringList; begin sl := TStringList.Create; sl.Add('One'); sl.Add('two'); Result := IntToStr(sl.IndexOf('TWO')) + IntToStr(sl.IndexOf('three')); end.", "1-1"},
    {"var sl: TStringList; begin sl := TStringList.Create; sl.Text := 'k=v'#13#10'a=b'; Result := sl.Values['a'] + sl.Names[0]; end.", "bk"},
    {"var sl: TStringList; begin sl := TStringList.Create; sl.Add('a'); sl[0] := 'z'; sl.Strings[0] := sl[0] + '!'; Result := sl[0]; end.", "z!"},
    {"var sl: TStringList; begin sl := TStringList.Create; sl.Sorted := True; sl.Add('c'); sl.Add('a'); sl.Add('b'); sl.Add('a'); Result := sl.CommaText; end.", "a,b,c"},
    {"var sl: TStringList; i: Integer; begin sl := TStringList.Create; for i := 1 to 3 do sl.Add(IntToStr(i * 10)); sl.Delete(0); Result := sl.CommaText + ' ' + sl.ClassName; end.", "20,30 TStringList"},
    {"var sl: TStringList; begin sl := TStringList.Create; sl.Free; Result := Assigned(sl); end.", "False"},
    // type sections and records: values that copy on assignment
    {"type TPoint = record X, Y: Integer; Name: String; end; var p, q: TPoint; begin p.X := 1; p.Name := 'a'; q := p; q.X := 5; Result := IntToStr(p.X) + p.Name + IntToStr(q.X) + IntToStr(q.Y); end.", "1a50"},
    {"type TLine = record A, B: record X: Double; end; end; var l: TLine; begin l.B.X := 2.5; Result := l.A.X + l.B.X; end.", "2.5"},
    {"type TP = record V: Integer; end; var a: array[1..3] of TP; i: Integer; begin for i := 1 to 3 do a[i].V := i * i; Result := a[1].V + a[2].V + a[3].V; end.", "14"},
    {"type TP = record V: Integer; end; function Twice(p: TP): Integer; begin p.V := p.V * 2; Result := p.V; end; var r: TP; begin r.V := 4; Result := IntToStr(Twice(r)) + '/' + IntToStr(r.V); end.", "8/4"},
    {"type TP = record V: Integer; end; procedure Bump(var p: TP); begin p.V := p.V + 1; end; var r: TP; begin Bump(r); Bump(r); Result := r.V; end.", "2"},
    {"type TP = record V: String; end; var a, b: TP; begin a.V := 'x'; b.V := 'x'; Result := a = b; end.", "True"},
    {"type TName = String; TList = array of Integer; var n: TName; l: TList; begin n := 'ok'; SetLength(l, 2); l[1] := 7; Result := n + IntToStr(l[1]); end.", "ok7"},
    {"type TColor = (clRed, clGreen, clBlue); var c: TColor; begin c := clBlue; Result := IntToStr(c) + IntToStr(Ord(clGreen)); end.", "21"},
    {"function F: Integer; type TR = record A: Integer; end; var r: TR; begin r.A := 3; Result := r.A; end; begin Result := F; end.", "3"},
    // with
    {"type TP = record X, Y: Integer; end; var p: TP; begin with p do begin X := 1; Y := X + 1; end; Result := p.Y; end.", "2"},
    {"var sl: TStringList; begin sl := TStringList.Create; with sl do begin Add('a'); Add('b'); Result := IntToStr(Count) + Strings[1]; end; end.", "2b"},
    {"begin with TStringList.Create do try Add('x'); Result := Text; finally Free; end; end.", "x\r\n"},
    {"var Count: Integer; begin Count := 7; with TStringList.Create do begin Add('y'); Result := IntToStr(Count) + IntToStr(Length(Text)); Free; end; end.", "13"},
    {"type TP = record X: Integer; end; var p: TP; sl: TStringList; begin sl := TStringList.Create; with p, sl do begin X := 4; Add(IntToStr(X)); end; Result := sl[0]; end.", "4"},
    // try … except on E: … do
    {"begin try StrToInt('x'); except on E: EConvertError do Result := 'conv: ' + E.Message; on E: Exception do Result := 'other'; end; end.", "conv: 'x' не является допустимым целым числом"},
    {"begin try Result := 1 div 0; except on E: EConvertError do Result := 'conv'; on E: Exception do Result := E.ClassName + ' ' + E.Message; end; end.", "EDivByZero Деление на ноль"},
    {"begin try Result := 1 / 0; except on EMathError do Result := 'math'; end; end.", "math"},
    {"begin try raise EConvertError.CreateFmt('bad %s #%d', ['x', 3]); except on E: EConvertError do Result := E.Message; end; end.", "bad x #3"},
    {"begin try try raise Exception.Create('inner'); except on E: EConvertError do Result := 'no'; end; except on E: Exception do Result := 'outer ' + E.Message; end; end.", "outer inner"},
    {"begin try raise Exception.Create('x'); except on E: EConvertError do Result := 'no'; else Result := 'else ' + ExceptionMessage; end; end.", "else x"},
    {"begin try try raise Exception.Create('a'); except on E: Exception do begin E.Message := E.Message + 'b'; raise E; end; end; except on E: Exception do Result := E.Message + ' ' + BoolToStr(E is Exception, True); end; end.", "ab True"},
    // sets
    {"var s: set of Byte; begin s := [1, 2, 3] + [5] - [2]; Include(s, 7); Exclude(s, 1); Result := BoolToStr(3 in s, True) + BoolToStr(1 in s, True) + IntToStr(Length(s)); end.", "TrueFalse3"},
    {"var s: set of Char; begin s := ['a'..'c'] * ['b'..'z']; Result := BoolToStr('b' in s, True) + BoolToStr('a' in s, True); end.", "TrueFalse"},
    {"type TDays = set of 1..31; var a, b: TDays; begin a := [3, 1]; b := [1, 3, 1]; Result := BoolToStr(a = b, True) + BoolToStr([1] <= a, True) + BoolToStr(a >= [1, 2], True) + BoolToStr(a <> [], True); end.", "TrueTrueFalseTrue"},
    {"type TS = set of 1..10; var s: TS; begin s := [1, 10]; Include(s, 5); s := s + [2] - [1]; Exclude(s, 200); Result := IntToStr(Length(s)) + BoolToStr(200 in s, True); end.", "3False"},
    {"var s: set of 1..10; begin try Include(s, 11); except on E: ERangeError do Result := E.ClassName + ': ' + E.Message; end; end.", "ERangeError: Значение 11 вне диапазона множества (1..10)"},
    {"var s: set of 'a'..'f'; begin s := ['a'..'c', 'f']; Result := IntToStr(Length(s)) + BoolToStr('f' in s, True); end.", "4True"},
    {"type TColor = (clRed, clGreen, clBlue); TColors = set of TColor; var c: TColors; begin c := []; Include(c, clGreen); Include(c, clGreen); Result := BoolToStr(clGreen in c, True) + IntToStr(Length(c)); end.", "True1"},
    // is and as
    {"var o: TObject; begin o := TStringList.Create; Result := BoolToStr(o is TStringList, True) + BoolToStr(o is TObject, True) + BoolToStr(o is Exception, True); end.", "TrueTrueFalse"},
    {"var o: TObject; begin o := TStringList.Create; (o as TStringList).Add('z'); Result := BoolToStr(o is TStringList, True) + BoolToStr(nil is TObject, True) + (o as TStringList)[0]; end.", "TrueFalsez"},
    // nested procedures
    {"function Sum(n: Integer): Integer; var total: Integer; procedure Add(k: Integer); begin total := total + k; end; var i: Integer; begin total := 0; for i := 1 to n do Add(i); Result := total; end; begin Result := Sum(4); end.", "10"},
    {"function Outer(x: Integer): String; function Inner(y: Integer): String; function Deepest: String; begin Result := IntToStr(x * 100 + y); end; begin Result := Deepest; end; begin Result := Inner(x + 1); end; begin Result := Outer(2); end.", "203"},
    {"function Fact(n: Integer): Integer; function Step(k: Integer): Integer; begin if k <= 1 then Result := 1 else Result := k * Step(k - 1); end; begin Result := Step(n); end; begin Result := Fact(5); end.", "120"},
    {"function F(n: Integer): Integer; procedure SetIt; begin Result := n * 2; end; begin SetIt; end; begin Result := F(21); end.", "42"},
    {"function Depth(n: Integer): Integer; function Inner: Integer; begin if n = 0 then Result := 0 else Result := Depth(n - 1) + n; end; begin Result := Inner; end; begin Result := Depth(4); end.", "10"},
    // whole numbers held in variables, and calls with many arguments and locals
    {"var a, b: Integer; begin a := -7; b := 2; Result := IntToStr(a div b) + ' ' + IntToStr(a mod b) + ' ' + IntToStr(a div -b) + ' ' + IntToStr(a mod -b); end.", "-3 -1 3 -1"},
    {"var a, b: Integer; begin a := 9223372036854775807; b := 1; Result := (a + b > 0) and (a * 2 > 0) and (-a - 2 < 0); end.", "True"},
    {"var a, b: Integer; begin a := 3; b := 5; Result := IntToStr(Ord(a < b)) + IntToStr(Ord(a >= b)) + IntToStr(Ord(a <> b)) + IntToStr(Ord(a = 3)); end.", "1011"},
    {"procedure P(a, b, c, d, e: Integer; var f: Integer); var l1, l2, l3, l4, l5, l6, l7, l8, l9: Integer; begin l9 := a + b + c + d + e; f := l9 * 10; end; var r: Integer; begin P(1, 2, 3, 4, 5, r); Result := r; end.", "150"},
    {"var a: Variant; begin a := VarArrayOf([VarArrayOf([1, 2]), 'x']); a := a[0]; Result := a[1]; end.", "2"},
    {"var s: String; begin s := 'ab'; s := s + s; s := Copy(s, 2, 2) + s; Result := s; end.", "baabab"},
    // for … in
    {"var a: array of Integer; x, s: Integer; begin a := [3, 4, 5]; for x in a do s := s + x; Result := s; end.", "12"},
    {"var c: String; begin for c in 'abc' do Result := c + Result; end.", "cba"},
    {"var sl: TStringList; s: String; begin sl := TStringList.Create; sl.CommaText := 'x,y,z'; for s in sl do begin if s = 'z' then Break; Result := Result + s; end; end.", "xy"},
    {"var x: Integer; begin for x in [1, 2, 3, 4] do begin if x = 2 then Continue; Result := Result + IntToStr(x); end; end.", "134"},
    {"var a: array of Integer; x: Integer; begin a := [1, 2]; for x in a do begin SetLength(a, 5); Result := Result + IntToStr(x); end; Result := Result + IntToStr(Length(a)); end.", "125"},
    {"function First(a: array of Integer): Integer; var x: Integer; begin for x in a do begin Result := x; Exit; end; Result := -1; end; begin Result := First([9, 8]) + First([]); end.", "8"},
};

// Ties the table to the fixture; without it the pattern above would have no rows to run. ValuesIn
// takes the array itself and reads its length from the type, so a new row needs no count to be
// changed, but the table must be declared before this line and must stay an array, as a bare
// pointer would carry no length. The rows are copied, which copies just the two pointers in each.
// The first argument becomes the prefix of the test names, so renaming it breaks filters that use
// it.
INSTANTIATE_TEST_SUITE_P(Snippets, LanguageTable, ::testing::ValuesIn(kSnippets));

// Repeats on a large list what the table checks on small ones: sl.Text := sl.Text + more keeps the
// old lines and adds those of the new text. Reading Text ends each line with CR LF, and assigning
// it splits the text again at CR, LF or the pair. The table also fixes the order of evaluation.
// The old text is read before the right operand runs, so a line that More adds meanwhile is lost,
// but the list to assign to is looked up afterwards, so Swap makes the result land in other.
TEST(StringListText, ManyLinesAppendedOneByOneAreAllKept)
{
    // The test keeps its own script object and does not go through runScript, so it makes the
    // steps itself: set the text, execute, then read Result by name. The object has to outlive the
    // last step, since the value is asked of it after the run.
    TfsScript s;
    // Pass 1 leaves the single line odd 1. Pass 2 reads it back as odd 1 plus CR LF and appends
    // even 2 with its own break, which makes two lines and no empty third one. If the break after
    // odd lines were missing, each even line would be glued to the odd one before it and Count
    // would be 2500. Indexes start at 0, so sl[2499] is the line of pass 2500 and sl[4999] that of
    // pass 5000; they sample the middle and the end. Changing the number of passes means changing
    // these indexes and the expected text too.
    s.setText(QStringLiteral("var sl: TStringList; i: Integer;\n"
                             "begin\n"
                             "  sl := TStringList.Create;\n"
                             "  for i := 1 to 5000 do\n"
                             "    if i mod 2 = 0 then sl.Text := sl.Text + 'even ' + IntToStr(i) + #13#10\n"
                             "    else sl.Text := sl.Text + 'odd ' + IntToStr(i);\n"
                             "  Result := IntToStr(sl.Count) + '|' + sl[0] + '|' + sl[2499] + '|' + sl[4999] + '|' + "
                             "IntToStr(Length(sl.Text));\n"
                             "end."));
    // Has to come after setText and before Result is read. The script assigns Result only in its
    // last statement, after all 5000 passes, so a run that stopped halfway would leave no partial
    // count there and would fail the comparison below.
    s.execute();
    // an odd line has no break of its own: Text ends it when the next one comes
    qint64 length = 0;
    // Works out the expected length without using the string list, by building each line as Text
    // should return it and adding up the sizes. The line for 1 has 7 characters with its break and
    // the line for 2 has 8. Over the whole run the odd lines give 2500 * 6 and the even ones 2500
    // * 7 besides their digits, and the numbers from 1 to 5000 have 18893 digits, so the total is
    // 51393. The bounds, the odd and even choice and the words must match the script's loop.
    for (int i = 1; i <= 5000; ++i)
        length += QStringLiteral("%1 %2\r\n").arg(i % 2 ? QStringLiteral("odd") : QStringLiteral("even")).arg(i).size();
    // One comparison covers five fields, in the order in which the script joins them, and a
    // failure shows both texts side by side. The count and the three sampled lines would not
    // notice damage to a line in between, but the length does if characters are gained or lost: a
    // dropped break, for instance, makes it 2 shorter. The number goes in as plain digits without
    // group separators, as IntToStr writes it, so the full text is 5000|odd 1|even 2500|even
    // 5000|51393.
    EXPECT_EQ(s.variableText(QStringLiteral("Result")),
              QStringLiteral("5000|odd 1|even 2500|even 5000|%1").arg(length));
}

} // namespace
