// Real SQL-building scripts of the kinds the program runs: list modes, identifier
// rows, filter panels, tree and bookmark filters, report queries.
#include "fs_stringlist.h"
#include "script_test_util.h"
#include "fw_types.h"
#include <QRandomGenerator>

namespace {

// Builds the query in two parts: s holds the select, w the conditions, and the order clause comes
// last. Starting w with 1=1 lets each later condition begin with " and " whether or not another
// came before it. GetFilterStr is a bare condition and gets its " and " here, while ExternalFilter
// must bring its own. In the script's literals a doubled quote stands for one quote, which is how
// the dates end up quoted.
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

// Runs the list script with its seven variables. The names must match the identifiers in the
// script text. A date of 0, an empty text, or a Filter of null or 0 leaves out the matching
// condition, but State always adds one, because the case has an else branch.
QString runList(const QVariant &filter, double datBeg, double datEnd, const QString &org, int state,
                const QString &getFilter, const QString &external)
{
    return runScript(QString::fromUtf8(kListScript),
                     {{"Filter", "Variant", filter},
                      {"DatBeg", "TDateTime", datBeg},
                      {"DatEnd", "TDateTime", datEnd},
                      {"OrgName", "string", org},
                      {"State", "Integer", state},
                      {"GetFilterStr", "string", getFilter},
                      {"ExternalFilter", "string", external}});
}

// Ends with a space, and the expected conditions start with another, because the script joins its
// two parts the same way. The double space before "where" is part of the exact comparison.
const QString kSelect = QStringLiteral(
    "select d.id, d.kod, d.dat, d.name, d.summa, o.name as org_name from contract d left join org o on o.id = d.org_id ");

// Turns on every condition at once, which also fixes their order in the text. The organisation "
// ромашка " is trimmed and put in upper case before the percent signs are added, giving
// '%РОМАШКА%'. State 1 takes the first case branch, so the is_deleted condition of the else branch
// is absent.
TEST(SqlScripts, ListModeWithAllFilters)
{
    EXPECT_EQ(runList(qint64(12), dt::encodeDate(2024, 1, 1), dt::encodeDate(2024, 1, 31), QStringLiteral(" ромашка "), 1,
                      QStringLiteral("d.owner_id = 3"), QStringLiteral(" and d.summa > 0")),
              kSelect + QStringLiteral(" where 1=1 and d.building_id = 12 and d.dat >= '01.01.2024' and d.dat <= '31.01.2024'"
                                       " and upper(o.name) like '%РОМАШКА%' and d.condition_id in (1, 2) and d.owner_id = 3"
                                       " and d.summa > 0 order by d.dat desc, d.kod"));
}

TEST(SqlScripts, ListModeWithoutFilters)
{
    // A null Filter is stopped by the VarIsNull half of the script's condition. State 0 matches no
    // case label and falls to the else branch.
    EXPECT_EQ(runList(QVariant::fromValue(nullptr), 0, 0, QString(), 0, QString(), QString()),
              kSelect + QStringLiteral(" where 1=1 and d.is_deleted = 0 order by d.dat desc, d.kod"));
    // Here Filter is 0 and not null, so the second half of the condition, Filter <> 0, is what
    // leaves the building out.
    EXPECT_EQ(runList(0, 0, 0, QString(), 2, QString(), QString()),
              kSelect + QStringLiteral(" where 1=1 and d.is_closed = 1 order by d.dat desc, d.kod"));
}

// The script adds the percent signs before it calls QuotedStr, so O'Hara becomes %O'HARA% and then
// '%O''HARA%'. The inner quote is doubled and cannot end the SQL literal early.
TEST(SqlScripts, QuotesInUserTextAreDoubled)
{
    EXPECT_EQ(runList(0, 0, 0, QStringLiteral("O'Hara"), 0, QString(), QString()),
              kSelect + QStringLiteral(" where 1=1 and upper(o.name) like '%O''HARA%' and d.is_deleted = 0 order by d.dat desc, d.kod"));
}

// The sequence name arrives as a Variant holding "s_org". UpperCase must turn it into S_ORG,
// because the query compares it with upper(name).
TEST(SqlScripts, GetNextIdScript)
{
    const QString text = QStringLiteral(
        "begin\n"
        "  Result := 'select fvalue from sequences where upper(name) = ' + QuotedStr(UpperCase(Name)) + ' for update with lock';\n"
        "end.");
    EXPECT_EQ(runScript(text, {{"Name", "Variant", QStringLiteral("s_org")}}),
              QStringLiteral("select fvalue from sequences where upper(name) = 'S_ORG' for update with lock"));
}

// The script text is a bare assignment without begin and end, so this also checks that such a text
// runs as it stands.
TEST(SqlScripts, ParamNamesAndExtraParams)
{
    // ParamNames/ParamValues arrive as Variants, ExtraParams as strings
    const QString text = QStringLiteral(
        "Result := 'select * from excel_import_line where excel_import_id = ' + VarToStr(MainId) +\n"
        "          ' and kod = ' + QuotedStr(KodValue) + ' and table_name = ' + QuotedStr(TABLENAME);");
    // The id does not fit in 32 bits, so it must pass through the Variant and VarToStr as a 64-bit
    // integer and come out with all its digits, not in exponent form.
    EXPECT_EQ(runScript(text, {{"MainId", "Variant", qint64(4000000000001LL)},
                               {"KodValue", "Variant", QStringLiteral("A-1")},
                               {"TABLENAME", "string", QStringLiteral("org")}}),
              QStringLiteral("select * from excel_import_line where excel_import_id = 4000000000001 and kod = 'A-1' and table_name = 'org'"));
}

TEST(SqlScripts, FilterPanelScript)
{
    // variables as the filter panel declares them: one typed variable per parameter
    TfsStringList chosen(QStringList{QStringLiteral("11"), QStringLiteral("12")});
    // Declared after the list it will refer to. Locals are destroyed in reverse order, so the
    // script goes first and never outlives the object registered with it.
    TfsScript s;
    s.addVariable(QStringLiteral("Kod"), QStringLiteral("string"), QStringLiteral("A*"));
    // The expected text needs 1500.5 with a decimal point, which is why the script passes this
    // value through SqlFloat.
    s.addVariable(QStringLiteral("SumFrom"), QStringLiteral("double"), 1500.5);
    s.addVariable(QStringLiteral("DatFrom"), QStringLiteral("TDateTime"), dt::encodeDate(2024, 2, 1));
    s.addVariable(QStringLiteral("OnlyOpen"), QStringLiteral("Boolean"), true);
    s.addVariable(QStringLiteral("Kind"), QStringLiteral("Integer"), 2);
    // The id comes as text and is joined to the query without quotes. The script treats '0' as
    // nothing chosen, so an empty string would still add the condition. Org_VAL carries the
    // display name and is not read by this script.
    s.addVariable(QStringLiteral("Org"), QStringLiteral("string"), QStringLiteral("12"));
    s.addVariable(QStringLiteral("Org_VAL"), QStringLiteral("string"), QStringLiteral("ООО Ромашка"));
    // Already in the bracketed form that "in" needs. The script uses it only after checking
    // Rooms_list.Count, so the text and the list have to describe the same choice.
    s.addVariable(QStringLiteral("Rooms"), QStringLiteral("string"), QStringLiteral("(11,12)"));
    s.addObject(QStringLiteral("Rooms_list"), &chosen);
    s.addVariable(QStringLiteral("Rooms_VAL"), QStringLiteral("string"), QStringLiteral("2 записи"));
    // Each condition is appended to Result on its own, so unset parameters simply add nothing.
    // Kind 2 selects the last case label, and label 0 with its empty statement means no
    // restriction.
    s.setText(QStringLiteral(
        "begin\n"
        "  Result := '';\n"
        "  if Kod <> '' then Result := Result + ' and d.kod like ' + QuotedStr(Kod);\n"
        "  if SumFrom <> 0 then Result := Result + ' and d.summa >= ' + SqlFloat(SumFrom);\n"
        "  if DatFrom > 0 then Result := Result + ' and d.dat >= ''' + FormatDateTime('dd.mm.yyyy', DatFrom) + '''';\n"
        "  if OnlyOpen then Result := Result + ' and d.is_closed = 0';\n"
        "  case Kind of\n"
        "    0: ;\n"
        "    1: Result := Result + ' and d.kind = ''A''';\n"
        "    2: Result := Result + ' and d.kind = ''B''';\n"
        "  end;\n"
        "  if Org <> '0' then Result := Result + ' and d.org_id = ' + Org;\n"
        "  if Rooms_list.Count > 0 then Result := Result + ' and d.room_id in ' + Rooms;\n"
        "end."));
    // There is no separate compile call here, so execute has to prepare the text given to setText
    // by itself.
    s.execute();
    // The script leaves the asterisk of A* in place and the replacement below is made on the
    // finished text. It changes every asterisk in the clause, so the other values here must not
    // contain one.
    QString where = s.variableText(QStringLiteral("Result"));
    where.replace(QLatin1Char('*'), QLatin1Char('%')); // the panel's wildcard
    EXPECT_EQ(where, QStringLiteral(" and d.kod like 'A%' and d.summa >= 1500.5 and d.dat >= '01.02.2024' and d.is_closed = 0"
                                    " and d.kind = 'B' and d.org_id = 12 and d.room_id in (11,12)"));
}

// With Rooms empty the only assignment is skipped, so Result is never set. It must then read as
// empty text, which a caller can append to a query without a check. The list object is registered
// even though it is empty.
TEST(SqlScripts, FilterScriptWithNothingChosen)
{
    TfsStringList none;
    TfsScript s;
    s.addVariable(QStringLiteral("Rooms"), QStringLiteral("string"), QString());
    s.addObject(QStringLiteral("Rooms_list"), &none);
    s.addVariable(QStringLiteral("Rooms_VAL"), QStringLiteral("string"), QString());
    s.setText(QStringLiteral("begin if Rooms <> '' then Result := ' and d.room_id in ' + Rooms; end."));
    s.execute();
    EXPECT_EQ(s.variableText(QStringLiteral("Result")), QString());
}

TEST(SqlScripts, TreeAndBookmarkScripts)
{
    // The two filters split the rows without overlap: a document ending on 02.03.2024 is active
    // because of >=, and not closed because of the strict <. Rows with no end date count as
    // active. The date arrives as ready text, and the script adds only the quotes.
    const QString tree = QStringLiteral(
        "begin\n"
        "  if FilterName = 'active' then\n"
        "    Result := ' and (d.dat_end is null or d.dat_end >= ''' + DateWorkTomorrow + ''')'\n"
        "  else if FilterName = 'closed' then\n"
        "    Result := ' and d.dat_end < ''' + DateWorkTomorrow + ''''\n"
        "  else\n"
        "    Result := '';\n"
        "end.");
    EXPECT_EQ(runScript(tree, {{"FilterName", "string", QStringLiteral("active")}, {"DateWorkTomorrow", "string", QStringLiteral("02.03.2024")}}),
              QStringLiteral(" and (d.dat_end is null or d.dat_end >= '02.03.2024')"));
    EXPECT_EQ(runScript(tree, {{"FilterName", "string", QStringLiteral("closed")}, {"DateWorkTomorrow", "string", QStringLiteral("02.03.2024")}}),
              QStringLiteral(" and d.dat_end < '02.03.2024'"));
    // One label can list several values, so tabs 2 and 3 share a condition. An unknown tab gives
    // 1=0, which selects no rows instead of all of them.
    const QString bookmark = QStringLiteral(
        "begin\n"
        "  case TabIndex of\n"
        "    0: Result := '';\n"
        "    1: Result := ' and d.condition_id = 1';\n"
        "    2, 3: Result := ' and d.condition_id in (2, 3)';\n"
        "  else\n"
        "    Result := ' and 1=0';\n"
        "  end;\n"
        "end.");
    // Index 0 has its own label with an empty result, index 3 reaches the second value of a shared
    // label, and index 9 falls to the else branch.
    EXPECT_EQ(runScript(bookmark, {{"TabIndex", "integer", 0}}), QString());
    EXPECT_EQ(runScript(bookmark, {{"TabIndex", "integer", 3}}), QStringLiteral(" and d.condition_id in (2, 3)"));
    EXPECT_EQ(runScript(bookmark, {{"TabIndex", "integer", 9}}), QStringLiteral(" and 1=0"));
}

TEST(SqlScripts, ReportQueryWithSystemVariables)
{
    // Joins several language features in one query: a local function, a fixed array walked from
    // Low to High, and a string list freed in a finally block. The comma is added before each
    // column except the first, so i = 0, 1, 2 gives "r.id, r.name, b.address".
    const QString text = QStringLiteral(
        "var\n"
        "  Ids: TStringList;\n"
        "  i: Integer;\n"
        "  Cols: array[0..2] of String;\n"
        "function Col(const Alias, Name: String): String;\n"
        "begin\n"
        "  Result := Alias + '.' + LowerCase(Name);\n"
        "end;\n"
        "begin\n"
        "  Cols[0] := Col('r', 'ID'); Cols[1] := Col('r', 'NAME'); Cols[2] := Col('b', 'ADDRESS');\n"
        "  Result := 'select ';\n"
        "  for i := Low(Cols) to High(Cols) do\n"
        "  begin\n"
        "    if i > 0 then Result := Result + ', ';\n"
        "    Result := Result + Cols[i];\n"
        "  end;\n"
        "  Result := Result + ' from room r join building b on b.id = r.building_id where r.org_id = ' + CurrentOrgID;\n"
        "  if MultiSelect then\n"
        "  begin\n"
        "    Ids := TStringList.Create;\n"
        "    try\n"
        "      Ids.CommaText := StringReplace(DocID, ' ', '', [rfReplaceAll]);\n"
        "      Result := Result + ' and r.id in (' + Ids.CommaText + ')';\n"
        "    finally\n"
        "      Ids.Free;\n"
        "    end;\n"
        "  end\n"
        "  else if DocID <> '' then\n"
        "    Result := Result + ' and r.id = ' + DocID;\n"
        "  if not IsAdmin then\n"
        "    Result := Result + ' and r.owner_id = ' + UserGroupID;\n"
        "  Result := Result + ' and r.dat <= ' + QuotedStr(DateWork);\n"
        "end.");
    // MultiSelect sends DocID through the string list: "5, 7" loses its space, is split by
    // CommaText and comes back as 5,7. The single-document branch is not taken. IsAdmin is false,
    // so the owner condition is added. The ids are texts because the script joins them to the
    // query without conversion.
    EXPECT_EQ(runScript(text, {{"MultiSelect", "boolean", true},
                               {"DocID", "string", QStringLiteral("5, 7")},
                               {"IsAdmin", "boolean", false},
                               {"UserGroupID", "string", QStringLiteral("1001")},
                               {"DateWork", "string", QStringLiteral("01.03.2024")},
                               {"CurrentOrgID", "string", QStringLiteral("1")}}),
              QStringLiteral("select r.id, r.name, b.address from room r join building b on b.id = r.building_id where r.org_id = 1"
                             " and r.id in (5,7) and r.owner_id = 1001 and r.dat <= '01.03.2024'"));
}

TEST(SqlScripts, ReportScriptSnippets)
{
    // Must be a named local so that it lasts to the end of the test; a nameless temporary would be
    // gone before the script runs. The comma affects the formatted output only, as numbers in the
    // script text keep their point.
    DecimalSeparatorScope sep(QLatin1Char(','));
    // Total is never set before the loop, so it must start at 0: 100.10 + 200.20 + 0.05 gives
    // 300.35.
    const QString text = QStringLiteral(
        "var Total: Currency; i: Integer; Lines: array of Double;\n"
        "begin\n"
        "  SetLength(Lines, 3);\n"
        "  Lines[0] := 100.10; Lines[1] := 200.20; Lines[2] := 0.05;\n"
        "  for i := 0 to Length(Lines) - 1 do Total := Total + Lines[i];\n"
        "  Result := 'Итого: ' + FormatFloat('#,##0.00', Total) + ' (' + FloatToStr(Total) + '), ' +\n"
        "            'за ' + FormatDateTime('mmmm yyyy', EncodeDate(2024, 2, 1)) + ', ' + Format('%.1f%%', [12.25]);\n"
        "end.");
    // 12.25 lies exactly halfway between 12.2 and 12.3, so the expected 12,3% shows that Format
    // rounds a half up here. The doubled percent sign gives a single one.
    EXPECT_EQ(runScript(text), QStringLiteral("Итого: 300,35 (300,35), за Февраль 2024, 12,3%"));
}

// ---- robustness: garbage never crashes the engine ---------------------------------------------

TEST(Robustness, MutatedScriptsNeverCrash)
{
    // Starting texts for the mutations: the list script, one with arrays and loops, and one with
    // recursion, a string list and a case range. The number of entries must agree with the bound
    // used when one is picked below.
    const QString seeds[] = {
        QString::fromUtf8(kListScript),
        QStringLiteral("var a: array[0..3] of Integer; i: Integer; begin for i := 0 to 3 do a[i] := i * i; "
                       "Result := a[3]; while i > 0 do begin Dec(i); if i = 1 then Break; end; end."),
        QStringLiteral("function F(n: Integer): Integer; begin if n < 2 then Result := 1 else Result := F(n-1) + F(n-2); end; "
                       "var sl: TStringList; begin sl := TStringList.Create; try sl.Add(IntToStr(F(10))); "
                       "Result := sl.Text; finally sl.Free; end; case 3 of 1..2: ; else Result := Result + 'x'; end; end."),
    };
    // Fragments that break the structure (unpaired brackets, quotes, comment openers and block
    // words) or change what a text does when it still compiles, such as an endless loop or a
    // division by zero.
    const QString pieces[] = {QStringLiteral("begin"), QStringLiteral("end"), QStringLiteral(";"), QStringLiteral("("),
                              QStringLiteral(")"), QStringLiteral("["), QStringLiteral("]"), QStringLiteral("'"),
                              QStringLiteral(":="), QStringLiteral("."), QStringLiteral(","), QStringLiteral("{"),
                              QStringLiteral("if"), QStringLiteral("then"), QStringLiteral("while True do"),
                              QStringLiteral("F(F(F(1)))"), QStringLiteral("Result"), QStringLiteral("sl.Free;"),
                              QStringLiteral("1 div 0"), QStringLiteral("#"), QStringLiteral("$"), QStringLiteral("repeat"),
                              QStringLiteral("until"), QStringLiteral("try"), QStringLiteral("raise"), QStringLiteral("var x: Integer;")};
    // A fixed seed repeats the same 3000 texts on every run, so a failure can be reproduced.
    QRandomGenerator rng(20240305);
    int compiled = 0;
    for (int round = 0; round < 3000; ++round) {
        QString text = seeds[rng.bounded(3)];
        // The upper bound is exclusive, so a text gets from one to five edits, each applied to the
        // result of the one before.
        const int edits = int(rng.bounded(1, 6));
        for (int e = 0; e < edits; ++e) {
            // The size is read again for each edit because the text changes. Adding 1 lets the
            // position equal the size, which makes an insertion append; a removal there does
            // nothing.
            const int at = int(rng.bounded(int(text.size()) + 1));
            switch (rng.bounded(3)) {
            case 0: text.insert(at, pieces[rng.bounded(int(std::size(pieces)))]); break;
            // Removes one to seven characters. QString cuts the count short when it runs past the
            // end of the text.
            case 1: text.remove(at, int(rng.bounded(1, 8))); break;
            // Codes 32 to 126, the printable ASCII characters.
            default: text.insert(at, QChar(char16_t(rng.bounded(32, 127)))); break;
            }
        }
        // A new engine for each round, so nothing left by one broken script can affect the next.
        TfsScript s;
        // The same seven names that runList declares, with neutral values. Without them the list
        // seed would fail on unknown names, and its mutations would never get as far as running.
        s.addVariable(QStringLiteral("Filter"), QStringLiteral("Variant"), 1);
        s.addVariable(QStringLiteral("DatBeg"), QStringLiteral("TDateTime"), 0);
        s.addVariable(QStringLiteral("DatEnd"), QStringLiteral("TDateTime"), 0);
        s.addVariable(QStringLiteral("OrgName"), QStringLiteral("string"), QString());
        s.addVariable(QStringLiteral("State"), QStringLiteral("Integer"), 0);
        s.addVariable(QStringLiteral("GetFilterStr"), QStringLiteral("string"), QString());
        s.addVariable(QStringLiteral("ExternalFilter"), QStringLiteral("string"), QString());
        // Limits the run, since an inserted "while True do" or a damaged loop condition could
        // otherwise keep the test going forever.
        s.setMaxSteps(20000);
        s.setText(text);
        // Rejecting a text is a normal outcome, but it must come with both a message and a
        // position. The text itself is printed if the position is missing.
        if (!s.compile()) {
            EXPECT_FALSE(s.errorMsg().isEmpty());
            EXPECT_FALSE(s.errorPos().isEmpty()) << text;
            continue;
        }
        ++compiled;
        // Only EfsScriptError is an accepted way for a run to fail, and it must carry a text.
        // Another exception type is not caught here and fails the test.
        try {
            s.execute();
        } catch (const EfsScriptError &e) {
            EXPECT_FALSE(e.text().isEmpty());
        }
    }
    // Guards the test itself: if no mutated text compiled, the run-time half would pass without
    // having been tried.
    EXPECT_GT(compiled, 0);
}

} // namespace
