// The reference-book base on a real database: the shared columns, the code
// queries and check, the filter of deleted records and the delete of records
// that came in by import.
#include "error_of.h"
#include "fb_fixture.h"
#include "fw_register.h"
#include "fw_sd_session.h"
#include "mapper_tables.h"
#include "refbooks_register.h"
#include "shipped_store.h"
#include "sprstd_dm_base_nsi.h"
#include "sys_export.h"
#include "sys_register.h"
#include "ui_service.h"
#include <QSqlQuery>
#include <gtest/gtest.h>

// A book of the tests: the base with one column of its own.
class TpdTestNsi : public TpdBaseNsi
{
    Q_OBJECT
    V_STR(Name)
public:
    // Q_INVOKABLE puts the constructor into the meta-object, so code that holds only
    // staticMetaObject can create the record.
    Q_INVOKABLE explicit TpdTestNsi(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
};

// The mapper of TpdTestNsi: it binds the class to table test_nsi with key test_nsi_id. The base
// brings the shared columns, such as the code and the link, and only Name is added here.
class TdmTestNsi : public TdmBaseNsi
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmTestNsi(TDMSession *Session)
        : TdmBaseNsi(Session, QStringLiteral("test_nsi"), QStringLiteral("test_nsi_id"))
    {
        MapProperty(&TpdTestNsi::staticMetaObject, QStringLiteral("Name"), 0, 100, QString(), QStringLiteral("Name"));
    }
};

namespace {

// Keeps one database for the whole suite and opens a new session for each test. SetUp clears the
// tables instead of recreating them, so a test may commit freely and must not count on rows of
// another.
class BaseNsi : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The initialiser runs once per process even if the suite is set up again; the script
        // store below is filled anew each time.
        static const bool made = [] {
            registerFrameworkModule();
            registerSystemObjects();
            registerRefbooksModule();
            RegisterPDClass<TpdTestNsi>(QStringLiteral("Справочник тестов"));
            // Pairs the record class with its mapper. It has to come before createMapperTables,
            // which is given only the class.
            TSQLObjectFactory::Instance()->RegisterClasses<TpdTestNsi, TdmTestNsi>();
            // Must be assigned before open(), which takes the database path from s_path.
            s_path = testfx::TempFirebird::shared().createFresh(QStringLiteral("base_nsi.fdb"));
            std::unique_ptr<TSDSession> s(open());
            testfx::createMapperTables(s.get(), {&TpdCondition::staticMetaObject, &TpdSysExportFrom::staticMetaObject,
                                                 &TpdSysExportTo::staticMetaObject, &TpdTestNsi::staticMetaObject,
                                                 &TpdFormBaseNsi::staticMetaObject});
            s->Commit();
            return true;
        }();
        Q_UNUSED(made);
        // Cleared first, so that scripts left by an earlier suite do not mix with the shipped
        // ones.
        VeltraStore().Clear();
        testfx::loadShippedStore(QStringLiteral(VELTRA_RESOURCES_DIR));
    }

    // The caller owns the session; the fixture and the tests put it into a unique_ptr at once.
    static TSDSession *open()
    {
        auto *s = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
        s->Params = {QStringLiteral("USER NAME=") + testfx::TempFirebird::user(),
                     QStringLiteral("PASSWORD=") + testfx::TempFirebird::password(),
                     QStringLiteral("REMOTE DATABASE=") + s_path};
        s->UserName = QStringLiteral("tester");
        s->Connect();
        return s;
    }

    void SetUp() override
    {
        session.reset(open());
        exec(QStringLiteral("delete from sys_export_from"));
        // Books may link to each other through link_id, so the links go first. The books are then
        // deleted before the states in flow_condition that they point to.
        exec(QStringLiteral("update test_nsi set link_id = null"));
        for (const char *table : {"test_nsi", "flow_condition", "base_nsi"})
            exec(QStringLiteral("delete from ") + QLatin1String(table));
        session->Commit();
    }

    void exec(const QString &sql)
    {
        std::unique_ptr<QSqlQuery> q(session->CreateQuery());
        session->ExecSQL(q.get(), sql, nullptr, nullptr);
        // The session takes the query back, so the unique_ptr must let go of it; it deletes the
        // query only if ExecSQL throws.
        session->ReleaseQuery(q.release());
    }

    // Rows of a table as another user sees them after a commit.
    static int countIn(const QString &table, const QString &where = QStringLiteral("1=1"))
    {
        // A separate session cannot see uncommitted rows, so a test that forgets to commit gets
        // the old count.
        std::unique_ptr<TSDSession> other(open());
        std::unique_ptr<QSqlQuery> q(other->CreateQuery());
        other->ExecSQL(q.get(), QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + where,
                       nullptr, nullptr);
        const int n = q->value(0).toInt();
        other->ReleaseQuery(q.release());
        return n;
    }

    // Creates a saved but uncommitted record with the session as its owner, so the tests keep
    // plain pointers and do not delete them.
    TpdTestNsi *book(const QString &kod, const QString &name = QString())
    {
        auto *b = new TpdTestNsi(session.get());
        b->SetKod(kod);
        b->SetName(name);
        b->Save();
        return b;
    }

    TpdCondition *state(const QString &name, int typeCondition, int typeObject)
    {
        auto *c = new TpdCondition(session.get());
        c->SetName(name);
        c->TypeCondition()->SetValueIndex(typeCondition);
        c->TypeObject()->SetValueIndex(typeObject);
        // A fixed icon, read back through a book by the round-trip test.
        c->SetIconIndex(7);
        c->Save();
        return c;
    }

    // Records that the row idTo of table came in by import. The foreign id is only made to differ
    // from the local one: 77 gets 5077. recType tells reference books from documents, and a delete
    // must match it as well as the table and the id.
    void addProvenance(TObjectID idTo, const QString &table, int recType)
    {
        auto *p = new TpdSysExportFrom(session.get());
        p->SetTableName(table);
        p->SetIdFrom(idTo + 5000);
        p->SetIdTo(idTo);
        p->SetOrgKod(QStringLiteral("ORG1"));
        p->SetNum(41);
        p->SetRecType(recType);
        p->Save();
    }

    static inline QString s_path;
    std::unique_ptr<TSDSession> session;
    // A member, so each test starts with an empty queue of answers and no records; questions asked
    // during the test come here instead of the console.
    ScriptedUi ui;
};

TEST_F(BaseNsi, SharedColumnsRoundTripAndCodeLookupIgnoresLetterCase)
{
    TpdCondition *added = state(QStringLiteral("Добавлен"), TpdCondition::tcAdding, TpdCondition::toRefBook);
    TpdTestNsi *main = book(QStringLiteral("MAIN"));
    TpdTestNsi *b = book(QStringLiteral("O'Brien-1"), QStringLiteral("Кавычка"));
    b->SetGUID(QStringLiteral("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}"));
    b->SetConditionID(added->GetID());
    // The link points into the same table, which is why SetUp clears link_id before it deletes.
    b->SetLinkID(main->GetID());
    b->Save();
    session->Commit();

    std::unique_ptr<TSDSession> other(open());
    std::unique_ptr<TpdTestNsi> read(new TpdTestNsi(other.get()));
    // Covers two things at once: the lookup ignores letter case, and the apostrophe in the code
    // does not break the query.
    ASSERT_TRUE(read->LoadByKodValue(QStringLiteral("o'brien-1")));
    EXPECT_EQ(read->GetID(), b->GetID());
    EXPECT_EQ(read->Kod(), QStringLiteral("O'Brien-1"));
    EXPECT_EQ(read->Name(), QStringLiteral("Кавычка"));
    EXPECT_EQ(read->GUID(), QStringLiteral("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}"));
    EXPECT_EQ(read->ConditionID(), added->GetID());
    // Name and icon belong to the state; the book gives them out through its ConditionID.
    EXPECT_EQ(read->ConditionName(), QStringLiteral("Добавлен"));
    EXPECT_EQ(read->ConditionIconIndex(), 7);
    EXPECT_EQ(read->LinkID(), main->GetID());
    // The whole code must match; the beginning of one is not enough.
    EXPECT_FALSE(read->LoadByKodValue(QStringLiteral("O'Brien")));

    // A new state object saved after being loaded is followed by ConditionID.
    std::unique_ptr<TpdTestNsi> fresh(new TpdTestNsi(other.get()));
    EXPECT_EQ(fresh->ConditionID(), 0);
    // A record without a state still returns an object from Condition(), an empty one and not
    // null, so it can be filled in and saved directly.
    EXPECT_TRUE(fresh->Condition()->Name().isEmpty());
    fresh->Condition()->SetName(QStringLiteral("Новое"));
    fresh->Condition()->Save();
    EXPECT_NE(fresh->ConditionID(), 0);
    EXPECT_EQ(fresh->ConditionID(), fresh->Condition()->GetID());
}

TEST_F(BaseNsi, CheckKod)
{
    // Saved with lower-case letters, so that "AB1" below differs from it in case only.
    book(QStringLiteral("ab1"));
    struct Case
    {
        const char *kod;
        bool linked;
        bool warned;
    };
    const Case cases[] = {
        {"AB1", false, true},  // letter case aside the code is taken
        {"ab2", false, false}, // a free code
        {"", true, false},     // a linked record keeps its empty code
    };
    // Its code differs from all the codes under test, so it cannot cause a warning itself.
    TpdTestNsi *target = book(QStringLiteral("TARGET"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kod);
        // Drops the balloon of the previous case; otherwise the count of one record would be
        // wrong.
        ui.clear();
        auto *b = new TpdTestNsi(session.get());
        b->SetKod(QString::fromUtf8(c.kod));
        if (c.linked)
            b->SetLinkID(target->GetID());
        b->CheckKod();
        EXPECT_EQ(b->Kod(), QString::fromUtf8(c.kod));
        // CheckKod must not save a record that has a code or a link; having an id would show that
        // it did.
        EXPECT_FALSE(b->HasID()); // only an empty code saves
        if (c.warned) {
            // ASSERT, not EXPECT: with no record the accesses to records[0] would be out of range.
            ASSERT_EQ(ui.records.size(), 1);
            EXPECT_EQ(ui.records[0].what, QStringLiteral("balloon"));
            EXPECT_EQ(ui.records[0].caption, QStringLiteral("Внимание"));
            EXPECT_EQ(ui.records[0].text, QStringLiteral("Код не уникален."));
            EXPECT_EQ(ui.records[0].kind, int(BalloonKind::Error));
        } else {
            EXPECT_TRUE(ui.records.isEmpty());
        }
        b->Save(); // a duplicate is warned, never refused
        EXPECT_TRUE(b->HasID());
    }

    // Saved records never warn about their own code.
    ui.clear();
    TpdTestNsi *own = book(QStringLiteral("OWN"));
    // The record's own row holds the same code, so the check has to leave that row out.
    own->CheckKod();
    EXPECT_TRUE(ui.records.isEmpty());

    // An empty code becomes the identifier; the record is saved for it.
    auto *empty = new TpdTestNsi(session.get());
    // The identifier comes from the save, so CheckKod saves first and sets the code after it. That
    // leaves the object modified, and the code reaches the table only with the next Save: id 25
    // would give the code "25".
    empty->CheckKod();
    ASSERT_TRUE(empty->HasID());
    EXPECT_EQ(empty->Kod(), QString::number(empty->GetID()));
    EXPECT_TRUE(empty->GetModified());
    empty->Save();
    session->Commit();
    EXPECT_EQ(countIn(QStringLiteral("test_nsi"), QStringLiteral("kod = '%1'").arg(empty->GetID())), 1);
    EXPECT_TRUE(ui.records.isEmpty());
}

TEST_F(BaseNsi, NotDeletedFilterLeavesOutTheDeletedStateOfReferenceBooks)
{
    TpdCondition *deleted = state(QStringLiteral("Удален"), TpdCondition::tcDeleted, TpdCondition::toRefBook);
    // The two near misses: a deleted state that belongs to documents, and a reference-book state
    // of another type. Neither may hide a book.
    TpdCondition *docDeleted = state(QStringLiteral("Удален док."), TpdCondition::tcDeleted, TpdCondition::toDocument);
    TpdCondition *imported = state(QStringLiteral("Импорт"), TpdCondition::tcImported, TpdCondition::toRefBook);
    // A book without any state must pass the filter too; a plain comparison in SQL would lose it,
    // because null equals nothing and differs from nothing.
    book(QStringLiteral("NONE"));
    // Only the first element names std::pair; it fixes the type for the short forms after it.
    for (auto [kod, st] : {std::pair{"GONE", deleted}, {"DOC", docDeleted}, {"IMP", imported}}) {
        TpdTestNsi *b = book(QString::fromLatin1(kod));
        b->SetConditionID(st->GetID());
        b->Save();
    }
    IDMObject *dm = session->GetDMObject(&TpdTestNsi::staticMetaObject);
    // The filter brings its own leading "and", so it is appended to an existing condition, here
    // the neutral 1=1. The sort by code makes the expected order DOC, IMP, NONE.
    dm->OpenWhere(QStringLiteral("1=1") + TdmBaseNsi::NotDeletedFilter() + QStringLiteral(" order by kod"));
    QStringList kods;
    std::unique_ptr<TpdTestNsi> row(new TpdTestNsi(session.get()));
    // One object is filled again for each row, so the code is copied out before the next Fetch;
    // false ends the loop.
    while (dm->Fetch(row.get()))
        kods << row->Kod();
    EXPECT_EQ(kods, (QStringList{QStringLiteral("DOC"), QStringLiteral("IMP"), QStringLiteral("NONE")}));
}

TEST_F(BaseNsi, DeleteOfAnImportedRecordAsksAndARefusalKeepsEverything)
{
    struct Case
    {
        const char *name;
        bool imported;
        UiButton answer;
        bool deleted;
    };
    const Case cases[] = {
        {"plain", false, UiButton::No, true}, // no provenance: no question
        {"refused", true, UiButton::No, false},
        {"agreed", true, UiButton::Yes, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        // The plain case queues a No on purpose: if the delete did ask, it would be refused and
        // the record would stay.
        ui.answers = {c.answer};
        TpdTestNsi *b = book(QString::fromLatin1(c.name));
        const TObjectID id = b->GetID();
        if (c.imported)
            addProvenance(id, QStringLiteral("TEST_NSI"), TpdSysExportFrom::rtRefBook);
        // Rows of the same identifier in another table or of the other kind stay.
        addProvenance(id, QStringLiteral("other_nsi"), TpdSysExportFrom::rtRefBook);
        addProvenance(id, QStringLiteral("test_nsi"), TpdSysExportFrom::rtDocument);
        session->Commit();
        b->Delete();
        session->Commit();
        // The list must match whole, so a second question for the same record would fail the test
        // too.
        EXPECT_EQ(ui.questions(), c.imported ? QStringList{QStringLiteral("Запись используется при импорте. Удалить?")}
                                             : QStringList{});
        const QString own = QStringLiteral("id_to = %1").arg(id);
        EXPECT_EQ(countIn(QStringLiteral("test_nsi"), QStringLiteral("test_nsi_id = %1").arg(id)), c.deleted ? 0 : 1);
        // The other_nsi row gives 1 in every case. The record's own import row is added only while
        // the record stays: 2 for "refused", 1 for "agreed" and "plain".
        EXPECT_EQ(countIn(QStringLiteral("sys_export_from"), own + QStringLiteral(" and rec_type = 1")),
                  1 + (c.imported && !c.deleted ? 1 : 0));
        // The document row has the same id and table but another kind, so even an agreed delete
        // leaves it.
        EXPECT_EQ(countIn(QStringLiteral("sys_export_from"), own + QStringLiteral(" and rec_type = 0")), 1);
    }
}

TEST_F(BaseNsi, ConfirmDeleteImportedSilentlyOrForDocuments)
{
    // Two documents, so that the counts below show that only the one asked for loses its row.
    addProvenance(77, QStringLiteral("doc"), TpdSysExportFrom::rtDocument);
    addProvenance(78, QStringLiteral("doc"), TpdSysExportFrom::rtDocument);
    session->Commit();

    ui.answers = {UiButton::No};
    // With the fourth argument false the user is asked, and a No comes back as false, telling the
    // caller not to delete. Documents have their own wording of the question.
    EXPECT_FALSE(ConfirmDeleteImported(session.get(), QStringLiteral("doc"), TpdSysExportFrom::rtDocument, false, 77));
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Документ был загружен. Удалить?")});

    ui.clear();
    // With true nothing is asked. The call answers true and removes the import row of 77 itself,
    // so a caller must really go on with the delete.
    EXPECT_TRUE(ConfirmDeleteImported(session.get(), QStringLiteral("doc"), TpdSysExportFrom::rtDocument, true, 77));
    EXPECT_TRUE(ui.records.isEmpty());
    session->Commit();
    EXPECT_EQ(countIn(QStringLiteral("sys_export_from")), 1);
    EXPECT_EQ(countIn(QStringLiteral("sys_export_from"), QStringLiteral("id_to = 78")), 1);

    // The counter of exports to an organisation.
    auto *to = new TpdSysExportTo(session.get());
    to->SetOrgKod(QStringLiteral("ORG1"));
    to->SetNum(41);
    to->Save();
    // The same object is saved a second time, now with 41 + 1; the other session then reads 42.
    to->SetNum(to->Num() + 1);
    to->Save();
    session->Commit();
    std::unique_ptr<TSDSession> other(open());
    std::unique_ptr<TpdSysExportTo> read(new TpdSysExportTo(other.get()));
    ASSERT_TRUE(read->LoadByFilterValues(QStringLiteral("OrgKod"), QStringLiteral("ORG1")));
    EXPECT_EQ(read->Num(), 42);
}

TEST_F(BaseNsi, GenericBookEntriesAreFoundByBookAndCode)
{
    // Generic entries of many books share one table; TableName says which book an entry belongs
    // to, so the code has to be unique only within it.
    auto entry = [this](const QString &table, const QString &kod, const QString &name) {
        auto *e = new TpdFormBaseNsi(session.get());
        e->SetTableName(table);
        e->SetKod(kod);
        e->SetName(name);
        e->Save();
        return e;
    };
    TpdFormBaseNsi *europe = entry(QStringLiteral("SPRSTD_PART_OF_WORLD"), QStringLiteral("1"), QStringLiteral("Европа"));
    // The same code "1" as the entry above but in another book: a lookup by code alone could not
    // tell them apart.
    entry(QStringLiteral("SPRSTD_LOCATION"), QStringLiteral("1"), QStringLiteral("Север"));
    // A Cyrillic letter and an apostrophe in the code: the lookup below asks with a small letter,
    // so case must be ignored beyond Latin and the quote must be handled.
    TpdFormBaseNsi *quoted = entry(QStringLiteral("SPRSTD_LOCATION"), QStringLiteral("Д'2"), QStringLiteral("Юг"));
    quoted->SetGUID(QStringLiteral("G-2"));
    quoted->SetInfo(QStringLiteral("прим."));
    quoted->SetNsiName(QStringLiteral("Европа"));
    // The entry refers to an entry of another book by id, next to the name set above.
    quoted->SetNsiID(europe->GetID());
    quoted->SetNsiFilter1(QStringLiteral("ф1"));
    quoted->SetNsiFilter5(QStringLiteral("ф5"));
    quoted->SetIconIndex(3);
    quoted->Save();
    session->Commit();

    std::unique_ptr<TSDSession> other(open());
    // The book's name is given in lower case and still matches. The key read back from the found
    // entry has it in upper case, as stored and not as asked.
    const QVariantList north{QStringLiteral("sprstd_location"), QStringLiteral("1")};
    std::unique_ptr<TPDObject> found(TPDObject::CreateByKodValue(&TpdFormBaseNsi::staticMetaObject, other.get(), north));
    // The cast holds because CreateByKodValue was given the meta-object of this very class.
    auto *f = static_cast<TpdFormBaseNsi *>(found.get());
    EXPECT_EQ(f->Name(), QStringLiteral("Север"));
    QVariant key;
    f->GetKodValue(key);
    EXPECT_EQ(key.toList(), (QVariantList{QStringLiteral("SPRSTD_LOCATION"), QStringLiteral("1")}));

    std::unique_ptr<TpdFormBaseNsi> read(new TpdFormBaseNsi(other.get()));
    ASSERT_TRUE(read->LoadByKodValue(QVariantList{QStringLiteral("SPRSTD_LOCATION"), QStringLiteral("д'2")}));
    EXPECT_EQ(read->Name(), QStringLiteral("Юг"));
    EXPECT_EQ(read->GUID(), QStringLiteral("G-2"));
    EXPECT_EQ(read->Info(), QStringLiteral("прим."));
    EXPECT_EQ(read->NsiName(), QStringLiteral("Европа"));
    EXPECT_EQ(read->NsiID(), europe->GetID());
    EXPECT_EQ(read->NsiFilter1(), QStringLiteral("ф1"));
    EXPECT_EQ(read->NsiFilter5(), QStringLiteral("ф5"));
    EXPECT_EQ(read->IconIndex(), 3);
    // The code exists, but in the other book, so both parts of the key must match.
    EXPECT_FALSE(read->LoadByKodValue(QVariantList{QStringLiteral("SPRSTD_PART_OF_WORLD"), QStringLiteral("Д'2")}));
}

} // namespace

#include "test_base_nsi.moc"
