#pragma once
// A software product: it groups the tasks of the business processes.
#include "sprstd_pd_base_nsi.h"

class TpdFlowProgram : public TpdBaseNsi
{
    Q_OBJECT
    V_STR(Name)
    V_STR(ShortName)
    V_STR(Ver)
public:
    Q_INVOKABLE explicit TpdFlowProgram(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    void GetDisplayName(QString &Name) const override { Name = m_Name; }
};

class TpdFlowProgramList : public TPDListT<TpdFlowProgram>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowProgramList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
