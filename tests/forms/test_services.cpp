// The services other parts ask of the form framework: drop-down lists from a
// reference book, the lookup queries, and choosing a record from a book.
#include "form_base_dbgrid.h"
#include "form_binder.h"
#include "form_services_ui.h"
#include "forms_fixture.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "qdl_controls.h"
#include <QSqlQuery>
#include <memory>

namespace {

// A list window that serves as a chooser: it answers the first record of
// its request's filter (of its mode value's name when one is given), as a
// user's choice would.
class TFormTItemBook : public TFormBaseList
{
    Q_OBJECT
    VELTRA_FORM(TFormTItemBook)
public:
    TFormTItemBook(QWidget *AOwner, const QString &Section) : TFormBaseList(AOwner, Section) {}
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
    static bool ShowChooser(TChooseRequest &Request)
    {
        LastRequest = Request;
        const QString name = Request.ModeValue.toString();
        std::unique_ptr<TPDList> l(name.isEmpty() ? TPDList::CreateWhere(nullptr, MainSession(), GetPDClass(), Request.Filter)
                                                  : TFormTItemBook(nullptr, TempForCaption).CreateListByValue(0, name));
        if (l->Count() == 0)
            return false;
        Request.Value = l->Items(0)->GetID();
        return true;
    }
    // Import lookups find records by name.
    TPDList *CreateListByValue(int ListMode, const QVariant &Value) override
    {
        return TPDList::CreateWhere(nullptr, GetSession(), GetPDClass(),
                                    QStringLiteral("name = '%1'").arg(Value.toString().replace(QLatin1Char('\''), QStringLiteral("''"))));
    }
    inline static TChooseRequest LastRequest;
};

class ServicesTest : public FormsTest
{
protected:
    static void SetUpTestSuite()
    {
        FormsTest::SetUpTestSuite();
        RegisterFormClass(TFormClassOf<TFormTItemBook>(), QStringLiteral("Записи"));
        for (auto [name, kod] : {std::pair{"Ива", 201}, {"Дуб", 202}, {"Ива", 203}, {"Клён", 204}})
            ids.append(formsfx::addItem(QString::fromUtf8(name), kod));
        // A record without a name is left out of the lists.
        std::unique_ptr<TSDSession> s(formsfx::connect());
        const QString key = s->GetDMObject(&TpdFormTItem::staticMetaObject)->KeyField();
        s->ExecSQL(s->CreateQuery(), QStringLiteral("insert into FORMT_ITEM (%1, kod) values (%2, 205)").arg(key).arg(ids.last() + 1000),
                   nullptr, nullptr);
        s->Commit();
    }
    inline static QList<TObjectID> ids;
    const QString filter = QStringLiteral("a.kod between 201 and 205");
};

} // namespace

TEST_F(ServicesTest, RefBookListGivesDistinctNamesWithTheirLastIdentifier)
{
    const QString key = MainSession()->GetDMObject(&TpdFormTItem::staticMetaObject)->KeyField();
    EXPECT_EQ(RefBookListSQL(MainSession(), QStringLiteral("TpdFormTItem"), QStringLiteral("a.name"), filter),
              QStringLiteral("select MAX(ID) ID, name from ( select %1 ID, a.name Name  from FORMT_ITEM a  where %2 ) "
                             "group by name order by name ")
                  .arg(key, filter));
    QStringList idList{QStringLiteral("stale")}, names{QStringLiteral("stale")};
    FillListFromRefBook(MainSession(), QStringLiteral("TpdFormTItem"), QStringLiteral("a.name"), filter, idList, names);
    EXPECT_EQ(names, QStringList({QStringLiteral("Дуб"), QStringLiteral("Ива"), QStringLiteral("Клён")}));
    // The names are the list's own; the identifiers are appended to what the caller keeps.
    EXPECT_EQ(idList, QStringList({QStringLiteral("stale"), QString::number(ids[1]), QString::number(ids[2]),
                                   QString::number(ids[3])}));
}

TEST_F(ServicesTest, LookupRowsNeedEqualFieldCounts)
{
    EXPECT_EQ(errorOf([] {
                  LookupRowSQL(MainSession(), QStringLiteral("TpdFormTItem"), QStringLiteral("a.name;a.kod"),
                               QStringLiteral("NAME"), QStringLiteral("Имя;Код"), QString());
              }),
              QStringLiteral("Количество полей не совпадает"));
    const QString sql = LookupRowSQL(MainSession(), QStringLiteral("TpdFormTItem"), QStringLiteral("a.name;a.kod"),
                                     QStringLiteral("NAME;KOD"), QStringLiteral("Имя;Код"), filter);
    QStringList rows;
    ForEachRefBookRow(MainSession(), QStringLiteral("TpdFormTItem"), sql,
                      [&](const QSqlQuery &q) { rows.append(q.value(1).toString() + q.value(2).toString()); });
    // Firebird puts the record without a name first.
    EXPECT_EQ(rows, QStringList({QStringLiteral("205"), QStringLiteral("Дуб202"), QStringLiteral("Ива201"),
                                 QStringLiteral("Ива203"), QStringLiteral("Клён204")}));
    // The own list of a lookup editor: the key and the fields, by the second column.
    TqdlDBLookupEdit edit;
    edit.SelectPDClass = QStringLiteral("TpdFormTItem");
    edit.SelectFieldList = QStringLiteral("a.name");
    edit.SelectFilter = QStringLiteral("a.kod between 201 and 204");
    edit.ReloadList();
    ASSERT_EQ(edit.List().rowCount(), 4);
    EXPECT_EQ(edit.List().value(0, 0).toLongLong(), ids[1]);
    EXPECT_EQ(edit.Combo()->itemText(3), QStringLiteral("Клён"));
}

// A row the database fails to deliver raises instead of cutting the list short.
TEST_F(ServicesTest, RefBookRowThatFailsToArriveRaises)
{
    const QString sql = QStringLiteral("select a.kod, cast(iif(a.kod = 203, 'x', a.kod) as integer) from FORMT_ITEM a "
                                       "where a.kod between 201 and 204 order by a.kod");
    QStringList rows;
    const QString error = errorOf([&] {
        ForEachRefBookRow(MainSession(), QStringLiteral("TpdFormTItem"), sql,
                          [&](const QSqlQuery &q) { rows.append(q.value(0).toString()); });
    });
    EXPECT_TRUE(error.contains(QStringLiteral("conversion error"))) << error.toStdString();
    EXPECT_EQ(rows, QStringList({QStringLiteral("201"), QStringLiteral("202")}));
    MainSession()->Rollback();
}

TEST_F(ServicesTest, ChoosingIntoAFieldGoesThroughTheBooksWindow)
{
    EXPECT_EQ(errorOf([] {
                  QVariant v;
                  ChooseFromRefBook(QStringLiteral("ID"), v, 6999);
              }),
              QStringLiteral("Не доступен справочник № 6999"));
    TpdFormTItem record(MainSession());
    TFormBinder binder;
    binder.SetObject(&record);
    binder.SetEditing(true);
    EXPECT_EQ(errorOf([&] {
                  ChooseRefBookToField(&binder, 6999, QStringLiteral("GroupID"), QString(), 0, QString(), QString(), false);
              }),
              QStringLiteral("Недоступен справочник №6999"));
    formsfx::addNode(QStringLiteral("Записи"), 6998, QStringLiteral("TFormTItemBook"));
    record.SetGroupID(ids[0]);
    record.SetInfo(QStringLiteral("Дуб"));
    ASSERT_TRUE(ChooseRefBookToField(&binder, 6998, QStringLiteral("GroupID"), QString(), 2, QStringLiteral("Info"),
                                     QStringLiteral("Выбор"), true));
    EXPECT_EQ(TFormTItemBook::LastRequest.Value.toLongLong(), ids[0]) << "the field's value preselected";
    EXPECT_EQ(TFormTItemBook::LastRequest.ListMode, 2);
    EXPECT_EQ(TFormTItemBook::LastRequest.ModeValue, QVariant(QStringLiteral("Дуб"))) << "the mode field's value";
    EXPECT_EQ(TFormTItemBook::LastRequest.Caption, QStringLiteral("Выбор"));
    EXPECT_TRUE(TFormTItemBook::LastRequest.ReadOnly);
    ASSERT_TRUE(TFormTItemBook::LastRequest.Tree);
    EXPECT_EQ(TFormTItemBook::LastRequest.Tree->Num(), 6998);
    EXPECT_EQ(record.GroupID(), ids[1]);
    // Import lookups: one match is its identifier, none gives the default.
    EXPECT_EQ(GetRefBookID(6998, 0, QStringLiteral("Клён"), -5, QVariant(), QString(), false), ids[3]);
    EXPECT_EQ(GetRefBookID(6998, 0, QStringLiteral("Омега"), -5, QVariant(), QString(), false), -5);
    EXPECT_EQ(GetRefBookID(6998, 0, QString(), -5, QVariant(), QString(), false), 0);
    // Several matches: the user chooses among them in the book's window, in
    // the list of the value.
    const TObjectID gamma = GetRefBookID(6998, 0, QStringLiteral("Ива"), -5, QVariant(), QString(), false);
    EXPECT_TRUE(gamma == ids[0] || gamma == ids[2]);
    EXPECT_EQ(TFormTItemBook::LastRequest.ModeValue, QVariant(QStringLiteral("Ива")));
    EXPECT_TRUE(TFormTItemBook::LastRequest.AutoCommit);
}

#include "test_services.moc"
