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
class TpdFinMoneyDoc2Transfer;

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
