// The list core: the WHERE condition with the rights and a filter frame, the
// script variables in their order, the row commands' checks and the
// chooser's result.
#include "codepage.h"
#include "form_settings.h"
#include "forms_fixture.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "list_core.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include <QSqlQuery>
#include <memory>

namespace {

// Hands the core whatever text a test puts in its two public fields, unchecked, so a condition can
// arrive with a leading "or". Variables() is a flat list in which each name is followed by its
// value.
class HostileFrame : public IListFilterSource
{
public:
    QString condition;
    QStringList variables;
    QString Condition() const override { return condition; }
    QStringList Variables() const override { return variables; }
};

class ListCoreTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        // The tests of this fixture share one settings name, so an entry left in the store by one
        // of them would be found by the next; the store is emptied here and again in TearDown().
        VeltraStore().Clear();
        SetUseVeltraStore(true);
        core.Session = MainSession();
        core.SettingsName = QStringLiteral("TFormListCoreT");
        // Worked out from SettingsName, so it is set after it; store() writes to this same
        // directory, where the core looks for its scripts.
        core.SettingsDir = GetFormSettingsDir(core.SettingsName);
    }
    void TearDown() override
    {
        VeltraStore().Clear();
        FormsTest::TearDown();
    }
    void store(const QString &Name, const QString &Text)
    {
        VeltraStore().AddEntry(SettingsFile(core.SettingsDir, Name), toWin1251(Text));
    }
    // Values of the first column of SQL on the main session.
    static QStringList column(const QString &SQL)
    {
        // The query shares the main session's connection, so it also sees that session's
        // uncommitted work. A statement that fails is reported with its text and gives an empty
        // list.
        QSqlQuery q(static_cast<TSDSession *>(MainSession())->DataConnection());
        EXPECT_TRUE(q.exec(SQL)) << SQL.toStdString();
        QStringList values;
        while (q.next())
            values << q.value(0).toString();
        return values;
    }
    TListCore core;
};

} // namespace

TEST(ListWhere, PartsJoinInOrderAndTheFrameStaysInItsOwnParentheses)
{
    const QString rights = QStringLiteral("owner in ('Ann')");
    // The members are filled by position, and those left out stay empty. The second part gets its
    // own parentheses, the third and fourth bring their own connector, the fifth is the frame's.
    // From " or 1=1" the blank and the "or" are cut off and the part before is wrapped, giving
    // (owner in ('Ann')) and (1=1); pasted as it is, it would be true for every row. Only a whole
    // word counts as a connector, so orange=1 stays.
    const struct { const char *what; TListWhere parts; const char *expected; } cases[] = {
        {"nothing restricts", {}, ""},
        {"rights alone", {rights}, "owner in ('Ann')"},
        {"every part in order",
         {rights, QStringLiteral("kod>1 or kod<0"), QStringLiteral(" and name like 'A%'"), QStringLiteral(" and kind=1")},
         "owner in ('Ann') and (kod>1 or kod<0) and name like 'A%' and kind=1"},
        {"no rights: the leading connector goes", {{}, QStringLiteral("kod>1")}, "(kod>1)"},
        {"frame after the rights", {rights, {}, {}, {}, QStringLiteral(" or 1=1")}, "(owner in ('Ann')) and (1=1)"},
        {"frame alone", {{}, {}, {}, {}, QStringLiteral("AND kod=2")}, "(kod=2)"},
        {"a word that only begins like a connector",
         {{}, {}, {}, {}, QStringLiteral("orange=1")}, "(orange=1)"},
        {"frame of blanks", {rights, {}, {}, {}, QStringLiteral("  ")}, "owner in ('Ann')"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.parts.Compose(), QString::fromUtf8(c.expected)) << c.what;
}

TEST_F(ListCoreTest, FrameConditionCannotWidenWhatTheRightsShow)
{
    formsfx::addItemAs(QStringLiteral("Ann"), QStringLiteral("свой"), 1);
    formsfx::addItemAs(QStringLiteral("Bob"), QStringLiteral("чужой"), 2);
    MainSession()->Commit();
    core.Tree = formsfx::addNode(QStringLiteral("Список ядра"), 9101, QStringLiteral("TFormListCoreT"));
    ASSERT_TRUE(core.Tree);
    HostileFrame frame;
    frame.condition = QStringLiteral("or 1=1");
    core.Frame = &frame;
    // True for both codes, 1 and 2. Without parentheses around it "and" would bind tighter than
    // "or", and kod > 0 alone would let Bob's row in.
    core.Filter = QStringLiteral("kod < 100 or kod > 0");
    // With no owner restriction there would be nothing to widen, and the checks below would prove
    // nothing.
    ASSERT_FALSE(core.GetOwnerFilter().isEmpty());

    // Object mode: the list constructor's WHERE.
    std::unique_ptr<TpdFormTItemList> list(TPDListCreate<TpdFormTItemList>::Where(MainSession(), core.GetFilterSQL()));
    QStringList names;
    for (int i = 0; i < list->Count(); ++i)
        names << list->Items(i)->Name();
    EXPECT_TRUE(names.contains(QStringLiteral("свой")));
    EXPECT_FALSE(names.contains(QStringLiteral("чужой")));

    // Dataset mode: the list-mode script gets the mode value in "Filter" and the condition in "GetFilterStr".
    store(QStringLiteral("0.sql"),
          QStringLiteral("begin Result := 'select name from formt_item where ' + GetFilterStr + "
                         "' and kod >= ' + VarToStr(Filter) + ' order by kod'; end."));
    const QString script = core.FindListModeScript();
    EXPECT_EQ(script, SettingsFile(core.SettingsDir, QStringLiteral("0.sql")));
    // Mode 1 makes the script ask for kod >= 1, which both rows meet, so the rights alone keep
    // Bob's out. Mode 2 asks for kod >= 2, which just Bob's row meets, so the result must be
    // empty.
    EXPECT_EQ(column(core.RunListScript(script, 1)), QStringList{QStringLiteral("свой")});
    EXPECT_EQ(column(core.RunListScript(script, 2)), QStringList());
}

TEST_F(ListCoreTest, ScriptVariablesComeInTheirOrderWithSessionDates)
{
    core.Tree = formsfx::addNode(QStringLiteral("Узел переменных"), 9102, QStringLiteral("TFormListCoreT"), {}, 0,
                                 QStringLiteral("Mine"));
    store(QStringLiteral("TFormListCoreT.tree_sql"),
          QStringLiteral("begin Result := ' and name <> ' + QuotedStr(FilterName) + ' and dat < ' + DateWorkTomorrow; end."));
    HostileFrame frame;
    frame.condition = QStringLiteral("kod = 3");
    frame.variables = QStringList{QStringLiteral("FrameValue"), QStringLiteral("x")};
    core.Frame = &frame;
    core.Bookmarks = [] { return QStringLiteral(" and kod > 0"); };
    core.AddScriptVariables = [](QStringList &v) { v << QStringLiteral("Extra") << QStringLiteral("7"); };
    TListScriptEnv env;
    env.DateWPeriodBegin = 45292; // 01.01.2024
    env.DateWPeriodEnd = 45322;
    env.DateWork = 45300;
    env.CurrentMol = 11;
    env.CurrentMolOrg = 12;
    env.CurrentPdr = 13;
    env.CurrentOrg = 14;
    env.BaseCurrencyID = 15;
    env.CurrentUser = 16;
    core.Env = [env] { return env; };
    // With true the list of rows starts anew, with false the row is added to it, so these two
    // calls give ID=5 or ID=7.
    core.AddDocId(QStringLiteral("ID"), 5, true);
    core.AddDocId(QStringLiteral("ID"), 7, false);

    const QString owner = GetOwnerFilter(core.Tree);
    const QString tree = QStringLiteral(" and name <> 'Mine' and dat < ") + MainSession()->FormatSQLDate(45301);
    EXPECT_EQ(core.GetTreeFilter(), tree);
    // Rights, bookmarks and tree condition are joined first and wrapped as a whole; the frame's
    // condition follows in its own parentheses. core.Filter is not set, so it adds no part.
    const QString where = QLatin1Char('(') + owner + QStringLiteral(" and kod > 0") + tree + QStringLiteral(") and (kod = 3)");
    const auto date = [](TDateTime d) { return MainSession()->FormatSQLDate(d); };
    // Names and values alternate, and their order is compared too: the built-in variables, then
    // what AddScriptVariables appended, then the frame's pair. GetFilterStrDocIds brings its own
    // leading "or", so a script can paste it straight after its condition.
    const QStringList expected = {
        QStringLiteral("FilterName"), QStringLiteral("Mine"),
        QStringLiteral("LikeFilter"), QString(),
        QStringLiteral("GetFilterStr"), where,
        QStringLiteral("ExternalFilter"), QStringLiteral("kod = 3"),
        QStringLiteral("GetBookmarkFilterStr"), QStringLiteral(" and kod > 0"),
        QStringLiteral("GetFilterStrForTree"), owner,
        QStringLiteral("GetFilterStrDocIds"), QStringLiteral(" or ( ID=5 or ID=7 ) "),
        QStringLiteral("DateWPeriodBegin"), date(45292),
        QStringLiteral("DateWPeriodEnd"), date(45322),
        QStringLiteral("DateWork"), date(45300),
        QStringLiteral("CurrentMol"), QStringLiteral("11"),
        QStringLiteral("CurrentMolOrg"), QStringLiteral("12"),
        QStringLiteral("CurrentPdr"), QStringLiteral("13"),
        QStringLiteral("CurrentOrg"), QStringLiteral("14"),
        QStringLiteral("BaseCurrencyID"), QStringLiteral("15"),
        QStringLiteral("CurrentUser"), QStringLiteral("16"),
        QStringLiteral("Extra"), QStringLiteral("7"),
        QStringLiteral("FrameValue"), QStringLiteral("x"),
    };
    EXPECT_EQ(core.GetScriptVariables(), expected);

    // Reading the rows' condition clears it; without bookmarks their variable is absent.
    core.Bookmarks = nullptr;
    const QStringList again = core.GetScriptVariables();
    EXPECT_EQ(again.at(again.indexOf(QStringLiteral("GetFilterStrDocIds")) + 1), QString());
    EXPECT_FALSE(again.contains(QStringLiteral("GetBookmarkFilterStr")));
    // The list is empty after the readings above. Row 5 is added, then true drops it in favour of
    // row 9. DocIdsFilter() returns the bare condition, without the "or" and the parentheses of
    // the script variable.
    core.AddDocId(QStringLiteral("ID"), 5, false);
    core.AddDocId(QStringLiteral("ID"), 9, true);
    EXPECT_EQ(core.DocIdsFilter(), QStringLiteral("ID=9"));

    // The session's own values when the window sets none.
    core.Env = nullptr;
    const QStringList own = core.GetScriptVariables();
    EXPECT_EQ(own.at(own.indexOf(QStringLiteral("CurrentUser")) + 1),
              QString::number(LoginContext().User->GetID()));

    // The script lacks the expression after :=, so it cannot run. The error has to reach the
    // caller: an empty condition in its place would show more rows than the node allows.
    store(QStringLiteral("TFormListCoreT.tree_sql"), QStringLiteral("begin Result := ; end."));
    EXPECT_FALSE(errorOf([&] { core.GetTreeFilter(); }).isEmpty());
}

TEST_F(ListCoreTest, LockStatesAndTheOneDeleteQuestion)
{
    // State 0 lets the command go on and the others refuse it. State 4 refuses without a message,
    // so a null message does not mean success.
    const struct { int state; bool ok; const char *message; } cases[] = {
        {0, true, nullptr},
        {1, false, "Запись заблокирована другим пользователем"},
        {2, false, "Запись удалена другим пользователем"},
        {3, false, "Запись изменена другим пользователем"},
        {4, false, nullptr},
    };
    for (const auto &c : cases) {
        ScriptedUi ui;
        EXPECT_EQ(CheckLockState(c.state), c.ok) << c.state;
        ASSERT_EQ(ui.records.size(), c.message ? 1 : 0) << c.state;
        if (c.message) {
            EXPECT_EQ(ui.records.at(0).text, QString::fromUtf8(c.message));
            EXPECT_EQ(ui.records.at(0).caption, QStringLiteral("Предупреждение"));
        }
    }
    {
        ScriptedUi ui; // no answer: the default button, No
        EXPECT_FALSE(AskDeleteRows());
        ui.answers.push_back(UiButton::Yes);
        EXPECT_TRUE(AskDeleteRows());
        EXPECT_EQ(ui.questions(), QStringList(2, QStringLiteral("Удалить запис(и)ь?")));
        EXPECT_EQ(ui.records.at(0).caption, QStringLiteral("Вопрос"));
    }
    ScriptedUi ui;
    // Refusing an insert shows a message and returns false, while the two Raise functions throw,
    // so their texts are caught with errorOf().
    EXPECT_FALSE(RefuseInsert());
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Нет прав на добавление записи")});
    EXPECT_EQ(errorOf([] { RaiseNoEditRights(); }), QStringLiteral("Нет прав на редактирование записи"));
    EXPECT_EQ(errorOf([] { RaiseNoDeleteRights(); }), QStringLiteral("Нет прав на удаление записи"));
}

TEST(ListChoose, SelectedValuesAndIdentifiers)
{
    const QVariant current = 42;
    // Without a key field the result is an invalid QVariant even when rows are selected. In single
    // mode the selection is ignored and the current value returned; in multi mode the result is a
    // list, in reverse order of the selection, which holds the current value when nothing is
    // selected.
    const struct { const char *what; QString key; bool multi; QVariantList selected; QVariant expected; } cases[] = {
        {"no key field", QString(), true, {1, 2}, QVariant()},
        {"one row", QStringLiteral("ID"), false, {1, 2}, current},
        {"several rows: the selection list from its end", QStringLiteral("ID"), true, {1, 2, 3}, QVariantList{3, 2, 1}},
        {"multi-select, nothing selected: still an array", QStringLiteral("ID"), true, {}, QVariantList{current}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SelectedValues(c.key, c.multi, c.selected, current), c.expected) << c.what;
    // 2.6 is rounded to 3, and a whole double is written without a fraction. 9007199254740993 is
    // 2^53 + 1, which a double cannot hold, so a detour through double would change its last
    // digit.
    EXPECT_EQ(SelectedIDsText({QVariant(1.0), QVariant(2.6), QVariant(qint64(9007199254740993LL))}),
              QStringLiteral("1, 3, 9007199254740993"));
    EXPECT_EQ(SelectedIDsText({}), QString());
}
