// Statement texts of the mappers and of the three session kinds, over a
// recording driver (nothing runs).
#include "sql_fixture.h"
#include "sql_recording_driver.h"
#include <gtest/gtest.h>

namespace {

// Connects a session of the kind that Factory makes to a driver that writes statements down in a
// log. A test runs calls on the session and then compares the recorded texts and bound values. The
// log is declared before the session, so the session is destroyed first.
template <class Factory> struct Recorded
{
    std::shared_ptr<testfx::RecordingLog> log = std::make_shared<testfx::RecordingLog>();
    std::unique_ptr<TSDSession> session;
    Recorded()
    {
        // Registered before the session is made, because tests ask it for mappers by class right
        // after construction.
        sqlfx::registerClasses();
        session.reset(static_cast<TSDSession *>(Factory::Instance()->CreateSession()));
        session->Params = QStringList{QStringLiteral("USER NAME=u"), QStringLiteral("PASSWORD=p"),
                                      QStringLiteral("REMOTE DATABASE=db")};
        // The lambda takes a copy of the shared pointer instead of the Recorded object, so a
        // driver keeps the log alive by itself.
        auto l = log;
        // Set before Connect so that the connection is opened on the recording driver. Connecting
        // can itself be recorded, as the Oracle session shows, which is why tests clear the log
        // before they count statements.
        session->UseDriver([l] { return new testfx::RecordingDriver(l); });
        session->Connect();
    }
};

TEST(SqlTexts, MapperStatementsAndFilters)
{
    Recorded<TSDIBObjectFactory> r;
    auto *item = static_cast<TSQLObject3 *>(r.session->GetDMObject(&TpdSqlTItem::staticMetaObject));
    EXPECT_EQ(item->SelectByIDSQL(), QStringLiteral("SELECT * FROM SQLT_ITEM WHERE ID=:ID"));
    // Texts are compared to the letter, down to the blank after :ID here, which the select and the
    // update don't have.
    EXPECT_EQ(item->DeleteSQL(), QStringLiteral("DELETE FROM SQLT_ITEM WHERE ID=:ID "));
    EXPECT_EQ(item->UpdateSQL(),
              QStringLiteral("UPDATE SQLT_ITEM SET name=:name,kod=:kod,dat=:dat,moment=:moment,summa=:summa,flag=:flag,"
                             "org_id=:org_id,lines=:lines,picture=:picture,owner=:owner,changetime=:changetime WHERE ID=:ID"));

    TdmSqlTPlain plain(r.session.get());
    // With no table name of its own, this mapper falls back to its class name less the leading T.
    EXPECT_EQ(plain.TableName(), QStringLiteral("dmSqlTPlain"));

    // Where clauses: appended with "where", or with "and" after an existing one.
    r.log->statements.clear();
    // An empty condition leaves the select as it is, without a dangling "where".
    item->OpenWhere(QString());
    item->OpenWhere(QStringLiteral("A=1"));
    EXPECT_EQ(r.log->texts(), (QStringList{QStringLiteral("SELECT * FROM SQLT_ITEM"),
                                           QStringLiteral("SELECT * FROM SQLT_ITEM where A=1")}));

    // Filter by values: NULL and a zero identifier become "is null"; values are bound.
    r.log->statements.clear();
    // Names and values pair up by position. Name gets a bound parameter, so the quote in A'B needs
    // no escaping; the null for Kod and the 0 for OrgID turn into "is null" and bind nothing.
    item->CreateByFilterValues(QStringLiteral("Name;Kod;OrgID"), QVariantList{QStringLiteral("A'B"), QVariant(), 0});
    ASSERT_EQ(r.log->statements.size(), 1);
    EXPECT_EQ(r.log->statements.at(0).sql,
              QStringLiteral("SELECT * FROM SQLT_ITEM where name=:name and kod is null  and org_id is null "));
    EXPECT_EQ(r.log->statements.at(0).binds.value(QStringLiteral(":name")).toString(), QStringLiteral("A'B"));

    // The joined filter: ANSI outer join on Firebird.
    r.log->statements.clear();
    // OrgID___Name is read in two halves around the three underscores: OrgID is the reference to
    // follow and Name the property to fetch from the table it leads to. The whole name becomes the
    // alias of the result column, and "a" stands for the item table in the condition.
    item->CreateByFilterEx({QStringLiteral("OrgID___Name")}, QStringLiteral("a.kod=1"));
    EXPECT_EQ(r.log->texts().value(0),
              QStringLiteral(" select a.* , SQLT_ORG.name OrgID___Name from SQLT_ITEM a  left outer join SQLT_ORG on "
                             "( a.org_id = SQLT_ORG.ID )  where a.kod=1"));
    try {
        item->CreateByFilterEx({QStringLiteral("OrgID")}, QStringLiteral("1=1"));
        // FAIL() returns from the test, so a call that doesn't throw ends it here and the later
        // checks are not reached.
        FAIL();
    } catch (const EVeltraError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Неверное поле для CreateByFilterEx OrgID"));
    }
    try {
        // This name has the right form, but Kod is a plain column and leads to no other table.
        item->CreateByFilterEx({QStringLiteral("Kod___Name")}, QStringLiteral("1=1"));
        FAIL();
    } catch (const EVeltraError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Неверно заполнен DM параметр Kod для TdmSqlTItem"));
    }
    try {
        // The plain mapper is not a TSQLObject3, and the filter by values is refused for it before
        // anything is sent.
        plain.CreateByFilterValues(QStringLiteral("Name"), 1);
        FAIL();
    } catch (const EVeltraError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("TdmSqlTPlain.InternalCreateByFilterValues используется только для TSQLObject3"));
    }
}

TEST(SqlTexts, WhereIsFoundAtTheStartOfALineToo)
{
    Recorded<TSDIBObjectFactory> r;
    // Returns whatever text the test puts into sql, so OpenWhere can be tried on selects that no
    // mapper would build.
    struct M : TdmSqlTPlain
    {
        using TdmSqlTPlain::TdmSqlTPlain;
        QString sql;
        QString SelectSQL() override { return sql; }
    } m(r.session.get());
    // An existing "where" counts as a word: a line break may stand before or after it, and its
    // case doesn't matter. In "Twhere" it is the tail of a table name, so the condition gets a
    // "where" of its own.
    const QList<QPair<QString, QString>> cases = {
        {QStringLiteral("SELECT * FROM T where B=2"), QStringLiteral("SELECT * FROM T where B=2 and A=1")},
        {QStringLiteral("SELECT * FROM T\r\nwhere B=2"), QStringLiteral("SELECT * FROM T\r\nwhere B=2 and A=1")},
        {QStringLiteral("SELECT * FROM T WHERE\r\nB=2"), QStringLiteral("SELECT * FROM T WHERE\r\nB=2 and A=1")},
        {QStringLiteral("SELECT * FROM Twhere"), QStringLiteral("SELECT * FROM Twhere where A=1")},
    };
    for (const auto &c : cases) {
        r.log->statements.clear();
        m.sql = c.first;
        m.OpenWhere(QStringLiteral("A=1"));
        EXPECT_EQ(r.log->texts().value(0), c.second);
    }
}

TEST(SqlTexts, ParameterSettersAndIdentifierFilters)
{
    Recorded<TSDIBObjectFactory> r;
    TdmSqlTPlain m(r.session.get());
    // A zero identifier is stored as NULL, not as 0. The parameter is then found under ORG_ID, so
    // names are matched without regard to case.
    m.SetParamID(QStringLiteral("org_id"), 0);
    EXPECT_TRUE(m.Params().ParamByName(QStringLiteral("ORG_ID"))->IsNull());
    m.SetParamID(QStringLiteral("org_id"), 7);
    EXPECT_EQ(m.FieldAsID(QStringLiteral("org_id")), 7);
    // Trailing blanks are gone when the value is read back: "abc  " comes out as "abc".
    m.SetParamString(QStringLiteral("name"), QStringLiteral("abc  "));
    EXPECT_EQ(m.FieldAsString(QStringLiteral("name")), QStringLiteral("abc"));
    // An unknown name reads as 0 through FieldAsInteger, whereas ParamByName throws for it.
    EXPECT_EQ(m.FieldAsInteger(QStringLiteral("absent")), 0);
    EXPECT_THROW(m.Params().ParamByName(QStringLiteral("absent")), EVeltraError);

    TpdSqlTOrg a, b;
    a.SetID(5);
    b.SetID(9);
    EXPECT_EQ(BuildIDInFilter({&a, &b}, QStringLiteral("org_id")), QStringLiteral(" org_id in ( 5,9 ) "));
    // No objects give an empty text instead of "in ( )", which would not parse. A caller that
    // appends it unchecked therefore selects without any restriction.
    EXPECT_EQ(BuildIDInFilter({}, QStringLiteral("org_id")), QString());
}

TEST(SqlTexts, TakeStatementCutsAtSemicolons)
{
    struct Case
    {
        QString script, statement, rest;
    };
    // The statement loses its semicolon, and both parts come back with their lines ended by CR LF.
    // In the third case the blank line between x and y is dropped. The last case returns an empty
    // statement while "a" is still waiting, so a loop has to test what is left of the script and
    // not the returned text.
    const QList<Case> cases = {
        {QStringLiteral("a;b\r\nc"), QStringLiteral("a\r\n"), QStringLiteral("b\r\nc\r\n")},
        {QStringLiteral("x\r\ny"), QStringLiteral("x\r\ny\r\n"), QString()},
        {QStringLiteral("x\r\n\r\ny;"), QStringLiteral("x\r\ny\r\n"), QString()},
        {QStringLiteral(";a"), QString(), QStringLiteral("a\r\n")},
    };
    for (const Case &c : cases) {
        // A copy, because TakeStatement cuts the statement off the very string it is given.
        QString script = c.script;
        EXPECT_EQ(TakeStatement(script), c.statement) << c.script.toStdString();
        EXPECT_EQ(script, c.rest) << c.script.toStdString();
    }
}

TEST(SqlTexts, SessionKindsBuildTheirOwnStatements)
{
    using Answer = QPair<QStringList, QList<QVariantList>>;
    // Plays the sequences table: a select of fvalue is answered with one row holding 41, anything
    // else with no row.
    auto counterRow = [](const QString &sql) {
        return sql.startsWith(QLatin1String("select fvalue")) ? Answer{{QStringLiteral("FVALUE")}, {{qint64(41)}}} : Answer{};
    };
    const TDateTime moment = dt::encodeDate(2024, 3, 5) + dt::encodeTime(10, 7, 9);

    Recorded<TSDOraObjectFactory> ora;
    // Sent by Connect itself, before the test has asked for anything.
    EXPECT_EQ(ora.log->texts().value(0), QStringLiteral("alter session set nls_date_format='DD.MM.YYYY'"));
    ora.log->answer = counterRow;
    ora.log->statements.clear();
    // The counter is 41, so a step of 1000 returns 1041, and the same 1041 is written back. The
    // select ends in "for update" to hold the row until then, so two sessions can't take the same
    // numbers.
    EXPECT_EQ(ora.session->IncSequence(QStringLiteral("objectid"), 1000), 1041);
    EXPECT_EQ(ora.log->texts(), (QStringList{QStringLiteral("select fvalue from sequences where Upper(name)=:name for update"),
                                             QStringLiteral("update sequences set fvalue=:fvalue where Upper(name)=:name")}));
    EXPECT_EQ(ora.log->statements.at(1).binds.value(QStringLiteral(":fvalue")).toLongLong(), 1041);
    // The name is bound in upper case to match Upper(name) in the statement.
    EXPECT_EQ(ora.log->statements.at(1).binds.value(QStringLiteral(":name")).toString(), QStringLiteral("OBJECTID"));
    EXPECT_EQ(ora.session->FormatSQLDateTime(moment),
              QStringLiteral("to_date('05.03.2024 10:07:09','DD.MM.YYYY HH24:MI:SS')"));
    // The date alone: the time is cut off, and no quotes are put around it.
    EXPECT_EQ(ora.session->FormatSQLDate(moment), QStringLiteral("05.03.2024"));
    TpdSqlTOrg obj;
    obj.SetID(12);
    ora.log->statements.clear();
    // With no answer set the select finds no row, which LockRecord must report as a missing record
    // and not as a locked one.
    ora.log->answer = {};
    EXPECT_EQ(ora.session->LockRecord(QStringLiteral("ORG"), QStringLiteral("ID"), &obj), lrMissing);
    EXPECT_EQ(ora.log->texts(), QStringList{QStringLiteral("select * from ORG where ID=:id for update nowait")});
    EXPECT_EQ(ora.log->statements.at(0).binds.value(QStringLiteral(":id")).toLongLong(), 12);
    // Oracle joins with "(+)".
    auto *item = static_cast<TSQLObject3 *>(ora.session->GetDMObject(&TpdSqlTItem::staticMetaObject));
    ora.log->statements.clear();
    item->CreateByFilterEx({QStringLiteral("OrgID___Name")}, QStringLiteral("a.kod=1"));
    EXPECT_EQ(ora.log->texts().value(0),
              QStringLiteral(" select a.* , SQLT_ORG.name OrgID___Name from SQLT_ITEM a , SQLT_ORG where 0 = 0  and "
                             "a.org_id = SQLT_ORG.ID(+)  and a.kod=1"));
    // An anonymous block runs whole.
    ora.log->statements.clear();
    std::unique_ptr<QSqlQuery> q(ora.session->CreateQuery());
    // The text holds three semicolons and would be cut into pieces as a script. It starts with
    // "begin" after some blanks, so it goes to the server as one statement.
    ora.session->ExecSQL(q.get(), QStringLiteral("  begin\r\n x := 1;\r\n y := 2;\r\nend;"), nullptr, nullptr);
    // The pointer lets go of the query as it is given back to the session, so it isn't destroyed
    // again at the end of the test.
    ora.session->ReleaseQuery(q.release());
    EXPECT_EQ(ora.log->texts().size(), 1);

    Recorded<TSDMSObjectFactory> ms;
    ms.log->answer = counterRow;
    ms.log->statements.clear();
    // The mode is shared by the whole process and not kept per session, so it is put back to 0
    // right after the call.
    IDAllocation().Mode = 1;
    EXPECT_EQ(ms.session->IncSequence(QStringLiteral("x"), 2), 43);
    IDAllocation().Mode = 0;
    // Here the name is compared as it stands, without Upper, and the select takes no "for update".
    EXPECT_EQ(ms.log->texts(), (QStringList{QStringLiteral("select fvalue from sequences where name=:name"),
                                            QStringLiteral("update sequences set fvalue=:fvalue where name=:name")}));
    EXPECT_EQ(ms.session->FormatSQLDateTime(moment), QStringLiteral("'05.03.2024 10:07:09'"));
    // MS SQL Server gets the ANSI join, not Oracle's "(+)".
    auto *msItem = static_cast<TSQLObject3 *>(ms.session->GetDMObject(&TpdSqlTItem::staticMetaObject));
    ms.log->statements.clear();
    msItem->CreateByFilterEx({QStringLiteral("OrgID___Name")}, QStringLiteral("a.kod=1"));
    EXPECT_TRUE(ms.log->texts().value(0).contains(QLatin1String("left outer join SQLT_ORG on ( a.org_id = SQLT_ORG.ID )")));
    EXPECT_FALSE(ms.log->texts().value(0).contains(QLatin1String("(+)")));

    Recorded<TSDIBObjectFactory> ib;
    ib.log->statements.clear();
    // Firebird advances a counter in one statement that finds the row through the index.
    EXPECT_EQ(ib.session->IncSequence(QStringLiteral("new_one"), 1000), 1000);
    // No answer is set, so the update returns no row. That tells the session that the counter
    // doesn't exist yet, and it inserts one.
    EXPECT_EQ(ib.log->texts(),
              (QStringList{QStringLiteral("update sequences set fvalue=coalesce(fvalue,0)+:step where upper(name)=:name "
                                          "returning fvalue"),
                           QStringLiteral("insert into sequences (id, name, fvalue) values(-1, :name,1)")}));
    EXPECT_EQ(ib.log->statements.at(0).binds.value(QStringLiteral(":step")).toLongLong(), 1000);
    EXPECT_EQ(ib.log->statements.at(0).binds.value(QStringLiteral(":name")).toString(), QStringLiteral("NEW_ONE"));
    // At midnight the time is left out altogether: the literal holds the date and no 00:00:00.
    EXPECT_EQ(ib.session->FormatSQLDateTime(dt::encodeDate(2024, 3, 5)), QStringLiteral("'05.03.2024'"));
    EXPECT_TRUE(item->IsInterBaseSession() == false);
    EXPECT_TRUE(static_cast<TSQLObject3 *>(ib.session->GetDMObject(&TpdSqlTItem::staticMetaObject))->IsInterBaseSession());
}

TEST(SqlTexts, FactoriesFindMappersAndReject)
{
    // No Recorded is made in this test, so the classes have to be registered here.
    sqlfx::registerClasses();
    EXPECT_EQ(TSDOraObjectFactory::Instance()->GetDMClass(&TpdSqlTItem::staticMetaObject), &TdmSqlTItem::staticMetaObject);
    EXPECT_EQ(TSDIBObjectFactory::Instance()->SessionClass(), &TSDIBSession::staticMetaObject);
    EXPECT_THROW(TSDMSObjectFactory::AccessInstance(3), EVeltraError);
}

} // namespace
