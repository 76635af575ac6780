#pragma once
// A task: a group of business processes within a software product.
#include "flow_pd_program.h"

class IDMTask
{
public:
    virtual ~IDMTask() = default;
    // Opens the tasks of a contact person (the CRM table of products per contact).
    virtual void OpenByContact(TObjectID ContactID) = 0;
};

class TpdTask : public TpdBaseNsi
{
    Q_OBJECT
    V_LINK_AS(TpdFlowProgram, FlowProgram, FlowProgramId)
    V_STR(Name)
    V_STR(Info)
    V_STR(ShortName)
public:
    Q_INVOKABLE explicit TpdTask(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    void GetDisplayName(QString &Name) const override { Name = m_Name; }
};

class TpdTaskList : public TPDListT<TpdTask>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdTaskList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The tasks of a contact person; every task when the contact has none.
    static TpdTaskList *CreateByContact(TFWObject *AOwner, TObjectID ContactID);
};
