#pragma once
// The name of a process status of documents; the identifiers are the status
// numbers (1 in work ... 6 postings formed).
#include "fw_pd_list.h"
#include "fw_props.h"

class TpdProcessStatus : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
public:
    Q_INVOKABLE explicit TpdProcessStatus(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    void GetDisplayName(QString &Name) const override { Name = m_Name; }
};
