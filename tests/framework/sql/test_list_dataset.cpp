// The dataset over object lists, on a real embedded database with the real
// mapper, and the item model over it.
#include "dataset_model.h"
#include "error_of.h"
#include "fb_fixture.h"
#include "fw_pd_list_dataset.h"
#include "sql_fixture.h"
#include <QSignalSpy>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Gives each test three committed items under one organisation, read back as a list with an
// unopened dataset over it. Item i has Kod i, so after the sort row i - 1 holds ids[i - 1]; the
// tests rely on that match between ids and rows.
class ListDataset : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sqlfx::logFolder();
        IDAllocation() = TIDAllocation();
        session.reset(sqlfx::connect<TSDIBObjectFactory>(sqlfx::preparedDatabase()));
        org = std::make_unique<TpdSqlTOrg>(session.get());
        org->SetName(QStringLiteral("Арендатор"));
        org->Save();
        for (int i = 1; i <= 3; ++i) {
            TpdSqlTItem item(session.get());
            item.SetName(QStringLiteral("Помещение %1").arg(i));
            item.SetKod(i);
            // Item 2 gets date 0, the empty date. The tests read it as a null field on record 2
            // and as an invalid cell in model row 1.
            item.SetDat(i == 2 ? 0 : dt::encodeDate(2024, 3, i));
            item.SetSumma(100.5 * i);
            item.SetOrgID(org->GetID());
            item.Save();
            ids << item.GetID();
        }
        // Without the commit the separate connection in storedName() would not see the rows.
        session->Commit();
        list.reset(TPDListCreate<TPDList>::Where(session.get(), QStringLiteral("id in (%1, %2, %3)").arg(ids[0]).arg(ids[1]).arg(ids[2]),
                                                 &TpdSqlTItem::staticMetaObject));
        // The query states no order, so the sort is what fixes which item stands in which row.
        list->Sort(QStringLiteral("Kod"));
        ds.SetPDList(list.get());
    }
    // Takes things down from the outside in: the dataset lets go of the list, the list and the
    // organisation go next, and the session they were created with goes last. A test may have
    // closed the dataset or freed the list already, so both steps have to bear repeating.
    void TearDown() override
    {
        ds.Close();
        list.reset();
        org.reset();
        // Ends whatever a test left uncommitted, such as the copy appended in the delete and
        // insert test.
        if (session && session->Connected())
            session->Rollback();
        session.reset();
    }
    // The row as another connection sees it after the session committed.
    static QVariant storedName(TObjectID id)
    {
        // Stays invalid when the row is not found, which is how a test tells a deleted row from a
        // stored one.
        QVariant v;
        {
            // The inner block destroys the query and the database handle before removeDatabase()
            // below, because Qt requires that a connection is no longer in use when it is removed.
            QSqlDatabase raw = testfx::openFirebird(sqlfx::preparedDatabase(), QStringLiteral("raw-ds"));
            QSqlQuery q(raw);
            if (q.exec(QStringLiteral("select name from SQLT_ITEM where id=%1").arg(id)) && q.next())
                v = q.value(0);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw-ds"));
        return v;
    }
    // The unchecked cast holds because the list is created with the meta object of TpdSqlTItem.
    TpdSqlTItem *current() const { return static_cast<TpdSqlTItem *>(ds.CurrentObject()); }

    std::unique_ptr<TSDSession> session;
    std::unique_ptr<TpdSqlTOrg> org;
    std::unique_ptr<TPDList> list;
    QList<TObjectID> ids;
    TPDListDataset ds;
};

// With no field declared, Open() builds the fields from the published properties. The table below
// fixes their order, type, size and read-only state, so a change to the class's properties has to
// be repeated here.
TEST_F(ListDataset, DefaultFieldsFollowThePublishedProperties)
{
    ds.Open();
    struct Expected
    {
        const char *name;
        FieldType type;
        int size;
        bool readOnly;
    };
    // In the order the class publishes them; the object reference makes no field.
    const Expected expected[] = {
        {"ID", FieldType::LargeInt, 0, true},        {"Owner", FieldType::String, 250, false},
        {"ChangeTime", FieldType::DateTime, 0, false}, {"Name", FieldType::String, 250, false},
        {"Kod", FieldType::Integer, 0, false},       {"Dat", FieldType::Date, 0, false},
        {"Moment", FieldType::DateTime, 0, false},   {"Summa", FieldType::Float, 0, false},
        {"Flag", FieldType::Boolean, 0, false},      {"OrgID", FieldType::LargeInt, 0, false},
        {"Lines", FieldType::Memo, 0, false},        {"Picture", FieldType::Blob, 0, false},
    };
    // Must stop the test on a mismatch: the loop runs to FieldCount() and would index past the end
    // of the expected table if the dataset had more fields.
    ASSERT_EQ(ds.FieldCount(), int(std::size(expected)));
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField *f = ds.Fields(i);
        EXPECT_EQ(f->FieldName(), QLatin1String(expected[i].name)) << i;
        EXPECT_EQ(f->DataType(), expected[i].type) << expected[i].name;
        EXPECT_EQ(f->Size(), expected[i].size) << expected[i].name;
        EXPECT_EQ(f->ReadOnly(), expected[i].readOnly) << expected[i].name;
    }
    EXPECT_EQ(ds.RecordCount(), 3);
    // The lower-case name finds the field "Name", so the lookup ignores case.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("Помещение 1"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsLargeInt(), ids[0]);
    EXPECT_EQ(errorOf([&] { ds.FieldByName(QStringLiteral("Nope")); }),
              QStringLiteral("TPDListDataset: Field 'Nope' not found"));
    // Closing drops the default fields with the records.
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 0);
    EXPECT_EQ(ds.RecordCount(), 0);

    // A dataset with no list assigned refuses to open with a message of its own.
    TPDListDataset none;
    EXPECT_EQ(errorOf([&] { none.Open(); }), QStringLiteral("No PDLIST has been assigned to dataset"));
}

// Declared fields replace the default ones. The test covers which of them end up read-only, how a
// calculated field follows an edit, what a Tag changes for a path, and which declared types a
// property accepts.
TEST_F(ListDataset, DeclaredFieldsAreCheckedAndPathsAreReadOnlyUnlessTagged)
{
    ds.AddField(QStringLiteral("Name"), FieldType::String);
    ds.AddField(QStringLiteral("Org.Name"), FieldType::String);
    // Of the trailing arguments, the fourth is the Tag, the fifth marks a calculated field and the
    // sixth a read-only one. Kod is a writable property, so it is read-only here just because of
    // the last argument.
    ds.AddField(QStringLiteral("Kod"), FieldType::Integer, 0, 0, false, true);
    // No property has this name. The dataset still opens, and the field reads null and takes no
    // writes.
    ds.AddField(QStringLiteral("Missing"), FieldType::String);
    ds.AddField(QStringLiteral("ID"), FieldType::Float);
    ds.AddField(QStringLiteral("Title"), FieldType::String, 0, 0, true);
    // Builds the title from two other fields of the same record, one of them a path through the
    // referenced organisation.
    ds.OnCalcFields = [](TDataSet *d) {
        d->FieldByName(QStringLiteral("Title"))->SetValue(d->FieldByName(QStringLiteral("Name"))->AsString() + QStringLiteral(" / ") +
                                                          d->FieldByName(QStringLiteral("Org.Name"))->AsString());
    };
    ds.Open();
    EXPECT_EQ(ds.FieldCount(), 6);
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("Name"))->ReadOnly());
    // Name was declared without a size and takes 250, the size its default field has.
    EXPECT_EQ(ds.FieldDefs().at(0).size, 250);
    for (const char *name : {"Org.Name", "Kod", "Missing", "ID"})
        EXPECT_TRUE(ds.FieldByName(QString::fromLatin1(name))->ReadOnly()) << name;
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Org.Name"))->AsString(), QStringLiteral("Арендатор"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsLargeInt(), ids[0]);
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("Missing"))->IsNull());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Title"))->AsString(), QStringLiteral("Помещение 1 / Арендатор"));

    // Read-only fields are not written; the calculated field follows the record.
    ds.Edit();
    // Writing to a read-only field raises no error, it is ignored: the organisation keeps its name
    // and Kod stays 1 below.
    ds.FieldByName(QStringLiteral("Org.Name"))->SetValue(QStringLiteral("Другой"));
    ds.FieldByName(QStringLiteral("Kod"))->SetValue(99);
    ds.FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("Офис"));
    EXPECT_EQ(current()->Org()->Name(), QStringLiteral("Арендатор"));
    EXPECT_EQ(current()->Kod(), 1);
    // The title is recalculated as soon as Name changes, before any Post.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Title"))->AsString(), QStringLiteral("Офис / Арендатор"));
    ds.Cancel();

    // A path with a Tag reaches the referenced object's setter.
    TPDListDataset tagged;
    // The same path as above, now with Tag 1, which makes it writable.
    tagged.AddField(QStringLiteral("Org.Name"), FieldType::String, 0, 1);
    tagged.SetPDList(list.get());
    tagged.Open();
    EXPECT_FALSE(tagged.FieldByName(QStringLiteral("Org.Name"))->ReadOnly());
    tagged.Edit();
    tagged.FieldByName(QStringLiteral("Org.Name"))->SetValue(QStringLiteral("Переименован"));
    EXPECT_EQ(static_cast<TpdSqlTItem *>(tagged.CurrentObject())->Org()->Name(), QStringLiteral("Переименован"));
    tagged.Close();

    // A declared field must agree with its property's kind.
    struct Case
    {
        const char *field;
        FieldType type;
        bool agrees;
    };
    // Date and DateTime stand in for each other, Currency is accepted for a float and String for
    // text lines. The reverse of the last is refused (Memo for Name), and so is Integer for the
    // 64-bit OrgID.
    const Case cases[] = {
        {"Kod", FieldType::String, false},      {"Kod", FieldType::Float, false},   {"Flag", FieldType::Integer, false},
        {"Dat", FieldType::Float, false},       {"Summa", FieldType::Integer, false}, {"Name", FieldType::Memo, false},
        {"OrgID", FieldType::Integer, false},   {"Dat", FieldType::DateTime, true}, {"Moment", FieldType::Date, true},
        {"Summa", FieldType::Currency, true},   {"Flag", FieldType::Boolean, true}, {"OrgID", FieldType::LargeInt, true},
        {"Lines", FieldType::String, true},
    };
    for (const Case &c : cases) {
        TPDListDataset d;
        d.AddField(QString::fromLatin1(c.field), c.type);
        d.SetPDList(list.get());
        // errorOf() gives an empty string when nothing is thrown. The message holds %1 twice and
        // one arg() fills both, giving "Field Kod" and "TpdSqlTItem.Kod" for Kod.
        const QString expected = c.agrees ? QString()
                                          : QStringLiteral("Типы данных отличаются у Field %1 и Property TpdSqlTItem.%1")
                                                .arg(QLatin1String(c.field));
        EXPECT_EQ(errorOf([&] { d.Open(); }), expected) << c.field << int(c.type);
        // A refused Open() must leave the dataset closed, not half open.
        EXPECT_EQ(d.Active(), c.agrees);
    }
}

TEST_F(ListDataset, DateZeroReadsEmptyAndEmptyValuesWriteZeros)
{
    ds.Open();
    TField *dat = ds.FieldByName(QStringLiteral("Dat"));
    EXPECT_EQ(dat->Value(), QVariant(QDate(2024, 3, 1)));
    // The field pointer stays usable while the dataset moves: it reads whichever record is
    // current, here item 2 with date 0.
    ds.Next();
    EXPECT_TRUE(dat->IsNull());
    EXPECT_EQ(dat->AsString(), QString());

    ds.First();
    ds.Edit();
    // The properties have no null state, so clearing a field writes zero, false or an empty string
    // into the object.
    for (const char *name : {"Dat", "Name", "Kod", "Summa", "Flag", "OrgID", "Moment"})
        ds.FieldByName(QString::fromLatin1(name))->Clear();
    TpdSqlTItem *o = current();
    EXPECT_EQ(o->Dat(), 0);
    EXPECT_EQ(o->Name(), QString());
    EXPECT_EQ(o->Kod(), 0);
    EXPECT_EQ(o->Summa(), 0);
    EXPECT_FALSE(o->Flag());
    EXPECT_EQ(o->OrgID(), 0);
    EXPECT_EQ(o->Moment(), 0);
    // The 0 written by Clear() reads back as null, so an empty date survives the round trip
    // through the object.
    EXPECT_TRUE(dat->IsNull());

    dat->SetValue(QDate(2024, 5, 6));
    ds.FieldByName(QStringLiteral("Moment"))->SetValue(QDateTime(QDate(2024, 5, 6), QTime(10, 7, 9)));
    // A text with a decimal comma is converted to the number 12.5.
    ds.FieldByName(QStringLiteral("Summa"))->SetValue(QStringLiteral("12,5"));
    ds.FieldByName(QStringLiteral("Lines"))->SetValue(QStringLiteral("первая\r\nвторая"));
    // 300 characters go in and 250 arrive, the size of the field.
    ds.FieldByName(QStringLiteral("Name"))->SetValue(QString(300, QChar(u'я')));
    EXPECT_EQ(o->Dat(), dt::encodeDate(2024, 5, 6));
    EXPECT_EQ(dt::dateTimeToStr(o->Moment()), QStringLiteral("06.05.2024 10:07:09"));
    EXPECT_DOUBLE_EQ(o->Summa(), 12.5);
    EXPECT_EQ(o->Lines(), QStringList({QStringLiteral("первая"), QStringLiteral("вторая")}));
    EXPECT_EQ(o->Name().size(), 250);
    ds.FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("Склад")); // the column holds 40
    // A text that is no date stores no date.
    dat->SetValue(QStringLiteral("не дата"));
    EXPECT_EQ(o->Dat(), 0);
    ds.Post();
    session->Commit();
    // A second object loads the row from the database, so the checks below do not merely look at
    // what the edited object still holds.
    TpdSqlTItem back(session.get());
    back.Load(ids[0]);
    EXPECT_EQ(back.Dat(), 0);
    EXPECT_EQ(back.Lines(), o->Lines());
}

// Cancel has to undo all changes since the last Post, not just the latest one, and has to do so in
// the same object, since others may hold a pointer to it.
TEST_F(ListDataset, CancelBringsBackTheStoredValuesAfterSeveralChanges)
{
    ds.Open();
    ds.Next();
    TpdSqlTItem *o = current();
    // Kept to show that an Edit and Post without a change leave the change time alone.
    const TDateTime stamp = o->GetChangeTime();
    // An edit opened and closed without typing writes nothing.
    ds.Edit();
    ds.Post();
    EXPECT_FALSE(o->Modified());
    EXPECT_EQ(o->GetChangeTime(), stamp);

    ds.Edit();
    ds.FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("Изменено"));
    ds.FieldByName(QStringLiteral("Kod"))->SetValue(42);
    ds.FieldByName(QStringLiteral("Summa"))->SetValue(1.25);
    ds.FieldByName(QStringLiteral("Dat"))->SetValue(QDate(2030, 1, 1));
    // The edit reaches the object at once, before Post; otherwise Cancel would have nothing to
    // undo here.
    ASSERT_EQ(o->Kod(), 42);
    ds.Cancel();
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_EQ(current(), o);
    EXPECT_EQ(o->Name(), QStringLiteral("Помещение 2"));
    EXPECT_EQ(o->Kod(), 2);
    // 201 is 100.5 * 2, and the date below is the 0 that the fixture gave item 2.
    EXPECT_DOUBLE_EQ(o->Summa(), 201);
    EXPECT_EQ(o->Dat(), 0);
    EXPECT_FALSE(o->Modified());

    // Saved values are what a later Cancel returns to.
    ds.Edit();
    ds.FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("Сохранено"));
    ds.Post();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("Черновик"));
    ds.Cancel();
    EXPECT_EQ(o->Name(), QStringLiteral("Сохранено"));
    // Post saves within the session's transaction; the other connection sees the name only after
    // this commit.
    session->Commit();
    EXPECT_EQ(storedName(ids[1]), QVariant(QStringLiteral("Сохранено")));
}

TEST_F(ListDataset, DeleteRemovesTheRowAtOnceAndInsertSaves)
{
    ds.Open();
    ds.Last();
    ds.Delete();
    // The row goes with the dataset's delete, not with a later save of the list.
    EXPECT_EQ(list->Count(), 2);
    // Nothing is left waiting for a later save of the list, because the delete has already reached
    // the database.
    EXPECT_EQ(list->DeletedCount(), 0);
    EXPECT_EQ(ds.RecNo(), 2); // past the end: the last record
    session->Commit();
    EXPECT_FALSE(storedName(ids[2]).isValid());
    EXPECT_EQ(storedName(ids[1]), QVariant(QStringLiteral("Помещение 2")));

    ds.Insert();
    EXPECT_EQ(ds.State(), TDataSetState::Insert);
    EXPECT_EQ(ds.RecordCount(), 3);
    // The new record goes to the end, not before the current one: from record 2 of 2 to record 3
    // of 3.
    EXPECT_EQ(ds.RecNo(), 3);
    ds.FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("Склад"));
    ds.FieldByName(QStringLiteral("Dat"))->SetValue(QDate(2024, 7, 1));
    ds.Post();
    const TObjectID added = current()->GetID();
    // By the time Post returns the saved object has its identifier.
    EXPECT_NE(added, 0);
    session->Commit();
    EXPECT_EQ(storedName(added), QVariant(QStringLiteral("Склад")));

    // A cancelled insert leaves neither item nor row.
    ds.Insert();
    ds.FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("Передумал"));
    ds.Cancel();
    EXPECT_EQ(list->Count(), 3);
    // Cancelling returns to the record that was current before the insert.
    EXPECT_EQ(current()->GetID(), added);

    // A copy of an item joins as the last record: the same record, its own object.
    ds.AppendCopy(list->Items(0));
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Помещение 1"));
    EXPECT_EQ(current()->GetID(), ids[0]);
    EXPECT_NE(current(), list->Items(0));
    // The copy shares the identifier of row 1 but is a separate object, and it counts as unsaved.
    EXPECT_TRUE(current()->Modified());
}

TEST_F(ListDataset, LocateFindsByIdentifierOrProperties)
{
    ds.Open();
    EXPECT_TRUE(ds.Locate(QStringLiteral("id"), QVariant(qint64(ids[2]))));
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(current()->GetID(), ids[2]);
    // Locate moves the list's own position as well. That one counts from 0, so it is 2 where RecNo
    // is 3.
    EXPECT_EQ(list->CurrentIndex(), 2);
    // Several names are parted by semicolons, with the values in the same order. All must match:
    // the same name with Kod 3 finds nothing below.
    EXPECT_TRUE(ds.Locate(QStringLiteral("Name;Kod"), QVariantList{QStringLiteral("Помещение 2"), 2}));
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(ds.Locate(QStringLiteral("Name;Kod"), QVariantList{QStringLiteral("Помещение 2"), 3}));
    EXPECT_FALSE(ds.Locate(QStringLiteral("ID"), 5));
    // Neither failed search has moved the dataset from record 2.
    EXPECT_EQ(ds.RecNo(), 2);
    // Bookmarks are rows.
    const int mark = ds.Bookmark();
    ds.First();
    ds.GotoBookmark(mark);
    EXPECT_EQ(current()->GetID(), ids[1]);
    // Bookmarks count from 0, so with three records 2 is the last valid one.
    EXPECT_FALSE(ds.BookmarkValid(3));
    EXPECT_EQ(TDataSet::CompareBookmarks(0, 2), -1);
    // A negative bookmark marks no row, and comparing it gives 0 instead of an order.
    EXPECT_EQ(TDataSet::CompareBookmarks(-1, 2), 0);
}

// The model must report each change of the dataset as the matching row signal, since views keep
// selection and scroll position through those but lose them on a reset.
TEST_F(ListDataset, ModelFollowsTheDatasetRowByRow)
{
    ds.Open();
    TDataSetModel model(&ds);
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), ds.FieldCount());
    const int name = model.ColumnOfField(QStringLiteral("Name"));
    const int dat = model.ColumnOfField(QStringLiteral("Dat"));
    const int id = model.ColumnOfField(QStringLiteral("ID"));
    EXPECT_EQ(model.headerData(dat, Qt::Horizontal, DataRole::FieldType).toInt(), int(FieldType::Date));
    EXPECT_EQ(model.headerData(name, Qt::Horizontal, DataRole::FieldSize).toInt(), 250);
    EXPECT_TRUE(model.headerData(id, Qt::Horizontal, DataRole::FieldReadOnly).toBool());
    EXPECT_FALSE(model.flags(model.index(0, id)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, name)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.data(model.index(1, dat)).isValid());
    EXPECT_EQ(model.data(model.index(0, dat)), QVariant(QDate(2024, 3, 1)));
    EXPECT_EQ(model.data(model.index(2, name)), QVariant(QStringLiteral("Помещение 3")));
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));

    // The spies collect from here to the end of the test. Their counts therefore add up over the
    // steps: removed holds one entry after the revert and two after the delete.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    // Editing a cell edits the record; leaving the row posts it.
    ASSERT_TRUE(model.setData(model.index(1, name), QStringLiteral("Из таблицы")));
    EXPECT_EQ(ds.State(), TDataSetState::Edit);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(model.setData(model.index(1, id), 7));
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().at(0).toModelIndex().row(), 1);
    model.submit();
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    session->Commit();
    EXPECT_EQ(storedName(ids[1]), QVariant(QStringLiteral("Из таблицы")));

    // An item changed elsewhere (a dialog over the object) shows at once.
    changed.clear();
    // The write goes straight to the object, past dataset and model, and must still give exactly
    // one dataChanged for its row.
    list->Items(2)->setProperty("Name", QStringLiteral("Снаружи"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 2);
    EXPECT_EQ(model.data(model.index(2, name)), QVariant(QStringLiteral("Снаружи")));

    ds.Insert();
    ASSERT_EQ(inserted.size(), 1);
    // Argument 1 of rowsInserted is the first new row; 3, counted from 0, is the fourth row.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 3);
    EXPECT_EQ(model.rowCount(), 4);
    // An unsaved record has no identifier to serve as key, so it gets a text key marked with "@";
    // saved rows use the number.
    EXPECT_TRUE(model.data(model.index(3, 0), DataRole::RowKey).toString().startsWith(QLatin1Char('@')));
    model.revert();
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 3);

    // The key stays with its record when the rows before it go.
    EXPECT_EQ(model.data(model.index(1, 0), DataRole::RowKey), QVariant(qint64(ids[1])));
    ds.First();
    ds.Delete();
    EXPECT_EQ(removed.size(), 2);
    EXPECT_EQ(model.rowCount(), 2);
    // The record that was row 1 is now row 0 and has kept its key.
    EXPECT_EQ(model.data(model.index(0, 0), DataRole::RowKey), QVariant(qint64(ids[1])));
    EXPECT_EQ(resets.size(), 0);

    // A list freed under the dataset closes it; the model empties.
    list.reset();
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}

} // namespace
