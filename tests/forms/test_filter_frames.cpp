// Filter panels as users meet them: the three editor forms with their script
// variables, saved values, change reporting and required values, and a list
// filtered through a panel on the database with the rights still applied.
#include "codepage.h"
#include "filter_frame.h"
#include "form_base_cxgrid.h"
#include "form_base_dbgrid.h"
#include "form_base_filter.h"
#include "form_registry.h"
#include "form_report_info.h"
#include "form_settings.h"
#include "forms_fixture.h"
#include "fs_script.h"
#include "fs_stringlist.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "sys_tree.h"
#include "grid_data_controller.h"
#include "grid_editors.h"
#include "grid_source.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "tree_list.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QTimeEdit>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// The reference book of the filter tests: a chooser that answers what the
// test asks for, and finds records by name for the look-up by code.
class TFormFilterBook : public TFormBaseList
{
    Q_OBJECT
    VELTRA_FORM(TFormFilterBook)
public:
    TFormFilterBook(QWidget *AOwner, const QString &Section) : TFormBaseList(AOwner, Section) {}
    // CreateListByValue passes this class to CreateWhere, so the records found by code are of the
    // same class that the definition lines name in their settings.
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
    // Stands in for a user at the list window. The request is recorded before Answer is looked at,
    // so a test can check what was asked even when the choice is refused. A null Answer returns
    // false and leaves Request.Value alone, as a cancelled window would; another value is handed
    // over as it is, so the test must give it the shape the caller's KeyField asks for, such as an
    // id and a name for "ID;Name".
    static bool ShowChooser(TChooseRequest &Request)
    {
        Requests.append(Request);
        if (Answer.isNull())
            return false;
        Request.Value = Answer;
        return true;
    }
    // Look-up by code: "402" becomes the condition "kod = 402". The text goes through toInt first,
    // so text that is no number asks for kod = 0 instead of entering the condition as typed. The
    // first argument plays no part in the search.
    TPDList *CreateListByValue(int, const QVariant &Value) override
    {
        return TPDList::CreateWhere(nullptr, GetSession(), GetPDClass(),
                                    QStringLiteral("kod = %1").arg(Value.toString().toInt()));
    }
    // Static because panels open the book by its class and the tests never hold the form. Both
    // members outlive a test, so SetUp resets them; otherwise an answer or a request left by one
    // test would show up in the next.
    inline static QVariant Answer;
    inline static QList<TChooseRequest> Requests;
};

// One tab-separated line per parameter kind, kinds 0 to 15 in order, with the id one higher than
// the kind. Tests depend on the positions as well as the names: lines[2] is R, lines[6] is E, and
// index 0 is S, so a new line belongs at the end. The records named in the filters have the codes
// 401 to 403 that SetUpTestSuite adds.
const char *kFrameDefinition[] = {
    // id, kind, NameEng, Name, Info, Setting, NotNull, Filter, InfoNum, Left, Top, LeftLabel, Width, Hint, IconIndex
    "1\t0\tS\tСтрока\t\t\t0\t\t\t120\t10\t10\t150\t",
    "2\t1\tN\tЧисло\t\t\t0\t\t\t120\t40\t10\t150\t",
    "3\t2\tR\tСправочник\t\t6997,TpdFormTItem,Name\t0\ta.kod between 401 and 409\t\t120\t70\t10\t150\t",
    "4\t3\tD\tДата\t\t\t0\t\t\t120\t100\t10\t150\t",
    "5\t4\tT\tВремя\t\t\t0\t\t\t120\t130\t10\t150\t",
    "6\t5\tC\tПтичка\t\t\t0\t\t\t120\t160\t10\t150\t",
    "7\t6\tE\tПеречисление\t\tВсе,Открытые,Закрытые\t0\t\t\t120\t190\t10\t150\t",
    "8\t7\tM\tМножество\t\t6997,TpdFormTItem,Name\t0\t\t\t400\t10\t300\t150\t",
    "9\t8\tU\tАдрес\t\t\t0\t\t\t400\t40\t300\t150\t",
    "10\t9\tP\tВыпадающий\t\tTpdFormTItem,Name\t0\ta.kod between 401 and 409\t\t400\t70\t300\t150\t",
    "11\t10\tH\tСсылка\t\t\t0\t\t\t400\t100\t300\t150\t",
    "12\t11\tF\tФайл\t\t\t0\t\t\t400\t130\t300\t150\t",
    "13\t12\tG\tГруппа\t\t\t0\t\t\t400\t160\t300\t150\t",
    "14\t13\tL\tLookup\t\tTpdFormTItem^a.name;a.kod^NAME;KOD^Имя;Код^100;50^\t0\ta.kod between 401 and 409\t\t400\t190\t300\t150\t",
    "15\t14\tK\tКалькулятор\t\t\t0\t\t\t700\t10\t600\t150\t",
    "16\t15\tQ\tМаска\t\t999\t0\t\t\t700\t40\t600\t150\t",
};

// The editors of a panel, whichever form it has.
IFilterValues &values(TFrameFilter &F)
{
    // The two grid forms have their own meta-objects, so qobject_cast can tell them apart. The
    // free layouts are reached through a class template, which cannot carry Q_OBJECT, and so need
    // dynamic_cast.
    if (auto *g = qobject_cast<TFrameFilterGrid *>(&F))
        return *g->ListOpt;
    if (auto *g = qobject_cast<TcxFrameFilterGrid *>(&F))
        return *g->VGridSettings;
    if (auto *c = dynamic_cast<TFilterControlPanel<TFrameFilter, 50> *>(&F))
        return c->Editors;
    // Last resort without a check of the result: F has to be one of the four forms that frame() or
    // CreateFilterFrame builds.
    return dynamic_cast<TFilterControlPanel<TcxFrameFilter, 75> *>(&F)->Editors;
}

// Fixture that puts a panel's definition and script into a temporary folder and builds any of the
// four forms over them. The folder belongs to one test, while the records behind ids are added
// once and shared by the whole suite, so a test must not delete or rename them.
class FilterFramesTest : public FormsTest
{
protected:
    // Runs once before the first test. The ids are appended in the order of the codes, so
    // throughout the tests ids[0] is "Альфа" (401), ids[1] is "Бета" (402) and ids[2] is "Гамма"
    // (403).
    static void SetUpTestSuite()
    {
        FormsTest::SetUpTestSuite();
        RegisterFormClass(TFormClassOf<TFormFilterBook>(), QStringLiteral("Книга фильтров"));
        for (auto [name, kod] : {std::pair{"Альфа", 401}, {"Бета", 402}, {"Гамма", 403}})
            ids.append(formsfx::addItem(QString::fromUtf8(name), kod));
    }
    void SetUp() override
    {
        FormsTest::SetUp();
        // Definitions are read from the files that write() makes, not from the store. One test
        // below switches the store on, so the setting is put back here for whichever test comes
        // next.
        SetUseVeltraStore(false);
        // The reference lines of the definition name book 6997; this node ties that number to the
        // form class registered for the suite, so that choosing a value ends in
        // TFormFilterBook::ShowChooser.
        formsfx::addNode(QStringLiteral("Книга фильтров"), 6997, QStringLiteral("TFormFilterBook"));
        TFormFilterBook::Answer = QVariant();
        TFormFilterBook::Requests.clear();
    }
    // Writes a settings file in the Windows-1251 encoding with CRLF between the lines and none
    // after the last. An existing file is truncated, so a test can call frame() again with other
    // lines. The failed assertion returns from this method only, not from the test that called it.
    void write(const QString &Name, const QStringList &Lines)
    {
        QFile f(dir.filePath(Name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(toWin1251(Lines.join(QStringLiteral("\r\n"))));
    }
    // Returns a new list on each call, so a test may remove, replace or append lines without
    // changing what other panels are built from.
    QStringList definition() const
    {
        QStringList l;
        for (const char *line : kFrameDefinition)
            l << QString::fromUtf8(line);
        return l;
    }
    // A panel of the kind over the definition lines, initialised.
    std::unique_ptr<TFrameFilter> frame(FrameKind Kind, const QStringList &Lines, const QString &Script = QString())
    {
        // Both files must exist before Init is called, since the panel is given nothing but their
        // paths. Settings.list is not written here: a panel starts from whatever an earlier panel
        // of the same test saved with Done, which the round-trip test relies on.
        write(QStringLiteral("T.filter"), Lines);
        write(QStringLiteral("T.filter.sql"), {Script});
        std::unique_ptr<TFrameFilter> f;
        switch (Kind) {
        case OldGrid: f = std::make_unique<TFrameFilterGrid>(); break;
        case OldControl: f = std::make_unique<TFrameFilterControl>(); break;
        case NewGrid: f = std::make_unique<TcxFrameFilterGrid>(); break;
        case NewControl: f = std::make_unique<TcxFrameFilterControl>(); break;
        }
        // The three paths are set between construction and Init, because Init builds the
        // parameters from them. The panel comes back initialised but not shown; a test that needs
        // focus or key presses shows it itself.
        f->ParamsFile = dir.filePath(QStringLiteral("T.filter"));
        f->ScriptFile = dir.filePath(QStringLiteral("T.filter.sql"));
        f->ValuesFile = dir.filePath(QStringLiteral("Settings.list"));
        f->Init();
        return f;
    }
    // Every kind filled as a user would leave it.
    void fill(TFrameFilter &F)
    {
        // Parameters are addressed by name through IndexOf, because their positions shift when a
        // test removes a line. The values are picked to show a conversion: the "*" in S must reach
        // the script as "%", and the comma in "12,5" is a decimal comma.
        TFilterParams &p = F.Params();
        IFilterValues &v = values(F);
        v.SetText(p.IndexOf("S"), QStringLiteral("O'Ne*l"));
        v.SetText(p.IndexOf("N"), QStringLiteral("12,5"));
        // A reference has two halves, the id in RefIDs and the text in the editor. Setting the
        // text alone would count as typed but not chosen, and the script would get "0" for R.
        p.RefIDs[p.IndexOf("R")] = QString::number(ids[0]);
        v.SetText(p.IndexOf("R"), QStringLiteral("Альфа"));
        v.SetText(p.IndexOf("D"), QStringLiteral("01.02.2026"));
        v.SetText(p.IndexOf("T"), QStringLiteral("10:30"));
        v.SetChecked(p.IndexOf("C"), true);
        v.SetText(p.IndexOf("E"), QStringLiteral("Закрытые"));
        // The multi-select value lives in its FilterObject; the editor only shows the names. The
        // text is therefore taken from the object after both records are added, which gives
        // "Бета,Гамма".
        p.FilterObject(p.IndexOf("M"))->Add(ids[1]);
        p.FilterObject(p.IndexOf("M"))->Add(ids[2]);
        v.SetText(p.IndexOf("M"), p.FilterObject(p.IndexOf("M"))->GetValuesText());
        // Lower case on purpose: the drop-down item is "Бета", and the typed text must still find
        // its id. The grids then report P_VAL as typed, "бета", while the free layouts report
        // P_Text as the item's own name.
        v.SetText(p.IndexOf("P"), QStringLiteral("бета"));
        v.SetText(p.IndexOf("K"), QStringLiteral("3,25"));
        v.SetText(p.IndexOf("Q"), QStringLiteral("123"));
        // Of the four forms, only the vertical grid gets a lookup value here. It is set as a key
        // in the grid's model, not as text, and the name "Гамма" is looked up from it.
        if (auto *g = qobject_cast<TcxFrameFilterGrid *>(&F))
            g->VGridSettings->gridModel()->setValue(QStringLiteral("L"), ids[2]);
    }
    // A member of the fixture, so each test gets an empty folder and no saved values from another
    // test.
    QTemporaryDir dir;
    inline static QList<TObjectID> ids;
};

// Gives one word for the kind of a script value. Any QObject pointer is "object", so the case
// table need not know the pointer's type name; other values give Qt's own name, such as "double"
// or "qlonglong".
QString typeOf(const QVariant &V)
{
    if (V.typeId() == QMetaType::QObjectStar)
        return QStringLiteral("object");
    return QString::fromLatin1(V.typeName());
}

} // namespace

// Fills each form alike and compares the variables that its script would see with one table. The
// names differ by form: grids add a _VAL variable with the shown text and controls a _Text
// variable, which for the multi-select M is a list object and not a string.
TEST_F(FilterFramesTest, ScriptVariablesNamesAndTypesPerKindInEachForm)
{
    const TDateTime date = dt::encodeDate(2026, 2, 1), time = dt::encodeTime(10, 30, 0);
    const QString two = QString::number(ids[1]), three = QString::number(ids[2]);
    // The ids of a multi-select arrive as a ready bracketed list with blanks inside the brackets.
    // The expected text has to match it exactly, blanks included.
    const QString idList = QStringLiteral("( %1,%2 )").arg(two, three);
    // For each form: variable, type, value ("" = not declared).
    struct Case
    {
        const char *name;
        // Indexed directly by FrameKind further down, so the four entries must keep the order of
        // the enumeration's values.
        const char *type[4]; // OldGrid, OldControl, NewGrid, NewControl
        QVariant value;
    };
    // E expects 2 because "Закрытые" is the third of "Все,Открытые,Закрытые", counted from zero.
    // Rows with four empty types state that the kind declares no variable in any form, as for U,
    // H, F and G.
    const QList<Case> cases = {
        {"S", {"QString", "QString", "QString", "QString"}, QStringLiteral("O'Ne%l")},
        {"N", {"double", "double", "double", "double"}, 12.5},
        {"R", {"QString", "QString", "QString", "QString"}, QString::number(ids[0])},
        {"R_VAL", {"QString", "", "QString", ""}, QStringLiteral("Альфа")},
        {"R_Text", {"", "QString", "", "QString"}, QStringLiteral("Альфа")},
        {"D", {"double", "double", "double", "double"}, date},
        {"T", {"double", "double", "double", "double"}, time},
        {"C", {"bool", "bool", "bool", "bool"}, true},
        {"E", {"qlonglong", "qlonglong", "qlonglong", "qlonglong"}, 2},
        {"M", {"QString", "QString", "QString", "QString"}, idList},
        {"M_list", {"object", "", "object", ""}, QVariant()},
        {"M_VAL", {"QString", "", "QString", ""}, QStringLiteral("Бета,Гамма")},
        {"M_Text", {"", "object", "", "object"}, QVariant()},
        {"P", {"QString", "QString", "QString", "QString"}, two},
        {"P_VAL", {"QString", "", "QString", ""}, QStringLiteral("бета")},
        {"P_Text", {"", "QString", "", "QString"}, QStringLiteral("Бета")},
        {"U", {"", "", "", ""}, QVariant()},
        {"H", {"", "", "", ""}, QVariant()},
        {"F", {"", "", "", ""}, QVariant()},
        {"G", {"", "", "", ""}, QVariant()},
        {"L", {"", "", "QString", ""}, three},
        {"L_VAL", {"", "", "QString", ""}, QStringLiteral("Гамма")},
        {"K", {"", "", "double", ""}, 3.25},
        {"Q", {"", "QString", "", "QString"}, QStringLiteral("123")},
    };
    for (FrameKind kind : {OldGrid, OldControl, NewGrid, NewControl}) {
        auto f = frame(kind, definition());
        fill(*f);
        TfsScript script;
        // Both free layouts share TParamForm::Control, yet the two grids have a form each: K and L
        // are declared by the vertical grid and not by the tree.
        AddParamScriptVariables(script, f->Params(), values(*f),
                                kind == OldGrid ? TParamForm::Tree : kind == NewGrid ? TParamForm::Grid : TParamForm::Control);
        for (const Case &c : cases) {
            const QString name = QString::fromUtf8(c.name), type = QString::fromUtf8(c.type[kind]);
            EXPECT_EQ(script.hasVariable(name), !type.isEmpty()) << kFrameNames[kind] << " " << c.name;
            // The second half of the condition guards the lines below: if a variable is missing,
            // the check above has already reported it, and there is no value to read a type from.
            if (type.isEmpty() || !script.hasVariable(name))
                continue;
            const QVariant v = script.variable(name);
            EXPECT_EQ(typeOf(v), type) << kFrameNames[kind] << " " << c.name;
            if (type == QLatin1String("object")) {
                // Reached for M_list in the grids and M_Text in the controls. Both hold the ids of
                // the two chosen records in the order they were added, so the first string is the
                // id of "Бета".
                auto *list = qobject_cast<TfsStringList *>(v.value<QObject *>());
                ASSERT_TRUE(list) << kFrameNames[kind] << " " << c.name;
                EXPECT_EQ(list->count(), 2);
                EXPECT_EQ(list->Strings(0), two);
            } else if (type == QLatin1String("double")) {
                // Dates and times are fractional day numbers, 10:30 being 0.4375 of a day, so
                // doubles are compared with a tolerance and not as text.
                EXPECT_NEAR(v.toDouble(), c.value.toDouble(), 1e-9) << kFrameNames[kind] << " " << c.name;
            } else {
                EXPECT_EQ(v.toString(), c.value.toString()) << kFrameNames[kind] << " " << c.name;
            }
        }
    }
}

// Unfilled parameters still have to give the script something it can put into a condition: "0" for
// a single reference and an enumeration, false for a tick, and an empty string for a multi-select.
TEST_F(FilterFramesTest, NothingChosenGivesEmptyAndZeroValues)
{
    for (FrameKind kind : {OldGrid, NewGrid, NewControl}) {
        auto f = frame(kind, definition());
        TfsScript script;
        const TParamForm form = kind == OldGrid ? TParamForm::Tree : kind == NewGrid ? TParamForm::Grid : TParamForm::Control;
        if (kind == NewGrid) {
            // A typed reference text without a choice and a drop-down text that is no item are emptied.
            values(*f).SetText(f->Params().IndexOf("R"), QStringLiteral("набрано"));
            values(*f).SetText(f->Params().IndexOf("P"), QStringLiteral("Омега"));
        }
        // For the vertical grid this call also changes the editors. It hands the typed text of R
        // over as R_VAL and then empties the row, so R_VAL is "набрано" while the row's text is
        // empty afterwards. P is treated differently: a text that is no item leaves P_VAL empty
        // too.
        AddParamScriptVariables(script, f->Params(), values(*f), form);
        EXPECT_EQ(script.variableText(QStringLiteral("R")), QStringLiteral("0")) << kFrameNames[kind];
        EXPECT_EQ(script.variableText(QStringLiteral("M")), QString()) << kFrameNames[kind];
        EXPECT_EQ(script.variableText(QStringLiteral("P")), QStringLiteral("0")) << kFrameNames[kind];
        EXPECT_EQ(script.variableText(QStringLiteral("E")), QStringLiteral("0")) << kFrameNames[kind];
        EXPECT_EQ(script.variable(QStringLiteral("C")).toBool(), false) << kFrameNames[kind];
        if (kind == NewGrid) {
            EXPECT_EQ(script.variableText(QStringLiteral("R_VAL")), QStringLiteral("набрано"));
            EXPECT_EQ(values(*f).Text(f->Params().IndexOf("R")), QString());
            EXPECT_EQ(script.variableText(QStringLiteral("P_VAL")), QString());
            EXPECT_EQ(script.variableText(QStringLiteral("L")), QStringLiteral("0"));
        }
    }
}

// Saves each form with Done, checks the lines on disk, then builds the same form again over a
// changed definition and checks what came back.
TEST_F(FilterFramesTest, SavedValuesRoundTripInEachForm)
{
    const QString a = QString::number(ids[0]), b = QString::number(ids[1]), c = QString::number(ids[2]);
    // Lines of "Settings.list" with extra fields, per form (tabs as "|").
    struct Case
    {
        FrameKind kind;
        // Lines that must be present as a whole; others may stand beside them. The layouts differ
        // by form: the tick is "C", tab, "True" in the grids but has an empty field between in the
        // controls, and a multi-select lists its ids one per field after the names.
        QStringList lines;
    };
    const QList<Case> cases = {
        {OldGrid, {"R|Альфа|" + a, "C|True", "E|Закрытые|2", "M|Бета,Гамма|" + b + "|" + c, "L|"}},
        {OldControl, {"R|Альфа|" + a, "C||True", "E|Закрытые|2", "M|Бета,Гамма|" + b + "|" + c}},
        {NewGrid, {"R|Альфа|" + a, "C|True", "E|Закрытые|2", "M|Бета,Гамма|" + b + "|" + c, "L|Гамма|" + c}},
        {NewControl, {"R|Альфа|" + a, "C||True", "E|Закрытые|2", "M|Бета,Гамма|" + b + "|" + c}},
    };
    for (const Case &k : cases) {
        // All four cases share the folder of one test. Without the removal, the second form would
        // start from the values that the first one saved.
        QFile::remove(dir.filePath(QStringLiteral("Settings.list")));
        {
            // The inner block ends the panel's life before its file is opened, so the check reads
            // what Done wrote and nothing still held by a living panel.
            auto f = frame(k.kind, definition());
            fill(*f);
            f->Done();
        }
        QFile file(dir.filePath(QStringLiteral("Settings.list")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Split at CRLF so that contains() compares entire lines; a line with one field too many
        // would not pass as a match.
        const QStringList saved = fromWin1251(file.readAll()).split(QStringLiteral("\r\n"));
        for (const QString &line : k.lines)
            EXPECT_TRUE(saved.contains(QString(line).replace(QLatin1Char('|'), QLatin1Char('\t'))))
                << kFrameNames[k.kind] << " " << line.toStdString();
        EXPECT_FALSE(saved.join(QLatin1Char('\n')).contains(QStringLiteral("\nG\t")) && k.kind == NewGrid)
            << "category rows are not saved";

        // A parameter added since the save keeps its built value; lines of removed ones are ignored.
        QStringList lines = definition();
        // Dropping S moves every other parameter one place up, so R goes from index 2 to 1. The
        // values must therefore be matched by name, since a match by position would put them into
        // the wrong rows.
        lines.removeAt(0);
        lines << QStringLiteral("17\t6\tX\tНовый\t\tа,б\t0\t\t\t700\t70\t600\t150\t");
        // Init of this second panel reads the Settings.list saved above. The file still has a line
        // for S, which no longer exists, and none for X, which is new.
        auto g = frame(k.kind, lines);
        TFilterParams &p = g->Params();
        IFilterValues &v = values(*g);
        EXPECT_EQ(v.Text(p.IndexOf("R")), QStringLiteral("Альфа")) << kFrameNames[k.kind];
        EXPECT_EQ(p.RefIDs[p.IndexOf("R")], a) << kFrameNames[k.kind];
        EXPECT_EQ(p.FilterObject(p.IndexOf("M"))->GetIDList(), QStringLiteral("( %1,%2 )").arg(b, c)) << kFrameNames[k.kind];
        EXPECT_EQ(v.Text(p.IndexOf("E")), QStringLiteral("Закрытые")) << kFrameNames[k.kind];
        EXPECT_TRUE(v.Checked(p.IndexOf("C"))) << kFrameNames[k.kind];
        EXPECT_EQ(v.Text(p.IndexOf("D")), QStringLiteral("01.02.2026")) << kFrameNames[k.kind];
        EXPECT_EQ(v.Text(p.IndexOf("T")), QStringLiteral("10:30")) << kFrameNames[k.kind];
        // With nothing saved for X, the tree and both free layouts start on the first item, "а",
        // while the vertical grid leaves the row empty.
        EXPECT_EQ(v.Text(p.IndexOf("X")), k.kind == OldControl || k.kind == NewControl || k.kind == OldGrid
                                              ? QStringLiteral("а")
                                              : QString())
            << kFrameNames[k.kind];
        if (k.kind == NewGrid)
            EXPECT_EQ(v.Text(p.IndexOf("L")), QString()) << "a lookup starts empty even when saved";
    }
}


// Checks the Modified mark that tells the window a panel has changes not yet applied. The free
// layouts are driven editor by editor, the grids through one cell edit.
TEST_F(FilterFramesTest, EveryEditorReportsItsChange)
{
    // The free layout: typing counts as a change, as do choices and ticks.
    for (FrameKind kind : {OldControl, NewControl}) {
        auto f = frame(kind, definition());
        f->show();
        TFilterParams &p = f->Params();
        // The cast is valid for the two free layouts only, since it is there that values() returns
        // the Editors member. It gives access to Editor(), which the common interface used
        // elsewhere does not show in these tests.
        const auto &editors = static_cast<TFilterParamControls &>(values(*f));
        struct Case
        {
            const char *name;
            std::function<void(QWidget *)> act;
        } cases[] = {
            {"S", [](QWidget *e) { QTest::keyClicks(e, QStringLiteral("abc")); }},
            {"N", [](QWidget *e) { QTest::keyClicks(e, QStringLiteral("5")); }},
            {"Q", [](QWidget *e) { QTest::keyClicks(e, QStringLiteral("1")); }},
            {"R", [](QWidget *e) { QTest::keyClicks(static_cast<GridButtonEdit *>(e)->lineEdit(), QStringLiteral("x")); }},
            {"D", [](QWidget *e) { static_cast<QDateEdit *>(e)->setDate(QDate(2026, 3, 1)); }},
            {"T", [](QWidget *e) { static_cast<QTimeEdit *>(e)->setTime(QTime(9, 15)); }},
            {"C", [](QWidget *e) { static_cast<QCheckBox *>(e)->click(); }},
            {"E", [](QWidget *e) { static_cast<QComboBox *>(e)->setCurrentIndex(1); }},
        };
        for (const Case &c : cases) {
            // Cleared before each action, so that an editor which reports nothing cannot hide
            // behind the mark set by the one before it.
            f->Modified = false;
            c.act(editors.Editor(p.IndexOf(QString::fromUtf8(c.name))));
            EXPECT_TRUE(f->Modified) << kFrameNames[kind] << " " << c.name;
        }
        // Delete on a reference editor clears the choice and is a change too.
        f->Modified = false;
        // Sets the choice behind the editor's back. After the Delete key the id must be "0", the
        // value that stands for no choice, and not merely an emptied text.
        p.RefIDs[p.IndexOf("R")] = QString::number(ids[0]);
        auto *r = static_cast<GridButtonEdit *>(editors.Editor(p.IndexOf("R")));
        QTest::keyClick(r->lineEdit(), Qt::Key_Delete);
        EXPECT_EQ(p.RefIDs[p.IndexOf("R")], QStringLiteral("0"));
        EXPECT_EQ(r->lineEdit()->text(), QString());
        EXPECT_TRUE(f->Modified);
    }
    // The grids: a value typed into a cell and committed.
    for (FrameKind kind : {OldGrid, NewGrid}) {
        auto f = frame(kind, definition());
        f->show();
        f->Modified = false;
        QAbstractItemView *view = kind == OldGrid ? static_cast<QAbstractItemView *>(static_cast<TFrameFilterGrid *>(f.get())->ListOpt)
                                                  : static_cast<TcxFrameFilterGrid *>(f.get())->VGridSettings;
        // The tree's first parameter is its first row. In the vertical grid a parameter may sit
        // under a category row, so its place is asked from RowOf and then moved to the value
        // column.
        const QModelIndex cell = kind == OldGrid ? view->model()->index(0, 1)
                                                 : static_cast<TFilterParamGrid *>(view)->RowOf(0).siblingAtColumn(1);
        view->setCurrentIndex(cell);
        view->edit(cell);
        // The view's focusWidget is the child that last asked for focus, which is the editor just
        // opened. It works even when the window is not the active one.
        QWidget *editor = view->focusWidget();
        ASSERT_TRUE(editor) << kFrameNames[kind];
        QTest::keyClicks(editor, QStringLiteral("Iva"));
        EXPECT_EQ(values(*f).Text(0), QString()) << "not committed yet";
        // The script reads the typed value: the open editor is committed first.
        f->GetFilterSQL();
        EXPECT_EQ(values(*f).Text(0), QStringLiteral("Iva")) << kFrameNames[kind];
        EXPECT_FALSE(f->Modified) << "a run of the script clears the mark";
        // The same call from code tells the two grids apart: the tree marks itself modified, the
        // vertical grid does not. Code that sets a value in the vertical grid and needs the mark
        // has to call SetModified, as the window test does.
        values(*f).SetText(0, QStringLiteral("Дуб"));
        EXPECT_EQ(f->Modified, kind == OldGrid) << "the vertical grid reports the user's changes, not its own";
    }
}

// Walks through the refusals one at a time: both required rows empty, then only E, then none, and
// at the end cleared again. OnApply counts how often OK got through.
TEST_F(FilterFramesTest, RequiredValuesBlockOkWithTheirBalloon)
{
    QStringList lines = definition();
    // -1 in the NotNull field makes the parameter required. The searched text includes the tab and
    // the old 0, so the replacement touches that field and no other; if the definition line
    // changes its setting, this must change with it.
    lines[2].replace(QStringLiteral("6997,TpdFormTItem,Name\t0"), QStringLiteral("6997,TpdFormTItem,Name\t-1"));
    lines[6].replace(QStringLiteral("Закрытые\t0"), QStringLiteral("Закрытые\t-1"));
    auto f = frame(NewGrid, lines);
    auto *grid = static_cast<TcxFrameFilterGrid *>(f.get())->VGridSettings;
    int applied = 0;
    f->OnApply = [&] { ++applied; };
    const QModelIndex r = grid->RowOf(f->Params().IndexOf("R")), e = grid->RowOf(f->Params().IndexOf("E"));
    // The caption is the number of the row, the name and a star for a required value. The balloon
    // quotes it in this very form.
    EXPECT_EQ(grid->gridModel()->row(r).caption, QStringLiteral("3. Справочник*"));
    EXPECT_EQ(grid->gridModel()->row(r).textColor, TcxFrameFilterGrid::ErrorStyle().Text) << "marked at start";
    ScriptedUi ui;
    f->btOK->click();
    EXPECT_EQ(applied, 0);
    // One balloon although two rows are empty: OK stops at the first one and moves the focus
    // there, so the user is led through them in turn.
    ASSERT_EQ(ui.records.size(), 1);
    EXPECT_EQ(ui.records[0].what, QStringLiteral("balloon"));
    EXPECT_EQ(ui.records[0].caption, QStringLiteral("Заполните обязательные поля"));
    EXPECT_EQ(ui.records[0].text, QStringLiteral("Не заполнено поле \"3. Справочник*\""));
    EXPECT_EQ(ui.records[0].kind, int(BalloonKind::Error));
    EXPECT_EQ(grid->FocusedParam(), f->Params().IndexOf("R")) << "the first empty row is focused";
    // Filling the first leaves the second to name.
    TFormFilterBook::Answer = QVariantList{ids[0], QStringLiteral("Альфа")};
    ui.clear();
    // Sends the signal of the row's button directly, which takes the same path as a click but
    // needs no open editor.
    emit grid->editButtonClicked(QStringLiteral("R"), 0);
    EXPECT_EQ(f->Params().RefIDs[f->Params().IndexOf("R")], QString::number(ids[0]));
    EXPECT_EQ(TFormFilterBook::Requests.last().KeyField, QStringLiteral("ID;Name"));
    // The filter of the definition line must reach the book, so that the user is offered just the
    // records the parameter allows.
    EXPECT_EQ(TFormFilterBook::Requests.last().Filter, QStringLiteral("a.kod between 401 and 409"));
    ui.clear();
    f->btOK->click();
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(ui.records.value(0).text, QStringLiteral("Не заполнено поле \"7. Перечисление*\""));
    EXPECT_EQ(grid->gridModel()->row(r).textColor, TcxFrameFilterGrid::RowStyle().Text);
    // "Все" is the first item and gives the script 0, the same number as an empty row. The
    // requirement is met all the same, so it is the text that decides, not the number.
    grid->SetText(f->Params().IndexOf("E"), QStringLiteral("Все"));
    ui.clear();
    f->btOK->click();
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(ui.records.isEmpty());
    EXPECT_EQ(grid->gridModel()->row(e).textColor, TcxFrameFilterGrid::RowStyle().Text);
    // Clearing empties every row, gives "0" for the references and marks the required rows again.
    f->btClear->click();
    TfsScript script;
    AddParamScriptVariables(script, f->Params(), values(*f), TParamForm::Grid);
    EXPECT_EQ(script.variableText(QStringLiteral("R")), QStringLiteral("0"));
    EXPECT_EQ(grid->gridModel()->row(r).textColor, TcxFrameFilterGrid::ErrorStyle().Text);
    EXPECT_EQ(f->GetFilterCaption(), QString());
}

// The caption joins "(name = text) " for each filled parameter in definition order, with a blank
// after each, the last included. Parameters without a text are left out.
TEST_F(FilterFramesTest, CaptionsListTheFilledValues)
{
    auto g = frame(NewGrid, definition());
    values(*g).SetText(0, QStringLiteral("Ива"));
    values(*g).SetText(g->Params().IndexOf("E"), QStringLiteral("Все"));
    g->Params().RefIDs[2] = QString::number(ids[0]);
    // The reference has an id but a text of blanks only, and it must not appear in the caption.
    // For a reference the shown text counts, not the id.
    values(*g).SetText(2, QStringLiteral("   "));
    // Set by its key, yet listed in the caption by the name it looks up; GetParamValue below gives
    // the key back.
    static_cast<TcxFrameFilterGrid *>(g.get())->VGridSettings->gridModel()->setValue(QStringLiteral("L"), ids[2]);
    EXPECT_EQ(g->GetFilterCaption(), QStringLiteral("(Строка = Ива) (Перечисление = Все) (Lookup = Гамма) "));
    EXPECT_EQ(g->GetParamValue(QStringLiteral("L")).toString(), QString::number(ids[2]));
    EXPECT_EQ(g->GetParamValue(QStringLiteral("E")).toInt(), 0);
    EXPECT_FALSE(g->GetParamValue(QStringLiteral("U")).isValid());
    auto c = frame(NewControl, definition());
    values(*c).SetText(0, QStringLiteral("Ива "));
    // Here "Все" appears without being set, because the combo box of a free layout starts on its
    // first item. The trailing blank of "Ива " is kept, so the text is not trimmed.
    EXPECT_EQ(c->GetFilterCaption(), QStringLiteral("(Строка = Ива ) (Перечисление = Все) "));
    EXPECT_FALSE(c->GetParamValue(QStringLiteral("S")).isValid()) << "the control panel keeps the base's empty value";
}

// Covers the constants of a report, which the vertical grid groups under category rows, and a
// lookup whose value is made of two key fields.
TEST_F(FilterFramesTest, ConstantsGroupedByScopeAndLookupKeys)
{
    // The ninth field sets the scope, 0 for personal and 1 for common. Within a scope the expected
    // order follows the tenth field and then the last: LK comes before A_CONST because "Абв" sorts
    // before "Задача", although its last number is 5 against 1, and C_CONST comes before B_CONST
    // with 1 against 2.
    write(QStringLiteral("Const.list"),
          {QStringLiteral("1\t0\tB_CONST\tОбщая Б\t\t\t0\t\t1\tЗадача\t0\t2"),
           QStringLiteral("2\t0\tA_CONST\tЛичная А\t\t\t0\t\t0\tЗадача\t0\t1"),
           QStringLiteral("3\t0\tC_CONST\tОбщая В\t\t\t0\t\t1\tЗадача\t0\t1"),
           QStringLiteral("4\t13\tLK\tДва ключа\t\tTpdFormTItem^a.name;a.kod^NAME;KOD^Имя;Код^x;50^ID;KOD\t0\ta.kod between 401 and 409\t0\tАбв\t0\t5")});
    TFilterParams params;
    params.SetList(TpdListTxt::CreateFromFile<TpdReportInfoConstList>(MainSession(), &TpdReportInfoConst::staticMetaObject,
                                                                     dir.filePath(QStringLiteral("Const.list"))),
                   true);
    // Declared after params because it is built over them: locals are destroyed in reverse order,
    // so the grid goes first.
    TFilterParamGrid grid;
    grid.Build(params, {}, TcxFrameFilterGrid::RowStyle(), TcxFrameFilterGrid::CategoryStyle());
    VerticalGridModel *m = grid.gridModel();
    QStringList shown;
    // Rows with a parent are indented, which makes the category level visible in the compared
    // list. The numbers of the parameters run on across the categories, 1 to 4, while the
    // categories count for themselves.
    for (const QModelIndex &row : m->allRows())
        shown << (row.parent().isValid() ? QStringLiteral("  ") : QString()) + m->row(row).caption;
    EXPECT_EQ(shown, (QStringList{"1. Личные", "  1. Два ключа", "  2. Личная А", "2. Общие", "  3. Общая В", "  4. Общая Б"}))
        << shown.join(QLatin1Char('|')).toStdString();
    // Two key fields: N is the first, N_VAL0 and N_VAL1 each element.
    const int lk = params.IndexOf("LK");
    // One element per key field, in the order of "ID;KOD". Both have to belong to the same record:
    // ids[1] with 402 is "Бета", whereas ids[1] with 499 below finds nothing, so the cell shows
    // the first key and Text is empty.
    m->setValue(QStringLiteral("LK"), QVariantList{ids[1], 402});
    TfsScript script;
    AddParamScriptVariables(script, params, grid, TParamForm::Grid);
    EXPECT_EQ(script.variableText(QStringLiteral("LK")), QString::number(ids[1]));
    EXPECT_EQ(script.variableText(QStringLiteral("LK_VAL0")), QString::number(ids[1]));
    EXPECT_EQ(script.variableText(QStringLiteral("LK_VAL1")), QStringLiteral("402"));
    EXPECT_EQ(grid.Text(lk), QStringLiteral("Бета"));
    // The row shows the name its keys look up; keys the list lacks as they are.
    const QModelIndex cell = grid.RowOf(lk).siblingAtColumn(1);
    EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), QStringLiteral("Бета"));
    m->setValue(QStringLiteral("LK"), QVariantList{ids[1], 499});
    EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), QString::number(ids[1]));
    EXPECT_EQ(grid.Text(lk), QString());
    grid.SetText(lk, QString());
    // Run on the same script again, so the earlier values must be overwritten. LK_VAL1 has to stay
    // declared with an empty value, since a script that names it would otherwise fail when nothing
    // is chosen.
    AddParamScriptVariables(script, params, grid, TParamForm::Grid);
    EXPECT_EQ(script.variableText(QStringLiteral("LK")), QStringLiteral("0"));
    EXPECT_TRUE(script.hasVariable(QStringLiteral("LK_VAL1")));
    EXPECT_EQ(script.variableText(QStringLiteral("LK_VAL1")), QString());
    // Lists of unequal length are refused while the grid is built.
    write(QStringLiteral("Bad.list"), {QStringLiteral("1\t13\tLK\tПлохо\t\tTpdFormTItem^a.name;a.kod^NAME^Имя^^\t0\t\t0\tЗадача\t0\t5")});
    TFilterParams bad;
    bad.SetList(TpdListTxt::CreateFromFile<TpdReportInfoConstList>(MainSession(), &TpdReportInfoConst::staticMetaObject,
                                                                  dir.filePath(QStringLiteral("Bad.list"))),
                true);
    TFilterParamGrid badGrid;
    EXPECT_EQ(errorOf([&] { badGrid.Build(bad, {}, {}, {}); }), QStringLiteral("Количество полей не совпадает"));
}

// With the longer form of the reference setting, text put into the row is taken as a code and
// searched through the book's CreateListByValue. What happens to an unknown code depends on
// whether a record was chosen before.
TEST_F(FilterFramesTest, LookupByCodeOfAFivePartReference)
{
    QStringList lines = definition();
    lines[2].replace(QStringLiteral("6997,TpdFormTItem,Name\t"), QStringLiteral("6997,TpdFormTItem,Name,,0\t"));
    auto f = frame(NewGrid, lines);
    auto *grid = static_cast<TcxFrameFilterGrid *>(f.get())->VGridSettings;
    const int r = f->Params().IndexOf("R");
    ScriptedUi ui;
    // A code that is found brings its name.
    grid->gridModel()->setValue(QStringLiteral("R"), QStringLiteral("402"));
    EXPECT_EQ(f->Params().RefIDs[r], QString::number(ids[1]));
    EXPECT_EQ(grid->Text(r), QStringLiteral("Бета"));
    // With a record chosen before, an unknown code brings that record back.
    grid->gridModel()->setValue(QStringLiteral("R"), QStringLiteral("999"));
    EXPECT_EQ(grid->Text(r), QStringLiteral("Бета"));
    EXPECT_TRUE(ui.questions().isEmpty());
    // With nothing chosen, the user is asked; No leaves the row empty.
    f->Params().RefIDs[r] = QStringLiteral("0");
    // The answer has to be ready before setValue, because the question is asked and answered
    // inside that call.
    ui.answers = {UiButton::No};
    grid->gridModel()->setValue(QStringLiteral("R"), QStringLiteral("999"));
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Справочник 999 не найдена. Выбрать из справочника?")});
    EXPECT_EQ(grid->Text(r), QString());
    // Yes opens the book; its choice fills the row.
    TFormFilterBook::Answer = QVariantList{ids[2], QStringLiteral("Гамма")};
    ui.answers = {UiButton::Yes};
    grid->gridModel()->setValue(QStringLiteral("R"), QStringLiteral("998"));
    EXPECT_EQ(grid->Text(r), QStringLiteral("Гамма"));
    EXPECT_EQ(f->Params().RefIDs[r], QString::number(ids[2]));
}

// Drives the modal window in which the user adds to and removes from the values of a multi-select
// parameter, then checks that the parameter changed and the database did not.
TEST_F(FilterFramesTest, ChosenValuesWindowEditsTheListOfAMultiSelectParameter)
{
    auto f = frame(OldGrid, definition());
    TFilterParams &p = f->Params();
    const int m = p.IndexOf("M");
    TFilterObject *chosen = p.FilterObject(m);
    chosen->Add(ids[0]);
    chosen->Add(ids[1]);
    // The book answers two records, one of them in the list already.
    TFormFilterBook::Answer = QVariantList{ids[1], ids[2]};
    QStringList shown, afterAdd, afterNo, afterYes, questions;
    // ChooseParamMulti returns only after its modal window has closed, so the user's part is
    // queued first and runs inside the window's own event loop. It collects the lists into locals,
    // which are compared once the call is back.
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<TFormBaseFilter *>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Выбор значений"));
        const int value = w->Grid->columns()->indexOf(QStringLiteral("DBGridColumn"));
        ASSERT_GE(value, 0);
        EXPECT_EQ(w->Grid->columns()->at(value).caption, QStringLiteral("Значение"));
        EXPECT_EQ(w->Grid->columns()->at(value).width, 326);
        EXPECT_FALSE(w->aEdit->isEnabled() || w->aEdit->isVisible() || w->aCopy->isEnabled() || w->aCopy->isVisible()
                     || w->aRefresh->isVisible() || w->aSave->isEnabled() || w->pmMultiSelect->isVisible());
        GridDataController *c = w->Grid->controller();
        // Reads the rows in the order the grid shows them, mapping each data row to its source
        // row, and so it can be called again after every change.
        auto names = [&] {
            QStringList l;
            for (int r = 0; r < c->dataRowCount(); ++r)
                l << c->sourceDisplayText(c->sourceRowAt(r), value);
            return l;
        };
        shown = names();
        w->aInsert->trigger();
        afterAdd = names();
        formsfx::look(w, QStringLiteral("filter_values"));
        ScriptedUi ui;
        // The answers are used in turn: the first Delete is refused, the second agreed to. The
        // focus set on ids[0] just below serves both, as a refusal leaves the list as it was.
        ui.answers = {UiButton::No, UiButton::Yes};
        c->locateSourceRow(c->findSourceRow(QStringLiteral("ID"), ids[0], false, false));
        w->aDelete->trigger();
        afterNo = names();
        w->aDelete->trigger();
        afterYes = names();
        questions = ui.questions();
        EXPECT_EQ(ui.records.value(0).caption, QStringLiteral("Вопрос"));
        // Cancel too keeps what was edited.
        w->reject();
    });
    ASSERT_TRUE(ChooseParamMulti(p, values(*f), m, 1, QString()));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Альфа"), QStringLiteral("Бета")}));
    EXPECT_EQ(afterAdd, (QStringList{QStringLiteral("Альфа"), QStringLiteral("Бета"), QStringLiteral("Гамма")}));
    EXPECT_EQ(afterNo, afterAdd);
    EXPECT_EQ(afterYes, (QStringList{QStringLiteral("Бета"), QStringLiteral("Гамма")}));
    EXPECT_EQ(questions, QStringList(2, QStringLiteral("Удалить запис(и)ь?")));
    // The book was asked for several records of its own, read-only.
    ASSERT_EQ(TFormFilterBook::Requests.size(), 1);
    const TChooseRequest &r = TFormFilterBook::Requests[0];
    EXPECT_TRUE(r.MultiSelect && r.ReadOnly && r.AutoCommit);
    EXPECT_EQ(r.ListMode, 0);
    EXPECT_EQ(r.KeyField, QStringLiteral("ID"));
    EXPECT_EQ(r.Tree->Num(), 6997);
    // The parameter holds the edited list; the records themselves stay.
    EXPECT_EQ(chosen->IDTexts(), (QStringList{QString::number(ids[1]), QString::number(ids[2])}));
    EXPECT_EQ(values(*f).Text(m), QStringLiteral("Бета,Гамма"));
    // "Альфа" was removed from the list of values only. All three records must still be in the
    // table, and the other tests need them.
    QSqlQuery q(static_cast<TSDSession *>(MainSession())->DataConnection());
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from formt_item where kod between 401 and 403")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
}

// Runs the panel's script and the rights of a list together without a window, for the older and
// the newer free layout, and then the cases of a broken, an absent and a missing script or
// definition.
TEST_F(FilterFramesTest, ListFilteredThroughAPanelKeepsTheRights)
{
    formsfx::addItemAs(QStringLiteral("Ann"), QStringLiteral("Ann's O'Neil"), 501);
    formsfx::addItemAs(QStringLiteral("Ann"), QStringLiteral("Ann's other"), 502);
    formsfx::addItemAs(QStringLiteral("Bob"), QStringLiteral("Bob's O'Neil"), 503);
    MainSession()->Commit();
    // The window's settings folder with its definition and script, in the store.
    VeltraStore().Clear();
    SetUseVeltraStore(true);
    formsfx::setConstant(QStringLiteral("FORM_FOLDER"), dir.path());
    const QString sdir = GetFormSettingsDir(QStringLiteral("TFormFilterListT"));
    // Puts a file of the window's settings folder into the store under the name built from the
    // folder and the window's name. Storing ".filter.sql" a second time further down replaces the
    // script for the panels made after it.
    const auto store = [&](const QString &Name, const QString &Text) {
        VeltraStore().AddEntry(SettingsFile(sdir, QStringLiteral("TFormFilterListT") + Name), toWin1251(Text));
    };
    // Both layouts are stored, the grid's and the free one, so that the check below shows which of
    // them CreateFilterFrame prefers.
    store(QStringLiteral(".filter"), QStringLiteral("1\t0\tNAME\tНазвание\t\t\t0\t\t\t0\t0\t0\t0\t"));
    store(QStringLiteral(".filter_control"), QStringLiteral("1\t0\tNAME\tНазвание\t\t\t0\t\t\t100\t10\t10\t200\t"));
    // The condition starts with "or" to try to widen the list, and its subquery reads the table of
    // the rows itself. For "*O'Neil" it becomes: or name like '%O''Neil' and the count condition.
    store(QStringLiteral(".filter.sql"), QStringLiteral("begin if NAME <> '' then Result := ' or name like ' + QuotedStr(NAME) + "
                                                        "' and (select count(*) from formt_item) > 0'; end."));
    for (bool newer : {false, true}) {
        std::unique_ptr<TFrameFilter> f(
            CreateFilterFrame(newer, MainSession(), sdir, QStringLiteral("TFormFilterListT"), QStringLiteral("TFormFilterListT"), nullptr));
        ASSERT_TRUE(f);
        EXPECT_TRUE(newer ? qobject_cast<TcxFrameFilterControl *>(f.get()) != nullptr
                          : qobject_cast<TFrameFilterControl *>(f.get()) != nullptr)
            << "the free layout wins over the grid";
        EXPECT_TRUE(f->isHidden());
        EXPECT_TRUE(f->ValuesFile.endsWith(QStringLiteral("/TFormFilterListT/Settings.list")));
        TListCore core;
        core.Session = MainSession();
        core.SettingsDir = sdir;
        core.SettingsName = QStringLiteral("TFormFilterListT");
        core.Tree = formsfx::addNode(QStringLiteral("Список фильтра"), 9102, QStringLiteral("TFormFilterListT"));
        core.Frame = f.get();
        // Asks GetFilterSQL anew on each call, so it follows the text now in the panel. The names
        // are sorted because the query promises no order.
        const auto names = [&] {
            std::unique_ptr<TpdFormTItemList> list(TPDListCreate<TpdFormTItemList>::Where(MainSession(), core.GetFilterSQL()));
            QStringList n;
            for (int i = 0; i < list->Count(); ++i)
                n << list->Items(i)->Name();
            n.sort();
            return n;
        };
        // The user's wildcard and quote; the script's own "or" cannot reach Bob's rows.
        values(*f).SetText(0, QStringLiteral("*O'Neil"));
        // "Bob's O'Neil" matches the pattern as well, so its absence shows that the rights hold
        // around the script's "or".
        EXPECT_EQ(names(), QStringList{QStringLiteral("Ann's O'Neil")});
        // Quotes in the typed text are doubled by QuotedStr, so the whole line is searched for as
        // a name and finds no row.
        values(*f).SetText(0, QStringLiteral("x' or '1'='1"));
        EXPECT_EQ(names(), QStringList());
        // With no text the script leaves its Result empty, and the rights are then the only
        // condition: Ann's rows are listed and Bob's are not.
        values(*f).SetText(0, QString());
        EXPECT_TRUE(names().contains(QStringLiteral("Ann's other")));
        EXPECT_FALSE(names().contains(QStringLiteral("Bob's O'Neil")));
        f->Done();
    }
    // A script that does not compile names its fault; a missing one on disk is an error.
    store(QStringLiteral(".filter.sql"), QStringLiteral("begin Result := ; end."));
    std::unique_ptr<TFrameFilter> f(CreateFilterFrame(false, MainSession(), sdir, QStringLiteral("TFormFilterListT"),
                                                      QStringLiteral("TFormFilterListT"), nullptr));
    EXPECT_FALSE(errorOf([&] { f->GetFilterSQL(); }).isEmpty());
    f->Done();
    // Without a definition in the settings folder there is no panel at all: the result is null and
    // not an empty frame, so a caller has to test it.
    EXPECT_FALSE(CreateFilterFrame(false, MainSession(), sdir, QStringLiteral("TFormNoFilter"), QStringLiteral("TFormNoFilter"), nullptr));
    VeltraStore().Clear();
    // frame() writes its files to the folder on disk, so the store must be off before it is used
    // again.
    SetUseVeltraStore(false);
    auto g = frame(OldGrid, definition());
    g->ScriptFile = dir.filePath(QStringLiteral("none.filter.sql"));
    EXPECT_EQ(errorOf([&] { g->GetFilterSQL(); }), QStringLiteral("Файл %1 не найден").arg(g->ScriptFile));
}

// Renders each filled form to an image. The free layouts need the greater width because the third
// column of the definition starts at 700.
TEST_F(FilterFramesTest, EachPanelAsTheUserSeesIt)
{
    for (FrameKind kind : {OldGrid, OldControl, NewGrid, NewControl}) {
        auto f = frame(kind, definition());
        fill(*f);
        f->resize(kind == OldControl || kind == NewControl ? 900 : 420, kind == NewGrid ? 520 : f->height());
        f->show();
        const QImage image = formsfx::look(f.get(), QString::fromLatin1(kFrameNames[kind]));
        EXPECT_FALSE(image.isNull());
        EXPECT_GT(image.height(), 100) << kFrameNames[kind];
    }
}

namespace {

// A list window with a filter panel: its rows come from its script in the
// store, under the rights of its node.
class TFormFilterWinT : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFilterWinT)
public:
    TFormFilterWinT(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section) {}
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
};

// Fixture for a whole list window: the settings go into the store through store(), the rows come
// from a list script, and the panel appears once a test stores a ".filter" or ".filter_control"
// definition.
class FilterPanelWindowTest : public ListFormsTest
{
protected:
    static void SetUpTestSuite()
    {
        ListFormsTest::SetUpTestSuite();
        RegisterFormClass(TFormClassOf<TFormFilterWinT>(), QStringLiteral("Список с фильтром"));
    }
    // Stores what the tests share, the column and the filter script. The definition of the panel
    // is left to each test, since it decides which form the window gets.
    void SetUp() override
    {
        ListFormsTest::SetUp();
        const QString form = QStringLiteral("TFormFilterWinT");
        store(form, form + QStringLiteral(".column"), QStringLiteral("1\tНаименование\tNAME\t220\t\t0\t1\n"));
        store(form, form + QStringLiteral(".filter.sql"),
              QStringLiteral("begin if NAME <> '' then Result := ' or name like ' + QuotedStr(NAME); end."));
    }
    // The list script: the rows of codes From to To under the window's condition.
    void listScript(int From, int To)
    {
        // The filter script's condition contains "or", and "and" binds tighter, so the brackets
        // are needed to keep the code range in force for every row. With a condition w the query
        // reads "where (w) and kod between 601 and 609"; an empty one adds nothing.
        store(QStringLiteral("TFormFilterWinT"), QStringLiteral("0.sqlib"),
              QStringLiteral("var w: String; begin w := GetFilterStr; if w <> '' then w := '(' + w + ') and ';"
                             " Result := 'select id, name from formt_item where ' + w + 'kod between %1 and %2 order by kod'; end.")
                  .arg(From)
                  .arg(To));
    }
    static QStringList rows(TFormBaseCxGrid *W)
    {
        QStringList names;
        // No model means the list has not been loaded. It gets a marker of its own, because an
        // empty list is a valid result of a filter and must not look the same.
        QAbstractItemModel *m = W->GridModel();
        if (!m)
            return {QStringLiteral("<не загружен>")};
        // The model may load its rows in portions, and rowCount counts those fetched so far, so
        // the rest is fetched before the names are read.
        while (m->canFetchMore(QModelIndex()))
            m->fetchMore(QModelIndex());
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->index(r, gridSourceColumn(m, QStringLiteral("NAME"))).data(Qt::EditRole).toString();
        return names;
    }
    std::unique_ptr<TFormFilterWinT> open(TpdTree *Node)
    {
        // Created without an owner, so the unique_ptr alone holds the window. The pending events
        // are processed after show so that work the window queued is done before the test looks at
        // it.
        std::unique_ptr<TFormFilterWinT> w(
            static_cast<TFormFilterWinT *>(TFormClassOf<TFormFilterWinT>()->CreateMDI(nullptr, Node, QString())));
        w->resize(760, 360);
        w->show();
        QApplication::processEvents();
        return w;
    }
};

} // namespace

// Follows one user through search, OK, hiding, closing and reopening, first with the vertical grid
// and then with the free layout, and ends with an administrator, whose window starts differently.
TEST_F(FilterPanelWindowTest, PanelNarrowsTheListWithTheRightsStillApplied)
{
    formsfx::addItemAs(QStringLiteral("Ann"), QStringLiteral("Ann's O'Neil"), 601);
    formsfx::addItemAs(QStringLiteral("Ann"), QStringLiteral("Ann's other"), 602);
    formsfx::addItemAs(QStringLiteral("Bob"), QStringLiteral("Bob's O'Neil"), 603);
    // Four names, three of which match "*O'Neil". Every user's filtered list must nevertheless
    // hold just the one row that the rights allow.
    formsfx::addItemAs(QStringLiteral("Boss"), QStringLiteral("Boss's O'Neil"), 604);
    MainSession()->Commit();
    listScript(601, 609);
    const QStringList annBoth{QStringLiteral("Ann's O'Neil"), QStringLiteral("Ann's other")};
    const QString form = QStringLiteral("TFormFilterWinT");
    TpdTree *node = formsfx::addNode(QStringLiteral("Список с фильтром"), 9301, form);
    // The vertical grid first; the free layout wins once its file is there.
    for (const char *file : {".filter", ".filter_control"}) {
        store(form, form + QString::fromLatin1(file), QStringLiteral("1\t0\tNAME\tНазвание\t\t\t0\t\t\t100\t10\t10\t200\t"));
        const bool control = QLatin1String(file) == QLatin1String(".filter_control");
        auto w = open(node);
        TFrameFilter *f = w->FilterPanel.Frame();
        ASSERT_TRUE(f) << file;
        EXPECT_EQ(control, qobject_cast<TcxFrameFilterControl *>(f) != nullptr) << file;
        EXPECT_TRUE(f->isHidden()) << "the panel waits for the search command";
        // The list is loaded although the panel is hidden, and without a filter it already leaves
        // out the rows of Bob and Boss.
        EXPECT_EQ(rows(w.get()), annBoth) << "the rights of the node";

        w->aLikeFind->trigger();
        EXPECT_TRUE(f->isVisible());
        // Typed as the user types: the wildcard and the quote reach the condition as they should.
        if (control) {
            auto *edit = qobject_cast<QLineEdit *>(static_cast<TcxFrameFilterControl *>(f)->Editors.Editor(0));
            ASSERT_TRUE(edit);
            QTest::keyClicks(edit, QStringLiteral("*O'Neil"));
        } else {
            // SetText stands for the typing here; the text goes on to the same script and has to
            // give the same row.
            values(*f).SetText(0, QStringLiteral("*O'Neil"));
        }
        f->btOK->click();
        EXPECT_EQ(rows(w.get()), QStringList{QStringLiteral("Ann's O'Neil")}) << file << ": the script's \"or\" cannot reach Bob's row";
        EXPECT_TRUE(f->isVisible()) << "OK leaves the panel open";
        EXPECT_TRUE(w->FilterPanel.ResultPanel->isVisible());
        EXPECT_EQ(w->FilterPanel.ResultPanel->text(), QStringLiteral("(Название = *O'Neil) "));
        QApplication::processEvents();
        formsfx::look(w.get(), control ? QStringLiteral("list_window_filter_control") : QStringLiteral("list_window_filter_grid"));

        values(*f).SetText(0, QStringLiteral("x' or '1'='1"));
        f->btOK->click();
        EXPECT_EQ(rows(w.get()), QStringList()) << file;
        // Hiding a changed panel reloads the list.
        values(*f).SetText(0, QString());
        // SetText from code leaves the vertical grid unmarked, so the change is marked by hand.
        // The reload on hiding depends on that mark; without it the list would stay empty from the
        // search before.
        f->SetModified();
        w->aLikeFind->trigger();
        EXPECT_TRUE(f->isHidden());
        EXPECT_EQ(rows(w.get()), annBoth) << file;
        EXPECT_FALSE(w->FilterPanel.ResultPanel->isVisible()) << "nothing filtered, no caption";
        // The value kept at closing filters the list of the next opening at once.
        values(*f).SetText(0, QStringLiteral("%other"));
        w->close();
        // Closing lets go of the panel, and the list's core must forget it as well, since it would
        // otherwise ask a panel that is gone for its condition.
        EXPECT_EQ(w->FilterPanel.Frame(), nullptr);
        EXPECT_EQ(w->Core.Frame, nullptr);
        auto again = open(node);
        EXPECT_EQ(rows(again.get()), QStringList{QStringLiteral("Ann's other")}) << file;
        // The emptied value is saved by this close, so that the next round starts with an
        // unfiltered list and can expect both of Ann's rows.
        values(*again->FilterPanel.Frame()).SetText(0, QString());
        again->close();
    }

    // An administrator meets the open panel, and the list waits for its OK.
    formsfx::login(QStringLiteral("Boss"));
    // The folder is a value of the user logged in, so it is set again after the change of user.
    // The node is looked up by name again for the new session too.
    SetUserConstValue(QStringLiteral("FORM_FOLDER"), m_forms.path());
    auto w = open(formsfx::findNode(QStringLiteral("Список с фильтром")));
    ASSERT_TRUE(w->FilterPanel.Frame());
    EXPECT_TRUE(w->FilterPanel.Frame()->isVisible());
    // The marker of rows(), not an empty list: nothing is read until the administrator confirms
    // the panel.
    EXPECT_EQ(rows(w.get()), QStringList{QStringLiteral("<не загружен>")});
    values(*w->FilterPanel.Frame()).SetText(0, QStringLiteral("*O'Neil"));
    w->FilterPanel.Frame()->btOK->click();
    // Ann's and Bob's rows match the pattern too but are not listed, so the rights of the node
    // hold for this user as well.
    EXPECT_EQ(rows(w.get()), QStringList{QStringLiteral("Boss's O'Neil")});
    w->close();
}

// A load needs the filter condition in several places, and the script that makes it may be slow or
// have effects of its own. The test counts the runs through a procedure that the script calls.
TEST_F(FilterPanelWindowTest, FilterScriptRunsOncePerLoad)
{
    int runs = 0;
    // The script sees CountFilterRun as a procedure of a registered module. The module keeps a
    // reference to the local counter, so it must not stay registered after the test.
    fsAddModule(QStringLiteral("FilterRunsT"), [&runs](TfsScript &Unit) {
        Unit.addMethod(QStringLiteral("procedure CountFilterRun"), [&runs](const QString &, const QVariantList &) {
            ++runs;
            return QVariant();
        });
    });
    // A scope guard: the pointer to runs only serves as a non-null value that makes the deleter
    // run, and nothing is freed. It takes the module away even when a failed assertion leaves the
    // test early.
    const std::unique_ptr<int, void (*)(int *)> unregister(&runs, [](int *) { fsRemoveModule(QStringLiteral("FilterRunsT")); });
    formsfx::addItemAs(QStringLiteral("Ann"), QStringLiteral("Ann's first"), 611);
    MainSession()->Commit();
    listScript(611, 619);
    const QString form = QStringLiteral("TFormFilterWinT");
    store(form, form + QStringLiteral(".filter"), QStringLiteral("1\t0\tNAME\tНазвание\t\t\t0\t\t\t100\t10\t10\t200\t"));
    store(form, form + QStringLiteral(".filter.sql"),
          QStringLiteral("begin CountFilterRun; if NAME <> '' then Result := ' or name like ' + QuotedStr(NAME); end."));
    // A detail level and the vertical record grid: more scripts of the same load.
    store(form, QStringLiteral("0_detail.sqlib1"), QStringLiteral("begin Result := 'select id, name from formt_item where 1 = 0'; end."));
    store(form, form + QStringLiteral(".vcolumn"), QStringLiteral("1\tНаименование\tNAME\t0\t1\n"));
    store(form, QStringLiteral("vgrid.sql"), QStringLiteral("begin Result := 'select name from formt_item where id = ' + MainID; end."));
    auto w = open(formsfx::addNode(QStringLiteral("Список с фильтром"), 9302, form));
    ASSERT_TRUE(w->FilterPanel.Frame());
    // These two checks give the count its meaning: if the detail level or the vertical grid were
    // not set up, a single run would prove nothing about sharing.
    ASSERT_EQ(w->DetailModels.size(), 1);
    ASSERT_TRUE(w->VColumnMode);
    EXPECT_EQ(runs, 1) << "the list and its detail level share one run";
    // Refreshed twice without a new load, as happens when the user moves through the rows; the
    // condition kept from the load is used each time.
    w->RefreshVGrid();
    w->RefreshVGrid();
    EXPECT_EQ(runs, 1) << "the vertical grid reads the condition of the load";
    values(*w->FilterPanel.Frame()).SetText(0, QStringLiteral("*first"));
    w->FilterPanel.Frame()->btOK->click();
    // OK starts a new load and so adds exactly one run, from 1 to 2, though the list, the detail
    // level and the vertical grid all need the new condition.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(rows(w.get()), QStringList{QStringLiteral("Ann's first")});
    w->RefreshVGrid();
    EXPECT_EQ(runs, 2);
    w->close();
}

#include "test_filter_frames.moc"
