/*
 * Exercises the object framework against a database held in memory: parent and child trees,
 * iterators, keyed arrays, stored objects, typed lists, mappers and the session factory. Tests
 * change objects through their setters, then compare the object, its holder's modified flag, and
 * the rows, sequences and read counts in db(). Exact row counts rely on a fresh session starting
 * with empty tables, so a SessionHolder comes before the objects that use it. Some tests open a
 * second session to play the source of an import.
 */
#include "core_fixture.h"
#include "veltra_error.h"
#include <gtest/gtest.h>
#include <memory>


// Compares the whole message and reports a failure when nothing is thrown. An exception of another
// type passes through to the test runner. The statement sits in its own try block, so it may also
// be a declaration; one with a comma between template arguments needs extra parentheses, or the
// preprocessor splits it.
#define EXPECT_ERROR(stmt, text)                                                   \
    do {                                                                           \
        try {                                                                      \
            stmt;                                                                  \
            ADD_FAILURE() << "no exception, expected: " << QString(text).toStdString(); \
        } catch (const EVeltraError &e) {                                          \
            EXPECT_EQ(e.message(), QString(text));                                 \
        }                                                                          \
    } while (0)

namespace {

// Records hook calls and its own destruction.
class Probe : public TFWObject
{
public:
    // The base constructor attaches the new object to p before the fields here are set. That works
    // because the hook runs on the parent, which is already complete, and writes to the parent's
    // log.
    explicit Probe(TFWObject *p = nullptr, QStringList *log = nullptr, int *deaths = nullptr)
        : TFWObject(p), m_log(log), m_deaths(deaths) {}
    // The counter is borrowed and must outlive the probe. It shows that a parent or container
    // really destroyed what it owned.
    ~Probe() override { if (m_deaths) ++*m_deaths; }
    // Logging the index at the moment of the call, instead of the pointer, reveals whether the
    // child is already in the parent's list.
    void ChildAdded(TFWObject *c) override { if (m_log) *m_log << QStringLiteral("added:%1").arg(IndexOfChild(c)); }
    void ChildRemoved(TFWObject *c) override { if (m_log) *m_log << QStringLiteral("removed:%1").arg(IndexOfChild(c)); }
    QStringList *m_log;
    int *m_deaths;
};

// Owns the session. Tests declare it first, and since locals are destroyed in reverse order, the
// objects that refer to the session go before it does.
struct SessionHolder
{
    std::unique_ptr<TMemSession> s{freshSession()};
    TMemSession *operator->() const { return s.get(); }
    TMemSession *get() const { return s.get(); }
};

} // namespace

// ---------------- composite object, iterator, keyed arrays, pick object

// However children leave (the first, the last, one between), the owner
// keeps the others in their order.
TEST(FWObject, ChildrenLeavingInAnyOrderLeaveTheRestInOrder)
{
    struct Case
    {
        const char *what;
        QList<int> leaving;
    };
    // The numbers are positions in the original list and don't shift as children leave. The last
    // case removes 2, 1, 3, 0, 4, so it starts between neighbours and then takes from both sides.
    const Case cases[] = {
        {"first to last", {0, 1, 2, 3, 4}},
        {"last to first", {4, 3, 2, 1, 0}},
        {"from the middle", {2, 1, 3, 0, 4}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        TFWObject owner;
        QList<TFWObject *> kids;
        for (int i = 0; i < 5; ++i)
            kids << new TFWObject(&owner);
        QList<TFWObject *> rest = kids;
        for (int i : k.leaving) {
            // The expected list drops the pointer while the object still exists. Deleting a child
            // must take it out of the owner's list by itself, or the owner would later free it
            // again.
            rest.removeOne(kids.at(i));
            delete kids.at(i);
            EXPECT_EQ(owner.ChildList(), rest);
        }
    }
}

TEST(FWObject, ModifiedPropagatesUpAndHooksSeeTheChildInTheRightPlace)
{
    QStringList log;
    int deaths = 0;
    auto *root = new Probe(nullptr, &log, &deaths);
    auto *mid = new Probe(root, &log, &deaths);
    auto *leaf = new Probe(mid, &log, &deaths);
    // Both entries show index 0 because mid is the first child of root and leaf is the first child
    // of mid.
    EXPECT_EQ(log, (QStringList{QStringLiteral("added:0"), QStringLiteral("added:0")}));

    int rootChanges = 0, midChanges = 0;
    root->OnChange = [&](TFWObject *) { ++rootChanges; };
    mid->OnChange = [&](TFWObject *) { ++midChanges; };
    // Setting the flag climbs from leaf through mid to root, and each handler fires once.
    leaf->SetModified(true);
    EXPECT_TRUE(mid->Modified());
    EXPECT_TRUE(root->Modified());
    EXPECT_EQ(rootChanges, 1);
    EXPECT_EQ(midChanges, 1);
    // Clearing does not climb: other children may still hold changes, so the parents stay modified
    // and no handler fires.
    leaf->SetModified(false);
    EXPECT_TRUE(mid->Modified());
    EXPECT_EQ(midChanges, 1);
    // A cleared handler, or an empty one, is no handler.
    mid->OnChange = nullptr;
    root->OnChange = TNotifyEvent();
    EXPECT_FALSE(root->OnChange);
    leaf->SetModified(true);
    EXPECT_EQ(midChanges, 1);
    EXPECT_EQ(rootChanges, 1);

    // Reparenting: the old parent is told while the child is still its child,
    // the new one once the child is in its list.
    log.clear();
    leaf->SetParent(root);
    // The first entry comes from mid, where leaf had index 0. The second comes from root, where
    // leaf follows mid at index 1.
    EXPECT_EQ(log, (QStringList{QStringLiteral("removed:0"), QStringLiteral("added:1")}));
    EXPECT_EQ(mid->ChildCount(), 0);
    EXPECT_EQ(root->Children(1), leaf);

    EXPECT_ERROR(root->Children(2), QStringLiteral("Invalid position2"));
    EXPECT_ERROR(root->Children(-1), QStringLiteral("Invalid position-1"));
    // It has no parent and is no child of root, so the removal must be refused instead of touching
    // the list.
    Probe stranger;
    EXPECT_ERROR(root->RemoveChild(&stranger), QStringLiteral("Child not found"));

    // A parent deletes its children. Leaf now hangs on root and not on mid, and the count of 3
    // shows that each object was freed once.
    delete root;
    EXPECT_EQ(deaths, 3);
}

// The position runs from -1, before the first item, to the item count, one past the last. Moving
// outside the items returns nullptr, while CurrentItem falls back to the nearest item. IsDone
// reports the far end alone, or an empty list.
TEST(ListIterator, ClampsAndReportsDone)
{
    TFWObject empty;
    auto &e = empty.ChildIterator();
    EXPECT_EQ(e.First(), nullptr);
    EXPECT_EQ(e.Last(), nullptr);
    EXPECT_TRUE(e.IsDone());
    EXPECT_EQ(e.CurrentItem(), nullptr);

    TFWObject list;
    auto *a = new TFWObject(&list);
    auto *b = new TFWObject(&list);
    auto &it = list.ChildIterator();
    EXPECT_EQ(it.First(), a);
    EXPECT_EQ(it.Next(), b);
    EXPECT_FALSE(it.IsDone());
    // With two items, Next moves from position 1 to 2 and finds nothing there, but CurrentItem
    // still gives b.
    EXPECT_EQ(it.Next(), nullptr);
    EXPECT_TRUE(it.IsDone());
    EXPECT_EQ(it.CurrentItem(), b);
    EXPECT_EQ(it.Next(), nullptr); // stays one past the end
    EXPECT_EQ(it.Position(), 2);
    EXPECT_EQ(it.First(), a);
    // Prior from position 0 goes to -1, and a further Prior stays there.
    EXPECT_EQ(it.Prior(), nullptr);
    EXPECT_FALSE(it.IsDone()); // before the first item is not done
    EXPECT_EQ(it.CurrentItem(), a);
    EXPECT_EQ(it.Prior(), nullptr);
    EXPECT_EQ(it.Position(), -1);
}

// The arrays keep their keys sorted, whatever the order of insertion. The object array owns its
// values, and the death counter follows each one.
TEST(KeyedArrays, OwnershipAndSearch)
{
    int deaths = 0;
    {
        TSparseOIDArray<Probe> oids;
        oids.Put(5, new Probe(nullptr, nullptr, &deaths));
        oids.Put(1, new Probe(nullptr, nullptr, &deaths));
        oids.Put(3, new Probe(nullptr, nullptr, &deaths));
        // Inserted as 5, 1, 3 but held as 1, 3, 5.
        EXPECT_EQ(oids.KeyAt(0), 1);
        EXPECT_EQ(oids.KeyAt(2), 5);
        oids.Put(3, new Probe(nullptr, nullptr, &deaths)); // replace frees the old value
        EXPECT_EQ(deaths, 1);
        oids.Remove(1);
        EXPECT_EQ(deaths, 2);
        EXPECT_EQ(oids.Get(1), nullptr);
        oids.Put(5, nullptr); // a removing put
        EXPECT_EQ(deaths, 3);
        // Just key 3 is left: key 1 was removed, and storing nullptr under 5 removed that entry as
        // well.
        EXPECT_EQ(oids.Count(), 1);
    }
    EXPECT_EQ(deaths, 4); // destruction frees the rest

    TStringHash h;
    h.Put(QStringLiteral("b"), QStringLiteral("2"));
    h.Put(QStringLiteral("a"), QStringLiteral("1"));
    h.Put(QStringLiteral("B"), QStringLiteral("3")); // case-sensitive keys
    EXPECT_EQ(h.Count(), 3);
    // Keys sort by character code, so the capital "B" comes before "a" and "b".
    EXPECT_EQ(h.KeyAt(0), QStringLiteral("B"));
    EXPECT_EQ(h.Get(QStringLiteral("b")), QStringLiteral("2"));
    // Storing an empty string removes the entry, so the count falls from 3 to 2. A lookup can't
    // tell an empty value from a missing key.
    h.Put(QStringLiteral("b"), QString());
    EXPECT_EQ(h.Get(QStringLiteral("b")), QString());
    EXPECT_EQ(h.Count(), 2);
    EXPECT_EQ(h.Get(QStringLiteral("zzz")), QString());

    // The values are static meta-objects that must not be freed. A second Put under the same key
    // replaces the first, and the lookup respects letter case.
    TSparseStringCArray c;
    c.Put(QStringLiteral("TPDObject"), &TPDObject::staticMetaObject);
    c.Put(QStringLiteral("TPDObject"), &TFWObject::staticMetaObject);
    EXPECT_EQ(c.Get(QStringLiteral("TPDObject")), &TFWObject::staticMetaObject);
    EXPECT_EQ(c.Get(QStringLiteral("tpdobject")), nullptr);
}

TEST(PickObject, NamesAndModification)
{
    TFWObject holder;
    // A name's position in the list is its value index, so "Нет" is 0 and "Да" is 1. The holder is
    // passed as parent, which is why the test never deletes the object and why changes reach the
    // holder.
    TPickObject *p = TPickObject::CreateByNames(&holder, {QStringLiteral("Нет"), QStringLiteral("Да")});
    QList<QPair<int, int>> calls;
    p->OnSetName = [&](int o, int n) { calls.append({o, n}); };

    // The event receives the old and new index and fires even when they are equal, here 0 and 0.
    // The modified flag reacts to a real change of index.
    p->SetName(QStringLiteral("нет")); // same name, other letter case
    EXPECT_EQ(calls, (QList<QPair<int, int>>{{0, 0}}));
    EXPECT_FALSE(p->Modified());

    p->SetName(QStringLiteral("ДА"));
    EXPECT_EQ(p->ValueIndex(), 1);
    // The name comes back in the spelling of the list, not as it was typed.
    EXPECT_EQ(p->Name(), QStringLiteral("Да"));
    EXPECT_TRUE(p->Modified());
    EXPECT_TRUE(holder.Modified());

    // A name outside the list raises an error and leaves the earlier choice in place.
    EXPECT_ERROR(p->SetName(QStringLiteral("Может быть")), QStringLiteral("Недопустимое значение"));
    EXPECT_EQ(p->ValueIndex(), 1);
    EXPECT_EQ(p->property("Name").toString(), QStringLiteral("Да"));
}

// ---------------- domain object

TEST(PDObject, TypedSettersMarkOnlyRealChanges)
{
    SessionHolder s;
    TpdTestOrg org(s.get());
    struct Case { double from, to; bool changed; double stored; };
    // Sums are rounded to six digits before they are compared and stored. 1.0000001 and 1.0000004
    // both become 1.0, so nothing changes, while 1.0000006 becomes 1.000001 and does. 0.1 + 0.2
    // differs from 0.3 in its last bits, which must not count as an edit.
    const Case cases[] = {
        {1.0000001, 1.0000004, false, 1.0},
        {1.0000004, 1.0000006, true, 1.000001},
        {0.1 + 0.2, 0.3, false, 0.3},
    };
    for (const auto &c : cases) {
        // The starting value is set in loading state, so the assignment under test is the one that
        // decides the flag.
        org.SetLoading(true);
        org.SetSum(c.from);
        org.SetLoading(false);
        org.SetModified(false);
        org.SetSum(c.to);
        EXPECT_EQ(org.Modified(), c.changed) << c.from << " -> " << c.to;
        EXPECT_DOUBLE_EQ(org.Sum(), c.stored);
    }

    org.SetModified(false);
    org.SetName(QStringLiteral("A"));
    EXPECT_TRUE(org.Modified());
    org.SetModified(false);
    org.SetName(QStringLiteral("A"));
    EXPECT_FALSE(org.Modified());
    org.SetName(QStringLiteral("a")); // texts compare with letter case
    EXPECT_TRUE(org.Modified());
}

TEST(PDObject, StampsOwnerAndTimeExceptWhileLoading)
{
    SessionHolder s;
    TpdTestOrg org(s.get());
    // Loading fills fields from storage, so it must not mark the object or overwrite the stored
    // owner and time with those of the current user.
    org.SetLoading(true);
    org.SetName(QStringLiteral("x"));
    org.SetLoading(false);
    EXPECT_FALSE(org.Modified());
    EXPECT_EQ(org.GetOwner(), QString());
    EXPECT_EQ(org.GetChangeTime(), 0.0);

    const TDateTime before = dt::now();
    org.SetName(QStringLiteral("y"));
    EXPECT_EQ(org.GetOwner(), QStringLiteral("ivanov"));
    // The small slack allows for a stamp that is rounded slightly below the earlier clock reading.
    EXPECT_GE(org.GetChangeTime(), before - 1e-6);

    // KeepOwner keeps a non-empty owner, and takes the user when it is empty.
    TpdTestOrgEx keep(s.get());
    keep.SetName(QStringLiteral("1"));
    EXPECT_EQ(keep.GetOwner(), QStringLiteral("ivanov"));
    s->UserName = QStringLiteral("petrov");
    keep.SetName(QStringLiteral("2"));
    EXPECT_EQ(keep.GetOwner(), QStringLiteral("ivanov"));
    org.SetName(QStringLiteral("z"));
    EXPECT_EQ(org.GetOwner(), QStringLiteral("petrov"));
    // The next change takes the user again after the owner was set by hand,
    // and after the user's name was changed in place.
    org.SetOwner(QStringLiteral("sidorov"));
    org.SetName(QStringLiteral("w"));
    EXPECT_EQ(org.GetOwner(), QStringLiteral("petrov"));
    // Changes a character inside the existing string without assigning a new one. The stamp must
    // therefore follow the current text and can't rely on noticing an assignment.
    s->UserName[0] = QLatin1Char('P');
    org.SetName(QStringLiteral("v"));
    EXPECT_EQ(org.GetOwner(), QStringLiteral("Petrov"));

    TpdTestOrg orphan;
    // Stamping needs the session's user, so a setter outside loading fails without a session.
    // Under loading the same setters work, which the last test of this file uses.
    EXPECT_ERROR(orphan.SetName(QStringLiteral("q")), QStringLiteral("TpdTestOrg.Session is nil"));
    EXPECT_ERROR(orphan.Load(1), QStringLiteral("TpdTestOrg.Cannot get DMObject if Session=nil"));
}

TEST(PDObject, SaveLoadCreateByIdAndErrors)
{
    SessionHolder s;
    std::unique_ptr<TpdTestOrg> org(new TpdTestOrg(s.get()));
    org->SetKod(QStringLiteral("K1"));
    org->SetName(QStringLiteral("Рога и копыта"));
    org->SetDat(dt::encodeDate(2026, 1, 31));
    // The first save gives the object its identifier and clears the modified flag.
    org->Save();
    ASSERT_TRUE(org->HasID());
    EXPECT_FALSE(org->Modified());

    // The caller owns the object that CreateById returns.
    std::unique_ptr<TpdTestOrg> back(TPDObject::CreateById<TpdTestOrg>(s.get(), org->GetID()));
    EXPECT_EQ(back->Name(), QStringLiteral("Рога и копыта"));
    EXPECT_EQ(back->Dat(), dt::encodeDate(2026, 1, 31));
    EXPECT_FALSE(back->Modified());

    // Identifier 0 means "no record" and gives an empty object. A non-zero identifier that isn't
    // stored is an error.
    std::unique_ptr<TpdTestOrg> empty(TPDObject::CreateById<TpdTestOrg>(s.get(), 0));
    EXPECT_EQ(empty->GetID(), 0);
    EXPECT_ERROR(TPDObject::CreateById<TpdTestOrg>(s.get(), 999999), QStringLiteral("TpdTestOrg.CreateById(999999) object not found"));

    // An unmodified object writes nothing.
    const int inserts = db().inserts;
    back->Save();
    EXPECT_EQ(db().inserts, inserts);
    EXPECT_EQ(GetPDClassVersion(&TpdTestOrg::staticMetaObject), QStringLiteral("1.5.1.1"));
    // The type name keeps the declared kind, so date, date with time, identifier and plain number
    // remain distinguishable to code that works from the meta-object.
    EXPECT_EQ(PropTypeName(&TpdTestOrg::staticMetaObject, "Dat"), QStringLiteral("TDate"));
    EXPECT_EQ(PropTypeName(&TpdTestOrg::staticMetaObject, "ChangeTime"), QStringLiteral("TDateTime"));
    EXPECT_EQ(PropTypeName(&TpdTestDoc::staticMetaObject, "OrgId"), QStringLiteral("TObjectID"));
    EXPECT_EQ(PropTypeName(&TpdTestOrg::staticMetaObject, "Sum"), QStringLiteral("double"));
}

TEST(PDObject, LinkedReferencesAndCodeReload)
{
    SessionHolder s;
    TpdTestOrg a(s.get()), b(s.get());
    a.SetKod(QStringLiteral("A"));
    a.SetName(QStringLiteral("Альфа"));
    a.Save();
    b.SetKod(QStringLiteral("B"));
    b.SetName(QStringLiteral("Бета"));
    b.Save();

    TpdTestDoc doc(s.get());
    TpdTestOrg *none = doc.Org();
    ASSERT_NE(none, nullptr); // identifier 0 gives an empty object, never none
    EXPECT_EQ(none->GetID(), 0);
    EXPECT_TRUE(none->Linked());

    // Changing the identifier drops the cached object at once. The new one is loaded when Org() is
    // next called, so a pointer taken earlier must not be used after this line.
    doc.SetOrgId(a.GetID());
    EXPECT_EQ(doc.cachedOrg(), nullptr); // the old linked object is freed
    EXPECT_EQ(doc.Org()->Name(), QStringLiteral("Альфа"));
    doc.Save();
    EXPECT_FALSE(doc.Modified());

    // Typing a code re-points the reference instead of renaming the record.
    doc.Org()->SetKod(QStringLiteral("B"));
    // The code is looked up among the stored organisations. The document's reference moves from
    // the first record to the second, so the document is modified but the organisation is not.
    EXPECT_EQ(doc.Org()->GetID(), b.GetID());
    EXPECT_EQ(doc.Org()->Name(), QStringLiteral("Бета"));
    EXPECT_TRUE(doc.Modified());
    EXPECT_FALSE(doc.Org()->Modified());

    // An unknown code stores nothing and reports nothing.
    doc.Save();
    // EAbort is caught separately because it means a quiet stop with no message for the user. The
    // reference keeps its earlier code.
    try {
        doc.Org()->SetKod(QStringLiteral("NOPE"));
        ADD_FAILURE() << "expected a silent abort";
    } catch (const EAbort &) {
    }
    EXPECT_EQ(doc.Org()->Kod(), QStringLiteral("B"));
    EXPECT_FALSE(doc.Modified());

    // An empty code empties the reference object and marks the holder.
    doc.Org()->SetKod(QString());
    // Emptying the code gives identifier 0, the same empty object that an unset reference returns.
    EXPECT_EQ(doc.Org()->GetID(), 0);
    EXPECT_EQ(doc.Org()->Name(), QString());
    EXPECT_TRUE(doc.Modified());

    // A code set on an object that is not a linked one is an ordinary value.
    TpdTestOrg plain(s.get());
    plain.SetKod(QStringLiteral("B"));
    EXPECT_EQ(plain.GetID(), 0);
    EXPECT_EQ(plain.Kod(), QStringLiteral("B"));
}

TEST(PDObject, SavesChildrenFirstAndCopies)
{
    SessionHolder s;
    TpdTestDoc doc(s.get());
    doc.SetNum(QStringLiteral("1"));
    doc.Save();
    TpdTestLine *line = doc.Lines()->New();
    EXPECT_FALSE(doc.Modified()); // New alone changes nothing
    // The document was saved first so that it has an identifier to give to the line.
    line->SetDocId(doc.GetID());
    line->SetSum(10);
    EXPECT_TRUE(doc.Lines()->Modified());
    EXPECT_TRUE(doc.Modified());
    // Saving the document also saves its changed lines. The change reached it from the line
    // through the list, and that flag is what makes the save go ahead.
    doc.Save();
    EXPECT_TRUE(line->HasID());
    EXPECT_EQ(db().tables[QStringLiteral("LINE")].size(), 1);

    // A child changed while its holder was loading leaves the holder unmodified: nothing is written.
    doc.SetLoading(true);
    line->SetSum(20);
    doc.SetLoading(false);
    EXPECT_FALSE(doc.Modified());
    doc.Save();
    // The line holds 20 in memory, but the row still has 10, because saving the unmodified
    // document did not go on to its lines.
    EXPECT_DOUBLE_EQ(db().tables[QStringLiteral("LINE")].value(line->GetID()).value(QStringLiteral("Sum")).toDouble(), 10.0);

    // Plain copy keeps the identifier (an update on save); an import as new gives 0.
    TpdTestOrg src(s.get());
    src.SetKod(QStringLiteral("S"));
    src.SetName(QStringLiteral("Источник"));
    src.Save();
    TpdTestOrg copy(s.get());
    copy.CopyFrom(&src, false, false);
    EXPECT_EQ(copy.GetID(), src.GetID());
    EXPECT_EQ(copy.Name(), QStringLiteral("Источник"));

    // A second session over the same in-memory factory plays the foreign database. The cast is
    // needed because the factory returns a more general type.
    std::unique_ptr<TMemSession> other(static_cast<TMemSession *>(TMemFactory::Instance()->CreateSession()));
    other->UserName = QStringLiteral("sidorov");
    TpdTestOrg foreign(other.get()); // a stored record of another database
    foreign.SetLoading(true);
    foreign.SetKod(QStringLiteral("NEW"));
    foreign.SetName(QStringLiteral("Источник"));
    // An identifier with no local row. It must not carry over to the imported object, where it
    // would mean an existing record.
    foreign.SetID(424242);
    foreign.SetLoading(false);
    TpdTestOrg imported(other.get());
    imported.CopyFrom(&foreign, true, true);
    EXPECT_EQ(imported.GetID(), 0); // no local record with that code: a new one on save
    EXPECT_EQ(imported.Name(), QStringLiteral("Источник"));
}

TEST(PDObject, ImportModesDecideWhatHappensToAnExistingRecord)
{
    struct Case { int mode; QString expectName; bool newRow; };
    // All three modes find the local record by its code. Mode 1 keeps the local values, mode 2
    // takes the incoming ones into the same row, and mode 3 keeps the old row and adds a new one.
    const Case cases[] = {
        {1, QStringLiteral("Местное"), false},
        {2, QStringLiteral("Пришедшее"), false},
        {3, QStringLiteral("Пришедшее"), true},
    };
    for (const auto &c : cases) {
        // A new holder for each case: the expected counts of 1 and 2 rows hold only if the
        // previous case left nothing behind.
        SessionHolder s;
        TpdTestOrg local(s.get());
        local.SetKod(QStringLiteral("K"));
        local.SetName(QStringLiteral("Местное"));
        local.Save();

        std::unique_ptr<TMemSession> exch(static_cast<TMemSession *>(TMemFactory::Instance()->CreateSession()));
        exch->UserName = QStringLiteral("exch");
        TpdTestOrg source(exch.get());
        source.SetLoading(true);
        source.SetKod(QStringLiteral("K"));
        source.SetName(QStringLiteral("Пришедшее"));
        // The identifier differs from the local one on purpose, so a match can come only from the
        // code.
        source.SetID(local.GetID() + 7);
        source.SetLoading(false);

        // The mode is kept by the session's mapper for the class, so it has to be set before
        // CopyFrom asks for it.
        s->GetDMObject(&TpdTestOrg::staticMetaObject)->SetImportMode(c.mode);
        TpdTestOrg target(s.get());
        target.CopyFrom(&source, true, false);
        target.Save();
        EXPECT_EQ(target.Name(), c.expectName) << c.mode;
        EXPECT_EQ(target.GetID() != local.GetID(), c.newRow) << c.mode;
        EXPECT_EQ(db().tables[QStringLiteral("ORG")].size(), c.newRow ? 2 : 1) << c.mode;
    }
}

TEST(PDClassRegistry, DuplicatesKeepTheFirstClassAndTakeTheNewCaption)
{
    RegisterPDClass<TpdTestOrg>(QStringLiteral("Организация"));
    RegisterPDClass(&TpdTestOrg::staticMetaObject, QStringLiteral("Контрагент"));
    // Lookup by name ignores letter case. An empty or unknown name gives nullptr and no error.
    EXPECT_EQ(FindPDClass(QStringLiteral("tpdtestorg")), &TpdTestOrg::staticMetaObject);
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdTestOrg")), QStringLiteral("Контрагент"));
    EXPECT_EQ(FindPDClass(QString()), nullptr);
    EXPECT_EQ(FindPDClass(QStringLiteral("TpdNothing")), nullptr);
    UnregisterPDClass(&TpdTestOrg::staticMetaObject);
    // The second call covers a class that is already gone: it has no effect.
    UnregisterPDClass(&TpdTestOrg::staticMetaObject);
    EXPECT_EQ(FindPDClass(QStringLiteral("TpdTestOrg")), nullptr);
}

TEST(PropertyPaths, ResolveCompareAndErrors)
{
    SessionHolder s;
    TpdTestOrg org(s.get());
    org.SetName(QStringLiteral("Альфа"));
    org.Save();
    TpdTestDoc doc(s.get());
    doc.SetOrgId(org.GetID());
    // The path goes through the Org property, which loads the referenced object, and then reads
    // its Name. Letter case in the path does not matter.
    EXPECT_EQ(PropPathValue(&doc, QStringLiteral("Org.Name")).toString(), QStringLiteral("Альфа"));
    EXPECT_EQ(PropPathValue(&doc, QStringLiteral("org.name")).toString(), QStringLiteral("Альфа"));
    // The number is converted to the property's type, so the text field receives "42".
    EXPECT_TRUE(SetPropPathValue(&doc, QStringLiteral("Num"), 42));
    EXPECT_EQ(doc.Num(), QStringLiteral("42"));

    // Resolves the path from class information alone, with no instance: Org leads to the class it
    // refers to.
    EXPECT_EQ(QString::fromLatin1(GetPropPathInfo(&TpdTestDoc::staticMetaObject, QStringLiteral("Org.Sum")).name()), QStringLiteral("Sum"));
    // Num is a text and has nothing beneath it, so the message gives the whole path. For Org.Nope
    // the walk gets as far as the organisation, so that class is named instead.
    EXPECT_ERROR(GetPropPathInfo(&TpdTestDoc::staticMetaObject, QStringLiteral("Num.Sum")),
                 QStringLiteral("Свойство Num.Sum для TpdTestDoc не найдено."));
    EXPECT_ERROR(GetPropPathInfo(&TpdTestDoc::staticMetaObject, QStringLiteral("Org.Nope")),
                 QStringLiteral("Не могу получить PropInfo для TpdTestOrg.Nope"));

    TpdTestOrg x(s.get()), y(s.get());
    x.SetName(QStringLiteral("A"));
    y.SetName(QStringLiteral("A"));
    x.SetSum(1);
    y.SetSum(2);
    // Fields are compared from left to right until one differs. The names are equal, so Sum
    // decides: 1 against 2 gives -1. A space after the semicolon is ignored.
    EXPECT_EQ(CompareByFields(&x, &y, QStringLiteral("Name")), 0);
    EXPECT_EQ(CompareByFields(&x, &y, QStringLiteral("Name;Sum")), -1);
    EXPECT_EQ(CompareByFields(&y, &x, QStringLiteral("Name; Sum")), 1);

    // This is 2^53 + 1, the first whole number a double can't hold. Parsing through a floating
    // value would return a neighbouring identifier.
    EXPECT_EQ(StrToID(QStringLiteral("9007199254740993")), 9007199254740993LL);
    // Text that is not wholly a number gives 0, the identifier of no record.
    EXPECT_EQ(StrToID(QStringLiteral("12a")), 0);
    EXPECT_EQ(IDToStr(0), QStringLiteral("0"));
    EXPECT_EQ(IndexOfText(QStringLiteral("b"), {QStringLiteral("A"), QStringLiteral("B")}), 1);
    // Unlike IndexOfText above it, the prefix test respects letter case. Without a match the
    // result is empty, the same as for a text that consists of the prefix alone.
    EXPECT_EQ(TextAfterPrefix(QStringLiteral("SQL_x"), QStringLiteral("SQL_")), QStringLiteral("x"));
    EXPECT_EQ(TextAfterPrefix(QStringLiteral("sql_x"), QStringLiteral("SQL_")), QString());
}

TEST(PDObject, InstanceCountingFollowsLiveObjects)
{
    SessionHolder s;
    // The switch is global. It is turned on before the objects are made, so births and deaths
    // balance, and turned off at the end for the tests that follow.
    SetInstanceCounting(true);
    {
        TpdTestOrg a(s.get()), b(s.get());
        TpdTestLine l(s.get());
        EXPECT_EQ(InstanceTotal(), 3);
        // The counts come sorted by class name, so the line stands before the organisation.
        EXPECT_EQ(InstanceCounts(), (QList<QPair<QString, int>>{{QStringLiteral("TpdTestLine"), 1}, {QStringLiteral("TpdTestOrg"), 2}}));
    }
    EXPECT_EQ(InstanceTotal(), 0);
    SetInstanceCounting(false);
}

TEST(PDObject, OneLinePropertiesCarryTheirKindAndFreeTheirLinks)
{
    SessionHolder s;
    const QMetaObject *m = &TpdTestVisit::staticMetaObject;
    EXPECT_EQ(PropTypeName(m, "Start"), QStringLiteral("TTime"));
    EXPECT_EQ(PropTypeName(m, "Moment"), QStringLiteral("TDateTime"));
    EXPECT_EQ(PropTypeName(m, "OrgID"), QStringLiteral("TObjectID"));
    EXPECT_EQ(PropTypeName(m, "ChangeTime"), QStringLiteral("TDateTime"));

    SetInstanceCounting(true);
    {
        TpdTestVisit v(s.get());
        v.SetStart(0.5);
        EXPECT_TRUE(v.GetModified());
        EXPECT_DOUBLE_EQ(v.property("Start").toDouble(), 0.5);
        TpdTestOrg *org = v.Org();
        ASSERT_NE(org, nullptr);
        EXPECT_EQ(v.Org(), org);
        // The visit and its cached organisation. The second call to Org() returned the same
        // pointer and created nothing.
        EXPECT_EQ(InstanceTotal(), 2);
        v.SetOrgID(0); // same identifier: the cached object stays
        EXPECT_EQ(v.Org(), org);
        // Frees the cached organisation and leaves the visit alone. The identifier is not looked
        // up until Org() is called, so 77 raises no error although no such record exists.
        v.SetOrgID(77); // another one drops it
        EXPECT_EQ(InstanceTotal(), 1);
        EXPECT_EQ(v.OrgID(), 77);
        // Creates a linked object once more, so the visit still holds one when the block ends. The
        // total of 0 afterwards shows that its destructor frees the link.
        v.SetOrgID(0);
        (void)v.Org();
    }
    EXPECT_EQ(InstanceTotal(), 0);
    SetInstanceCounting(false);

    // A kind that names a property of another type is a programming error.
    EXPECT_THROW(RegisterPDClass<TpdTestBadKind>(QStringLiteral("bad")), EVeltraError);
    EXPECT_EQ(FindPDClass(QStringLiteral("TpdTestBadKind")), nullptr);
}

// ---------------- typed lists

namespace {
// Stores the rows one by one through short-lived objects, so they receive real identifiers and
// pass through the session's cache. Tests that count reads must commit after this.
void addOrgs(TMemSession *s, const QList<QPair<QString, double>> &rows)
{
    for (const auto &r : rows) {
        TpdTestOrg o(s);
        o.SetName(r.first);
        o.SetSum(r.second);
        o.Save();
    }
}
} // namespace

TEST(PDList, RemovedItemsAreDeletedOnlyBySave)
{
    SessionHolder s;
    addOrgs(s.get(), {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}, {QStringLiteral("c"), 3}});
    {
        std::unique_ptr<TpdTestOrgList> l(TPDListCreate<TpdTestOrgList>::All(s.get()));
        ASSERT_EQ(l->Count(), 3);
        EXPECT_FALSE(l->Modified());
        // Clear moves the items to the list's deleted part. The rows stay in the table until Save.
        l->Clear();
        EXPECT_EQ(l->Count(), 0);
        EXPECT_EQ(l->DeletedCount(), 3);
        // Drops the items together with the pending deletions, so the three rows survive. The
        // second block saves instead, and the table ends up empty.
        l->FreeAll();
    }
    EXPECT_EQ(db().tables[QStringLiteral("ORG")].size(), 3);
    {
        std::unique_ptr<TpdTestOrgList> l(TPDListCreate<TpdTestOrgList>::All(s.get()));
        l->Clear();
        l->Save();
    }
    EXPECT_EQ(db().tables[QStringLiteral("ORG")].size(), 0);
}

TEST(PDList, NewDeleteLocateLookupSort)
{
    SessionHolder s;
    addOrgs(s.get(), {{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}, {QStringLiteral("c"), 3}});
    std::unique_ptr<TpdTestOrgList> l(TPDListCreate<TpdTestOrgList>::All(s.get()));

    // The new item becomes current at once and belongs to the list. The list counts as modified
    // when the item gets its first value.
    TpdTestOrg *n = l->New();
    EXPECT_EQ(l->Current(), n);
    EXPECT_FALSE(l->Modified());
    n->SetName(QStringLiteral("d"));
    EXPECT_TRUE(l->Modified());

    EXPECT_TRUE(l->Locate(QStringLiteral("Name"), QStringLiteral("a")));
    EXPECT_EQ(l->Current()->Sum(), 1.0);
    // Several fields are matched against a list of values in the same order. A successful search
    // also moves the current position to the found item.
    EXPECT_TRUE(l->Locate(QStringLiteral("Name;Sum"), QVariantList{QStringLiteral("c"), 3}));
    EXPECT_FALSE(l->Locate(QStringLiteral("Name;Sum"), QVariantList{QStringLiteral("c"), 4}));
    EXPECT_EQ(l->Lookup(QStringLiteral("Name"), QStringLiteral("b"), QStringLiteral("Sum")).toDouble(), 2.0);
    // One result field gives a plain value, several give a list in the order asked.
    EXPECT_EQ(l->Lookup(QStringLiteral("Name"), QStringLiteral("b"), QStringLiteral("Sum;Name")).toList(),
              (QVariantList{2.0, QStringLiteral("b")}));
    // The search comes before the check of the result fields. With no match the answer is an
    // invalid value even though the field list is empty; the next case finds a row and then raises
    // the error.
    EXPECT_FALSE(l->Lookup(QStringLiteral("Name"), QStringLiteral("zz"), QString()).isValid());
    EXPECT_ERROR(l->Lookup(QStringLiteral("Name"), QStringLiteral("b"), QString()), QStringLiteral("TPDList.Lookup: ResultFields is null"));

    // The second argument asks for descending order. The unsaved "d" is sorted along with the
    // stored rows.
    l->Sort(QStringLiteral("Name"), true);
    QStringList names;
    for (int i = 0; i < l->Count(); ++i)
        names << l->Items(i)->Name();
    EXPECT_EQ(names, (QStringList{QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));

    TpdTestOrgEx ex(s.get());
    EXPECT_ERROR(l->Delete(&ex), QStringLiteral("Cannot delete TpdTestOrgEx from TpdTestOrgList"));
    TpdTestOrg stranger(s.get());
    stranger.SetID(123456);
    l->Delete(&stranger); // not in the list: nothing
    // The three stored rows and the new item: neither the refused deletion nor the one for an
    // object outside the list changed anything.
    EXPECT_EQ(l->Count(), 4);

    std::unique_ptr<TpdTestLineList> lines(TPDListCreate<TpdTestLineList>::Empty(s.get()));
    EXPECT_ERROR(l->Assign(reinterpret_cast<TPDList *>(lines.get()), false, false),
                 QStringLiteral("Cannot assign TpdTestLineList to TpdTestOrgList"));
    EXPECT_ERROR(l->Append(lines.get(), false), QStringLiteral("Cannot append TpdTestLineList to TpdTestOrgList"));
    // Index 0 in an empty list points at no item, so saving the current one has nothing to work on
    // and raises an error.
    lines->SetCurrentIndex(0);
    EXPECT_ERROR(lines->SaveCurrent(), QStringLiteral("TpdTestLineListChildIterator.CurrentItem=nil"));

    l->Save(); // the new item is inserted
    EXPECT_EQ(db().tables[QStringLiteral("ORG")].size(), 4);
    EXPECT_FALSE(l->Modified());

    TFWObject orphanHolder;
    EXPECT_ERROR(TPDListCreate<TpdTestOrgList>::All(&orphanHolder), QStringLiteral("TpdTestOrgList.Session is nil"));
}

TEST(PDList, ItemsTakeANewerCachedCopy)
{
    SessionHolder s;
    addOrgs(s.get(), {{QStringLiteral("old"), 1}});
    std::unique_ptr<TpdTestOrgList> l(TPDListCreate<TpdTestOrgList>::All(s.get()));
    const TObjectID id = l->Items(0)->GetID();
    // Taken before the row is altered, so the stored copy can be given a time later than the one
    // the list holds.
    const TDateTime listTime = l->Items(0)->GetChangeTime();

    // Changed and saved elsewhere, then read again in this session.
    auto row = db().tables[QStringLiteral("ORG")][id];
    row[QStringLiteral("Name")] = QStringLiteral("new");
    row[QStringLiteral("ChangeTime")] = listTime + 1;
    db().tables[QStringLiteral("ORG")][id] = row;
    // Reading the record again puts the newer version into the session's cache. The list is not
    // told; it notices when an item is next requested.
    std::unique_ptr<TpdTestOrg> reread(TPDObject::CreateById<TpdTestOrg>(s.get(), id));
    EXPECT_EQ(reread->Name(), QStringLiteral("new"));

    EXPECT_EQ(l->Items(0)->Name(), QStringLiteral("new"));
    // Taking over the newer values is a kind of loading, so the item must not appear as edited by
    // the user.
    EXPECT_FALSE(l->Items(0)->Modified());

    // A modified item is returned as it is.
    l->Items(0)->SetName(QStringLiteral("mine"));
    EXPECT_EQ(l->Items(0)->Name(), QStringLiteral("mine"));
}

// ---------------- mappers, sessions, factory

TEST(DMObject, SharedIdentifierBlocksOfTen)
{
    SessionHolder s;
    // The counter moves from 5000 to 16000 in one step of 11 * 1000. Ten saves take 6000 to 15000
    // from that block. 16000 itself is not given out, and the next block begins at 17000.
    db().sequences[QStringLiteral("OBJECTID")] = 5000;
    QList<TObjectID> ids;
    for (int i = 0; i < 11; ++i) {
        TpdTestOrg o(s.get());
        o.SetName(QString::number(i));
        o.Save();
        ids << o.GetID();
    }
    // First advance gives V = 6000; the block reaches 6000 + 10 * 1000.
    EXPECT_EQ(ids.mid(0, 3), (QList<TObjectID>{6000, 7000, 8000}));
    EXPECT_EQ(ids.at(9), 15000);
    // The eleventh save fetches the next block: the sequence moved by 11 * 1000 each time.
    EXPECT_EQ(ids.at(10), 5000 + 11 * 1000 + 1000);
    // Saved in quick succession, the second move may take more blocks ahead;
    // the counter still moves by whole blocks, past every identifier given.
    const qint64 counter = db().sequences[QStringLiteral("OBJECTID")];
    EXPECT_GE(counter, 5000 + 22 * 1000);
    // Whole blocks keep the counter aligned, so two clients that advance it can't receive
    // overlapping ranges.
    EXPECT_EQ((counter - 5000) % (11 * 1000), 0);

    // Per-table sequences in the other modes.
    IDAllocation().Mode = 1;
    IDAllocation().Increment = 1;
    TpdTestLine line(s.get());
    line.SetSum(1);
    line.Save();
    EXPECT_EQ(line.GetID(), 1);
    EXPECT_EQ(db().sequences[QStringLiteral("OBJECTID_LINE")], 1);
}

TEST(DMObject, IdentityCacheReadsOncePerTransaction)
{
    SessionHolder s;
    addOrgs(s.get(), {{QStringLiteral("x"), 1}});
    const TObjectID id = db().tables[QStringLiteral("ORG")].firstKey();
    // The commit empties the cache that the saves filled; otherwise the first lookup below would
    // read nothing.
    s->Commit();
    db().reads = 0;
    {
        std::unique_ptr<TpdTestOrg> a(TPDObject::CreateById<TpdTestOrg>(s.get(), id));
        std::unique_ptr<TpdTestOrg> b(TPDObject::CreateById<TpdTestOrg>(s.get(), id));
        EXPECT_EQ(b->Name(), QStringLiteral("x"));
    }
    // The first object causes the read and the second is filled from the cache. After a commit the
    // row may have changed elsewhere, so it is read again.
    EXPECT_EQ(db().reads, 1);
    s->Commit();
    std::unique_ptr<TpdTestOrg> c(TPDObject::CreateById<TpdTestOrg>(s.get(), id));
    EXPECT_EQ(db().reads, 2);

    // A complete cache answers a missing identifier without a read; a save ends that state.
    TDMObject *m = s->GetDMObject(&TpdTestOrg::staticMetaObject);
    m->LoadAllToCache(&TpdTestOrg::staticMetaObject);
    EXPECT_TRUE(m->CacheComplete());
    // Taken after the full load, because that load reads from the database itself.
    const int reads = db().reads;
    TpdTestOrg missing(s.get());
    // Load leaves the object without an identifier when there is no record, whereas CreateById
    // raises an error.
    missing.Load(777);
    EXPECT_EQ(missing.GetID(), 0);
    EXPECT_EQ(db().reads, reads);
    missing.SetName(QStringLiteral("n"));
    missing.Save();
    EXPECT_FALSE(m->CacheComplete());
    s->Rollback();
    EXPECT_EQ(m->CacheCount(), 0);
}

TEST(DMObject, FailedInsertGivesTheIdentifierBack)
{
    SessionHolder s;
    TpdTestOrg a(s.get());
    a.SetName(QStringLiteral("a"));
    a.Save();
    TpdTestOrg b(s.get());
    b.SetName(QStringLiteral("b"));
    // The identifier is already in use, so writing this object as a further record collides with
    // the stored row.
    b.SetID(a.GetID());
    EXPECT_THROW(b.DMObject()->Save(&b, true), EVeltraError);
    // A new object whose insert fails is left without identifier and stays modified.
    IDAllocation().Mode = 2;
    // Sets the table's sequence one step of 1000 below the existing identifier. The next advance
    // therefore hands out the one already taken, and the insert fails.
    db().sequences[QStringLiteral("OBJECTID_ORG")] = a.GetID() - 1000;
    TpdTestOrg c(s.get());
    c.SetName(QStringLiteral("c"));
    EXPECT_THROW(c.Save(), EVeltraError);
    // Keeping the failed identifier would make the object look stored. With 0 and the modified
    // flag still set, a later save can try again as an insert.
    EXPECT_EQ(c.GetID(), 0);
    EXPECT_TRUE(c.Modified());
}

TEST(DMObjectFactory, SingletonRegistrationAndErrors)
{
    SessionHolder s;
    EXPECT_ERROR(TMemFactory::AccessInstance(5), QStringLiteral("Illegal request 5 in AccessInstance"));
    EXPECT_ERROR(TMemFactory direct, QStringLiteral("Access class TMemFactory through Instance only"));
    // The inner parentheses keep the comma between the template arguments from splitting the macro
    // call.
    EXPECT_ERROR((TMemFactory::Instance()->RegisterClasses<TpdTestOrg, TMemOrgMapper>()),
                 QStringLiteral("TMemFactory.RegisterClasses: TpdTestOrg already registered!"));
    EXPECT_EQ(TMemFactory::Instance()->GetDMClass(&TPDObject::staticMetaObject), nullptr);
    // Passing true makes a missing mapper a normal answer, nullptr. Without it the same request
    // raises an error.
    EXPECT_EQ(s->GetDMObject(&TPDObject::staticMetaObject, true), nullptr);
    EXPECT_ERROR(s->GetDMObject(&TPDObject::staticMetaObject),
                 QStringLiteral("TMemSession.GetDMObject: no DMClass assigned for TPDObject!"));
    // A session makes one mapper for a class and returns it again, so its cache and import mode
    // are shared by the objects of that class.
    EXPECT_EQ(s->GetDMObject(&TpdTestOrg::staticMetaObject), s->GetDMObject(&TpdTestOrg::staticMetaObject));
    // Made directly, the mapper is still only its base class when it checks.
    EXPECT_ERROR(TMemOrgMapper m(nullptr), QStringLiteral("TDMObject.Create: no Session assigned!"));

    TMemSession loose; // not made by a factory
    EXPECT_ERROR(loose.GetDMObject(&TpdTestOrg::staticMetaObject), QStringLiteral("Object factory not assigned"));
    EXPECT_ERROR(loose.GetDMObjectByObject(nullptr), QStringLiteral("TMemSession.GetDMObject: no PDObject assigned!"));
    EXPECT_EQ(TMemFactory::AccessInstance(0), TMemFactory::Instance());
    // Each factory class has its own single instance; the base class does not share the one of its
    // descendant.
    EXPECT_NE(static_cast<TDMObjectFactory *>(TMemFactory::Instance()), TDMObjectFactory::AccessInstance(0));
}

// Objects of two sizes, far more than the small runs hold, freed every other
// one and made again: the live ones keep their values whatever was freed or
// made beside them, and the second round takes no memory beyond the first's.
TEST(PDObject, FreedObjectMemoryServesTheNextObjectsAndKeepsTheLiveOnes)
{
    constexpr int n = 30000;
    std::vector<std::unique_ptr<TpdTestOrg>> orgs(n);
    std::vector<std::unique_ptr<TpdTestLine>> lines(n);
    // Filled as a load fills them: objects without a session stamp nothing.
    const auto make = [&](int i) {
        orgs[size_t(i)].reset(new TpdTestOrg);
        lines[size_t(i)].reset(new TpdTestLine);
        // The guards keep both objects in loading state until the lambda ends. Without them the
        // setters would try to stamp the owner and fail for lack of a session.
        TPDLoadingGuard g1(orgs[size_t(i)].get()), g2(lines[size_t(i)].get());
        orgs[size_t(i)]->SetName(QStringLiteral("org %1").arg(i));
        orgs[size_t(i)]->SetNum(i);
        lines[size_t(i)]->SetDocId(1000000 + i);
        lines[size_t(i)]->SetSum(i * 0.5);
    };
    // Counts the damaged pairs. The values are derived from the index, so a block handed out twice
    // shows up as a mismatch in the object that was overwritten.
    const auto intact = [&] {
        int bad = 0;
        for (int i = 0; i < n; ++i)
            if (orgs[size_t(i)]->Name() != QStringLiteral("org %1").arg(i) || orgs[size_t(i)]->Num() != i ||
                lines[size_t(i)]->DocId() != 1000000 + i || lines[size_t(i)]->Sum() != i * 0.5)
                ++bad;
        return bad;
    };
    const std::size_t before = ObjectMemoryReserved();
    for (int i = 0; i < n; ++i)
        make(i);
    const std::size_t first = ObjectMemoryReserved();
    EXPECT_GT(first, before);
    EXPECT_EQ(intact(), 0);
    // Round 0 replaces the objects at even positions and round 1 those at odd ones, so freed slots
    // lie between live neighbours. Remaking uses the same index, so the same check fits
    // afterwards.
    for (int round = 0; round < 2; ++round) {
        for (int i = round; i < n; i += 2) {
            orgs[size_t(i)].reset();
            lines[size_t(i)].reset();
        }
        for (int i = round; i < n; i += 2)
            make(i);
        EXPECT_EQ(intact(), 0) << round;
        // Equality is strict: the 15000 objects of each type freed in a round must make room for
        // the 15000 made next, without reserving one more byte.
        EXPECT_EQ(ObjectMemoryReserved(), first) << round;
    }
}
