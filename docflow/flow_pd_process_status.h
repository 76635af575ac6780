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

class TDMSession;
// The rows of statuses 1 to 6 a new database starts with (documents refer to
// them); a status already there keeps its name.
void CreateProcessStatuses(TDMSession *Session);
