// The reference-book list windows of both grid families over a real book
// (countries) on Firebird: hidden deleted and linked records, codes made from
// identifiers, the refusals by record state and the merge program.
#include "form_base_cxgrid.h"
#include "form_base_nsi.h"
#include "form_registry.h"
#include "sys_tree.h"
#include "sys_rights.h"
#include "form_settings.h"
#include "forms_fixture.h"
#include "codepage.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "fw_sd_session.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "program_folder.h"
#include "sprstd_pd_country.h"
#include "sprstd_pd_currency.h"
#include "sys_condition.h"
#include "sys_export.h"
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// Gives both grid families the same four columns, so that a test can run unchanged over either
// window. The column name equals the field name here, which is why the helpers may look a column
// up by "Name" and the state test by "ConditionIconIndex".
template <class Base> class TCountryBook : public Base
{
public:
    TCountryBook(QWidget *AOwner, const QString &Section) : Base(AOwner, Section)
    {
        // LinkID and ConditionIconIndex stand beside the code and the name because the tests also
        // deal with linked records and with the state column.
        for (const char *field : {"Kod", "Name", "LinkID", "ConditionIconIndex"}) {
            GridColumn c;
            c.name = c.fieldName = QString::fromLatin1(field);
            c.caption = c.name;
            this->Grid->columns()->addColumn(c);
        }
    }
};

// moc does not accept Q_OBJECT in a class template, so the shared columns live in the template and
// each family gets a plain class with the macros. Rules is reached through this concrete type, not
// through TFormBaseCxGrid.
class TFormTCountryCx : public TCountryBook<TFormBaseCxGridNSI>
{
    Q_OBJECT
    VELTRA_FORM(TFormTCountryCx)
public:
    TFormTCountryCx(QWidget *AOwner, const QString &Section) : TCountryBook(AOwner, Section) {}
    static const QMetaObject *GetPDClass() { return &TpdCountry::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdCountryList::staticMetaObject; }
};

// The older family's window over the same country classes. It too converts to TFormBaseCxGrid, so
// a test can hold either window in one pointer type and compare the results with the same checks.
class TFormTCountryDB : public TCountryBook<TFormBaseNSI>
{
    Q_OBJECT
    VELTRA_FORM(TFormTCountryDB)
public:
    TFormTCountryDB(QWidget *AOwner, const QString &Section) : TCountryBook(AOwner, Section) {}
    static const QMetaObject *GetPDClass() { return &TpdCountry::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdCountryList::staticMetaObject; }
};

// The record states book as a user answers it.
class TFormTStateChooser : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormTStateChooser)
public:
    TFormTStateChooser(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section) {}
    // Answers at once without showing a window: the list mode asked for is noted and Answer is
    // handed back as the choice. A test must set Answer before it triggers the command that opens
    // this book.
    static bool ShowChooser(TChooseRequest &Request)
    {
        Modes << Request.ListMode;
        Request.Value = Answer;
        return true;
    }
    // Static, and not cleared in this code, so it grows over the whole run. The test that expects
    // exactly 3 and 0 has to run before other tests that open this chooser.
    static inline QList<int> Modes;
    static inline QVariant Answer;
};

// A book of organisations as a user answers it: the organisation it gives
// and what the chooser asked for.
class TFormTOrgChooser : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormTOrgChooser)
public:
    TFormTOrgChooser(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section) {}
    // The incoming value is copied to Preselected before it is overwritten; the other way round
    // the test would see its own answer. The reply is a pair in the order of the key field
    // "ID;Name": 55, then the name.
    static bool ShowChooser(TChooseRequest &Request)
    {
        Keys << Request.KeyField;
        Preselected = Request.Value;
        Request.Value = QVariantList{QVariant::fromValue<qint64>(55), QStringLiteral("Ромашка")};
        return true;
    }
    static inline QStringList Keys;
    static inline QVariant Preselected;
};

// The books of windows (6100) and of a class's fields (6113) as a user answers them.
template <int Book> class TFormTSettingChooser : public TFormBaseCxGrid
{
public:
    TFormTSettingChooser(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section) {}
    static bool ShowChooser(TChooseRequest &Request)
    {
        // The log line is book, key field and mode values joined by a slash. An empty mode value
        // leaves a trailing space, as in "6100 TreeNum;PdClass ", and a list of "TpdOrg" and an
        // empty string gives "6113 Name TpdOrg/".
        Asked << QStringLiteral("%1 %2 %3").arg(Book).arg(Request.KeyField, Request.ModeValue.toStringList().join(u'/'));
        // The shape of the answer follows the key field asked for: two values for
        // "TreeNum;PdClass", a single one for "Name". Together they make up the setting
        // "6001,TpdOrg,Name" that the book kinds test looks for.
        Request.Value = Book == 6100 ? QVariant(QVariantList{6001, QStringLiteral("TpdOrg")}) : QVariant(QStringLiteral("Name"));
        return true;
    }
    // Each instantiation has a list of its own, so a test that wants both books' requests must
    // join the two lists.
    static inline QStringList Asked;
};
// The plain class is needed because moc cannot handle Q_OBJECT in the template itself.
class TFormTWindowsBook : public TFormTSettingChooser<6100>
{
    Q_OBJECT
    VELTRA_FORM(TFormTWindowsBook)
public:
    using TFormTSettingChooser::TFormTSettingChooser;
};
class TFormTFieldsBook : public TFormTSettingChooser<6113>
{
    Q_OBJECT
    VELTRA_FORM(TFormTFieldsBook)
public:
    using TFormTSettingChooser::TFormTSettingChooser;
};

// Every test starts with no countries, none of the states made by addState, and a store holding
// three known scripts. Data is written through the main session and checked through separate
// connections, so nothing counts as saved until it is committed.
class NsiBaseTest : public FormsTest
{
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the one of the base class, so the base has to be called by
        // name, and before any table is made.
        FormsTest::SetUpTestSuite();
        // The tables a country refers to come first.
        formsfx::makeTables({&TpdFormBaseNsi::staticMetaObject, &TpdCurrency::staticMetaObject});
        // A second call, because these tables are made after the ones from the call above.
        formsfx::makeTables({&TpdCountry::staticMetaObject, &TpdSysExportFrom::staticMetaObject});
    }
    void TearDown() override
    {
        // Clears what SetUp put into the store and also what single tests added, such as
        // "Nsi.list" or window settings, so the tests need no cleanup of their own for it.
        VeltraStore().Clear();
        SetUseVeltraStore(m_usedStore);
        FormsTest::TearDown();
    }
    void SetUp() override
    {
        FormsTest::SetUp();
        // A connection of its own for the cleanup. The query is declared after the session and is
        // therefore destroyed before it.
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        // Countries can point at one another through link_id, so the links are cut before the rows
        // are deleted.
        q.exec(QStringLiteral("update country set link_id = null"));
        q.exec(QStringLiteral("delete from country"));
        // States go after the countries that point at them. The prefix limits the deletion to what
        // addState made; other states in the table stay, which is why the state column test
        // filters by the same prefix.
        q.exec(QStringLiteral("delete from flow_condition where name starting with 'nsi '"));
        // Without the commit the main session would not see the emptied tables.
        s->Commit();
        // Deleting a reference-book record first asks whether it came by import;
        // the state column and the link mode have scripts of their own.
        m_usedStore = UseVeltraStore();
        // The names are written as paths on disk and turned into store keys:
        // "COUNTRY/CreateForLink.sql" is stored as "SQL\COUNTRY\CreateForLink.sql".
        for (const char *name : {"SYS_EXPORT_FROM/CheckIsImported.sql", "FLOW_CONDITION/CreateForNsiIcons.sql",
                                 "COUNTRY/CreateForLink.sql"}) {
            QFile script(QStringLiteral(VELTRA_RESOURCES_DIR "/stores/veltra/SQL/") + QString::fromLatin1(name));
            // A failed assertion leaves SetUp at once and the test body is not run, but TearDown
            // still is. The former store setting was read before the loop, so it is restored
            // correctly in that case too.
            ASSERT_TRUE(script.open(QIODevice::ReadOnly)) << name;
            VeltraStore().AddEntry(QStringLiteral("SQL\\") + QString::fromLatin1(name).replace(QLatin1Char('/'), QLatin1Char('\\')),
                                   script.readAll());
        }
        // Switched on after the three scripts have been added.
        SetUseVeltraStore(true);
    }
    // The store setting found by SetUp, put back by TearDown.
    bool m_usedStore = false;

    // A state of reference books; the fields are set by Set.
    static TObjectID addState(const QString &Name, const std::function<void(TpdCondition *)> &Set)
    {
        TpdCondition c(MainSession());
        // The prefix marks the state as the tests' own: SetUp deletes by it and the state column
        // test selects by it. Without it a state would survive into the next test.
        c.SetName(QStringLiteral("nsi ") + Name);
        // Set before the callback runs, so a callback may replace it; the state column test makes
        // a state of documents this way.
        c.TypeObject()->SetValueIndex(TpdCondition::toRefBook);
        Set(&c);
        c.Save();
        // Committed so that the checks and other sessions, which use their own connections, can
        // see the state.
        MainSession()->Commit();
        return c.GetID();
    }
    // The name serves as the code as well, so such a record never takes its code from its
    // identifier. A zero State or Link is stored as null: a country added without a state passes
    // "condition_id is null".
    static TObjectID addCountry(const QString &Name, TObjectID State = 0, TObjectID Link = 0)
    {
        TpdCountry c(MainSession());
        c.SetName(Name);
        c.SetKod(Name);
        c.SetConditionID(State);
        c.SetLinkID(Link);
        c.Save();
        MainSession()->Commit();
        return c.GetID();
    }
    // Makes a window without a parent, owned by the caller. The parameters are given before
    // show(), so list mode, mode value and multiple selection are known when the window appears;
    // the events are processed so that queued work is done before the test looks.
    template <class W> static std::unique_ptr<W> open(TParamsDBGrid &Params)
    {
        auto w = std::make_unique<W>(nullptr, QStringLiteral("DEF"));
        w->SetParams(&Params);
        w->resize(600, 300);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Reads the rows as the grid's controller presents them, not the table, so the window's filter
    // is part of the result. The list is sorted to make it independent of the grid's order, so
    // expected lists must be written in sorted order.
    static QStringList names(TFormBaseCxGrid *W)
    {
        GridDataController *c = W->Grid->controller();
        const int col = W->Grid->columns()->indexOf(QStringLiteral("Name"));
        QStringList r;
        // The position in the view and the row of the source are different numbers; sourceRowAt
        // translates between them before the text is read.
        for (int p = 0; p < c->dataRowCount(); ++p)
            r << c->sourceDisplayText(c->sourceRowAt(p), col);
        r.sort();
        return r;
    }
    // Moves the focus to the record with this name and returns false when the list has none. The
    // commands under test act on the focused record, so call it, inside an assertion, before
    // triggering one.
    static bool locate(TFormBaseCxGrid *W, const QString &Name)
    {
        GridDataController *c = W->Grid->controller();
        const int row = c->findSourceRow(QStringLiteral("Name"), Name, false, false);
        if (row < 0)
            return false;
        c->locateSourceRow(row);
        return true;
    }
    // Keeps the balloons and drops other records, such as messages and questions, so a
    // confirmation asked on the way does not disturb the comparison. Each comes out as "caption:
    // text".
    static QStringList balloons(const ScriptedUi &Ui)
    {
        QStringList r;
        for (const auto &rec : Ui.records)
            if (rec.what == QStringLiteral("balloon"))
                r << rec.caption + QStringLiteral(": ") + rec.text;
        return r;
    }
    static QString stored(const QString &Sql)
    {
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        q.exec(Sql);
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
};

// Checks the filter text and the resulting rows for an ordinary user and for Boss. Of the three
// countries, the state part of the filter drops Gone and the link part drops Merged; Plain passes
// both.
TEST_F(NsiBaseTest, DeletedAndLinkedRecordsAreHiddenUnlessAsked)
{
    const TObjectID deleted = addState(QStringLiteral("deleted"), [](TpdCondition *c) {
        c->TypeCondition()->SetValueIndex(TpdCondition::tcDeleted);
    });
    // The identifier is kept because Merged is linked to this record.
    const TObjectID plain = addCountry(QStringLiteral("Plain"));
    addCountry(QStringLiteral("Gone"), deleted);
    addCountry(QStringLiteral("Merged"), 0, plain);

    // Compared as text with what the window builds, so the double space after "null" has to match
    // as well.
    const QString states = QStringLiteral("(condition_id is null  or condition_id in (select flow_condition_id ID from "
                                          "flow_condition where type_object = 2 and type_condition<>1))");
    // The cases switch one part of the filter at a time: showing all records removes the state
    // part and brings Gone back, while Boss gets no link part and so sees Merged.
    const struct
    {
        const char *user;
        bool newer, showAll;
        QString filter;
        QStringList listed;
    } cases[] = {
        {"Ann", true, false, states + QStringLiteral(" and link_id is null"), {QStringLiteral("Plain")}},
        {"Ann", true, true, QStringLiteral("link_id is null"), {QStringLiteral("Gone"), QStringLiteral("Plain")}},
        {"Boss", true, false, states, {QStringLiteral("Merged"), QStringLiteral("Plain")}},
        // The older family shows linked records to everyone.
        {"Ann", false, false, states, {QStringLiteral("Merged"), QStringLiteral("Plain")}},
    };
    for (const auto &c : cases) {
        // The filter depends on the user, so the login has to come before the window is opened.
        formsfx::login(QString::fromLatin1(c.user));
        TParamsDBGrid params;
        std::unique_ptr<TFormBaseCxGrid> w;
        // Taken from the concrete window before it is moved into the common pointer, since the
        // base type does not offer it. The pointer is usable for as long as that window exists.
        TNsiListRules *rules;
        if (c.newer) {
            auto cx = open<TFormTCountryCx>(params);
            rules = cx->Rules;
            w = std::move(cx);
        } else {
            auto db = open<TFormTCountryDB>(params);
            rules = db->Rules;
            w = std::move(db);
        }
        // No events are processed between this command and the checks, so the list has to be
        // reloaded by the time trigger() returns.
        if (c.showAll)
            rules->pmShowAllRecords->trigger();
        EXPECT_EQ(w->GetFilterSQL(), c.filter) << c.user << c.newer;
        EXPECT_EQ(names(w.get()), c.listed) << c.user << c.newer << c.showAll;
    }
}

// Runs four refused commands and one allowed deletion against each family. A refusal has to show a
// balloon, leave the window out of editing and leave the table as it was.
TEST_F(NsiBaseTest, BothFamiliesRefuseWhatTheRecordStateForbids)
{
    // In IsCanOpen and IsCanDel the value 1 forbids, contrary to how the names read: with 1 the
    // record cannot be edited or deleted, while Free, with 0 in IsCanDel, can be deleted.
    const TObjectID noEdit = addState(QStringLiteral("closed"), [](TpdCondition *c) { c->SetIsCanOpen(1); });
    const TObjectID noDelete = addState(QStringLiteral("kept"), [](TpdCondition *c) { c->SetIsCanDel(1); });
    // This one flag is expected to refuse both editing and copying.
    const TObjectID blocked = addState(QStringLiteral("blocked"), [](TpdCondition *c) { c->SetIsBlocked(1); });
    const TObjectID free = addState(QStringLiteral("free"), [](TpdCondition *c) { c->SetIsCanDel(0); });
    addCountry(QStringLiteral("Closed"), noEdit);
    addCountry(QStringLiteral("Kept"), noDelete);
    addCountry(QStringLiteral("Blocked"), blocked);
    addCountry(QStringLiteral("Free"), free);

    const struct
    {
        const char *row, *command;
        QString balloon;
    } cases[] = {
        {"Closed", "edit", QStringLiteral("Редактирование: Редактирование запрещено")},
        {"Blocked", "edit", QStringLiteral("Редактирование: Редактирование запрещено")},
        {"Blocked", "copy", QStringLiteral("Копирование: Копирование запрещено")},
        {"Kept", "delete", QStringLiteral("Удаление: Удаление запрещено")},
    };
    formsfx::login(QStringLiteral("Boss"));
    // One window serves all the cases of a family, so a command that wrongly left it editing would
    // also upset the cases after it.
    for (bool newer : {true, false}) {
        TParamsDBGrid params;
        std::unique_ptr<TFormBaseCxGrid> w;
        if (newer)
            w = open<TFormTCountryCx>(params);
        else
            w = open<TFormTCountryDB>(params);
        for (const auto &c : cases) {
            ScriptedUi ui;
            // The user is ready to agree, so a record that stays is kept by its state and not by
            // the user's answer.
            ui.answers = {UiButton::Yes};
            ASSERT_TRUE(locate(w.get(), QString::fromLatin1(c.row)));
            // Anything other than "edit" or "copy" counts as delete, so a new command name needs a
            // branch here.
            QAction *a = QByteArray(c.command) == "edit" ? w->aEdit : QByteArray(c.command) == "copy" ? w->aCopy : w->aDelete;
            a->trigger();
            EXPECT_EQ(balloons(ui), QStringList{c.balloon}) << newer << c.row << c.command;
            EXPECT_FALSE(w->FDataset->Editing()) << newer << c.row << c.command;
            // Four records before and after: neither a copy nor a deletion got through.
            EXPECT_EQ(stored(QStringLiteral("select count(*) from country")), QStringLiteral("4"));
        }
        // A state that allows deleting lets the record go.
        ScriptedUi ui;
        ui.answers = {UiButton::Yes};
        ASSERT_TRUE(locate(w.get(), QStringLiteral("Free")));
        w->aDelete->trigger();
        // Committed first, because stored() looks through another connection.
        MainSession()->Commit();
        EXPECT_EQ(balloons(ui), QStringList());
        EXPECT_EQ(stored(QStringLiteral("select count(*) from country where name = 'Free'")), QStringLiteral("0")) << newer;
        // Put back for the second family, which expects to find Free and to count four records
        // again.
        addCountry(QStringLiteral("Free"), free);
    }
}

// Inserts a record with just a name in each family and compares the stored code with the
// identifier of that record.
TEST_F(NsiBaseTest, ARecordPostedWithoutACodeTakesItsIdentifier)
{
    for (bool newer : {true, false}) {
        TParamsDBGrid params;
        std::unique_ptr<TFormBaseCxGrid> w;
        if (newer)
            w = open<TFormTCountryCx>(params);
        else
            w = open<TFormTCountryDB>(params);
        w->aInsert->trigger();
        ASSERT_TRUE(w->FDataset->Editing());
        // The code is left empty on purpose. The name differs by family, so the lookup by name in
        // the second pass cannot hit the record of the first.
        w->FDataset->CurrentObject()->setProperty("Name", newer ? QStringLiteral("NewCx") : QStringLiteral("NewDB"));
        w->aSave->trigger();
        MainSession()->Commit();
        const QString name = newer ? QStringLiteral("NewCx") : QStringLiteral("NewDB");
        ASSERT_TRUE(locate(w.get(), name));
        // Read after locate(), so that it belongs to the new record and not to whichever row had
        // the focus after saving.
        const TObjectID id = w->CurrentObject()->GetID();
        // A zero identifier with the code "0" would satisfy the comparison below without proving
        // anything.
        ASSERT_NE(id, 0);
        EXPECT_EQ(stored(QStringLiteral("select kod from country where name = '%1'").arg(name)), QString::number(id))
            << newer;
    }
}

// Checks the list of pictures and names behind the state column, then what a cell shows for a
// record with a state and for one without.
TEST_F(NsiBaseTest, TheStateColumnNamesTheStatesOfReferenceBooks)
{
    const TObjectID mark = addState(QStringLiteral("mark"), [](TpdCondition *c) { c->SetIconIndex(4); });
    // The callback overrides the type set by addState. Its icon 5 must therefore be missing from
    // the column's items.
    addState(QStringLiteral("document"), [](TpdCondition *c) {
        c->TypeObject()->SetValueIndex(TpdCondition::toDocument);
        c->SetIconIndex(5);
    });
    addCountry(QStringLiteral("Marked"), mark);
    // A state drawn with the first icon must not name records that have no state.
    addState(QStringLiteral("first"), [](TpdCondition *c) { c->SetIconIndex(0); });
    addCountry(QStringLiteral("Plain"));
    formsfx::login(QStringLiteral("Boss"));
    TParamsDBGrid params;
    auto w = open<TFormTCountryCx>(params);
    const int col = w->Grid->columns()->indexOfField(QStringLiteral("ConditionIconIndex"));
    const GridColumn &state = w->Grid->columns()->at(col);
    EXPECT_EQ(state.editorKind, GridEditorKind::Image);
    // Each item is written as value/picture/name; the state with icon 4 gives "4/4/nsi mark".
    // Items without the tests' prefix are skipped, since the table may hold other states.
    QStringList items;
    for (const GridImageItem &it : state.imageItems)
        if (it.description.startsWith(QStringLiteral("nsi ")))
            items << QStringLiteral("%1/%2/%3").arg(it.value.toString()).arg(it.imageIndex).arg(it.description);
    items.sort();
    EXPECT_EQ(items, (QStringList{QStringLiteral("0/0/nsi first"), QStringLiteral("4/4/nsi mark")}))
        << "only the states of reference books";
    ASSERT_TRUE(locate(w.get(), QStringLiteral("Marked")));
    GridDataController *c = w->Grid->controller();
    EXPECT_EQ(c->sourceDisplayText(c->sourceRowAt(c->focusedRow()), col), QStringLiteral("nsi mark"));
    ASSERT_TRUE(locate(w.get(), QStringLiteral("Plain")));
    // Empty although the items contain one for the value 0: having no state must not be shown as
    // the state with icon 0.
    EXPECT_EQ(c->sourceDisplayText(c->sourceRowAt(c->focusedRow()), col), QString());
}

// Of the four countries, Main is the target itself and Linked already belongs to another record,
// so neither is offered. Other stays on offer although a record is linked into it.
TEST_F(NsiBaseTest, InLinkModeTheBookListsTheRecordsThatMayBeLinkedIntoOne)
{
    const TObjectID main = addCountry(QStringLiteral("Main"));
    const TObjectID other = addCountry(QStringLiteral("Other"));
    addCountry(QStringLiteral("Spare"));
    addCountry(QStringLiteral("Linked"), 0, other);
    TParamsDBGrid params;
    // The mode and the target's identifier travel together: the mode asks for linkable records,
    // the value says into which record they would go.
    params.ListMode = 100;
    params.ModeValue = QVariant::fromValue<qint64>(main);
    auto w = open<TFormTCountryCx>(params);
    EXPECT_EQ(names(w.get()), (QStringList{QStringLiteral("Other"), QStringLiteral("Spare")}));
}

// Goes the whole way on a link node: the list with its nested records, freeing a linked record
// from the menu, then linking another through the chooser. The second half relies on the first,
// because the freed record must appear among the choices.
TEST_F(NsiBaseTest, ATreeAdminUnlinksAndLinksRecordsOnALinkNode)
{
    const TObjectID main = addCountry(QStringLiteral("Main"));
    addCountry(QStringLiteral("Spare"));
    addCountry(QStringLiteral("Linked"), 0, main);
    // The registration outlasts a test, so the class is registered when it is not yet known.
    if (!FindFormClass(QStringLiteral("TFormTCountryCx")))
        RegisterFormClass(TFormClassOf<TFormTCountryCx>(), QStringLiteral("Страны"));
    // The list and, under each record, the records linked into it, from the window's settings files.
    const QString form = QStringLiteral("TFormTCountryCx");
    // Writes one settings file of the window into the store, encoded in windows-1251.
    const auto settings = [&](const QString &Name, const QString &Text) {
        VeltraStore().AddEntry(SettingsFile(GetFormSettingsDir(form), Name), toWin1251(Text));
    };
    // Builds one line of 22 tab-separated fields, "0" unless set. The number goes into fields 0
    // and 6 and the view into field 21: column 3 with view 1 has "3" in both number fields and "1"
    // at the end.
    const auto column = [](int Num, const QString &Caption, const QString &Field, int View) {
        QStringList f(22, QStringLiteral("0"));
        f[4] = f[19] = QString();
        f[15] = QStringLiteral("2");
        f[0] = f[6] = QString::number(Num);
        f[1] = Caption;
        f[2] = Field;
        f[3] = QStringLiteral("120");
        f[21] = QString::number(View);
        return f.join(u'\t') + u'\n';
    };
    // The field names repeat the aliases of the two queries below. View 0 is the list itself and
    // view 1 the nested records, so LINK_NAME, which only the nested query returns, has view 1.
    settings(form + QStringLiteral(".column"), column(1, QStringLiteral("Название"), QStringLiteral("NAME"), 0) +
                                                   column(2, QStringLiteral("Ид"), QStringLiteral("ID"), 0) +
                                                   column(3, QStringLiteral("Связана"), QStringLiteral("LINK_NAME"), 1));
    // Leaves linked records out of the upper list, so Main and Spare are listed and Linked shows
    // up only beneath Main.
    settings(QStringLiteral("0.sql"), QStringLiteral("begin Result := 'select country_id id, name from country "
                                                     "where link_id is null order by name'; end."));
    // The alias parent_id holds the identifier of the record above, which places Linked under
    // Main.
    settings(QStringLiteral("0_link_detail.sqlib1"),
             QStringLiteral("begin Result := 'select country_id id, link_id parent_id, name link_name from country "
                            "where link_id is not null'; end."));

    formsfx::login(QStringLiteral("Boss"));
    TpdTree *node = formsfx::addNode(QStringLiteral("Связи стран"), 7700, form, QString(), 0, QStringLiteral("LINK"));
    ASSERT_TRUE(node);
    {
        // The rights are changed and committed through a connection of their own, before the user
        // logs in again.
        std::unique_ptr<TSDSession> s(formsfx::connect());
        TpdTreeRights rights(s.get());
        rights.Load(formsfx::grantReading(QStringLiteral("Boss"), node));
        rights.SetTreeAdmin(QStringLiteral("1"));
        rights.Save();
        s->Commit();
    }
    // A second login, so that the window opens with the rights just written. The node is looked up
    // afresh afterwards instead of using the pointer from before the login.
    formsfx::login(QStringLiteral("Boss"));
    node = formsfx::findNode(QStringLiteral("Связи стран"));
    // The window comes back as a plain QObject owned by this pointer; w below is the same object
    // under its real type and ends with it.
    std::unique_ptr<QObject> made(GetFormClass(form)->CreateMDI(nullptr, node, QString()));
    auto *w = static_cast<TFormTCountryCx *>(made.get());
    w->resize(700, 400);
    w->show();
    QApplication::processEvents();
    ASSERT_EQ(w->Grid->detailLevelCount(), 1);
    GridDataController *c = w->Grid->controller();
    const int master = c->findSourceRow(QStringLiteral("NAME"), QStringLiteral("Main"), false, false);
    ASSERT_GE(master, 0);
    // The row is focused and expanded before its nested view is asked for.
    c->locateSourceRow(master);
    w->Grid->setDetailExpanded(master, true);
    QApplication::processEvents();
    GridView *detail = w->Grid->detailView(master, 0);
    ASSERT_TRUE(detail);
    ASSERT_EQ(detail->controller()->dataRowCount(), 1);
    // The menu commands work on the focused nested record, so the only one there is given the
    // focus.
    detail->setFocusedRow(0);

    // A right click on the linked record offers the link menu; "Исключить" frees the record.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), detail->viewport()->mapToGlobal(QPoint(5, 5)));
    // Delivered directly to the nested view's viewport. The menu must be shown without blocking,
    // otherwise the next line would not be reached while it is open.
    QApplication::sendEvent(detail->viewport(), &click);
    EXPECT_TRUE(w->PopupMenuLink->isVisible());
    // Closed by hand, since the command is triggered directly and not by a click in the menu.
    w->PopupMenuLink->close();
    w->pmDelLink->trigger();
    // A freed record has null in link_id, which coalesce turns into 0. Nothing is committed here,
    // so the command has to commit its own change to be seen from another connection.
    EXPECT_EQ(stored(QStringLiteral("select coalesce(link_id, 0) from country where name = 'Linked'")), QStringLiteral("0"));

    // "Добавить" links the record the user picks among those that may be linked.
    c->locateSourceRow(c->findSourceRow(QStringLiteral("NAME"), QStringLiteral("Main"), false, false));
    // Set up before the command, because the chooser opens while the command is running. The
    // callback checks its rows first: Linked is free again and offered, Main is the target and is
    // not.
    formsfx::clickRowAndOk(QStringLiteral("Name"), QStringLiteral("Spare"), [](QWidget *Chooser) {
        EXPECT_EQ(names(static_cast<TFormBaseCxGrid *>(Chooser)), (QStringList{QStringLiteral("Linked"), QStringLiteral("Spare")}));
    });
    w->pmAddLink->trigger();
    EXPECT_EQ(stored(QStringLiteral("select link_id from country where name = 'Spare'")), QString::number(main));
}

// Puts a small shell script in place of the merge program and covers the refusal for ordinary
// users, the arguments and environment, the shown output, the time limit and the absent program.
TEST_F(NsiBaseTest, TheMergeProgramGetsTheCredentialsOnlyThroughItsEnvironment)
{
    QTemporaryDir dir;
    const QString program = QDir(dir.path()).filePath(QStringLiteral("ic"));
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script leaves its arguments in a file beside itself, prints the Firebird credentials
    // from its environment and writes to the error stream, so each channel can be checked
    // separately. The exit code 3 must not keep the output from being shown.
    f.write("#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/args.txt\"\n"
            "echo \"merged as $ISC_USER with $ISC_PASSWORD\"\necho \"problem\" >&2\nexit 3\n");
    f.close();
    // Without the execute permission the script could not be started.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The constant names the folder; the program name "ic" is added by the code under test.
    formsfx::setConstant(QStringLiteral("LinkerPath"), dir.path());
    addCountry(QStringLiteral("Plain"));

    // Users other than administrators may not start it.
    {
        TParamsDBGrid params;
        auto w = open<TFormTCountryCx>(params);
        EXPECT_EQ(errorOf([&] { w->Rules->pmExecuteLink->trigger(); }),
                  QStringLiteral("Объединение записей доступно только администраторам."));
        // No argument file means the refusal came before the program was started, not after.
        EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("args.txt"))));
    }

    formsfx::login(QStringLiteral("Boss"));
    TSDSession *s = static_cast<TSDSession *>(MainSession());
    // The old entry is removed first, so that the list holds one password and the test knows its
    // value.
    s->Params.removeIf([](const QString &p) { return p.startsWith(QStringLiteral("PASSWORD=")); });
    s->Params << QStringLiteral("PASSWORD=s3cret-pw");
    TParamsDBGrid params;
    auto w = open<TFormTCountryDB>(params);
    w->Rules->pmExecuteLink->trigger();
    QFile args(QDir(dir.path()).filePath(QStringLiteral("args.txt")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // echo ends its line with a newline, which is trimmed for the exact comparison.
    const QString line = QString::fromUtf8(args.readAll()).trimmed();
    // The whole line is compared, so an additional argument of any kind would fail the test.
    EXPECT_EQ(line, QStringLiteral("-") + s->DatabaseName() + QStringLiteral(" -TABLES=COUNTRY"));
    EXPECT_FALSE(line.contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(w->Rules->mLinkRes->isVisible());
    // The script can know the password only from ISC_PASSWORD, as the argument line was shown not
    // to contain it.
    EXPECT_TRUE(w->Rules->mLinkRes->toPlainText().contains(QStringLiteral("with s3cret-pw")))
        << w->Rules->mLinkRes->toPlainText().toStdString();
    EXPECT_TRUE(w->Rules->mLinkRes->toPlainText().contains(QStringLiteral("problem"))) << "errors are shown too";

    // The database path keeps its letter case: another case is another file here.
    {
        // A session made only to carry this path; the command is built from its parameters without
        // connecting. The table name is given in lower case and must come out in upper case, the
        // path unchanged.
        std::unique_ptr<TSDSession> other(static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession()));
        other->Params = {QStringLiteral("REMOTE DATABASE=/srv/Data/Veltra.FDB")};
        EXPECT_EQ(BuildMergeCommand(other.get(), QStringLiteral("country")).Arguments,
                  (QStringList{QStringLiteral("-/srv/Data/Veltra.FDB"), QStringLiteral("-TABLES=COUNTRY")}));
    }

    // A program that runs past its time is stopped: what it printed is shown
    // with the reason, and the reason is reported.
    QFile::remove(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // exec replaces the shell by sleep, so stopping the started process stops the sleeping too and
    // leaves no child holding the output open.
    f.write("#!/bin/sh\necho \"half done\"\nexec sleep 60\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Half a second keeps the test short and appears in the message as 0.5.
    w->Rules->MergeTimeoutMs = 500;
    const QString stopped = QStringLiteral("Программа ic не завершилась за 0.5 с и остановлена.");
    EXPECT_EQ(errorOf([&] { w->Rules->pmExecuteLink->trigger(); }), stopped);
    // The first two lines of the output: what the script managed to print, then the reason it was
    // stopped.
    EXPECT_EQ(w->Rules->mLinkRes->toPlainText().section(QLatin1Char('\n'), 0, 1), QStringLiteral("half done\n") + stopped);

    // With the script deleted the folder is still set, so the message has to name the full path of
    // the program.
    QFile::remove(program);
    EXPECT_EQ(errorOf([&] { w->Rules->pmExecuteLink->trigger(); }),
              QStringLiteral("Файл %1 не найден!").arg(program));
    // The folder disappears with this test, so the constant must not keep pointing at it.
    formsfx::setConstant(QStringLiteral("LinkerPath"), QString());
}

// Two kinds of entries share the table base_nsi, and the window opened from a node must show and
// change those of one kind alone.
TEST_F(NsiBaseTest, TheGenericBookFromItsNodeListsAddsEditsAndDeletesEntriesOfItsKind)
{
    registerNsiForms();
    {
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        // SetUp does not empty base_nsi, so entries of these kinds from earlier tests are removed
        // here.
        q.exec(QStringLiteral("delete from base_nsi where table_name in ('TEST_PARTS', 'TEST_OTHER')"));
        s->Commit();
    }
    const auto add = [](const QString &Kind, const QString &Name) {
        TpdFormBaseNsi e(MainSession());
        e.SetTableName(Kind);
        e.SetName(Name);
        e.SetKod(Name);
        e.Save();
        MainSession()->Commit();
    };
    formsfx::login(QStringLiteral("Boss"));
    add(QStringLiteral("TEST_PARTS"), QStringLiteral("Европа"));
    add(QStringLiteral("TEST_OTHER"), QStringLiteral("Чужая"));
    // The last argument is the kind. It both filters the list and is given to the entries added in
    // the window.
    TpdTree *node = formsfx::addNode(QStringLiteral("Части света"), 1000, QStringLiteral("TFormBaseNSI2"),
                                     QStringLiteral("form_base"), 0, QStringLiteral("TEST_PARTS"));
    ASSERT_TRUE(node);
    std::unique_ptr<QObject> made(GetFormClass(QStringLiteral("TFormBaseNSI2"))->CreateMDI(nullptr, node, QString()));
    auto *w = static_cast<TFormBaseNSI2 *>(made.get());
    w->resize(600, 300);
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Части света")) << "without a line of its kind, the node's name";
    EXPECT_EQ(names(w), QStringList{QStringLiteral("Европа")}) << "only the entries of the node's kind";

    // Added without a code: it belongs to the kind and takes its identifier as code.
    w->aInsert->trigger();
    ASSERT_TRUE(w->FDataset->Editing());
    // Only the name is filled in, so kind and code in the stored record must have come from the
    // window.
    w->FDataset->CurrentObject()->setProperty("Name", QStringLiteral("Азия"));
    w->aSave->trigger();
    MainSession()->Commit();
    EXPECT_EQ(stored(QStringLiteral("select table_name from base_nsi where name = 'Азия'")), QStringLiteral("TEST_PARTS"));
    ASSERT_TRUE(locate(w, QStringLiteral("Азия")));
    EXPECT_EQ(stored(QStringLiteral("select kod from base_nsi where name = 'Азия'")),
              QString::number(w->CurrentObject()->GetID()));

    // Edited in the grid and deleted.
    ASSERT_TRUE(locate(w, QStringLiteral("Европа")));
    w->aEdit->trigger();
    ASSERT_TRUE(w->FDataset->Editing());
    w->FDataset->CurrentObject()->setProperty("Info", QStringLiteral("континент"));
    w->aSave->trigger();
    MainSession()->Commit();
    EXPECT_EQ(stored(QStringLiteral("select info from base_nsi where name = 'Европа'")), QStringLiteral("континент"));
    formsfx::look(w, QStringLiteral("nsi_generic_book"));
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    ASSERT_TRUE(locate(w, QStringLiteral("Европа")));
    w->aDelete->trigger();
    MainSession()->Commit();
    // Asia is left of the two entries of this kind; the next check shows that the other kind lost
    // nothing.
    EXPECT_EQ(stored(QStringLiteral("select count(*) from base_nsi where table_name = 'TEST_PARTS'")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("select count(*) from base_nsi where table_name = 'TEST_OTHER'")), QStringLiteral("1"));
}

// The same list feeds two windows: the one that lists the kinds and the generic book, which takes
// its title from it.
TEST_F(NsiBaseTest, BookKindsComeFromTheNsiListAndNameTheGenericBook)
{
    registerNsiForms();
    // Tab-separated lines in windows-1251: number, kind, name, description, a tree number and the
    // setting of the referenced book. The description and the setting may be empty, but their tabs
    // stay.
    VeltraStore().AddEntry(QStringLiteral("Nsi.list"),
                           toWin1251(QStringLiteral("1\tTEST_KINDS\tВиды работ\tРаботы по договорам\t1000\t\r\n"
                                                    "2\tTEST_UNITS\tЕдиницы\t\t1000\t6001,TpdOrg,Name\r\n")));
    TParamsDBGrid params;
    auto info = open<TFormBaseNsiInfo>(params);
    EXPECT_EQ(names(info.get()), (QStringList{QStringLiteral("Виды работ"), QStringLiteral("Единицы")}));

    formsfx::login(QStringLiteral("Boss"));
    TpdTree *node = formsfx::addNode(QStringLiteral("Узел видов"), 1000, QStringLiteral("TFormBaseNSI2"),
                                     QStringLiteral("form_base"), 0, QStringLiteral("TEST_KINDS"));
    ASSERT_TRUE(node);
    std::unique_ptr<QObject> made(GetFormClass(QStringLiteral("TFormBaseNSI2"))->CreateMDI(nullptr, node, QString()));
    auto *w = static_cast<TFormBaseNSI2 *>(made.get());
    w->show();
    QApplication::processEvents();
    // The name from the list wins over the node's own name, which differs here so that the two
    // cannot be confused.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Виды работ"));
}

// Takes a kind with a complete setting, one without any and one with an incomplete setting through
// the reference column and its button.
TEST_F(NsiBaseTest, TheGenericBookReferencesTheBookItsKindNames)
{
    registerNsiForms();
    if (!FindFormClass(QStringLiteral("TFormTOrgChooser")))
        RegisterFormClass(TFormClassOf<TFormTOrgChooser>(), QStringLiteral("Организации"));
    // The setting "6001,TpdOrg,Name" leads to the node numbered 6001; the third line has the
    // number alone, which is not enough.
    VeltraStore().AddEntry(QStringLiteral("Nsi.list"),
                           toWin1251(QStringLiteral("1\tTEST_UNITS\tЕдиницы\tЕдиницы измерения\t1000\t6001,TpdOrg,Name\r\n"
                                                    "2\tTEST_PLAIN\tПростой\t\t1000\t\r\n"
                                                    "3\tTEST_WRONG\tНеверный\t\t1000\t6001\r\n")));
    {
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        q.exec(QStringLiteral("delete from base_nsi where table_name starting with 'TEST_'"));
        s->Commit();
    }
    formsfx::login(QStringLiteral("Boss"));
    ASSERT_TRUE(formsfx::addNode(QStringLiteral("Организации"), 6001, QStringLiteral("TFormTOrgChooser")));
    for (const char *kind : {"TEST_UNITS", "TEST_PLAIN", "TEST_WRONG"}) {
        // The three entries share name and code and differ in kind, so each window finds its own
        // entry under the same name.
        TpdFormBaseNsi e(MainSession());
        e.SetTableName(QString::fromLatin1(kind));
        e.SetName(QStringLiteral("штука"));
        e.SetKod(QStringLiteral("1"));
        e.Save();
    }
    MainSession()->Commit();
    const struct
    {
        const char *kind;
        bool referenceShown;
        QString error;
    } cases[] = {
        {"TEST_UNITS", true, QString()},
        {"TEST_PLAIN", false, QString()},
        {"TEST_WRONG", true, QStringLiteral("Неверная настройка 6001")},
    };
    for (const auto &c : cases) {
        const QString kind = QString::fromLatin1(c.kind);
        TpdTree *node = formsfx::addNode(kind, 1000, QStringLiteral("TFormBaseNSI2"), QStringLiteral("form_base"), 0, kind);
        ASSERT_TRUE(node);
        std::unique_ptr<QObject> made(GetFormClass(QStringLiteral("TFormBaseNSI2"))->CreateMDI(nullptr, node, QString()));
        auto *w = static_cast<TFormBaseNSI2 *>(made.get());
        w->resize(700, 300);
        w->show();
        QApplication::processEvents();
        GridColumnSet *cols = w->Grid->columns();
        const int ref = cols->indexOf(QStringLiteral("NsiName"));
        // Visible as soon as the kind has a setting, even an incomplete one; the error is expected
        // at the press of the button and not when the window opens.
        EXPECT_EQ(cols->at(ref).visible, c.referenceShown) << c.kind;
        if (!c.referenceShown)
            continue;
        // Checked for this kind alone, since the incomplete one has no description to show.
        if (kind == QStringLiteral("TEST_UNITS"))
            EXPECT_EQ(cols->band(0).caption, QStringLiteral("Единицы измерения")) << "the kind's description";
        // The user presses the cell's button.
        ASSERT_TRUE(locate(w, QStringLiteral("штука")));
        // The order matters: the record goes into editing, the column gets the focus, and then the
        // cell editor holding the button is opened.
        w->aEdit->trigger();
        w->Grid->setFocusedColumn(ref);
        ASSERT_TRUE(w->Grid->showEditor()) << c.kind;
        auto *button = w->Grid->activeEditor()->findChild<QToolButton *>();
        ASSERT_TRUE(button);
        const QString error = errorOf([&] { button->click(); });
        EXPECT_EQ(error, c.error) << c.kind;
        if (!c.error.isEmpty())
            continue;
        // The choice passes from the cell editor to the row, from the row to the database and is
        // then committed; stored() would miss it if any step were left out.
        w->Grid->postEditor();
        w->PostRow();
        MainSession()->Commit();
        EXPECT_EQ(TFormTOrgChooser::Keys, QStringList{QStringLiteral("ID;Name")});
        // Nothing has been chosen yet, but the reference is still handed over as a pair, matching
        // the two key fields.
        EXPECT_EQ(TFormTOrgChooser::Preselected.toList().size(), 2) << "the present reference is preselected";
        // In SQL, joining with a null gives null, so the comparison fails if either half of the
        // reference was not stored.
        EXPECT_EQ(stored(QStringLiteral("select nsi_id || ':' || nsi_name from base_nsi where table_name = 'TEST_UNITS'")),
                  QStringLiteral("55:Ромашка"));
        formsfx::look(w, QStringLiteral("nsi_generic_reference"));
    }
}

// Adds a line in one window, reads it back in a second one, in the store and on disk, and then
// completes it through the settings button.
TEST_F(NsiBaseTest, TheBookKindsWindowSavesItsLinesAndTheirBookSettings)
{
    registerNsiForms();
    // A folder of its own, so saving the list cannot touch a real reports folder.
    QTemporaryDir reports;
    formsfx::setConstant(QStringLiteral("REPORTS_FOLDER"), reports.path());
    VeltraStore().AddEntry(QStringLiteral("Nsi.list"),
                           toWin1251(QStringLiteral("1\tTEST_KINDS\tВиды работ\t\t1000\t\r\n")));
    // The books the settings button chooses from.
    RegisterFormClass(TFormClassOf<TFormTWindowsBook>(), QStringLiteral("Окна"));
    RegisterFormClass(TFormClassOf<TFormTFieldsBook>(), QStringLiteral("Поля"));
    formsfx::login(QStringLiteral("Boss"));
    ASSERT_TRUE(formsfx::addNode(QStringLiteral("Окна"), 6100, QStringLiteral("TFormTWindowsBook")));
    ASSERT_TRUE(formsfx::addNode(QStringLiteral("Поля"), 6113, QStringLiteral("TFormTFieldsBook")));
    {
        // The block closes the first window before the second opens, so the rows checked next have
        // been read anew and are not what the first still held.
        TParamsDBGrid params;
        auto info = open<TFormBaseNsiInfo>(params);
        info->aInsert->trigger();
        ASSERT_TRUE(info->FDataset->Editing());
        info->FDataset->CurrentObject()->setProperty("FilterName", QStringLiteral("TEST_NEW"));
        info->FDataset->CurrentObject()->setProperty("Name", QStringLiteral("Новый"));
        info->FDataset->CurrentObject()->setProperty("TreeNum", 1000);
        info->aSave->trigger();
    }
    // The window and the generic book see the new line at once, and it is in the reports folder.
    TParamsDBGrid params;
    auto again = open<TFormBaseNsiInfo>(params);
    EXPECT_EQ(names(again.get()), (QStringList{QStringLiteral("Виды работ"), QStringLiteral("Новый")}));
    QString text;
    ASSERT_TRUE(ReadStoreFileText(QStringLiteral("Nsi.list"), text));
    EXPECT_TRUE(text.contains(QStringLiteral("TEST_NEW\tНовый"))) << text.toStdString();
    QFile onDisk(QDir(reports.path()).filePath(QStringLiteral("Nsi.list")));
    // Read directly from disk, past the store, and decoded from windows-1251 because the list is
    // written in that code page.
    ASSERT_TRUE(onDisk.open(QIODevice::ReadOnly)) << "saved into the reports folder";
    EXPECT_TRUE(fromWin1251(onDisk.readAll()).contains(QStringLiteral("TEST_NEW\tНовый")));

    // The settings button: a book, then one of its fields.
    ASSERT_TRUE(locate(again.get(), QStringLiteral("Новый")));
    again->aEdit->trigger();
    again->Grid->setFocusedColumn(again->Grid->columns()->indexOf(QStringLiteral("Settings")));
    ASSERT_TRUE(again->Grid->showEditor());
    auto *button = again->Grid->activeEditor()->findChild<QToolButton *>();
    ASSERT_TRUE(button);
    // Both choosers answer within this click, so the setting is complete when it returns.
    button->click();
    // The editor is cancelled and yet the setting is found in the list below: the button has to
    // save the choice itself and not leave it to the editor.
    again->Grid->cancelEditor();
    // The class given by the first book is passed on to the second as its mode value.
    EXPECT_EQ(TFormTWindowsBook::Asked + TFormTFieldsBook::Asked,
              (QStringList{QStringLiteral("6100 TreeNum;PdClass "), QStringLiteral("6113 Name TpdOrg/")}));
    ASSERT_TRUE(ReadStoreFileText(QStringLiteral("Nsi.list"), text));
    // The number and class come from the first book and the field from the second; the two tabs in
    // a row are the empty description.
    EXPECT_TRUE(text.contains(QStringLiteral("TEST_NEW\tНовый\t\t1000\t6001,TpdOrg,Name"))) << text.toStdString();
    formsfx::setConstant(QStringLiteral("REPORTS_FOLDER"), QString());
}

// Changes the state of a selection in which one record is blocked. The refusal concerns that
// record alone: Blocked keeps its state and Plain takes the new one.
TEST_F(NsiBaseTest, BothFamiliesKeepTheStateOfABlockedRecord)
{
    if (!FindFormClass(QStringLiteral("TFormTStateChooser")))
        RegisterFormClass(TFormClassOf<TFormTStateChooser>(), QStringLiteral("Состояния"));
    const TObjectID blocked = addState(QStringLiteral("blocked"), [](TpdCondition *c) { c->SetIsBlocked(1); });
    const TObjectID checked = addState(QStringLiteral("checked"), [](TpdCondition *c) { c->SetIsCanDel(0); });
    formsfx::login(QStringLiteral("Boss"));
    ASSERT_TRUE(formsfx::addNode(QStringLiteral("Состояния записей"), 1030, QStringLiteral("TFormTStateChooser")));
    addCountry(QStringLiteral("Blocked"), blocked);
    addCountry(QStringLiteral("Plain"));
    TFormTStateChooser::Answer = QVariant::fromValue<qint64>(checked);

    for (bool newer : {true, false}) {
        TParamsDBGrid params;
        // Needed for selecting all rows; the command then works on the selection instead of a
        // single record.
        params.MultiSelect = true;
        std::unique_ptr<TFormBaseCxGrid> w;
        TNsiListRules *rules;
        if (newer) {
            auto cx = open<TFormTCountryCx>(params);
            rules = cx->Rules;
            w = std::move(cx);
        } else {
            auto db = open<TFormTCountryDB>(params);
            rules = db->Rules;
            w = std::move(db);
        }
        ScriptedUi ui;
        w->aSelectAll->trigger();
        rules->qdlCondition->trigger();
        EXPECT_EQ(balloons(ui), QStringList{QStringLiteral("Изменение состояния: Изменение состояния запрещено")})
            << newer;
        // Read without a commit in the test, so the command must have committed its changes
        // already.
        EXPECT_EQ(stored(QStringLiteral("select condition_id from country where name = 'Blocked'")),
                  QString::number(blocked)) << newer;
        EXPECT_EQ(stored(QStringLiteral("select condition_id from country where name = 'Plain'")),
                  QString::number(checked)) << newer;
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        // Plain gets its empty state back, otherwise the second family would pass the check on
        // what the first had written.
        q.exec(QStringLiteral("update country set condition_id = null where name = 'Plain'"));
        s->Commit();
    }
    // In the order of the passes: the newer family asks for mode 3, the older for mode 0.
    EXPECT_EQ(TFormTStateChooser::Modes, (QList<int>{3, 0}));
}

// Changing the state of a selection is one transaction: while another user
// holds one of the records, the command says so and changes none of them.
TEST_F(NsiBaseTest, AStateChangeOfASelectionChangesAllOrNone)
{
    if (!FindFormClass(QStringLiteral("TFormTStateChooser")))
        RegisterFormClass(TFormClassOf<TFormTStateChooser>(), QStringLiteral("Состояния"));
    const TObjectID checked = addState(QStringLiteral("whole"), [](TpdCondition *c) { c->SetIsCanDel(0); });
    formsfx::login(QStringLiteral("Boss"));
    // A node made by an earlier test is used again, since SetUp does not remove nodes.
    if (!formsfx::findNode(QStringLiteral("Состояния записей")))
        ASSERT_TRUE(formsfx::addNode(QStringLiteral("Состояния записей"), 1030, QStringLiteral("TFormTStateChooser")));
    addCountry(QStringLiteral("First"));
    // Neither the first nor the last record added, so there are free records on both sides of it
    // that must stay unchanged too.
    const TObjectID held = addCountry(QStringLiteral("Second"));
    addCountry(QStringLiteral("Third"));
    TFormTStateChooser::Answer = QVariant::fromValue<qint64>(checked);
    std::unique_ptr<TSDSession> other(formsfx::connect());
    TpdCountry theirs(other.get());
    theirs.Load(held);
    // The lock lasts as long as the other session's transaction, so it has to stay open over both
    // passes.
    ASSERT_EQ(theirs.Lock(), lrLocked);

    for (bool newer : {true, false}) {
        SCOPED_TRACE(newer ? "newer" : "older");
        TParamsDBGrid params;
        params.MultiSelect = true;
        std::unique_ptr<TFormBaseCxGrid> w;
        TNsiListRules *rules;
        if (newer) {
            auto cx = open<TFormTCountryCx>(params);
            rules = cx->Rules;
            w = std::move(cx);
        } else {
            auto db = open<TFormTCountryDB>(params);
            rules = db->Rules;
            w = std::move(db);
        }
        ScriptedUi ui;
        w->aSelectAll->trigger();
        rules->qdlCondition->trigger();
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Запись заблокирована другим пользователем")});
        MainSession()->Commit(); // the next command's commit keeps nothing of this one
        // Zero rather than two: the free records must not keep the new state either. It also
        // leaves the table ready for the second family.
        EXPECT_EQ(stored(QStringLiteral("select count(*) from country where condition_id is not null")),
                  QStringLiteral("0"));
    }
    // Ends the other transaction and with it the lock, after both families have been tried.
    other->Rollback();
}

} // namespace

#include "test_nsi_base.moc"
