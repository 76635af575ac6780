/*
 * Prepares a database of test documents for each test and gives short builders for processes,
 * entries, documents and currencies. The suite setup makes the tables, then registers the routes
 * window and the stub procedures once per program. Those registrations stay in place while the
 * shared queues and hashes behind them are emptied before each test, so a test only fills in the
 * behaviour it needs. A test usually starts with process(), adds entries to it and then makes
 * documents by the process's ID, so the process has to be saved first.
 */
#include "flow_doc_fixture.h"
#include "flow_pd_doc.h"
#include "form_registry.h"
#include "fw_schema_objects.h"
#include "sprstd_pd_currency_kurs.h"
#include "sprstd_pd_kurs_type.h"
#include "sys_tree.h"
#include <QObject>

namespace flowfx {

namespace {
// Functions is captured by reference, so a test may put its function there long after the
// registration; the hash must therefore outlive the factory's procedure, as the static members of
// Stubs do. Kind, name and Default are copied.
template <class Factory, class Args, class Result>
void registerStubs(const QString &Kind, const QStringList &Names,
                   QHash<QString, std::function<Result(Args &)>> &Functions, Result Default)
{
    for (const QString &name : Names)
        Factory::Instance()->RegisterProc(name, [Kind, name, &Functions, Default](Args &A) {
            // The call is recorded before the test's function runs, so it is listed even when that
            // function throws: "check:TestCheck1".
            Stubs::calls << Kind + QLatin1Char(':') + name;
            const auto f = Functions.value(name);
            return f ? f(A) : Default;
        });
}

// A procedure whose test function returns nothing answers Result (none for
// the kinds that answer nothing).
template <class Factory, class Args, class... Result>
void registerVoidStubs(const QString &Kind, const QStringList &Names, QHash<QString, std::function<void(Args &)>> &Functions,
                       Result... Answer)
{
    for (const QString &name : Names)
        Factory::Instance()->RegisterProc(name, [Kind, name, &Functions, Answer...](Args &A) {
            Stubs::calls << Kind + QLatin1Char(':') + name;
            if (const auto f = Functions.value(name))
                f(A);
            // The fold over the comma returns the single Answer, or nothing when the pack is
            // empty. So "close" answers true and "export" answers 0, while "open" compiles to a
            // void return.
            return (Answer, ...);
        });
}
} // namespace

// Empties the hashes but leaves the procedures registered: with no function set, a stub still
// records its call and gives its default answer.
void Stubs::reset()
{
    calls.clear();
    close.clear();
    open.clear();
    exports.clear();
    check.clear();
    update.clear();
}

void DocTest::SetUpTestSuite()
{
    FlowTest::SetUpTestSuite();
    // The classes are registered before makeDatabase, which is given their meta-objects.
    registerTestDocClasses();
    makeDatabase({&TpdSequences::staticMetaObject, &TpdCurrency::staticMetaObject, &TpdKursType::staticMetaObject,
                  &TpdCurrencyKurs::staticMetaObject, &TpdFlowDocLog::staticMetaObject,
                  &TpdFlowDocIn::staticMetaObject, &TpdExport::staticMetaObject, &TpdExportLog::staticMetaObject,
                  &TpdImportLog::staticMetaObject, &TpdTestDoc::staticMetaObject, &TpdTestLine::staticMetaObject});
    // Every suite derived from DocTest comes through here. The tables are asked for each time, but
    // the schema objects, the routes node and the registrations below are made only once per
    // program.
    static bool done = false;
    if (done)
        return;
    done = true;
    std::unique_ptr<TSDSession> s(open());
    SetSchemaFolder(QStringLiteral(VELTRA_RESOURCES_DIR) + QStringLiteral("/schema"));
    CreateSchemaObjects(s.get());
    TpdTree node(s.get());
    node.SetParentID(-1);
    node.SetNum(6049);
    node.SetName(QStringLiteral("Маршруты процесса"));
    node.SetForm(QStringLiteral("TFormFlowTestRoutes"));
    node.Save();
    s->Commit();

    // Static, because the registry is given its address and the window is used long after this
    // function returns.
    static TFormClass routes;
    routes.Meta = &TFormFlowTestRoutes::staticMetaObject;
    // A null answer is taken off the queue and counts as cancelled, while an empty queue cancels
    // without taking anything. With the answers 5 and null, the first request gets 5, the second
    // and the third are cancelled, and all three are kept in requests.
    routes.Choose = [](TChooseRequest &R) {
        RouteChooser::requests << R;
        if (RouteChooser::answers.empty())
            return false;
        R.Value = RouteChooser::answers.front();
        RouteChooser::answers.pop_front();
        return !R.Value.isNull();
    };
    RegisterFormClass(&routes, QStringLiteral("Маршруты процесса"));

    registerVoidStubs<TFlowCloseFactory>(QStringLiteral("close"), {QStringLiteral("TestClose1"), QStringLiteral("TestClose2"),
                                                                  QStringLiteral("TestClose3")}, Stubs::close, true);
    registerVoidStubs<TFlowOpenFactory>(QStringLiteral("open"), {QStringLiteral("TestOpen1"), QStringLiteral("TestOpen2"),
                                                                QStringLiteral("OpenForWire")}, Stubs::open);
    registerVoidStubs<TFlowExportFactory>(QStringLiteral("export"), {QStringLiteral("TestExport"), QStringLiteral("TestMake"),
                                                                    QStringLiteral("ExportNew")}, Stubs::exports, TObjectID(0));
    registerStubs<TFlowCheckFactory>(QStringLiteral("check"), {QStringLiteral("TestCheck1"), QStringLiteral("TestCheck2"),
                                                              QStringLiteral("TestCheck3")}, Stubs::check, true);
    registerStubs<TFlowUpdateDocFactory>(QStringLiteral("update"), {QStringLiteral("TestUpdate1"), QStringLiteral("TestUpdate2")},
                                         Stubs::update, false);
}

void DocTest::SetUp()
{
    FlowTest::SetUp();
    wipeDocuments();
    // The links through check_proc_id are cut first, so that they cannot hold back the deletion of
    // the rows they point at.
    exec(QStringLiteral("update flow_process_out set check_proc_id = null"));
    wipe({"flow_process_update", "flow_process_out", "flow_process_in", "currency_kurs", "currency"});
    // Only numerators whose name begins with TEST go, after the processes that hold their IDs. The
    // default TEST_SEQ is thus made anew by the first process() of each test.
    exec(QStringLiteral("delete from sequences where name starting with 'TEST'"));
    // Other tests of the program empty the statuses.
    const QStringList statuses = {QStringLiteral("В работе"), QStringLiteral("Закрыт"),
                                  QStringLiteral("Закрыт, ожидает экспорта"), QStringLiteral("Экспортирован"),
                                  QStringLiteral("Импортирован"), QStringLiteral("Проведён")};
    // The IDs follow the order of the list, from 1 to 6, so reordering the names would change what
    // a status number means. A row that exists is renamed and a missing one is added.
    for (int i = 0; i < statuses.size(); ++i)
        exec(QStringLiteral("update or insert into process_status (ID, name) values (%1, '%2') matching (ID)")
                 .arg(i + 1)
                 .arg(statuses.at(i)));
    session->Commit();
    Stubs::reset();
    RouteChooser::answers.clear();
    RouteChooser::requests.clear();
}

void DocTest::TearDown()
{
    // The documents refer to processes and statuses that other tests empty.
    session->Rollback();
    // Documents the test committed outlast the rollback, so they are deleted as well.
    wipeDocuments();
    FlowTest::TearDown();
}

// The logs, exports and lines are listed before test_doc, the table they belong to.
void DocTest::wipeDocuments()
{
    wipe({"flow_export_log", "flow_import_log", "flow_export", "flow_doc_log", "test_line", "test_doc"});
}

// A numerator that is found is used as it stands; only a new one gets the dates of 2024. It is
// saved before the process takes its ID.
TpdProcessIn *DocTest::process(const QString &Kod, const QString &Sequence)
{
    TpdSequences numerator(session);
    if (!numerator.LoadByKodValue(Sequence)) {
        numerator.SetName(Sequence);
        numerator.TypeObject()->SetValueIndex(TpdSequences::ptYear);
        numerator.SetDatBeg(dt::encodeDate(2024, 1, 1));
        numerator.SetDatEnd(dt::encodeDate(2024, 12, 31));
        numerator.Save();
    }
    auto *p = new TpdProcessIn(session);
    p->SetKod(Kod);
    p->SetName(QStringLiteral("Процесс ") + Kod);
    p->SetPDSClass(QStringLiteral("TpdTestDoc"));
    p->SetSequenceID(numerator.GetID());
    p->SetIsLoged(1);
    p->Save();
    session->Commit();
    return p;
}

// Proc serves both as the entry's name and as the procedure to run, so it should be one of the
// names registered for that kind, such as "TestExport". Nothing is saved until the process is.
TpdProcessOut *DocTest::entry(TpdProcessIn *P, int Kind, const QString &Proc)
{
    TpdProcessOut *e = P->ProcessList()->New();
    e->TypeObject()->SetValueIndex(Kind);
    e->SetProcExport(Proc);
    e->SetName(Proc);
    return e;
}

TpdProcessOut *DocTest::route(TpdProcessIn *P, const QString &Proc, const QString &Info)
{
    TpdProcessOut *r = entry(P, ekExport, Proc);
    r->SetInfo(Info);
    return r;
}

TpdProcessOut *DocTest::internalRoute(TpdProcessIn *P, const QString &Proc, const QString &NextKod)
{
    TpdProcessOut *r = entry(P, ekExport, Proc);
    r->SetInExt(1);
    r->SetKodNextProcess(NextKod);
    return r;
}

// The document is neither numbered nor saved, and the caller owns it. P must already be saved,
// since only its ID is taken over.
TpdTestDoc *DocTest::newDoc(TpdProcessIn *P, TDateTime Dat)
{
    auto *d = new TpdTestDoc(session);
    d->SetFlowProcessInID(P->GetID());
    d->SetProcessStatusID(TpdFlowDoc::psInWork);
    d->SetDat(Dat);
    return d;
}

// The currency is saved before its rates, which need its ID. Unlike process(), this does not
// commit.
TObjectID DocTest::currency(const QString &Kod, int Digits, const QList<QPair<TDateTime, double>> &Rates)
{
    TpdCurrency c(session);
    c.SetKod(Kod);
    c.SetName(Kod);
    c.SetRoundTo(Digits);
    c.Save();
    for (const auto &r : Rates) {
        TpdCurrencyKurs k(session);
        {
            // The keys are set in loading mode, so the row is marked as modified explicitly before
            // it is saved.
            TPDLoadingGuard loading(&k);
            k.SetCurrencyID(c.GetID());
            k.SetKursTypeKod(1);
        }
        k.SetDat(r.first);
        k.SetKurs(r.second);
        k.SetKoef(1);
        k.SetModified(true);
        k.Save();
    }
    return c.GetID();
}

int DocTest::count(const QString &Table, const QString &Where)
{
    return valueOf(QStringLiteral("select count(*) from ") + Table + QStringLiteral(" where ") + Where).toInt();
}

// A null status reads as 0, which is none of the statuses 1 to 6 that SetUp writes.
qint64 DocTest::statusOf(TObjectID DocID)
{
    return valueOf(QStringLiteral("select status from test_doc where id = %1").arg(DocID)).toLongLong();
}

} // namespace flowfx
