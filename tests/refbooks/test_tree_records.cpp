// Tree-shaped reference records: folder marks kept in the parent, children,
// the tree conditions and refused cycles, on a real database.
#include "books_fixture.h"
#include "sprstd_dm_object_parent.h"
#include <functional>

// A tree book of the tests.
class TpdTestTree : public TpdObjectParent
{
    Q_OBJECT
    V_STR(Name)
public:
    // Invokable, so that a record can be made from the meta object alone, which is what the list
    // functions are given.
    Q_INVOKABLE explicit TpdTestTree(TFWObject *AOwner = nullptr) : TpdObjectParent(AOwner) {}
};

// The base mapper gets the table and key names and looks after the parent and the folder mark;
// only the name is mapped here.
class TdmTestTree : public TdmObjectParent
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmTestTree(TDMSession *Session)
        : TdmObjectParent(Session, QStringLiteral("test_tree"), QStringLiteral("test_tree_id"))
    {
        MapProperty(&TpdTestTree::staticMetaObject, QStringLiteral("Name"), 0, 100);
    }
};

// A named tree book whose mapper selects children and folders itself.
class TpdTestNamedTree : public TpdObjectParented
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdTestNamedTree(TFWObject *AOwner = nullptr) : TpdObjectParented(AOwner) {}
};

// The record base stands first because moc requires the QObject-derived class to lead the list of
// bases.
class TdmTestNamedTree : public TSQLObject3, public IDMObjectParented
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmTestNamedTree(TDMSession *Session) : TSQLObject3(Session)
    {
        // Mark and parent are mapped by hand here, since this mapper does not derive from the tree
        // mapper above. The column names are the ones the two selects below use in their
        // conditions.
        const QMetaObject *c = &TpdTestNamedTree::staticMetaObject;
        MapProperty(c, QStringLiteral("Name"), 0, 100);
        MapProperty(c, QStringLiteral("TypeZap"), 0, 0, QString(), QStringLiteral("type_zap"));
        MapProperty(c, QStringLiteral("ParentId"), 0, 0, QString(), QStringLiteral("parent_id"));
    }
    void GetTableName(QString &Name) const override { Name = QStringLiteral("test_named_tree"); }
    // Filter is joined with "and" just as it comes, so a condition containing "or" must bring its
    // own brackets; otherwise it would reach beyond this parent. An empty one adds nothing.
    void SelectChildren(const QString &Filter, TObjectID ParentID) override
    {
        RunSQL(SelectSQL() + QStringLiteral(" where parent_id=") + QString::number(ParentID) +
                   (Filter.isEmpty() ? QString() : QStringLiteral(" and ") + Filter),
               nullptr, QStringLiteral("SelectChildren"));
    }
    // A folder here is a record whose mark is 1; a null mark does not match. Filter follows the
    // same rule as for the children.
    void SelectFolders(const QString &Filter) override
    {
        RunSQL(SelectSQL() + QStringLiteral(" where type_zap=1") + (Filter.isEmpty() ? QString() : QStringLiteral(" and ") + Filter),
               nullptr, QStringLiteral("SelectFolders"));
    }
};

namespace {

class TreeRecords : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        // The static local makes the registration run once per process, even if the suite is set
        // up again. It precedes makeDatabase, which gets only the meta objects of the two classes.
        static const bool registered = [] {
            registerRefbooksModule();
            RegisterPDClass<TpdTestTree>(QString());
            TSQLObjectFactory::Instance()->RegisterClasses<TpdTestTree, TdmTestTree>();
            RegisterPDClass<TpdTestNamedTree>(QString());
            TSQLObjectFactory::Instance()->RegisterClasses<TpdTestNamedTree, TdmTestNamedTree>();
            return true;
        }();
        Q_UNUSED(registered);
        makeDatabase({&TpdTestTree::staticMetaObject, &TpdTestNamedTree::staticMetaObject});
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        // Rows of this table refer to one another, and one test leaves circles behind. With the
        // parents cleared first, the rows can be deleted in any order.
        exec(QStringLiteral("update test_tree set parent_id = null"));
        wipe({"test_tree", "test_named_tree"});
    }

    // Returns only the identifier; the object is gone by then, so tests read the record again from
    // the database. Parent 0 makes a root record. Saving a child may also change the stored mark
    // of its parent.
    TObjectID node(const QString &name, TObjectID parent = 0)
    {
        TpdTestTree t(session);
        t.SetName(name);
        t.SetParentId(parent);
        t.Save();
        return t.GetID();
    }

    // Commits before it reads, so everything the test has done so far becomes final and a later
    // Rollback cannot undo it. A mark never set reads as 0.
    int typeZap(TObjectID id)
    {
        session->Commit();
        return valueOf(QStringLiteral("select coalesce(type_zap, 0) from test_tree where test_tree_id=%1").arg(id)).toInt();
    }
};

// The mark belongs to the parent but is changed by saving and deleting its children. The tree is a
// root with children a and b, a leaf under a, and a second root that must stay untouched.
TEST_F(TreeRecords, ChildrenKeepTheirParentsFolderMark)
{
    const TObjectID root = node(QStringLiteral("корень")), other = node(QStringLiteral("другой"));
    EXPECT_EQ(typeZap(root), 0);
    const TObjectID a = node(QStringLiteral("a"), root);
    EXPECT_EQ(typeZap(root), 1) << "a child makes a folder";
    const TObjectID b = node(QStringLiteral("b"), root);
    const TObjectID leaf = node(QStringLiteral("leaf"), a);

    std::unique_ptr<TpdTestTree> tb(TPDObject::CreateById<TpdTestTree>(session, b));
    tb->Delete();
    EXPECT_EQ(typeZap(root), 1) << "one of two children gone: still a folder";
    std::unique_ptr<TpdTestTree> ta(TPDObject::CreateById<TpdTestTree>(session, a));
    // Deleting a record takes its children along, so a is checked to have one before it goes; the
    // leaf is then looked for by its identifier.
    EXPECT_EQ(ta->Children()->Count(), 1);
    ta->Delete();
    EXPECT_EQ(typeZap(root), 0) << "the last child gone: a plain record";
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from test_tree where test_tree_id=%1").arg(leaf)).toInt(), 0)
        << "the subtree goes with it";
    EXPECT_EQ(typeZap(other), 0) << "a root record touches no other record";

    // Root records are those without a parent.
    std::unique_ptr<TpdObjectParentList> roots(
        TpdObjectParentList::CreateChildren(session, QString(), 0, &TpdTestTree::staticMetaObject));
    // Parent 0 asks for the records without a parent. After the deletes these are the two roots.
    EXPECT_EQ(roots->Count(), 2);
    std::unique_ptr<TpdObjectParentList> named(TpdObjectParentList::CreateChildren(
        session, QStringLiteral("name='корень'"), 0, &TpdTestTree::staticMetaObject));
    EXPECT_EQ(named->Count(), 1);

    // An unsaved record deletes nothing.
    TpdTestTree fresh(session);
    // The count below stays at the two roots: without an identifier there is no row to remove.
    fresh.Delete();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from test_tree")).toInt(), 2);
}

// The records that are not folders among one parent's children: the two-way
// condition of the book must not reach the children of another parent.
TEST_F(TreeRecords, NotFolderChildrenStayUnderTheirParent)
{
    const TObjectID first = node(QStringLiteral("первый")), second = node(QStringLiteral("второй"));
    node(QStringLiteral("a"), first);
    const TObjectID folder = node(QStringLiteral("папка"), first);
    node(QStringLiteral("в папке"), folder);
    node(QStringLiteral("b"), second);
    // An explicit 0 lets b meet the first half of the condition, whichever way its mark was stored
    // before. If the "or" lost its brackets, one half would no longer be tied to the parent, and b
    // or the record inside the folder could slip in.
    exec(QStringLiteral("update test_tree set type_zap = 0 where name = 'b'"));
    session->Commit();
    QString notFolder;
    TpdObjectParent::GetTreeNotFilter(session, notFolder);
    std::unique_ptr<TpdObjectParentList> plain(
        TpdObjectParentList::CreateChildren(session, notFolder, first, &TpdTestTree::staticMetaObject));
    QStringList names;
    for (int i = 0; i < plain->Count(); ++i)
        names << static_cast<TpdTestTree *>(plain->Items(i))->Name();
    // Only a is left: its sibling is a folder, one record lies a level deeper, and b has another
    // parent.
    EXPECT_EQ(names, QStringList{QStringLiteral("a")});
}

// The chain is top, mid, low. Top may go neither under low, two levels down, nor under itself.
TEST_F(TreeRecords, ParentChangeClosingACycleIsRefused)
{
    const TObjectID top = node(QStringLiteral("top")), mid = node(QStringLiteral("mid"), top);
    const TObjectID low = node(QStringLiteral("low"), mid);
    std::unique_ptr<TpdTestTree> t(TPDObject::CreateById<TpdTestTree>(session, top));
    const QString refused = QStringLiteral("Запись нельзя подчинить ей самой или записи, подчинённой ей.");
    EXPECT_EQ(errorOf([&] { t->SetParentId(low); }), refused);
    EXPECT_EQ(errorOf([&] { t->SetParentId(top); }), refused);
    // The refusal comes before the parent is changed, so the record stays a root.
    EXPECT_EQ(t->ParentId(), 0);
    std::unique_ptr<TpdTestTree> l(TPDObject::CreateById<TpdTestTree>(session, low));
    // Low moves from mid to top, which shortens the chain and closes no circle.
    EXPECT_EQ(errorOf([&] { l->SetParentId(top); }), QString()) << "moving under an ancestor is fine";
    EXPECT_STREQ(l->Parent()->metaObject()->className(), "TpdTestTree") << "a parent of the record's own class";
    EXPECT_EQ(static_cast<TpdTestTree *>(l->Parent())->Name(), QStringLiteral("top"));
}

TEST_F(TreeRecords, ParentCyclesInStoredDataAreRefusedByName)
{
    // Older data or another program may have closed a circle of parents. The
    // folder marks are left unset, so that every save up the circle changes one.
    const TObjectID a = node(QStringLiteral("a")), b = node(QStringLiteral("b"), a);
    const TObjectID self = node(QStringLiteral("сам")), loose = node(QStringLiteral("свободная"));
    // The circles are written with plain SQL because SetParentId refuses to close one. The record
    // b already lies under a, so this one update is enough; the next makes a record its own
    // parent.
    exec(QStringLiteral("update test_tree set parent_id=%1 where test_tree_id=%2").arg(b).arg(a));
    exec(QStringLiteral("update test_tree set parent_id=%1 where test_tree_id=%1").arg(self));
    exec(QStringLiteral("update test_tree set type_zap=0"));
    TpdTestNamedTree na(session), nb(session);
    na.SetName(QStringLiteral("na"));
    na.Save();
    nb.SetName(QStringLiteral("nb"));
    nb.SetParentId(na.GetID());
    nb.Save();
    exec(QStringLiteral("update test_named_tree set parent_id=%1 where id=%2").arg(nb.GetID()).arg(na.GetID()));
    // Without this commit the first Rollback in the loop would take the test data away with it.
    session->Commit();

    // The text lists the path from the record where the walk up begins until that record comes
    // round again. Starting at b therefore gives the same circle in another order.
    const QString ab = QStringLiteral("Цикл в дереве: \"a\" → \"b\" → \"a\".");
    struct Case
    {
        const char *what;
        std::function<void()> act;
        QString refusal;
    };
    const Case cases[] = {
        {"delete a record of the circle",
         [&] { std::unique_ptr<TpdTestTree>(TPDObject::CreateById<TpdTestTree>(session, a))->Delete(); }, ab},
        {"delete from the other end",
         [&] { std::unique_ptr<TpdTestTree>(TPDObject::CreateById<TpdTestTree>(session, b))->Delete(); },
         QStringLiteral("Цикл в дереве: \"b\" → \"a\" → \"b\".")},
        {"delete a record that is its own parent",
         [&] { std::unique_ptr<TpdTestTree>(TPDObject::CreateById<TpdTestTree>(session, self))->Delete(); },
         QStringLiteral("Цикл в дереве: \"сам\" → \"сам\".")},
        {"save a new record under the circle",
         [&] {
             // The new record is not part of the circle, so the message names a and b but not the
             // new name.
             TpdTestTree t(session);
             t.SetName(QStringLiteral("новая"));
             t.SetParentId(a);
             t.Save();
         },
         ab},
        {"move a record under the circle",
         [&] { std::unique_ptr<TpdTestTree>(TPDObject::CreateById<TpdTestTree>(session, loose))->SetParentId(a); }, ab},
        {"delete a named record of a circle",
         [&] { std::unique_ptr<TpdTestNamedTree>(TPDObject::CreateById<TpdTestNamedTree>(session, na.GetID()))->Delete(); },
         QStringLiteral("Цикл в дереве: \"na\" → \"nb\" → \"na\".")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(errorOf(c.act), c.refusal) << c.what;
        // A refused action may have changed rows before it met the circle; undoing them gives
        // every case the same data.
        session->Rollback();
    }
    // The four are a, b, the record under itself and the loose one. Only the last has no parent,
    // which also shows that its move under the circle was not stored.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from test_tree")).toInt(), 4) << "nothing went";
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from test_tree where parent_id is null")).toInt(), 1);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from test_named_tree")).toInt(), 2);

    // A record hanging under the circle is no part of it: it goes as usual.
    exec(QStringLiteral("update test_tree set type_zap=1 where test_tree_id in (%1, %2)").arg(a).arg(b));
    const TObjectID under = node(QStringLiteral("под"), a);
    std::unique_ptr<TpdTestTree> u(TPDObject::CreateById<TpdTestTree>(session, under));
    EXPECT_EQ(errorOf([&] { u->Delete(); }), QString());
    // After the delete a still has b under it, so its mark stays and the circle is again not
    // walked.
    EXPECT_EQ(typeZap(a), 1) << "a keeps its child b";
}

TEST_F(TreeRecords, TreeConditionsAndNamedTrees)
{
    QString f;
    TpdObjectParent::GetTreeFilter(session, f, 42);
    // The conditions are compared as exact text, blanks included. Parent 0 has two forms, a stored
    // 0 and null, and the brackets keep that "or" together when another condition is added.
    EXPECT_EQ(f, QStringLiteral(" parent_id = 42"));
    TpdObjectParent::GetTreeFilter(session, f, 0);
    EXPECT_EQ(f, QStringLiteral(" (parent_id = 0 or parent_id is null) "));
    TpdObjectParent::GetTreeNotFilter(session, f);
    EXPECT_EQ(f, QStringLiteral("(type_zap = 0 or type_zap is null)"));

    TpdTestNamedTree folder(session);
    folder.SetName(QStringLiteral("папка"));
    // The mark is set by hand, and the folder is saved first because the child needs its
    // identifier.
    folder.SetTypeZap(1);
    folder.Save();
    TpdTestNamedTree child(session);
    child.SetName(QStringLiteral("запись"));
    child.SetParentId(folder.GetID());
    child.Save();
    EXPECT_EQ(child.ParentName(), QStringLiteral("папка"));
    EXPECT_TRUE(folder.IsFolder());
    EXPECT_FALSE(child.IsFolder());
    std::unique_ptr<TpdObjectParentedList> folders(
        TpdObjectParentedList::CreateFolders(session, QString(), &TpdTestNamedTree::staticMetaObject));
    // The child has no mark and must not be among the folders.
    ASSERT_EQ(folders->Count(), 1);
    EXPECT_EQ(folders->Items(0)->Name(), QStringLiteral("папка"));
    EXPECT_EQ(folder.Children()->Count(), 1);
    // This book names no field for its code, so asking for one fails with a message instead of
    // returning an empty name.
    EXPECT_EQ(errorOf([&] { folder.KodFieldName(); }), QStringLiteral("Name field for Kod must be defined"));
    // The child goes with its folder, which leaves the table empty.
    folder.Delete();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from test_named_tree")).toInt(), 0);
}

} // namespace

#include "test_tree_records.moc"
