#pragma once
// Moving the identifier counters when the identifier mode of the database
// changes. Each mode takes identifiers from other counters (0: "OBJECTID",
// 1: "OBJECTID_<table>" per table, 2: the generator "S_<TABLE>" per table),
// and a counter a mode never used may lie below identifiers that exist.
#include "fw_types.h"

class TDMSession;

// The highest identifier the database holds: of the key columns of every
// mapped table and of the identifier counters.
TObjectID HighestIdentifier(TDMSession *Session);
// Sets every counter Mode takes identifiers from to at least
// HighestIdentifier, so that no identifier is handed out twice. For mode 2
// the generators that exist are raised on Firebird; a missing one stays
// missing (GetNextID reports it), and other database kinds are left alone.
void MoveIdentifierCounters(TDMSession *Session, int Mode);
