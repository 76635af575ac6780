/*
 * Ties a process link to its scheduler job by picking the job from a temporary list of the user's
 * visible jobs and making the link its parent before that list is destroyed. A link whose job is
 * not in the list keeps just the identifier.
 */
#include "flow_pd_process_update.h"
#include "fw_dm_object.h"
#include <memory>

namespace {
// The visible job of that identifier, taken out of Jobs; null when none.
TpdVeltraUpdate *takeJob(TpdVeltraUpdateList *Jobs, TObjectID ID)
{
    return Jobs->LocateByID(ID) ? Jobs->Current() : nullptr;
}
} // namespace

void TpdFlowProcessUpdate::AdoptJob(TpdVeltraUpdate *Job)
{
    Job->SetParent(this);
    m_job.Ptr() = Job;
}

void TpdFlowProcessUpdate::SetVeltraUpdateId(qint64 Value)
{
    // SetLinkedID() runs first in any case; an unchanged or zero identifier, or a link that is not
    // idle, needs no search.
    if (!SetLinkedID(m_jobID, m_job.Ptr(), Value) || !IsIdle() || Value == 0)
        return;
    std::unique_ptr<TpdVeltraUpdateList> jobs(TpdVeltraUpdateList::CreateUserJobList(Session(), true, 0));
    if (TpdVeltraUpdate *job = takeJob(jobs.get(), Value))
        AdoptJob(job);
}

TpdFlowProcessUpdateList *TpdFlowProcessUpdateList::CreateByProcess(TFWObject *Process, TObjectID ProcessID)
{
    std::unique_ptr<TpdFlowProcessUpdateList> links(
        TPDListCreate<TpdFlowProcessUpdateList>::ByFilterValues(Process, QStringLiteral("FlowProcessInId"), ProcessID));
    if (links->Count() == 0)
        return links.release();
    // One job list serves all the links, instead of a query for each.
    std::unique_ptr<TpdVeltraUpdateList> jobs(TpdVeltraUpdateList::CreateUserJobList(links->Session(), true, 0));
    for (int i = 0; i < links->Count(); ++i)
        if (TpdVeltraUpdate *job = takeJob(jobs.get(), links->Items(i)->VeltraUpdateId()))
            links->Items(i)->AdoptJob(job);
    return links.release();
}
