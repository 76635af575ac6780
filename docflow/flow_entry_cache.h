#pragma once
// The entries of a process as a close reads them, kept per session while the
// database shows them unchanged, so that closing many documents of one
// process does not read and build its entries for every document.
#include "fw_types.h"
#include <memory>

class TDMSession;
class TpdProcessOutList;

// The entries of the process that the logged-in user may see, of every kind,
// disabled ones included (CreateByProcess(ekAny, ProcessInID, false)). Before
// each use the entries' rows are compared with the database by the version
// of each row, so that another session's committed change, insert or delete
// is read at once; sessions of other database kinds read the entries every
// time. The caller holds the list while it uses it and changes nothing in it.
std::shared_ptr<TpdProcessOutList> CachedProcessEntries(TDMSession *Session, TObjectID ProcessInID);

// This program wrote entries of a process (the entries' mapper calls it):
// every kept copy is read again on its next use.
void ProcessEntriesWritten();
