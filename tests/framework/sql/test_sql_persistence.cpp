// Mappers and the Firebird session on a real embedded database.
#include "error_of.h"
#include "fb_fixture.h"
#include "fw_sequences.h"
#include "sql_fixture.h"
#include "ui_service.h"
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <tuple>
#include <gtest/gtest.h>

namespace {

// Drives the mappers and the Firebird session against a real embedded database and checks the
// outcome through a second object, a raw connection, the error log or the recorded messages. Each
// test gets a new session on the prepared database, and work it leaves uncommitted is rolled back
// in TearDown. Committed rows outlive their test, so the tests look for names of their own,
// compare counts before and after, or empty the table first. Settings shared by the process, such
// as the identifier allocation, the handlers and the SQL monitor, outlive a session too and have
// to be reset.
class SqlPersistence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The returned path is dropped, so the call stands here only for what it sets up before
        // the session connects.
        sqlfx::logFolder();
        // The allocation settings are reached by reference and shared by the process.
        // SequencesHandOutIdentifiersByMode sets Mode to 1 and 2, and a mode left behind would
        // change how the objects of the next test get their identifiers.
        IDAllocation() = TIDAllocation();
        session.reset(sqlfx::connect<TSDIBObjectFactory>(sqlfx::preparedDatabase()));
    }
    void TearDown() override
    {
        // The session is null if connecting failed in SetUp, and it may be disconnected already,
        // as StatementErrorsAndDisconnectsReachTheSessionHooks leaves it. Only a live one has work
        // to roll back.
        if (session && session->Connected())
            session->Rollback();
        session.reset();
        IDAllocation() = TIDAllocation();
    }
    // The caller owns the object, which is built on the session's raw pointer. It has to be
    // destroyed before TearDown resets the session; locals of a test body are.
    template <class T> std::unique_ptr<T> make() { return std::unique_ptr<T>(new T(session.get())); }
    // Runs one statement on a connection of its own (another user).
    static bool rawExec(const QString &sql)
    {
        // False means the statement was refused, and the error text is dropped. That is enough for
        // callers which expect a refusal, such as the second row for one counter name. No
        // transaction is opened here, so the driver commits a successful statement by itself.
        bool ok;
        {
            QSqlDatabase raw = testfx::openFirebird(sqlfx::preparedDatabase(), QStringLiteral("raw"));
            QSqlQuery q(raw);
            ok = q.exec(sql);
        }
        // Qt requires that no query or database handle still uses a connection when its name is
        // removed. The inner block destroys both first; without it Qt would warn and the queries
        // on the connection would stop working.
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        return ok;
    }

    // Ends the session's data attachment from another connection, as a server restart would.
    void killDataAttachment(TSDSession *s, const QString &path)
    {
        // CURRENT_CONNECTION names the attachment that runs the query, so it must be asked on the
        // session's own data connection and not on the raw one.
        QSqlQuery id(s->DataConnection());
        // A failed ASSERT returns from this helper only, not from the test that called it; the
        // test goes on with the connection still alive.
        ASSERT_TRUE(id.exec(QStringLiteral("select current_connection from rdb$database")) && id.next());
        const qint64 attachment = id.value(0).toLongLong();
        // The cursor is closed while its attachment still exists.
        id.finish();
        {
            QSqlDatabase raw = testfx::openFirebird(path, QStringLiteral("raw-kill"));
            QSqlQuery q(raw);
            // Deleting a row of MON$ATTACHMENTS makes Firebird end that attachment. The session is
            // not told, so it finds out only when its next statement fails.
            ASSERT_TRUE(q.exec(QStringLiteral("delete from mon$attachments where mon$attachment_id=%1").arg(attachment)))
                << q.lastError().text().toStdString();
            q.finish();
            raw.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw-kill"));
    }

    std::unique_ptr<TSDSession> session;
};

QImage testPicture()
{
    // Width and height differ, so a swap of the two would show in the size check. The single odd
    // pixel in the last row shows that the content is kept in place, which a plain blue picture
    // could not.
    QImage img(4, 3, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    img.setPixel(1, 2, qRgba(200, 10, 20, 255));
    return img;
}

TEST_F(SqlPersistence, EveryPropertyKindRoundTrips)
{
    auto org = make<TpdSqlTOrg>();
    org->SetName(QStringLiteral("ООО «Ромашка»"));
    org->Save();
    auto item = make<TpdSqlTItem>();
    // The name column holds 40: one more is refused with the field and its
    // limit, and nothing is written; a name that fills it is kept whole.
    const QString name = QStringLiteral("Помещение 12") + QString(28, QLatin1Char('x'));
    // The name is 12 characters plus 28, which makes 40, and the extra one gives the 41 in the
    // message. In UTF-8 the accepted name takes 49 bytes, as nine letters are Cyrillic, so the
    // limit counts characters and not bytes.
    item->SetName(name + QLatin1Char('x'));
    EXPECT_EQ(errorOf([&] { item->Save(); }),
              QStringLiteral("Слишком длинное значение поля «Name» (Запись (тест)): символов 41, а допустимо не более 40. "
                             "Сократите значение."));
    // The refused object still has no identifier, so the same object can be corrected and saved
    // below.
    EXPECT_EQ(item->GetID(), 0);
    item->SetName(name);
    item->SetKod(77);
    item->SetDat(dt::encodeDate(2024, 3, 5));
    item->SetMoment(dt::encodeDate(2024, 3, 5) + dt::encodeTime(10, 7, 9));
    item->SetSumma(1234.56);
    item->SetFlag(true);
    item->SetOrgID(org->GetID());
    // The empty line in the middle must survive: the list has to come back with three entries, not
    // two.
    item->SetLines({QStringLiteral("первая строка"), QString(), QStringLiteral("третья")});
    item->SetPicture(testPicture());
    item->Save();
    const TObjectID id = item->GetID();
    ASSERT_NE(id, 0);
    // A commit also empties the mapper caches, as CommitAndRollbackEmptyTheMapperCaches checks.
    // What the next object loads therefore comes from the table and not from memory.
    session->Commit();

    auto back = make<TpdSqlTItem>();
    back->Load(id);
    ASSERT_EQ(back->GetID(), id);
    EXPECT_EQ(back->Name(), name);
    EXPECT_EQ(back->Kod(), 77);
    EXPECT_EQ(back->Dat(), dt::encodeDate(2024, 3, 5));
    EXPECT_EQ(dt::dateTimeToStr(back->Moment()), QStringLiteral("05.03.2024 10:07:09"));
    EXPECT_DOUBLE_EQ(back->Summa(), 1234.56);
    EXPECT_TRUE(back->Flag());
    EXPECT_EQ(back->OrgID(), org->GetID());
    EXPECT_EQ(back->Org()->Name(), QStringLiteral("ООО «Ромашка»"));
    EXPECT_EQ(back->Lines(), item->Lines());
    EXPECT_EQ(back->Picture().pixel(1, 2), testPicture().pixel(1, 2));
    EXPECT_EQ(back->Picture().size(), QSize(4, 3));
    // The test sets neither the owner nor the change time; both are filled in on the way to the
    // table.
    EXPECT_EQ(back->GetOwner(), QStringLiteral("tester"));
    EXPECT_NE(back->GetChangeTime(), 0);
    session->Commit();

    // Empty values: a zero identifier is NULL in the table and reads back as 0.
    back->SetOrgID(0);
    back->SetLines({});
    back->SetPicture(QImage());
    back->SetDat(0);
    back->Save();
    session->Commit();
    {
        {
            QSqlDatabase raw = testfx::openFirebird(sqlfx::preparedDatabase(), QStringLiteral("raw"));
            QSqlQuery q(raw);
            // The mapper turns NULL into 0 or an empty value when it reads, so loading the object
            // could not tell NULL from a stored zero or empty text. Only a query past the mapper
            // shows what the columns hold.
            ASSERT_TRUE(q.exec(QStringLiteral("select org_id, dat, lines, picture from SQLT_ITEM where id=%1").arg(id)));
            ASSERT_TRUE(q.next());
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(q.isNull(i)) << i;
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    }
    auto again = make<TpdSqlTItem>();
    again->Load(id);
    EXPECT_EQ(again->OrgID(), 0);
    EXPECT_EQ(again->Dat(), 0);
    EXPECT_TRUE(again->Lines().isEmpty());
    EXPECT_TRUE(again->Picture().isNull());
}

TEST_F(SqlPersistence, IdentifiersAreExact64BitIntegers)
{
    // Above 2^53 a double would lose the last digits.
    const TObjectID big = 9007199254740993LL;
    auto item = make<TpdSqlTItem>();
    item->SetID(big);
    item->SetName(QStringLiteral("big"));
    // The identifier is chosen by hand, so the object goes straight to its mapper. The flag is
    // true for a row not yet in the table; LockRecordSeesOtherUsersChangesAndDeletes passes false
    // for one that is there.
    item->DMObject()->Save(item.get(), true);
    session->Commit();
    auto back = make<TpdSqlTItem>();
    back->Load(big);
    // The value is 2^53 + 1, which no double can hold. A passage through a double anywhere between
    // object, parameter, column and result would bring back 9007199254740992.
    EXPECT_EQ(back->GetID(), big);
    EXPECT_EQ(back->Name(), QStringLiteral("big"));
}

TEST_F(SqlPersistence, ListsFilterByValuesAndJoinReferencedTables)
{
    auto org = make<TpdSqlTOrg>();
    org->SetName(QStringLiteral("Арендодатель"));
    org->Save();
    for (int i = 0; i < 3; ++i) {
        auto item = make<TpdSqlTItem>();
        item->SetName(QStringLiteral("filter-me"));
        item->SetKod(i);
        // Only the row with Kod 0 has no organisation. That gives two rows with one, one without
        // and three in all, the counts expected below.
        item->SetOrgID(i == 0 ? 0 : org->GetID());
        item->Save();
    }
    session->Commit();

    // The property names are separated by semicolons, and the values follow in the same order. The
    // next list gives the names in lower case, so the match ignores case.
    std::unique_ptr<TPDList> withOrg(TPDList::CreateByFilterValues(nullptr, session.get(), &TpdSqlTItem::staticMetaObject,
                                                                    QStringLiteral("Name;OrgID"),
                                                                    QVariantList{QStringLiteral("filter-me"), org->GetID()}));
    EXPECT_EQ(withOrg->Count(), 2);
    // A zero identifier filters with "is null".
    std::unique_ptr<TPDList> noOrg(TPDList::CreateByFilterValues(nullptr, session.get(), &TpdSqlTItem::staticMetaObject,
                                                                  QStringLiteral("name;orgid"),
                                                                  QVariantList{QStringLiteral("filter-me"), 0}));
    ASSERT_EQ(noOrg->Count(), 1);
    EXPECT_EQ(static_cast<TpdSqlTItem *>(noOrg->Items(0))->Kod(), 0);
    // Single value without a list.
    std::unique_ptr<TPDList> byName(TPDList::CreateByFilterValues(nullptr, session.get(), &TpdSqlTItem::staticMetaObject,
                                                                   QStringLiteral("Name"), QStringLiteral("filter-me")));
    EXPECT_EQ(byName->Count(), 3);

    auto *mapper = static_cast<TSQLObject3 *>(session->GetDMObject(&TpdSqlTItem::staticMetaObject));
    EXPECT_THROW(mapper->CreateByFilterValues(QStringLiteral("Nope"), 1), EVeltraError);
    try {
        // The call is made again because EXPECT_THROW does not hand over the exception, and here
        // its text matters. That it throws at all is settled by the line above.
        mapper->CreateByFilterValues(QStringLiteral("Nope"), 1);
    } catch (const EVeltraError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("TdmSqlTItem.InternalCreateByFilterValues. Параметр для property Nope не найден!"));
    }

    // Three underscores join the reference property to a property of the object it points to, and
    // the result column bears the same name. The mapper's own table goes by the alias a in the
    // condition. The same path written with a dot is refused below.
    mapper->CreateByFilterEx({QStringLiteral("OrgID___Name")}, QStringLiteral("a.name='filter-me' order by a.kod"));
    QSqlQuery *ds = mapper->DataSet();
    QStringList names;
    // The query already stands on its first row here, so the loop tests the position before it
    // moves. Calling next() first would lose a row.
    while (ds->isValid()) {
        names << ds->value(QStringLiteral("OrgID___Name")).toString();
        ds->next();
    }
    // The row with Kod 0 comes first and has an empty name: a row without a reference stays in the
    // result instead of being dropped by the join.
    EXPECT_EQ(names, (QStringList{QString(), QStringLiteral("Арендодатель"), QStringLiteral("Арендодатель")}));
    EXPECT_THROW(mapper->CreateByFilterEx({QStringLiteral("OrgID.Name")}, QStringLiteral("1=1")), EVeltraError);
}

TEST_F(SqlPersistence, ColumnPositionsAreLookedUpAgainForEachResult)
{
    auto item = make<TpdSqlTItem>();
    item->SetName(QStringLiteral("positions"));
    item->SetKod(5);
    item->Save();
    auto *mapper = static_cast<TSQLObject3 *>(session->GetDMObject(&TpdSqlTItem::staticMetaObject));
    auto read = [&](const QString &sql) {
        mapper->OpenSQL(sql, QStringLiteral("test"));
        auto o = make<TpdSqlTItem>();
        EXPECT_TRUE(mapper->Fetch(o.get()));
        // The condition is on the identifier, so there is one row and this second Fetch meets the
        // end of the result. The object must still hold what the first call read.
        mapper->Fetch(o.get());
        return std::make_pair(o->Name(), o->Kod());
    };
    const QString where = QStringLiteral(" from SQLT_ITEM where id=%1").arg(item->GetID());
    EXPECT_EQ(read(QStringLiteral("select id, name, kod") + where), std::make_pair(QStringLiteral("positions"), 5));
    // The two texts differ only in the order of name and kod. Column positions kept from the first
    // result would put the number into the name.
    EXPECT_EQ(read(QStringLiteral("select id, kod, name") + where), std::make_pair(QStringLiteral("positions"), 5));
}

TEST_F(SqlPersistence, ScriptsRunStatementByStatement)
{
    auto org = make<TpdSqlTOrg>();
    org->SetName(QStringLiteral("a"));
    org->Save();
    const QString id = QString::number(org->GetID());
    std::unique_ptr<QSqlQuery> q(session->CreateQuery());
    session->ExecSQL(q.get(), QString(), nullptr, nullptr);  // nothing at all
    // Both pieces run from one text. The owner read back afterwards is x, which only the second
    // update writes, so the script did not stop at the first semicolon.
    session->ExecSQL(q.get(),
                     QStringLiteral("update SQLT_ORG set name='b' where id=%1; update SQLT_ORG set owner='x' where id=%1").arg(id),
                     nullptr, nullptr);
    session->ExecSQL(q.get(), QStringLiteral("select name, owner from SQLT_ORG where id=") + id, nullptr, nullptr);
    // ExecSQL leaves the query on the first row, so a valid position means that a row came back,
    // and its values can be read without next().
    ASSERT_TRUE(q->isValid());
    EXPECT_EQ(q->value(1).toString(), QStringLiteral("x"));

    // One text variable run again and again, changed in place between the
    // runs: each run takes the text for what it is now.
    QString text = QStringLiteral("select name from SQLT_ORG where id=") + id;
    struct Step { QString from, to; bool row; QString name; };
    // Traced through: the select reads b; the text then becomes two updates, which set c and
    // append d and return no row; it becomes the select again and reads cd; the last step runs the
    // same text unchanged. A text mistaken for the previous one would give the wrong name or row
    // state.
    for (const Step &st : {Step{QString(), QString(), true, QStringLiteral("b")},
                           Step{QStringLiteral("select name from SQLT_ORG where"),
                                QStringLiteral("update SQLT_ORG set name='c' where id=") + id +
                                    QStringLiteral("; update SQLT_ORG set name=name||'d' where"),
                                false, QString()},
                           Step{QStringLiteral("update SQLT_ORG set name='c' where id=") + id +
                                    QStringLiteral("; update SQLT_ORG set name=name||'d' where"),
                                QStringLiteral("select name from SQLT_ORG where"), true, QStringLiteral("cd")},
                           Step{QString(), QString(), true, QStringLiteral("cd")}}) {
        // An empty search string matches between all characters, so replace() would spoil the
        // text. An empty from therefore means that the text runs as it is.
        if (!st.from.isEmpty())
            text.replace(st.from, st.to);
        session->ExecSQL(q.get(), text, nullptr, nullptr);
        EXPECT_EQ(q->isValid(), st.row) << text.toStdString();
        if (st.row)
            EXPECT_EQ(q->value(0).toString(), st.name);
    }
    for (const QString &blank : {QString(), QStringLiteral(""), QStringLiteral("  ")})
        session->ExecSQL(q.get(), blank, nullptr, nullptr);  // nothing, whatever ran before
    // The session takes the query back, so the unique_ptr has to let go of it or it would delete
    // it as well. Until this point the pointer covers a test that ends early.
    session->ReleaseQuery(q.release());
}

TEST_F(SqlPersistence, PlaceholdersBindByNameWhateverTheParametersOrder)
{
    // One text run with parameter sets in different orders and letter cases:
    // each run binds its own values, and a placeholder no parameter names is NULL.
    const QString sql = QStringLiteral("select cast(:A as integer), cast(:name as varchar(10)), cast(:Other as integer) "
                                       "from rdb$database");
    TSQLParams first, second;
    first.Add(QStringLiteral("a"))->Value = 1;
    first.Add(QStringLiteral("NAME"))->Value = QStringLiteral("x");
    first.Items(0)->DataType = ftInteger;
    first.Items(1)->DataType = ftString;
    second.Add(QStringLiteral("Name"))->Value = QStringLiteral("y");
    second.Add(QStringLiteral("other"))->Value = 7;
    second.Add(QStringLiteral("A"))->Value = 2;
    second.Items(0)->DataType = ftString;
    second.Items(1)->DataType = ftInteger;
    second.Items(2)->DataType = ftInteger;
    // Two sets named exactly as the placeholders, by the same strings, in
    // other orders: the parameter at the place the last run found is another one.
    const QString a = QStringLiteral("A"), name = QStringLiteral("name"), otherName = QStringLiteral("Other");
    TSQLParams third, fourth;
    // The third set runs A, name, Other and the fourth Other, name, A. Placeholder A is thus at
    // index 0 in one and at index 2 in the other, while name stays at index 1.
    for (auto [set, n, v] : {std::tuple{&third, a, QVariant(3)}, std::tuple{&third, name, QVariant(QStringLiteral("z"))},
                             std::tuple{&third, otherName, QVariant(8)}, std::tuple{&fourth, otherName, QVariant(9)},
                             std::tuple{&fourth, name, QVariant(QStringLiteral("w"))}, std::tuple{&fourth, a, QVariant(4)}}) {
        TSQLParam *p = set->Add(n);
        p->Value = v;
        p->DataType = v.typeId() == QMetaType::QString ? ftString : ftInteger;
    }
    std::unique_ptr<QSqlQuery> q(session->CreateQuery());
    struct Row { const TSQLParams *params; QVariant a, name, other; };
    // The sets alternate so that a position remembered from the last run is often the wrong one.
    // After the third set, A would be looked for at index 0, where the fourth set holds Other, and
    // would bind 9 instead of 4. Coming back to the first set, Other must be NULL again and not
    // the 8 or 7 of the run before.
    for (const Row &r : {Row{&first, 1, QStringLiteral("x"), QVariant()}, Row{&second, 2, QStringLiteral("y"), 7},
                         Row{&first, 1, QStringLiteral("x"), QVariant()}, Row{&third, 3, QStringLiteral("z"), 8},
                         Row{&fourth, 4, QStringLiteral("w"), 9}, Row{&third, 3, QStringLiteral("z"), 8},
                         Row{&first, 1, QStringLiteral("x"), QVariant()}, Row{&fourth, 4, QStringLiteral("w"), 9}}) {
        session->ExecSQL(q.get(), sql, r.params, nullptr);
        ASSERT_TRUE(q->isValid());
        EXPECT_EQ(q->value(0).toInt(), r.a.toInt());
        EXPECT_EQ(q->value(1).toString(), r.name.toString());
        EXPECT_EQ(q->value(2).isNull(), r.other.isNull());
        EXPECT_EQ(q->value(2).toInt(), r.other.toInt());
    }
    session->ReleaseQuery(q.release());
}

TEST_F(SqlPersistence, ANameUsedTwiceOrQuotedBindsAtEachOfItsPlacesAsTheTextOnTheQueryChanges)
{
    // Values go to the statement's positions, as the driver numbered them
    // when each text was prepared: one query takes turns between two texts
    // whose placeholders stand in other orders and places.
    const QString twice = QStringLiteral("select cast(:A as integer) * 10 + cast(:A as integer), ':B', "
                                         "cast(:B as integer) from rdb$database");
    const QString swapped = QStringLiteral("select cast(:B as integer), cast(:A as integer), "
                                           "cast(:B as integer) - cast(:A as integer) from rdb$database");
    std::unique_ptr<QSqlQuery> q(session->CreateQuery());
    // In round 2, A is 2 and B is 200. The first text gives 2 * 10 + 2 = 22, the literal and 200;
    // the second gives 200, 2 and 200 - 2 = 198. Values that change with the round reveal one left
    // over from an earlier run.
    for (int round = 1; round <= 3; ++round) {
        TSQLParams params;
        for (auto [n, v] : {std::pair{QStringLiteral("A"), round}, std::pair{QStringLiteral("B"), 100 * round}}) {
            TSQLParam *p = params.Add(n);
            p->Value = v;
            p->DataType = ftInteger;
        }
        session->ExecSQL(q.get(), twice, &params, nullptr);
        ASSERT_TRUE(q->isValid());
        EXPECT_EQ(q->value(0).toInt(), 11 * round);
        // Inside quotes the colon is plain text. Counting it as a placeholder would shift the
        // positions of those after it and bind B in the wrong place.
        EXPECT_EQ(q->value(1).toString(), QStringLiteral(":B"));
        EXPECT_EQ(q->value(2).toInt(), 100 * round);
        session->ExecSQL(q.get(), swapped, &params, nullptr);
        ASSERT_TRUE(q->isValid());
        EXPECT_EQ(q->value(0).toInt(), 100 * round);
        EXPECT_EQ(q->value(1).toInt(), round);
        EXPECT_EQ(q->value(2).toInt(), 99 * round);
    }
    session->ReleaseQuery(q.release());
}

TEST_F(SqlPersistence, FailedStatementIsLoggedAndRaisedWithoutLosingTheTransaction)
{
    const QString log = sqlfx::logFolder() + QStringLiteral("/errors.log");
    // The log is read by line number below, so it must hold nothing but the entry of this failure.
    QFile::remove(log);
    // A second parameter that ends in PASSWORD, to check that the log hides more than the plain
    // name.
    session->Params << QStringLiteral("SERVER PASSWORD=secret2");
    auto org = make<TpdSqlTOrg>();
    org->SetName(QStringLiteral("unsaved before the failure"));
    org->Save();
    ScriptedUi ui;
    std::unique_ptr<QSqlQuery> q(session->CreateQuery());
    try {
        // The first piece is valid and the second fails, so the log can show which of them it
        // quotes.
        session->ExecSQL(q.get(), QStringLiteral("update SQLT_ORG set name='a' where id=1;\r\nupdate NO_SUCH_TABLE set x=1"),
                         nullptr, nullptr);
        FAIL() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.code(), -204);  // table unknown
        EXPECT_TRUE(e.serverMessage().contains(QLatin1String("NO_SUCH_TABLE"))) << e.serverMessage().toStdString();
    }
    session->ReleaseQuery(q.release());
    const QString text = sqlfx::readFile(log);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // The checks below index the list directly, which is out of bounds on a short log, so the test
    // stops here if the entry is incomplete.
    ASSERT_GE(lines.size(), 12);
    // The entry begins with a line break, which makes the first part of the split empty and moves
    // the heading to index 1.
    EXPECT_EQ(lines.at(0), QString());
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("Ошибка произошла: '")));
    EXPECT_EQ(lines.at(2), QStringLiteral("Пользователь: tester"));
    EXPECT_EQ(lines.at(3), QStringLiteral("Параметры сессии:"));
    // Password values are replaced by a star in the parameter list, and the two checks after that
    // make sure that neither value stands anywhere else in the entry.
    EXPECT_TRUE(lines.contains(QStringLiteral("PASSWORD=*")));
    EXPECT_TRUE(lines.contains(QStringLiteral("SERVER PASSWORD=*")));
    EXPECT_FALSE(text.contains(QLatin1String("masterkey")));
    EXPECT_FALSE(text.contains(QLatin1String("secret2")));
    // Only the failing piece of the script.
    const int sqlAt = lines.indexOf(QStringLiteral("SQL строка:"));
    // indexOf gives -1 when the heading is absent, and the offsets from it would then point at
    // unrelated lines.
    ASSERT_GT(sqlAt, 0);
    EXPECT_EQ(lines.at(sqlAt + 1), QStringLiteral("update NO_SUCH_TABLE set x=1"));
    EXPECT_TRUE(lines.at(sqlAt + 3).startsWith(QStringLiteral("Сообщение : ")));
    EXPECT_FALSE(text.contains(QLatin1String("where id=1")));
    // The entry names the user and quotes SQL, so neither the group nor others may read or write
    // the file.
    EXPECT_EQ(QFile::permissions(log) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                         QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // An ordinary failure keeps the connection and the work of the transaction.
    EXPECT_TRUE(ui.records.isEmpty());
    // The row was never committed, so it can be read only while its transaction lives. After a
    // rollback or a reconnect, Load would not find it.
    auto back = make<TpdSqlTOrg>();
    back->Load(org->GetID());
    EXPECT_EQ(back->Name(), QStringLiteral("unsaved before the failure"));
}

TEST_F(SqlPersistence, RowTheDatabaseCannotDeliverRaisesInsteadOfEndingTheResult)
{
    // A column computed from the name: the engine converts it, and fails on
    // the one row whose name is no number, only as that row is fetched.
    const QString path = testfx::TempFirebird::shared().createFresh(QStringLiteral("fetch_errors.fdb"));
    // The test changes the table's structure, so it works in a database of its own and leaves the
    // prepared one as the other tests need it.
    std::unique_ptr<TSDSession> s(sqlfx::connect<TSDIBObjectFactory>(path));
    sqlfx::createTables(s.get());
    QList<TObjectID> ids;
    for (const QString &name : {QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("тридцать"),
                                QStringLiteral("40"), QStringLiteral("50")}) {
        TpdSqlTOrg o(s.get());
        o.SetName(name);
        o.Save();
        ids << o.GetID();
    }
    s->Commit();
    // Adding a computed column evaluates nothing, so the statement succeeds although one name is
    // no number. The error waits until a read asks for the column in that row.
    s->ExecDDL(QStringLiteral("alter table SQLT_ORG add NAME_NUMBER computed by (cast(name as integer))"));
    const QString conversion = QStringLiteral("conversion error");

    // A list stops at the bad row, in the middle of the result.
    std::unique_ptr<TPDList> list;
    // If CreateAll throws, reset() is never reached and the list stays null. A list cut short at
    // the bad row would be handed over with 2 entries and look complete.
    const QString listError = errorOf([&] { list.reset(TPDList::CreateAll(nullptr, s.get(), &TpdSqlTOrg::staticMetaObject)); });
    EXPECT_TRUE(listError.contains(conversion)) << listError.toStdString();
    // The streamed text is evaluated only when the check fails, that is when the list exists, so
    // Count() is not called on a null pointer.
    EXPECT_FALSE(list) << "a list of " << list->Count() << " of the 5 rows";

    // A single row read by its key: the error, not "no such row".
    TpdSqlTOrg bad(s.get());
    const QString loadError = errorOf([&] { bad.Load(ids.at(2)); });
    EXPECT_TRUE(loadError.contains(conversion)) << loadError.toStdString();

    // The good rows still read, in the same transaction.
    TpdSqlTOrg good(s.get());
    // A failed fetch must leave the transaction usable: a later row, then a filtered list, are
    // read with no rollback in between.
    good.Load(ids.at(3));
    EXPECT_EQ(good.Name(), QStringLiteral("40"));
    std::unique_ptr<TPDList> some(TPDList::CreateByFilterValues(nullptr, s.get(), &TpdSqlTOrg::staticMetaObject,
                                                                QStringLiteral("Name"), QStringLiteral("50")));
    EXPECT_EQ(some->Count(), 1);
}

TEST_F(SqlPersistence, LostConnectionReconnectsAndTellsThatWorkWasLost)
{
    auto org = make<TpdSqlTOrg>();
    org->SetName(QStringLiteral("lost"));
    org->Save();
    const TObjectID id = org->GetID();
    ScriptedUi ui;
    killDataAttachment(session.get(), sqlfx::preparedDatabase());
    auto other = make<TpdSqlTOrg>();
    // The session reconnects by itself, yet the call still raises. The transaction ended with the
    // old attachment, so carrying on in silence would hide that the saved row is lost.
    EXPECT_THROW(other->Load(id), EDatabaseError);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().at(0).contains(QStringLiteral("Несохранённые изменения утеряны")));
    // Connected again; the uncommitted row is gone.
    EXPECT_TRUE(session->Connected());
    auto again = make<TpdSqlTOrg>();
    // Loading an identifier that is not in the table does not raise; it leaves the object with
    // identifier 0.
    again->Load(id);
    EXPECT_EQ(again->GetID(), 0);
}

TEST_F(SqlPersistence, StatementErrorsAndDisconnectsReachTheSessionHooks)
{
    // The disconnect hooks stay for the process: this one reports while the test runs.
    static QList<TSDSession *> *disconnected = nullptr;
    static bool added = false;
    // The test body may run more than once in a process, for instance when repeated. A second hook
    // would report each disconnect twice.
    if (!added) {
        added = true;
        // The hook reaches the list through the static pointer and not by capturing it. Once the
        // pointer is null again, the hook does nothing in later tests, whereas a captured
        // reference would point at a destroyed local.
        TSDSession::AddDisconnectHook([](TSDSession *s) {
            if (disconnected)
                disconnected->append(s);
        });
    }
    QList<TSDSession *> seenDisconnects;
    disconnected = &seenDisconnects;
    QList<int> codes;
    bool abort = false;
    // The handler captures locals by reference, so it has to be cleared before the test ends.
    TSDSession::SetErrorHandler(TSqlDbKind::InterBase, [&](TSDSession *s, std::exception_ptr e) {
        EXPECT_EQ(s, session.get());
        try {
            // The error arrives as an exception_ptr; it must be thrown again to be caught by its
            // type and asked for its code.
            std::rethrow_exception(e);
        } catch (const EDatabaseError &err) {
            codes << err.code();
        }
        // An exception thrown by the handler takes the place of the database error, so the caller
        // sees EAbort.
        if (abort)
            throw EAbort();
    });
    ScriptedUi ui;
    std::unique_ptr<QSqlQuery> q(session->CreateQuery());
    const QString bad = QStringLiteral("update NO_SUCH_TABLE set x=1");
    EXPECT_THROW(session->ExecSQL(q.get(), bad, nullptr, nullptr), EDatabaseError);
    EXPECT_EQ(codes, QList<int>{-204});
    // The error window shows the error and ends the operation in its place.
    abort = true;
    EXPECT_THROW(session->ExecSQL(q.get(), bad, nullptr, nullptr), EAbort);
    session->ReleaseQuery(q.release());
    codes.clear();
    // A lost connection: the reconnect disconnects, then the error reaches the window.
    abort = false;
    killDataAttachment(session.get(), sqlfx::preparedDatabase());
    auto org = make<TpdSqlTOrg>();
    EXPECT_THROW(org->Load(1), EDatabaseError);
    // The reconnect reports one disconnect, and the error reaches the handler once and not again
    // for the reconnect. The explicit Disconnect below makes it two.
    EXPECT_EQ(seenDisconnects, QList<TSDSession *>{session.get()});
    EXPECT_EQ(codes.size(), 1);
    session->Disconnect();
    EXPECT_EQ(seenDisconnects.size(), 2);
    TSDSession::SetErrorHandler(TSqlDbKind::InterBase, {});
    disconnected = nullptr;
}

TEST_F(SqlPersistence, UnreachableDatabaseStopsTheProgramWithItsName)
{
    ScriptedUi ui;
    int stops = 0;
    // The handler only counts, so the test can go on and see what the caller gets when the program
    // is not actually stopped.
    TSDSession::SetTerminateHandler([&] { ++stops; });
    const QString path = sqlfx::logFolder() + QStringLiteral("/gone.fdb");
    // A copy of its own lets the test end and redirect a connection without touching the database
    // the other tests use.
    QFile::copy(sqlfx::preparedDatabase(), path);
    std::unique_ptr<TSDSession> s(sqlfx::connect<TSDIBObjectFactory>(path));
    killDataAttachment(s.get(), path);
    // The session is already connected to the copy, so the new name counts only when it connects
    // again. The lost attachment forces that, and no database exists at the new path.
    s->Params.replaceInStrings(QRegularExpression(QStringLiteral("^REMOTE DATABASE=.*")),
                               QStringLiteral("REMOTE DATABASE=") + sqlfx::logFolder() + QStringLiteral("/none.fdb"));
    std::unique_ptr<QSqlQuery> q(s->CreateQuery());
    // The dead attachment fails the statement, the reconnect fails on the absent file, the message
    // is shown and the terminate handler is called once. As this handler returns, the database
    // error still reaches the caller.
    EXPECT_THROW(s->ExecSQL(q.get(), QStringLiteral("select * from SQLT_ORG"), nullptr, nullptr), EDatabaseError);
    s->ReleaseQuery(q.release());
    EXPECT_EQ(stops, 1);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages().at(0), QStringLiteral("Нет доступа к базе ") + sqlfx::logFolder() +
                                       QStringLiteral("/none.fdb\r\nРабота с приложением будет прекращена принудительно"));
    // The counting handler refers to a local that is about to go. From here on, an unreachable
    // database ends the test program with code 1.
    TSDSession::SetTerminateHandler([] { std::exit(1); });
}

TEST_F(SqlPersistence, LockRecordSeesOtherUsersChangesAndDeletes)
{
    auto org = make<TpdSqlTOrg>();
    org->SetName(QStringLiteral("lock me"));
    org->Save();
    session->Commit();
    auto mine = make<TpdSqlTOrg>();
    mine->Load(org->GetID());
    session->Commit();
    EXPECT_EQ(mine->Lock(), lrLocked);
    // This frees the row; while it stays locked, the other session could not update it.
    session->Rollback();

    // Another user changes the row and commits.
    {
        std::unique_ptr<TSDSession> other(sqlfx::connect<TSDIBObjectFactory>(sqlfx::preparedDatabase()));
        auto theirs = std::unique_ptr<TpdSqlTOrg>(new TpdSqlTOrg(other.get()));
        theirs->Load(org->GetID());
        theirs->SetChangeTime(0);
        theirs->SetName(QStringLiteral("changed by them"));
        // Change times are counted in days, so 1/86400 is one second. With the time set by hand,
        // the row differs from the loaded one even when both saves happen within the same second.
        theirs->SetChangeTime(mine->GetChangeTime() + 1.0 / 86400);
        theirs->DMObject()->Save(theirs.get(), false);
        other->Commit();
    }
    EXPECT_EQ(mine->Lock(), lrChanged);
    // The transaction ends before the raw connection deletes the row, so the delete cannot run
    // into a lock of this session.
    session->Rollback();

    ASSERT_TRUE(rawExec(QStringLiteral("delete from SQLT_ORG where id=%1").arg(org->GetID())));
    EXPECT_EQ(mine->Lock(), lrMissing);
}

TEST_F(SqlPersistence, TwoSessionsLockAtOnceAndSeeEachOthersCommits)
{
    auto org = make<TpdSqlTOrg>();
    org->SetName(QStringLiteral("shared"));
    org->Save();
    session->Commit();
    std::unique_ptr<TSDSession> other(sqlfx::connect<TSDIBObjectFactory>(sqlfx::preparedDatabase()));
    auto count = [](TSDSession *s) {
        std::unique_ptr<TPDList> l(TPDList::CreateByFilterValues(nullptr, s, &TpdSqlTOrg::staticMetaObject,
                                                                  QStringLiteral("Owner"), QStringLiteral("tester")));
        return l->Count();
    };

    // Another session's open change: the lock check answers "held" (1) at once.
    auto theirs = std::unique_ptr<TpdSqlTOrg>(new TpdSqlTOrg(other.get()));
    theirs->Load(org->GetID());
    theirs->SetName(QStringLiteral("being edited"));
    // Saved but not committed: the update holds the row until the other session ends its
    // transaction.
    theirs->Save();
    auto mine = make<TpdSqlTOrg>();
    mine->Load(org->GetID());
    EXPECT_EQ(mine->Lock(), lrError);
    // Reading does not wait either, and shows the committed version.
    EXPECT_EQ(mine->Name(), QStringLiteral("shared"));
    other->Rollback();
    EXPECT_EQ(mine->Lock(), lrLocked);
    session->Rollback();

    // A commit of the other session is seen by this session's next read,
    // inside the transaction this session already has open.
    const int before = count(session.get());
    auto added = std::unique_ptr<TpdSqlTOrg>(new TpdSqlTOrg(other.get()));
    added->SetName(QStringLiteral("added by them"));
    added->Save();
    // The other session's row is in the table but not committed, so the count must not move yet.
    // It rises by one right after the commit, without a new transaction here.
    EXPECT_EQ(count(session.get()), before);
    other->Commit();
    EXPECT_EQ(count(session.get()), before + 1);

    // New objects saved by both, interleaved in open transactions, never share an identifier.
    QSet<TObjectID> ids;
    for (int i = 0; i < 60; ++i)
        for (TSDSession *s : {session.get(), other.get()}) {
            TpdSqlTOrg o(s);
            o.SetName(QStringLiteral("new %1").arg(i));
            o.Save();
            ids.insert(o.GetID());
        }
    other->Commit();
    session->Commit();
    // 60 rounds with two sessions make 120 saves, and a set keeps a repeated identifier once, so
    // 120 entries mean that none was handed out twice.
    EXPECT_EQ(ids.size(), 120);
    EXPECT_FALSE(ids.contains(0));
    // 121 is the one row added earlier plus the 120 of the loop.
    EXPECT_EQ(count(session.get()), before + 121);
}

TEST_F(SqlPersistence, SequencesHandOutIdentifiersByMode)
{
    EXPECT_EQ(session->IncSequence(QString(), 10), 1);
    // A counter that does not exist yet is stored as 1, while the call returns its step, here 10.
    // The next call adds the step to the stored value: 1 + 10 = 11. It uses capitals and still
    // finds the same counter.
    EXPECT_EQ(session->IncSequence(QStringLiteral("test_counter"), 10), 10);
    EXPECT_EQ(session->IncSequence(QStringLiteral("TEST_COUNTER"), 10), 11);
    // A name is a value, never SQL text.
    const QString odd = QStringLiteral("x' or '1'='1");
    EXPECT_EQ(session->IncSequence(odd, 5), 5);
    EXPECT_EQ(session->IncSequence(odd, 5), 6);
    session->SetSequence(QStringLiteral("test_counter"), 100);
    // The last argument is the value the counter is expected to hold. It holds 100 and not 99, so
    // nothing is taken back and the next call gives 101. The second DecSequence expects 101, which
    // matches, so the counter returns to 100 and 101 is handed out again.
    session->DecSequence(QStringLiteral("test_counter"), 3, 99);  // moved on: left alone
    EXPECT_EQ(session->IncSequence(QStringLiteral("test_counter"), 1), 101);
    session->DecSequence(QStringLiteral("test_counter"), 1, 101);
    EXPECT_EQ(session->IncSequence(QStringLiteral("test_counter"), 1), 101);

    // Two rows for one name are refused by the database.
    EXPECT_FALSE(rawExec(QStringLiteral("insert into sequences (name, fvalue) values ('test_counter', 1)")));

    auto *mapper = static_cast<TSQLObjectBase *>(session->GetDMObject(&TpdSqlTOrg::staticMetaObject));
    IDAllocation().Mode = 1;
    // A new counter row starts at 1 while the first call hands out the step.
    EXPECT_EQ(mapper->GetNextID(), 1000);
    EXPECT_EQ(IDAllocation().Increment, 1000);
    EXPECT_EQ(mapper->GetNextID(), 1001);
    // A step of 0 reads the counter without moving it. The name shows that in mode 1 the table has
    // a counter of its own.
    EXPECT_EQ(session->IncSequence(QStringLiteral("OBJECTID_SQLT_ORG"), 0), 1001);

    IDAllocation().Mode = 2;
    QString asked;
    // Returning false tells the mapper that no value was obtained, and it then raises an error
    // with the sequence name it asked for.
    TSQLObjectBase::SetNextIDScript([&](TSQLObjectBase *, const QString &name, TObjectID &) {
        asked = name;
        return false;
    });
    try {
        mapper->GetNextID();
        FAIL() << "no error";
    } catch (const EVeltraError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Последовательность S_SQLT_ORG не найдена."));
    }
    EXPECT_EQ(asked, QStringLiteral("S_SQLT_ORG"));
    registerSequences(); // the program's script again, for the tests after this one
}

TEST_F(SqlPersistence, ACounterHeldTooLongByAnotherUserIsReportedByName)
{
    EXPECT_EQ(session->IncSequence(QStringLiteral("held_counter"), 1), 1);
    std::unique_ptr<TSDSession> other(sqlfx::connect<TSDIBObjectFactory>(sqlfx::preparedDatabase()));
    std::unique_ptr<QSqlQuery> hold(other->CreateQuery());
    // The transaction is opened first so that the update below stays uncommitted and keeps its
    // hold on the row.
    other->CheckTransaction();
    // Setting the value to itself changes nothing but still locks the row. The name is in capitals
    // because that is how counters are stored, whatever case the caller uses.
    other->ExecSQL(hold.get(), QStringLiteral("update sequences set fvalue=fvalue where name='HELD_COUNTER'"), nullptr,
                   nullptr);
    // The counter waits for the row, tries again, and gives up with a message.
    EXPECT_EQ(errorOf([&] { session->IncSequence(QStringLiteral("held_counter"), 1); }),
              QStringLiteral("Счётчик HELD_COUNTER занят другими пользователями: следующее значение получить не "
                             "удалось. Повторите действие позже."));
    other->Rollback();
    other->ReleaseQuery(hold.release());
    EXPECT_EQ(session->IncSequence(QStringLiteral("held_counter"), 1), 2) << "nothing taken by the failed attempt";
}

// The monitor takes a plain function that cannot capture a test's locals, so the texts are kept in
// a static list. It outlives the test and has to be cleared before use.
struct MonitorLog
{
    static QStringList &texts()
    {
        static QStringList t;
        return t;
    }
    static void proc(QObject *, QObject *, const QString &Text, const QString &, const TSQLParams *, TPDObject *)
    {
        texts() << Text;
    }
};

TEST_F(SqlPersistence, MonitorSeesStatementsTransactionsAndLocks)
{
    MonitorLog::texts().clear();
    QObject owner;
    SetSQLMonitor(&owner, &MonitorLog::proc);
    auto org = make<TpdSqlTOrg>();
    org->SetName(QStringLiteral("watched"));
    org->Save();
    org->Lock();
    session->Commit();
    session->Rollback();
    // The monitor is removed while its owner still exists, and before TearDown rolls back and
    // would add a statement to the list.
    SetSQLMonitor(nullptr, nullptr);
    const QStringList t = MonitorLog::texts();
    // With the default allocation the identifier comes from the counter OBJECTID, without a table
    // name, unlike the one per table in mode 1.
    EXPECT_TRUE(t.contains(QStringLiteral("GetNextID OBJECTID")));
    EXPECT_TRUE(t.contains(QStringLiteral("INSERT INTO SQLT_ORG (ID,name,owner,changetime) VALUES (:ID, :name, :owner, :changetime)")));
    EXPECT_TRUE(t.contains(QStringLiteral("Lock SQLT_ORG")));
    // The rollback is reported although the commit just before it left nothing to undo.
    EXPECT_EQ(t.mid(t.size() - 2), (QStringList{QStringLiteral("COMMIT"), QStringLiteral("ROLLBACK")}));
}

TEST_F(SqlPersistence, CommitAndRollbackEmptyTheMapperCaches)
{
    auto org = make<TpdSqlTOrg>();
    org->SetName(QStringLiteral("cached"));
    org->Save();
    auto *mapper = session->GetDMObject(&TpdSqlTOrg::staticMetaObject);
    auto reader = make<TpdSqlTOrg>();
    reader->Load(org->GetID());
    EXPECT_GT(mapper->CacheCount(), 0);
    // After a transaction ends, other users may have changed the rows, so an object kept in the
    // cache could be out of date. The second half fills the cache again to check the same for a
    // rollback.
    session->Commit();
    EXPECT_EQ(mapper->CacheCount(), 0);
    reader->Load(org->GetID());
    EXPECT_GT(mapper->CacheCount(), 0);
    session->Rollback();
    EXPECT_EQ(mapper->CacheCount(), 0);
}

} // namespace

// A loaded list's rows are objects of their own: one taken out lives on with
// its values after the list is gone, one deleted singly loses its row at the
// list's save, one freed singly leaves the others whole, and the list loaded
// again reads every row through the same mapper.
TEST_F(SqlPersistence, ListRowsTakenDeletedOrFreedSinglyAndTheListReloaded)
{
    constexpr int n = 300;
    ASSERT_TRUE(rawExec(QStringLiteral("delete from SQLT_ITEM"))); // the rows other tests left
    for (int i = 1; i <= n; ++i) {
        auto item = make<TpdSqlTItem>();
        item->SetName(QStringLiteral("Помещение %1").arg(i));
        item->SetKod(i);
        item->SetSumma(i * 1.25);
        item->Save();
    }
    session->Commit();
    // Name and sum are both derived from the row's own Kod, so the check does not depend on the
    // order of the list and notices values mixed between rows.
    const auto check = [](TPDList *l, int expected) {
        ASSERT_EQ(l->Count(), expected);
        for (int i = 0; i < l->Count(); ++i) {
            auto *o = static_cast<TpdSqlTItem *>(l->Items(i));
            EXPECT_EQ(o->Name(), QStringLiteral("Помещение %1").arg(o->Kod()));
            EXPECT_DOUBLE_EQ(o->Summa(), o->Kod() * 1.25);
        }
    };
    // Declared outside the block so that the object outlives the list it came from.
    std::unique_ptr<TpdSqlTItem> kept;
    {
        std::unique_ptr<TPDList> l(TPDList::CreateAll(nullptr, session.get(), &TpdSqlTItem::staticMetaObject));
        check(l.get(), n);
        kept.reset(static_cast<TpdSqlTItem *>(l->Items(10)));
        // Until this call both the list and the unique_ptr own the object; without it the object
        // would be destroyed twice.
        kept->SetParent(nullptr);
        // Destroying an object takes it out of its list, so the indexes after it move down by one.
        // This only frees the memory: the row stays in the table.
        delete l->Items(20);
        l->DeleteAt(30);
        // Three objects have left the list: one taken out, one freed and one deleted through
        // DeleteAt, which leaves 297.
        check(l.get(), n - 3);
        l->Save();
        session->Commit();
    }
    EXPECT_EQ(kept->Name(), QStringLiteral("Помещение %1").arg(kept->Kod()));
    std::unique_ptr<TPDList> again(TPDList::CreateAll(nullptr, session.get(), &TpdSqlTItem::staticMetaObject));
    // Only DeleteAt marks a row for deletion at Save. The rows of the taken and the freed object
    // remain, so 299 of the 300 are read again.
    check(again.get(), n - 1);
    EXPECT_TRUE(again->LocateByID(kept->GetID()));
    EXPECT_EQ(static_cast<TpdSqlTItem *>(again->Current())->Name(), kept->Name());
}

// One query running texts by turns, so that each run prepares it anew: the
// placeholders bound are always those of the text being run, a name used
// twice gets its value in both places, a parameter without a value and an
// object's identifier 0 go as NULL, and a text equal to the last but made
// anew binds as the same one.
TEST_F(SqlPersistence, PlaceholdersFollowTheTextTheQueryRunsWhenItIsPreparedAgain)
{
    const QString twice = QStringLiteral("select cast(:A as integer) + cast(:A as integer), cast(:name as varchar(10)), "
                                         "cast(:ID as numeric(18,0)) from rdb$database");
    const QString other = QStringLiteral("select cast(:name as varchar(10)), cast(:A as integer), "
                                         "cast(:ID as numeric(18,0)) from rdb$database");
    TSQLParams params;
    // A is 5 in all runs, so the text that adds it to itself gives 10 and the other gives 5. No
    // parameter is called ID; that placeholder is filled from the object passed to ExecSQL.
    params.Add(QStringLiteral("A"))->Value = 5;
    params.Add(QStringLiteral("name"))->Value = QVariant();
    params.Items(0)->DataType = ftInteger;
    params.Items(1)->DataType = ftString;
    auto obj = make<TpdSqlTItem>();
    std::unique_ptr<QSqlQuery> q(session->CreateQuery());
    struct Run
    {
        QString sql;
        QVariant name;
        TObjectID id;
        // Column of the sum or of A, of the name and of the identifier.
        int a, n, i;
        int expectedA;
    };
    // This constructor copies the characters, so the string equals the first text but has a buffer
    // of its own. Comparing addresses alone would take it for a new text.
    const QString made = QString(twice.constData(), twice.size());
    for (const Run &r : {Run{twice, QVariant(), 0, 0, 1, 2, 10}, Run{other, QStringLiteral("x"), 42, 1, 0, 2, 5},
                         Run{twice, QStringLiteral("y"), 7, 0, 1, 2, 10}, Run{made, QVariant(), 0, 0, 1, 2, 10},
                         Run{other, QVariant(), 9, 1, 0, 2, 5}}) {
        // The parameter set and the object are reused for all runs, and only their values change.
        // A name or identifier left from the run before would show where NULL is expected, as in
        // the fourth run after y and 7.
        params.Items(1)->Value = r.name;
        obj->SetID(r.id);
        session->ExecSQL(q.get(), r.sql, &params, obj.get());
        ASSERT_TRUE(q->isValid()) << r.sql.toStdString();
        EXPECT_EQ(q->value(r.a).toInt(), r.expectedA);
        EXPECT_EQ(q->value(r.n).isNull(), r.name.isNull());
        EXPECT_EQ(q->value(r.n).toString(), r.name.toString());
        // Reading NULL as a number gives 0 as well, so the null check is what tells an unset
        // identifier from a stored zero.
        EXPECT_EQ(q->value(r.i).isNull(), r.id == 0);
        EXPECT_EQ(q->value(r.i).toLongLong(), r.id);
    }
    session->ReleaseQuery(q.release());
}
