// Filter parameters without a window: the reference settings and their
// chosen records, the small lookup rules and the filter templates, where
// typed text meets SQL.
#include "codepage.h"
#include "filter_params.h"
#include "form_report_info.h"
#include "forms_fixture.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {

// The values of the parameters as texts, index = parameter position.
struct TextValues : IFilterValues
{
    QStringList texts;
    QStringList items;
    // An index past the end gives an empty text here, while SetText writes through operator[] and
    // needs the entry to exist, so texts must be sized first, as read() does.
    QString Text(int i) const override { return texts.value(i); }
    void SetText(int i, const QString &t) override { texts[i] = t; }
    QStringList PickItems(int) const override { return items; }
};

} // namespace

// Parameters read from a definition file as the frames read them.
class FilterParamsTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        SetUseVeltraStore(false);
    }
    // Writes the lines as a Windows-1251 file with CRLF ends and loads it into params. It has to
    // return void because ASSERT_TRUE leaves the function with a plain return; a failure there
    // ends read() only, not the test that called it.
    void read(const QStringList &Lines)
    {
        const QString file = dir.filePath(QStringLiteral("t.filter"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(toWin1251(Lines.join(QStringLiteral("\r\n"))));
        // The file is opened again by name just below, so buffered bytes must reach the disk
        // first.
        f.close();
        params.SetList(TpdListTxt::CreateFromFile<TpdReportInfoLineList>(MainSession(), &TpdReportInfoLine::staticMetaObject,
                                                                       file),
                       true);
        // One empty text per parameter, sized only now because Count() depends on the list just
        // loaded. Tests assign to texts by index and rely on this.
        values.texts = QStringList(params.Count(), QString());
    }
    // Each test gets a new fixture object, so the directory and its t.filter go away with the test
    // that made them.
    QTemporaryDir dir;
    TFilterParams params;
    TextValues values;
};

TEST_F(FilterParamsTest, TemplatesInsertValuesAsLiteralsAndAlwaysEnd)
{
    // Positions follow the order of the lines: ORG is 0 and takes its value from RefIDs, TXT is 1
    // and takes it from values.texts, M is 2 and has no chosen records in this test.
    read({QStringLiteral("1\t2\tORG\tОрганизация\t\t6998,Name\t0\t"), QStringLiteral("2\t0\tTXT\tТекст\t\t\t0\t"),
          QStringLiteral("3\t7\tM\tМного\t\t6998,TpdFormTItem,Name\t0\t")});
    params.RefIDs[0] = QStringLiteral("5");
    struct Case
    {
        // The expected results fix these rules: a quote in a value is doubled, and a placeholder
        // without quotes gains them unless its text is a number, so TXT of 12 stays bare. A
        // reference that is no plain identifier, such as "5 or 1=1", becomes 0, and so does an
        // empty set. Inserted text is not expanded again: a typed {ORG} stays as typed. Only the
        // first {value} is filled; the second, like the unknown {nope}, shrinks to its bare name.
        // Unpaired braces stay and must not stall the scan.
        const char *tmpl, *typed, *ref, *txt, *expected;
    } cases[] = {
        {"name like '{value}%' and org_id={ORG}", "O'Neil", "5", "", "name like 'O''Neil%' and org_id=5"},
        {"name = '{value}'", "x' or '1'='1", "5", "", "name = 'x'' or ''1''=''1'"},
        {"name = {value}", "x' or '1'='1", "5", "", "name = 'x'' or ''1''=''1'"},
        {"name = {value}", "", "5", "", "name = ''"},
        {"org_id = {ORG}", "", "5 or 1=1", "", "org_id = 0"},
        {"kod = {TXT} and name = '{TXT}'", "", "5", "12", "kod = 12 and name = '12'"},
        {"name = {TXT}", "", "5", "1; drop table x", "name = '1; drop table x'"},
        {"name = '{value}'", "{ORG}", "5", "", "name = '{ORG}'"},
        {"{value} and {value}", "v", "5", "", "'v' and value"},
        {"a = {nope} and b = {ORG}", "", "7", "", "a = nope and b = 7"},
        {"name = 'x {ORG", "", "5", "", "name = 'x {ORG"},
        {"} id={ORG} {", "", "5", "", "} id=5 {"},
        {"}}{ORG}{", "", "9", "", "}}9{"},
        {"id in ({M})", "", "5", "", "id in (0)"},
    };
    for (const Case &c : cases) {
        params.RefIDs[0] = QString::fromUtf8(c.ref);
        values.texts[1] = QString::fromUtf8(c.txt);
        EXPECT_EQ(ExpandFilterTemplate(QString::fromUtf8(c.tmpl), QString::fromUtf8(c.typed), params, values),
                  QString::fromUtf8(c.expected))
            << c.tmpl << " / " << c.typed;
    }
}

TEST(FilterTemplates, FreeLayoutExpandsOnlyWithTheSmallLetterPlaceholder)
{
    struct Case
    {
        // {VALUE} alone leaves the template untouched; once {value} is present, both spellings are
        // replaced.
        const char *tmpl, *text, *expected;
    } cases[] = {
        {"NAME = '{VALUE}'", "O'Neil", "NAME = '{VALUE}'"},
        {"a = '{value}' or b = '{VALUE}'", "O'Neil", "a = 'O''Neil' or b = 'O''Neil'"},
        {"a = {value}", "x' or '1'='1", "a = 'x'' or ''1''=''1'"},
        {"a = 1", "x", "a = 1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExpandControlFilter(QString::fromUtf8(c.tmpl), QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.tmpl;
}

TEST(FilterRules, EnumPositionsPickIdentifiersAndBooleans)
{
    // Position 0 is both the first entry and the answer for an empty or unknown text, so a caller
    // cannot tell these apart.
    const QString setting = QStringLiteral("Все,Открытые,Закрытые");
    EXPECT_EQ(EnumIndexOf(setting, QStringLiteral("Закрытые")), 2);
    EXPECT_EQ(EnumIndexOf(setting, QStringLiteral("закрытые")), 0) << "compared exactly";
    EXPECT_EQ(EnumIndexOf(setting, QString()), 0);
    EXPECT_EQ(EnumIndexOf(setting, QStringLiteral("Нет")), 0);
    const QStringList ids{QStringLiteral("11"), QStringLiteral("12")}, items{QStringLiteral("Дуб"), QStringLiteral("Ива")};
    // Unlike the enum lookup, this one ignores case: ИВА matches items[1] and so returns ids[1],
    // "12". No match gives "0".
    EXPECT_EQ(PickItemID(QStringLiteral("ИВА"), ids, items), QStringLiteral("12"));
    EXPECT_EQ(PickItemID(QStringLiteral("Клён"), ids, items), QStringLiteral("0"));
    bool ok = true;
    // The call stands left of ok, so && reads the flag only after the call has set it.
    for (const char *t : {"True", "true", "1", "-1"})
        EXPECT_TRUE(ParamTextToBool(QString::fromUtf8(t), &ok) && ok) << t;
    for (const char *t : {"False", "0"})
        EXPECT_FALSE(ParamTextToBool(QString::fromUtf8(t), &ok) || !ok) << t;
    // Unreadable text also returns false; only ok separates it from a real "False".
    EXPECT_FALSE(ParamTextToBool(QStringLiteral("да"), &ok));
    EXPECT_FALSE(ok);
}

TEST_F(FilterParamsTest, ReferenceSettingsAndTheRecordsChosenForThem)
{
    struct Case
    {
        // With two parts the field comes second; from three parts on the class name takes that
        // place and the field moves to third. A mode that is not a number reads as 0.
        const char *setting;
        int num;
        const char *field;
        bool cls;
        const char *node;
        int mode;
    } cases[] = {
        {"6998,Name", 6998, "Name", false, "", 0},
        {"6998,TpdFormTItem,Name", 6998, "Name", true, "", 0},
        {"6998,TpdFormTItem,Name,ACTIVE", 6998, "Name", true, "ACTIVE", 0},
        {"6998,TpdFormTItem,Name,ACTIVE,3", 6998, "Name", true, "ACTIVE", 3},
        {"6998,TpdFormTItem,Name,,x", 6998, "Name", true, "", 0},
    };
    for (const Case &c : cases) {
        TFilterObject f(QString::fromUtf8(c.setting));
        EXPECT_EQ(f.RefBookNum, c.num) << c.setting;
        EXPECT_EQ(f.Field, QString::fromUtf8(c.field)) << c.setting;
        EXPECT_EQ(f.PDClass != nullptr, c.cls) << c.setting;
        EXPECT_EQ(f.NodeFilter, QString::fromUtf8(c.node)) << c.setting;
        EXPECT_EQ(f.ListMode, c.mode) << c.setting;
    }
    // One part is too few and six are too many; the message repeats the whole setting.
    for (const char *bad : {"6998", "1,2,3,4,5,6"})
        EXPECT_EQ(errorOf([&] { TFilterObject f(QString::fromUtf8(bad)); }),
                  QStringLiteral("Неверная настройка ") + QString::fromUtf8(bad));
    // Building the side lists reports the same setting error.
    EXPECT_EQ(errorOf([&] { read({QStringLiteral("1\t2\tORG\tОрг\t\t12\t0\t")}); }), QStringLiteral("Неверная настройка 12"));

    const TObjectID a = formsfx::addItem(QStringLiteral("Альфа"), 301), b = formsfx::addItem(QStringLiteral("Бета"), 302);
    TFilterObject f(QStringLiteral("6998,TpdFormTItem,Name"));
    // An empty text lets a script test for it and leave out the condition, where "( )" would break
    // an SQL "in".
    EXPECT_EQ(f.GetIDList(), QString()) << "no brackets for nothing";
    EXPECT_EQ(f.GetValuesText(), QString());
    f.Add(b);
    f.Add(a);
    f.Add(b);
    EXPECT_EQ(f.Count(), 2) << "a record chosen twice is kept once";
    EXPECT_EQ(f.GetValuesText(), QStringLiteral("Бета,Альфа"));
    // Identifiers keep the order of adding, b before a, the same order as the names above.
    EXPECT_EQ(f.GetIDList(), QStringLiteral("( %1,%2 )").arg(b).arg(a));
    // The two-part setting names no class, so PDClass is null and Add refuses the record with the
    // setting error.
    TFilterObject noClass(QStringLiteral("6998,Name"));
    EXPECT_EQ(errorOf([&] { noClass.Add(a); }), QStringLiteral("Неверная настройка 6998,Name"));
}
