// Descriptions of registered domain classes: properties first, with their
// columns, then the fields a dataset adds, with values and grid captions.
#include "books_fixture.h"
#include "fw_pd_list_dataset.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_veltra_info.h"

namespace {

// Checks the list of entries that describes a domain class. The class alone gives its properties
// with type, column and referred table; an open dataset adds the record's values and the fields
// that are no properties, and the grid columns add captions and bands. An entry's identifier is
// its position in the list, and the tests use that to check the order.
class ClassInfo : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                      &TpdCity::staticMetaObject, &TpdOrg::staticMetaObject, &TpdPdr::staticMetaObject, &TpdPost::staticMetaObject, &TpdPeople::staticMetaObject,
                      &TpdEmployes::staticMetaObject});
    }

    // Returns the first entry with exactly this name, or null. The pointer is the list's own item,
    // so it must not be used after the list is gone.
    static TpdVeltraInfo *entry(TpdVeltraInfoList *l, const QString &name)
    {
        for (int i = 0; i < l->Count(); ++i)
            if (l->Items(i)->Name == name)
                return l->Items(i);
        return nullptr;
    }
};

TEST_F(ClassInfo, PropertiesWithTheirColumnsInDeclarationOrder)
{
    std::unique_ptr<TpdVeltraInfoList> l(
        TpdVeltraInfoList::CreateByPDClass(session, FindPDClass(QStringLiteral("TpdPdr"))));
    ASSERT_GT(l->Count(), 5);
    EXPECT_EQ(l->Items(0)->Name, QStringLiteral("ID"));
    EXPECT_EQ(l->Items(0)->PropType, QStringLiteral("TObjectID"));
    for (int i = 0; i < l->Count(); ++i)
        EXPECT_EQ(l->Items(i)->GetID(), i);
    // An empty info means that the text is not compared; an empty column or table is a real
    // expectation.
    struct Case
    {
        const char *name, *type, *info, *column, *table;
        bool object;
    };
    // Num has a column but no table, while OrgId names org: the table is the one referred to, not
    // the one the property is stored in. Org, the object side of the pair, has neither, and
    // ConditionName shows a plain property without a column.
    const Case cases[] = {
        {"Num", "Integer", "Номер", "num", "", false},
        {"Name", "String", "Название", "name", "", false},
        {"ConditionID", "TObjectID", "", "condition_id", "flow_condition", false},
        {"Condition", "TpdCondition", "", "", "", true},
        {"LinkID", "TObjectID", "", "link_id", "pdr", false},
        {"OrgId", "TObjectID", "", "org_id", "org", false},
        {"Org", "TpdOrg", "", "", "", true},
        {"ConditionName", "String", "", "", "", false},
    };
    for (const Case &c : cases) {
        TpdVeltraInfo *e = entry(l.get(), QString::fromLatin1(c.name));
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->PropType, QString::fromLatin1(c.type)) << c.name;
        if (*c.info) {
            EXPECT_EQ(e->Info, QString::fromUtf8(c.info)) << c.name;
        }
        // Lowered first, so the letter case used in the mapping does not matter.
        EXPECT_EQ(e->DBName.toLower(), QString::fromLatin1(c.column)) << c.name;
        EXPECT_EQ(e->DBTableName.toLower(), QString::fromLatin1(c.table)) << c.name;
        EXPECT_EQ(e->PropClass, c.object) << c.name;
        EXPECT_FALSE(e->IsDataset);
        EXPECT_FALSE(e->GetModified());
    }
    // Identifiers equal positions, as checked above, so the smaller one stands earlier in the
    // list.
    EXPECT_LT(entry(l.get(), QStringLiteral("Kod"))->GetID(), entry(l.get(), QStringLiteral("Num"))->GetID())
        << "the base's properties first";

    // A hand-written mapper maps no property to a column.
    std::unique_ptr<TpdVeltraInfoList> members(
        TpdVeltraInfoList::CreateByPDClass(session, FindPDClass(QStringLiteral("TpdUserGroupMember"))));
    ASSERT_TRUE(entry(members.get(), QStringLiteral("GroupID")));
    EXPECT_EQ(entry(members.get(), QStringLiteral("GroupID"))->DBName, QString());
    // A null class makes an empty list and no error.
    std::unique_ptr<TpdVeltraInfoList> none(TpdVeltraInfoList::CreateByPDClass(session, nullptr));
    EXPECT_EQ(none->Count(), 0);
}

TEST_F(ClassInfo, DatasetValuesExtraFieldsAndGridCaptions)
{
    exec(QStringLiteral("delete from employes"));
    std::unique_ptr<TpdEmployesList> list(TPDListCreate<TpdEmployesList>::Empty(session));
    TpdEmployes *e = list->New();
    e->SetTabNum(QStringLiteral("77"));
    e->People()->SetSurname(QStringLiteral("Петров"));
    e->SetDatIn(dt::encodeDate(2023, 9, 1));
    e->Save();

    TPDListDataset ds;
    ds.AddField(QStringLiteral("TabNum"), FieldType::String, 20);
    ds.AddField(QStringLiteral("Name"), FieldType::String, 250);
    // Extra is no property of TpdEmployes, so the description has to add it as a dataset field.
    ds.AddField(QStringLiteral("Extra"), FieldType::String, 20, 0, true);
    ds.SetPDList(list.get());
    ds.Open();
    // Field name, caption, band: the last two come back as GridColumn and GridBand.
    const QList<TVeltraInfoColumn> columns = {{QStringLiteral("TabNum"), QStringLiteral("Таб. №"), QStringLiteral("Сотрудник")},
                                              {QStringLiteral("Extra"), QStringLiteral("Доп."), QString()}};
    std::unique_ptr<TpdVeltraInfoList> l(
        TpdVeltraInfoList::CreateByPDClass(session, &TpdEmployes::staticMetaObject, &ds, columns));

    TpdVeltraInfo *tab = entry(l.get(), QStringLiteral("TabNum"));
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->PropValue, QStringLiteral("77"));
    EXPECT_TRUE(tab->FoundInForm);
    EXPECT_EQ(tab->GridColumn, QStringLiteral("Таб. №"));
    EXPECT_EQ(tab->GridBand, QStringLiteral("Сотрудник"));
    // DatIn is not a field of the dataset, so its value is taken from the record and written as
    // day, month, year.
    EXPECT_EQ(entry(l.get(), QStringLiteral("DatIn"))->PropValue, QStringLiteral("01.09.2023")) << "from the object";
    EXPECT_FALSE(entry(l.get(), QStringLiteral("DatIn"))->FoundInForm);
    EXPECT_EQ(entry(l.get(), QStringLiteral("People"))->PropValue, QString()) << "objects get no value";
    TpdVeltraInfo *extra = entry(l.get(), QStringLiteral("Extra"));
    ASSERT_TRUE(extra);
    EXPECT_TRUE(extra->IsDataset);
    // entry() returns the first match, so getting the last item proves that the name occurs once.
    EXPECT_EQ(extra, l->Items(l->Count() - 1)) << "after every property, once";
    EXPECT_EQ(extra->GetID(), l->Count() - 1);
    EXPECT_EQ(extra->GridColumn, QStringLiteral("Доп."));

    // An empty dataset adds nothing but the captions.
    std::unique_ptr<TpdEmployesList> empty(TPDListCreate<TpdEmployesList>::Empty(session));
    // The list is exchanged while the dataset is closed, and opening it again takes up the new
    // one.
    ds.Close();
    ds.SetPDList(empty.get());
    ds.Open();
    std::unique_ptr<TpdVeltraInfoList> bare(
        TpdVeltraInfoList::CreateByPDClass(session, &TpdEmployes::staticMetaObject, &ds, columns));
    // The caption for Extra is still passed, but without a record no entry is made for it; TabNum
    // is a property and keeps its caption with an empty value.
    EXPECT_FALSE(entry(bare.get(), QStringLiteral("Extra")));
    EXPECT_EQ(entry(bare.get(), QStringLiteral("TabNum"))->PropValue, QString());
    EXPECT_EQ(entry(bare.get(), QStringLiteral("TabNum"))->GridColumn, QStringLiteral("Таб. №"));
}

} // namespace
