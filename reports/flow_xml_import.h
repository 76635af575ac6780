#pragma once
// Packages of XML documents from the other offices: fetched from the exchange
// web service, unpacked into the job's working folder, every record imported
// with its identifiers mapped to local ones, the files annotated with what
// became of each record, archived, and the package confirmed to the service
// once its files are in. A package is untrusted input: its archive, its
// names and its values are checked before anything is written, and values
// reach the installation's scripts only as bound parameters.
#include "flow_proc_factory.h"

// The update procedures "LoadObjectFromXml" (the import computes the new
// identifiers and writes the provenance rows itself) and
// "LoadObjectFromXmlProc" (per-table procedure scripts do both).
bool LoadObjectFromXml(TFlowTimerArgs &Args);
bool LoadObjectFromXmlProc(TFlowTimerArgs &Args);

// What a package may unpack to: one file, all files together; a field's
// value in characters.
constexpr qint64 kXmlImportFileLimit = 64LL * 1024 * 1024;
constexpr qint64 kXmlImportPackageLimit = 256LL * 1024 * 1024;
constexpr int kXmlImportFieldLimit = 1024 * 1024;
