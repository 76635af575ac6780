// The life cycle of flow documents on a real database: closing with its
// close procedures, internal routes run at once and external routes queued
// (chosen by the user when several have no Info, passing their checks only
// when every check passes), reopening that drops the queue by document and
// reopens and deletes what the internal routes made, and the undo of
// everything a failed or stopped close or reopen wrote.
#include "flow_doc_fixture.h"
#include "flow_pd_address.h"
#include "mapper_tables.h"
#include "ui_service.h"

using namespace flowfx;

namespace {

// The helpers lean on commits: savedDoc() commits what it makes, and queue() reads through a
// session of its own, so a test commits after Close() or Open() before it looks at the queue. A
// commit after a refused call has a second use: it shows that the call undid its own writes and
// did not leave that to the caller.
class FlowDocs : public DocTest
{
protected:
    // A saved, committed document of the process numbered Num.
    TpdTestDoc *savedDoc(TpdProcessIn *P, double Num = 1)
    {
        // The caller owns the returned object. The commit below also ends whatever transaction the
        // test had open, so writes that must stay uncommitted have to come after this call.
        TpdTestDoc *d = newDoc(P);
        d->SetNum(Num);
        d->Save();
        session->Commit();
        return d;
    }
    // Gives the queued exports of one document as "route|description", sorted by route name, for
    // example "банк|Тест 1". The rows come through another session, so what the test's session has
    // not committed does not show. No rows give an empty list.
    static QStringList queue(TObjectID DocID)
    {
        QStringList rows;
        std::unique_ptr<TSDSession> other(open());
        std::unique_ptr<QSqlQuery> q(other->CreateQuery());
        other->ExecSQL(q.get(),
                       QStringLiteral("select r.name, e.description from flow_export e join flow_process_out r on "
                                      "r.id = e.process_out_id where e.doc_id = %1 order by r.name")
                           .arg(DocID),
                       nullptr, nullptr);
        // After ExecSQL() the query already stands on its first row, so a row is read before
        // NextRow() moves on. An empty result is not valid and skips the loop.
        while (q->isValid()) {
            rows << q->value(0).toString() + QLatin1Char('|') + q->value(1).toString();
            if (!other->NextRow(q.get()))
                break;
        }
        // Ownership is given up before the session takes the query back; with get() the unique_ptr
        // would still delete it at the end of the function.
        other->ReleaseQuery(q.release());
        return rows;
    }
    // The export procedure TestMake makes a document of the next process
    // from the closed one, as the engine's import copy leaves it.
    static void makeNextDocuments()
    {
        // The document is written through A.Session, in the transaction of the close, so an undone
        // close takes it along. SetDocID() keeps the source's identifier, by which the tests find
        // the made documents, and the imported status is what a later reopen demands before it
        // deletes them.
        Stubs::exports[QStringLiteral("TestMake")] = [](TFlowExportArgs &A) {
            TpdTestDoc made(A.Session);
            made.SetFlowProcessInID(A.TargetID);
            made.SetProcessStatusID(TpdFlowDoc::psImported);
            made.SetDocID(A.DocID);
            made.SetNum(500);
            made.Save();
        };
    }
};

// With no procedure to run and no route to queue, Close() ends in psClosed and not psQueued, and
// leaves the queue table empty.
TEST_F(FlowDocs, ClosingWithoutEntriesOrRoutesClosesAndSaves)
{
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("PLAIN")));
    std::unique_ptr<TpdTestDoc> d(savedDoc(p.get()));
    ASSERT_TRUE(d->Close());
    session->Commit();
    EXPECT_EQ(statusOf(d->GetID()), TpdFlowDoc::psClosed);
    EXPECT_EQ(count(QStringLiteral("flow_export")), 0);

    // A document whose postings were formed keeps that status.
    std::unique_ptr<TpdTestDoc> posted(savedDoc(p.get(), 2));
    // The status is set in memory without a Save(). Finding it in the row after the commit shows
    // both that Close() saved the document and that it did not put psClosed in its place.
    posted->SetProcessStatusID(TpdFlowDoc::psPosted);
    ASSERT_TRUE(posted->Close());
    session->Commit();
    EXPECT_EQ(statusOf(posted->GetID()), TpdFlowDoc::psPosted);
}

// The disabled TestClose2 is passed over, so the calls go from the first procedure straight to the
// third. A stop is no error: Close() returns false without an exception, and the document stays in
// work with its old number and no queue.
TEST_F(FlowDocs, CloseProceduresRunInOrderAndAStopUndoesTheClose)
{
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("STOPS")));
    entry(p.get(), ekClose, QStringLiteral("TestClose1"));
    entry(p.get(), ekClose, QStringLiteral("TestClose2"))->SetDisable(1);
    entry(p.get(), ekClose, QStringLiteral("TestClose3"));
    route(p.get(), QStringLiteral("TestExport"), QStringLiteral("в банк"));
    p->Save();
    std::unique_ptr<TpdTestDoc> d(savedDoc(p.get(), 7));
    // The first procedure writes; the second stops the close.
    Stubs::close[QStringLiteral("TestClose1")] = [](TFlowCloseArgs &A) {
        // The new number goes into the object and, by Save(), into the open transaction, so the
        // later stop has a written row to undo and not just a field.
        static_cast<TpdTestDoc *>(A.Doc)->SetNum(99);
        A.Doc->Save();
    };
    Stubs::close[QStringLiteral("TestClose3")] = [&](TFlowCloseArgs &A) {
        EXPECT_EQ(A.ProcessInID, p->GetID());
        A.Stop = true;
    };
    EXPECT_FALSE(d->Close());
    // Committing after the refused close is deliberate: had Close() left the procedures' writes
    // pending, this would store the 99 and the check below would not find 7.
    session->Commit();
    EXPECT_EQ(Stubs::calls, (QStringList{QStringLiteral("close:TestClose1"), QStringLiteral("close:TestClose3")}));
    EXPECT_EQ(statusOf(d->GetID()), TpdFlowDoc::psInWork);
    EXPECT_EQ(valueOf(QStringLiteral("select num from test_doc where id = %1").arg(d->GetID())).toDouble(), 7)
        << "what the procedures wrote before the stop is undone";
    EXPECT_EQ(count(QStringLiteral("flow_export")), 0);

    // TestClose3 stays an entry of the process; without its handler it no longer asks for a stop.
    // TestClose1 runs again and sets 99, and the queue then reads "Тест 99", so the description is
    // formed after the close procedures have run.
    Stubs::close.remove(QStringLiteral("TestClose3"));
    EXPECT_TRUE(d->Close());
    session->Commit();
    EXPECT_EQ(statusOf(d->GetID()), TpdFlowDoc::psQueued);
    EXPECT_EQ(queue(d->GetID()), QStringList{QStringLiteral("TestExport|Тест 99")});
}

// The entries are kept between closes: another program's change, new entry
// or delete (plain statements on a second session, which no mapper of this
// program sees) shows in the very next close, and so do this session's own
// writes before it commits.
TEST_F(FlowDocs, EachCloseRunsTheEntriesAsTheyStandNow)
{
    // The process object stays alive through the whole test while its entries change in the
    // database, so a close that trusted entries read earlier would run the wrong procedure and
    // fail one of the comparisons.
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("KEPT")));
    TpdProcessOut *first = entry(p.get(), ekClose, QStringLiteral("TestClose1"));
    p->Save();
    session->Commit();
    double num = 0;
    // Closes a new document and returns the procedures that ran. savedDoc() commits before
    // Close(), so the transaction of the previous round is over when the entries are needed again.
    // The names are sorted because the order of the entries is not what this test is about.
    auto closeOne = [&] {
        Stubs::calls.clear();
        std::unique_ptr<TpdTestDoc> d(savedDoc(p.get(), ++num));
        EXPECT_TRUE(d->Close());
        QStringList calls = Stubs::calls;
        calls.sort();
        return calls;
    };
    std::unique_ptr<TSDSession> other(openSecond());
    // Runs one statement on the second session and commits it at once; before that commit the
    // closing session could not see the change.
    auto elsewhere = [&](const QString &SQL) {
        std::unique_ptr<QSqlQuery> q(other->CreateQuery());
        other->CheckTransaction();
        other->ExecSQL(q.get(), SQL, nullptr, nullptr);
        other->ReleaseQuery(q.release());
        other->Commit();
    };
    // The identifier exists because p->Save() has written the entry. It is kept as text for the
    // two statements that change and delete that row.
    const QString firstID = QString::number(first->GetID());
    EXPECT_EQ(closeOne(), QStringList{QStringLiteral("close:TestClose1")});
    session->Commit();

    elsewhere(QStringLiteral("update flow_process_out set proc_export = 'TestClose2' where id = ") + firstID);
    EXPECT_EQ(closeOne(), QStringList{QStringLiteral("close:TestClose2")});
    // The identifier is fixed by hand so that the entry can be loaded by it further down, once the
    // first entry has been deleted and this one is the last left.
    elsewhere(QStringLiteral("insert into flow_process_out (id, process_in_id, type_object, proc_export) "
                             "values (987654321, %1, 4, 'TestClose3')").arg(p->GetID()));
    EXPECT_EQ(closeOne(), (QStringList{QStringLiteral("close:TestClose2"), QStringLiteral("close:TestClose3")}));
    elsewhere(QStringLiteral("delete from flow_process_out where id = ") + firstID);
    EXPECT_EQ(closeOne(), QStringList{QStringLiteral("close:TestClose3")});
    session->Commit();

    // Two saves of one entry in one transaction, each followed by a close.
    std::unique_ptr<TpdTestDoc> d1(savedDoc(p.get(), 10)), d2(savedDoc(p.get(), 11));
    // Both documents exist before the entry is touched because savedDoc() commits: called inside
    // the loop, it would commit the first change, and the test would no longer show that
    // uncommitted writes count.
    std::unique_ptr<TpdProcessOut> mine(TPDObject::CreateById<TpdProcessOut>(session, 987654321));
    // The entry starts as TestClose3 and becomes TestClose1, then TestClose2, with no commit
    // between. Each close must call exactly the name just saved, so entries kept from the round
    // before would show at once.
    for (const auto &[doc, proc] : {std::pair{d1.get(), QStringLiteral("TestClose1")}, std::pair{d2.get(), QStringLiteral("TestClose2")}}) {
        mine->SetProcExport(proc);
        mine->Save();
        Stubs::calls.clear();
        EXPECT_TRUE(doc->Close());
        EXPECT_EQ(Stubs::calls, QStringList{QStringLiteral("close:") + proc});
    }
    session->Commit();
}

// Two enabled routes without an Info leave the choice open, so Close() asks through the chooser.
// The routes answered are queued; a cancelled choice still closes the document, with an empty
// queue and psClosed.
TEST_F(FlowDocs, SeveralRoutesWithoutInfoAreQueuedAsTheUserChooses)
{
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("ROUTES")));
    TpdProcessOut *bank = route(p.get(), QStringLiteral("TestExport"));
    bank->SetName(QStringLiteral("банк"));
    TpdProcessOut *office = route(p.get(), QStringLiteral("TestExport"));
    office->SetName(QStringLiteral("офис"));
    // This route shares the export procedure but is disabled, so it must not appear in a queue,
    // not even when the routes are queued without a question.
    route(p.get(), QStringLiteral("TestExport"))->SetDisable(1);
    p->Save();

    const struct
    {
        QVariant answer; // null: the user cancels
        QStringList queued;
        qint64 status;
    } cases[] = {
        {QVariantList{bank->GetID(), office->GetID()}, {QStringLiteral("банк|Тест 1"), QStringLiteral("офис|Тест 1")},
         TpdFlowDoc::psQueued},
        {QVariantList{office->GetID()}, {QStringLiteral("офис|Тест 1")}, TpdFlowDoc::psQueued},
        {QVariant(), {}, TpdFlowDoc::psClosed},
    };
    for (const auto &c : cases) {
        std::unique_ptr<TpdTestDoc> d(savedDoc(p.get()));
        RouteChooser::requests.clear();
        // Answers and requests are static, so they are set anew for each case; otherwise the count
        // of one request below would include those of earlier rounds.
        RouteChooser::answers = {c.answer};
        ASSERT_TRUE(d->Close());
        session->Commit();
        ASSERT_EQ(RouteChooser::requests.size(), 1);
        const TChooseRequest &r = RouteChooser::requests.first();
        EXPECT_EQ(r.KeyField, QStringLiteral("ID"));
        EXPECT_EQ(r.ListMode, 1);
        // The request carries the process's identifier as its mode value, which ties the list of
        // routes offered to the process of the document being closed.
        EXPECT_EQ(r.ModeValue.toLongLong(), p->GetID());
        EXPECT_TRUE(r.ReadOnly);
        EXPECT_TRUE(r.MultiSelect);
        EXPECT_EQ(queue(d->GetID()), c.queued);
        EXPECT_EQ(statusOf(d->GetID()), c.status);
    }

    // With an Info on one of them nobody is asked.
    office->SetInfo(QStringLiteral("в офис"));
    // Now "офис" has an Info and "банк" has none, so just one route lacks it. That leaves nothing
    // to choose between, and both are queued without a request.
    p->Save();
    session->Commit();
    std::unique_ptr<TpdTestDoc> d(savedDoc(p.get()));
    RouteChooser::requests.clear();
    ASSERT_TRUE(d->Close());
    session->Commit();
    EXPECT_TRUE(RouteChooser::requests.isEmpty());
    EXPECT_EQ(queue(d->GetID()), (QStringList{QStringLiteral("банк|Тест 1"), QStringLiteral("офис|Тест 1")}));
}

// The route names a single check, yet the result depends on the enabled checks of index 3
// together. In the case true, false, true the named check passes and the second refuses, so
// nothing is queued.
TEST_F(FlowDocs, ARouteWithACheckPassesOnlyWhenEveryExportRunCheckPasses)
{
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("CHECKED")));
    TpdProcessOut *first = entry(p.get(), ekCheck, QStringLiteral("TestCheck1"));
    // Index 3 is the moment that RunCheckProcs(3) runs further down; the three entries share it,
    // while a fourth, with index 0, is there to be ignored.
    first->TypeCheck()->SetValueIndex(3);
    TpdProcessOut *second = entry(p.get(), ekCheck, QStringLiteral("TestCheck2"));
    second->TypeCheck()->SetValueIndex(3);
    TpdProcessOut *third = entry(p.get(), ekCheck, QStringLiteral("TestCheck3"));
    third->TypeCheck()->SetValueIndex(3);
    // A check of another moment plays no part.
    entry(p.get(), ekCheck, QStringLiteral("TestCheck1"))->TypeCheck()->SetValueIndex(0);
    TpdProcessOut *r = route(p.get(), QStringLiteral("TestExport"), QStringLiteral("в банк"));
    p->Save();
    // The check's identifier is there to be copied only after the first save, hence the second
    // save, which stores the link in the route.
    r->SetCheckProcID(first->GetID());
    p->Save();
    session->Commit();

    const struct
    {
        // What TestCheck1 to TestCheck3 return, in that order. In the last case the third would
        // refuse, but disabledThird keeps it from running, so the route is queued all the same.
        bool results[3];
        bool disabledThird;
        bool queued;
    } cases[] = {
        {{true, true, true}, false, true},
        {{false, false, true}, false, false}, // the last one passing is not enough
        {{true, false, true}, false, false},
        {{true, true, false}, true, true},    // a disabled check does not run
    };
    for (const auto &c : cases) {
        // The switch is saved and committed before the document is made, so the close finds the
        // third check in the state the case asks for.
        third->SetDisable(c.disabledThird ? 1 : 0);
        p->Save();
        session->Commit();
        for (int i = 0; i < 3; ++i) {
            // The result is copied into the handler, since the static table keeps the handler
            // after this round's variables are gone.
            const bool result = c.results[i];
            Stubs::check[QStringLiteral("TestCheck%1").arg(i + 1)] = [result](TFlowCheckArgs &A) {
                EXPECT_EQ(A.Info, QString());
                EXPECT_FALSE(A.Silent);
                return result;
            };
        }
        std::unique_ptr<TpdTestDoc> d(savedDoc(p.get()));
        // A route refused by its checks does not fail the close: Close() returns true and the
        // document ends as psClosed instead of psQueued, since nothing was queued.
        ASSERT_TRUE(d->Close());
        session->Commit();
        EXPECT_EQ(queue(d->GetID()).size(), c.queued ? 1 : 0) << c.results[0] << c.results[1] << c.results[2];
        EXPECT_EQ(statusOf(d->GetID()), c.queued ? TpdFlowDoc::psQueued : TpdFlowDoc::psClosed);
    }

    // The first failing check ends the run.
    Stubs::calls.clear();
    Stubs::check[QStringLiteral("TestCheck1")] = [](TFlowCheckArgs &) { return false; };
    std::unique_ptr<TpdTestDoc> d(savedDoc(p.get()));
    // TestCheck1 now refuses, so TestCheck2 must not be called. The third check is still disabled
    // from the last case and plays no part here.
    EXPECT_FALSE(d->RunCheckProcs(3));
    EXPECT_EQ(Stubs::calls, QStringList{QStringLiteral("check:TestCheck1")});
    // No check of a moment: nothing passed.
    EXPECT_FALSE(d->RunCheckProcs(5));
}

// The checks of one moment all run and pass only together: a check that
// returns false (a warning) does not keep a later one from refusing by its
// error. Only a route's checks (above) stop at the first that fails.
TEST_F(FlowDocs, EveryCheckOfAMomentRunsAndAllMustPass)
{
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("MOMENTS")));
    // Two checks for each of the moments 0, 1 and 2, six entries in all, sharing two procedure
    // names. A run that mixed the moments would call more than two.
    for (int moment : {0, 1, 2}) {
        entry(p.get(), ekCheck, QStringLiteral("TestCheck1"))->TypeCheck()->SetValueIndex(moment);
        entry(p.get(), ekCheck, QStringLiteral("TestCheck2"))->TypeCheck()->SetValueIndex(moment);
    }
    p->Save();
    session->Commit();
    std::unique_ptr<TpdTestDoc> d(savedDoc(p.get()));
    // The second check's three ways to end. Raises matters together with a first check that
    // returned false: the error must still come through, which it could not if the first refusal
    // ended the run.
    enum Second { Passes, Fails, Raises };
    const struct
    {
        bool first;
        Second second;
        const char *outcome;
    } cases[] = {
        {true, Passes, "passed"},
        {false, Passes, "failed"},
        {true, Fails, "failed"},
        {false, Raises, "Не заполнен договор"},
    };
    // Three moments by four cases make twelve runs on one document; the calls are cleared in each,
    // so the expected two belong to that run alone.
    for (int moment : {0, 1, 2})
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("moment %1, %2").arg(moment).arg(QString::fromUtf8(c.outcome)).toStdString());
            Stubs::calls.clear();
            Stubs::check[QStringLiteral("TestCheck1")] = [c](TFlowCheckArgs &) { return c.first; };
            Stubs::check[QStringLiteral("TestCheck2")] = [c](TFlowCheckArgs &) -> bool {
                if (c.second == Raises)
                    throw EVeltraError(QStringLiteral("Не заполнен договор"));
                return c.second == Passes;
            };
            QString outcome;
            // When RunCheckProcs() throws, the assignment is not reached and the text of the error
            // is compared; otherwise error is empty and "passed" or "failed" is compared. One
            // string thus covers the three possible results.
            const QString error = errorOf([&] { outcome = d->RunCheckProcs(moment) ? QStringLiteral("passed") : QStringLiteral("failed"); });
            EXPECT_EQ(error.isEmpty() ? outcome : error, QString::fromUtf8(c.outcome));
            EXPECT_EQ(Stubs::calls.size(), 2) << "every check of the moment ran";
        }
}

// A close that fails leaves an unsaved or changed document, lines included,
// as it was before: saving it afterwards writes it.
TEST_F(FlowDocs, AFailedCloseLeavesAnUnsavedOrChangedDocumentToBeSaved)
{
    std::unique_ptr<TpdProcessIn> next(process(QStringLiteral("NEXT")));
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("SOURCE")));
    internalRoute(p.get(), QStringLiteral("TestMake"), QStringLiteral("NEXT"));
    p->Save();
    session->Commit();
    // The route saves the document, then fails.
    Stubs::exports[QStringLiteral("TestMake")] = [](TFlowExportArgs &) { throw EVeltraError(QStringLiteral("Сбой экспорта")); };
    // Adds a line through the document's own list, so it is saved with the document; nothing is
    // written here.
    auto addLine = [](TpdTestDoc *D) {
        auto *line = static_cast<TpdTestLine *>(D->Lines()->New());
        line->Sum()->SetNds(20);
        line->Sum()->SetPSum(100);
    };
    // This document has not been saved: its number and line exist just in memory, so an undo that
    // reloaded it from the database would lose them.
    std::unique_ptr<TpdTestDoc> fresh(newDoc(p.get()));
    fresh->SetNum(11);
    addLine(fresh.get());
    // This one has a row with the number 1. The 12 and the line are added afterwards and stay
    // unsaved until the close.
    std::unique_ptr<TpdTestDoc> edited(savedDoc(p.get(), 1));
    edited->SetNum(12);
    addLine(edited.get());
    for (TpdTestDoc *d : {fresh.get(), edited.get()}) {
        SCOPED_TRACE(d == fresh.get() ? "new" : "edited");
        // Close() has to save the new document before its export, which gives it an identifier. If
        // that stayed after the undo, the next Save() would address a row that is no longer there.
        const TObjectID before = d->GetID();
        EXPECT_EQ(errorOf([&] { d->Close(); }), QStringLiteral("Сбой экспорта"));
        EXPECT_EQ(d->GetID(), before) << "a new document has no row to name";
        // The flag must survive the undo as well: a document marked unchanged would tell a later
        // save that there is nothing to write.
        EXPECT_TRUE(d->GetModified());
        d->Save();
        session->Commit();
        ASSERT_TRUE(d->HasID());
        EXPECT_EQ(valueOf(QStringLiteral("select cast(num as integer) from test_doc where id = %1").arg(d->GetID())).toInt(),
                  int(d->Num()));
        // One line exactly: none would mean that the undo lost it or left it marked as saved, two
        // that it was written twice.
        EXPECT_EQ(count(QStringLiteral("test_line"), QStringLiteral("test_doc_id = %1").arg(d->GetID())), 1);
        EXPECT_EQ(statusOf(d->GetID()), TpdFlowDoc::psInWork);
    }
}

TEST_F(FlowDocs, AnInternalRouteMakesItsDocumentAtOnceAndReopeningDeletesIt)
{
    std::unique_ptr<TpdProcessIn> next(process(QStringLiteral("NEXT")));
    // The next process has an open procedure of its own. Its call is the sign that the made
    // document went through a reopen and was not simply deleted.
    entry(next.get(), ekOpen, QStringLiteral("TestOpen2"));
    next->Save();
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("SOURCE")));
    // The route says "next" while the process has the code "NEXT"; the target checked below is
    // still that process, so codes are matched without regard to case.
    TpdProcessOut *made = internalRoute(p.get(), QStringLiteral("TestMake"), QStringLiteral("next"));
    made->SetInfo(QStringLiteral("внутренний"));
    route(p.get(), QStringLiteral("TestExport"), QStringLiteral("в банк"));
    p->Save();
    makeNextDocuments();
    // Another document's queued export stays through the reopen.
    std::unique_ptr<TpdTestDoc> other(savedDoc(p.get(), 4));
    // This close runs the plain export handler. The handler with the checks is installed
    // afterwards, since it expects the document to be d and would fail on this one.
    ASSERT_TRUE(other->Close());
    std::unique_ptr<TpdTestDoc> d(savedDoc(p.get(), 3));
    // A copy of the handler is kept so that the new one can check its arguments and then still
    // make the document.
    const auto make = Stubs::exports.value(QStringLiteral("TestMake"));
    Stubs::exports[QStringLiteral("TestMake")] = [&](TFlowExportArgs &A) {
        EXPECT_EQ(A.Session, session);
        EXPECT_EQ(A.Info, QStringLiteral("внутренний"));
        EXPECT_EQ(A.Doc, d.get());
        EXPECT_EQ(A.DocID, d->GetID());
        EXPECT_EQ(A.TargetID, next->GetID());
        EXPECT_EQ(A.Route->Name(), QStringLiteral("TestMake"));
        make(A);
    };
    ASSERT_TRUE(d->Close());
    session->Commit();
    // The made document points back to its source by doc_id; the same condition finds it after the
    // close and must find nothing after the reopen.
    const QString madeOfD = QStringLiteral("doc_id = %1").arg(d->GetID());
    EXPECT_EQ(count(QStringLiteral("test_doc"), madeOfD + QStringLiteral(" and status = 5")), 1);
    EXPECT_EQ(statusOf(d->GetID()), TpdFlowDoc::psQueued);
    EXPECT_EQ(queue(d->GetID()).size(), 1);

    Stubs::calls.clear();
    // The log starts after the close, so the statements checked below are those from the reopen
    // on.
    StatementLog log;
    d->Open();
    session->Commit();
    EXPECT_EQ(statusOf(d->GetID()), TpdFlowDoc::psInWork);
    EXPECT_EQ(count(QStringLiteral("test_doc"), madeOfD), 0);
    EXPECT_TRUE(queue(d->GetID()).isEmpty());
    EXPECT_EQ(queue(other->GetID()).size(), 1);
    EXPECT_TRUE(Stubs::calls.contains(QStringLiteral("open:TestOpen2"))) << "the made document is reopened first";
    // A statement that mentions flow_export must mention doc_id too, or it would reach rows of
    // other documents. The query in queue() names doc_id as well, so it cannot break this rule.
    for (const QString &s : std::as_const(log.texts))
        EXPECT_FALSE(s.contains(QLatin1String("flow_export"), Qt::CaseInsensitive) &&
                     !s.contains(QLatin1String("doc_id"), Qt::CaseInsensitive))
            << "the queue is never read whole: " << s.toStdString();
    EXPECT_FALSE(log.last(QStringLiteral("delete from flow_export where doc_id = :doc_id")).isEmpty());
}

TEST_F(FlowDocs, ReopeningFailsWholeWhileAMadeDocumentIsNoLongerImported)
{
    std::unique_ptr<TpdProcessIn> next(process(QStringLiteral("NEXT")));
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("SOURCE")));
    internalRoute(p.get(), QStringLiteral("TestMake"), QStringLiteral("NEXT"));
    route(p.get(), QStringLiteral("TestExport"), QStringLiteral("в банк"));
    p->Save();
    makeNextDocuments();
    std::unique_ptr<TpdTestDoc> d(savedDoc(p.get()));
    ASSERT_TRUE(d->Close());
    session->Commit();
    const QString madeOfD = QStringLiteral("doc_id = %1").arg(d->GetID());

    // The made document leaves the imported status behind the program's back, as if someone had
    // begun to work with it. Reopening would delete it, so Open() has to refuse.
    exec(QStringLiteral("update test_doc set status = 2 where ") + madeOfD);
    session->Commit();
    EXPECT_EQ(errorOf([&] { d->Open(); }), QStringLiteral("Документ Процесс NEXT имеет статус отличный от импортирован."));
    // Even a caller that goes on and commits keeps nothing of the reopen.
    session->Commit();
    // The object is checked as well as the row: a status changed in memory and not put back would
    // be written by the next save.
    EXPECT_EQ(d->ProcessStatusID(), TpdFlowDoc::psQueued);
    EXPECT_EQ(statusOf(d->GetID()), TpdFlowDoc::psQueued);
    EXPECT_EQ(queue(d->GetID()).size(), 1);
    EXPECT_EQ(count(QStringLiteral("test_doc"), madeOfD), 1);

    // The next process's class is no document class the program has: an
    // error, not a reopen that leaves the made documents behind.
    exec(QStringLiteral("update test_doc set status = 5 where ") + madeOfD);
    // The status is back at 5, so the earlier refusal is out of the way and the error can come
    // from the class alone; its text has to name TpdGone.
    exec(QStringLiteral("update flow_process_in set pd_class = 'TpdGone' where kod = 'NEXT'"));
    session->Commit();
    const QString error = errorOf([&] { d->Open(); });
    EXPECT_TRUE(error.contains(QLatin1String("TpdGone"))) << error.toStdString();
    session->Commit();
    EXPECT_EQ(statusOf(d->GetID()), TpdFlowDoc::psQueued);
    EXPECT_EQ(queue(d->GetID()).size(), 1);
    EXPECT_EQ(count(QStringLiteral("test_doc"), madeOfD), 1);

    // No process of the code at all.
    exec(QStringLiteral("update flow_process_in set kod = 'GONE' where kod = 'NEXT'"));
    session->Commit();
    // The route still names NEXT, which no process has now, so the search by code fails before the
    // made documents can be looked for. Closing over such a route gives the same message.
    EXPECT_EQ(errorOf([&] { d->Open(); }), QStringLiteral("Не найден бизнес процесс по коду следующего б/п"));
}

TEST_F(FlowDocs, AFailedCloseLeavesNothingBehindEvenWhenTheCallerCommits)
{
    std::unique_ptr<TpdProcessIn> next(process(QStringLiteral("NEXT")));
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("SOURCE")));
    route(p.get(), QStringLiteral("TestExport"), QStringLiteral("в банк"));
    internalRoute(p.get(), QStringLiteral("TestMake"), QStringLiteral("NEXT"));
    p->Save();
    makeNextDocuments();
    // The handler makes its document first and fails afterwards, so there is a written row in the
    // transaction for the failed close to undo.
    const auto make = Stubs::exports.value(QStringLiteral("TestMake"));
    Stubs::exports[QStringLiteral("TestMake")] = [make](TFlowExportArgs &A) {
        make(A);
        throw EVeltraError(QStringLiteral("Сбой экспорта"));
    };
    std::unique_ptr<TpdTestDoc> d(savedDoc(p.get()));
    EXPECT_EQ(errorOf([&] { d->Close(); }), QStringLiteral("Сбой экспорта"));
    session->Commit();
    EXPECT_EQ(d->ProcessStatusID(), TpdFlowDoc::psInWork);
    EXPECT_EQ(statusOf(d->GetID()), TpdFlowDoc::psInWork);
    EXPECT_EQ(count(QStringLiteral("test_doc"), QStringLiteral("doc_id = %1").arg(d->GetID())), 0);
    EXPECT_EQ(count(QStringLiteral("flow_export")), 0);

    // An internal route to a process that does not exist: its document could
    // never be reopened, so it is not made.
    exec(QStringLiteral("update flow_process_in set kod = 'GONE' where kod = 'NEXT'"));
    session->Commit();
    // The first close did call TestMake, so the list is cleared; what it holds below comes from
    // the second close, which must fail before the export.
    Stubs::calls.clear();
    EXPECT_EQ(errorOf([&] { d->Close(); }), QStringLiteral("Не найден бизнес процесс по коду следующего б/п"));
    EXPECT_FALSE(Stubs::calls.contains(QStringLiteral("export:TestMake")));
}

TEST_F(FlowDocs, ReopeningRunsTheOpenProceduresUnlessRefused)
{
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("REOPEN")));
    entry(p.get(), ekOpen, QStringLiteral("TestOpen1"));
    route(p.get(), QStringLiteral("TestExport"), QStringLiteral("в банк"));
    p->Save();
    std::unique_ptr<TpdTestDoc> d(savedDoc(p.get()));

    // In work: nothing to reopen.
    d->Open();
    // An open procedure is set up, yet Open() on a document in work calls nothing and returns
    // without an error.
    EXPECT_TRUE(Stubs::calls.isEmpty());

    ASSERT_TRUE(d->Close());
    session->Commit();
    // A stop leaves the document closed with its queue.
    Stubs::open[QStringLiteral("TestOpen1")] = [&](TFlowOpenArgs &A) {
        EXPECT_EQ(A.Doc, d.get());
        EXPECT_EQ(A.ProcessInID, p->GetID());
        A.Stop = true;
    };
    d->Open();
    session->Commit();
    EXPECT_EQ(statusOf(d->GetID()), TpdFlowDoc::psQueued);
    EXPECT_EQ(queue(d->GetID()).size(), 1);

    // A document that may not be reopened ends in the silent abort.
    d->Locked = true;
    // Only EAbort is caught, so an ordinary error with a message would leave the test as a
    // failure. Unlike a stop, which just returns, this refusal ends in an exception.
    bool aborted = false;
    try {
        d->Open();
    } catch (const EAbort &) {
        aborted = true;
    }
    EXPECT_TRUE(aborted);
    EXPECT_EQ(statusOf(d->GetID()), TpdFlowDoc::psQueued);

    d->Locked = false;
    // Without this the handler that sets Stop would still be in place, and the last reopen would
    // leave the document queued.
    Stubs::open.clear();
    d->Open();
    session->Commit();
    EXPECT_EQ(statusOf(d->GetID()), TpdFlowDoc::psInWork);
    EXPECT_TRUE(queue(d->GetID()).isEmpty());
}

TEST_F(FlowDocs, UpdateProceduresExternalRoutesAndCopies)
{
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("UPD")));
    // Both updates have index 1, the kind passed to RunUpdateProcs(); the call with kind 0 finds
    // none and returns false.
    entry(p.get(), ekUpdate, QStringLiteral("TestUpdate1"))->TypeCheck()->SetValueIndex(1);
    entry(p.get(), ekUpdate, QStringLiteral("TestUpdate2"))->TypeCheck()->SetValueIndex(1);
    TpdProcessOut *internal = internalRoute(p.get(), QStringLiteral("TestMake"), QString());
    p->Save();
    std::unique_ptr<TpdTestDoc> d(savedDoc(p.get()));
    // This returns true, since 42 == 42, and the second procedure returns false. Both run whatever
    // the first one says, and false comes back.
    Stubs::update[QStringLiteral("TestUpdate1")] = [](TFlowUpdateDocArgs &A) { return A.Param.toInt() == 42; };
    Stubs::update[QStringLiteral("TestUpdate2")] = [&](TFlowUpdateDocArgs &A) {
        EXPECT_EQ(A.Doc, d.get());
        EXPECT_EQ(A.Param.toInt(), 42);
        return false;
    };
    EXPECT_FALSE(d->RunUpdateProcs(1, 42)) << "the last procedure's result";
    EXPECT_EQ(Stubs::calls, (QStringList{QStringLiteral("update:TestUpdate1"), QStringLiteral("update:TestUpdate2")}));
    EXPECT_FALSE(d->RunUpdateProcs(0, 42)) << "none of that kind";

    // The process has just an internal route so far, and that kind does not count as an external
    // export.
    EXPECT_FALSE(d->HasExternalExports());
    TpdProcessOut *external = route(p.get(), QStringLiteral("TestExport"));
    external->SetDisable(1);
    p->Save();
    // The document is loaded as a new object after each change of the routes, so an answer found
    // earlier for another state cannot be mistaken for the current one.
    std::unique_ptr<TpdTestDoc> again(TPDObject::CreateById<TpdTestDoc>(session, d->GetID()));
    EXPECT_FALSE(again->HasExternalExports()) << "a disabled route does not count";
    external->SetDisable(0);
    internal->SetDisable(1);
    p->Save();
    std::unique_ptr<TpdTestDoc> third(TPDObject::CreateById<TpdTestDoc>(session, d->GetID()));
    EXPECT_TRUE(third->HasExternalExports());

    // The original is closed in memory. The new copy keeps its process but starts without an
    // identifier and in work, so a later save makes a separate document.
    third->SetProcessStatusID(TpdFlowDoc::psClosed);
    TpdTestDoc copy(session);
    copy.AssignAsNew(third.get());
    EXPECT_EQ(copy.GetID(), 0);
    EXPECT_EQ(copy.ProcessStatusID(), TpdFlowDoc::psInWork);
    EXPECT_EQ(copy.FlowProcessInID(), p->GetID());
}

TEST_F(FlowDocs, AnImportedCopyComesWithoutItsProcessInStatusFiveWithItsLines)
{
    // The sending database: the same tables, a process and a document of its own.
    const QString path = testfx::TempFirebird::shared().createFresh(QStringLiteral("sender.fdb"));
    std::unique_ptr<TSDSession> sender(static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession()));
    sender->Params = {QStringLiteral("USER NAME=") + testfx::TempFirebird::user(),
                      QStringLiteral("PASSWORD=") + testfx::TempFirebird::password(),
                      QStringLiteral("REMOTE DATABASE=") + path};
    sender->UserName = QStringLiteral("sender");
    sender->Connect();
    testfx::makeSystemDatabase(sender.get(), {});
    testfx::createMapperTables(sender.get(),
                               {&TpdSequences::staticMetaObject, &TpdFlowProgram::staticMetaObject,
                                &TpdTask::staticMetaObject, &TpdFlowType::staticMetaObject,
                                &TpdFlowAddress::staticMetaObject, &TpdProcessIn::staticMetaObject,
                                &TpdProcessOut::staticMetaObject, &TpdProcessStatus::staticMetaObject,
                                &TpdCurrency::staticMetaObject, &TpdTestDoc::staticMetaObject,
                                &TpdTestLine::staticMetaObject},
                               false);
    sender->Commit();
    std::unique_ptr<QSqlQuery> q(sender->CreateQuery());
    sender->ExecSQL(q.get(), QStringLiteral("insert into process_status (ID, name) values (3, 'Закрыт')"), nullptr, nullptr);
    sender->ReleaseQuery(q.release());
    // This process exists in the sender alone. Its identifier means nothing in the receiving
    // database, which is why the copy must arrive without it.
    TpdProcessIn foreign(sender.get());
    foreign.SetKod(QStringLiteral("FOREIGN"));
    foreign.SetPDSClass(QStringLiteral("TpdTestDoc"));
    foreign.Save();
    TpdTestDoc source(sender.get());
    source.SetFlowProcessInID(foreign.GetID());
    // A status other than imported, so that the one found on the copy must have been set by the
    // import and not carried over.
    source.SetProcessStatusID(TpdFlowDoc::psQueued);
    source.SetDat(dt::encodeDate(2024, 3, 5));
    source.SetNum(12);
    // At 20 percent the lines carry 20 and 10 in tax, so the receiving side must add up to 150 and
    // 30.
    for (double sum : {100.0, 50.0}) {
        auto *line = static_cast<TpdTestLine *>(source.Lines()->New());
        line->Sum()->SetNds(20);
        line->Sum()->SetPSum(sum);
    }
    source.Save();
    sender->Commit();

    // The status of imported documents is made when the receiving side lacks it.
    exec(QStringLiteral("delete from process_status where ID = 5"));
    session->Commit();
    TpdTestDoc copy(session);
    // The source belongs to the sender's session and the copy to this one: CopyFrom() takes the
    // contents across, and Save() writes them here with the identifier kept.
    copy.CopyFrom(&source, true, false);
    copy.Save();
    session->Commit();
    EXPECT_EQ(copy.GetID(), source.GetID()) << "a document keeps its identifier across databases";
    EXPECT_EQ(copy.ProcessStatusID(), TpdFlowDoc::psImported);
    EXPECT_EQ(copy.FlowProcessInID(), 0) << "the importing procedure sets the receiving process";
    // Clearing the process must touch the copy alone; the sender's document still belongs to its
    // own process.
    EXPECT_EQ(source.FlowProcessInID(), foreign.GetID());
    EXPECT_EQ(valueOf(QStringLiteral("select name from process_status where ID = 5")).toString(), QStringLiteral("Импортирован"));
    EXPECT_EQ(statusOf(copy.GetID()), TpdFlowDoc::psImported);
    // The object reports 0 for a missing process, but the column has to hold null, not the number
    // 0.
    EXPECT_TRUE(valueOf(QStringLiteral("select flow_process_in_id from test_doc where id = %1").arg(copy.GetID())).isNull());
    // If the lines were lost, both sums would be null, and joining null gives null, so the
    // comparison fails then too and not just on wrong amounts.
    EXPECT_EQ(valueOf(QStringLiteral("select sum(psum_curr) || '/' || sum(psum_nds_curr) from test_line where test_doc_id = %1")
                          .arg(copy.GetID()))
                  .toString(),
              QStringLiteral("150.000000/30.000000"))
        << "the lines come with their amounts";
    sender->Rollback();
    sender->Disconnect();
}

} // namespace
