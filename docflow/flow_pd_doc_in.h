#pragma once
// The journal of files received from outside: one row a file, with its whole text.
#include "fw_pd_list.h"

class TpdFlowDocIn : public TPDObject
{
    Q_OBJECT
    V_DATETIME(Dat)
    V_ID(FlowTaskId)
    V_STR(FileIn)
    V_STR(FileName)
public:
    Q_INVOKABLE explicit TpdFlowDocIn(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString GetRevision() const override { return QStringLiteral("$Revision:1.0$"); }
};

class TpdFlowDocInList : public TPDListT<TpdFlowDocIn>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowDocInList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
