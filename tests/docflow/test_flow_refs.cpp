// The engine's reference records on a real database: process kinds by their
// numeric key, the tasks of a contact, the jobs linked to a process, statuses
// and the archive of prepared reports.
#include "flow_fixture.h"
#include "flow_pd_process_status.h"
#include "flow_pd_process_update.h"
#include "flow_pd_processes.h"
#include "flow_pd_reports.h"
#include "flow_pd_task.h"
#include "flow_pd_type.h"
#include "flow_proc_factory.h"

namespace {

// Adds nothing to the common fixture but a name for this group. Each test clears the tables it
// counts or searches and writes its own rows.
class FlowRefs : public flowfx::FlowTest
{
};

// The key is a number that may have a fraction, yet it is looked up by text. That text has to find
// the right record and come back in the same form.
TEST_F(FlowRefs, AProcessKindIsKeyedByItsNumber)
{
    exec(QStringLiteral("delete from flow_type"));
    session->Commit();
    // QString::arg writes 3.0 as 3 and 2.5 as 2.5, which gives the names 'Вид 3' and 'Вид 2.5'
    // expected below.
    for (double kod : {3.0, 2.5}) {
        TpdFlowType t(session);
        t.SetKod(kod);
        t.SetName(QStringLiteral("Вид %1").arg(kod));
        t.Save();
    }
    session->Commit();

    // The last key is no number and must find nothing; pasted into a condition as it stands, it
    // would match every row. A failed load also has to leave the name empty.
    const struct
    {
        QString key;
        bool found;
        QString name;
    } cases[] = {
        {QStringLiteral("3"), true, QStringLiteral("Вид 3")},
        {QStringLiteral("2.5"), true, QStringLiteral("Вид 2.5")},
        {QStringLiteral("4"), false, QString()},
        {QStringLiteral("3' or '1'='1"), false, QString()},
    };
    for (const auto &c : cases) {
        TpdFlowType t(session);
        EXPECT_EQ(t.LoadByKodValue(c.key), c.found) << c.key.toStdString();
        EXPECT_EQ(t.Name(), c.name);
        if (c.found) {
            EXPECT_EQ(t.KodValue().toString(), c.key) << "the key reads back as the number's shortest text";
        }
    }
}

// Contact 9 has one task linked and gets just that one. Contact 10 has none, which means no
// restriction and not an empty list.
TEST_F(FlowRefs, AContactWithoutTasksOfHisOwnGetsEveryTask)
{
    exec(QStringLiteral("recreate table modsys_employes_veltra (task_id numeric(18,0), "
                        "modsys_employes_fio_contact_id numeric(18,0))"));
    // The second list is checked by its total, so no other task may remain in the table.
    exec(QStringLiteral("delete from task"));
    session->Commit();
    QList<TObjectID> ids;
    for (const QString &name : {QStringLiteral("Аренда"), QStringLiteral("Касса")}) {
        TpdTask t(session);
        t.SetName(name);
        t.Save();
        ids << t.GetID();
    }
    // ids follows the order of creation, so index 1 is 'Касса'.
    exec(QStringLiteral("insert into modsys_employes_veltra values (%1, 9)").arg(ids.at(1)));
    session->Commit();

    // Created before the list is loaded, so that it catches the statement checked below.
    flowfx::StatementLog log;
    std::unique_ptr<TpdTaskList> own(TpdTaskList::CreateByContact(session, 9));
    ASSERT_EQ(own->Count(), 1);
    EXPECT_EQ(own->Items(0)->Name(), QStringLiteral("Касса"));
    // The text is compared to the last space, so a change in how the condition is put together
    // shows up here even if it finds the same rows.
    EXPECT_TRUE(log.last(QStringLiteral("modsys_employes_veltra"))
                    .endsWith(QStringLiteral(" where task_id in ( select task_id from modsys_employes_veltra a  where "
                                             "a.modsys_employes_fio_contact_id = 9)")));
    // The link table has no row for contact 10, so both tasks come back.
    std::unique_ptr<TpdTaskList> all(TpdTaskList::CreateByContact(session, 10));
    EXPECT_EQ(all->Count(), 2);
}

TEST_F(FlowRefs, AProcessLinkTakesItsJobFromTheJobsTheUserSees)
{
    // The factory is one shared instance that outlives a test, so the flag keeps a repeated run
    // from registering the procedure twice.
    static bool registered = false;
    if (!registered) {
        registered = true;
        // The jobs below take their revision from this registration: '$Revision:4.1$' is read back
        // as 4.1.
        TFlowUpdateFactory::Instance()->RegisterProc(QStringLiteral("LinkedJob"), [](TFlowTimerArgs &) { return true; },
                                                     QStringLiteral("Связанное задание"), nullptr,
                                                     QStringLiteral("$Revision:4.1$"));
    }
    exec(QStringLiteral("delete from flow_process_update"));
    exec(QStringLiteral("delete from veltra_update"));
    exec(QStringLiteral("insert into flow_process_in (id, kod) values (-9, 'LNK')"));
    exec(QStringLiteral("insert into veltra_update (veltra_update_id, name, params, fuser) values (801, 'LinkedJob', 'mine', '')"));
    exec(QStringLiteral("insert into veltra_update (veltra_update_id, name, params, fuser) values (802, 'LinkedJob', 'bobs', 'Bob')"));
    // The number is filled in three times, so 1 links record -1 to job 801 and 2 links record -2
    // to job 802.
    for (int i : {1, 2})
        exec(QStringLiteral("insert into flow_process_update (flow_process_update_id, veltra_update_id, flow_process_in_id) "
                            "values (-%1, 80%1, -9)").arg(i));
    session->Commit();

    // Ann's job comes from her job list, with the caption and revision of its
    // procedure; Bob's job, which she does not get, is loaded as it is stored.
    std::unique_ptr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(session, -9));
    // Not put in a smart pointer here, unlike the process it was obtained from.
    TpdFlowProcessUpdateList *links = process->FlowProcessUpdateList();
    ASSERT_EQ(links->Count(), 2);
    // Sorting by job puts 801 first and 802 second, whatever order the database returned.
    links->Sort(QStringLiteral("VeltraUpdateId"));
    EXPECT_EQ(links->Items(0)->VeltraUpdate()->Params(), QStringLiteral("mine"));
    EXPECT_EQ(links->Items(0)->VeltraUpdate()->Version(), QStringLiteral("4.1"));
    EXPECT_EQ(links->Items(1)->VeltraUpdate()->Params(), QStringLiteral("bobs"));
    // An empty version shows that this job did not come from the user's job list, where it would
    // have been given the revision of its procedure.
    EXPECT_EQ(links->Items(1)->VeltraUpdate()->Version(), QString());

    // The same rule holds for a link that was never saved: the job's identifier alone is enough to
    // find it.
    TpdFlowProcessUpdate link(session);
    link.SetVeltraUpdateId(801);
    EXPECT_EQ(link.VeltraUpdate()->Version(), QStringLiteral("4.1"));
    // The link has already handed out job 801, so the new identifier must replace that job and not
    // return it again.
    link.SetVeltraUpdateId(802);
    EXPECT_EQ(link.VeltraUpdate()->Params(), QStringLiteral("bobs"));
    EXPECT_EQ(link.VeltraUpdate()->Version(), QString());
}

TEST_F(FlowRefs, StatusesAndPreparedReportsPersist)
{
    exec(QStringLiteral("delete from process_status"));
    session->Commit();
    TpdProcessStatus imported(session);
    // The test picks the identifier itself and later loads the status by it; the table was emptied
    // first, so 5 is free.
    imported.SetID(5);
    imported.SetName(QStringLiteral("Импортирован"));
    imported.DMObject()->Save(&imported, true);

    TpdReports report(session);
    report.SetName(QStringLiteral("Акт сверки"));
    report.SetFileName(QStringLiteral("Акт сверки_2024_05_07_10_00_00.fp3"));
    // Larger than 2147483647, the limit of a 32-bit integer, so a narrower type anywhere on the
    // way would spoil the value.
    report.SetDocID(4200000000123);
    report.SetOper(QStringLiteral("Печать"));
    report.Save();
    session->Commit();

    // Both records are loaded into new objects, so the values compared come from the database and
    // not from the objects that were saved.
    std::unique_ptr<TpdProcessStatus> status(TPDObject::CreateById<TpdProcessStatus>(session, 5));
    EXPECT_EQ(status->Name(), QStringLiteral("Импортирован"));
    std::unique_ptr<TpdReports> back(TPDObject::CreateById<TpdReports>(session, report.GetID()));
    EXPECT_EQ(back->FileName(), report.FileName());
    EXPECT_EQ(back->DocID(), 4200000000123) << "a document identifier keeps every digit";
    EXPECT_EQ(back->Oper(), QStringLiteral("Печать"));
}

} // namespace
