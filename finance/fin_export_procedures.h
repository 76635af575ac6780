#pragma once
// The finance documents' export routes: the procedures that turn a closed
// money document into primary documents through their exporters, and the
// ones that make another money document from it or enter it into the
// cashier report of its period.
void registerFinExportProcedures();
