#pragma once
// The finance documents' export routes: the procedures that turn a closed
// money document into primary documents through their exporters, and the
// ones that make another money document from it or enter it into the
// cashier report of its period.
#include "fw_types.h"
#include <functional>

class TDMSession;
class TFWObject;
class TPDList;
class TpdFinMoneyDoc2;
class TpdFinMoneyDoc2Transfer;
struct TFlowExportArgs;

void registerFinExportProcedures();

// Lets the user enter a new transfer document of ProcessID in its dialog;
// true when the user keeps it. The window layer sets it. Without one, or
// without a user to ask (unattended runs), nothing is entered.
using TFinTransferEditor = std::function<bool(TDMSession *Session, TpdFinMoneyDoc2Transfer *Doc, TObjectID ProcessID)>;
void SetFinTransferEditor(TFinTransferEditor Editor);

// The exporters of the plain cash documents, for the procedures that run
// them: the lines of a cash document (TpdFinMoneyDocContract) on the
// counterparties, incoming or outgoing, and cash documents themselves
// (TpdFinMoneyDoc) on their cashiers, one primary document each.
void RunExportKassaOrg(TFWObject *Owner, TPDList *Lines, bool Incoming, const QString &DocFields,
                       const QString &LineFields, TObjectID ProcessInID, bool WithNds);
void RunExportKassaOnMol(TFWObject *Owner, TPDList *Docs, TObjectID ProcessInID);

// The incoming mirror D of the outgoing cash move Src: the cashiers and the
// organisations change places and the amount arrives (PsumDoc = Psum).
// Saved by SaveImportedMirror.
void SaveCashMoveMirror(TFlowExportArgs &A, TpdFinMoneyDoc2 *Src, TpdFinMoneyDoc2 &D);
// A document made from the export's source: it follows the route's process,
// imported, with the source as its parent; saved.
void SaveImportedMirror(TFlowExportArgs &A, TpdFinMoneyDoc2 &D);
