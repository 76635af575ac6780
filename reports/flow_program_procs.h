#pragma once
// Three scheduler procedures that need no web service: RunBatchFile starts a
// program or opens a document, RunScriptUpdate runs the SQL scripts of a
// packed update file and removes the file, ChangeDateWork keeps the user's
// work date at today.
#include "flow_proc_factory.h"

// Path: a program (started with Params split into arguments as a command line
// is, never through a shell) or a document (opened with the desktop's opener).
// A start that fails is told with the system's start-error text and gives false.
bool RunBatchFile(TFlowTimerArgs &Args);

// Path: a packed update file in the program folder. Only administrators. Every
// ".SQL" record runs in store order in one transaction of the job's session;
// alter.log gets what ran. On success the file is deleted and the work
// committed; a failing script rolls all of them back, is told by its record
// name, and the run ends in a silent abort with the file kept.
bool RunScriptUpdate(TFlowTimerArgs &Args);

// When today (the scheduler's clock) is not the work date it becomes the work
// date and the work period is fitted to it. False only when the date could not
// be stored.
bool ChangeDateWork(TFlowTimerArgs &Args);

// The text of a failed start's code as the system's shell reports it.
QString StartErrorText(int Code);
