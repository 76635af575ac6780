#pragma once
// Two scheduler procedures that exchange data with any web application
// through script files kept under one base name (Path, a full path without
// extension): CreateXMLFileFromWeb writes <Path>.xml from the query of
// <Path>.sql<ib|ora> (else <Path>.sql) between an optional preparation script
// <Path>.prepare<kind> and a follow-up script <Path>.upd<kind>; SendHtml
// posts <Path>.xml to URL and, when the address takes it, runs
// <Path>.sendupd<kind> and archives the file.
//
// With URL and Params (an XPath expression) set, every script gets the
// variables VarCount and ParamsList from the XML document at URL. The text of
// a script's Result runs as SQL in which the script's variables, the
// fetched ones included, are bound parameters wherever it names them as
// ":Name": values from the web never become SQL text.
#include "flow_proc_factory.h"

bool CreateXMLFileFromWeb(TFlowTimerArgs &Args);
bool SendHtml(TFlowTimerArgs &Args);

// The copy a posted file is archived as: <SEND_XML_ARCHIVE><name>.xml_<ts>.xml
// when the constant is set (it is a prefix: a folder ends with a separator),
// else <Path>_<ts>.xml; ts is yyyy_mm_dd_hh_nn_ss of Now.
QString SentXmlArchiveName(const QString &Path, const QString &ArchivePrefix, const QDateTime &Now);

