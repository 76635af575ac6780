// The system data of a new database: fixed identifiers, the shipped record
// states and their scripts, names of users and groups.
#include "error_of.h"
#include "fw_bin.h"
#include "sys_condition.h"
#include "sys_fixture.h"
#include "shipped_store.h"
#include "sys_register.h"
#include <QDirIterator>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {
// The folder is fixed at build time by the macro.
const QString kResources = QStringLiteral(VELTRA_RESOURCES_DIR);

void loadShippedStore() { testfx::loadShippedStore(kResources); }

// Each call overwrites the same states.txt, so only the latest text can be loaded. The file is
// closed when f goes out of scope on return, which flushes the text before the loader opens it.
// The folder lives only as long as dir.
QString writeFile(QTemporaryDir &dir, const QByteArray &text)
{
    const QString name = dir.filePath(QStringLiteral("states.txt"));
    QFile f(name);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return name;
}
} // namespace

using SysData = SysDatabaseTest;

TEST_F(SysData, SystemRecordsHaveTheirFixedIdentifiers)
{
    std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(admin.get()));
    ASSERT_TRUE(all->FindByID(kEveryoneID));
    EXPECT_EQ(all->FindByID(kEveryoneID)->Name(), QStringLiteral("EVERYONE"));
    ASSERT_TRUE(all->FindByID(kAdministratorsID));
    EXPECT_EQ(all->FindByID(kAdministratorsID)->Name(), QStringLiteral("ADMINISTRATORS"));
    EXPECT_TRUE(all->FindByID(kAdministratorsID)->IsGroup());
    std::unique_ptr<TpdTree> root(TPDObject::CreateById<TpdTree>(admin.get(), kRootNodeID));
    EXPECT_EQ(root->Name(), QStringLiteral("Задачи"));

    // Run again on a database that has them: nothing is added twice.
    const int count = all->Count();
    CreateSystemRows(admin.get());
    std::unique_ptr<TpdUserGroupList> again(TPDListCreate<TpdUserGroupList>::All(admin.get()));
    // Only users and groups are counted here; a second root node would not show.
    EXPECT_EQ(again->Count(), count);
}

// The lookups take a book number and return the state for one kind of action: insert, import or
// copy. They are tried first with the shipped states alone, then with a book's own state added,
// and last with the copy kind removed.
TEST_F(SysData, ShippedStatesAnswerTheStateScriptsOfEveryBook)
{
    LoadConditionsFile(admin.get(), kResources + QStringLiteral("/init/conditions.txt"));
    admin->Commit();
    // The store is emptied before loading and again at the end, so the test neither starts from
    // earlier contents nor leaves its own behind.
    VeltraStore().Clear();
    loadShippedStore();
    TDMSession *s = admin.get();

    TpdCondition *added = TpdCondition::CreateForNsiInsert(s, 6001);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->TypeCondition()->ValueIndex(), TpdCondition::tcAdding);
    EXPECT_EQ(added->TypeObject()->ValueIndex(), TpdCondition::toRefBook);
    // Tree number 0 marks a state common to all books, so book 6001 is answered by the shared
    // state and not by one of its own.
    EXPECT_EQ(added->TreeNum(), 0);
    EXPECT_EQ(added->IsAuto(), 1);
    ASSERT_TRUE(TpdCondition::CreateForNsiImport(s, 6001));
    EXPECT_EQ(TpdCondition::CreateForNsiImport(s, 6001)->Name(), QStringLiteral("Импортирован"));
    ASSERT_TRUE(TpdCondition::CreateForNsiCopy(s, 6001));
    EXPECT_EQ(TpdCondition::CreateForNsiCopy(s, 6001)->TypeCondition()->Name(), QStringLiteral("Копирование"));

    // The deleted state of reference books is shipped; it is the one the lists hide.
    std::unique_ptr<TpdConditionList> all(TPDListCreate<TpdConditionList>::All(s));
    // Counting over the whole list proves that exactly one such state exists; a second one would
    // fail the test even if it were blocked as well.
    int deleted = 0;
    for (int i = 0; i < all->Count(); ++i)
        if (all->Items(i)->IsDeletedRefBookState()) {
            ++deleted;
            EXPECT_EQ(all->Items(i)->IsBlocked(), 1);
        }
    EXPECT_EQ(deleted, 1);

    // A book's own state comes before the common one; a document state never answers.
    QTemporaryDir dir;
    // Both rows have condition type 2, the kind an insert asks for. They differ in object type: 2
    // is a reference book, 0 a document.
    LoadConditionsFile(s, writeFile(dir, "TreeNum;Name;TypeCondition;TypeObject\n"
                                         "6002;Новый отдел;2;2\n"
                                         "6003;Новый документ;2;0\n"));
    s->Commit();
    ASSERT_TRUE(TpdCondition::CreateForNsiInsert(s, 6002));
    EXPECT_EQ(TpdCondition::CreateForNsiInsert(s, 6002)->Name(), QStringLiteral("Новый отдел"));
    // Book 6003 has only the document state, so the lookup passes over it and falls back to the
    // common one.
    EXPECT_EQ(TpdCondition::CreateForNsiInsert(s, 6003)->Name(), QStringLiteral("Добавлен"));

    // Without any state of the kind the answer is none.
    QSqlQuery q(admin->DataConnection());
    // Type 3 is the copy kind. Deleting every such row also removes the common state, so there is
    // nothing to fall back to, and the lookup returns null instead of a state of another kind.
    ASSERT_TRUE(q.exec(QStringLiteral("delete from flow_condition where type_condition = 3")));
    s->Commit();
    EXPECT_EQ(TpdCondition::CreateForNsiCopy(s, 6001), nullptr);
    VeltraStore().Clear();
}

TEST_F(SysData, StateFileMistakesNameTheirLine)
{
    QTemporaryDir dir;
    EXPECT_EQ(errorOf([&] { LoadConditionsFile(admin.get(), writeFile(dir, "; states\nTreeNum;Colour\n")); }),
              QStringLiteral("Ошибка в файле %1 (строка 2): нет свойства Colour").arg(dir.filePath(QStringLiteral("states.txt"))));
    // The header names two properties and the row has three values; the message gives the expected
    // number, 2.
    EXPECT_EQ(errorOf([&] { LoadConditionsFile(admin.get(), writeFile(dir, "TreeNum;Name\n1;A;extra\n")); }),
              QStringLiteral("Ошибка в файле %1 (строка 2): ожидается значений: 2").arg(dir.filePath(QStringLiteral("states.txt"))));
    EXPECT_EQ(errorOf([&] { LoadConditionsFile(admin.get(), writeFile(dir, "TreeNum;IsAuto\n1;да\n")); }),
              QStringLiteral("Ошибка в файле %1 (строка 2): недопустимое значение да").arg(dir.filePath(QStringLiteral("states.txt"))));
    // Drops whatever the refused loads left pending in the session.
    admin->Rollback();
}

// The name is checked on Save, both for new records and for renamed ones, and the message quotes
// the spelling that was tried, not the stored one.
TEST_F(SysData, NamesOfUsersAndGroupsAreUniqueWithoutRegardToCase)
{
    TDMSession *s = admin.get();
    TpdUserGroup *anna = sysfx::addUser(s, QStringLiteral("Anna"), QStringLiteral("pw"));
    std::unique_ptr<TpdUserGroup> twin(new TpdUserGroup(s));
    twin->SetName(QStringLiteral("ANNA"));
    EXPECT_EQ(errorOf([&] { twin->Save(); }), QStringLiteral("Имя ANNA уже занято."));
    std::unique_ptr<TpdUserGroup> grp(new TpdUserGroup(s));
    // The clash is with the system record EVERYONE, so names created with the database are
    // protected as well.
    grp->SetName(QStringLiteral("everyone"));
    grp->SetGType(QStringLiteral("1"));
    EXPECT_EQ(errorOf([&] { grp->Save(); }), QStringLiteral("Имя everyone уже занято."));

    TpdUserGroup *petr = sysfx::addUser(s, QStringLiteral("Petr"), QStringLiteral("pw"));
    petr->SetName(QStringLiteral("aNNA"));
    EXPECT_EQ(errorOf([&] { petr->Save(); }), QStringLiteral("Имя aNNA уже занято."));
    // A record does not clash with its own stored name, so changing Anna to ANNA saves without an
    // error.
    anna->SetName(QStringLiteral("ANNA"));
    EXPECT_EQ(errorOf([&] { anna->Save(); }), QString()) << "renaming oneself in other letters";
    // Commits the rename first, so the insert below meets a stored ANNA and the later rollback
    // cannot undo it.
    s->Commit();

    // The database refuses a twin written past the program too.
    QSqlQuery q(admin->DataConnection());
    EXPECT_FALSE(q.exec(QStringLiteral("insert into user_groups (group_id, name, ftype) values (777, 'anna', '0')")));
    admin->Rollback();
}
