#pragma once
// The sending side of the document exchange: the export queue of the
// document engine run by a job, the exchange files of a folder packed and
// uploaded to the exchange web service for one recipient, and the number of
// packages the service holds for this office.
#include "flow_proc_factory.h"

// Runs every queued export; false when the queue is empty.
bool RunDocExport(TFlowTimerArgs &Args);

// Packs the "*.xml" exchange files of Args.Path (all for one recipient) into
// a password-protected "xml.zip", sends it to the service at Args.URL and
// keeps the package in the archive folder; the files sent are deleted.
bool SendXml(TFlowTimerArgs &Args);

// Asks the service at Args.URL how many packages wait and tells the user
// the number unless it is "0".
bool GetCountObjectFromXml(TFlowTimerArgs &Args);
