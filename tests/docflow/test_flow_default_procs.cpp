// The engine's own procedures on real databases: documents created through
// their process, copied into an exchange database and imported from it,
// checked and updated by SQL scripts of the store, exported to DBF, and
// printed through the print entries of their process.
#include "codepage.h"
#include "dbf_bytes.h"
#include "flow_choose_process.h"
#include "flow_default_procs.h"
#include "flow_doc_fixture.h"
#include "flow_pd_address.h"
#include "flow_pd_pattern.h"
#include "flow_pd_program.h"
#include "flow_pd_task.h"
#include "flow_pd_type.h"
#include "sprstd_pd_currency_kurs.h"
#include "sprstd_pd_kurs_type.h"
#include "form_base_cxgrid.h"
#include "form_registry.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "mapper_tables.h"
#include "sys_helpers.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace flowfx;

namespace {

// The print form the print entries name: each run is written down.
class TFormFlowTestPrint : public QObject
{
    Q_OBJECT
};
// The window a pattern print entry names.
class TFormFlowTestPattern : public QObject
{
    Q_OBJECT
};

// The list window of the process entries (book 6110), answered through the Ui service.
class TFormFlowTestEntries : public TFormBaseCxGrid
{
    Q_OBJECT
};

// The processes' list window (book 1021), answered through the Ui service.
class TFormFlowTestProcesses : public TFormBaseCxGrid
{
    Q_OBJECT
};

// One run of a print window as the report callbacks saw it. The callbacks fill it by position in a
// braced list, so the order of the fields is part of their contract: a field moved or inserted
// here shifts the strings and numbers that follow it.
struct ProcPrintRun
{
    QVariant ids;
    bool modal;
    QString path, key, info, extra1, extra2;
    // The number tells which callback recorded the run: -1 for RunReport of the print form, -2 for
    // RunReport of the pattern window, otherwise the Number that RunReportEx was given.
    int mode, number;
    QVariant addData;
};

class DefaultProcs : public DocTest
{
protected:
    static void SetUpTestSuite()
    {
        DocTest::SetUpTestSuite();
        // Every run of the suite: a suite before may have taken these numbers.
        claimBookNode(6110, QStringLiteral("TFormFlowTestEntries"));
        claimBookNode(1021, QStringLiteral("TFormFlowTestProcesses"));
        static bool done = false;
        // The registrations below are made once for the whole program run, while the book nodes
        // above are claimed again at each start of the suite. The form classes are static because
        // the registry is handed their addresses.
        if (done)
            return;
        done = true;
        static TFormClass processes;
        processes.Meta = &TFormFlowTestProcesses::staticMetaObject;
        processes.Choose = [](TChooseRequest &) { return false; };
        RegisterFormClass(&processes, QStringLiteral("Бизнес процессы"));
        static TFormClass entries;
        entries.Meta = &TFormFlowTestEntries::staticMetaObject;
        entries.Choose = [](TChooseRequest &) { return false; };
        RegisterFormClass(&entries, QStringLiteral("Процедуры процесса"));
        static TFormClass print;
        print.Meta = &TFormFlowTestPrint::staticMetaObject;
        // The callback captures nothing, so it can reach the list of runs only because that list
        // is a static member. The -1 marks a run that came without a report number.
        print.RunReport = [](const QVariant &Ids, bool Modal, TpdTree *, const QString &FilePath, int Mode,
                             const QVariant &AddData, const QString &Key, const QString &Info, const QString &Extra1,
                             const QString &Extra2) {
            runs.append({Ids, Modal, FilePath, Key, Info, Extra1, Extra2, Mode, -1, AddData});
        };
        print.RunReportEx = [](const QVariant &Ids, bool Modal, TpdTree *, const QString &FilePath, int Mode,
                               const QVariant &AddData, int Number, const QString &Key, const QString &Info,
                               const QString &Extra1, const QString &Extra2) {
            runs.append({Ids, Modal, FilePath, Key, Info, Extra1, Extra2, Mode, Number, AddData});
        };
        RegisterReportClass(&print, QString());
    }
    void SetUp() override
    {
        DocTest::SetUp();
        // The list is static and outlives the test object, so runs recorded by an earlier test
        // would otherwise be counted in this one.
        runs.clear();
        SetUseVeltraStore(true);
    }
    void TearDown() override
    {
        // Each path noted by script() is given empty content, so a later test does not meet this
        // test's SQL under the same name. This has to come before the list is cleared.
        for (const QString &name : std::as_const(scripts))
            VeltraStore().AddEntry(name, {});
        scripts.clear();
        DocTest::TearDown();
    }
    // A script of the store leaving Sql (where DocID is the document) in Result.
    QString script(const QString &Name, const QString &Sql)
    {
        const QString path = QStringLiteral("SQL\\TEST_DOC\\") + Name + QStringLiteral(".sql");
        // Sql is pasted inside a quoted string of the script, so quotes within it must be doubled,
        // and ' + IntToStr(DocID) + ' closes the string, adds the number and opens it again. For
        // document 5, "where id = ' + IntToStr(DocID) + '" yields "where id = 5". The text is
        // encoded as Windows-1251 because messages and titles in it are Cyrillic.
        VeltraStore().AddEntry(path, toWin1251(QStringLiteral("begin Result := '") + Sql + QStringLiteral("'; end.")));
        scripts << path;
        return path;
    }
    // Saves an address for the folder and returns its identifier, which stays usable after the
    // local object is gone. Nothing is committed here: the callers commit together with the
    // process and its route.
    TObjectID address(const QString &Folder)
    {
        TpdFlowAddress a(session);
        a.SetAdres(Folder);
        a.Save();
        return a.GetID();
    }
    // The caller owns the returned document. The commit also stores whatever else the session had
    // pending, and it makes the row visible to readers such as valueOf, which do not see the
    // session's uncommitted changes.
    TpdTestDoc *savedDoc(TpdProcessIn *P, double Num)
    {
        TpdTestDoc *d = newDoc(P);
        d->SetNum(Num);
        d->Save();
        session->Commit();
        return d;
    }

    // Static so that the captureless report callbacks, registered once and used by later tests
    // too, can write to it.
    inline static QList<ProcPrintRun> runs;
    QStringList scripts;
};

// The exchange database: the document tables in a fresh database file of its own.
class Exchange
{
public:
    Exchange()
    {
        static QString path;
        // The database file is built by the first Exchange and its path kept, so later ones merely
        // connect to it. The session that builds the tables is a separate one, committed and
        // closed at the end of this block before the member session connects.
        if (path.isEmpty()) {
            path = testfx::TempFirebird::shared().createFresh(QStringLiteral("exchange.fdb"));
            std::unique_ptr<TSDSession> s(connect(path));
            testfx::makeSystemDatabase(s.get(), {});
            // An empty database of the program's structure, as the exchange databases are.
            testfx::createMapperTables(
                s.get(),
                {&TpdFlowProgram::staticMetaObject, &TpdTask::staticMetaObject, &TpdFlowType::staticMetaObject,
                 &TpdFlowAddress::staticMetaObject, &TpdProcessIn::staticMetaObject, &TpdProcessOut::staticMetaObject,
                 &TpdProcessStatus::staticMetaObject, &TpdSequences::staticMetaObject, &TpdCurrency::staticMetaObject,
                 &TpdKursType::staticMetaObject, &TpdCurrencyKurs::staticMetaObject, &TpdTestDoc::staticMetaObject,
                 &TpdTestLine::staticMetaObject},
                false);
            s->Commit();
        }
        session.reset(connect(path));
    }
    // Drops what the test left uncommitted in the exchange database, so the next Exchange does not
    // find its rows. The body runs before the members are destroyed, so the session still exists
    // here.
    ~Exchange() { session->Rollback(); }
    // Opens a new session to the given database file; the caller takes ownership. The parameters
    // must be set before Connect.
    static TSDSession *connect(const QString &Path)
    {
        auto *s = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
        s->Params = {QStringLiteral("USER NAME=") + testfx::TempFirebird::user(),
                     QStringLiteral("PASSWORD=") + testfx::TempFirebird::password(),
                     QStringLiteral("REMOTE DATABASE=") + Path};
        s->UserName = QStringLiteral("tester");
        s->Connect();
        return s;
    }
    // Returns the first column of the first row, or an invalid QVariant when there is no row. It
    // reads through the exchange session itself, so it also sees rows that session has not
    // committed. The value is copied out before the query is handed back to the session.
    QVariant value(const QString &Sql)
    {
        std::unique_ptr<QSqlQuery> q(session->CreateQuery());
        session->ExecSQL(q.get(), Sql, nullptr, nullptr);
        const QVariant v = q->isValid() ? q->value(0) : QVariant();
        session->ReleaseQuery(q.release());
        return v;
    }
    std::unique_ptr<TSDSession> session;
};

} // namespace

TEST_F(DefaultProcs, ADocumentIsCreatedThroughItsProcessAndSavedInWork)
{
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("NEW")));
    std::unique_ptr<TpdFlowDoc> doc(CreateFlowDoc(p.get(), false, 0));
    ASSERT_TRUE(doc->HasID()) << "saved before its dialog opens";
    EXPECT_STREQ(doc->metaObject()->className(), "TpdTestDoc");
    EXPECT_EQ(doc->FlowProcessInID(), p->GetID());
    // The new document is saved but still pending; the commit lets statusOf read its status from
    // the database.
    session->Commit();
    EXPECT_EQ(statusOf(doc->GetID()), TpdFlowDoc::psInWork);

    // With a source the procedure gives the source document, for the caller to copy.
    std::unique_ptr<TpdFlowDoc> source(CreateFlowDoc(p.get(), false, doc->GetID()));
    // The same identifier and an unchanged row count show that the source is loaded, not
    // duplicated.
    EXPECT_EQ(source->GetID(), doc->GetID());
    EXPECT_EQ(count(QStringLiteral("test_doc")), 1);

    // A process naming a class that makes no documents.
    for (const char *name : {"TpdNotFlow", "TpdCurrency"}) {
        exec(QStringLiteral("update flow_process_in set pd_class = '%1' where id = %2")
                 .arg(QLatin1String(name))
                 .arg(p->GetID()));
        // The statement above changes the row directly, past the objects already loaded, so the
        // session's cache is dropped before the process is used again.
        session->ClearCache();
        // The two ways through CreateFlowDoc word this refusal differently: without a source there
        // is a dash before the class name, with a source there is none. Both texts are compared
        // letter by letter.
        EXPECT_EQ(errorOf([&] { delete CreateFlowDoc(p.get(), false, 0); }),
                  QStringLiteral("Некорректный ПД класс - ") + QLatin1String(name));
        EXPECT_EQ(errorOf([&] { delete CreateFlowDoc(p.get(), false, doc->GetID()); }),
                  QStringLiteral("Некорретный ПД класс ") + QLatin1String(name));
    }
}

TEST_F(DefaultProcs, ACreateProcedureOfTheProcessThatMakesNothingFails)
{
    // The procedure leaves its arguments untouched, so no document comes back. It is registered in
    // a shared factory under a name of its own, which keeps it apart from the engine's procedures.
    TFlowCreateFactory::Instance()->RegisterProc(QStringLiteral("TestCreateNothing"), [](TFlowCreateArgs &) {});
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("NONE")));
    p->SetProcCreate(QStringLiteral("TestCreateNothing"));
    // The second argument decides how a missing document is reported: false raises the error, true
    // returns a null pointer quietly.
    EXPECT_EQ(errorOf([&] { delete CreateFlowDoc(p.get(), false, 0); }), QStringLiteral("Ошибка при создании документа."));
    EXPECT_EQ(CreateFlowDoc(p.get(), true, 0), nullptr);
}

TEST_F(DefaultProcs, ExportCopiesTheDocumentIntoTheExchangeDatabaseAndLogsItsLookUps)
{
    QTemporaryDir folder;
    Exchange exchange;
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("EXP")));
    // The condition is tested against the document's number, which is why one document is saved as
    // 7 and the other as 8.
    TpdProcessOut *r = route(p.get(), QStringLiteral("ExportToExpImpSession"), QStringLiteral("[Num]=7"));
    r->SetPDAddressID(address(folder.path()));
    r->SetFileName(QStringLiteral("route1"));
    p->Save();
    session->Commit();
    std::unique_ptr<TpdTestDoc> seven(savedDoc(p.get(), 7)), eight(savedDoc(p.get(), 8));

    TFlowExportArgs args;
    args.Session = exchange.session.get();
    args.Info = r->Info();
    args.TargetID = r->GetID();
    // DocID has not been set yet, and the procedure must refuse such arguments before it exports
    // anything.
    EXPECT_EQ(errorOf([&] { TFlowExportFactory::Instance()->RunProc(QStringLiteral("ExportToExpImpSession"), args); }),
              QStringLiteral("Неверные параметры в процедуре экспорта ExportToExpImpSession"));
    // The route's condition refuses the document numbered 8.
    args.DocID = eight->GetID();
    // A refusal by the condition is not an error: the procedure returns 0 instead of the
    // document's identifier, and the log is not even created.
    EXPECT_EQ(TFlowExportFactory::Instance()->RunProc(QStringLiteral("ExportToExpImpSession"), args), 0);
    const QString log = folder.filePath(QStringLiteral("route1.log"));
    EXPECT_FALSE(QFile::exists(log));

    args.DocID = seven->GetID();
    // Running the same export twice covers both outcomes in the exchange database: first the
    // document has to be created there, then its copy is found.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(TFlowExportFactory::Instance()->RunProc(QStringLiteral("ExportToExpImpSession"), args), seven->GetID());
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The look-ups by code, written anew by each export: the second finds the copy the first made.
        QStringList expected{QStringLiteral("TpdTestDoc_LoadByKodValue_%1").arg(seven->GetID())};
        // In the first run neither the document nor its status exists in the exchange database, so
        // both look-ups are followed by a "not Loaded" line, four lines in all. The second run
        // leaves one line; a log that was appended to would hold five.
        if (run == 0)
            expected << QStringLiteral("TpdTestDoc_not Loaded") << QStringLiteral("TpdProcessStatus_LoadByKodValue_1")
                     << QStringLiteral("TpdProcessStatus_not Loaded");
        EXPECT_EQ(lines, expected);
    }
    // The exports must not leave look-up tracing switched on, or later work would go on being
    // traced.
    EXPECT_FALSE(ImportTrace());
    EXPECT_EQ(exchange.value(QStringLiteral("select num from test_doc where id = %1").arg(seven->GetID())).toInt(), 7);
    // The export changes the status in the main session and leaves it pending, so the commit comes
    // before statusOf. Document 8, refused by the condition, keeps its status.
    session->Commit();
    EXPECT_EQ(statusOf(seven->GetID()), TpdFlowDoc::psExported);
    EXPECT_EQ(statusOf(eight->GetID()), TpdFlowDoc::psInWork);

    // A route without a folder has nowhere to log: the export fails and says why.
    r->SetPDAddressID(0);
    // The arguments name the route by its identifier, so the cleared folder has to be saved for
    // the procedure to meet it.
    r->Save();
    session->Commit();
    EXPECT_EQ(errorOf([&] { TFlowExportFactory::Instance()->RunProc(QStringLiteral("ExportToExpImpSession"), args); }),
              QStringLiteral("Ошибка в процедуре экспорта ExportToExpImpSession\r\nУ маршрута \"ExportToExpImpSession\" не "
                             "задан адрес"));
}

// Only an earlier import of the same document into the receiving process
// is replaced; a document of this database that shares the identifier
// (closed, or in status 5 by a way of its own) is refused.
TEST_F(DefaultProcs, ImportReplacesOnlyAnEarlierImportOfTheSameDocument)
{
    Exchange exchange;
    std::unique_ptr<TpdProcessIn> from(process(QStringLiteral("FROM"))), to(process(QStringLiteral("TO")));
    std::unique_ptr<TpdTestDoc> local(savedDoc(from.get(), 3));
    // The exchange database holds a document of the same identifier with another number.
    {
        // Saved in the exchange session without a commit, which is enough because the import is
        // given that same session. The numbers 3 here and 30 there tell later which of the two
        // documents is stored.
        TpdTestDoc remote(exchange.session.get());
        remote.CopyFrom(local.get(), true, false);
        remote.SetNum(30);
        remote.Save();
    }
    TFlowImportArgs args;
    args.Session = exchange.session.get();
    args.DocID = local->GetID();
    args.ProcessInID = to->GetID();
    // Both lambdas capture by reference, so each call uses the arguments as they stand at that
    // moment; the last cases below change args and call the same import again.
    const auto import = [&] { TFlowImportFactory::Instance()->RunProc(QStringLiteral("ImportFromExpImpSession"), args); };
    const auto storedNum = [&] {
        return valueOf(QStringLiteral("select num from test_doc where id = %1").arg(local->GetID())).toInt();
    };

    // A status other than imported is refused on that ground, before the process of the document
    // matters.
    local->SetProcessStatusID(TpdFlowDoc::psClosed);
    local->Save();
    EXPECT_EQ(errorOf(import),
              QStringLiteral("Найден ранее импортированный документ со статусом  отличающимся от \"Импортирован\""));

    // Now the status fits, but the document still belongs to FROM while the import is meant for
    // TO, so the refusal names the process that holds it.
    local->SetProcessStatusID(TpdFlowDoc::psImported);
    local->Save();
    session->Commit();
    EXPECT_EQ(errorOf(import), QStringLiteral("В базе уже есть другой документ с идентификатором %1 (Процесс FROM). "
                                              "Импорт невозможен.")
                                   .arg(local->GetID()));
    // Committing after the refusal proves that it left nothing pending: had the import already
    // deleted or overwritten the row, this commit would make it lasting and the number would no
    // longer be 3.
    session->Commit();
    EXPECT_EQ(storedNum(), 3) << "the document of this database stays";

    // The document imported before into the receiving process is replaced.
    local->SetFlowProcessInID(to->GetID());
    local->Save();
    session->Commit();
    EXPECT_EQ(errorOf(import), QString());
    session->Commit();
    // One row with number 30 means the old document was replaced, not joined by a second one. The
    // exchange copy was made while the document still belonged to FROM, so finding TO in the row
    // shows that the import sets the receiving process itself.
    EXPECT_EQ(count(QStringLiteral("test_doc")), 1);
    EXPECT_EQ(storedNum(), 30);
    EXPECT_EQ(valueOf(QStringLiteral("select flow_process_in_id from test_doc where id = %1").arg(local->GetID())).toLongLong(),
              to->GetID());
    EXPECT_EQ(statusOf(local->GetID()), TpdFlowDoc::psImported);

    args.DocID = local->GetID() + 1000;
    EXPECT_EQ(errorOf(import), QStringLiteral("Не найден документ по идентификатору в сессии импорта"));
    // DocID still names a document that does not exist, yet the message is about the process: the
    // process is looked up before the document.
    args.ProcessInID = 0;
    EXPECT_EQ(errorOf(import), QStringLiteral("Не найден бизнес процесс по идентификатору в текущей сессии"));
}

// A pattern's export step names no route: the export to DBF, which writes
// where a route says, refuses with a message.
TEST_F(DefaultProcs, ExportToDbfWithoutARouteIsRefused)
{
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("DBFSTEP")));
    std::unique_ptr<TpdTestDoc> d(savedDoc(p.get(), 1));
    // The step is an object in memory that is not saved. Running it with the document directly is
    // enough to reach the export procedure without a route.
    TpdFlowObject step(session);
    step.SetObjectTypeInt(okExport);
    step.SetName(QStringLiteral("Выгрузка"));
    step.SetProcString(QStringLiteral("ExportToDbf"));
    bool deleted = false;
    EXPECT_EQ(errorOf([&] { step.Process(d.get(), true, deleted, p->GetID(), nullptr); }),
              QStringLiteral("Процедура экспорта ExportToDbf выполняется только по маршруту бизнес-процесса."));
}

TEST_F(DefaultProcs, CheckScriptsPassOnNoRowsAndOtherwiseSayWhatIsWrong)
{
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("CHK")));
    // The condition holds for any saved document, since its identifier is above 0, so this script
    // returns one row with the message. The doubled quotes become single ones in the SQL.
    const QString found = script(QStringLiteral("CheckContract"),
                                 QStringLiteral("select ''Не заполнен договор'' from rdb$database where ' + IntToStr(DocID) + ' > 0"));
    const QString none = script(QStringLiteral("CheckNothing"), QStringLiteral("select 1 from rdb$database where 1 = 0"));
    TpdProcessOut *e = entry(p.get(), ekCheck, QStringLiteral("CheckDoc"));
    // The value index ties the entry to a moment of the document's life: RunCheckProcs(3) below
    // has to be called with the same number to run it.
    e->TypeCheck()->SetValueIndex(3);
    e->SetFileName(found);
    p->Save();
    session->Commit();
    // Only the identifier is kept. The document object is freed at once, because each check loads
    // a new one.
    const TObjectID id = std::unique_ptr<TpdTestDoc>(savedDoc(p.get(), 1))->GetID();
    // The document reads its process's entries as they are saved.
    const auto checked = [&](bool &Passed) {
        e->Save();
        session->Commit();
        std::unique_ptr<TpdTestDoc> d(TPDObject::CreateById<TpdTestDoc>(session, id));
        return errorOf([&] { Passed = d->RunCheckProcs(3); });
    };

    // A found row fails the check in all four cases; the two flags decide how it is told. With
    // both off the text is shown, with inExt alone it is raised as an error, and with silent on
    // nothing is said, whatever inExt is.
    const struct
    {
        int inExt, silent;
        bool raises, shows;
    } cases[] = {{0, 0, false, true}, {1, 0, true, false}, {1, 1, false, false}, {0, 1, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.inExt * 10 + c.silent);
        e->SetInExt(c.inExt);
        e->SetNotStartAntiExport(c.silent);
        // A new Ui for each case, so messages shown in one are not counted in the next.
        ScriptedUi ui;
        bool passed = true;
        EXPECT_EQ(checked(passed), c.raises ? QStringLiteral("\r\nНе заполнен договор") : QString());
        EXPECT_EQ(ui.messages(), c.shows ? QStringList{QStringLiteral("\r\nНе заполнен договор")} : QStringList());
        // When the check raises, RunCheckProcs returns nothing and passed keeps its starting value
        // of true, so the result can be tested only in the other cases.
        if (!c.raises)
            EXPECT_FALSE(passed);
    }
    e->SetFileName(none);
    // Starts as false, so that true at the end can come only from the check itself.
    bool passed = false;
    EXPECT_EQ(checked(passed), QString());
    EXPECT_TRUE(passed);
}

TEST_F(DefaultProcs, UpdateScriptsChangeTheDocumentAndLeaveTheCommitToTheOperation)
{
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("UPD")));
    const QString update =
        script(QStringLiteral("SetNum"), QStringLiteral("update test_doc set num = 77 where id = ' + IntToStr(DocID) + '"));
    TpdProcessOut *e = entry(p.get(), ekUpdate, QStringLiteral("UpdateDoc"));
    e->TypeCheck()->SetValueIndex(1);
    e->SetFileName(update);
    p->Save();
    session->Commit();
    std::unique_ptr<TpdTestDoc> d(savedDoc(p.get(), 1));

    // The index 1 matches the value set on the entry above; with another number the entry would
    // not be run.
    EXPECT_TRUE(d->RunUpdateProcs(1, d->GetID()));
    d->Load(d->GetID());
    EXPECT_EQ(d->GetNumValue(), 77);
    // The same column is read in two ways: the document's own session sees 77, while valueOf sees
    // what is committed, still 1. The rollback that follows then brings the document back to 1,
    // which it could not do after a commit.
    EXPECT_EQ(valueOf(QStringLiteral("select num from test_doc where id = %1").arg(d->GetID())).toInt(), 1)
        << "not committed by the procedure";
    session->Rollback();
    d->Load(d->GetID());
    EXPECT_EQ(d->GetNumValue(), 1);

    // A script that left the store since the entry was saved.
    exec(QStringLiteral("update flow_process_out set file_name = 'SQL\\TEST_DOC\\None.sql' where id = %1").arg(e->GetID()));
    session->Commit();
    // Loaded anew because the old object may have read its process's entries before the change.
    // The identifier is taken from the old document before reset frees it.
    d.reset(TPDObject::CreateById<TpdTestDoc>(session, d->GetID()));
    EXPECT_EQ(errorOf([&] { d->RunUpdateProcs(1, d->GetID()); }), QStringLiteral("Файл SQL\\TEST_DOC\\None.sql не найден!"));
}

TEST_F(DefaultProcs, DbfExportWritesTheScriptsRowsBesideTheRoute)
{
    QTemporaryDir folder;
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("DBF")));
    // The rows are all documents up to the exported one. Exporting the second therefore gives two
    // records, provided the first was saved earlier and the table holds no others.
    const QString rows = script(QStringLiteral("DbfRows"),
                                QStringLiteral("select id, num, ''Счёт №'' || cast(num as integer) as title, cast(''2024-03-05 10:30:00'' as timestamp) as made "
                                               "from test_doc where id <= ' + IntToStr(DocID) + ' order by id"));
    TpdProcessOut *r = route(p.get(), QStringLiteral("ExportToDbf"));
    r->SetPDAddressID(address(folder.path()));
    r->SetFileName(QStringLiteral("out"));
    // On a route to DBF the file path names the script that supplies the rows, while the file name
    // is the stem of the result: "out" and the document's identifier make out_<id>.dbf in the
    // address folder.
    r->SetFilePath(rows);
    p->Save();
    session->Commit();
    std::unique_ptr<TpdTestDoc> first(savedDoc(p.get(), 11)), second(savedDoc(p.get(), 12));

    TFlowExportArgs args;
    args.Session = session;
    args.DocID = second->GetID();
    args.Route = r;
    // Here 0 is returned by an export that succeeded, unlike the export to the exchange session,
    // where 0 means refused. Success is therefore judged by the file.
    EXPECT_EQ(TFlowExportFactory::Instance()->RunProc(QStringLiteral("ExportToDbf"), args), 0);
    const testfx::DbfBytes dbf = testfx::readDbfBytes(folder.filePath(QStringLiteral("out_%1.dbf").arg(second->GetID())));
    ASSERT_TRUE(dbf.Read);
    EXPECT_EQ(dbf.LanguageDriver, 0xC9) << "the texts are Windows Cyrillic";
    ASSERT_EQ(dbf.Records.size(), 2);
    ASSERT_EQ(dbf.Fields.size(), 4);
    EXPECT_EQ(dbf.Fields.at(2).Name, QStringLiteral("TITLE"));
    for (int i = 0; i < 2; ++i)
        // NUM is a NUMERIC of six decimals: all of them are written.
        EXPECT_EQ(dbf.Records.at(i), (QStringList{QString::number((i ? second : first)->GetID()), QStringLiteral("%1.000000").arg(11 + i),
                                                  QStringLiteral("Счёт №%1").arg(11 + i), QStringLiteral("05.03.2024 10:30:00")}));
}

TEST_F(DefaultProcs, DbfExportKeepsEveryDigitAndEveryColumnOrWritesNothing)
{
    QTemporaryDir folder;
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("DBFX")));
    TpdProcessOut *r = route(p.get(), QStringLiteral("ExportToDbf"));
    r->SetPDAddressID(address(folder.path()));
    r->SetFileName(QStringLiteral("exact"));
    // The values sit at the edges of precision. 9007199254740993 is 2^53 + 1, which a double would
    // turn into ...992. The smallest bigint is written as a subtraction because its positive
    // counterpart does not fit the type. 0.1 + 0.2 in doubles is slightly more than 0.3. The last
    // two names share their first ten characters.
    r->SetFilePath(script(QStringLiteral("DbfExact"),
                          QStringLiteral("select cast(9007199254740993 as bigint) BIG, cast(9223372036854775807 as bigint) MAXI, "
                                         "cast(-9223372036854775807 as bigint) - 1 MINI, "
                                         "cast(12345678901234.5678 as numeric(18,4)) N4, cast(1234567890123456.78 as numeric(18,2)) N2, "
                                         "cast(0.1 as double precision) + cast(0.2 as double precision) D, ''Иванов'' NAME, "
                                         "1 AMOUNT_TOTAL_RUB, 2 AMOUNT_TOTAL_USD from rdb$database")));
    p->Save();
    session->Commit();
    TFlowExportArgs args;
    args.Session = session;
    // No document is saved in this test: the script does not use the identifier, so 7 merely ends
    // up in the file name.
    args.DocID = 7;
    args.Route = r;
    TFlowExportFactory::Instance()->RunProc(QStringLiteral("ExportToDbf"), args);
    const QString file = folder.filePath(QStringLiteral("exact_7.dbf"));
    const testfx::DbfBytes dbf = testfx::readDbfBytes(file);
    ASSERT_TRUE(dbf.Read);
    // DBF field names hold ten characters, so AMOUNT_TOTAL_RUB becomes AMOUNT_TOT, and
    // AMOUNT_TOTAL_USD, which would be cut to the same name, becomes AMOUNT_T_2. Twenty places are
    // just enough for the smallest bigint, 19 digits and a sign. NAME is as wide as its longest
    // text, six letters.
    EXPECT_EQ(dbf.layout(), (QStringList{QStringLiteral("BIG N(20,0)"), QStringLiteral("MAXI N(20,0)"), QStringLiteral("MINI N(20,0)"),
                                         QStringLiteral("N4 N(20,4)"), QStringLiteral("N2 N(20,2)"), QStringLiteral("D N(20,1)"),
                                         QStringLiteral("NAME C(6)"), QStringLiteral("AMOUNT_TOT N(20,0)"),
                                         QStringLiteral("AMOUNT_T_2 N(20,0)")}));
    EXPECT_EQ(dbf.Records, (QList<QStringList>{{QStringLiteral("9007199254740993"), QStringLiteral("9223372036854775807"),
                                                QStringLiteral("-9223372036854775808"), QStringLiteral("12345678901234.5678"),
                                                QStringLiteral("1234567890123456.78"), QStringLiteral("0.3"), QStringLiteral("Иванов"),
                                                QStringLiteral("1"), QStringLiteral("2")}}));

    // A value no DBF number field holds stops the export; no file is made.
    r->SetFilePath(script(QStringLiteral("DbfHuge"), QStringLiteral("select cast(1e25 as double precision) HUGE from rdb$database")));
    r->Save();
    args.DocID = 8;
    const QString huge = folder.filePath(QStringLiteral("exact_8.dbf"));
    // 1e25 has 26 digits before the point and the field has 20 places. The message names the
    // value, the field and the file, so the whole path is compared.
    EXPECT_EQ(errorOf([&] { TFlowExportFactory::Instance()->RunProc(QStringLiteral("ExportToDbf"), args); }),
              QStringLiteral("Значение «1e+25» не помещается в поле HUGE (N(20,0)) файла ") + huge + QLatin1Char('.'));
    EXPECT_FALSE(QFile::exists(huge));
}

TEST_F(DefaultProcs, PrintingUsesTheOnlyPrintEntryOrAsksWhichOne)
{
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("PRN")));
    TpdProcessOut *first = entry(p.get(), ekPrint, QStringLiteral("TFormFlowTestPrint"));
    first->SetFilePath(QStringLiteral("invoice.fr3"));
    first->SetInfo(QStringLiteral("счёт"));
    p->Save();
    session->Commit();
    std::unique_ptr<TpdTestDoc> d(savedDoc(p.get(), 5));
    ScriptedUi ui;

    // With a single print entry it is used without asking, and its file path and info go to the
    // window. The third argument asks for direct printing; false gives a modal run.
    PrintFlowDoc(d.get(), false, false, QStringLiteral("данные"), 0, 0);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_TRUE(ui.chooserCalls.isEmpty());
    EXPECT_EQ(runs[0].ids.toLongLong(), d->GetID());
    EXPECT_TRUE(runs[0].modal);
    EXPECT_EQ(runs[0].mode, 1);
    EXPECT_EQ(runs[0].path, QStringLiteral("invoice.fr3"));
    EXPECT_EQ(runs[0].info, QStringLiteral("счёт"));
    EXPECT_EQ(runs[0].addData, QStringLiteral("данные"));
    EXPECT_EQ(runs[0].extra1, QString());

    TpdProcessOut *second = entry(p.get(), ekPrint, QStringLiteral("-TFormFlowTestPattern"));
    second->SetFilePath(QStringLiteral("act.fr3"));
    p->Save();
    session->Commit();
    // The first document object was loaded before the second entry was saved, so a new one is read
    // to see both.
    std::unique_ptr<TpdTestDoc> reread(static_cast<TpdTestDoc *>(TPDObject::CreateById<TpdTestDoc>(session, d->GetID())));
    // Two entries: the user picks one of them, or none.
    ui.choices = {QVariantList{QStringLiteral("TFormFlowTestPrint"), QStringLiteral("picked.fr3"), QStringLiteral("выбор")},
                  QVariant()};
    // The first prepared answer is used here. Its three values follow the key fields ProcExport,
    // FilePath and Info, and they decide the run: the path is picked.fr3, which neither entry
    // holds. The 9 arrives as the report number.
    PrintFlowDoc(reread.get(), true, true, QVariant(), 0, 9);
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls[0].book, 6110);
    EXPECT_EQ(ui.chooserCalls[0].keyField, QStringLiteral("ProcExport;FilePath;Info"));
    EXPECT_EQ(ui.chooserCalls[0].listMode, 1);
    EXPECT_EQ(ui.chooserCalls[0].modeValue, QVariant(QVariantList{p->GetID(), 8}));
    EXPECT_EQ(ui.chooserCalls[0].caption, QStringLiteral("Печатные формы"));
    ASSERT_EQ(runs.size(), 2);
    EXPECT_FALSE(runs[1].modal) << "printed directly";
    EXPECT_EQ(runs[1].number, 9);
    EXPECT_EQ(runs[1].path, QStringLiteral("picked.fr3"));
    // The second prepared answer is an invalid QVariant, which stands for closing the list without
    // a choice: the chooser is called once more but nothing is printed.
    PrintFlowDocList(reread.get(), {d->GetID(), 42}, false, false, 0);
    EXPECT_EQ(ui.chooserCalls.size(), 2);
    EXPECT_EQ(runs.size(), 2) << "cancelled";

    // An entry chosen by its identifier, which must be one of the process's print entries;
    // a pattern entry runs the window of its name.
    EXPECT_EQ(errorOf([&] { PrintFlowDoc(reread.get(), true, false, QVariant(), second->GetID() + 1000, 0); }),
              QStringLiteral("Печатная форма %1 не найдена в бизнес процессе").arg(second->GetID() + 1000));
    // The pattern window is not registered yet, so the entry cannot run and the error names the
    // base pattern class. That is why the registration comes only after this call.
    EXPECT_EQ(errorOf([&] { PrintFlowDoc(reread.get(), true, false, QVariant(), second->GetID(), 0); }),
              QStringLiteral("Класс TFormBaseReportPattern не найден"));
    static TFormClass pattern;
    pattern.Meta = &TFormFlowTestPattern::staticMetaObject;
    pattern.RunReport = [](const QVariant &Ids, bool Modal, TpdTree *, const QString &FilePath, int Mode,
                           const QVariant &AddData, const QString &Key, const QString &Info, const QString &Extra1,
                           const QString &Extra2) {
        runs.append({Ids, Modal, FilePath, Key, Info, Extra1, Extra2, Mode, -2, AddData});
    };
    RegisterFormClass(&pattern, QStringLiteral("Шаблон"));
    PrintFlowDoc(reread.get(), true, false, QVariant(), second->GetID(), 0);
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[2].number, -2);
    EXPECT_TRUE(runs[2].modal);
    // The leading dash of the entry's name marks a pattern and is dropped. The window's name takes
    // the place of the path, while the document's display name and the entry's own file path move
    // to the two extra arguments.
    EXPECT_EQ(runs[2].path, QStringLiteral("TFormFlowTestPattern"));
    EXPECT_EQ(runs[2].extra1, reread->DisplayName());
    EXPECT_EQ(runs[2].extra2, QStringLiteral("act.fr3"));

    // A print form nobody registered.
    ui.choices = {QVariantList{QStringLiteral("TFormNoPrint"), QString(), QString()}};
    // The choice comes from the user's list, so the class it names is checked only when printing
    // starts, and an unknown one is reported by name.
    EXPECT_EQ(errorOf([&] { PrintFlowDocList(reread.get(), {d->GetID()}, false, false, 0); }),
              QStringLiteral("Класс TFormNoPrint не найден"));
}

TEST_F(DefaultProcs, TheProcessOfANewDocumentIsChosenOnlyWhenThereIsAChoice)
{
    TpdTree *node = FindTreeNode(6049);
    ASSERT_TRUE(node);
    // The choice goes through the book's window while the program's own
    // processes window is not there: a suite before may have registered it.
    const TFormClass *program = FindFormClass(QStringLiteral("TFormProcessIn"));
    // The caption has to be read before the class is unregistered, since it is needed to register
    // the class again.
    const QString programCaption = program ? GetFormClassCaption(QStringLiteral("TFormProcessIn")) : QString();
    if (program)
        UnregisterFormClass(program);
    // A scope guard restores the program's window even when a failed ASSERT leaves the test early;
    // otherwise later suites would run without it.
    const auto back = qScopeGuard([&] {
        if (program)
            RegisterFormClass(program, programCaption);
    });
    const QString filter = ProcessInNodeFilter(node);
    // The null test is needed because in SQL null <> 1 is not true, and processes whose flag was
    // never set would drop out of the list.
    EXPECT_EQ(filter, QStringLiteral(" tree_id in ( %1 ) and (is_auto is null or is_auto<>1)").arg(node->GetPathIDs()));
    // A process of the node is offered when its flag is off or was never set, never when it runs by itself.
    const auto processOf = [&](const QString &Kod, const char *IsAuto) {
        std::unique_ptr<TpdProcessIn> p(process(Kod));
        exec(QStringLiteral("update flow_process_in set tree_id = %1, is_auto = %2 where id = %3")
                 .arg(node->GetID())
                 .arg(QLatin1String(IsAuto))
                 .arg(p->GetID()));
        return p->GetID();
    };
    ScriptedUi ui;
    TObjectID id = 0;
    // With no process on the node the call returns false and tells the user, without opening a
    // window.
    EXPECT_FALSE(ChooseProcessIn(id, QVariant(), 0, session, node, filter));
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Для пользователя Ann процессы на данный узел дерева не зарегистрированы.")});

    processOf(QStringLiteral("AUTO"), "1");
    const TObjectID unset = processOf(QStringLiteral("UNSET"), "null");
    ui.clear();
    EXPECT_TRUE(ChooseProcessIn(id, QVariant(), 0, session, node, filter));
    // AUTO is on the same node but excluded by the filter, so UNSET is the single candidate and is
    // taken at once.
    EXPECT_EQ(id, unset);
    EXPECT_TRUE(ui.chooserCalls.isEmpty()) << "one process needs no window";
    EXPECT_TRUE(ui.messages().isEmpty());

    const TObjectID manual = processOf(QStringLiteral("MANUAL"), "0");
    ui.choices = {QVariant(manual), QVariant()};
    // Reset so that the identifier checked below must come from this call and not from the one
    // before.
    id = 0;
    EXPECT_TRUE(ChooseProcessIn(id, QVariant(), 0, session, node, filter));
    // UNSET and MANUAL both pass the filter now, so the window is asked and its first prepared
    // answer is taken. The second, an invalid QVariant, serves the cancelled call further down.
    EXPECT_EQ(id, manual);
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls[0].form, QStringLiteral("TFormFlowTestProcesses"));
    EXPECT_EQ(ui.chooserCalls[0].keyField, QStringLiteral("id"));
    id = 0;
    EXPECT_FALSE(ChooseProcessIn(id, QVariant(), 0, session, node, filter)) << "cancelled";

    // List mode 2 names its process.
    ui.chooserCalls.clear();
    // The process is handed over in the second argument, so neither the filter, empty here, nor
    // the window is needed, although the node still offers two processes.
    EXPECT_TRUE(ChooseProcessIn(id, manual, 2, session, node, QString()));
    EXPECT_EQ(id, manual);
    EXPECT_TRUE(ui.chooserCalls.isEmpty());
}

#include "test_flow_default_procs.moc"
