// The records around documents on a real database: the change log (only for
// processes that keep it, nothing while loading, long texts cut to the
// column so the record is kept), the export and import logs and the queue
// read through their routes and processes, the import rows of an exchange
// database, the work-period condition and the CheckAll script.
#include "flow_doc_fixture.h"
#include "fw_bin.h"
#include "refbooks_constants.h"
#include "sys_condition.h"
#include "ui_service.h"

using namespace flowfx;

namespace {

// Test helpers for the document log. The helpers that write commit their work, because logOf()
// reads through a session of its own and sees nothing that is still uncommitted in the fixture's
// session.
class FlowLogs : public DocTest
{
protected:
    struct LogRow
    {
        QString user, info, condition, table;
        int type = -1, status = -1;
    };
    // Rows come back in order of flow_doc_log_id, so an index into the list stands for the order
    // in which the entries got their ids. A document without entries gives an empty list.
    static QList<LogRow> logOf(TObjectID DocID)
    {
        QList<LogRow> rows;
        std::unique_ptr<TSDSession> other(open());
        std::unique_ptr<QSqlQuery> q(other->CreateQuery());
        other->ExecSQL(q.get(),
                       QStringLiteral("select user_name, info, condition, table_name, change_type, status from "
                                      "flow_doc_log where doc_id = %1 order by flow_doc_log_id")
                           .arg(DocID),
                       nullptr, nullptr);
        // ExecSQL leaves the query on its first row, so the loop reads before it advances. Calling
        // NextRow first would lose a row, and an empty result fails isValid() at once.
        while (q->isValid()) {
            rows << LogRow{q->value(0).toString(), q->value(1).toString(), q->value(2).toString(),
                           q->value(3).toString(), q->value(4).toInt(), q->value(5).toInt()};
            if (!other->NextRow(q.get()))
                break;
        }
        // release() gives up the unique_ptr's ownership before the session takes the query back.
        // With get() the pointer would stay owned here and be deleted again at the end of the
        // function.
        other->ReleaseQuery(q.release());
        return rows;
    }
    // The number 12 set here turns up in the expected texts below, such as "№ 12" and "Тест 12".
    // The caller owns the returned document.
    TpdTestDoc *savedDoc(TpdProcessIn *P)
    {
        TpdTestDoc *d = newDoc(P);
        d->SetNum(12);
        d->Save();
        session->Commit();
        return d;
    }
    // Stores a record state and hands back its id alone; the object itself ends with the call, so
    // users refer to the committed row.
    TObjectID state(const QString &Name)
    {
        TpdCondition c(session);
        c.SetName(Name);
        c.Save();
        session->Commit();
        return c.GetID();
    }
};

TEST_F(FlowLogs, TheChangeLogKeepsWhatHappensToDocumentsOfLoggedProcesses)
{
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("LOGGED")));
    std::unique_ptr<TpdTestDoc> d(savedDoc(p.get()));
    const TObjectID checked = state(QStringLiteral("Проверен"));

    // The first number lands in change_type and the second in status. The stored text is preceded
    // by a line naming the process, document number and date.
    d->WriteDocLog(4, QStringLiteral("закрыт"), 2, QString());
    // Setting the state is enough to produce an entry: its id comes before that of the event
    // logged next, although Save() follows both.
    d->SetConditionID(checked);
    TpdFlowDocLog::LogDocEvent(d.get(), 9, QStringLiteral("напечатан"));
    d->Save();
    session->Commit();
    const QList<LogRow> rows = logOf(d->GetID());
    // Three calls give three rows, so Save() adds none of its own. The assert also stops the test
    // before the indexes below could run past the list.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].user, QStringLiteral("Ann"));
    EXPECT_EQ(rows[0].info, QStringLiteral("Процесс LOGGED № 12 от 05.03.2024\r\nзакрыт"));
    EXPECT_EQ(rows[0].type, 4);
    EXPECT_EQ(rows[0].status, 2);
    EXPECT_EQ(rows[0].table, QStringLiteral("TEST_DOC"));
    // A change of the record state: its name as text and as condition.
    EXPECT_EQ(rows[1].info, QStringLiteral("Процесс LOGGED № 12 от 05.03.2024\r\nПроверен"));
    EXPECT_EQ(rows[1].condition, QStringLiteral("Проверен"));
    EXPECT_EQ(rows[1].type, 1);
    EXPECT_EQ(rows[1].status, 1);
    // Unlike WriteDocLog, LogDocEvent stores its text as given, without the heading line.
    EXPECT_EQ(rows[2].info, QStringLiteral("напечатан"));
    EXPECT_EQ(rows[2].condition, QString());
    EXPECT_EQ(rows[2].type, 9);

    // Reading the document with its state writes nothing.
    std::unique_ptr<TpdTestDoc> loaded(TPDObject::CreateById<TpdTestDoc>(session, d->GetID()));
    EXPECT_EQ(loaded->ConditionID(), checked);
    std::unique_ptr<TpdTestDocList> all(TPDListCreate<TpdTestDocList>::All(session));
    // Without this commit an entry wrongly written while loading would stay invisible to logOf(),
    // and the check below would pass for nothing.
    session->Commit();
    EXPECT_EQ(logOf(d->GetID()).size(), 3);

    // A failure text longer than the column is cut, and the row is kept.
    d->WriteDocLog(10, QString(6000, QLatin1Char('x')), 2, QString());
    session->Commit();
    ASSERT_EQ(logOf(d->GetID()).size(), 4);
    EXPECT_EQ(logOf(d->GetID()).last().info.size(), 5000);

    // A process without the log writes none.
    p->SetIsLoged(0);
    p->Save();
    session->Commit();
    // The document is loaded anew after the flag was committed, so it works with the process as
    // now stored. The same three kinds of call that gave three rows above must leave the count at
    // 4.
    std::unique_ptr<TpdTestDoc> quiet(TPDObject::CreateById<TpdTestDoc>(session, d->GetID()));
    quiet->WriteDocLog(4, QStringLiteral("закрыт"), 2, QString());
    quiet->SetConditionID(state(QStringLiteral("Отклонён")));
    TpdFlowDocLog::LogDocEvent(quiet.get(), 9, QStringLiteral("напечатан"));
    quiet->Save();
    session->Commit();
    EXPECT_EQ(logOf(d->GetID()).size(), 4);
}

TEST_F(FlowLogs, QueueAndLogRowsReadTheirRoutesAndKeepLongOutcomes)
{
    TpdFlowAddress address(session);
    address.SetAdres(QStringLiteral("C:\\Exchange"));
    // The address is saved first because the route refers to it by id.
    address.Save();
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("SENDER")));
    TpdProcessOut *r = route(p.get(), QStringLiteral("TestExport"), QStringLiteral("в банк"));
    r->SetName(QStringLiteral("банк"));
    r->SetPDAddressID(address.GetID());
    // Saving the process also stores its route, which has no Save() call of its own; the log below
    // relies on the route's id.
    p->Save();
    std::unique_ptr<TpdTestDoc> d(savedDoc(p.get()));
    // Closing the document is what queues it: one route on the process gives one export row.
    ASSERT_TRUE(d->Close());
    session->Commit();

    std::unique_ptr<TpdExportList> queued(TpdExportList::CreateByDocID(session, d->GetID()));
    ASSERT_EQ(queued->Count(), 1);
    // The item belongs to the list, so queued has to stay alive as long as e is used.
    TpdExport *e = queued->Items(0);
    EXPECT_EQ(e->Name(), QStringLiteral("банк"));
    EXPECT_EQ(e->Address(), QStringLiteral("C:\\Exchange"));
    EXPECT_EQ(e->ProcessOutName(), QStringLiteral("Процесс SENDER"));
    EXPECT_EQ(e->Description(), QStringLiteral("Тест 12"));

    // The outcome of a failed run with a long error text is kept, cut to the
    // column; the route changed through the log row is saved with it.
    TpdExportLog log(session);
    log.SetProcessOutID(r->GetID());
    log.SetProcessExportID(e->GetID());
    log.SetDocID(d->GetID());
    log.SetDescription(QStringLiteral("Тест 12. Экспорт был прерван. ") + QString(3000, QLatin1Char('e')));
    // The route is changed through the object the log row reaches by its id, and log.Save() alone
    // has to write it.
    log.ProcessOut()->SetInfo(QStringLiteral("в головной банк"));
    log.Save();
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select char_length(description) from flow_export_log where id = %1").arg(log.GetID()))
                  .toInt(),
              2000);
    EXPECT_EQ(valueOf(QStringLiteral("select info from flow_process_out where id = %1").arg(r->GetID())).toString(),
              QStringLiteral("в головной банк"));
    std::unique_ptr<TpdExportLog> back(TPDObject::CreateById<TpdExportLog>(session, log.GetID()));
    // Name and address were never set on the log row; they are read through its route.
    EXPECT_EQ(back->ProcessOutName(), QStringLiteral("Процесс SENDER"));
    EXPECT_EQ(back->Address(), QStringLiteral("C:\\Exchange"));
    EXPECT_EQ(back->ProcessExportID(), e->GetID());
    // The test sets neither owner nor change time, so both must have been filled in while saving.
    EXPECT_EQ(back->GetOwner(), session->UserName);
    EXPECT_GT(back->GetChangeTime(), 0);

    TpdImportLog imported(session);
    imported.SetProcessInID(p->GetID());
    imported.SetDocID(d->GetID());
    imported.SetDescription(QString(2500, QLatin1Char('i')));
    imported.Save();
    session->Commit();
    std::unique_ptr<TpdImportLog> read(TPDObject::CreateById<TpdImportLog>(session, imported.GetID()));
    EXPECT_EQ(read->Name(), QStringLiteral("Процесс SENDER"));
    EXPECT_EQ(read->Kod(), QStringLiteral("SENDER"));
    EXPECT_EQ(read->Description().size(), 2000);
    // An import id that was never set reads back as 0.
    EXPECT_EQ(read->ProcessImportID(), 0);
    // The journal of received files keeps a file's text up to its column.
    TpdFlowDocIn file(session);
    file.SetDat(dt::encodeDate(2024, 3, 5));
    file.SetFileName(QStringLiteral("выписка.xml"));
    // The text is 11 + 6000 = 6011 characters long. The cut to 5000 takes the end away, so the
    // opening tag survives.
    file.SetFileIn(QStringLiteral("<statement>") + QString(6000, QLatin1Char('s')));
    file.Save();
    session->Commit();
    std::unique_ptr<TpdFlowDocIn> received(TPDObject::CreateById<TpdFlowDocIn>(session, file.GetID()));
    EXPECT_EQ(received->FileName(), QStringLiteral("выписка.xml"));
    EXPECT_EQ(received->FileIn().size(), 5000);
    EXPECT_TRUE(received->FileIn().startsWith(QLatin1String("<statement>")));
}

TEST_F(FlowLogs, ImportRowsOfTheExchangeDatabaseAreWrittenTrimmed)
{
    const QString path = testfx::TempFirebird::shared().createFresh(QStringLiteral("expimp.fdb"));
    // Declared before the rows and the list that use this session, so it is destroyed after them.
    std::unique_ptr<TSDSession> exchange(static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession()));
    exchange->Params = {QStringLiteral("USER NAME=") + testfx::TempFirebird::user(),
                        QStringLiteral("PASSWORD=") + testfx::TempFirebird::password(),
                        QStringLiteral("REMOTE DATABASE=") + path};
    exchange->UserName = QStringLiteral("tester");
    exchange->Connect();
    for (const QString &ddl : exchange->SequencesTableDDL())
        exchange->ExecDDL(ddl);
    // The table the exchange database comes with.
    exchange->ExecDDL(QStringLiteral("create table flow_import (ID numeric(18,0) not null primary key, name "
                                     "varchar(250), kod_process_in varchar(250), doc_id numeric(18,0), Owner "
                                     "varchar(32), ChangeTime timestamp)"));
    // Firebird needs the new table committed before rows can be written to it.
    exchange->Commit();

    TpdImport row(exchange.get());
    row.SetName(QStringLiteral("Процесс SENDER Тест 12   "));
    row.SetKodProcessIn(QStringLiteral("RECEIVER  "));
    row.Save();
    TpdImport longer(exchange.get());
    longer.SetName(QString(300, QLatin1Char('n')));
    longer.SetKodProcessIn(QStringLiteral("RECEIVER"));
    // This id does not fit in 32 bits, so it shows that the document id keeps its full width on
    // the way to the table and back.
    longer.SetDocID(4200000000123);
    longer.Save();
    exchange->Commit();

    std::unique_ptr<QSqlQuery> q(exchange->CreateQuery());
    exchange->ExecSQL(q.get(), QStringLiteral("select name, kod_process_in, doc_id from flow_import where ID = %1").arg(row.GetID()),
                      nullptr, nullptr);
    ASSERT_TRUE(q->isValid());
    EXPECT_EQ(q->value(0).toString(), QStringLiteral("Процесс SENDER Тест 12"));
    EXPECT_EQ(q->value(1).toString(), QStringLiteral("RECEIVER"));
    EXPECT_TRUE(q->value(2).isNull()) << "no document is NULL";
    q->finish();
    exchange->ReleaseQuery(q.release());

    std::unique_ptr<TpdImportList> all(TPDListCreate<TpdImportList>::All(exchange.get()));
    ASSERT_EQ(all->Count(), 2);
    // The list is positioned by id, so the checks do not depend on the order in which All()
    // returns the two rows.
    all->LocateByID(longer.GetID());
    // The 300 characters are cut to the varchar(250) of the table created above.
    EXPECT_EQ(all->Current()->Name().size(), 250);
    EXPECT_EQ(all->Current()->DocID(), 4200000000123);
    EXPECT_EQ(all->Current()->GetOwner(), QStringLiteral("tester"));
    exchange->Rollback();
    exchange->Disconnect();
}

TEST_F(FlowLogs, ThePeriodConditionFollowsTheUsersWorkPeriod)
{
    const TDateTime march1 = dt::encodeDate(2024, 3, 1), march31 = dt::encodeDate(2024, 3, 31);
    // A bound of 0 leaves that side open, and given bounds are inclusive. With neither bound, 0=0
    // stands in so that the extra condition can still be joined with "and". The text is compared
    // exactly, including the double space between two bounds.
    const struct
    {
        TDateTime begin, end;
        QString condition;
    } cases[] = {
        {march1, march31, QStringLiteral("Dat >= '01.03.2024' and  Dat <= '31.03.2024' and status = 1")},
        {march1, 0, QStringLiteral("Dat >= '01.03.2024' and status = 1")},
        {0, march31, QStringLiteral("Dat <= '31.03.2024' and status = 1")},
        {0, 0, QStringLiteral("0=0 and status = 1")},
    };
    for (const auto &c : cases) {
        // The period is not passed to BuildPeriodFilter, which picks up what was set here. The
        // last case sets both bounds to 0, so a full run ends with no period in force.
        ASSERT_TRUE(SetWorkPeriod(c.begin, c.end));
        EXPECT_EQ(BuildPeriodFilter(session, QStringLiteral("Dat"), QStringLiteral("status = 1")), c.condition);
    }
}

TEST_F(FlowLogs, TheCheckAllScriptOfTheTableReportsItsFindings)
{
    ScriptedUi ui;
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("CHECKS")));
    std::unique_ptr<TpdTestDoc> d(savedDoc(p.get()));
    // The variant's name is the plain name with "ib" appended, giving CheckAll.sqlib.
    const QString plain = QStringLiteral("SQL\\TEST_DOC\\CheckAll.sql"), variant = plain + QStringLiteral("ib");
    // Builds a script whose Result is itself a query. For "r1" and document 7 it yields: select
    // 'r1' from rdb$database where 7 > 0 union all select 'r2' from rdb$database. That is two
    // rows, hence two findings.
    auto script = [](const char *First) {
        return QByteArray("begin Result := 'select ''") + First +
               "'' from rdb$database where ' + IntToStr(DocID) + ' > 0 union all select ''r2'' from rdb$database'; end.";
    };
    // Empties both entries when the test ends, also when it leaves early, so that the scripts do
    // not reach other tests through the shared store.
    struct Restore
    {
        QString a, b;
        ~Restore()
        {
            VeltraStore().AddEntry(a, {});
            VeltraStore().AddEntry(b, {});
        }
    } restore{plain, variant};

    // No script: nothing to say.
    d->CheckAll();
    EXPECT_TRUE(ui.messages().isEmpty());
    // The database-kind variant alone does not count.
    VeltraStore().AddEntry(variant, script("ib"));
    d->CheckAll();
    EXPECT_TRUE(ui.messages().isEmpty());
    // With the plain script, the variant is the one that runs.
    VeltraStore().AddEntry(plain, script("r1"));
    d->CheckAll();
    // One message holds the heading, a blank line and then a line for each row of the query. "ib"
    // in place of "r1" proves which script ran.
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Внимание!!! Проверьте документ!!!\r\n\r\nib\r\nr2")});
    ui.clear();
    // An emptied entry counts as absent, so the next call falls back to the plain script and
    // reports r1.
    VeltraStore().AddEntry(variant, {});
    d->CheckAll();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Внимание!!! Проверьте документ!!!\r\n\r\nr1\r\nr2")});
}

} // namespace
