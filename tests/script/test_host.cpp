// The host interface: variables by name and type, function modules, program
// objects through their published properties, script functions called from the
// program, the parent unit.
#include "fs_stringlist.h"
#include "script_test_util.h"
#include "test_objects.h"
#include "fw_types.h"
#include "ui_service.h"

namespace {

// ---- variables ---------------------------------------------------------------------------

TEST(HostVariables, TypedVariablesConvertTheirValues)
{
    // The separator is fixed so that the floats printed by FloatToStr do not depend on the
    // machine's locale.
    DecimalSeparatorScope sep(QLatin1Char('.'));
    TfsScript s;
    s.addVariable(QStringLiteral("Name"), QStringLiteral("string"), 5);
    // The text uses a comma although the scope above sets a point, and it must still be read as
    // 12.5: the script doubles it and prints 25.
    s.addVariable(QStringLiteral("Sum"), QStringLiteral("double"), QStringLiteral("12,5"));
    s.addVariable(QStringLiteral("Dat"), QStringLiteral("TDateTime"), QDate(2024, 3, 5));
    s.addVariable(QStringLiteral("Flag"), QStringLiteral("Boolean"), QStringLiteral("True"));
    // A fractional value given to an Integer variable is rounded, not cut: 2.6 is printed as 3.
    s.addVariable(QStringLiteral("N"), QStringLiteral("Integer"), 2.6);
    // Text that cannot be read as a number becomes 0 in an Integer variable; neither the
    // declaration nor the run is expected to throw.
    s.addVariable(QStringLiteral("Bad"), QStringLiteral("Integer"), QStringLiteral("not a number"));
    // This is 2^53 + 1, the first positive integer a double cannot hold. Any detour through
    // floating point would lose the last digit, so the checks below prove that IDs stay 64-bit
    // integers.
    s.addVariable(QStringLiteral("ID"), QStringLiteral("TObjectID"), QVariant(qint64(9007199254740993LL)));
    s.setText(QStringLiteral("begin Result := Name + '|' + FloatToStr(Sum * 2) + '|' + DateToStr(Dat) + '|' + BoolToStr(Flag, True) "
                             "+ '|' + IntToStr(N) + '|' + IntToStr(Bad) + '|' + IntToStr(ID + 1); end."));
    s.execute();
    EXPECT_EQ(s.variableText(QStringLiteral("Result")), QStringLiteral("5|25|05.03.2024|True|3|0|9007199254740994"));
    EXPECT_EQ(s.variable(QStringLiteral("ID")).toLongLong(), 9007199254740993LL);
    // The QDate passed in is read back as a date number, the same double that dt::encodeDate
    // gives, not as a Qt date type.
    EXPECT_DOUBLE_EQ(s.variable(QStringLiteral("Dat")).toDouble(), dt::encodeDate(2024, 3, 5));
}

TEST(HostVariables, TheHostsVariablesAreListedInTheOrderTheyWereDeclared)
{
    TfsScript s;
    s.addVariable(QStringLiteral("DocID"), QStringLiteral("string"), QStringLiteral("5, 7"));
    s.addVariable(QStringLiteral("DatBeg"), QStringLiteral("TDateTime"), QDate(2024, 3, 5));
    s.addConstant(QStringLiteral("Limit"), QStringLiteral("Integer"), 3);
    // Declared again: the same place, the new type.
    s.addVariable(QStringLiteral("docid"), QStringLiteral("Integer"), 5);
    // Own belongs to the script, so it must not show up in the host list. The three entries
    // expected are DocID, DatBeg and the constant Limit.
    s.setText(QStringLiteral("var Own: Integer; begin Own := 1; end."));
    ASSERT_TRUE(s.compile());
    const QList<TfsScript::VariableInfo> v = s.hostVariables();
    ASSERT_EQ(v.size(), 3);
    // The second declaration was spelled "docid", yet the entry keeps the spelling of the first
    // one; its type, however, is the new one.
    EXPECT_EQ(v.at(0).name, QStringLiteral("DocID"));
    EXPECT_FALSE(v.at(0).isDate);
    EXPECT_EQ(v.at(0).typeName.toLower(), QStringLiteral("integer"));
    EXPECT_EQ(v.at(1).name, QStringLiteral("DatBeg"));
    EXPECT_TRUE(v.at(1).isDate);
    EXPECT_EQ(v.at(2).name, QStringLiteral("Limit"));
}

TEST(HostVariables, NamesIgnoreLetterCase)
{
    TfsScript s;
    s.addVariable(QStringLiteral("FilterName"), QStringLiteral("string"), QStringLiteral("active"));
    s.setText(QStringLiteral("begin RESULT := filtername; end."));
    s.execute();
    EXPECT_EQ(s.variable(QStringLiteral("result")).toString(), QStringLiteral("active"));
    EXPECT_TRUE(s.hasVariable(QStringLiteral("FILTERNAME")));
}

TEST(HostVariables, ScriptsMayChangeHostVariablesAndTheProgramReadsThemBack)
{
    TfsScript s;
    s.addVariable(QStringLiteral("Counter"), QStringLiteral("Integer"), 1);
    s.addVariable(QStringLiteral("Log"), QStringLiteral("String"), QString());
    // Host variables carry their values from one run to the next: Counter goes 1, 10, 100 and Log
    // goes from empty to "x" to "xx" over the two runs.
    s.setText(QStringLiteral("begin Counter := Counter * 10; Log := Log + 'x'; end."));
    s.execute();
    s.execute();
    EXPECT_EQ(s.variable(QStringLiteral("Counter")).toInt(), 100);
    EXPECT_EQ(s.variable(QStringLiteral("Log")).toString(), QStringLiteral("xx"));
}

TEST(HostVariables, ValuesCanChangeBetweenRunsWithoutRecompiling)
{
    TfsScript s;
    s.addVariable(QStringLiteral("ID"), QStringLiteral("Variant"), 1);
    s.setText(QStringLiteral("var Calls: Integer; begin Calls := Calls + 1; Result := 'id=' + VarToStr(ID) + ' calls=' + IntToStr(Calls); end."));
    ASSERT_TRUE(s.compile());
    s.execute();
    EXPECT_EQ(s.variableText(QStringLiteral("Result")), QStringLiteral("id=1 calls=1"));
    // Setting a value matches the name without regard to case and leaves the compiled state alone,
    // which isCompiled confirms after the next run.
    EXPECT_TRUE(s.setVariable(QStringLiteral("id"), 2));
    s.execute();
    EXPECT_TRUE(s.isCompiled());
    EXPECT_EQ(s.variableText(QStringLiteral("Result")), QStringLiteral("id=2 calls=1")); // script globals start afresh
    // An unknown name is refused with false; a variable has to be declared through addVariable
    // first.
    EXPECT_FALSE(s.setVariable(QStringLiteral("NoSuch"), 1));
}

TEST(HostVariables, ResultThatIsNeverSetIsEmpty)
{
    TfsScript s;
    s.setText(QStringLiteral("var x: Integer; begin x := 1; end."));
    s.execute();
    EXPECT_EQ(s.variableText(QStringLiteral("Result")), QString());
    // A Result that was never assigned and a variable that does not exist both come back as an
    // invalid QVariant, so a caller cannot tell the two apart by validity.
    EXPECT_FALSE(s.variable(QStringLiteral("Result")).isValid());
    EXPECT_FALSE(s.variable(QStringLiteral("NoSuchVariable")).isValid());
}

TEST(HostVariables, DeclaredResultIsTyped)
{
    TfsScript s;
    // The declared type wins over the type of the assigned value, so the number 42 is stored as
    // the string "42".
    s.setText(QStringLiteral("var Result: String; begin Result := 42; end."));
    s.execute();
    EXPECT_EQ(s.variable(QStringLiteral("Result")).metaType().id(), QMetaType::QString);
    EXPECT_EQ(s.variable(QStringLiteral("Result")).toString(), QStringLiteral("42"));
}

TEST(HostVariables, HostResultVariable)
{
    TfsScript s;
    s.addVariable(QStringLiteral("Result"), QStringLiteral("string"), QString());
    // A bare statement without begin and end is accepted as a whole script. Here it writes to the
    // Result supplied by the host instead of an implicit one.
    s.setText(QStringLiteral("Result := 'x';"));
    s.execute();
    EXPECT_EQ(s.variable(QStringLiteral("Result")).toString(), QStringLiteral("x"));
}

TEST(HostVariables, ScriptCannotRedeclareAHostVariable)
{
    TfsScript s;
    s.addVariable(QStringLiteral("ID"), QStringLiteral("Variant"), 1);
    // Case is ignored here too, so "id" collides with the host's "ID". The message quotes the
    // script's spelling, and the position is line:column counted from 1: "var " takes four
    // columns, so the name starts at 5.
    s.setText(QStringLiteral("var id: Integer;\nbegin end."));
    EXPECT_FALSE(s.compile());
    EXPECT_EQ(s.errorMsg(), QStringLiteral("Идентификатор уже объявлен: 'id'"));
    EXPECT_EQ(s.errorPos(), QStringLiteral("1:5"));
}

TEST(HostVariables, ConstantsCannotBeAssigned)
{
    TfsScript s;
    s.addConstant(QStringLiteral("MaxRows"), QStringLiteral("Integer"), 100);
    s.setText(QStringLiteral("begin MaxRows := 1; end."));
    // Assigning to a constant is rejected at compile time, before anything runs.
    EXPECT_FALSE(s.compile());
    // After a failed compile the same object can be given new text, and the constant declared
    // earlier is still there.
    s.setText(QStringLiteral("begin Result := MaxRows + 1; end."));
    s.execute();
    EXPECT_EQ(s.variable(QStringLiteral("Result")).toInt(), 101);
}

TEST(HostVariables, NullsAndArraysFromTheProgram)
{
    TfsScript s;
    // Three kinds of "nothing" are covered: a nullptr value and a typed null int both count as
    // Null for the script, while an invalid QVariant counts as Empty. VarIsNull and VarIsEmpty
    // must each answer True for its own kind.
    s.addVariable(QStringLiteral("ParamNull"), QStringLiteral("Variant"), QVariant::fromValue(nullptr));
    s.addVariable(QStringLiteral("DbNull"), QStringLiteral("Variant"), QVariant(QMetaType::fromType<int>()));
    s.addVariable(QStringLiteral("Unset"), QStringLiteral("Variant"), QVariant());
    // Both list types arrive as zero-based script arrays: the high bound of Ids is 2, and Names[1]
    // is "b".
    s.addVariable(QStringLiteral("Ids"), QStringLiteral("Variant"), QVariantList{5, 7, 9});
    s.addVariable(QStringLiteral("Names"), QStringLiteral("Variant"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
    s.setText(QStringLiteral(
        "var i: Integer; s: String;\n"
        "begin\n"
        "  s := BoolToStr(VarIsNull(ParamNull), True) + BoolToStr(VarIsNull(DbNull), True) + BoolToStr(VarIsEmpty(Unset), True);\n"
        "  for i := 0 to VarArrayHighBound(Ids, 1) do s := s + ',' + IntToStr(Ids[i]);\n"
        "  Result := s + ',' + Names[1];\n"
        "end."));
    s.execute();
    EXPECT_EQ(s.variableText(QStringLiteral("Result")), QStringLiteral("TrueTrueTrue,5,7,9,b"));
    s.setText(QStringLiteral("begin Result := VarArrayOf([1, 'x']); end."));
    s.execute();
    // On the way back a script array becomes a QVariantList, with the integer element compared as
    // a 64-bit value.
    EXPECT_EQ(s.variable(QStringLiteral("Result")).toList(), (QVariantList{qlonglong(1), QStringLiteral("x")}));
    s.setText(QStringLiteral("begin Result := Null; end."));
    s.execute();
    EXPECT_TRUE(s.variable(QStringLiteral("Result")).isNull());
    // Null has to remain a valid QVariant that holds null. That is what separates it from a Result
    // that was never assigned, which is invalid.
    EXPECT_TRUE(s.variable(QStringLiteral("Result")).isValid());
}

TEST(HostVariables, ClearForgetsEverything)
{
    TfsScript s;
    s.addVariable(QStringLiteral("A"), QStringLiteral("Integer"), 1);
    s.setText(QStringLiteral("Result := A;"));
    s.execute();
    s.clear();
    EXPECT_FALSE(s.hasVariable(QStringLiteral("A")));
    EXPECT_TRUE(s.text().isEmpty());
    // The same source that ran a moment ago no longer compiles, because clear dropped the host
    // variable A along with the text.
    s.setText(QStringLiteral("Result := A;"));
    EXPECT_FALSE(s.compile());
}

TEST(HostVariables, LinesAndText)
{
    TfsScript s;
    s.setLines({QStringLiteral("begin"), QStringLiteral("  Result := 1;"), QStringLiteral("end.")});
    EXPECT_EQ(s.lines().size(), 3);
    // Lines are joined with a bare line feed and no break is added after the last one.
    EXPECT_EQ(s.text(), QStringLiteral("begin\n  Result := 1;\nend."));
    s.execute();
    EXPECT_EQ(s.variable(QStringLiteral("Result")).toInt(), 1);
}

// ---- function modules ------------------------------------------------------------------------

struct ModuleCall
{
    // The name as the callback receives it, which is upper case whatever the declaration or the
    // call used.
    QString name;
    // The arguments after conversion to the declared types, with omitted defaults already filled
    // in.
    QVariantList args;
};

// Registers a test module before each test and removes it afterwards. Every function of the module
// shares one callback, which records the call in m_calls and then picks a return value by name, so
// tests can check both what a script got and what the program was handed.
class Modules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        calls = &m_calls;
        fsAddModule(QStringLiteral("test.module"), [this](TfsScript &unit) {
            // The callback holds a pointer to the fixture, so the module must be removed before
            // the fixture is destroyed; TearDown does that.
            auto call = [this](const QString &name, const QVariantList &args) -> QVariant {
                m_calls.push_back({name, args});
                // The small offset makes the result differ from the argument, so a test can see
                // that the value really came from this callback.
                if (name == QLatin1String("ROUNDCUR"))
                    return args.at(0).toDouble() + 0.001;
                // The separator is read at index 2 without a size check. This relies on the engine
                // supplying the default '-' when the script passes two arguments.
                if (name == QLatin1String("JOIN"))
                    return args.at(0).toString() + args.at(2).toString() + args.at(1).toString();
                // Splitting keeps empty parts, so 'a;;b' yields three pieces and two adjacent line
                // breaks.
                if (name == QLatin1String("PARSETEXT"))
                    return args.at(0).toString().split(args.at(1).toString()).join(QStringLiteral("\r\n"));
                // The remaining functions are recorded but give no value, which lets tests see
                // what a script makes of an invalid result.
                return QVariant();
            };
            // Parameters are separated by commas although each has its own type, where Pascal
            // would use semicolons. The declaration parser has to accept this form.
            unit.addMethod(QStringLiteral("function RoundCur(e: Extended, CurrencyID: String): Extended"), call,
                           QStringLiteral("Veltra"), QStringLiteral("Округление по валюте"));
            unit.addMethod(QStringLiteral("function Join(const A, B: string; Sep: string = '-'): string"), call,
                           QStringLiteral("Test"), QStringLiteral("Склейка"));
            // Two more irregular forms the parser must take: a semicolon after the last parameter
            // and a function without a result type.
            unit.addMethod(QStringLiteral("function ParseText(aStr: string; aDelimiter: string;)"), call,
                           QStringLiteral("Veltra"), QStringLiteral("Разбиение"));
            unit.addMethod(QStringLiteral("procedure Notify(Kind: Integer; const Text: String)"), call);
            // aDelimiter has no default although it follows parameters that do, so a call must
            // pass at least five arguments. Only aShowZero can be left out.
            unit.addMethod(QStringLiteral("function PSumToTextCurrency (PSum: double; aCurrencyID: TObjectID; "
                                          "bracket: boolean = True; aUSD: Boolean = False; aDelimiter: string; "
                                          "aShowZero: Boolean = False ): string;"),
                           call, QStringLiteral("Veltra"));
            unit.addMethod(QStringLiteral("function StartOfAMonth(Const AYear: Word; Const AMonth: Word): TDateTime;"), call);
            unit.addMethod(QStringLiteral("function RoundCurDigit(e: Extended, CurrencyID: String, TypeOpl: integer = 0): Extended"),
                           call, QStringLiteral("Veltra"), QStringLiteral("Округление по валюте по цифрам"));
        });
    }
    void TearDown() override { fsRemoveModule(QStringLiteral("test.module")); }

    // Compiles and runs the text in a fresh script. A compile error comes back as text with its
    // position, so a test can compare it like a result; an exception raised during the run passes
    // through. m_calls is not reset between calls within one test.
    QString run(const QString &text)
    {
        TfsScript s;
        s.setText(text);
        if (!s.compile())
            return QStringLiteral("compile: ") + s.errorMsg() + QStringLiteral(" @ ") + s.errorPos();
        s.execute();
        return s.variableText(QStringLiteral("Result"));
    }

    std::vector<ModuleCall> m_calls;
    std::vector<ModuleCall> *calls = nullptr;
};

TEST_F(Modules, CalledByUpperCasedNameWithTypedArgumentsInOrder)
{
    DecimalSeparatorScope sep(QLatin1Char('.'));
    // Both arguments are converted to the declared types before the call: the string '2' becomes
    // the double 2, and the number 15 becomes the string "15". The callback then returns 2 +
    // 0.001.
    EXPECT_EQ(run(QStringLiteral("begin Result := roundcur('2', 15); end.")), QStringLiteral("2.001"));
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].name, QStringLiteral("ROUNDCUR"));
    ASSERT_EQ(m_calls[0].args.size(), 2);
    EXPECT_EQ(m_calls[0].args[0].metaType().id(), QMetaType::Double);
    EXPECT_EQ(m_calls[0].args[1].metaType().id(), QMetaType::QString);
    EXPECT_EQ(m_calls[0].args[1].toString(), QStringLiteral("15"));
}

TEST_F(Modules, DefaultsFillMissingArguments)
{
    // The operands are evaluated from left to right, so m_calls[0] is the call that omitted the
    // separator and had '-' filled in.
    EXPECT_EQ(run(QStringLiteral("begin Result := Join('a', 'b') + Join('a', 'b', '+'); end.")), QStringLiteral("a-ba+b"));
    ASSERT_EQ(m_calls.size(), 2u);
    EXPECT_EQ(m_calls[0].args.size(), 3);
    EXPECT_EQ(m_calls[0].args[2].toString(), QStringLiteral("-"));
}

TEST_F(Modules, DeclarationsAsTheModulesWriteThem)
{
    EXPECT_EQ(run(QStringLiteral("begin Result := ParseText('a;;b', ';'); end.")), QStringLiteral("a\r\n\r\nb"));
    EXPECT_EQ(run(QStringLiteral("begin Notify(1, 'x'); Result := 'done'; end.")), QStringLiteral("done"));
    EXPECT_EQ(m_calls.back().name, QStringLiteral("NOTIFY"));
    EXPECT_EQ(m_calls.back().args.at(0).toInt(), 1);
    // Five arguments are passed and the sixth is filled with False. The call stands as a
    // statement, so Result stays unset and reads as empty text.
    EXPECT_EQ(run(QStringLiteral("begin PSumToTextCurrency(10, 1, True, False, ' '); end.")), QString());
    EXPECT_EQ(m_calls.back().args.size(), 6);
    EXPECT_EQ(m_calls.back().args.at(5).toBool(), false);
    EXPECT_EQ(m_calls.back().args.at(1).toLongLong(), 1);
    // The callback returns no value, but the declared result is Extended, so both calls count as 0
    // and the sum prints "0".
    EXPECT_EQ(run(QStringLiteral("begin Result := RoundCurDigit(12.375, '1') + RoundCurDigit(1, '1', 2); end.")), QStringLiteral("0"));
    EXPECT_EQ(m_calls.back().name, QStringLiteral("ROUNDCURDIGIT"));
    EXPECT_EQ(m_calls.back().args, (QVariantList{1.0, QStringLiteral("1"), qlonglong(2)}));
    // The second to last record is the first RoundCurDigit call of that script, where TypeOpl was
    // omitted and defaulted to 0.
    EXPECT_EQ(m_calls.at(m_calls.size() - 2).args.at(2).toInt(), 0);
    EXPECT_EQ(run(QStringLiteral("begin StartOfAMonth(2024, 2); end.")), QString());
    EXPECT_EQ(m_calls.back().args, (QVariantList{qlonglong(2024), qlonglong(2)}));
    // One argument is too few because of the fifth parameter, which has no default. The position
    // points at the function name: "begin " takes six columns, so it is 1:7.
    EXPECT_EQ(run(QStringLiteral("begin PSumToTextCurrency(10); end.")),
              QStringLiteral("compile: Недостаточно параметров для 'PSumToTextCurrency' @ 1:7"));
    EXPECT_EQ(run(QStringLiteral("begin Result := Join('a'); end.")),
              QStringLiteral("compile: Недостаточно параметров для 'Join' @ 1:17"));
    EXPECT_EQ(run(QStringLiteral("begin Result := Join('a', 'b', 'c', 'd'); end.")),
              QStringLiteral("compile: Слишком много параметров для 'Join' @ 1:17"));
}

TEST_F(Modules, TheGlobalUnitListsTheFunctions)
{
    bool found = false;
    for (const TfsFunctionInfo &f : fsGlobalUnit()->functions()) {
        // The listing keeps the declared spelling, unlike the callback, which is handed
        // "ROUNDCUR".
        if (f.name == QLatin1String("RoundCur")) {
            found = true;
            EXPECT_EQ(f.declaration, QStringLiteral("function RoundCur(e: Extended, CurrencyID: String): Extended"));
            EXPECT_EQ(f.category, QStringLiteral("Veltra"));
            EXPECT_EQ(f.description, QStringLiteral("Округление по валюте"));
        }
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(fsModuleNames().contains(QStringLiteral("test.module")));
}

TEST_F(Modules, AScriptWithoutTheGlobalUnitDoesNotSeeThem)
{
    // Passing a null parent cuts the script off from the global unit, where module functions live;
    // a default-constructed script finds them, as run shows.
    TfsScript s(nullptr);
    s.setText(QStringLiteral("begin Result := RoundCur(1, '1'); end."));
    EXPECT_FALSE(s.compile());
    EXPECT_EQ(s.errorMsg(), QStringLiteral("Неизвестный идентификатор: 'RoundCur'"));
    // Attaching the unit later is enough: the same text, which has just failed, now compiles
    // without being set again.
    s.setParent(fsGlobalUnit());
    EXPECT_TRUE(s.compile());
}

TEST_F(Modules, RemovingAModuleHidesItsFunctionsFromNewCompiles)
{
    TfsScript compiled;
    compiled.setText(QStringLiteral("begin Result := Join('a', 'b'); end."));
    // Compiling before the removal binds Join to its callback. That is why this script still runs
    // below while a new one no longer finds the name.
    ASSERT_TRUE(compiled.compile());
    fsRemoveModule(QStringLiteral("test.module"));
    EXPECT_EQ(run(QStringLiteral("begin Result := Join('a', 'b'); end.")),
              QStringLiteral("compile: Неизвестный идентификатор: 'Join' @ 1:17"));
    compiled.execute(); // a script compiled before keeps working
    EXPECT_EQ(compiled.variableText(QStringLiteral("Result")), QStringLiteral("a-b"));
}

TEST(ModuleDeclarations, BadDeclarationIsAProgrammingError)
{
    TfsScript s;
    try {
        // The declaration has no function name, so it cannot be parsed. The error is thrown from
        // addMethod itself, not held back until a script is compiled.
        s.addMethod(QStringLiteral("function (x: Integer)"), nullptr);
        FAIL() << "no error";
    } catch (const EVeltraError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("TfsScript.AddMethod: cannot parse the declaration"))) << e.message();
    }
}

TEST(ModuleDeclarations, MethodsOfAScriptItself)
{
    TfsScript s;
    int calls = 0;
    // A method can be added to a single script without a module. The nested call runs the inner
    // one first: 5 gives 10, then 10 gives 20, which makes two calls.
    s.addMethod(QStringLiteral("function Twice(x: Integer): Integer"), [&](const QString &name, const QVariantList &a) -> QVariant {
        ++calls;
        EXPECT_EQ(name, QStringLiteral("TWICE"));
        return a.at(0).toInt() * 2;
    });
    s.setText(QStringLiteral("begin Result := Twice(Twice(5)); end."));
    s.execute();
    EXPECT_EQ(s.variable(QStringLiteral("Result")).toInt(), 20);
    EXPECT_EQ(calls, 2);
}

// ---- program objects ------------------------------------------------------------------------------

TEST(ProgramObjects, PublishedPropertiesReadAndWrite)
{
    DecimalSeparatorScope sep(QLatin1Char('.'));
    TTestDoc doc;
    doc.setId(7);
    doc.setKod(QStringLiteral("Д-1"));
    doc.setSum(1000);
    doc.setDat(dt::encodeDate(2024, 5, 1));
    TfsScript s;
    s.addObject(QStringLiteral("Doc"), &doc);
    // Result is built before any assignment, so it must show the old values. The writes then test
    // conversion to the property's type: 1 to a boolean, '3' to an integer, a script date to a
    // QDate and a script array to a QStringList.
    s.setText(QStringLiteral(
        "begin\n"
        "  Result := IntToStr(Doc.ID) + ' ' + doc.kod + ' ' + FloatToStr(Doc.PSumNde) + ' ' + DateToStr(Doc.Dat) + ' ' + Doc.Org.Name;\n"
        "  Doc.Kod := 'Д-2';\n"
        "  Doc.PSumNde := Doc.PSumNde * 2;\n"
        "  Doc.IsClosed := 1;\n"
        "  Doc.State := '3';\n"
        "  Doc.Signed := EncodeDate(2024, 6, 1);\n"
        "  Doc.Org.Name := 'ООО Лютик';\n"
        "  Doc.Tags := ['a', 'b'];\n"
        "end."));
    s.execute();
    EXPECT_EQ(s.variableText(QStringLiteral("Result")), QStringLiteral("7 Д-1 1000 01.05.2024 ООО Ромашка"));
    EXPECT_EQ(doc.kod(), QStringLiteral("Д-2"));
    EXPECT_DOUBLE_EQ(doc.sum(), 2000);
    EXPECT_TRUE(doc.closed());
    EXPECT_EQ(doc.state(), 3);
    EXPECT_EQ(doc.signedOn(), QDate(2024, 6, 1));
    // Doc.Org is followed as a live object, so writing its Name from the script changes the
    // organisation the document holds.
    EXPECT_EQ(doc.org()->name(), QStringLiteral("ООО Лютик"));
    EXPECT_EQ(doc.tags(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(ProgramObjects, MethodsAreCalledByName)
{
    DecimalSeparatorScope sep(QLatin1Char('.'));
    TTestDoc doc;
    doc.setSum(100);
    doc.setKod(QStringLiteral("K"));
    TfsScript s;
    s.addObject(QStringLiteral("Doc"), &doc);
    // A method without arguments may be called with or without parentheses, and both forms count
    // as a touch. Line[4] shows that square brackets reach an indexed member, giving "line4".
    s.setText(QStringLiteral("begin Doc.Touch; doc.touch(); Result := FloatToStr(Doc.SumWithNds(20)) + ' ' + Doc.Describe('Документ', 3) + ' ' + Doc.Echo('e') + Doc.Line[4]; end."));
    s.execute();
    EXPECT_EQ(s.variableText(QStringLiteral("Result")), QStringLiteral("120 Документ K#3 eline4"));
    EXPECT_EQ(doc.touched, 2);
}

TEST(ProgramObjects, ErrorsOfTheProgramPassUnchanged)
{
    TTestDoc doc;
    TfsScript s;
    s.addObject(QStringLiteral("Doc"), &doc);
    s.setText(QStringLiteral("begin\n  Doc.Fail;\nend."));
    try {
        s.execute();
        FAIL();
    } catch (const EfsScriptError &) {
        FAIL() << "wrapped";
    } catch (const EVeltraError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Документ заблокирован"));
    }
    // The position is recorded even though the exception itself carries nothing about the script.
    // It points at the member name: on the second line, after two spaces and "Doc.", column 7.
    EXPECT_EQ(s.errorPos(), QStringLiteral("2:7"));
}

TEST(ProgramObjects, ReadOnlyAndUnknownMembers)
{
    TTestDoc doc;
    TfsScript s;
    s.addObject(QStringLiteral("Doc"), &doc);
    // Runs a text in the shared script and returns the message of a script error, or an empty
    // string if it ran to the end. Doc stays registered between the texts.
    auto err = [&](const QString &text) -> QString {
        s.setText(text);
        try {
            s.execute();
        } catch (const EfsScriptError &e) {
            return e.text();
        }
        return QString();
    };
    EXPECT_EQ(err(QStringLiteral("begin Doc.Org.Inn := '1'; end.")), QStringLiteral("Свойство 'TTestOrg.Inn' доступно только для чтения"));
    EXPECT_EQ(err(QStringLiteral("begin Result := Doc.Nothing; end.")), QStringLiteral("У объекта TTestDoc нет свойства 'Nothing'"));
    EXPECT_EQ(err(QStringLiteral("begin Doc.Describe('x'); end.")), QStringLiteral("Неверное число параметров для 'TTestDoc.Describe'"));
    // deleteLater is a slot of QObject, but scripts must not reach it; it is reported as if the
    // object had no such member.
    EXPECT_EQ(err(QStringLiteral("begin Doc.deleteLater; end.")), QStringLiteral("У объекта TTestDoc нет свойства 'deleteLater'"));
    EXPECT_EQ(err(QStringLiteral("begin Doc.State := 'x'; end.")), QStringLiteral("'x' не является допустимым целым числом"));
    EXPECT_EQ(err(QStringLiteral("begin Doc.Free; Result := Doc.Kod; end.")), QString()); // a program object is not freed by a script
}

TEST(ProgramObjects, ObjectThatGoesAwayIsReportedNotDereferenced)
{
    auto *doc = new TTestDoc;
    TfsScript s;
    s.addObject(QStringLiteral("Doc"), doc);
    s.setText(QStringLiteral("begin Result := Doc.Kod; end."));
    s.execute();
    // The object is deleted while the compiled script still refers to it. The next run must raise
    // an error naming the property that was asked for.
    delete doc;
    try {
        s.execute();
        FAIL();
    } catch (const EfsScriptError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Обращение к 'Kod' у освобождённого объекта"));
    }
}

TEST(ProgramObjects, StringListFromTheProgram)
{
    TfsStringList ids(QStringList{QStringLiteral("5"), QStringLiteral("7")});
    TfsScript s;
    s.addVariable(QStringLiteral("Org"), QStringLiteral("string"), QStringLiteral("(5,7)"));
    s.addObject(QStringLiteral("Org_list"), &ids);
    // The loop has ended before Add is called, so '9' is missing from Result but present in the
    // program's own list, whose count rises from 2 to 3.
    s.setText(QStringLiteral(
        "var i: Integer;\n"
        "begin\n"
        "  if Org <> '' then Result := ' and d.org_id in ' + Org;\n"
        "  for i := 0 to Org_list.Count - 1 do Result := Result + ' /' + Org_list[i];\n"
        "  Org_list.Add('9');\n"
        "end."));
    s.execute();
    EXPECT_EQ(s.variableText(QStringLiteral("Result")), QStringLiteral(" and d.org_id in (5,7) /5 /7"));
    EXPECT_EQ(ids.count(), 3);
}

TEST(ProgramObjects, ObjectsCreatedByAScriptBelongToIt)
{
    // A QPointer resets itself when its object is destroyed, so it can show after the block
    // whether the list went away with the script.
    QPointer<QObject> kept;
    {
        TfsScript s;
        s.setText(QStringLiteral("var sl: TStringList; begin sl := TStringList.Create; sl.Add('x'); Result := sl; end."));
        s.execute();
        // The list has to be inspected inside this block, while the script that owns it still
        // exists.
        const QVariant r = s.variable(QStringLiteral("Result"));
        kept = qvariant_cast<QObject *>(r);
        ASSERT_TRUE(kept);
        EXPECT_EQ(qobject_cast<TfsStringList *>(kept.data())->items(), QStringList{QStringLiteral("x")});
    }
    EXPECT_TRUE(kept.isNull()); // freed with the script that made it
}

TEST(ProgramObjects, RegisteredClassesCanBeCreated)
{
    // The factory is registered for all scripts, not for one, so the test must unregister it at
    // the end to leave nothing behind for other tests.
    fsRegisterClass(QStringLiteral("TTestOrg"), [] { return new TTestOrg; });
    TfsScript s;
    // Result takes its text before o.Free, so it does not depend on the freed object.
    s.setText(QStringLiteral("var o: TTestOrg; begin o := TTestOrg.Create; o.Name := 'N'; Result := o.Name + o.ClassName; o.Free; end."));
    s.execute();
    EXPECT_EQ(s.variableText(QStringLiteral("Result")), QStringLiteral("NTTestOrg"));
    fsUnregisterClass(QStringLiteral("TTestOrg"));
}

TEST(ProgramObjects, ShowMessageGoesThroughTheUiService)
{
    ScriptedUi ui;
    TfsScript s;
    s.setText(QStringLiteral("begin ShowMessage('Готово: ' + IntToStr(3)); end."));
    s.execute();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Готово: 3")});
}

// ---- script functions from the program, expressions, parent units -----------------------------

TEST(CallFromProgram, CallFunction)
{
    TfsScript s;
    s.addVariable(QStringLiteral("Base"), QStringLiteral("Integer"), 100);
    s.setText(QStringLiteral(
        "var Calls: Integer;\n"
        "function Add(a: Integer; b: Integer = 1): Integer; begin Inc(Calls); Result := Base + a + b; end;\n"
        "procedure Nothing; begin end;\n"
        "begin end."));
    // No compile or execute comes first: callFunction prepares the script itself. The sum is 100 +
    // 5 + 6 = 111, and with b left at its default of 1 it is 106.
    EXPECT_EQ(s.callFunction(QStringLiteral("add"), {5, 6}).toInt(), 111);
    EXPECT_EQ(s.callFunction(QStringLiteral("Add"), {5}).toInt(), 106);
    // Script globals keep their values between callFunction calls, so the counter reaches 2,
    // whereas execute starts them afresh.
    EXPECT_EQ(s.variable(QStringLiteral("Calls")).toInt(), 2);
    // A procedure has no result, which shows as an invalid QVariant rather than an error. A
    // missing function or a missing required argument throws.
    EXPECT_FALSE(s.callFunction(QStringLiteral("Nothing")).isValid());
    EXPECT_THROW(s.callFunction(QStringLiteral("Missing")), EVeltraError);
    EXPECT_THROW(s.callFunction(QStringLiteral("Add")), EVeltraError);
}

TEST(CallFromProgram, Evaluate)
{
    TfsScript s;
    s.addVariable(QStringLiteral("Sum"), QStringLiteral("Double"), 10);
    s.setText(QStringLiteral("var Rate: Double = 0.2; function Nds(x: Double): Double; begin Result := x * Rate; end; begin end."));
    // The initial value of Rate is in effect although the script was never executed explicitly: 10
    // * 0.2 + 1 = 3.
    EXPECT_DOUBLE_EQ(s.evaluate(QStringLiteral("Nds(Sum) + 1")).toDouble(), 3.0);
    EXPECT_EQ(s.evaluate(QStringLiteral("'a' + IntToStr(2)")).toString(), QStringLiteral("a2"));
    try {
        s.evaluate(QStringLiteral("Sum +"));
        FAIL();
    } catch (const EfsScriptError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Ожидается выражение"));
        // The position refers to the expression text, not to the script. "Sum +" has five
        // characters, so the missing operand is reported at column 6.
        EXPECT_EQ(e.position(), QStringLiteral("1:6"));
    }
}

TEST(ParentUnits, AParentScriptLendsItsVariablesAndFunctions)
{
    TfsScript unit;
    unit.addVariable(QStringLiteral("Company"), QStringLiteral("string"), QStringLiteral("Велтра"));
    unit.setText(QStringLiteral("function Greet(n: String): String; begin Result := 'Привет, ' + n + ' из ' + Company; end; begin end."));
    ASSERT_TRUE(unit.compile());
    // The child finds Greet through its parent, and Greet in turn reads Company from the unit it
    // was declared in. The unit is declared first so that it outlives the child.
    TfsScript child(&unit);
    child.setText(QStringLiteral("begin Result := Greet('Анна'); end."));
    child.execute();
    EXPECT_EQ(child.variableText(QStringLiteral("Result")), QStringLiteral("Привет, Анна из Велтра"));
    EXPECT_EQ(child.parent(), &unit);
    // The child already has this unit as its parent, so the reverse link would close a loop and is
    // refused.
    EXPECT_THROW(unit.setParent(&child), EVeltraError);
}

} // namespace

namespace {

// A compiled expression keeps the script's globals between evaluations, sees
// host variables set later, survives a recompile of its script and hands dates
// back as dates.
TEST(HostExpression, EvaluatesRepeatedlyInTheScriptScope)
{
    TfsScript s;
    s.addVariable(QStringLiteral("Base"), QStringLiteral("Integer"), 10);
    s.setText(QStringLiteral("var Counter: Integer;\nfunction Next: Integer; begin Counter := Counter + 1; Result := Counter; end;\nbegin end."));
    TfsExpression e(s, QStringLiteral("Base + Next"));
    // Next raises Counter on each evaluation, so with Base at 10 the results are 10 + 1 and 10 +
    // 2, and after Base is set to 100 the third is 100 + 3.
    EXPECT_EQ(e.evaluate().toLongLong(), 11);
    EXPECT_EQ(e.evaluate().toLongLong(), 12);
    s.setVariable(QStringLiteral("Base"), 100);
    EXPECT_EQ(e.evaluate().toLongLong(), 103);
    s.addVariable(QStringLiteral("Other"), QStringLiteral("Integer"), 1); // forces a recompile
    // The recompile resets Counter, so Next gives 1 again, while the host's Base keeps its 100:
    // the result is 101, not 104.
    EXPECT_EQ(e.evaluate().toLongLong(), 101);

    // Adding 1 moves the date by a day, and the result must still be a QDateTime at midnight on 4
    // March, not a plain number.
    TfsExpression d(s, QStringLiteral("EncodeDate(2025, 3, 3) + 1"));
    EXPECT_EQ(d.evaluate(), QVariant(QDateTime(QDate(2025, 3, 4), QTime(0, 0))));
    // A syntax error is raised when the expression is constructed, so a TfsExpression that exists
    // has already been parsed.
    EXPECT_THROW(TfsExpression(s, QStringLiteral("Base +")), EfsScriptError);
}

} // namespace
