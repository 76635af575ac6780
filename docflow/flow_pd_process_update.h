#pragma once
// The link of a business process to a scheduler job that runs for its documents.
#include "flow_pd_processes.h"
#include "flow_pd_update.h"

class TpdFlowProcessUpdate : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 VeltraUpdateId READ VeltraUpdateId WRITE SetVeltraUpdateId)
    Q_PROPERTY(TpdVeltraUpdate *VeltraUpdate READ VeltraUpdate)
    V_LINK_AS(TpdProcessIn, FlowProcessIn, FlowProcessInId)
public:
    Q_INVOKABLE explicit TpdFlowProcessUpdate(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    qint64 VeltraUpdateId() const { return m_job.Get() ? m_job.Get()->GetID() : m_jobID; }
    // A new job of an idle link is taken from the jobs the logged-in user
    // sees; a job he does not see is loaded by identifier when it is read.
    void SetVeltraUpdateId(qint64 Value);
    TpdVeltraUpdate *VeltraUpdate() { return GetLinkedObject(m_job.Ptr(), m_jobID); }
    // Makes Job, taken out of its list, the link's job.
    void AdoptJob(TpdVeltraUpdate *Job);

    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    qint64 m_jobID = 0;
    TLinkCache<TpdVeltraUpdate> m_job;
};

class TpdFlowProcessUpdateList : public TPDListT<TpdFlowProcessUpdate>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowProcessUpdateList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}

    // The links of the process ProcessID, owned by Process; each takes its job
    // from one list of the jobs the logged-in user sees.
    static TpdFlowProcessUpdateList *CreateByProcess(TFWObject *Process, TObjectID ProcessID);
};
