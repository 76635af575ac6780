// The object core on a real embedded database through the SQL mappers: what a
// load reads, re-imports of lists, new items, empty texts, queries owned by
// their callers, identifier blocks per database and long reads.
#include "fb_fixture.h"
#include "fw_functions.h"
#include "sql_fixture.h"
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

// Subclasses of the organisation: one mapped by the parent's mapper class,
// one by a mapper of its own, one whose mapper is registered late.
class TpdSqlTBranch : public TpdSqlTOrg
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdSqlTBranch(TFWObject *AOwner = nullptr) : TpdSqlTOrg(AOwner) {}
};

class TpdSqlTAgency : public TpdSqlTOrg
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdSqlTAgency(TFWObject *AOwner = nullptr) : TpdSqlTOrg(AOwner) {}
};

class TpdSqlTLateOrg : public TpdSqlTOrg
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdSqlTLateOrg(TFWObject *AOwner = nullptr) : TpdSqlTOrg(AOwner) {}
};

// The organisations' table, with every name written upper case.
class TdmSqlTAgency : public TdmSqlTOrg
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmSqlTAgency(TDMSession *Session) : TdmSqlTOrg(Session) {}
    void WriteParams(TPDObject *Obj) override
    {
        TdmSqlTOrg::WriteParams(Obj);
        Params().Items(0)->Value = Params().Items(0)->Value.toString().toUpper();
    }
};

namespace {

using sqlfx::StatementLog;

class SqlObjectCore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Identifiers as the program hands them out by default, whatever a test before changed.
        IDAllocation() = TIDAllocation();
        sqlfx::logFolder();
        session.reset(sqlfx::connect<TSDIBObjectFactory>(sqlfx::preparedDatabase()));
    }
    void TearDown() override
    {
        SetImportConflictHandler({});
        if (session && session->Connected())
            session->Rollback();
        session.reset();
    }
    template <class T> std::unique_ptr<T> make(TDMSession *s = nullptr)
    {
        return std::unique_ptr<T>(new T(s ? s : session.get()));
    }
    TObjectID saveDoc(const QString &num, const QStringList &lines)
    {
        auto doc = make<TpdSqlTDoc>();
        doc->SetNum(num);
        doc->Save();
        for (const QString &name : lines) {
            TpdSqlTLine *l = doc->Lines()->New();
            l->SetDocID(doc->GetID());
            l->SetName(name);
        }
        doc->Save();
        session->Commit();
        return doc->GetID();
    }
    QStringList lineNames(TObjectID docID)
    {
        std::unique_ptr<TPDList> rows(TPDList::CreateByFilterValues(nullptr, session.get(), &TpdSqlTLine::staticMetaObject,
                                                                     QStringLiteral("DocID"), docID));
        rows->Sort(QStringLiteral("ID"));
        QStringList names;
        for (int i = 0; i < rows->Count(); ++i)
            names << static_cast<TpdSqlTLine *>(rows->Items(i))->Name();
        return names;
    }
    qint64 scalar(TSDSession *s, const QString &sql)
    {
        std::unique_ptr<QSqlQuery> q(s->CreateQuery());
        s->ExecSQL(q.get(), sql, nullptr, nullptr);
        return q->isValid() ? q->value(0).toLongLong() : -1;
    }

    std::unique_ptr<TSDSession> session;
};

TEST_F(SqlObjectCore, LoadReadsOneRowWhateverTheObjectRefersTo)
{
    auto org = make<TpdSqlTOrg>();
    org->SetName(QStringLiteral("Арендатор"));
    org->Save();
    const TObjectID docID = saveDoc(QStringLiteral("L-1"), {QStringLiteral("первая"), QStringLiteral("вторая")});
    {
        auto doc = make<TpdSqlTDoc>();
        doc->Load(docID);
        doc->SetOrgID(org->GetID());
        doc->Save();
    }
    // A chain of three nodes, and two nodes that name each other as parent.
    auto node = [&](const QString &name, TObjectID up) {
        auto n = make<TpdSqlTNode>();
        n->SetName(name);
        n->SetUpID(up);
        n->Save();
        return n->GetID();
    };
    const TObjectID root = node(QStringLiteral("корень"), 0);
    const TObjectID leaf = node(QStringLiteral("лист"), node(QStringLiteral("ветвь"), root));
    const TObjectID a = node(QStringLiteral("А"), 0);
    const TObjectID b = node(QStringLiteral("Б"), a);
    {
        auto n = make<TpdSqlTNode>();
        n->Load(a);
        n->SetUpID(b);
        n->Save();
    }
    session->Commit();

    struct Case { const QMetaObject *cls; TObjectID id; };
    for (const Case &c : {Case{&TpdSqlTDoc::staticMetaObject, docID}, Case{&TpdSqlTNode::staticMetaObject, leaf},
                          Case{&TpdSqlTNode::staticMetaObject, a}}) {
        session->Commit();  // an empty cache: the row is read
        StatementLog log;
        std::unique_ptr<TPDObject> o(TPDObject::Create(c.cls, session.get()));
        o->Load(c.id);
        EXPECT_EQ(o->GetID(), c.id);
        EXPECT_EQ(log.statements().size(), 1) << c.cls->className() << ": " << log.statements().join(QLatin1Char('|')).toStdString();
    }

    // References and lists still load when they are asked for.
    auto doc = make<TpdSqlTDoc>();
    doc->Load(docID);
    EXPECT_EQ(doc->Org()->Name(), QStringLiteral("Арендатор"));
    EXPECT_EQ(doc->Lines()->Count(), 2);
    auto n = make<TpdSqlTNode>();
    n->Load(a);
    EXPECT_EQ(n->Up()->Up()->Name(), QStringLiteral("А"));
}

// Rows another program wrote, read through the mapper into a list and into an
// object that held other values: every column kind arrives, and a NULL column
// leaves the property's empty value, not what it held before.
TEST_F(SqlObjectCore, ColumnsOfEveryKindAndTheirNullsReachTheProperties)
{
    const TObjectID full = 900001, empty = 900002;
    auto org = make<TpdSqlTOrg>();
    org->SetName(QStringLiteral("Арендатор"));
    org->Save();
    session->Commit();
    {
        {
            QSqlDatabase raw = testfx::openFirebird(sqlfx::preparedDatabase(), QStringLiteral("raw"));
            QSqlQuery q(raw);
            ASSERT_TRUE(q.exec(QStringLiteral(
                "insert into SQLT_ITEM (id, name, kod, dat, moment, summa, flag, org_id, lines, owner, changetime) "
                "values (%1, 'Помещение 1', 7, '2024-03-05', '2024-03-05 10:07:09', 12.5, 1, %2, "
                "'первая', 'чужой', '2024-03-06 11:00:00')").arg(full).arg(org->GetID()))) << q.lastError().text().toStdString();
            ASSERT_TRUE(q.exec(QStringLiteral("insert into SQLT_ITEM (id) values (%1)").arg(empty)));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    }
    const auto expectFull = [&](TpdSqlTItem *o) {
        EXPECT_EQ(o->Name(), QStringLiteral("Помещение 1"));
        EXPECT_EQ(o->Kod(), 7);
        EXPECT_EQ(o->Dat(), dt::encodeDate(2024, 3, 5));
        EXPECT_EQ(dt::dateTimeToStr(o->Moment()), QStringLiteral("05.03.2024 10:07:09"));
        EXPECT_DOUBLE_EQ(o->Summa(), 12.5);
        EXPECT_TRUE(o->Flag());
        EXPECT_EQ(o->OrgID(), org->GetID());
        EXPECT_EQ(o->Lines(), QStringList{QStringLiteral("первая")});
        EXPECT_EQ(o->GetOwner(), QStringLiteral("чужой"));
        EXPECT_EQ(dt::dateTimeToStr(o->GetChangeTime()), QStringLiteral("06.03.2024 11:00:00"));
    };
    const auto expectEmpty = [](TpdSqlTItem *o) {
        EXPECT_TRUE(o->Name().isEmpty());
        EXPECT_EQ(o->Kod(), 0);
        EXPECT_EQ(o->Dat(), 0);
        EXPECT_EQ(o->Moment(), 0);
        EXPECT_EQ(o->Summa(), 0);
        EXPECT_FALSE(o->Flag());
        EXPECT_EQ(o->OrgID(), 0);
        EXPECT_TRUE(o->Lines().isEmpty());
        EXPECT_TRUE(o->GetOwner().isEmpty());
    };

    std::unique_ptr<TPDList> list(TPDList::CreateWhere(nullptr, session.get(), &TpdSqlTItem::staticMetaObject,
                                                       QStringLiteral("id in (%1, %2) order by id").arg(full).arg(empty)));
    ASSERT_EQ(list->Count(), 2);
    expectFull(static_cast<TpdSqlTItem *>(list->Items(0)));
    expectEmpty(static_cast<TpdSqlTItem *>(list->Items(1)));
    EXPECT_FALSE(list->Items(0)->GetModified());

    session->Commit(); // empty caches: each load reads its row
    auto o = make<TpdSqlTItem>();
    o->Load(full);
    expectFull(o.get());
    o->Load(empty);
    expectEmpty(o.get());
    EXPECT_FALSE(o->GetModified());
}

TEST_F(SqlObjectCore, ReimportKeepsTheRowsOfLinesThatComeBack)
{
    // Overwrite by the mappers' mode, or by the answer of the conflict question.
    for (const bool ask : {false, true}) {
        const TObjectID docID = saveDoc(QStringLiteral("R"), {QStringLiteral("первая"), QStringLiteral("вторая"),
                                                              QStringLiteral("третья")});
        // The same document as an exchange database holds it: two of its lines, one renamed.
        std::unique_ptr<TSDSession> exchange(sqlfx::connect<TSDIBObjectFactory>(sqlfx::preparedDatabase()));
        auto source = make<TpdSqlTDoc>(exchange.get());
        source->Load(docID);
        ASSERT_EQ(source->Lines()->Count(), 3);
        source->Lines()->Sort(QStringLiteral("ID"));
        source->Lines()->Items(1)->SetName(QStringLiteral("вторая, исправлена"));
        source->Lines()->DeleteAt(2);

        int questions = 0;
        if (ask) {
            SetImportConflictHandler([&](TPDObject *, TPDObject *, bool &) {
                ++questions;
                return 2;
            });
        } else {
            for (const QMetaObject *c : {&TpdSqlTDoc::staticMetaObject, &TpdSqlTLine::staticMetaObject})
                session->GetDMObject(c)->SetImportMode(2);
        }
        auto target = make<TpdSqlTDoc>();
        target->CopyFrom(source.get(), true, false);
        target->Save();
        session->Commit();
        EXPECT_EQ(lineNames(docID), (QStringList{QStringLiteral("первая"), QStringLiteral("вторая, исправлена")})) << ask;
        EXPECT_EQ(questions, ask ? 3 : 0);
        SetImportConflictHandler({});
        for (const QMetaObject *c : {&TpdSqlTDoc::staticMetaObject, &TpdSqlTLine::staticMetaObject})
            session->GetDMObject(c)->SetImportMode(0);
    }
}

TEST_F(SqlObjectCore, AppendAndAddCopyKeepUnsavedItemsApart)
{
    const TObjectID docID = saveDoc(QStringLiteral("A"), {});
    auto doc = make<TpdSqlTDoc>();
    doc->Load(docID);
    std::unique_ptr<TpdSqlTLineList> draft(TPDListCreate<TpdSqlTLineList>::Empty(session.get()));
    for (const QString &name : {QStringLiteral("первая"), QStringLiteral("вторая")}) {
        TpdSqlTLine *l = draft->New();
        l->SetDocID(docID);
        l->SetName(name);
    }
    doc->Lines()->Append(draft.get(), false);
    auto extra = make<TpdSqlTLine>();
    extra->SetDocID(docID);
    extra->SetName(QStringLiteral("третья"));
    doc->Lines()->AddCopy(extra.get());
    EXPECT_EQ(doc->Lines()->Count(), 3);
    doc->Save();
    session->Commit();
    EXPECT_EQ(lineNames(docID), (QStringList{QStringLiteral("первая"), QStringLiteral("вторая"), QStringLiteral("третья")}));

    // A stored object still finds its item by identifier.
    auto stored = make<TpdSqlTLine>();
    stored->Load(doc->Lines()->Items(0)->GetID());
    stored->SetName(QStringLiteral("первая, исправлена"));
    doc->Lines()->AddCopy(stored.get());
    EXPECT_EQ(doc->Lines()->Count(), 3);
    doc->Save();
    session->Commit();
    EXPECT_EQ(lineNames(docID).first(), QStringLiteral("первая, исправлена"));
}

TEST_F(SqlObjectCore, AnEmptyTextIsStoredOneWayAndFoundByAnEmptyFilter)
{
    const TObjectID docID = saveDoc(QStringLiteral("E"), {});
    auto never = make<TpdSqlTLine>();  // the name never set
    never->SetDocID(docID);
    never->Save();
    auto cleared = make<TpdSqlTLine>();  // typed, then erased
    cleared->SetDocID(docID);
    cleared->SetName(QStringLiteral("x"));
    cleared->Save();
    cleared->SetName(QStringLiteral(""));
    cleared->Save();
    auto named = make<TpdSqlTLine>();
    named->SetDocID(docID);
    named->SetName(QStringLiteral("имя"));
    named->Save();
    // A row another program wrote with NULL.
    std::unique_ptr<QSqlQuery> q(session->CreateQuery());
    session->ExecSQL(q.get(), QStringLiteral("insert into SQLT_LINE (id, doc_id, name) values (%1, %2, null)")
                                  .arg(named->GetID() + 1).arg(docID),
                     nullptr, nullptr);
    q.reset();
    session->Commit();

    const QString where = QStringLiteral(" from SQLT_LINE where doc_id=%1").arg(docID);
    EXPECT_EQ(scalar(session.get(), QStringLiteral("select count(*)") + where + QStringLiteral(" and name=''")), 2);
    std::unique_ptr<TPDList> empty(TPDList::CreateByFilterValues(nullptr, session.get(), &TpdSqlTLine::staticMetaObject,
                                                                  QStringLiteral("DocID;Name"),
                                                                  QVariantList{docID, QString()}));
    EXPECT_EQ(empty->Count(), 3);
    std::unique_ptr<TPDList> byName(TPDList::CreateByFilterValues(nullptr, session.get(), &TpdSqlTLine::staticMetaObject,
                                                                   QStringLiteral("DocID;Name"),
                                                                   QVariantList{docID, QStringLiteral("имя")}));
    EXPECT_EQ(byName->Count(), 1);
}

TEST_F(SqlObjectCore, QueriesBelongToTheirCallers)
{
    // Statements on a caller's query, as report scripts run them through a mapper.
    IDMObject *mapper = session->GetDMObject(&TpdSqlTOrg::staticMetaObject);
    const QString count = QStringLiteral("select count(*) from rdb$database");
    QSqlQuery *gone = session->CreateQuery();
    mapper->ExecSQL(gone, count, QStringLiteral("test"));
    delete gone;
    QSqlQuery *kept = session->CreateQuery();
    mapper->ExecSQL(kept, count, QStringLiteral("test"));
    EXPECT_EQ(kept->value(0).toInt(), 1);

    session->Connect();  // reconnects
    mapper->ExecSQL(kept, count, QStringLiteral("test"));
    ASSERT_TRUE(kept->isValid());
    EXPECT_EQ(kept->value(0).toInt(), 1);
    session->ReleaseQuery(kept);
    // The mappers' own queries follow the new connection too.
    auto org = make<TpdSqlTOrg>();
    org->SetName(QStringLiteral("после переподключения"));
    org->Save();
    session->Commit();
    auto back = make<TpdSqlTOrg>();
    back->Load(org->GetID());
    EXPECT_EQ(back->Name(), QStringLiteral("после переподключения"));
}

TEST_F(SqlObjectCore, EachDatabaseSpendsItsOwnIdentifierBlock)
{
    const QString otherPath = testfx::TempFirebird::shared().createFresh(QStringLiteral("ids_other.fdb"));
    std::unique_ptr<TSDSession> other(sqlfx::connect<TSDIBObjectFactory>(otherPath));
    sqlfx::createTables(other.get());
    other->IncSequence(QStringLiteral("OBJECTID"), 0);
    other->SetSequence(QStringLiteral("OBJECTID"), 700000);
    ResetIDBlocks();
    auto saveIn = [&](TSDSession *s) {
        auto org = make<TpdSqlTOrg>(s);
        org->SetName(QStringLiteral("блок"));
        org->Save();
        s->Commit();
        return org->GetID();
    };
    const TObjectID here = saveIn(session.get());
    EXPECT_EQ(saveIn(other.get()), 701000);
    EXPECT_EQ(saveIn(session.get()), here + 1000);
    // The other database's counter stands past every identifier taken from it.
    EXPECT_EQ(other->IncSequence(QStringLiteral("OBJECTID"), 0), 711000);

    // Sessions on one database share its block.
    std::unique_ptr<TSDSession> second(sqlfx::connect<TSDIBObjectFactory>(otherPath));
    EXPECT_EQ(saveIn(second.get()), 702000);
    // Forgetting one database's block leaves the others alone; a login forgets them all.
    other->ResetIDBlock();
    EXPECT_EQ(saveIn(second.get()), 712000);
    EXPECT_EQ(saveIn(session.get()), here + 2000);
    ResetIDBlocks();
    EXPECT_EQ(saveIn(other.get()), 723000);
    EXPECT_NE(saveIn(session.get()), here + 3000);

    // A database without its counter row: the row is made, and the first
    // block and the next never share an identifier.
    scalar(other.get(), QStringLiteral("delete from sequences where name='OBJECTID'"));
    other->Commit();
    other->ResetIDBlock();
    QSet<TObjectID> ids;
    for (int i = 0; i < 11; ++i)
        ids.insert(saveIn(other.get()));
    EXPECT_EQ(ids.size(), 11);
    EXPECT_GT(other->IncSequence(QStringLiteral("OBJECTID"), 0), *std::max_element(ids.begin(), ids.end()));
}

TEST_F(SqlObjectCore, ABurstOfNewObjectsKeepsTheLayoutOfBlocksTakenOneByOne)
{
    // Saved in quick succession, 95 objects take several blocks per move of
    // the counter; the identifiers are those that ten moves of their own give.
    ResetIDBlocks();
    const qint64 inc = EffectiveIDIncrement();
    session->IncSequence(QStringLiteral("OBJECTID"), 0);  // makes the row if it is missing
    const qint64 start = session->IncSequence(QStringLiteral("OBJECTID"), 0);
    QList<TObjectID> ids;
    for (int i = 0; i < 95; ++i) {
        auto org = make<TpdSqlTOrg>();
        org->SetName(QStringLiteral("пачка"));
        org->Save();
        ids << org->GetID();
    }
    session->Commit();
    QList<TObjectID> expected;
    for (int block = 0; expected.size() < 95; ++block)
        for (int k = 1; k <= 10 && expected.size() < 95; ++k)
            expected << start + 11 * block * inc + k * inc;
    EXPECT_EQ(ids, expected);
    // The counter stands past every identifier handed out, and after a login's
    // reset the next object starts a fresh block past what was reserved.
    const qint64 counter = session->IncSequence(QStringLiteral("OBJECTID"), 0);
    EXPECT_GE(counter, start + 11 * 10 * inc);
    ResetIDBlocks();
    auto after = make<TpdSqlTOrg>();
    after->SetName(QStringLiteral("после"));
    after->Save();
    session->Commit();
    EXPECT_EQ(after->GetID(), counter + inc);
}

TEST_F(SqlObjectCore, LongReadsReportProgressAndCanBeCancelled)
{
    // 600,000 rows made by the server, read into one object after another.
    const QString rows = QStringLiteral(
        "select * from (with recursive n(i) as (select 1 from rdb$database union all select i + 1 from n where i < 1000) "
        "select a.i * 1000 + b.i as id, 'x' as name from n a, n b where a.i <= 600)");
    auto *mapper = static_cast<TSQLObjectBase *>(session->GetDMObject(&TpdSqlTOrg::staticMetaObject));
    QList<QPair<int, int>> reports;
    session->OnProgress = [&](TFWObject *, const QString &text, int count, int percent, bool &cancel) {
        if (text.isEmpty())
            return;
        reports << qMakePair(count, percent);
        cancel = count >= 500100;
    };
    mapper->OpenSQL(rows, QStringLiteral("test"));
    auto org = make<TpdSqlTOrg>();
    int fetched = 0;
    bool cancelled = false;
    try {
        while (mapper->NotEof() && mapper->Fetch(org.get()))
            ++fetched;
    } catch (const EAbort &) {
        cancelled = true;
    }
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(fetched, 500099);  // the row that answered the cancel was read, then the read stopped
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last().first, 500100);
    // With a known total the percent is given; without, it is -1.
    const int percent = reports.last().second;
    EXPECT_TRUE(percent == -1 || percent == 83) << percent;
    session->OnProgress = nullptr;
}

TEST_F(SqlObjectCore, CopyItemsFromLoadsFreshCopiesFromAPosition)
{
    const TObjectID docID = saveDoc(QStringLiteral("C"), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    auto doc = make<TpdSqlTDoc>();
    doc->Load(docID);
    doc->Lines()->Sort(QStringLiteral("Name"));
    doc->Lines()->Items(2)->SetName(QStringLiteral("3, не сохранена"));
    int pos = 1;
    TFWObject holder(session.get());
    std::unique_ptr<TPDList> copies(CopyItemsFrom(&holder, doc->Lines(), QStringLiteral("Name"), pos,
                                                  &TpdSqlTLine::staticMetaObject));
    EXPECT_EQ(pos, 3);
    ASSERT_EQ(copies->Count(), 2);
    EXPECT_EQ(copies->Parent(), &holder);
    EXPECT_EQ(copies->Items(0)->GetID(), doc->Lines()->Items(1)->GetID());
    EXPECT_NE(copies->Items(0), doc->Lines()->Items(1));
    // Loaded from the database: the unsaved change is not there.
    EXPECT_EQ(static_cast<TpdSqlTLine *>(copies->Items(1))->Name(), QStringLiteral("3"));
    EXPECT_FALSE(copies->Items(1)->Modified());
}

TEST_F(SqlObjectCore, FloatsRoundToSixPlacesAsTheRoundingFunctionDoes)
{
    struct Case { double from, to; bool change; double stored; };
    const Case cases[] = {
        {1.0000001, 1.0000004, false, 1.0},
        {1.0000004, 1.0000006, true, 1.000001},
        {0, 1.0000004999996, true, 1.000001},
        {0, -2.0000005, true, -2.000001},
    };
    for (const Case &c : cases) {
        auto line = make<TpdSqlTLine>();
        double field = c.from;
        EXPECT_EQ(line->SetFloatField(field, c.to), c.change) << c.to;
        EXPECT_DOUBLE_EQ(field, c.change ? c.stored : c.from) << c.to;
        line->SetQty(c.to);
        line->SetName(QStringLiteral("округление"));
        line->Save();
        session->Commit();
        auto back = make<TpdSqlTLine>();
        back->Load(line->GetID());
        EXPECT_DOUBLE_EQ(back->Qty(), fwRoundTo(6, c.to)) << c.to;
    }
}

TEST_F(SqlObjectCore, EachClassGetsTheMapperRegisteredForItsOwnName)
{
    TSQLObjectFactory *f = TSQLObjectFactory::Instance();
    if (!f->GetDMClass(&TpdSqlTBranch::staticMetaObject)) {
        f->RegisterClasses<TpdSqlTBranch, TdmSqlTOrg>();
        f->RegisterClasses<TpdSqlTAgency, TdmSqlTAgency>();
    }
    const auto mapperOf = [&](const QMetaObject *c) { return session->GetDMObject(c, true); };
    TDMObject *org = mapperOf(&TpdSqlTOrg::staticMetaObject);
    TDMObject *branch = mapperOf(&TpdSqlTBranch::staticMetaObject);
    TDMObject *agency = mapperOf(&TpdSqlTAgency::staticMetaObject);
    // A subclass mapped by its parent's mapper class has a mapper of its own;
    // one with a mapper of its own gets that; each is found again as it was made.
    EXPECT_STREQ(branch->metaObject()->className(), "TdmSqlTOrg");
    EXPECT_NE(branch, org);
    EXPECT_STREQ(agency->metaObject()->className(), "TdmSqlTAgency");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(mapperOf(&TpdSqlTOrg::staticMetaObject), org);
        EXPECT_EQ(mapperOf(&TpdSqlTBranch::staticMetaObject), branch);
        EXPECT_EQ(mapperOf(&TpdSqlTAgency::staticMetaObject), agency);
    }
    // New objects are saved by their own class's mapper.
    const auto saveNew = [&](TpdSqlTOrg *o) {
        std::unique_ptr<TpdSqlTOrg> own(o);
        o->SetName(QStringLiteral("Филиал"));
        o->Save();
        EXPECT_EQ(o->DMObject(), mapperOf(o->metaObject()));
        auto back = make<TpdSqlTOrg>();
        back->Load(o->GetID());
        return back->Name();
    };
    EXPECT_EQ(saveNew(new TpdSqlTBranch(session.get())), QStringLiteral("Филиал"));
    EXPECT_EQ(saveNew(new TpdSqlTAgency(session.get())), QStringLiteral("ФИЛИАЛ"));

    // A class without a mapper finds none until one is registered for it.
    const QMetaObject *late = &TpdSqlTLateOrg::staticMetaObject;
    if (!f->GetDMClass(late)) {
        EXPECT_EQ(mapperOf(late), nullptr);
        f->RegisterClasses<TpdSqlTLateOrg, TdmSqlTAgency>();
    }
    TDMObject *lateMapper = mapperOf(late);
    ASSERT_NE(lateMapper, nullptr);
    EXPECT_STREQ(lateMapper->metaObject()->className(), "TdmSqlTAgency");
    EXPECT_NE(lateMapper, agency);
    EXPECT_EQ(saveNew(new TpdSqlTLateOrg(session.get())), QStringLiteral("ФИЛИАЛ"));

    // Freed mappers are made anew, and kept by their class's name again.
    const int count = session->Mappers().Count();
    session->ClearMappers();
    EXPECT_EQ(session->Mappers().Count(), 0);
    TDMObject *again = mapperOf(&TpdSqlTBranch::staticMetaObject);
    EXPECT_EQ(session->Mappers().Count(), 1);
    EXPECT_EQ(session->Mappers().Get(QStringLiteral("TpdSqlTBranch")), again);
    EXPECT_EQ(saveNew(new TpdSqlTBranch(session.get())), QStringLiteral("Филиал"));
    EXPECT_GE(count, 4);
}

} // namespace

#include "test_sql_object_core.moc"
