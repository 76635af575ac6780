#pragma once
// The shell's own timer procedures, which administrators give the scheduler
// as jobs: "FirstRun" (the own organisation's card, once for each user),
// "ShowMessageProc" (the user's unread internal messages in a tray balloon)
// and "SendOrg" (counterparties registered with the exchange web service).
#include "flow_proc_factory.h"

bool FirstRun(TFlowTimerArgs &Args);
bool FindUserMessagesProc(TFlowTimerArgs &Args);

void registerShellTimerProcs();
