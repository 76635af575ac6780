#pragma once
// Documents and reference records for other organisations: the XML exchange
// file that their programs read (so its layout is a contract), the export
// procedure "ExportDocToXml" that writes one per route, and the export run
// that executes the queued exports of closed documents into the per-address
// exchange databases or into exchange files.
#include "flow_proc_factory.h"
#include <QStringList>
#include <QVariantList>

class TpdExportList;

// The "[Name]=Value" items of a route's Info, ";" between them, in text
// order; items without a name are left out. Text without "[" gives none.
void ParseBracketParams(const QString &Text, QStringList &Names, QVariantList &Values);

// One value as the exchange file writes it, whatever the locale: "." as the
// decimal separator, dates "dd.mm.yyyy", date-times with the time
// "hh:mm:ss" unless it is exactly midnight; NULL as empty text. Decimal: the
// value is the exact decimal text of a NUMERIC column, written with all its
// digits and without trailing zeros.
QString XmlExchangeValue(const QVariant &Value, bool Decimal = false);

// Runs the script file (variables DocID, Dat and the items of Info), runs each
// SELECT of its result in the main session and writes the rows into the
// exchange file FileName in one piece; a row-rule failure leaves no file.
// A companion "<ScriptFile>upd" runs afterwards as a statement of its own.
void WriteDocsToXml(const QString &FileName, const QString &ScriptFile, const QString &Recipient,
                    const QString &DocID, TDateTime Dat, const QString &Num, const QString &Info);

// The procedure "ExportDocToXml": one exchange file for the route's receiving
// organisation, numbered in the second session. The outcome is posted to the
// user as an internal message; a failure also passes on to the caller, so
// that the export run keeps the queued row.
TObjectID ExportDocToXmlProc(TFlowExportArgs &A);

// Runs the queued exports of List, or the whole queue when List is null.
// Unattended runs (the scheduler, or no one to answer) never ask: an archive
// that exists already is kept and the new one takes a name of its own.
void RunQueuedExports(TpdExportList *List, bool Unattended = false);

void RegisterXmlExportProcs();
