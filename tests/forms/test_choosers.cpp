// Choosing records of reference books by the book's number: through the Ui
// service (a test answers in the user's place, or drives the book's real
// list window), into a record's field, by typed value, and one record of a
// book opened or edited without its list; the import's question for a
// record that is missing.
#include "form_base_dbgrid.h"
#include "form_binder.h"
#include "form_services_ui.h"
#include "form_user_groups.h"
#include "forms_fixture.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "refbooks_constants.h"
#include "sys_tree.h"
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

namespace {

// The book of the test's records: an older list window that looks records
// up by name, adds a missing one under the name it was given (its code the
// added parameter), and takes note of its edit command.
class TFormChooseItems : public TFormBaseList
{
    Q_OBJECT
    VELTRA_FORM(TFormChooseItems)
public:
    // The base class's handler is taken off the edit action, so triggering it opens nothing and
    // only records what was current. The value -1 means the command ran without a record, which
    // differs from the 0 that a test sets beforehand.
    TFormChooseItems(QWidget *AOwner, const QString &Section) : TFormBaseList(AOwner, Section)
    {
        disconnect(aEdit, &QAction::triggered, this, nullptr);
        connect(aEdit, &QAction::triggered, this, [this] {
            Edited = CurrentObject() ? CurrentObject()->GetID() : -1;
            EditedSession = CurrentObject() ? CurrentObject()->Session() : nullptr;
            EditedWhileShown = isVisible();
        });
    }
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
    // The mode is only noted; the matches depend on Name alone. "Вяз" therefore lists two records
    // of the suite and "Липа" one.
    TPDList *CreateListByValue(int ListMode, const QVariant &Value) override
    {
        LastListMode = ListMode;
        return TPDList::CreateByFilterValues(GetPDListClass(), GetSession(), GetPDClass(), QStringLiteral("Name"),
                                             Value.toString());
    }
    // The looked-up text becomes the name and the added parameter the code: "Ясень" with 605 gives
    // a committed row with Kod 605, whose identifier is returned.
    TObjectID AddNotFound(const QVariant &Value, const QVariant &AddParam) override
    {
        return formsfx::addItem(Value.toString(), AddParam.toInt());
    }
    // These are static because the tests never hold the window: it is created inside the call
    // under test, and the results are read after that call returns. They also keep their values
    // from one test to the next.
    inline static TObjectID Edited = 0;
    inline static TDMSession *EditedSession = nullptr;
    inline static bool EditedWhileShown = false;
    inline static int LastListMode = -1;
};

// The generic reference book: one node a book kind, told apart by the node's filter name.
class TFormBaseNSI2 : public TFormBaseList
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseNSI2)
public:
    TFormBaseNSI2(QWidget *AOwner, const QString &Section) : TFormBaseList(AOwner, Section) {}
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
};

// A window of the tree that lists nothing.
class TFormChooseNoList : public TFormBaseMDI
{
    Q_OBJECT
    VELTRA_FORM(TFormChooseNoList)
public:
    TFormChooseNoList(QWidget *AOwner, const QString &Section) : TFormBaseMDI(AOwner, Section) {}
};

// The reference-book dialog of the records: it renames the record it is given.
class TdlgChooseItem : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TdlgChooseItem)
public:
    // The class adds no behaviour of its own; the renaming is done from outside, by a test's timer
    // working through the dialog's Binder.
    TdlgChooseItem(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section) {}
};

// A record class of the book 6901, as the import meets it.
class TpdChooseImported : public TpdFormTItem
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdChooseImported(TFWObject *AOwner = nullptr) : TpdFormTItem(AOwner) {}
    // Ties the record class to its book, so that a missing record can be looked for in the window
    // of node 6901.
    int GetTreeNum() const override { return 6901; }
    // The parameter hides the accessor of the same name, hence this->Name(). The result appears in
    // the question put to the user.
    void GetDisplayName(QString &Name) const override { Name = this->Name(); }
};

// Has the same book number as TpdChooseImported but is never passed to RegisterPDClass, so a test
// can tell the effect of registration from that of the book.
class TpdChooseUnregistered : public TpdFormTItem
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdChooseUnregistered(TFWObject *AOwner = nullptr) : TpdFormTItem(AOwner) {}
    int GetTreeNum() const override { return 6901; }
};

// A record that takes note of what the field choosers do to it.
class RecordingSource : public IFormDataSource
{
public:
    // ID 41 is the key that a keyed chooser must find again after reopening; Name is there as a
    // field that a refresh can assign again.
    QVariantMap Fields{{QStringLiteral("ID"), 41}, {QStringLiteral("GroupID"), 0}, {QStringLiteral("Name"), QStringLiteral("a")}};
    QStringList Calls;
    bool HasRecord() const override { return true; }
    bool HasField(const QString &Field) const override { return Fields.contains(Field); }
    QVariant FieldValue(const QString &Field) const override { return Fields.value(Field); }
    // Writes are logged by field name in the order they come, so a test can check both which steps
    // were taken and their sequence.
    void SetFieldValue(const QString &Field, const QVariant &Value) override
    {
        Fields[Field] = Value;
        Calls << QStringLiteral("set ") + Field;
    }
    bool IsEditing() const override { return true; }
    void Reopen() override { Calls << QStringLiteral("reopen"); }
    // Reports success whatever is asked, so the keyed chooser sees its record found again; the log
    // shows which key and value it looked for.
    bool Locate(const QString &Field, const QVariant &Value) override
    {
        Calls << QStringLiteral("locate %1=%2").arg(Field, Value.toString());
        return true;
    }
};

class ChoosersTest : public FormsTest
{
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the base one, which therefore has to be called by name. It
        // comes first because it replaces the database that the rows below are written to.
        FormsTest::SetUpTestSuite();
        RegisterFormClass(TFormClassOf<TFormChooseItems>(), QStringLiteral("Записи для выбора"));
        RegisterFormClass(TFormClassOf<TFormChooseNoList>(), QStringLiteral("Не список"));
        // The name may already be registered by the program's own generic book. That one is then
        // left alone, and ownGenericBook stays false so that the teardown does not remove it.
        if (!FindFormClass(QStringLiteral("TFormBaseNSI2")))
            RegisterFormClass(TFormClassOf<TFormBaseNSI2>(), QStringLiteral("Справочник"));
        ownGenericBook = FindFormClass(QStringLiteral("TFormBaseNSI2")) == TFormClassOf<TFormBaseNSI2>();
        RegisterBaseDialogForm(TFormClassOf<TdlgChooseItem>(), QStringLiteral("Запись для выбора"));
        RegisterPDClass<TpdChooseImported>(QStringLiteral("Запись книги"));
        // The tests refer to these rows by position: ids[0] is "Вяз" 601, ids[1] "Граб" 602,
        // ids[2] "Вяз" 603 and ids[3] "Липа" 604. The repeated "Вяз" provides the case with
        // several matches.
        for (auto [name, kod] : {std::pair{"Вяз", 601}, {"Граб", 602}, {"Вяз", 603}, {"Липа", 604}})
            ids.append(formsfx::addItem(QString::fromUtf8(name), kod));
    }
    // The stand-in of the program's generic book goes with the suite, so
    // that the suites after it register the program's own.
    static void TearDownTestSuite()
    {
        if (ownGenericBook)
            UnregisterFormClass(TFormClassOf<TFormBaseNSI2>());
        ownGenericBook = false;
    }
    inline static bool ownGenericBook = false;
    void SetUp() override
    {
        FormsTest::SetUp();
        // Nodes are committed and the suite shares one database, so only the first test to run
        // adds them; without the check each test would add the three nodes again.
        if (!FindRefBookNode(6901)) {
            formsfx::addNode(QStringLiteral("Записи для выбора"), 6901, QStringLiteral("TFormChooseItems"));
            formsfx::addNode(QStringLiteral("Не список"), 6902, QStringLiteral("TFormChooseNoList"));
            formsfx::addNode(QStringLiteral("Справочник: виды K1"), 6903, QStringLiteral("TFormBaseNSI2"), QString(), 0,
                             QStringLiteral("K1"));
        }
    }
    // Reads through a session of its own, so it sees committed rows and not changes pending in the
    // main session. Of several rows with the name it gives the highest identifier, and 0 when
    // there is none, because max() then yields null.
    static TObjectID stored(const QString &Name)
    {
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        q.prepare(QStringLiteral("select max(%1) from FORMT_ITEM where name = ?")
                      .arg(s->GetDMObject(&TpdFormTItem::staticMetaObject)->KeyField()));
        q.addBindValue(Name);
        return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
    }
    inline static QList<TObjectID> ids;
};

} // namespace

TEST_F(ChoosersTest, IdentifierByValueResolvesOneMatchWithoutAnyWindow)
{
    ScriptedUi ui;
    const QVariantList pair{QStringLiteral("Липа"), 1};
    const struct
    {
        // The default is 5 throughout, so a 0 shows that the default was passed over. The empty
        // text argument makes the array {"Липа", 1} give 0, while the plain value "Липа" is still
        // found with the same empty text.
        const char *what;
        int book;
        QVariant value;
        QString text;
        TObjectID expected;
    } cases[] = {
        {"an empty text gives 0, whatever the default", 6901, QString(), QString(), 0},
        {"an array with an empty text gives 0", 6901, pair, QString(), 0},
        {"book 0 gives the default", 0, QStringLiteral("Липа"), QString(), 5},
        {"one match", 6901, QStringLiteral("Липа"), QString(), ids[3]},
        {"no match and nothing to add gives the default", 6901, QStringLiteral("Омега"), QString(), 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GetRefBookID(c.book, 3, c.value, 5, QVariant(), c.text, false), c.expected);
    }
    // The mode passed to GetRefBookID reached the window's CreateListByValue unchanged.
    EXPECT_EQ(TFormChooseItems::LastListMode, 3);
    EXPECT_TRUE(ui.chooserCalls.isEmpty()) << "no window was shown";
    // An unknown book number raises an error even though a default was given; book 0 in the table
    // above quietly returns that default.
    EXPECT_EQ(errorOf([] { GetRefBookID(6995, 0, QStringLiteral("Липа"), 5, QVariant(), QString(), false); }),
              QStringLiteral("Недоступен справочник №6995"));
}

TEST_F(ChoosersTest, IdentifierByValueLetsTheUserChooseAmongSeveralAndAddsAMissingOne)
{
    ScriptedUi ui;
    // One answer for each chooser call in turn: the second "Вяз", then an invalid value, which
    // stands for a cancelled window.
    ui.choices = {ids[2], QVariant()};
    // Two rows are named "Вяз", so the value alone cannot decide and the chooser is asked.
    EXPECT_EQ(GetRefBookID(6901, 2, QStringLiteral("Вяз"), 5, QVariant(), QString(), false), ids[2]);
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    const UiRefBookChoice &c = ui.chooserCalls[0];
    EXPECT_EQ(c.form, QStringLiteral("TFormChooseItems"));
    EXPECT_EQ(c.book, 6901);
    EXPECT_EQ(c.keyField, QStringLiteral("ID"));
    EXPECT_EQ(c.listMode, 2);
    EXPECT_EQ(c.modeValue, QVariant(QStringLiteral("Вяз"))) << "the book lists the matches of the value";
    EXPECT_FALSE(c.readOnly);
    EXPECT_FALSE(c.multiSelect);
    // Nothing chosen: the default.
    EXPECT_EQ(GetRefBookID(6901, 2, QStringLiteral("Вяз"), 5, QVariant(), QString(), false), 5);
    // A missing record is added by the book's window under the text it was looked up by.
    const TObjectID added = GetRefBookID(6901, 0, QStringLiteral("Ясень"), 5, 605, QString(), true);
    // 5 is the default, so any other result means that a record was really added.
    EXPECT_NE(added, 5);
    EXPECT_EQ(stored(QStringLiteral("Ясень")), added);
    // Still the two calls made for "Вяз": adding "Ясень" asked the user nothing.
    EXPECT_EQ(ui.chooserCalls.size(), 2);
}

TEST_F(ChoosersTest, ChoosingIntoAFieldWritesTheFirstOfSeveralAndRefreshesAsAsked)
{
    // GroupID starts at a value other than the one to be chosen, so the later check proves a
    // write. Kod 77 serves as the mode value.
    TpdFormTItem record(MainSession());
    record.SetGroupID(ids[1]);
    record.SetKod(77);
    TFormBinder binder;
    binder.SetObject(&record);
    binder.SetEditing(true);
    ScriptedUi ui;
    // The answer holds two identifiers although the chooser is opened for one; the plain form must
    // write only the first, ids[2].
    ui.choices = {QVariantList{ids[2], ids[3]}};
    QSignalSpy reloads(&binder, &TFormBinder::Changed);
    // "1" as the refresh argument asks for a reopen. "Kod" names a field of the record, and it is
    // that field's value, 77, which is handed to the book as its mode value.
    ASSERT_TRUE(ChooseRefBookToField(&binder, 6901, QStringLiteral("GroupID"), QStringLiteral("1"), 4,
                                     QStringLiteral("Kod"), QStringLiteral("Группа"), true));
    EXPECT_EQ(record.GroupID(), ids[2]);
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    const UiRefBookChoice &c = ui.chooserCalls[0];
    EXPECT_EQ(c.listMode, 4);
    EXPECT_EQ(c.modeValue.toInt(), 77) << "the mode field's value";
    EXPECT_EQ(c.caption, QStringLiteral("Группа"));
    EXPECT_TRUE(c.readOnly);
    EXPECT_FALSE(c.multiSelect);
    EXPECT_EQ(reloads.count(), 2) << "the value written, then the record reopened";

    // The refresh steps of the plain and the keyed forms, and what they answer.
    const struct
    {
        // The refresh text selects the step after the write: empty does nothing, "1" reopens, and
        // a field name assigns that field again. The plain form writes the first identifier and
        // answers true in its three cases. The keyed form writes the whole list, answers false
        // without a refresh, and after reopening locates the record by its key, here ID=41.
        const char *what;
        bool keyed;
        QString refresh;
        bool result;
        QStringList calls;
        QVariant written;
    } cases[] = {
        {"plain, no refresh", false, QString(), true, {QStringLiteral("set GroupID")}, ids[1]},
        {"plain, a field assigned again", false, QStringLiteral("Name"),
         true, {QStringLiteral("set GroupID"), QStringLiteral("set Name")}, ids[1]},
        {"plain, reopened", false, QStringLiteral("1"), true, {QStringLiteral("set GroupID"), QStringLiteral("reopen")}, ids[1]},
        {"keyed, no refresh: written, yet false", true, QString(), false, {QStringLiteral("set GroupID")},
         QVariantList{ids[1], ids[2]}},
        {"keyed, reopened on the same record", true, QStringLiteral("1"), true,
         {QStringLiteral("set GroupID"), QStringLiteral("reopen"), QStringLiteral("locate ID=41")},
         QVariantList{ids[1], ids[2]}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // A new source for each case starts with an empty log and the original fields, so the
        // calls compared belong to this case alone.
        RecordingSource source;
        // The scripted answer is set again on each pass, because every case opens the chooser
        // once.
        ui.choices = {QVariantList{ids[1], ids[2]}};
        const bool result = k.keyed ? ChooseRefBookToFieldByKey(&source, 6901, QStringLiteral("ID"), QStringLiteral("GroupID"),
                                                                k.refresh, 0, QString(), QString(), false)
                                    : ChooseRefBookToField(&source, 6901, QStringLiteral("GroupID"), k.refresh, 0,
                                                           QString(), QString(), false);
        EXPECT_EQ(result, k.result);
        EXPECT_EQ(source.Calls, k.calls);
        EXPECT_EQ(source.Fields.value(QStringLiteral("GroupID")), k.written);
        EXPECT_EQ(ui.chooserCalls.last().modeValue, QVariant(QString())) << "no mode field: an empty text";
    }
    // Cancel writes nothing; book 0 asks nothing.
    RecordingSource source;
    ui.choices = {QVariant()};
    // In this form the mode argument is passed on as it stands: "m" is no field of the source, yet
    // it arrives as the mode value. The filter text is handed to the chooser unchanged too.
    EXPECT_FALSE(ChooseRefBookToFieldFiltered(&source, 6901, QStringLiteral("ID"), QStringLiteral("GroupID"),
                                              QStringLiteral("1"), 0, QStringLiteral("m"), QString(),
                                              QStringLiteral("a.kod > 600"), false));
    EXPECT_EQ(ui.chooserCalls.last().filter, QStringLiteral("a.kod > 600"));
    EXPECT_EQ(ui.chooserCalls.last().modeValue, QVariant(QStringLiteral("m")));
    // The count is taken after the cancelled call, so the comparison below concerns book 0 alone.
    const qsizetype asked = ui.chooserCalls.size();
    EXPECT_FALSE(ChooseRefBookToField(&source, 0, QStringLiteral("GroupID"), QString(), 0, QString(), QString(), false));
    EXPECT_EQ(ui.chooserCalls.size(), asked);
    // Covers both calls above: neither the cancelled choice nor book 0 wrote a field, and the "1"
    // given with the cancelled one caused no reopen.
    EXPECT_TRUE(source.Calls.isEmpty());
}

TEST_F(ChoosersTest, BooksThatCannotBeChosenFromSayWhy)
{
    ScriptedUi ui;
    RecordingSource source;
    EXPECT_EQ(errorOf([&] {
                  ChooseRefBookToField(&source, 6995, QStringLiteral("GroupID"), QString(), 0, QString(), QString(), false);
              }),
              QStringLiteral("Недоступен справочник №6995"));
    // ChooseFromRefBook words its error differently from the field choosers ("Не доступен", and a
    // space after "№"), so the two texts must not be merged into one expectation.
    EXPECT_EQ(errorOf([&] {
                  QVariant v;
                  ChooseFromRefBook(QStringLiteral("ID"), v, 6995);
              }),
              QStringLiteral("Не доступен справочник № 6995"));
    EXPECT_EQ(errorOf([&] {
                  ChooseRefBookToField(&source, 6902, QStringLiteral("GroupID"), QString(), 0, QString(), QString(), false);
              }),
              QStringLiteral("Некорректная форма справочника TFormChooseNoList"));
    // A window that lists nothing is no chooser.
    QVariant v;
    // Given the node directly, the chooser answers false for a window without a list, while the
    // field chooser above raises an error for the same book.
    EXPECT_FALSE(ChooseFromRefBookNode(QStringLiteral("ID"), v, FindRefBookNode(6902), 0, QVariant(), false, false,
                                       QString(), false, nullptr, QString()));
    // The generic book: the mode value names the node of the book kind.
    EXPECT_EQ(errorOf([&] {
                  // The only node of book 6903 has the filter name "K1". Asking for "K9" must
                  // therefore fail and name both the book and the kind, not fall back to the
                  // existing node.
                  ChooseRefBookToFieldEx(&source, 6903, QStringLiteral("GroupID"), QString(), 0, QStringLiteral("K9"),
                                         QString(), false);
              }),
              QStringLiteral("Недоступен справочник №6903 Фильтр K9"));
    // The answer is a single identifier, not a list, and must be written to the field just the
    // same.
    ui.choices = {ids[0]};
    ChooseRefBookToFieldEx(&source, 6903, QStringLiteral("GroupID"), QString(), 0, QStringLiteral("K1"), QString(), false);
    EXPECT_EQ(source.Fields.value(QStringLiteral("GroupID")), QVariant(ids[0]));
    EXPECT_EQ(ui.chooserCalls.last().modeValue, QVariant(QStringLiteral("K1")));
    EXPECT_TRUE(ui.messages().isEmpty());
}

// The users' book (6060, key "ID;Name") as the user drives its window: the
// older list window gets the open parameters of its own family.
TEST_F(ChoosersTest, TheUsersWindowChoosesByItsKeyThroughTheEventLoop)
{
    if (!FindRefBookNode(6060))
        ASSERT_TRUE(formsfx::addNode(QStringLiteral("Пользователи"), 6060, QStringLiteral("TFormUserGroups")));
    // The destructor takes the rights back even when a failed ASSERT leaves the test early, so the
    // grant does not leak into later tests.
    struct Rights
    {
        TObjectID id = formsfx::grantReading(QStringLiteral("Ann"), FindRefBookNode(6060));
        ~Rights() { formsfx::revokeRights(id); }
    } rights;
    // The new login comes after the grant, so the session that opens the book begins with those
    // rights already committed.
    formsfx::login(QStringLiteral("Ann"));
    // The chooser keeps its layout in the user's folder.
    QTemporaryDir forms;
    SetUserConstValue(QStringLiteral("FORM_FOLDER"), forms.path());
    TObjectID bob = 0;
    {
        // The expected identifier is read straight from the table, independently of the window
        // under test. The block ends the query before the chooser starts.
        QSqlQuery q(static_cast<TSDSession *>(MainSession())->DataConnection());
        ASSERT_TRUE(q.exec(QStringLiteral("select group_id from user_groups where name = 'Bob'")) && q.next());
        bob = q.value(0).toLongLong();
    }
    ScriptedUi ui;
    QString shownBy;
    bool ownParams = false;
    // Must be set up before the chooser, which does not return until its window is closed. The
    // callback runs during that call, so the locals it captures by reference are still alive.
    formsfx::clickRowAndOk(QStringLiteral("Name"), QStringLiteral("Bob"), [&](QWidget *W) {
        shownBy = QString::fromLatin1(W->metaObject()->className());
        auto *older = qobject_cast<TFormBaseDBGrid *>(W);
        // If another kind of window appears, the cast gives null and the flag stays false; the
        // test then fails on its check instead of crashing.
        ownParams = older && older->GetDBParams() && older->GetDBParams()->KeyField == QLatin1String("ID;Name");
    });
    QVariant chosen;
    ASSERT_TRUE(ChooseFromRefBook(QStringLiteral("ID;Name"), chosen, 6060, 0, QVariant(), true));
    EXPECT_EQ(shownBy, QStringLiteral("TFormUserGroups"));
    EXPECT_TRUE(ownParams);
    // A key of two fields separated by ";" gives a list with one value per field, in the order of
    // the key: the identifier, then the name.
    EXPECT_EQ(chosen, QVariant(QVariantList{bob, QStringLiteral("Bob")}));
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls[0].book, 6060);

    // Into a record's field: the same window, the identifier written.
    TpdFormTItem record(MainSession());
    TFormBinder binder;
    binder.SetObject(&record);
    binder.SetEditing(true);
    // Each prepared click serves one window, so the second chooser needs its own.
    formsfx::clickRowAndOk(QStringLiteral("Name"), QStringLiteral("Bob"));
    ASSERT_TRUE(ChooseRefBookToField(&binder, 6060, QStringLiteral("GroupID"), QString(), 0, QString(), QString(), true));
    EXPECT_EQ(record.GroupID(), bob);
    // Cancel in the window chooses nothing.
    QTimer::singleShot(0, [] {
        // The zero timer fires inside the chooser's own event loop, when its window is already the
        // active modal one. Called directly, this code would run before the window existed.
        if (auto *w = qobject_cast<TFormBase *>(QApplication::activeModalWidget()))
            w->CloseWith(mrCancel);
    });
    // Clears the identifier written by the previous choice; otherwise a wrongly repeated write of
    // the same user would go unnoticed.
    record.SetGroupID(0);
    EXPECT_FALSE(ChooseRefBookToField(&binder, 6060, QStringLiteral("GroupID"), QString(), 0, QString(), QString(), true));
    EXPECT_EQ(record.GroupID(), 0);
    EXPECT_EQ(ui.messages(), QStringList());
    // The folder is deleted at the end of the test, so the constant must not go on pointing to it.
    SetUserConstValue(QStringLiteral("FORM_FOLDER"), QString());
}

TEST_F(ChoosersTest, OneRecordOfABookIsEditedByTheBooksWindowUnseen)
{
    // The static may still hold a value from an earlier test. After this reset, 0 means that the
    // edit command did not run at all.
    TFormChooseItems::Edited = 0;
    OpenRefBookRecord(MainSession(), 6901, 0);
    EXPECT_EQ(TFormChooseItems::Edited, 0) << "identifier 0 does nothing";
    OpenRefBookRecord(MainSession(), 6901, ids[3]);
    EXPECT_EQ(TFormChooseItems::Edited, ids[3]);
    EXPECT_EQ(TFormChooseItems::EditedSession, MainSession());
    // The handler noted the window's visibility at the moment of the command, so this shows that
    // the book worked without appearing on screen.
    EXPECT_FALSE(TFormChooseItems::EditedWhileShown);
    // In another session the record is that session's.
    std::unique_ptr<TSDSession> other(formsfx::connect());
    // The record must be loaded in the session passed in, not in the main one, since later changes
    // to it belong to that session. The session is held here so that it outlives the call.
    OpenRefBookRecordEx(other.get(), 6901, QStringLiteral("не используется"), ids[1]);
    EXPECT_EQ(TFormChooseItems::Edited, ids[1]);
    EXPECT_EQ(TFormChooseItems::EditedSession, other.get());
    EXPECT_EQ(errorOf([] { OpenRefBookRecord(MainSession(), 6995, ids[1]); }),
              QStringLiteral("Недоступен справочник №6995"));
}

TEST_F(ChoosersTest, OneRecordIsEditedInTheBooksRegisteredDialogAndNothingIsSaved)
{
    int mode = -1;
    QVariant value;
    QString name;
    // The call below blocks in the dialog's event loop, so the user's part is queued beforehand.
    // It notes what the dialog was given, renames the record and presses OK.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<TdlgChooseItem *>(QApplication::activeModalWidget());
        if (!d)
            return;
        mode = d->GetEditMode();
        value = d->GetParamValue();
        // Read before the rename, so that it shows which record the dialog was opened on.
        name = PropPathValue(d->EditObject, QStringLiteral("Name")).toString();
        d->Binder->SetFieldValue(QStringLiteral("Name"), QStringLiteral("Переименован"));
        d->btnOk->click();
    });
    EXPECT_EQ(EditRefBookRecordEx(MainSession(), 6901, QStringLiteral("TdlgChooseItem"), ids[1], 12), int(mrOk));
    EXPECT_EQ(mode, int(emEdit));
    EXPECT_EQ(value.toInt(), 12);
    EXPECT_EQ(name, QStringLiteral("Граб"));
    // stored() looks through a separate session: the row is still found under its old name, so OK
    // changed the record only in memory.
    EXPECT_EQ(stored(QStringLiteral("Граб")), ids[1]) << "saving is the caller's";
    // Identifier 0 gives mrCancel without a dialog; no timer is waiting here to close one.
    EXPECT_EQ(EditRefBookRecord(MainSession(), 6901, QStringLiteral("TdlgChooseItem"), 0), int(mrCancel));
    EXPECT_EQ(errorOf([] { EditRefBookRecord(MainSession(), 6901, QString(), ids[1]); }),
              QStringLiteral("Не подвязана диалоговая форма."));
}

TEST_F(ChoosersTest, AMissingImportedRecordIsChosenFromItsBookWhenTheUserSaysSo)
{
    ScriptedUi ui;
    TpdChooseUnregistered unknown;
    TpdChooseImported target(MainSession()), source(MainSession());
    source.SetName(QStringLiteral("Омега"));
    EXPECT_EQ(AskChooseNotFound(&unknown, &source), 0);
    EXPECT_TRUE(ui.questions().isEmpty()) << "a class that is not registered asks nothing";

    // Three questions but only two choices: the first answer is No, which opens no chooser and
    // uses up no choice. The next Yes receives ids[3], and the last one gets the empty choice,
    // which gives 0.
    ui.answers = {UiButton::No, UiButton::Yes, UiButton::Yes};
    ui.choices = {ids[3], QVariant()};
    EXPECT_EQ(AskChooseNotFound(&target, &source), 0);
    EXPECT_TRUE(ui.chooserCalls.isEmpty()) << "No: the import adds the record itself";
    EXPECT_EQ(AskChooseNotFound(&target, &source), ids[3]);
    EXPECT_EQ(AskChooseNotFound(&target, &source), 0) << "nothing chosen";
    ASSERT_EQ(ui.questions().size(), 3);
    // The question joins the title given to RegisterPDClass with the source record's display name,
    // "Омега"; the target has no name set.
    EXPECT_EQ(ui.questions()[0], QStringLiteral("Запись книги Омега не найдена. Выбрать из справочника?\r\n"
                                                "Да - открыть справочник?\r\nНет - завести новую запись автоматически"));
    ASSERT_EQ(ui.chooserCalls.size(), 2);
    const UiRefBookChoice &c = ui.chooserCalls[0];
    EXPECT_EQ(c.book, 6901);
    EXPECT_EQ(c.listMode, 0);
    EXPECT_EQ(c.modeValue, QVariant(QString()));
    EXPECT_FALSE(c.readOnly);
    EXPECT_FALSE(c.multiSelect);
}

#include "test_choosers.moc"
